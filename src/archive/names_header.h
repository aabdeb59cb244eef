#pragma once

// The names header names.h: the tile names the engine's map editor reads too.

#include "screen/editor.h"

namespace tessery {

// Reads names.h into the tile name table at start-up.
void read_names_header(Editor& ed);

// Writes names.h at exit when a name changed or tiles were moved.
void write_names_header(Editor& ed);

} // namespace tessery
