#pragma once

// Making a picture's palette the editor's own: the new palette and the shade
// table written to palette.dm1, and every tile of every archive converted
// to the new colours.

#include "screen/editor.h"

#include <array>
#include <cstdint>
#include <string>

namespace tessery {

struct PaletteAdoption {
    bool adopted = false;
    // "Not adopted: " and the file that stopped it, when it failed.
    std::string message;
};

// Makes the picture palette the palette: the colour map from the old palette
// to the new, the shade table of the new palette, palette.dm1 and every tile
// of every archive converted through the map. All or nothing: each archive
// and palette.dm1 is written to a replacement file first, and they are put
// in place only when every one of them was written; a damaged archive, one
// that cannot be read or written, or a palette file that cannot be written
// leaves every file, the palette, the shade table and the tiles as they
// were. On success the tiles in memory and the edit buffer are converted in
// place (so edits not yet stored are kept, converted), the edit buffer is
// marked edited, the interface colours are chosen again, the blended paste's
// averages (of the old colours) are forgotten, and the colour map then maps
// the picture's colours, now the palette's, onto the palette.
PaletteAdoption adopt_picture_palette(Editor& ed);

// The shade table of a palette: byte c of row s (at 256 s + c) is the index
// of the palette entry nearest, by the plain sum of squared differences, to
// colour c with each component scaled by (31 - s) / 32 (rounded down); equal
// distances keep the lower index. Row 0 is so 31/32 of each colour and row
// 31 black for every colour.
std::array<uint8_t, 8192> compute_shade_table(const std::array<uint8_t, 768>& palette);

} // namespace tessery
