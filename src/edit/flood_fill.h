#pragma once

// The boundary fill of key F: every pixel that can be reached from the
// cursor by steps left, right, up and down without crossing a pixel of the
// current colour takes the current colour. A scan-line fill: each seed taken
// from the stack is widened to its whole run of the row, the rows above and
// below are tested in the same pass, and one seed is pushed for each run
// there that still needs filling.

#include "screen/editor.h"
#include "screen/key_bindings.h"

#include <cstdint>
#include <vector>

namespace tessery {

// One pending seed; 16 bits hold any column or row of the edit buffer.
struct FillSeed {
    int16_t x = 0;
    int16_t y = 0;
};

// Seeds the fill may hold at once before its stack grows; a large tile with
// finely broken areas can need more, and the stack then grows rather than
// overflowing.
constexpr size_t k_fill_seed_reserve = 4095;

// Fills from (x0, y0) of the width x height tile in the edit buffer grid
// (pixel (x, y) at x + 1024 * y) with `fill_colour`, up to pixels of
// `border_colour` and the tile's edges. -1 with nothing done when the start
// pixel has the border colour or lies outside the tile; 0 after the fill.
// `stack` is the seed stack, empty before and after.
int boundary_fill(uint8_t* pixels, int width, int height, int x0, int y0, uint8_t fill_colour,
                  uint8_t border_colour, std::vector<FillSeed>& stack);

// As above with a stack of its own.
int boundary_fill(uint8_t* pixels, int width, int height, int x0, int y0, uint8_t fill_colour,
                  uint8_t border_colour);

// Key F: fills around the cursor with the current colour, bounded by that
// same colour; redraws, shows "Flood Fill" and marks the tile edited, also
// when nothing changed.
KeyUse flood_fill(Editor& ed);

} // namespace tessery
