#pragma once

// The commands that change the current tile's size: Delete empties it,
// Alt-2 makes it 32 by 32, `s` asks for a width and a height, and `o` trims
// fully transparent columns and rows from its four sides.
//
// A new size only changes which part of the edit buffer counts as the tile:
// pixels beyond it stay, so shrinking and growing again on the same visit
// brings them back. Only the trim moves pixels. The tile gets its new size in
// the tile pool when the edit buffer is stored into it.

#include "screen/editor.h"
#include "screen/key_bindings.h"

#include <cstdint>

namespace tessery {

constexpr int k_size_prompt_width_limit  = k_edit_columns;
constexpr int k_size_prompt_height_limit = k_edit_rows;

// How far the trim moved the picture's left and top edges: each column
// removed on the left counts +1 and each on the right -1, and likewise rows
// for the top.
struct TrimResult {
    int net_left = 0;
    int net_top  = 0;
};

// Removes the transparent (255) columns on the left, then the rows on the
// top, then the columns on the right, then the rows on the bottom. Columns
// and rows taken from the left and top are moved round to just beyond the
// new right and bottom edges, so the edit buffer there holds 255.
TrimResult trim_transparent_borders(EditBuffer& eb);

// The attribute word with its x centre offset (a signed byte) lowered by
// net_left / 2 and its y offset by net_top / 2, the halving rounding toward
// minus infinity and each result held within -128 to 127, so that the
// trimmed picture keeps its place in the game. Every other bit is kept.
uint32_t correct_centre_offsets(uint32_t attribute, int net_left, int net_top);

KeyUse empty_tile(Editor& ed);    // Delete
KeyUse make_tile_32(Editor& ed);  // Alt-2
KeyUse set_tile_size(Editor& ed); // s, S
KeyUse trim_tile(Editor& ed);     // o, O

} // namespace tessery
