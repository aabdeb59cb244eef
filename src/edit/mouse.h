#pragma once

// The main loop's mouse poll. Moving the mouse moves the cursor; while a
// button is held the cursor paints straight strokes in the current colour,
// each stroke from the cursor's place before the last movement (the line
// start) up to, but not including, its place now, which begins the next
// stroke.

#include "edit/pixel_commands.h"
#include "screen/editor.h"

#include <cstdint>
#include <cstdlib>

namespace tessery {

// The driver counts two steps per screen pixel. Halving by an arithmetic
// shift rounds toward minus infinity, so a single count left moves the
// cursor and a single count right does not.
constexpr int halve_motion(int16_t count) {
    return count >> 1;
}

// Keeps a point inside a tile that is not empty.
constexpr Point clamp_to_tile(Point p, int width, int height) {
    if (p.x < 0) {
        p.x = 0;
    } else if (p.x >= width) {
        p.x = width - 1;
    }
    if (p.y < 0) {
        p.y = 0;
    } else if (p.y >= height) {
        p.y = height - 1;
    }
    return p;
}

// The points of a stroke from `from` toward `to`: n = |dx| + |dy| of them,
// point t at from + (to - from) * t / n with the divisions truncating toward
// zero, for t from 0 to n - 1. The end point is not among them.
template <typename Visit>
void visit_stroke(Point from, Point to, Visit&& visit) {
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    const int n  = std::abs(dx) + std::abs(dy);
    for (int t = 0; t < n; ++t) {
        visit(Point{from.x + dx * t / n, from.y + dy * t / n});
    }
}

// Called on every pass of the main loop, after the key, with or without
// one.
void poll_mouse(Editor& ed);

} // namespace tessery
