#pragma once

// The tile attribute word's animation and centre offsets: "+" and "-" set the
// frame count and the kind, "a" plays the animation on the 120 Hz tick of the
// interval timer at a speed the user tries out, and the grave accent moves
// the picture against a cross that marks the centre of a 320 by 200 screen.
//
// The word's fields are laid out in model/tile_attribute.h.

#include "model/tile_attribute.h"
#include "screen/editor.h"
#include "screen/key_bindings.h"

#include <cstdint>

namespace tessery {

// "+": one frame more, up to 63.
uint32_t with_one_frame_more(uint32_t attribute);
// "-": one frame less; at frame count 0 the kind steps on instead (none,
// oscillating, forward, backward, none again), the count staying 0.
uint32_t with_one_frame_less(uint32_t attribute);

// Whether the tile animates at all: a kind and at least one further frame.
bool has_animation(uint32_t attribute);

// The tile number shown for the base tile `base` when `steps` frame steps
// have passed (the tick counter shifted right by the speed). It may lie
// outside 0 to 6143 near either end of the tiles.
//   forward:     base + steps mod (n + 1)
//   backward:    base - steps mod (n + 1)
//   oscillating: r = steps mod 2n; base + r while r < n, else base + 2n - r
// For a word without animation, the base.
int animation_frame(int base, uint32_t attribute, uint32_t steps);

// The preview's speed keys: "+" one faster (down to 0), "-" one slower (up
// to 15).
int faster(int speed);
int slower(int speed);
uint32_t with_speed(uint32_t attribute, int speed);

// The arrows of the centre offset mode: each offset moved within its byte,
// so that 127 + 1 gives -128 and -128 - 1 gives 127.
uint32_t with_offsets_stepped(uint32_t attribute, int dx, int dy);
// The mouse in the centre offset mode: each offset lowered by the halved
// motion count, held within -128 to 127.
uint32_t with_offsets_followed(uint32_t attribute, int half_dx, int half_dy);
// "/" and "?": both offsets 0.
uint32_t with_offsets_cleared(uint32_t attribute);

// The commands. "+" and "-" change the current tile's word, mark the tile
// edited and redraw the view, whether or not the word changed.
KeyUse one_frame_more(Editor& ed); // +
KeyUse one_frame_less(Editor& ed); // -

// "a": plays the animation of the current tile until Enter (which keeps the
// speed tried) or Esc (which leaves the word as it was). The edit buffer is
// stored first and filled from the current tile again after, since it holds
// the frames meanwhile; the cursor stays where it was. Frames are filled
// from the archive in memory, so a frame of another archive shows as an
// empty tile. Nothing happens for a tile without animation, nor when the
// store fails (its changes would be lost with the frames).
KeyUse animation_preview(Editor& ed);

// Grave accent or "~": moves the picture against the cross at the centre of
// the 320 by 200 screen until Enter, grave accent or "~" (which keep the new
// centre) or Esc (which puts the word back). Only for tiles up to 320 by 200.
KeyUse centre_offsets(Editor& ed);

} // namespace tessery
