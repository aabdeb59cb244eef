#pragma once

// The map files of the home directory: counting how often each tile is used,
// and renumbering their tile references at exit after tiles were moved in
// the browser. The tile origin table remembers, for every tile, the number
// its content had when the program started.

#include "formats/map_file.h"
#include "screen/editor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessery {

using RenumberingTable = std::array<int16_t, k_tile_count>;

// The names of the map files ("*.MAP" without regard to case) in the home
// directory, in the order the directory search gives them. The home
// directory becomes the current one.
std::vector<std::string> find_map_files(Editor& ed);

// Fills the use count table from every map file, each counted once however
// many names lead to it; the pay-mark view of the browser shows it.
void count_tile_uses(Editor& ed);

// Whether any tile's content now stands under another number than it had
// when the program started.
bool tiles_moved(const TileTables& tiles);

// Entry n: the tile that now holds what tile n held at start-up. When two
// tiles carry the same origin (after an insertion or a deletion) the higher
// one wins; an origin no tile carries any longer has k_no_new_number.
RenumberingTable renumbering_table(const TileTables& tiles);

// At exit, on the text screen: when tiles were moved, asks whether to
// renumber the map files and, on "y", rewrites each one whole, once however
// many names lead to it.
void offer_map_renumbering(Editor& ed);

} // namespace tessery
