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

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Told true as the encoder starts scanning each run and false when the run
// is found.
using PcxRunScan = std::function<void(bool scanning)>;

// The whole capture file of a width by height picture whose row y starts at
// pixels[y * stride]: the 128-byte header, the runs (none crossing the end
// of its row), 0x0C and the palette with each component shifted left by 2.
// A width or height of 0 gives a file with no image data whose window
// fields hold 0xFFFF.
std::vector<uint8_t> encode_pcx(std::span<const uint8_t> pixels, int width, int height,
                                size_t stride, const Rgb666Palette& palette,
                                const PcxRunScan& on_run = {});

} // namespace tessery
