#pragma once

// PCX pictures, read and written: one 8-bit plane, run-length encoded, with
// the 256-colour palette after the byte 0x0C that follows the image data.
//
// The picture size is the pair of 16-bit fields at offsets 12 and 14, the
// ones the published layout calls the horizontal and vertical resolution:
// the tile capture stores the size there, and the reader takes it from
// there, not from the window. No other header field is read; the data is
// one byte per pixel in rows of exactly the picture's width.

#include "formats/picture.h"
#include "model/rgb666.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessery {

// Nullopt when the file is shorter than its 128-byte header. A byte with
// both top bits set is a run of (byte AND 0x3F) copies of the next byte;
// runs carry on from one row into the next, and the last one may spill past
// the last row. Without the 0x0C byte after the image data, or with a
// palette the end of the file cuts short, no palette is taken.
std::optional<Picture> decode_pcx(std::span<const uint8_t> bytes);

namespace pcx_decoding {

// decode_pcx as it runs on a processor without AVX2, for the tests to hold
// the two against each other on one that has it.
std::optional<Picture> decode_without_avx2(std::span<const uint8_t> bytes);

} // namespace pcx_decoding

namespace pcx_encoding {

// Runs are counted in the low six bits of a byte whose top two bits are set.
constexpr int k_longest_run    = 63;
constexpr uint8_t k_run_marker = 0xC0;

// The 128-byte header of a capture file of a width by height picture.
std::vector<uint8_t> header(int width, int height);
// 0x0C and the palette with each component shifted left by 2, after the
// runs.
void append_palette(std::vector<uint8_t>& out, const Rgb666Palette& palette);

} // namespace pcx_encoding

// The whole capture file of a width by height picture whose row y starts at
// pixels[y * stride]: the 128-byte header, the runs (none crossing the end
// of its row), 0x0C and the palette with each component shifted left by 2.
// A width or height of 0 gives a file with no image data whose window
// fields hold 0xFFFF. on_run(true) is called as the encoder starts scanning
// each run and on_run(false) when the run is found; the capture sounds the
// speaker in between, a million times for the largest tile, so the call is
// made straight, not through a function object.
template <typename OnRun>
std::vector<uint8_t> encode_pcx(std::span<const uint8_t> pixels, int width, int height,
                                size_t stride, const Rgb666Palette& palette, OnRun&& on_run) {
    using pcx_encoding::k_longest_run;
    using pcx_encoding::k_run_marker;
    std::vector<uint8_t> out = pcx_encoding::header(width, height);
    // At most two bytes for every pixel, then the palette trailer.
    const size_t start = out.size();
    out.resize(start +
               2 * static_cast<size_t>(std::max(width, 0)) *
                   static_cast<size_t>(std::max(height, 0)) +
               1 + 768);
    uint8_t* to = out.data() + start;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * stride;
        int x              = 0;
        while (x < width) {
            on_run(true);
            const uint8_t colour = row[x];
            int count            = 1;
            ++x;
            while (x < width && count < k_longest_run && row[x] == colour) {
                ++count;
                ++x;
            }
            on_run(false);
            // A single byte with both top bits set would read as a run, so
            // such colours are always written as runs.
            if (count > 1 || colour >= k_run_marker) {
                *to++ = static_cast<uint8_t>(k_run_marker + count);
            }
            *to++ = colour;
        }
    }
    out.resize(static_cast<size_t>(to - out.data()));
    pcx_encoding::append_palette(out, palette);
    return out;
}

inline std::vector<uint8_t> encode_pcx(std::span<const uint8_t> pixels, int width, int height,
                                       size_t stride, const Rgb666Palette& palette) {
    return encode_pcx(pixels, width, height, stride, palette, [](bool) {});
}

} // namespace tessery
