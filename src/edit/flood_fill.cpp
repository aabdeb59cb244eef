/*
 * Paints the connected area around the cursor one row run at a time, with a stack of pending seeds
 * in place of recursion. The key handler passes the current colour as both fill and border, so a
 * painted run is itself a border from then on. The view is redrawn once, after the whole fill.
 */
#include "edit/flood_fill.h"

#include "edit/region.h"
#include "screen/display.h"
#include "screen/edit_view.h"

namespace tessery {

int boundary_fill(uint8_t* pixels, int width, int height, int x0, int y0, uint8_t fill_colour,
                  uint8_t border_colour, std::vector<FillSeed>& stack) {
    // An empty tile ends here as well: with width 0, no x0 gets past the test.
    if (x0 < 0 || y0 < 0 || x0 >= width || y0 >= height || width > k_edit_columns ||
        height > k_edit_rows) {
        return -1;
    }
    auto row_of = [pixels](int y) { return pixels + static_cast<size_t>(k_grid_pitch) * y; };
    if (row_of(y0)[x0] == border_colour) {
        return -1;
    }
    auto push = [&stack](int x, int y) {
        stack.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    };
    // A run above or below gets one seed at its first pixel; the flag stays
    // set until a pixel that needs no filling ends the run.
    auto test_neighbour = [&](const uint8_t* row, int x, int y, bool& open) {
        const uint8_t p = row[x];
        // Pixels already in the fill colour count as done. Without that, when fill and border
        // differ, two neighbouring rows would seed each other for ever.
        if (p == border_colour || p == fill_colour) {
            open = false;
        } else if (!open) {
            // If the run spans columns 2 to 6 and this row has a border pixel at 4, seeds go to 2
            // and 5.
            push(x, y);
            open = true;
        }
    };

    stack.clear();
    push(x0, y0);
    while (!stack.empty()) {
        // A run can be seeded more than once. With equal fill and border colours, a later seed
        // finds its pixel painted and yields an empty run.
        const FillSeed seed = stack.back();
        stack.pop_back();
        const int y  = seed.y;
        uint8_t* row = row_of(y);
        int x        = seed.x;
        while (x > 0 && row[x - 1] != border_colour) {
            --x;
        }
        const int left_end   = x;
        const uint8_t* above = y > 0 ? row_of(y - 1) : nullptr;
        const uint8_t* below = y < height - 1 ? row_of(y + 1) : nullptr;
        bool above_open      = false;
        bool below_open      = false;
        // Every neighbour of the run is tested before the run is painted.
        for (; x < width && row[x] != border_colour; ++x) {
            if (above != nullptr) {
                test_neighbour(above, x, y - 1, above_open);
            }
            if (below != nullptr) {
                test_neighbour(below, x, y + 1, below_open);
            }
        }
        for (int i = left_end; i < x; ++i) {
            row[i] = fill_colour;
        }
    }
    return 0;
}

int boundary_fill(uint8_t* pixels, int width, int height, int x0, int y0, uint8_t fill_colour,
                  uint8_t border_colour) {
    std::vector<FillSeed> stack;
    stack.reserve(k_fill_seed_reserve);
    return boundary_fill(pixels, width, height, x0, y0, fill_colour, border_colour, stack);
}

KeyUse flood_fill(Editor& ed) {
    boundary_fill(ed.edit.pixels.data(), ed.edit.width, ed.edit.height, ed.view.cursor_x,
                  ed.view.cursor_y, ed.current_colour, ed.current_colour);
    redraw_view(ed);
    show_status(ed, "Flood Fill");
    ed.edit.state = EditState::edited;
    return KeyUse::passed;
}

} // namespace tessery
