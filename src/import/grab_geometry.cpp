/*
 * Carries the selection frame from its starting place through key and mouse steps to the scroll
 * offset that shows it. No state is kept here: the caller holds the GrabFrame, the two movers
 * update its rectangle and scroll centre together, and grab_scroll turns that centre into the
 * screen's corner.
 */
#include "import/grab_geometry.h"

#include "platform/keys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tessery {

namespace {

// A point more than this far inside every edge starts as a square around it.
constexpr int k_point_margin = 4;

int clamp_to_int(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// A 16 by 16 tile on a 320 by 200 picture gives left 152, top 92, right 168 and bottom 108. A
// larger tile starts at negative edges and is cut to the picture.
Rect centred_rectangle(Size picture, Size tile) {
    const int width  = std::max(tile.width, 1);
    const int height = std::max(tile.height, 1);
    Rect r;
    r.left   = floor_half(picture.width - width);
    r.top    = floor_half(picture.height - height);
    r.right  = r.left + width;
    r.bottom = r.top + height;
    r.left   = std::max(r.left, 0);
    r.top    = std::max(r.top, 0);
    r.right  = std::min(r.right, picture.width);
    r.bottom = std::min(r.bottom, picture.height);
    return r;
}

} // namespace

Rect start_rectangle(const std::optional<Rect>& given, Size picture, Size tile) {
    if (!given) {
        return centred_rectangle(picture, tile);
    }
    // The picture pixel nearest to the given corner.
    const int x = std::max(std::min(given->left, picture.width - 1), 0);
    // The upper limit is applied first, so a picture of height 0 gives 0 and not -1.
    const int y = std::max(std::min(given->top, picture.height - 1), 0);
    if (given->left >= given->right && given->top >= given->bottom) {
        // On a width of 320, x from 5 to 315 passes; the squares at those ends span 1 to 9 and 311
        // to 319.
        if (x > k_point_margin && y > k_point_margin && x < picture.width - k_point_margin &&
            y < picture.height - k_point_margin) {
            return {x - k_point_margin, y - k_point_margin, x + k_point_margin, y + k_point_margin};
        }
        return {x, y, x, y};
    }
    if (is_grab_point(*given)) {
        // No pixel wide or high: the grab takes its corner as a point, so
        // only the corner is brought onto the picture.
        const int64_t dx = int64_t{x} - given->left;
        // Shifting both edges alike keeps the rectangle a point for the grab: left and right 330
        // on a width of 320 both become 319. The 64-bit sums cannot overflow before they are
        // clamped.
        const int64_t dy = int64_t{y} - given->top;
        return {x, y, clamp_to_int(given->right + dx), clamp_to_int(given->bottom + dy)};
    }
    const Rect inside = given->intersected({0, 0, picture.width, picture.height});
    if (inside.empty()) {
        return centred_rectangle(picture, tile);
    }
    return inside;
}

Point rectangle_centre(const Rect& r) {
    // With right exclusive, edges 7 and 8 give 7, so the centre of a rectangle that has pixels
    // lies inside it.
    return {floor_half(r.left + r.right), floor_half(r.top + r.bottom)};
}

Rect centre_point(const Rect& r) {
    const Point c = rectangle_centre(r);
    return {c.x, c.y, c.x, c.y};
}

bool arrow_moves_frame(GrabFrame& frame, uint8_t scan, bool button, Size picture) {
    Rect& r = frame.rect;
    if (scan != key::k_left && scan != key::k_right && scan != key::k_up && scan != key::k_down) {
        return false;
    }
    if (!button) {
        if (scan == key::k_left && r.left > 0) {
            --r.left, --r.right;
        } else if (scan == key::k_right && r.right < picture.width) {
            ++r.left, ++r.right;
        } else if (scan == key::k_up && r.top > 0) {
            --r.top, --r.bottom;
        } else if (scan == key::k_down && r.bottom < picture.height) {
            ++r.top, ++r.bottom;
        }
        // Set even when an edge stopped the move, so a first arrow already turns the view from the
        // frame's centre to its corner.
        frame.scroll_centre = {r.left, r.top};
        return true;
    }
    if (scan == key::k_left && r.left + 1 < r.right) {
        --r.right;
    } else if (scan == key::k_right && r.right < picture.width) {
        ++r.right;
    } else if (scan == key::k_up && r.top + 1 < r.bottom) {
        --r.bottom;
    } else if (scan == key::k_down && r.bottom < picture.height) {
        ++r.bottom;
    }
    frame.scroll_centre = {r.right - 1, r.bottom - 1};
    return true;
}

void mouse_moves_frame(GrabFrame& frame, int dx, int dy, bool button, Size picture) {
    Rect& r = frame.rect;
    if (!button) {
        r.left += dx, r.right += dx;
        r.top += dy, r.bottom += dy;
        // Each push shifts both edges by the overshoot, keeping the size: 5 to 25 moved by -9 is
        // -4 to 16, then 0 to 20. The frame must be no larger than the picture.
        if (r.left < 0) {
            r.right -= r.left, r.left = 0;
        }
        if (r.right > picture.width) {
            r.left -= r.right - picture.width, r.right = picture.width;
        }
        if (r.top < 0) {
            r.bottom -= r.top, r.top = 0;
        }
        if (r.bottom > picture.height) {
            r.top -= r.bottom - picture.height, r.bottom = picture.height;
        }
        frame.scroll_centre = {r.left, r.top};
        return;
    }
    // A frame from 10 to 14 sized by -9 would end at 5 and is held at 11.
    r.right             = std::min(std::max(r.right + dx, r.left + 1), picture.width);
    r.bottom            = std::min(std::max(r.bottom + dy, r.top + 1), picture.height);
    frame.scroll_centre = {r.right - 1, r.bottom - 1};
}

Point grab_scroll(Point centre, Size picture) {
    Point scroll;
    if (picture.width > k_grab_screen_width) {
        // On a width of 640, a centre of 500 asks for 340 and gets 320, the last offset that fills
        // the screen; a centre of 100 gets 0.
        scroll.x = std::min(std::max(centre.x - k_grab_screen_width / 2, 0),
                            picture.width - k_grab_screen_width);
    }
    if (picture.height > k_grab_screen_height) {
        scroll.y = std::min(std::max(centre.y - k_grab_screen_height / 2, 0),
                            picture.height - k_grab_screen_height);
    }
    return scroll;
}

} // namespace tessery
