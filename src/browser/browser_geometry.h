#pragma once

// The browser's grid: how many tiles a zoom shows and where, which tile the
// top-left cell shows, how the grid scrolls after the cursor moved, and the
// whole-number step that shrinks a tile into its cell.
//
// The browser screen is 320 pixels wide and 400 lines high, and every tile
// pixel is drawn one pixel wide and two lines high, so a cell of cell width
// by cell height lines shows a square of cell width by cell width tile
// pixels:
//
//   zoom  columns  rows  tiles  cell width  cell height (lines)
//   0     5        3     15     64          128
//   1     10       6     60     32          64
//   2     20       12    240    16          32

#include "model/tiles.h"

namespace tessery {

constexpr int k_browser_zooms = 3;

struct GridLayout {
    int columns;
    int per_screen;
    int cell_width;
    int cell_height;
};

constexpr GridLayout grid_layout(int zoom) {
    return {5 << zoom, 15 << (2 * zoom), 64 >> zoom, 128 >> zoom};
}

// The top tile that shows `tile` in the second row where it can: one row
// above the tile's row, at least 0 and at most 6144 - per screen.
int top_tile_for(int tile, int zoom);

// The top tile after the selected tile moved: a row at a time towards it
// until it is on screen, within 0 and 6144 - per screen. Unchanged when the
// tile is on screen already.
int scrolled_top(int top, int selected, int zoom);

// The step by which a tile of that size is shrunk into a cell of that width:
// 1 when it fits, otherwise the smallest whole number that makes its longer
// side fit.
int thumbnail_step(int width, int height, int cell_width);

} // namespace tessery
