#pragma once

// The geometry of the grab view and the grab: where the selection frame
// starts, how the arrows and the mouse move and size it, where the view
// scrolls to, the centre point that "o" grabs, and how a point grab grows
// into the object around its point.
//
// Rectangles are in picture coordinates with exclusive right and bottom. A
// point is a rectangle with left >= right and top >= bottom; the grab takes
// every rectangle with left >= right or top >= bottom as the point
// (left, top).

#include "model/geometry.h"

#include <cstdint>
#include <optional>

namespace tessery {

// The screen shows 320 by 200 pixels of the picture surface.
constexpr int k_grab_screen_width  = 320;
constexpr int k_grab_screen_height = 200;

// Halves that round toward minus infinity, as an arithmetic shift does.
constexpr int floor_half(int value) {
    return value >> 1;
}

constexpr bool is_grab_point(const Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// The frame the grab view starts with. With no rectangle: the tile's size
// (0 counting as 1) centred on the picture and clipped to it. A point well
// inside the picture (more than 4 pixels from every edge) becomes the 8 by 8
// square around it; one nearer an edge stays a point. Any other rectangle is
// used as given, clipped to the picture; one that lies wholly outside it (a
// record of a picture that has since shrunk) starts as with no rectangle. A
// point outside the picture is moved onto its nearest pixel, and so is the
// corner of a rectangle no pixel wide or high (which the grab takes as a
// point), the rectangle moving with it.
Rect start_rectangle(const std::optional<Rect>& given, Size picture, Size tile);

// The point at the rectangle's centre, halves rounded toward minus infinity:
// what "o" grabs.
Rect centre_point(const Rect& r);

// The point the view keeps near the middle of the screen.
Point rectangle_centre(const Rect& r);

// The frame and the point the view follows.
struct GrabFrame {
    Rect rect;
    Point scroll_centre;
};

// An arrow key's scan code. Without a button held the arrow moves the frame
// one pixel while it stays inside the picture, and the view follows its
// top-left corner; with a button held it moves the bottom-right corner,
// keeping the frame at least one pixel wide and high and inside the
// picture, and the view follows that corner. False for any other scan code,
// which changes nothing.
bool arrow_moves_frame(GrabFrame& frame, uint8_t scan, bool button, Size picture);

// Halved mouse motion (not both 0). Without a button the frame moves,
// pushed back inside the picture; with a button its bottom-right corner
// moves within the picture, the frame at least one pixel wide and high.
void mouse_moves_frame(GrabFrame& frame, int dx, int dy, bool button, Size picture);

// The picture pixel in the screen's top-left corner: the scroll centre kept
// 160 pixels from the left and 100 from the top as far as the picture's
// edges allow; 0 in a direction in which the picture fits the screen.
Point grab_scroll(Point centre, Size picture);

// The object around a point: a box of 2 by 2 pixels with the point at its
// top-left grows, side by side (left, right, top, bottom, each side seeing
// what the sides before it in the same pass did), by one column or row
// wherever the pixels next to a side hold anything but 255, until a whole
// pass grows nothing. The sides look only along the box's rows from its top
// to the one before its bottom, and its columns from its left to the one
// before its right; they never grow past column 0 and row 0 or past the
// picture's last column and row but one. `pixel(x, y)` is a picture pixel
// before the colour map.
template <typename PixelAt>
Rect grow_point_grab(Point point, Size picture, PixelAt&& pixel) {
    int left          = point.x;
    int top           = point.y;
    int right         = point.x + 1;
    int bottom        = point.y + 1;
    auto column_holds = [&](int x) {
        for (int y = top; y < bottom; ++y) {
            if (pixel(x, y) != 255) {
                return true;
            }
        }
        return false;
    };
    auto row_holds = [&](int y) {
        for (int x = left; x < right; ++x) {
            if (pixel(x, y) != 255) {
                return true;
            }
        }
        return false;
    };
    for (bool grew = true; grew;) {
        grew = false;
        if (left > 0 && column_holds(left - 1)) {
            --left;
            grew = true;
        }
        if (right < picture.width - 1 && column_holds(right + 1)) {
            ++right;
            grew = true;
        }
        if (top > 0 && row_holds(top - 1)) {
            --top;
            grew = true;
        }
        if (bottom < picture.height - 1 && row_holds(bottom + 1)) {
            ++bottom;
            grew = true;
        }
    }
    return {left, top, right + 1, bottom + 1};
}

} // namespace tessery
