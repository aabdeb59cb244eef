#pragma once

// The main loop's mouse poll: moving the cursor and painting strokes.

#include "shell/editor.h"

namespace tessery {

// Called on every pass of the main loop, with or without a key.
void poll_mouse(Editor& ed);

} // namespace tessery
