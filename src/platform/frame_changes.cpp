#include "platform/frame_changes.h"

#include <algorithm>
#include <cstring>

namespace tessery {

Rect changed_area(const Frame& before, const Frame& after) {
    const Rect whole{0, 0, after.width, after.height};
    const size_t size = static_cast<size_t>(after.width) * after.height;
    if (before.width != after.width || before.height != after.height ||
        before.palette != after.palette || before.pixels.size() < size ||
        after.pixels.size() < size) {
        return whole;
    }
    Rect area{after.width, after.height, 0, 0};
    for (int y = 0; y < after.height; ++y) {
        const uint8_t* old_row = before.pixels.data() + static_cast<size_t>(y) * after.width;
        const uint8_t* new_row = after.pixels.data() + static_cast<size_t>(y) * after.width;
        if (std::memcmp(old_row, new_row, after.width) == 0) {
            continue;
        }
        int first = 0;
        while (old_row[first] == new_row[first]) {
            ++first;
        }
        int last = after.width;
        while (old_row[last - 1] == new_row[last - 1]) {
            --last;
        }
        area.left   = std::min(area.left, first);
        area.right  = std::max(area.right, last);
        area.top    = std::min(area.top, y);
        area.bottom = y + 1;
    }
    return area.empty() ? Rect{} : area;
}

} // namespace tessery
