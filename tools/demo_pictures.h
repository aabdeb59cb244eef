#pragma once

// The pictures of the demo set, for grabbing tiles from, and the three
// picture file writers.

#include "demo_canvas.h"
#include "demo_palette.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessery::demo {

struct Picture {
    Canvas image;
    Palette palette; // 6-bit components; written to the files as 8-bit
};

// The valley scene in the demo palette (its colours map to themselves).
Picture valley_picture();
// A castle at night, 400 by 300, in a palette of its own: rows 256 and on
// lie below what the grab view can reach.
Picture castle_picture();
// Eight objects on a background of colour 255, in a palette of its own, for
// grabbing an object around a point.
Picture sprite_sheet_picture();

// Pictures that fill the whole picture surface, 1024 by 256, in the demo
// palette, for measuring the picture readers against others: noise, a
// different colour in every pixel, the longest and least compressible file;
// and a smooth diagonal gradient, long runs and long LZW strings.
Picture noise_picture();
Picture gradient_picture();

// Windows bitmap: 14-byte file header, 40-byte information header, 256
// palette entries of blue, green, red, 0, then the rows bottom row first.
// The image is 320 by 200, whose rows need no padding.
std::vector<uint8_t> bmp_file(const Picture& picture);

// PCX version 5, one plane of 8 bits, run-length encoded rows, the 256
// colours after a 0x0C byte at the end. The image width must be even (rows
// then need no padding byte). Besides the window (Xmax = width - 1, Ymax =
// height - 1), the two fields at offsets 12 and 14 hold the width and the
// height, as the editor's own tile captures have them and its reader
// takes them.
std::vector<uint8_t> pcx_file(const Picture& picture);

// GIF89a with a global table of all 256 colours, pixel aspect byte 0, a
// graphic control extension naming colour 255 transparent, a comment
// extension, and one image of LZW codes from 9 to 12 bits.
std::vector<uint8_t> gif_file(const Picture& picture, std::string_view comment);

// The LZW code stream of a GIF image, packed least significant bit first,
// before it is cut into sub-blocks: a clear code first, a clear code each
// time the table would reach 4095 entries, the end code last.
std::vector<uint8_t> gif_lzw_codes(const std::vector<uint8_t>& indices, int root_bits);

} // namespace tessery::demo
