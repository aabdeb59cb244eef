#include "edit/shade_filters.h"

#include "edit/region.h"
#include "screen/edit_view.h"

#include <algorithm>
#include <cstring>

namespace tessery {

namespace {

constexpr unsigned k_shade_mask = 0x1F;
constexpr unsigned k_ramp_mask  = 0xE0;
constexpr int k_ramp_shift      = 5;

inline size_t at(int x, int y) {
    return static_cast<size_t>(x) + static_cast<size_t>(k_grid_pitch) * static_cast<size_t>(y);
}

// The rows above and below with wrap-around.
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
            for (unsigned sum = 0; sum <= 6 * k_shade_mask; ++sum) {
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

// 1 for a pixel of the ramp whose first index is `base`, 0 otherwise.
inline unsigned of_ramp(uint8_t pixel, unsigned base) {
    return (pixel & k_ramp_mask) == base;
}

// Which neighbours may take part in a smoothing, one bit each.
constexpr unsigned k_take_right = 1;
constexpr unsigned k_take_left  = 2;
constexpr unsigned k_take_below = 4;
constexpr unsigned k_take_above = 8;
constexpr unsigned k_take_all   = 15;

// The smoothed pixel: the rounded average of twice the centre's shade and
// the shades of the neighbours of the ramp that may take part; a pixel of
// another ramp is kept. Worked out without branches, since pixels of
// different ramps mix without a pattern that a branch predictor could
// follow.
inline uint8_t smoothed(uint8_t centre, uint8_t right, uint8_t left, uint8_t below, uint8_t above,
                        unsigned base, unsigned take) {
    const unsigned r     = of_ramp(right, base) & take;
    const unsigned l     = of_ramp(left, base) & (take >> 1);
    const unsigned b     = of_ramp(below, base) & (take >> 2);
    const unsigned a     = of_ramp(above, base) & (take >> 3);
    const unsigned count = 2 + r + l + b + a;
    const unsigned sum   = 2 * (centre & k_shade_mask) + r * (right & k_shade_mask) +
                         l * (left & k_shade_mask) + b * (below & k_shade_mask) +
                         a * (above & k_shade_mask);
    const auto value = static_cast<uint8_t>(base | k_average.value[count][sum]);
    return of_ramp(centre, base) ? value : centre;
}

// The edge-shaded pixel: a step down for a right or lower neighbour outside
// the ramp, up for a left or upper one (the other way for sign -1).
inline uint8_t edge_shaded(uint8_t centre, uint8_t right, uint8_t left, uint8_t below,
                           uint8_t above, unsigned base, int sign) {
    const int step =
        static_cast<int>(of_ramp(right, base)) - static_cast<int>(of_ramp(left, base)) +
        static_cast<int>(of_ramp(below, base)) - static_cast<int>(of_ramp(above, base));
    const int shade =
        std::clamp(static_cast<int>(centre & k_shade_mask) + sign * step, 0, int{k_shade_mask});
    const auto value = static_cast<uint8_t>(base | static_cast<unsigned>(shade));
    return of_ramp(centre, base) ? value : centre;
}

// Applies `pixel(centre, right, left, below, above)` along one row: `row`,
// `above` and `below` are read and `out` is written. `out` may be `row`
// itself, for the filters that change only shades and test only ramps: the
// row's pixels are read ahead of the writing and carried along, so a
// pixel's left neighbour is never read back from a store just made. The
// first and last columns take their neighbours across the wrap.
template <typename Pixel>
void filter_row(const uint8_t* row, const uint8_t* above, const uint8_t* below, uint8_t* out,
                int width, Pixel pixel) {
    const int last      = width - 1;
    const uint8_t first = row[0];
    uint8_t left        = row[last];
    uint8_t centre      = first;
    for (int x = 0; x < last; ++x) {
        const uint8_t right = row[x + 1];
        out[x]              = pixel(centre, right, left, below[x], above[x]);
        left                = centre;
        centre              = right;
    }
    out[last] = pixel(centre, first, left, below[last], above[last]);
}

void shade_edges(uint8_t* pixels, int width, int height, int ramp, int sign) {
    const unsigned base = static_cast<unsigned>(ramp) << k_ramp_shift;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + at(0, y);
        filter_row(row, pixels + at(0, row_above(y, height)), pixels + at(0, row_below(y, height)),
                   row, width, [base, sign](uint8_t c, uint8_t r, uint8_t l, uint8_t b, uint8_t a) {
                       return edge_shaded(c, r, l, b, a, base, sign);
                   });
    }
}

// The ramp under the cursor, or -1 when the tile is empty.
int cursor_ramp(const Editor& ed) {
    const auto pixel = pixel_under_cursor(ed);
    if (!pixel) {
        return -1;
    }
    return *pixel >> k_ramp_shift;
}

void finish(Editor& ed) {
    redraw_view(ed);
    ed.edit.state = EditState::edited;
}

} // namespace

void smooth_shades(uint8_t* pixels, uint8_t* scratch, int width, int height, int ramp) {
    copy_tile(pixels, scratch, width, height);
    const unsigned base = static_cast<unsigned>(ramp) << k_ramp_shift;
    for (int y = 0; y < height; ++y) {
        filter_row(scratch + at(0, y), scratch + at(0, row_above(y, height)),
                   scratch + at(0, row_below(y, height)), pixels + at(0, y), width,
                   [base](uint8_t c, uint8_t r, uint8_t l, uint8_t b, uint8_t a) {
                       return smoothed(c, r, l, b, a, base, k_take_all);
                   });
    }
}

void random_smooth_shades(uint8_t* pixels, uint8_t* scratch, int width, int height, int ramp,
                          SharedRandom& random) {
    copy_tile(pixels, scratch, width, height);
    const unsigned base = static_cast<unsigned>(ramp) << k_ramp_shift;
    // Column by column, the order in which the shared generator's numbers
    // are handed out: one for each pixel of the ramp, whose bit pairs 0-1,
    // 2-3, 4-5 and 6-7 must all be 0 for the right, left, lower and upper
    // neighbour to take part.
    for (int x = 0; x < width; ++x) {
        const int right = x + 1 == width ? 0 : x + 1;
        const int left  = x == 0 ? width - 1 : x - 1;
        for (int y = 0; y < height; ++y) {
            const uint8_t centre = scratch[at(x, y)];
            if (!of_ramp(centre, base)) {
                continue;
            }
            const int r = random.next();
            const unsigned take =
                ((r & 3) == 0 ? k_take_right : 0) | ((r & 12) == 0 ? k_take_left : 0) |
                ((r & 48) == 0 ? k_take_below : 0) | ((r & 192) == 0 ? k_take_above : 0);
            pixels[at(x, y)] = smoothed(centre, scratch[at(right, y)], scratch[at(left, y)],
                                        scratch[at(x, row_below(y, height))],
                                        scratch[at(x, row_above(y, height))], base, take);
        }
    }
}

void edge_shade(uint8_t* pixels, int width, int height, int ramp) {
    shade_edges(pixels, width, height, ramp, 1);
}

void reverse_edge_shade(uint8_t* pixels, int width, int height, int ramp) {
    shade_edges(pixels, width, height, ramp, -1);
}

namespace {

// A filter over the tile in the edit buffer, given the ramp and the scratch
// grid (null for the filters that work in place).
using RampFilter = void (*)(Editor& ed, uint8_t* scratch, int ramp);

// Every filter key: the ramp under the cursor, nothing on an empty tile or
// off the tile; a filter that reads a copy of the tile gets tile memory as
// its scratch grid and is refused without it; then the redraw.
KeyUse filter_ramp_under_cursor(Editor& ed, bool uses_scratch, RampFilter filter) {
    const int ramp = cursor_ramp(ed);
    if (ramp < 0) {
        return KeyUse::passed;
    }
    uint8_t* scratch = nullptr;
    if (uses_scratch) {
        scratch = tile_memory_or_report(ed);
        if (scratch == nullptr) {
            return KeyUse::passed;
        }
    }
    filter(ed, scratch, ramp);
    finish(ed);
    return KeyUse::passed;
}

} // namespace

KeyUse smooth_ramp(Editor& ed) {
    return filter_ramp_under_cursor(ed, true, [](Editor& e, uint8_t* scratch, int ramp) {
        smooth_shades(e.edit.pixels.data(), scratch, e.edit.width, e.edit.height, ramp);
    });
}

KeyUse random_smooth_ramp(Editor& ed) {
    return filter_ramp_under_cursor(ed, true, [](Editor& e, uint8_t* scratch, int ramp) {
        random_smooth_shades(e.edit.pixels.data(), scratch, e.edit.width, e.edit.height, ramp,
                             e.random);
    });
}

KeyUse edge_shade_ramp(Editor& ed) {
    return filter_ramp_under_cursor(ed, false, [](Editor& e, uint8_t*, int ramp) {
        edge_shade(e.edit.pixels.data(), e.edit.width, e.edit.height, ramp);
    });
}

KeyUse reverse_edge_shade_ramp(Editor& ed) {
    return filter_ramp_under_cursor(ed, false, [](Editor& e, uint8_t*, int ramp) {
        reverse_edge_shade(e.edit.pixels.data(), e.edit.width, e.edit.height, ramp);
    });
}

} // namespace tessery
