// Adopting a picture's palette: the shade table computed from a palette.

#include "import/palette_adoption.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using Palette = std::array<uint8_t, 768>;

// A palette of distinct colours with no pure black among them but entry 77,
// which is nearly black, and entry 201, which is (61, 61, 61).
Palette test_palette() {
    Palette p{};
    for (int c = 0; c < 256; ++c) {
        p[3 * c]     = static_cast<uint8_t>(8 + (c * 7) % 56);
        p[3 * c + 1] = static_cast<uint8_t>(8 + (c * 13) % 56);
        p[3 * c + 2] = static_cast<uint8_t>(8 + (c * 29) % 56);
    }
    p[3 * 77] = 1, p[3 * 77 + 1] = 0, p[3 * 77 + 2] = 2;
    p[3 * 201] = 61, p[3 * 201 + 1] = 61, p[3 * 201 + 2] = 61;
    p[3 * 250] = 63, p[3 * 250 + 1] = 63, p[3 * 250 + 2] = 63;
    return p;
}

// The nearest entry by plain squared distance, lower index first.
int nearest(const Palette& p, int r, int g, int b) {
    int best = 0, best_d = 1 << 30;
    for (int k = 0; k < 256; ++k) {
        const int d = (r - p[3 * k]) * (r - p[3 * k]) + (g - p[3 * k + 1]) * (g - p[3 * k + 1]) +
                      (b - p[3 * k + 2]) * (b - p[3 * k + 2]);
        if (d < best_d) {
            best_d = d, best = k;
        }
    }
    return best;
}

TEST(ShadeTable, RowThirtyOneIsNearestBlackForEveryColour) {
    const Palette p  = test_palette();
    const auto table = tessery::compute_shade_table(p);
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(table[256 * 31 + c], 77) << "colour " << c;
    }
}

TEST(ShadeTable, RowZeroIsThirtyOneThirtySecondsOfEachColour) {
    const Palette p  = test_palette();
    const auto table = tessery::compute_shade_table(p);
    // White, (63, 63, 63), at 31/32 is (61, 61, 61): not itself.
    EXPECT_EQ(table[250], 201);
    for (int s : {0, 7, 16, 30}) {
        for (int c : {0, 1, 100, 201, 255}) {
            const int scale = 31 - s;
            EXPECT_EQ(table[256 * s + c],
                      nearest(p, p[3 * c] * scale / 32, p[3 * c + 1] * scale / 32,
                              p[3 * c + 2] * scale / 32))
                << "row " << s << " colour " << c;
        }
    }
}

TEST(ShadeTable, EqualDistancesKeepTheLowerIndex) {
    // Every entry (40, 40, 40) but entry 0, (10, 10, 10), and entries 3 and
    // 9, both black.
    Palette p{};
    p.fill(40);
    p[0] = p[1] = p[2] = 10;
    p[9] = p[10] = p[11] = 0;
    p[27] = p[28] = p[29] = 0;
    const auto table      = tessery::compute_shade_table(p);
    EXPECT_EQ(table[256 * 31 + 5], 3);
    // (40, 40, 40) at row 0 is (38, 38, 38): every entry of 40s is as near,
    // and entry 1 is the first of them.
    EXPECT_EQ(table[5], 1);
}

} // namespace
