#pragma once

// The grab view: the picture on the picture surface shown over the whole
// screen with a selection frame that flashes in random colours, moved and
// sized with the arrow keys and the mouse (the arrows and the mouse size it
// while a mouse button is held), the view scrolling with it over a picture
// larger than the screen. It ends on
//   Enter  grab the rectangle through the colour map,
//   Space  grab it with the picture's own colour numbers,
//   o, O   grab the object around the rectangle's centre point,
//   Esc    grab nothing;
// "p" first asks whether the picture's palette should become the editor's
// own, and adopts it on "y".

#include "model/geometry.h"
#include "screen/editor.h"

#include <optional>
#include <string>

namespace tessery {

// The question "p" asks, drawn by exclusive-or over the picture.
inline constexpr const char* k_palette_question = "Make this the new vantor palette?";

struct GrabViewResult {
    // The rectangle (or point) to grab; none after Esc.
    std::optional<Rect> grab;
    // What the status line should say once the edit screen is back (a
    // palette that could not be adopted); empty for nothing.
    std::string message;
};

// Runs the view over the loaded picture, starting with the previous grab's
// rectangle, or with none, a rectangle of the tile's size centred on the
// picture (see start_rectangle). The picture's size is lowered to the
// surface and stays so. Space makes the colour map the identity. Leaves the
// display as the view set it; the caller sets up the edit screen again.
GrabViewResult grab_view(Editor& ed, const std::optional<Rect>& previous);

} // namespace tessery
