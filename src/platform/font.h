#pragma once

// The project's own 8 by 8 text font: the glyphs of character codes 0 to 127
// that tables.dm1 carries at byte 5376 and that the text screen is drawn with.

#include <array>
#include <cstdint>

namespace tessery {

// 128 glyphs of 8 bytes; glyph c is bytes 8c to 8c + 7, one byte per row from
// the top, bit 7 the leftmost pixel, a set bit a foreground pixel.
extern const std::array<uint8_t, 1024> k_font8x8;

} // namespace tessery
