#pragma once

// The editor's palette from palette.dm1 (formats/palette_file.h).

#include "screen/editor.h"

#include <cstddef>

namespace tessery {

// What read_palette_file found in palette.dm1.
struct PaletteReading {
    enum class Kind {
        whole,       // the file's palette and shade table
        missing,     // the file does not open: nothing changed
        cut_short,   // the file ends before its 8960 bytes do
        not_six_bit, // the palette holds a value above 63
    };
    Kind kind = Kind::missing;
    // How many of the 8960 bytes of palette and shade table the file holds.
    size_t held = 0;
};

// Reads palette.dm1 of the current directory into ed.palette, chooses the
// interface colours for it and maps colours 0 to 254 to themselves. Without
// the file nothing changes. A file cut short keeps what it holds; the
// colours it lacks are the adapter's default palette, the shades it lacks
// colour 0. A palette holding a value above 63 is not a 6-bit palette: the
// adapter's default palette is used in its place (the shade table is still
// the file's). The file itself is never changed here.
PaletteReading read_palette_file(Editor& ed);

} // namespace tessery
