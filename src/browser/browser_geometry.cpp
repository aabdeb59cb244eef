/*
 * Computes grid scroll positions and the thumbnail step by integer arithmetic, keeping no state
 * between calls.
 */
#include "browser/browser_geometry.h"

#include <algorithm>

namespace tessery {

int top_tile_for(int tile, int zoom) {
    const GridLayout g = grid_layout(zoom);
    // Tile 23 at zoom 0 is in row 4, giving 15; row 0 gives -5, raised to 0 below.
    const int top      = g.columns * (tile / g.columns - 1);
    return std::min(std::max(top, 0), k_tile_count - g.per_screen);
}

int scrolled_top(int top, int selected, int zoom) {
    const GridLayout g = grid_layout(zoom);
    if (selected < top) {
        while (top > selected) {
            top -= g.columns;
        }
        return std::max(top, 0);
    }
    if (selected >= top + g.per_screen) {
        while (top + g.per_screen <= selected) {
            top += g.columns;
        }
        // At zoom 0 the limit is 6129, not a multiple of 5, so top can leave the row grid here.
        return std::min(top, k_tile_count - g.per_screen);
    }
    return top;
}

int thumbnail_step(int width, int height, int cell_width) {
    if (width <= cell_width && height <= cell_width) {
        return 1;
    }
    // Rounds up: 100 pixels into 64 gives 163 / 64 = 2.
    return (cell_width - 1 + std::max(width, height)) / cell_width;
}

} // namespace tessery
