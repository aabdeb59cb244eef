/*
 * Bounds the pixels that differ between two frames, or falls back to the whole later one.
 */
#include "platform/frame_changes.h"

#include "model/grid_difference.h"

namespace tessery {

Rect changed_area(const Frame& before, const Frame& after) {
    const Rect whole{0, 0, after.width, after.height};
    const size_t size = static_cast<size_t>(after.width) * after.height;
    // A new palette can recolour equal pixel values; short buffers would be read past their end.
    if (before.width != after.width || before.height != after.height ||
        before.palette != after.palette || before.pixels.size() < size ||
        after.pixels.size() < size) {
        return whole;
    }
    return differing_area(before.pixels.data(), after.pixels.data(), after.width, after.height);
}

} // namespace tessery
