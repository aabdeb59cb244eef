#pragma once

// Points, sizes and rectangles in pixels. A rectangle's right and bottom are
// exclusive, so its width is right - left and an empty one has no pixel.

#include <algorithm>

namespace tessery {

struct Point {
    int x                                = 0;
    int y                                = 0;
    friend bool operator==(Point, Point) = default;
};

struct Size {
    int width                          = 0;
    int height                         = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(Size, Size) = default;
};

struct Rect {
    int left   = 0;
    int top    = 0;
    int right  = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    Size size() const { return {width(), height()}; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect intersected(const Rect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace tessery
