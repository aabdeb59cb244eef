#pragma once

// Where two grids of bytes of the same size differ.

#include "model/geometry.h"

#include <cstdint>

namespace tessery {

// The smallest rectangle holding every byte in which the two grids, each
// `width` by `height` bytes row by row, differ; empty when they are the
// same.
Rect differing_area(const uint8_t* a, const uint8_t* b, int width, int height);

} // namespace tessery
