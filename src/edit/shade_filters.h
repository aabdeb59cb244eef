#pragma once

// The four whole-tile shade filters. A palette index is a ramp number in
// bits 5 to 7 and a shade in bits 0 to 4; each filter works on the pixels of
// one ramp, changes only their shades, and looks at each pixel's four
// neighbours (right, left, below, above) with wrap-around across the tile's
// edges, so that a tile meant to repeat stays seamless.
//
// The filters take the edit buffer grid (pixel (x, y) at x + 1024 * y), the
// tile's size and the ramp number 0 to 7.

#include "screen/editor.h"
#include "screen/key_bindings.h"

#include <cstdint>

namespace tessery {

// Each pixel of the ramp becomes the rounded average of twice its own shade
// and the shades of its neighbours in the ramp. The tile is first copied to
// `scratch` (a grid of the same pitch) and read from there.
void smooth_shades(uint8_t* pixels, uint8_t* scratch, int width, int height, int ramp);

// As smooth_shades, but one random number is drawn for each pixel of the
// ramp, column by column, and its bit pairs 0-1, 2-3, 4-5 and 6-7 decide
// whether the right, left, lower and upper neighbour may take part.
void random_smooth_shades(uint8_t* pixels, uint8_t* scratch, int width, int height, int ramp,
                          SharedRandom& random);

// Bevels the ramp's areas: the shade one lower for each right or lower
// neighbour outside the ramp, one higher for each left or upper one, kept
// within 0 to 31. The reverse shading steps the other way. Both work in
// place: they change only shades and test only ramps.
void edge_shade(uint8_t* pixels, int width, int height, int ramp);
void reverse_edge_shade(uint8_t* pixels, int width, int height, int ramp);

// The key commands ], [, ' and ; on the ramp under the cursor. They do
// nothing on an empty tile; ] and [ use tile memory as their scratch grid
// (overwriting what it held) and report "Not enough memory for that!"
// without it.
KeyUse smooth_ramp(Editor& ed);
KeyUse random_smooth_ramp(Editor& ed);
KeyUse edge_shade_ramp(Editor& ed);
KeyUse reverse_edge_shade_ramp(Editor& ed);

} // namespace tessery
