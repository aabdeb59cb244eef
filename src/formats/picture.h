#pragma once

// A decoded picture: what a BMP, PCX, GIF or PNG file puts on the picture
// surface.
//
// The picture surface is display memory seen as 1024 columns by 256 rows of
// 8-bit colour numbers. A picture is drawn with its top-left corner at (0, 0);
// columns from 1024 on and rows from 256 on are decoded but not drawn, so a
// picture holds only the part the surface can show, however large its header
// says it is. Pixels no decoded byte reached are colour 0, as on the surface,
// which is cleared before each load.

#include "model/rgb666.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessery {

constexpr int k_surface_columns = 1024;
constexpr int k_surface_rows    = 256;

struct Picture {
    // The size the file's header gives (320 by 200 for every BMP); it may
    // exceed the surface, up to 65535 by 65535 (1,000,000 by 1,000,000 for
    // a PNG).
    int32_t width  = 0;
    int32_t height = 0;
    // The part that can be shown: at most 1024 columns, the picture's width
    // when it is narrower, and at most 256 rows. The rows are the picture's
    // height, or more where the last run or string of a PCX or GIF spilled
    // past its last row (those pixels land on the surface too).
    int shown_width  = 0;
    int shown_height = 0;
    // shown_width * shown_height colour numbers, row by row.
    std::vector<uint8_t> pixels;
    // The colours the file gives, each 8-bit component shifted right by 2.
    // Entries 0 to defined_entries - 1 are the file's; the others are not
    // defined by it (and keep what the hardware palette held). A palette that
    // the end of the file cuts short is not taken: defined_entries is then 0.
    Rgb666Palette palette{};
    int defined_entries = 0;
    // False when the file ended before the decoder had read all it reads for
    // the picture: its pixels, and a palette it had begun. What was decoded
    // up to the end is kept.
    bool complete = false;
    // True when the pixels are already indices of the editor's palette and
    // the palette above is that palette (a truecolour PNG matched to it):
    // the colour map is then the identity.
    bool palette_indices = false;

    // The colour number at (x, y) of the surface; 0 outside the shown part.
    uint8_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= shown_width || y >= shown_height) {
            return 0;
        }
        return pixels[static_cast<size_t>(x) + static_cast<size_t>(shown_width) * y];
    }
};

} // namespace tessery
