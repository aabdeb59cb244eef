#include "edit/shade_filters.h"

#include "edit/region.h"
#include "shell/edit_view.h"

#include <algorithm>
#include <cstring>

namespace tessery {

namespace {

constexpr int k_shade_mask = 0x1F;
constexpr int k_ramp_shift = 5;

inline size_t at(int x, int y) {
    return static_cast<size_t>(x) + static_cast<size_t>(k_grid_pitch) * static_cast<size_t>(y);
}

inline bool in_ramp(uint8_t pixel, int ramp) {
    return (pixel >> k_ramp_shift) == ramp;
}

// The neighbours of a pixel, wrapping around the tile's edges.
inline int column_right(int x, int width) {
    return x + 1 == width ? 0 : x + 1;
}
inline int column_left(int x, int width) {
    return x == 0 ? width - 1 : x - 1;
}
inline int row_below(int y, int height) {
    return y + 1 == height ? 0 : y + 1;
}
inline int row_above(int y, int height) {
    return y == 0 ? height - 1 : y - 1;
}

// The rounded average of the smoothing: (sum + count / 2) / count, for a
// count of 2 to 6 and a sum of at most 6 * 31.
struct AverageTable {
    uint8_t value[7][6 * k_shade_mask + 1] = {};
    constexpr AverageTable() {
        for (int count = 2; count <= 6; ++count) {
            for (int sum = 0; sum <= 6 * k_shade_mask; ++sum) {
                value[count][sum] = static_cast<uint8_t>((sum + count / 2) / count);
            }
        }
    }
};
constexpr AverageTable k_average;

void copy_tile(const uint8_t* pixels, uint8_t* scratch, int width, int height) {
    for (int y = 0; y < height; ++y) {
        std::memcpy(scratch + at(0, y), pixels + at(0, y), static_cast<size_t>(width));
    }
}

// Adds a neighbour's shade to the average when it is of the ramp.
inline void take(uint8_t neighbour, int ramp, int& count, int& sum) {
    if (in_ramp(neighbour, ramp)) {
        ++count;
        sum += neighbour & k_shade_mask;
    }
}

// `sign` 1 for the edge shading, -1 for its reverse.
void shade_edges(uint8_t* pixels, int width, int height, int ramp, int sign) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row         = pixels + at(0, y);
        const uint8_t* above = pixels + at(0, row_above(y, height));
        const uint8_t* below = pixels + at(0, row_below(y, height));
        for (int x = 0; x < width; ++x) {
            const uint8_t centre = row[x];
            if (!in_ramp(centre, ramp)) {
                continue;
            }
            int step = 0;
            step -= !in_ramp(row[column_right(x, width)], ramp);
            step += !in_ramp(row[column_left(x, width)], ramp);
            step -= !in_ramp(below[x], ramp);
            step += !in_ramp(above[x], ramp);
            const int shade = std::clamp((centre & k_shade_mask) + sign * step, 0, k_shade_mask);
            row[x]          = static_cast<uint8_t>((ramp << k_ramp_shift) | shade);
        }
    }
}

// The ramp under the cursor, or -1 when the tile is empty.
int cursor_ramp(const Editor& ed) {
    uint8_t pixel = 0;
    if (tile_is_empty(ed) || !pixel_under_cursor(ed, pixel)) {
        return -1;
    }
    return pixel >> k_ramp_shift;
}

void finish(Editor& ed) {
    redraw_view(ed);
    ed.edit.state = EditState::edited;
}

} // namespace

void smooth_shades(uint8_t* pixels, uint8_t* scratch, int width, int height, int ramp) {
    copy_tile(pixels, scratch, width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row   = scratch + at(0, y);
        const uint8_t* above = scratch + at(0, row_above(y, height));
        const uint8_t* below = scratch + at(0, row_below(y, height));
        uint8_t* out         = pixels + at(0, y);
        for (int x = 0; x < width; ++x) {
            const uint8_t centre = row[x];
            if (!in_ramp(centre, ramp)) {
                continue;
            }
            int count = 2;
            int sum   = 2 * (centre & k_shade_mask);
            take(row[column_right(x, width)], ramp, count, sum);
            take(row[column_left(x, width)], ramp, count, sum);
            take(below[x], ramp, count, sum);
            take(above[x], ramp, count, sum);
            out[x] = static_cast<uint8_t>((ramp << k_ramp_shift) | k_average.value[count][sum]);
        }
    }
}

void random_smooth_shades(uint8_t* pixels, uint8_t* scratch, int width, int height, int ramp,
                          SharedRandom& random) {
    copy_tile(pixels, scratch, width, height);
    // Column by column, as the draws of the shared generator are handed out
    // in this order.
    for (int x = 0; x < width; ++x) {
        const int right = column_right(x, width);
        const int left  = column_left(x, width);
        for (int y = 0; y < height; ++y) {
            const uint8_t centre = scratch[at(x, y)];
            if (!in_ramp(centre, ramp)) {
                continue;
            }
            const int r = random.next();
            int count   = 2;
            int sum     = 2 * (centre & k_shade_mask);
            if ((r & 3) == 0) {
                take(scratch[at(right, y)], ramp, count, sum);
            }
            if ((r & 12) == 0) {
                take(scratch[at(left, y)], ramp, count, sum);
            }
            if ((r & 48) == 0) {
                take(scratch[at(x, row_below(y, height))], ramp, count, sum);
            }
            if ((r & 192) == 0) {
                take(scratch[at(x, row_above(y, height))], ramp, count, sum);
            }
            pixels[at(x, y)] =
                static_cast<uint8_t>((ramp << k_ramp_shift) | k_average.value[count][sum]);
        }
    }
}

void edge_shade(uint8_t* pixels, int width, int height, int ramp) {
    shade_edges(pixels, width, height, ramp, 1);
}

void reverse_edge_shade(uint8_t* pixels, int width, int height, int ramp) {
    shade_edges(pixels, width, height, ramp, -1);
}

void smooth_ramp(Editor& ed) {
    const int ramp = cursor_ramp(ed);
    if (ramp < 0) {
        return;
    }
    if (uint8_t* memory = tile_memory_or_report(ed)) {
        smooth_shades(ed.edit.pixels.data(), memory, ed.edit.width, ed.edit.height, ramp);
        finish(ed);
    }
}

void random_smooth_ramp(Editor& ed) {
    const int ramp = cursor_ramp(ed);
    if (ramp < 0) {
        return;
    }
    if (uint8_t* memory = tile_memory_or_report(ed)) {
        random_smooth_shades(ed.edit.pixels.data(), memory, ed.edit.width, ed.edit.height, ramp,
                             ed.random);
        finish(ed);
    }
}

void edge_shade_ramp(Editor& ed) {
    const int ramp = cursor_ramp(ed);
    if (ramp < 0) {
        return;
    }
    edge_shade(ed.edit.pixels.data(), ed.edit.width, ed.edit.height, ramp);
    finish(ed);
}

void reverse_edge_shade_ramp(Editor& ed) {
    const int ramp = cursor_ramp(ed);
    if (ramp < 0) {
        return;
    }
    reverse_edge_shade(ed.edit.pixels.data(), ed.edit.width, ed.edit.height, ramp);
    finish(ed);
}

} // namespace tessery
