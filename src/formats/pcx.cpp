#include "formats/pcx.h"

#include "formats/picture_decoding.h"

#include <algorithm>
#include <array>

namespace tessery {

using picture_decoding::ByteReader;
using picture_decoding::le16;
using picture_decoding::PictureCanvas;

namespace {

constexpr size_t k_header_bytes = 128;
// Runs are counted in the low six bits of a byte whose top two bits are set.
constexpr int k_longest_run        = 63;
constexpr uint8_t k_run_marker     = 0xC0;
constexpr uint8_t k_palette_marker = 0x0C;

void put16(std::vector<uint8_t>& out, size_t offset, int value) {
    out[offset]     = static_cast<uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

} // namespace

std::optional<Picture> decode_pcx(std::span<const uint8_t> bytes) {
    ByteReader in(bytes);
    std::array<uint8_t, k_header_bytes> header{};
    if (!in.read(header.data(), header.size())) {
        return std::nullopt;
    }
    Picture picture;
    PictureCanvas canvas(picture, le16(&header[12]), le16(&header[14]));
    while (!canvas.done()) {
        uint8_t byte;
        if (!in.next(byte)) {
            return picture;
        }
        if ((byte & k_run_marker) == k_run_marker) {
            uint8_t colour;
            if (!in.next(colour)) {
                return picture;
            }
            canvas.emit_run(colour, byte & 0x3F);
        } else {
            canvas.emit(byte);
        }
    }

    uint8_t marker;
    if (in.next(marker) && marker == k_palette_marker) {
        std::array<uint8_t, 768> rgb{};
        if (!in.read(rgb.data(), rgb.size())) {
            return picture;
        }
        picture_decoding::take_palette(picture, rgb.data(), 256);
    }
    picture.complete = true;
    return picture;
}

std::vector<uint8_t> encode_pcx(std::span<const uint8_t> pixels, int width, int height,
                                size_t stride, const Rgb666Palette& palette,
                                const PcxRunScan& on_run) {
    std::vector<uint8_t> out(k_header_bytes, 0);
    out[0] = 0x0A; // ZSoft
    out[1] = 5;    // version 3.0: a 256-colour palette follows the image
    out[2] = 1;    // run-length encoded
    out[3] = 8;    // bits per pixel
    // The window runs from (0, 0) to (width - 1, height - 1); an empty tile
    // gives 0xFFFF. The picture size also goes into the two resolution
    // fields, where the PCX reader takes it from.
    put16(out, 8, width - 1);
    put16(out, 10, height - 1);
    put16(out, 12, width);
    put16(out, 14, height);
    // The 16-colour palette a 16-colour reader would fall back on: greys.
    for (int k = 0; k < 16; ++k) {
        out[16 + 3 * k] = out[17 + 3 * k] = out[18 + 3 * k] = static_cast<uint8_t>(8 * k);
    }
    out[65] = 1; // planes
    put16(out, 66, width);

    // At most two bytes for every pixel, then the palette trailer.
    out.reserve(out.size() +
                2 * static_cast<size_t>(std::max(width, 0)) *
                    static_cast<size_t>(std::max(height, 0)) +
                1 + 768);

    // A run never goes past the end of its row.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * stride;
        int x              = 0;
        while (x < width) {
            if (on_run) {
                on_run(true);
            }
            const uint8_t colour = row[x];
            int count            = 1;
            ++x;
            while (x < width && count < k_longest_run && row[x] == colour) {
                ++count;
                ++x;
            }
            if (on_run) {
                on_run(false);
            }
            // A single byte with both top bits set would read as a run, so
            // such colours are always written as runs.
            if (count > 1 || colour >= k_run_marker) {
                out.push_back(static_cast<uint8_t>(k_run_marker + count));
            }
            out.push_back(colour);
        }
    }

    out.push_back(k_palette_marker);
    for (const Rgb666& entry : palette) {
        out.push_back(static_cast<uint8_t>(entry.r << 2));
        out.push_back(static_cast<uint8_t>(entry.g << 2));
        out.push_back(static_cast<uint8_t>(entry.b << 2));
    }
    return out;
}

} // namespace tessery
