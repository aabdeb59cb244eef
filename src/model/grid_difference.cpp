/*
 * Narrows a box around the differing bytes row by row, passing over equal rows whole.
 */
#include "model/grid_difference.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tessery {

Rect differing_area(const uint8_t* a, const uint8_t* b, int width, int height) {
    // Starts inside out, so the first differing row sets all four sides; equal grids leave it so,
    // and it is returned as zeros.
    Rect area{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const uint8_t* ra = a + static_cast<size_t>(y) * static_cast<size_t>(width);
        const uint8_t* rb = b + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (std::memcmp(ra, rb, static_cast<size_t>(width)) == 0) {
            continue;
        }
        int left = 0;
        // Needs no bound, as the row is known to differ somewhere.
        while (ra[left] == rb[left]) {
            ++left;
        }
        int right = width;
        while (ra[right - 1] == rb[right - 1]) {
            --right;
        }
        area.left   = std::min(area.left, left);
        area.right  = std::max(area.right, right);
        area.top    = std::min(area.top, y);
        area.bottom = y + 1;
    }
    return area.empty() ? Rect{} : area;
}

} // namespace tessery
