#pragma once

// What changed from one composed frame to the next, so that a front end
// converts and sends only that part of the picture.

#include "model/geometry.h"
#include "platform/vga.h"

namespace tessery {

// The smallest rectangle that holds every pixel in which two frames differ:
// all of the later one when their sizes or palettes differ, an empty one
// when they are the same.
Rect changed_area(const Frame& before, const Frame& after);

} // namespace tessery
