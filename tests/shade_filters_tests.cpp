// The shade filters ], [, ' and ;: held against slow references that follow
// the rules pixel by pixel, the random smooth against the generator's own
// formula, and the small cases that show the wrap-around and the clamps.

#include "edit/region.h"
#include "edit/shade_filters.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace tessery;
using test::EditorFixture;
using test::grid_at;
using test::Setup;

namespace {

using Rows = std::vector<std::vector<int>>;

// A tile as plain rows, read and written with the wrap-around done by
// modulo arithmetic.
struct Plain {
    int w = 0;
    int h = 0;
    std::vector<int> px;
    int& at(int x, int y) {
        return px[static_cast<size_t>(((y % h) + h) % h) * w + ((x % w) + w) % w];
    }
};

Plain plain_of(const uint8_t* grid, int w, int h) {
    Plain p{w, h, std::vector<int>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            p.at(x, y) = grid[grid_at(x, y)];
        }
    }
    return p;
}

// The four neighbours in the order right, left, below, above.
const int k_dx[4] = {1, -1, 0, 0};
const int k_dy[4] = {0, 0, 1, -1};

// The smoothing, column by column, from an untouched copy. `draw` gives the
// random number of each pixel of the ramp; null counts every neighbour.
Plain reference_smooth(Plain in, int ramp, uint32_t* generator_state) {
    Plain out = in;
    for (int x = 0; x < in.w; ++x) {
        for (int y = 0; y < in.h; ++y) {
            const int c = in.at(x, y);
            if (c / 32 != ramp) {
                continue;
            }
            int r = 0;
            if (generator_state != nullptr) {
                *generator_state = *generator_state * 1103515245u + 12345u;
                r                = static_cast<int>((*generator_state >> 16) & 0x7FFF);
            }
            int count = 2;
            int sum   = 2 * (c % 32);
            for (int n = 0; n < 4; ++n) {
                const int masked = (r >> (2 * n)) & 3;
                const int v      = in.at(x + k_dx[n], y + k_dy[n]);
                if (v / 32 == ramp && masked == 0) {
                    ++count;
                    sum += v % 32;
                }
            }
            out.at(x, y) = ramp * 32 + (sum + count / 2) / count;
        }
    }
    return out;
}

// The edge shading in place, column by column; sign 1 for ', -1 for ;.
Plain reference_edges(Plain p, int ramp, int sign) {
    const int steps[4] = {-1, +1, -1, +1};
    for (int x = 0; x < p.w; ++x) {
        for (int y = 0; y < p.h; ++y) {
            const int c = p.at(x, y);
            if (c / 32 != ramp) {
                continue;
            }
            int s = c % 32;
            for (int n = 0; n < 4; ++n) {
                if (p.at(x + k_dx[n], y + k_dy[n]) / 32 != ramp) {
                    s += sign * steps[n];
                }
            }
            p.at(x, y) = ramp * 32 + std::clamp(s, 0, 31);
        }
    }
    return p;
}

// Pixels mostly of ramps 2 and 5 with a few others, so that areas and edges
// of each ramp occur.
std::vector<int> mixed_colours() {
    std::vector<int> colours;
    for (int s = 0; s < 32; ++s) {
        colours.push_back(64 + s);
        colours.push_back(160 + s);
    }
    for (int c : {0, 31, 100, 255}) {
        colours.push_back(c);
    }
    return colours;
}

// Seeded random tile in an editor; the whole edit buffer outside the tile
// holds distinct bytes so that a stray write shows.
void random_tile(EditorFixture& f, int w, int h, uint32_t seed) {
    for (size_t i = 0; i < f.ed.edit.pixels.size(); ++i) {
        f.ed.edit.pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    f.tile(w, h, test::SeededPixels(seed, mixed_colours()));
}

// Compares the editor's tile with the plain result and checks that nothing
// beyond the tile changed.
void expect_tile(EditorFixture& f, const Plain& want, const char* what) {
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const uint8_t got = f.ed.edit.pixels[grid_at(x, y)];
            if (x < want.w && y < want.h) {
                ASSERT_EQ(got, want.px[static_cast<size_t>(y) * want.w + x])
                    << what << " at " << x << ", " << y << " of " << want.w << "x" << want.h;
            } else {
                ASSERT_EQ(got, static_cast<uint8_t>(grid_at(x, y) * 7 + 3))
                    << what << " wrote beyond the tile at " << x << ", " << y;
            }
        }
    }
}

struct Size {
    int w, h;
};
const Size k_sizes[] = {{1, 1}, {1, 6}, {7, 1}, {2, 2}, {13, 9}, {64, 32}, {1024, 512}};

} // namespace

TEST(ShadeFilters, MatchTheReferencesOnSeededTiles) {
    uint32_t seed = 1;
    for (Size s : k_sizes) {
        for (int ramp : {2, 5}) {
            {
                EditorFixture f{Setup::screen};
                random_tile(f, s.w, s.h, seed++);
                const Plain in = plain_of(f.ed.edit.pixels.data(), s.w, s.h);
                smooth_shades(f.ed.edit.pixels.data(), f.memory(), s.w, s.h, ramp);
                expect_tile(f, reference_smooth(in, ramp, nullptr), "]");
            }
            {
                EditorFixture f{Setup::screen};
                random_tile(f, s.w, s.h, seed++);
                const Plain in = plain_of(f.ed.edit.pixels.data(), s.w, s.h);
                SharedRandom random;
                random.state   = seed * 977;
                uint32_t state = random.state;
                random_smooth_shades(f.ed.edit.pixels.data(), f.memory(), s.w, s.h, ramp, random);
                expect_tile(f, reference_smooth(in, ramp, &state), "[");
                // One draw for each pixel of the ramp, no more.
                EXPECT_EQ(random.state, state);
            }
            for (int sign : {1, -1}) {
                EditorFixture f{Setup::screen};
                random_tile(f, s.w, s.h, seed++);
                const Plain in = plain_of(f.ed.edit.pixels.data(), s.w, s.h);
                if (sign > 0) {
                    edge_shade(f.ed.edit.pixels.data(), s.w, s.h, ramp);
                } else {
                    reverse_edge_shade(f.ed.edit.pixels.data(), s.w, s.h, ramp);
                }
                expect_tile(f, reference_edges(in, ramp, sign), sign > 0 ? "'" : ";");
            }
        }
    }
}

TEST(ShadeFilters, RandomSmoothDrawsFromTheSharedGeneratorColumnByColumn) {
    // A 3 by 2 tile of ramp 1 with the cursor's ramp 1 and one pixel of
    // ramp 4 among them: five draws, in the order (0,0) (0,1) (1,0) (2,0)
    // (2,1), each masking the neighbours by its bit pairs.
    EditorFixture f{Setup::screen};
    f.tile_rows({{32 + 4, 128 + 9, 32 + 30}, {32 + 17, 32 + 0, 32 + 11}});
    f.cursor(0, 0);
    f.ed.random.state = 12345;
    // Earlier draws by other commands move the sequence along.
    f.ed.random.next();
    const uint32_t start = f.ed.random.state;
    random_smooth_ramp(f.ed);

    uint32_t state = start;
    auto draw      = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    };
    const int shade[2][3] = {{4, -1, 30}, {17, 0, 11}};
    int expected[2][3]    = {{0, 128 + 9, 0}, {0, 0, 0}};
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 2; ++y) {
            if (shade[y][x] < 0) {
                continue;
            }
            const int r        = draw();
            int count          = 2;
            int sum            = 2 * shade[y][x];
            const int nx[4]    = {(x + 1) % 3, (x + 2) % 3, x, x};
            const int ny[4]    = {y, y, (y + 1) % 2, (y + 1) % 2};
            const int masks[4] = {3, 12, 48, 192};
            for (int n = 0; n < 4; ++n) {
                const int s = shade[ny[n]][nx[n]];
                if (s >= 0 && (r & masks[n]) == 0) {
                    ++count;
                    sum += s;
                }
            }
            expected[y][x] = 32 + (sum + count / 2) / count;
        }
    }
    EXPECT_EQ(f.rows(), (Rows{{expected[0][0], expected[0][1], expected[0][2]},
                              {expected[1][0], expected[1][1], expected[1][2]}}));
    EXPECT_EQ(f.ed.random.state, state);
    EXPECT_EQ(f.ed.edit.state, EditState::edited);
    EXPECT_TRUE(f.view_shows_tile());
}

TEST(ShadeFilters, SmoothAveragesWithWrapAround) {
    // Ramp 3 (96 to 127) in a 3 by 1 tile: each pixel's right and left
    // neighbours are the other two, and above and below it is itself.
    EditorFixture f{Setup::screen};
    f.tile_rows({{96 + 0, 96 + 10, 96 + 31}});
    f.cursor(1, 0);
    smooth_ramp(f.ed);
    // (0): count 6, sum 2*0 + 10 + 31 + 0 + 0 = 41 -> (41 + 3) / 6 = 7.
    // (1): 2*10 + 31 + 0 + 10 + 10 = 71 -> 74 / 6 = 12.
    // (2): 2*31 + 0 + 10 + 31 + 31 = 134 -> 137 / 6 = 22.
    EXPECT_EQ(f.rows(), (Rows{{96 + 7, 96 + 12, 96 + 22}}));
    // The tile was copied into tile memory as the filter's scratch.
    EXPECT_EQ(f.memory()[0], 96);
    EXPECT_EQ(f.memory()[2], 127);
    EXPECT_EQ(f.ed.edit.state, EditState::edited);
    EXPECT_TRUE(f.view_shows_tile());
}

TEST(ShadeFilters, OnlyTheCursorsRampChanges) {
    EditorFixture f{Setup::screen};
    f.tile_rows({{64 + 3, 96 + 20, 64 + 29}, {96 + 1, 64 + 15, 96 + 31}});
    f.cursor(1, 0);
    smooth_ramp(f.ed);
    const Rows after = f.rows();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const int before = ((x + y) % 2 == 0) ? 64 : 96;
            EXPECT_EQ(after[y][x] / 32, before / 32);
        }
    }
    EXPECT_EQ(after[0][0], 64 + 3);
    EXPECT_EQ(after[1][1], 64 + 15);
    EXPECT_EQ(after[0][2], 64 + 29);
}

TEST(ShadeFilters, EdgeShadingCases) {
    struct Case {
        const char* what;
        KeyUse (*run)(Editor&);
        Rows tile;
        int cursor_x, cursor_y;
        Rows want;
    };
    const Case cases[] = {
        // A lone pixel of the ramp: the four steps cancel.
        {"lone '",
         edge_shade_ramp,
         {{0, 0, 0}, {0, 40, 0}, {0, 0, 0}},
         1,
         1,
         {{0, 0, 0}, {0, 40, 0}, {0, 0, 0}}},
        {"lone ;",
         reverse_edge_shade_ramp,
         {{0, 0, 0}, {0, 40, 0}, {0, 0, 0}},
         1,
         1,
         {{0, 0, 0}, {0, 40, 0}, {0, 0, 0}}},
        // The whole tile in the ramp: with wrap-around no edge anywhere.
        {"all '", edge_shade_ramp, {{33, 34}, {35, 36}}, 0, 0, {{33, 34}, {35, 36}}},
        {"all ;", reverse_edge_shade_ramp, {{33, 34}, {35, 36}}, 0, 0, {{33, 34}, {35, 36}}},
        // Two pixels of ramp 1 side by side in a row of four, other rows
        // of ramp 0: the left one has its right neighbour in the ramp,
        // the right one its left.
        //   (1,1) left out, below and above out: +1 -1 +1 = +1
        //   (2,1) right out, below and above out: -1 -1 +1 = -1
        {"pair '",
         edge_shade_ramp,
         {{0, 0, 0, 0}, {0, 40, 50, 0}, {0, 0, 0, 0}},
         1,
         1,
         {{0, 0, 0, 0}, {0, 41, 49, 0}, {0, 0, 0, 0}}},
        {"pair ;",
         reverse_edge_shade_ramp,
         {{0, 0, 0, 0}, {0, 40, 50, 0}, {0, 0, 0, 0}},
         1,
         1,
         {{0, 0, 0, 0}, {0, 39, 51, 0}, {0, 0, 0, 0}}},
        // Clamped at 0 and 31. In this 3 by 3 tile the corner (0, 0) of
        // the ramp's square has its left and upper neighbours outside
        // (across the wrap), so its steps add up to +2, and the corner
        // (1, 1) its right and lower ones, -2; the other two cancel.
        {"clamp '",
         edge_shade_ramp,
         {{62, 38, 0}, {39, 33, 0}, {0, 0, 0}},
         0,
         0,
         {{63, 38, 0}, {39, 32, 0}, {0, 0, 0}}},
        {"clamp ;",
         reverse_edge_shade_ramp,
         {{33, 38, 0}, {39, 62, 0}, {0, 0, 0}},
         0,
         0,
         {{32, 38, 0}, {39, 63, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        EditorFixture f{Setup::screen};
        f.tile_rows(c.tile);
        f.cursor(c.cursor_x, c.cursor_y);
        c.run(f.ed);
        EXPECT_EQ(f.rows(), c.want) << c.what;
        EXPECT_EQ(f.ed.edit.state, EditState::edited) << c.what;
        EXPECT_TRUE(f.view_shows_tile()) << c.what;
    }
}

TEST(ShadeFilters, UniformTileIsLeftAsItIs) {
    for (KeyUse (*run)(Editor&) :
         {smooth_ramp, random_smooth_ramp, edge_shade_ramp, reverse_edge_shade_ramp}) {
        EditorFixture f{Setup::screen};
        f.tile(9, 5, [](int, int) { return 77; });
        f.cursor(4, 2);
        run(f.ed);
        EXPECT_EQ(f.rows(), Rows(5, std::vector<int>(9, 77)));
    }
}

TEST(ShadeFilters, TransparentUnderTheCursorWorksOnRamp7) {
    // 255 is ramp 7, shade 31; smoothing it with lower shades of ramp 7
    // turns transparency into colours.
    EditorFixture f{Setup::screen};
    f.tile_rows({{255, 224}, {224, 224}});
    f.cursor(0, 0);
    smooth_ramp(f.ed);
    // (0,0): 2*31 + 0 + 0 + 0 + 0 = 62, count 6 -> 65 / 6 = 10.
    EXPECT_EQ(f.rows()[0][0], 224 + 10);
}

TEST(ShadeFilters, EmptyTileIsTestedBeforeTileMemory) {
    for (KeyUse (*run)(Editor&) :
         {smooth_ramp, random_smooth_ramp, edge_shade_ramp, reverse_edge_shade_ramp}) {
        EditorFixture f{Setup::screen};
        f.ed.edit.width  = 0;
        f.ed.edit.height = 0;
        f.cursor(-1, -1);
        f.take_tile_memory_away();
        f.mark_status();
        run(f.ed);
        EXPECT_EQ(f.status(), "Flood Fill");
        EXPECT_EQ(f.ed.edit.state, EditState::clean);
        EXPECT_EQ(f.ed.random.state, 1u);
    }
}

TEST(ShadeFilters, EdgeShadingNeedsNoTileMemory) {
    EditorFixture f{Setup::screen};
    f.tile_rows({{0, 40}, {0, 0}});
    f.cursor(1, 0);
    f.take_tile_memory_away();
    edge_shade_ramp(f.ed);
    EXPECT_EQ(f.rows(), (Rows{{0, 40}, {0, 0}}));
    EXPECT_EQ(f.ed.edit.state, EditState::edited);
    EXPECT_EQ(f.status(), "");
    // Without tile memory the smoothing reports and does nothing.
    f.ed.edit.state = EditState::clean;
    random_smooth_ramp(f.ed);
    EXPECT_EQ(f.status(), "Not enough memory for that!");
    EXPECT_EQ(f.ed.edit.state, EditState::clean);
    EXPECT_EQ(f.ed.random.state, 1u);
}
