#pragma once

// The names header names.h: the tile names the engine's map editor reads too.

#include "screen/editor.h"

namespace tessery {

// Reads names.h into the tile name table at start-up. A header that cannot
// be opened for reading and writing (missing or write-protected) gives no
// names, without a message.
void read_names_header(Editor& ed);

// Writes names.h into the home directory when the names changed flag is
// set, replacing the file whole, with the part of the old file that was not
// read kept after the names. False, with the status line saying so and the
// flag still set, when it could not be written.
bool write_names_header(Editor& ed);

} // namespace tessery
