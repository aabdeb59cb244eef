#pragma once

// The grab: the rectangle chosen in the grab view (or recorded in the
// capture list), or the object around a point, copied from the picture
// through the colour map into the edit buffer as the new content of the
// tile being edited.

#include "model/geometry.h"
#include "screen/editor.h"

#include <cstdint>

namespace tessery {

// The picture size as far as the surface holds it (1024 by 256 at most):
// what the grab view and the re-grab work with.
Size grab_picture_size(const Editor& ed);
// Lowers the kept picture's size to that; it stays lowered.
void lower_picture_size_to_surface(Editor& ed);

// Pixel (x, y) of the picture surface: the picture's colour number where the
// picture has a pixel, 0 (the cleared surface) elsewhere on the surface, and
// 255 (nothing) outside it. Read from the kept picture, never from display
// memory, where the grab view's frame may stand.
uint8_t grab_surface_pixel(const Editor& ed, int x, int y);

// The rectangle a grab takes: a point (left >= right or top >= bottom) grown
// into the object around it, then clipped to the surface.
Rect grab_rectangle(const Editor& ed, const Rect& chosen);

// Makes the rectangle, or the object around the point, the edit buffer's
// content: the edit size becomes the rectangle's, each pixel the colour map's
// entry for the picture's colour there, the cursor the middle of the tile and
// the state edited. The rest of the edit buffer and the tile tables are not
// touched. False, and nothing changed, when the rectangle lies wholly off the
// surface (a record of some other picture).
bool grab_into_edit_buffer(Editor& ed, const Rect& chosen);

// The grab tone of the re-grab: timer channel 2 in mode 3 with the divisor
// 0x1010 (about 290 Hz) and the speaker gate and data bits set; and off.
void start_grab_tone(Editor& ed);
void stop_grab_tone(Editor& ed);

} // namespace tessery
