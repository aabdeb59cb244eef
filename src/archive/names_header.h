#pragma once

// The names header names.h: the tile names the engine's map editor reads too.

#include "screen/editor.h"
#include "screen/key_bindings.h"

namespace tessery {

// Reads names.h into the tile name table at start-up. A header that cannot
// be opened for reading and writing (missing or write-protected) gives no
// names, without a message. One that is there but cannot be read is marked
// unread (names_header.unread), for the start-up to say so, and is never
// written over.
void read_names_header(Editor& ed);

// Writes names.h into the home directory when the names changed flag is
// set, replacing the file whole, with the part of the old file that was not
// read kept after the names. False, with the status line saying so and the
// flag still set, when it could not be written or was marked unread.
bool write_names_header(Editor& ed);

// The name editor (n, N): "Name: " with the current tile's name and an
// underscore on the status line; a key above 32 is appended while the name
// is shorter than 16 characters, Backspace removes the last one, every other
// key is ignored. An extended key arrives as 0 and its scan code: the 0 is
// ignored and a scan code above 32 is appended like a character (the Up
// arrow gives "H"). Enter makes the line the name
// (an empty one removes it) and sets the names changed flag; Esc leaves the
// name as it was. Then the status line shows "Name: " and the name, if the
// tile has one.
KeyUse name_tile(Editor& ed);

} // namespace tessery
