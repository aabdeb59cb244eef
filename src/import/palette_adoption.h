#pragma once

// Making a picture's palette the editor's own: the new palette and the shade
// table written to palette.dm1, and every tile of every archive converted
// to the new colours.

#include <array>
#include <cstdint>

namespace tessery {

// The shade table of a palette: byte c of row s (at 256 s + c) is the index
// of the palette entry nearest, by the plain sum of squared differences, to
// colour c with each component scaled by (31 - s) / 32 (rounded down); equal
// distances keep the lower index. Row 0 is so 31/32 of each colour and row
// 31 black for every colour.
std::array<uint8_t, 8192> compute_shade_table(const std::array<uint8_t, 768>& palette);

} // namespace tessery
