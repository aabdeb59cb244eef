#pragma once

// PNG files for the PNG decoder and picture loading tests, written by a
// second encoder: ImageMagick's, from a source picture the test describes
// sample by sample (handed over as a PGM, PPM or PAM file). A small walker
// over the PNG's chunks tells the tests what the encoder wrote: the header's
// bit depth, colour type and interlace method, and the PLTE and tRNS chunks.

#include "support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace png_files {

constexpr const char* k_convert = "/usr/bin/convert";

inline bool have_convert() {
    return std::filesystem::exists(k_convert);
}

// A source picture: 1 channel (grey), 2 (grey, alpha), 3 (red, green,
// blue) or 4 (red, green, blue, alpha), each sample 0 to maxval (255 or
// 65535).
struct Raster {
    using Samples = std::array<uint16_t, 4>;

    int width    = 0;
    int height   = 0;
    int channels = 1;
    int maxval   = 255;
    std::vector<Samples> pixels;

    Raster(int w, int h, int ch, int max, const std::function<Samples(int, int)>& at)
        : width(w), height(h), channels(ch), maxval(max) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels.push_back(at(x, y));
            }
        }
    }

    const Samples& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    std::vector<uint8_t> pnm() const {
        static const char* const k_tuple_types[] = {"GRAYSCALE", "GRAYSCALE_ALPHA", "RGB",
                                                    "RGB_ALPHA"};
        std::string header;
        if (channels == 1 || channels == 3) {
            header = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
                     std::to_string(height) + "\n" + std::to_string(maxval) + "\n";
        } else {
            header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                     "\nDEPTH " + std::to_string(channels) + "\nMAXVAL " + std::to_string(maxval) +
                     "\nTUPLTYPE " + k_tuple_types[channels - 1] + "\nENDHDR\n";
        }
        test::Bytes b;
        b.text(header);
        for (const Samples& p : pixels) {
            for (int c = 0; c < channels; ++c) {
                if (maxval > 255) {
                    b.u8(static_cast<uint8_t>(p[c] >> 8));
                }
                b.u8(static_cast<uint8_t>(p[c]));
            }
        }
        return b.data;
    }
};

// The PNG ImageMagick writes for the raster with the given options (its
// "-define png:..." settings and an output prefix such as "PNG:" or
// "PNG8:"), or an empty vector after a test failure.
inline std::vector<uint8_t> encode(const std::filesystem::path& dir, const Raster& raster,
                                   const std::string& options) {
    const std::filesystem::path source = dir / "source.pnm";
    const std::filesystem::path out    = dir / "encoded.png";
    test::write_file(source, raster.pnm());
    std::filesystem::remove(out);
    // The options end in the output's prefix, which the file name follows.
    const std::string command = std::string(k_convert) + " '" + source.string() + "' " + options +
                                "'" + out.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(out)) {
        ADD_FAILURE() << command;
        return {};
    }
    return test::read_file(out);
}

// What the PNG's chunks say, read from the bytes by their published layout:
// an 8-byte signature, then chunks of a 4-byte big-endian length, a 4-byte
// type, the data and a 4-byte CRC.
struct Chunks {
    uint32_t width  = 0;
    uint32_t height = 0;
    int depth       = -1;
    int colour_type = -1;
    int interlace   = -1;
    std::vector<std::array<uint8_t, 3>> plte;
    std::vector<uint8_t> trns;
    // Offsets of the first IDAT chunk's start and of the end of the last
    // IDAT chunk's data (before its CRC).
    size_t first_idat    = 0;
    size_t idat_data_end = 0;
    size_t iend          = 0;
};

inline uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

inline Chunks chunks_of(const std::vector<uint8_t>& png) {
    Chunks c;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = be32(png, at);
        const std::string type(png.begin() + static_cast<long>(at) + 4,
                               png.begin() + static_cast<long>(at) + 8);
        const size_t data = at + 8;
        if (type == "IHDR") {
            c.width       = be32(png, data);
            c.height      = be32(png, data + 4);
            c.depth       = png[data + 8];
            c.colour_type = png[data + 9];
            c.interlace   = png[data + 12];
        } else if (type == "PLTE") {
            for (uint32_t k = 0; k + 3 <= length; k += 3) {
                c.plte.push_back({png[data + k], png[data + k + 1], png[data + k + 2]});
            }
        } else if (type == "tRNS") {
            c.trns.assign(png.begin() + static_cast<long>(data),
                          png.begin() + static_cast<long>(data + length));
        } else if (type == "IDAT") {
            if (c.first_idat == 0) {
                c.first_idat = at;
            }
            c.idat_data_end = data + length;
        } else if (type == "IEND") {
            c.iend = at;
        }
        at = data + length + 4;
    }
    return c;
}

// A 6-bit editor palette for truecolour matching: eight levels of red and
// green and four of blue, with entries 248 to 254 repeating entries 1 to 7
// (a nearest match must keep the lower index) and 255 a colour of its own.
inline std::array<uint8_t, 768> matching_palette() {
    std::array<uint8_t, 768> p{};
    for (int k = 0; k < 256; ++k) {
        const int source = k >= 248 && k <= 254 ? k - 247 : k;
        p[3 * k]         = static_cast<uint8_t>(source % 8 * 9);
        p[3 * k + 1]     = static_cast<uint8_t>(source / 8 % 8 * 9);
        p[3 * k + 2]     = static_cast<uint8_t>(source / 64 * 21);
    }
    p[3 * 255]     = 61;
    p[3 * 255 + 1] = 2;
    p[3 * 255 + 2] = 59;
    return p;
}

// The entry of a 6-bit palette nearest to a 6-bit colour: the smallest
// 30 dr^2 + 59 dg^2 + 11 db^2, the lowest index among equals.
inline int nearest_in(const std::array<uint8_t, 768>& palette, int r, int g, int b) {
    long best      = -1;
    int best_index = -1;
    for (int k = 0; k < 256; ++k) {
        const long dr = r - palette[3 * k];
        const long dg = g - palette[3 * k + 1];
        const long db = b - palette[3 * k + 2];
        const long d  = 30 * dr * dr + 59 * dg * dg + 11 * db * db;
        if (best_index < 0 || d < best) {
            best       = d;
            best_index = k;
        }
    }
    return best_index;
}

// The CRC-32 a PNG chunk ends with, over its type and data.
inline uint32_t chunk_crc(const std::vector<uint8_t>& type_and_data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : type_and_data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

// One chunk with its length and CRC.
inline std::vector<uint8_t> chunk(const std::string& type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<uint8_t>(v >> shift));
        }
    };
    put32(static_cast<uint32_t>(data.size()));
    out.insert(out.end(), body.begin(), body.end());
    put32(chunk_crc(body));
    return out;
}

inline std::vector<uint8_t> ihdr_data(uint32_t width, uint32_t height, uint8_t depth,
                                      uint8_t colour_type, uint8_t interlace = 0) {
    std::vector<uint8_t> d;
    for (uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            d.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    d.insert(d.end(), {depth, colour_type, 0, 0, interlace});
    return d;
}

inline const std::vector<uint8_t> k_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace png_files
