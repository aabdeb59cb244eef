#include "platform/script/script_platform.h"

#include "platform/vga.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace tessery {

namespace {

// The DAC's 6-bit levels stretched to 8 bits so that 0 stays 0 and 63
// becomes 255, the low bits repeating the high ones.
png_byte widen(uint8_t level6) {
    auto v = static_cast<png_byte>(level6 & 0x3F);
    return static_cast<png_byte>((v << 2) | (v >> 4));
}

[[noreturn]] void on_png_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Encodes the frame into an open file. libpng reports errors by a long jump
// back here, so nothing with a destructor lives in this function.
bool encode(FILE* file, const Frame& frame) {
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        const Rgb666& c  = frame.palette[i];
        colours[i].red   = widen(c.r);
        colours[i].green = widen(c.g);
        colours[i].blue  = widen(c.b);
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    // Palette images compress best unfiltered.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        png_write_row(png, frame.pixels.data() + static_cast<size_t>(y) * frame.width);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool write_indexed_png(const std::string& path, const Frame& frame) {
    std::string reason;
    return write_indexed_png(path, frame, reason);
}

bool write_indexed_png(const std::string& path, const Frame& frame, std::string& reason) {
    constexpr int k_largest_side = 4096;
    if (frame.width <= 0 || frame.height <= 0 || frame.width > k_largest_side ||
        frame.height > k_largest_side ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
        reason = "the screen has no picture of a size a PNG file can hold";
        return false;
    }
    auto failed = [&reason](int error) {
        reason = std::strerror(error);
        return false;
    };

    // The picture is written to a new file beside the target and renamed over
    // it when complete, so a reader never finds half a screenshot there.
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string stem =
        target.parent_path().empty()
            ? "." + target.filename().string()
            : (target.parent_path() / ("." + target.filename().string())).string();
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
        temporary = stem + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        fd        = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return failed(errno);
        }
    }
    if (fd < 0) {
        return failed(EEXIST);
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        close(fd);
        unlink(temporary.c_str());
        return failed(error);
    }
    // Each step's errno tells the reason when that step failed (libpng's own
    // failures leave errno as the failing write left it, when a write failed).
    errno               = 0;
    const bool encoded  = encode(file, frame);
    int error           = encoded ? 0 : errno;
    errno               = 0;
    const bool flushed  = std::fflush(file) == 0;
    error               = (flushed || error != 0) ? error : errno;
    errno               = 0;
    const bool closed   = std::fclose(file) == 0;
    error               = (closed || error != 0) ? error : errno;
    const bool complete = encoded && flushed && closed;
    if (!complete) {
        unlink(temporary.c_str());
        if (error == 0) {
            reason = "the picture could not be encoded";
            return false;
        }
        return failed(error);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        unlink(temporary.c_str());
        return failed(error);
    }
    return true;
}

} // namespace tessery
