#pragma once

// Renumbering the tile references of the map files after tiles were moved.

#include "screen/editor.h"

namespace tessery {

// At exit, on the text screen: offers to renumber the map files when tiles
// were moved in the browser.
void offer_map_renumbering(Editor& ed);

} // namespace tessery
