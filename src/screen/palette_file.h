#pragma once

// The editor's palette from palette.dm1 (formats/palette_file.h).

#include "screen/editor.h"

namespace tessery {

// Reads palette.dm1 of the current directory into ed.palette, chooses the
// interface colours for it and maps colours 0 to 254 to themselves. Without
// the file nothing changes. What a file cut short lacks reads as 0.
void read_palette_file(Editor& ed);

} // namespace tessery
