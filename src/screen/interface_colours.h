#pragma once

// The interface colours: for each of five roles the palette entry nearest to
// a fixed target colour, so that the screens stay readable on any palette.

#include "screen/editor.h"

namespace tessery {

// Sets ed.colours from ed.palette.rgb: for each role the entry with the
// smallest squared distance (r - R)^2 + (g - G)^2 + (b - B)^2 to the role's
// target, the lowest index among equals. Roles may share an entry.
void choose_interface_colours(Editor& ed);

} // namespace tessery
