// Region operations: first point, copy, paste, blended paste and the nearest
// average colour, flips, transpose, halve, double, rotate, colour replace;
// their tile memory checks, empty tiles, and their places in the key table.

#include "app/key_dispatch.h"
#include "archive_builder.h"
#include "edit/flood_fill.h"
#include "edit/region.h"
#include "edit/shade_filters.h"
#include "editor_fixture.h"
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace tessery;
using test::EditorFixture;
using test::grid_at;
using test::Setup;

namespace {

using Rows = std::vector<std::vector<int>>;

// Reads the top left `width` by `height` rectangle through grid_at. The bytes are widened to int
// so that gtest compares and prints them as numbers, and a width or height of 0 gives rows or a
// list with nothing in them.
Rows block(const uint8_t* grid, int width, int height) {
    Rows out;
    for (int j = 0; j < height; ++j) {
        std::vector<int> row;
        for (int i = 0; i < width; ++i) {
            row.push_back(grid[grid_at(i, j)]);
        }
        out.push_back(row);
    }
    return out;
}

// Writes only the cells that `rows` names, starting at (0, 0); every other byte of the grid keeps
// its value, which is how the tests plant guard bytes around a block.
void put_block(uint8_t* grid, const Rows& rows) {
    for (size_t j = 0; j < rows.size(); ++j) {
        for (size_t i = 0; i < rows[j].size(); ++i) {
            grid[grid_at(static_cast<int>(i), static_cast<int>(j))] =
                static_cast<uint8_t>(rows[j][i]);
        }
    }
}

// Stands in for copy_region, so that the paste and transform tests do not depend on it. `rows`
// needs at least one row, since the width is taken from the first; all rows should be equally
// long.
void set_region(EditorFixture& f, const Rows& rows) {
    put_block(f.memory(), rows);
    f.ed.tools.region_width  = static_cast<int>(rows[0].size());
    f.ed.tools.region_height = static_cast<int>(rows.size());
}

// Packs the two sizes into one value, so that a single EXPECT_EQ checks both and accepts a
// RegionSize literal.
RegionSize region_size(const EditorFixture& f) {
    return {f.ed.tools.region_width, f.ed.tools.region_height};
}

// A whole 1024 by 512 grid of seeded random bytes.
std::vector<uint8_t> random_grid(uint32_t seed) {
    // The C++ standard fixes the sequence mt19937 gives for a seed, so a failing grid can be made
    // again on any platform from its seed alone.
    std::mt19937 engine(seed);
    std::vector<uint8_t> grid(k_edit_buffer_bytes);
    for (auto& b : grid) {
        b = static_cast<uint8_t>(engine());
    }
    return grid;
}

// Copies as many bytes as `grid` holds, so `grid` must not be larger than tile memory; the callers
// pass whole grids from random_grid.
void fill_memory(EditorFixture& f, const std::vector<uint8_t>& grid) {
    std::memcpy(f.memory(), grid.data(), grid.size());
}

// Vector equality compares sizes too, so the tests that hold this copy against a random_grid rely
// on k_tile_memory_bytes being equal to k_edit_buffer_bytes.
std::vector<uint8_t> memory_copy(EditorFixture& f) {
    return std::vector<uint8_t>(f.memory(), f.memory() + k_tile_memory_bytes);
}

// The nearest average colour worked out the long way, in 64-bit arithmetic.
uint8_t reference_average(const std::array<uint8_t, 768>& rgb, int a, int b) {
    // A score is a sum of squares and so at least 0, which leaves -1 free to mean that no entry
    // has been scored yet.
    int64_t best   = -1;
    int best_index = 0;
    for (int k = 0; k < 256; ++k) {
        int64_t score        = 0;
        const int weights[3] = {30, 59, 11};
        for (int c = 0; c < 3; ++c) {
            // Integer division drops the half: components 40 and 41 have the mean 40. The tested
            // function must round the same way to agree.
            const int64_t mean = (rgb[3 * a + c] + rgb[3 * b + c]) / 2;
            // The weight is applied before squaring, so one step of red costs 900, one of green
            // 3481 and one of blue 121.
            const int64_t d    = weights[c] * (rgb[3 * k + c] - mean);
            score += d * d;
        }
        // The strict comparison keeps the earlier entry when scores are equal, so the lowest index
        // wins. With `<=` the last of the equals would win and the tie cases would disagree.
        if (best < 0 || score < best) {
            best       = score;
            best_index = k;
        }
    }
    return static_cast<uint8_t>(best_index);
}

std::array<uint8_t, 768> random_palette(uint32_t seed) {
    std::mt19937 engine(seed);
    std::array<uint8_t, 768> rgb{};
    for (auto& v : rgb) {
        // Keeps each component within six bits, 0 to 63, the range the palette cases use apart
        // from the ones marked 8-bit.
        v = static_cast<uint8_t>(engine() % 64);
    }
    return rgb;
}

// `index` must be 0 to 255, as nothing checks it. Components are narrowed to a byte, so the 8-bit
// cases may pass values up to 255.
void set_entry(std::array<uint8_t, 768>& rgb, int index, int r, int g, int b) {
    rgb[3 * index]     = static_cast<uint8_t>(r);
    rgb[3 * index + 1] = static_cast<uint8_t>(g);
    rgb[3 * index + 2] = static_cast<uint8_t>(b);
}

// A palette whose every entry is far from the colours the cases use.
std::array<uint8_t, 768> far_palette() {
    std::array<uint8_t, 768> rgb{};
    for (int k = 0; k < 256; ++k) {
        // The filler entries are all equal, so a search that passed over the planted colours would
        // give the lowest filler index, usually 0, and show up at once.
        set_entry(rgb, k, 63, 0, 63);
    }
    return rgb;
}

} // namespace

// ---------------------------------------------------------------------------
// First point and copy

TEST(Copy, TakesTheMarkedRectangleWhicheverCornerIsTheFirstPoint) {
    struct Case {
        int first_x, first_y, cursor_x, cursor_y;
    };
    // The four ways to name the rectangle from (1, 1) to (3, 2) by two opposite corners. Both
    // corners belong to it, so each case must give 3 - 1 + 1 = 3 columns and 2 - 1 + 1 = 2 rows.
    const Case cases[] = {{1, 1, 3, 2}, {3, 2, 1, 1}, {3, 1, 1, 2}, {1, 2, 3, 1}};
    for (const Case& c : cases) {
        EditorFixture f{Setup::screen};
        // Each value tells its place: (1, 1) holds 10 + 1 + 1 = 12 and (3, 2) holds 20 + 3 + 1 =
        // 24, so a shifted or transposed copy shows in the numbers.
        f.tile(6, 5, [](int x, int y) { return 10 * y + x + 1; });
        f.cursor(c.first_x, c.first_y);
        set_first_point(f.ed);
        EXPECT_EQ(f.status(), "1st point set (2 - copy)");
        f.cursor(c.cursor_x, c.cursor_y);
        copy_region(f.ed);
        EXPECT_EQ(f.status(), "Region copied (3 - paste)");
        EXPECT_EQ(region_size(f), (RegionSize{3, 2}));
        EXPECT_EQ(block(f.memory(), 3, 2), (Rows{{12, 13, 14}, {22, 23, 24}}));
        // Copying reads the edit buffer and writes tile memory only, so the tile must not be
        // marked as edited.
        EXPECT_EQ(f.ed.edit.state, EditState::clean);
    }
}

TEST(Copy, CursorOnTheFirstPointGivesOnePixel) {
    EditorFixture f{Setup::screen};
    f.tile(4, 4, [](int x, int y) { return 10 * y + x + 1; });
    f.cursor(2, 3);
    set_first_point(f.ed);
    copy_region(f.ed);
    EXPECT_EQ(region_size(f), (RegionSize{1, 1}));
    // The pixel at (2, 3) holds 10 * 3 + 2 + 1 = 33, and it must land at the start of tile memory
    // wherever it came from.
    EXPECT_EQ(f.memory()[0], 33);
}

TEST(Copy, RectangleReachesBeyondTheTile) {
    EditorFixture f{Setup::screen};
    // The first point was set on a wider tile; the edit buffer beyond the
    // present 4 by 4 tile holds its own bytes.
    f.ed.edit.at(5, 1) = 77;
    // Making the tile after the 77 was written shows that setting up a 4 by 4 tile leaves the
    // bytes to its right alone.
    f.tile(4, 4, [](int x, int y) { return 10 * y + x + 1; });
    f.ed.tools.first_x = 6;
    f.ed.tools.first_y = 1;
    f.cursor(2, 1);
    copy_region(f.ed);
    EXPECT_EQ(region_size(f), (RegionSize{5, 1}));
    // Columns 2 to 6 of row 1: 13 and 14 come from the tile, 77 is the planted byte at column 5,
    // and the 255s are what the fixture's edit buffer holds at columns 4 and 6. The copy is not
    // cut at the tile's width.
    EXPECT_EQ(block(f.memory(), 5, 1), (Rows{{13, 14, 255, 77, 255}}));
}

TEST(RegionCommands, WithoutTileMemoryReportAndChangeNothing) {
    struct Case {
        const char* name;
        Command run;
    };
    const Case cases[] = {
        {"1", set_first_point},       {"2", copy_region},          {"3", paste_region},
        {"8", blended_paste},         {"4", flip_copied_region_x}, {"5", flip_copied_region_y},
        {"6", swap_copied_region_xy}, {"/", halve_copied_region},  {"*", double_copied_region},
        {"]", smooth_ramp},           {"[", random_smooth_ramp},
    };
    for (const Case& c : cases) {
        EditorFixture f{Setup::screen};
        f.tile(3, 3, [](int x, int y) { return 3 * y + x; });
        // The first point differs from the cursor at (1, 0), and the region is not square, so a
        // command that moved the point, swapped the sizes or resized the region before its memory
        // check would be caught below.
        f.ed.tools.first_x       = 2;
        f.ed.tools.first_y       = 2;
        f.ed.tools.region_width  = 2;
        f.ed.tools.region_height = 3;
        f.cursor(1, 0);
        f.take_tile_memory_away();
        const std::vector<uint8_t> before = f.ed.edit.pixels;
        c.run(f.ed);
        EXPECT_EQ(f.status(), "Not enough memory for that!") << c.name;
        EXPECT_TRUE(f.ed.edit.pixels == before) << c.name;
        EXPECT_EQ(f.ed.edit.state, EditState::clean) << c.name;
        EXPECT_EQ(f.ed.tools.first_x, 2) << c.name;
        EXPECT_EQ(f.ed.tools.first_y, 2) << c.name;
        EXPECT_EQ(region_size(f), (RegionSize{2, 3})) << c.name;
        // blended_paste has to check tile memory before it allocates its colour table, or a
        // refused command would still leave a table behind.
        EXPECT_FALSE(f.ed.tools.transparent_table) << c.name;
        // random_smooth_ramp must be refused before it draws a number; the state is still the 1
        // that the fixture starts with.
        EXPECT_EQ(f.ed.random.state, 1u) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Paste

TEST(Paste, CursorIsTheTopLeftCornerAndTheTileEdgesCut) {
    EditorFixture f{Setup::screen};
    f.tile(4, 3, [](int, int) { return 1; });
    // Bytes of the edit buffer beyond the tile, where the cut-off part of
    // the region would land.
    f.ed.edit.at(4, 2) = 44;
    f.ed.edit.at(2, 3) = 45;
    set_region(f, {{5, 6, 7}, {8, 255, 9}});
    f.cursor(2, 2);
    // Puts a known text on the status line, so that the empty status at the end shows that the
    // paste cleared it and not that it was empty all along.
    f.mark_status();
    paste_region(f.ed);
    // With the region's corner at (2, 2) on a 4 by 3 tile, only 5 and 6 fit. The 7 would land at
    // (4, 2) and the 8 at (2, 3), the two places that hold the guard bytes 44 and 45.
    EXPECT_EQ(f.rows(), (Rows{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 5, 6}}));
    EXPECT_EQ(f.ed.edit.at(4, 2), 44);
    EXPECT_EQ(f.ed.edit.at(2, 3), 45);
    EXPECT_EQ(f.ed.edit.state, EditState::edited);
    EXPECT_TRUE(f.view_shows_tile());
    EXPECT_EQ(f.status(), "");
}

TEST(Paste, TransparentRegionPixelsLeaveThePixelBeneath) {
    EditorFixture f{Setup::screen};
    f.tile(3, 3, [](int x, int y) { return 3 * y + x + 1; });
    set_region(f, {{255, 20}, {21, 255}});
    f.cursor(0, 1);
    paste_region(f.ed);
    // Only 20 at (1, 1) and 21 at (0, 2) are written; the two 255s leave the 4 at (0, 1) and the 8
    // at (1, 2) as they were.
    EXPECT_EQ(f.rows(), (Rows{{1, 2, 3}, {4, 20, 6}, {21, 8, 9}}));

    EditorFixture g{Setup::screen};
    g.tile(3, 3, [](int x, int y) { return 3 * y + x + 1; });
    set_region(g, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}});
    const Rows before = g.rows();
    paste_region(g.ed);
    EXPECT_EQ(g.rows(), before);
    // A paste marks the tile as edited even when every region pixel is transparent and no byte has
    // changed.
    EXPECT_EQ(g.ed.edit.state, EditState::edited);
}

TEST(Paste, RegionLargerThanTheTile) {
    EditorFixture f{Setup::screen};
    f.tile(2, 2, [](int, int) { return 3; });
    set_region(f, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    f.cursor(0, 0);
    paste_region(f.ed);
    EXPECT_EQ(f.rows(), (Rows{{1, 2}, {4, 5}}));
    // Uncut, the region would put 3 at (2, 0) and 7 at (0, 2), so both places still holding 255
    // shows the cut on the right and at the bottom.
    EXPECT_EQ(f.ed.edit.at(2, 0), 255);
    EXPECT_EQ(f.ed.edit.at(0, 2), 255);
}

TEST(Paste, PlacedLeftOfOrAboveTheTileDropsWhatFallsOutside) {
    // Both pastes, placed at (-1, 0) and at (0, -1) on a 3 by 2 tile, keep
    // only the part of the region over the tile; the edit buffer before
    // the tile's first pixel is never touched.
    const Rows region = {{5, 6, 7}, {8, 9, 10}};
    std::array<uint8_t, 768> rgb{};
    for (int k = 0; k < 256; ++k) {
        // Four entries share each grey level: 0 to 3 are level 0, 4 to 7 level 1, 8 to 11 level 2.
        // Blending 1 with 5 gives level (0 + 1) / 2 = 0 and so entry 0; 1 with 8 gives level 1 and
        // so entry 4, the lowest of its four.
        set_entry(rgb, k, k / 4, k / 4, k / 4);
    }
    struct Case {
        int x, y;
        Rows pasted;
    };
    // At (-1, 0) the region's first column falls off the left, so 6 7 and 9 10 move to column 0.
    // At (0, -1) its first row falls off the top, so 8 9 10 come to row 0.
    const Case cases[] = {{-1, 0, {{6, 7, 1}, {9, 10, 1}}}, {0, -1, {{8, 9, 10}, {1, 1, 1}}}};
    for (const Case& c : cases) {
        for (bool blend : {false, true}) {
            // A guard grid in front of the edit buffer grid.
            std::vector<uint8_t> memory(k_edit_buffer_bytes + 1024, 200);
            // The guard is as long as one row of the grid, so a write one pixel left of the first
            // pixel or one row above it still falls inside `memory`, where the check for 200 finds
            // it.
            uint8_t* grid = memory.data() + 1024;
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 3; ++x) {
                    grid[grid_at(x, y)] = 1;
                }
            }
            std::vector<uint8_t> block_grid(k_edit_buffer_bytes, 255);
            put_block(block_grid.data(), region);
            if (blend) {
                blend_region_pixels(grid, 3, 2, block_grid.data(), {3, 2}, c.x, c.y, rgb, nullptr);
            } else {
                paste_region_pixels(grid, 3, 2, block_grid.data(), {3, 2}, c.x, c.y);
            }
            Rows want = c.pasted;
            if (blend) {
                // Grey levels: each average is the mean of 1 and the
                // region's colour, to the nearest grey entry.
                for (int y = 0; y < 2; ++y) {
                    for (int x = 0; x < 3; ++x) {
                        // The tile is filled with 1 and the region holds 5 to 10, so a value other
                        // than 1 marks exactly the pixels the region covers.
                        if (want[y][x] != 1) {
                            want[y][x] = reference_average(rgb, 1, want[y][x]);
                        }
                    }
                }
            }
            EXPECT_EQ(block(grid, 3, 2), want) << c.x << ", " << c.y << " " << blend;
            EXPECT_TRUE(std::all_of(memory.begin(), memory.begin() + 1024,
                                    [](uint8_t v) { return v == 200; }));
        }
    }
}

// ---------------------------------------------------------------------------
// Nearest average colour and the blended paste

TEST(NearestAverageColour, Cases) {
    {
        // (20, 30, 40) and (22, 34, 41) average (21, 32, 40): the half is
        // dropped. Two entries hold that colour; the lower wins.
        auto rgb = far_palette();
        set_entry(rgb, 10, 20, 30, 40);
        set_entry(rgb, 11, 22, 34, 41);
        // The colour that rounding the blue mean up would give, (40 + 41 + 1) / 2 = 41. It scores
        // 121 where entry 200 scores 0, and its lower index would win if the two were taken as
        // equal.
        set_entry(rgb, 150, 21, 32, 41);
        set_entry(rgb, 200, 21, 32, 40);
        set_entry(rgb, 201, 21, 32, 40);
        EXPECT_EQ(nearest_average_colour(rgb, 10, 11), 200);
        // The result must not depend on the order of the two colours, because the blended paste
        // stores one result under both orders.
        EXPECT_EQ(nearest_average_colour(rgb, 11, 10), 200);
    }
    {
        // A colour with itself is itself, unless a lower index has the
        // same colour.
        auto rgb = far_palette();
        set_entry(rgb, 50, 5, 6, 7);
        EXPECT_EQ(nearest_average_colour(rgb, 50, 50), 50);
        set_entry(rgb, 3, 5, 6, 7);
        EXPECT_EQ(nearest_average_colour(rgb, 50, 50), 3);
    }
    {
        // Weighted distance: one step of blue (11^2) is nearer than one of
        // red (30^2), which is nearer than one of green (59^2).
        auto rgb = far_palette();
        set_entry(rgb, 1, 30, 30, 30);
        // Against the mean (30, 30, 30) worked out below, entry 5 scores 59 * 59 = 3481, entry 6
        // scores 900, and entries 7 and 8 both score 121, whichever side of the mean they are on.
        // The tie goes to 7.
        set_entry(rgb, 5, 30, 31, 30);
        set_entry(rgb, 6, 31, 30, 30);
        set_entry(rgb, 7, 30, 30, 31);
        set_entry(rgb, 8, 30, 30, 29);
        // (30, 30, 30) with (30, 30, 30) is entry 1 itself; take entry 1
        // out of the running by averaging two others around it.
        set_entry(rgb, 20, 30, 29, 30);
        set_entry(rgb, 21, 30, 32, 30);
        set_entry(rgb, 1, 0, 0, 0);
        // (30, 29) and (30, 32) average green 30.
        EXPECT_EQ(nearest_average_colour(rgb, 20, 21), 7);
        // Both blue neighbours have to go, as 8 would otherwise win with its 121. Of what is left,
        // red's entry 6 at 900 beats the green ones, 5 and 20, at 3481.
        set_entry(rgb, 7, 63, 0, 63);
        set_entry(rgb, 8, 63, 0, 63);
        EXPECT_EQ(nearest_average_colour(rgb, 20, 21), 6);
    }
    {
        // 255 is a candidate like any other.
        auto rgb = far_palette();
        set_entry(rgb, 30, 10, 10, 10);
        set_entry(rgb, 31, 12, 12, 12);
        // Entries 30 and 31 are each one step off in every component and score 900 + 3481 + 121 =
        // 4502, so a search that stopped before 255 would give 30 here.
        set_entry(rgb, 255, 11, 11, 11);
        EXPECT_EQ(nearest_average_colour(rgb, 30, 31), 255);
    }
}

TEST(NearestAverageColour, AgreesWithTheLongWayOnRandomPalettes) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const auto rgb = random_palette(seed);
        std::mt19937 engine(seed * 7);
        for (int n = 0; n < 300; ++n) {
            const int a = static_cast<int>(engine() % 256);
            const int b = static_cast<int>(engine() % 256);
            // ASSERT ends the test at the first pair that disagrees; the seed and the pair in the
            // message are enough to repeat it.
            ASSERT_EQ(nearest_average_colour(rgb, static_cast<uint8_t>(a), static_cast<uint8_t>(b)),
                      reference_average(rgb, a, b))
                << seed << ": " << a << ", " << b;
        }
    }
    // The extreme palette: every score as large as it can be.
    std::array<uint8_t, 768> rgb{};
    // One white entry among 255 black ones: the wrong colour scores 4502 * 63 * 63 = 17,868,438.
    // Entry 1 ties with every later black entry, so the lowest of them must come out.
    set_entry(rgb, 0, 63, 63, 63);
    EXPECT_EQ(nearest_average_colour(rgb, 0, 0), 0);
    EXPECT_EQ(nearest_average_colour(rgb, 1, 1), 1);
}

// Palettes that the search by green finds hardest: every entry of one green
// (nothing to leave out), two greens only, many equal scores, and 8-bit
// components as a palette file may hold them.
TEST(NearestAverageColour, AgreesWithTheLongWayOnAwkwardPalettes) {
    struct Case {
        const char* name;
        uint32_t component_limit; // components drawn from 0 to this - 1
        int greens;               // green components drawn from so many values, 0: any
    };
    // With 8-bit components a score can reach 4502 * 255 * 255 = 292,742,550, which still fits in
    // a signed 32-bit integer; the 64-bit reference would show a narrower sum overflowing.
    const Case cases[] = {
        {"one green", 64, 1},         {"two greens", 64, 2},        {"few colours", 3, 0},
        {"8-bit components", 256, 0}, {"8-bit, one green", 256, 1},
    };
    for (const Case& c : cases) {
        std::mt19937 engine(91);
        std::array<uint8_t, 768> rgb{};
        for (int k = 0; k < 256; ++k) {
            // With `greens` at 1 the green is 0 throughout, with 2 it is 0 or 40. The draws are
            // arguments of one call, whose order C++ leaves open, so the palette may differ
            // between compilers; the reference reads the same palette, so the check holds either
            // way.
            set_entry(rgb, k, static_cast<int>(engine() % c.component_limit),
                      c.greens == 0 ? static_cast<int>(engine() % c.component_limit)
                                    : static_cast<int>(engine() % c.greens * 40),
                      static_cast<int>(engine() % c.component_limit));
        }
        for (int n = 0; n < 2000; ++n) {
            const int a = static_cast<int>(engine() % 256);
            const int b = static_cast<int>(engine() % 256);
            ASSERT_EQ(nearest_average_colour(rgb, static_cast<uint8_t>(a), static_cast<uint8_t>(b)),
                      reference_average(rgb, a, b))
                << c.name << ": " << a << ", " << b;
        }
    }
}

TEST(BlendedPaste, FirstUseAllocatesTheTableFilledWith255) {
    EditorFixture f{Setup::screen};
    uint8_t* table = allocate_transparent_table(f.ed);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(f.status(), "Transparent table allocated");
    // One byte for each ordered pair of colours, 256 * 256 = 65536, with 255 meaning that the
    // pair's average is not known yet.
    EXPECT_TRUE(std::all_of(table, table + 65536, [](uint8_t v) { return v == 255; }));
    // Later uses keep the table and say nothing.
    table[7] = 9;
    f.mark_status();
    // The same pointer must come back, since a new table would lose the averages found so far. The
    // editor owns it; the pointer here is only borrowed.
    EXPECT_EQ(allocate_transparent_table(f.ed), table);
    EXPECT_EQ(table[7], 9);
    EXPECT_EQ(f.status(), "Flood Fill");
}

TEST(BlendedPaste, BlendsWithThePixelBeneathAndCachesBothOrders) {
    EditorFixture f{Setup::screen};
    f.ed.palette.rgb = random_palette(11);
    f.tile(5, 4, test::SeededPixels(3, {0, 1, 2, 40, 41, 100, 200, 254, 255}));
    set_region(f, {{7, 255, 9}, {100, 41, 255}, {3, 4, 5}});
    f.cursor(3, 2);
    // The blend overwrites the pixels it reads, so the colours beneath have to be saved for the
    // expected rows and for the table lookups further down.
    const Rows before = f.rows();
    blended_paste(f.ed);

    Rows expected     = before;
    const Rows region = {{7, 255, 9}, {100, 41, 255}, {3, 4, 5}};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int x = 3 + i;
            const int y = 2 + j;
            // Of the 3 by 3 region at (3, 2), only columns 3 and 4 and rows 2 and 3 lie on the 5
            // by 4 tile, and the 255 at (4, 2) is skipped. That leaves three blended pixels.
            if (x < 5 && y < 4 && region[j][i] != 255) {
                // Only a region pixel of 255 is skipped. A 255 beneath is blended like any other
                // colour, and the seeded tile may hold some.
                expected[y][x] = reference_average(f.ed.palette.rgb, before[y][x], region[j][i]);
            }
        }
    }
    EXPECT_EQ(f.rows(), expected);
    ASSERT_TRUE(f.ed.tools.transparent_table);
    const uint8_t* table = f.ed.tools.transparent_table.get();
    // The pairs used: (beneath, region) at (3, 2), (4, 3) and (3, 3).
    for (auto [x, y, c] : {std::array<int, 3>{3, 2, 7}, {4, 3, 41}, {3, 3, 100}}) {
        const int d = before[y][x];
        const int v = expected[y][x];
        // An average of 255 cannot be told from an unknown entry in the table, so such a pair says
        // nothing about the caching.
        if (v != 255) {
            EXPECT_EQ(table[d * 256 + c], v);
            EXPECT_EQ(table[c * 256 + d], v);
        }
    }
    EXPECT_EQ(f.ed.edit.at(5, 2), 255);
    EXPECT_EQ(f.ed.edit.state, EditState::edited);
    EXPECT_TRUE(f.view_shows_tile());
    // The redraw has replaced the allocation message.
    EXPECT_EQ(f.status(), "");
}

TEST(BlendedPaste, KnownEntriesOfTheTableAreUsed) {
    EditorFixture f{Setup::screen};
    f.tile(2, 1, [](int x, int) { return 10 + x; });
    set_region(f, {{20, 21}});
    f.cursor(0, 0);
    uint8_t* table       = allocate_transparent_table(f.ed);
    // Only the order with the colour beneath first is planted, at 10 * 256 + 20 = 2580, so the 99
    // comes out only if the paste looks the pair up that way round and trusts the entry instead of
    // working out an average.
    table[10 * 256 + 20] = 99;
    table[11 * 256 + 21] = 98;
    blended_paste(f.ed);
    EXPECT_EQ(f.rows(), (Rows{{99, 98}}));
}

TEST(BlendedPaste, WithoutATableEveryColourIsWorkedOutAfresh) {
    EditorFixture f{Setup::screen};
    f.ed.palette.rgb = random_palette(5);
    // One byte short of the 65536 that the table takes, the largest block for which the allocation
    // must fail.
    f.platform.set_largest_block(65535);
    EXPECT_EQ(allocate_transparent_table(f.ed), nullptr);
    EXPECT_EQ(f.status(), "Not enough memory for table");

    f.tile(3, 2, [](int x, int y) { return 60 * y + 7 * x; });
    set_region(f, {{1, 2, 3}, {4, 5, 6}});
    f.cursor(0, 0);
    const Rows before = f.rows();
    blended_paste(f.ed);
    Rows expected = before;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // `3 * y + x + 1` is the region's value at (x, y), 1 to 6 as set above.
            expected[y][x] = reference_average(f.ed.palette.rgb, before[y][x], 3 * y + x + 1);
        }
    }
    EXPECT_EQ(f.rows(), expected);
    // The paste went on without a table and kept none, so a failed allocation does not stop the
    // command.
    EXPECT_FALSE(f.ed.tools.transparent_table);
    EXPECT_EQ(f.ed.edit.state, EditState::edited);

    // The next blended paste tries again.
    f.platform.set_largest_block(SIZE_MAX);
    blended_paste(f.ed);
    EXPECT_TRUE(f.ed.tools.transparent_table);
}

TEST(BlendedPaste, AveragesThatAre255AreRightEveryTimeAndStayUnknown) {
    // Colour 255 is dark and every other entry white: the average of 255
    // and any colour is nearest to 255 itself, which the table cannot hold
    // apart from "not known yet". Colours 1 and 2 average to white, whose
    // lowest index is 0.
    for (bool with_table : {true, false}) {
        EditorFixture f{Setup::screen};
        auto& rgb = f.ed.palette.rgb;
        rgb.fill(63);
        // 255 and white average (20 + 63) / 2 = 41, which is 21 steps from 255's 20 and 22 from
        // white's 63, so 255 wins narrowly.
        set_entry(rgb, 255, 20, 20, 20);
        if (!with_table) {
            f.platform.set_largest_block(65535);
        }
        // The odd columns hold 255, so the pair of 255 and 1 or 2 comes up again and again within
        // one paste and has to be worked out correctly each time, as the table cannot keep its
        // result.
        f.tile(40, 30, [](int x, int) { return x % 2 == 0 ? 1 : 255; });
        std::vector<std::vector<int>> region(30, std::vector<int>(40));
        for (int j = 0; j < 30; ++j) {
            for (int i = 0; i < 40; ++i) {
                // Every third row is transparent. In the others, pairs of columns alternate
                // between 1 and 2, so both colours meet both 1 and 255 beneath.
                region[j][i] = j % 3 == 0 ? 255 : i % 4 < 2 ? 1 : 2;
            }
        }
        set_region(f, region);
        f.cursor(0, 0);
        const Rows before = f.rows();
        blended_paste(f.ed);
        Rows expected = before;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (region[y][x] != 255) {
                    expected[y][x] = reference_average(rgb, before[y][x], region[y][x]);
                }
            }
        }
        EXPECT_EQ(f.rows(), expected) << with_table;
        // Guards against a test that proves nothing: row 1, column 1 blends 1 over 255 and must be
        // 255, while row 1, column 2 blends 2 over 1 and must be 0.
        EXPECT_EQ(expected[1][1], 255);
        EXPECT_EQ(expected[1][2], 0);
        if (with_table) {
            const uint8_t* table = f.ed.tools.transparent_table.get();
            EXPECT_EQ(table[255 * 256 + 1], 255);
            EXPECT_EQ(table[1 * 256 + 255], 255);
            EXPECT_EQ(table[1 * 256 + 2], 0);
            EXPECT_EQ(table[2 * 256 + 1], 0);
        }
    }
}

TEST(BlendedPaste, ClearingTheTableForgetsEveryColour) {
    EditorFixture f{Setup::screen};
    uint8_t* table = allocate_transparent_table(f.ed);
    table[300]     = 4;
    clear_transparent_table(f.ed);
    // Reading through the old pointer shows that clearing refills the table in place, so pointers
    // taken before stay good.
    EXPECT_EQ(table[300], 255);
}

// ---------------------------------------------------------------------------
// Flips, transpose, halve, double

TEST(Flips, MirrorTheRegionOnly) {
    EditorFixture f{Setup::screen};
    set_region(f, {{1, 2, 3}, {4, 5, 6}});
    // The bytes just right of the first row and just below the first column of the 3 by 2 region;
    // neither flip may move them.
    f.memory()[3]             = 70;
    f.memory()[grid_at(0, 2)] = 71;
    flip_copied_region_x(f.ed);
    EXPECT_EQ(f.status(), "Region flipped x-wise");
    EXPECT_EQ(block(f.memory(), 3, 2), (Rows{{3, 2, 1}, {6, 5, 4}}));
    flip_copied_region_y(f.ed);
    EXPECT_EQ(f.status(), "Region flipped y-wise");
    // The second flip works on the result of the first, so the region ends up turned by half a
    // circle.
    EXPECT_EQ(block(f.memory(), 3, 2), (Rows{{6, 5, 4}, {3, 2, 1}}));
    EXPECT_EQ(f.memory()[3], 70);
    EXPECT_EQ(f.memory()[grid_at(0, 2)], 71);
    EXPECT_EQ(f.ed.edit.state, EditState::clean);
}

TEST(Flips, TwiceRestoresAndMatchesTheReference) {
    // Covers an empty region, single rows and columns, odd sizes whose middle line stays put, even
    // sizes, and the whole grid. Comparing full grids also catches a write outside the region.
    const RegionSize sizes[] = {{0, 0}, {1, 1}, {1, 7}, {7, 1}, {5, 4}, {6, 3}, {1024, 512}};
    uint32_t seed            = 1;
    for (RegionSize s : sizes) {
        const std::vector<uint8_t> grid = random_grid(seed++);
        std::vector<uint8_t> x          = grid;
        std::vector<uint8_t> y          = grid;
        flip_region_x(x.data(), s);
        flip_region_y(y.data(), s);
        std::vector<uint8_t> want_x = grid;
        std::vector<uint8_t> want_y = grid;
        for (int j = 0; j < s.height; ++j) {
            for (int i = 0; i < s.width; ++i) {
                want_x[grid_at(i, j)] = grid[grid_at(s.width - 1 - i, j)];
                want_y[grid_at(i, j)] = grid[grid_at(i, s.height - 1 - j)];
            }
        }
        EXPECT_TRUE(x == want_x) << s.width << "x" << s.height;
        EXPECT_TRUE(y == want_y) << s.width << "x" << s.height;
        flip_region_x(x.data(), s);
        flip_region_y(y.data(), s);
        EXPECT_TRUE(x == grid) << s.width << "x" << s.height;
        EXPECT_TRUE(y == grid) << s.width << "x" << s.height;
    }
}

TEST(Flips, EmptyRegionChangesNothingButSaysSo) {
    EditorFixture f{Setup::screen};
    fill_memory(f, random_grid(4));
    const std::vector<uint8_t> before = memory_copy(f);
    for (Command run : {flip_copied_region_x, flip_copied_region_y, swap_copied_region_xy}) {
        f.mark_status();
        run(f.ed);
        EXPECT_NE(f.status(), "Flood Fill");
        EXPECT_NE(f.status(), "?");
    }
    // Tile memory was filled with random bytes and the region left at its starting 0 by 0, so a
    // command that treated 0 as at least one pixel could hardly leave the memory equal.
    EXPECT_TRUE(memory_copy(f) == before);
    EXPECT_EQ(region_size(f), (RegionSize{0, 0}));
}

TEST(Transpose, SwapsWithinTheTileBoundsCappedAt480) {
    // A pixel at (column c, row r) trades places with (r, c) exactly when
    // the larger of c and r is below the width bound and the smaller below
    // the height bound.
    struct Case {
        int tile_width, tile_height;
    };
    const Case cases[] = {{4, 6}, {6, 4}, {10, 10}, {1, 9}, {500, 500}, {1024, 512}, {0, 0}};
    uint32_t seed      = 10;
    for (const Case& c : cases) {
        EditorFixture f{Setup::screen};
        f.ed.edit.width                 = c.tile_width;
        f.ed.edit.height                = c.tile_height;
        const std::vector<uint8_t> grid = random_grid(seed++);
        fill_memory(f, grid);
        // The region's size is unrelated to the tile's on purpose: the pixels that trade places
        // depend on the tile's bounds alone, while the 7 and 3 are simply exchanged.
        f.ed.tools.region_width  = 7;
        f.ed.tools.region_height = 3;
        swap_copied_region_xy(f.ed);
        EXPECT_EQ(f.status(), "X and Y swapped");
        EXPECT_EQ(region_size(f), (RegionSize{3, 7}));
        const int a_bound         = std::min(c.tile_width, 480);
        const int b_bound         = std::min(c.tile_height, 480);
        std::vector<uint8_t> want = grid;
        for (int r = 0; r < 512; ++r) {
            for (int col = 0; col < 512; ++col) {
                // The condition is the same with `col` and `r` exchanged, which is why doing it
                // twice restores the grid. A 4 by 6 tile swaps the 4 by 4 square; a 6 by 4 tile
                // swaps a 6 by 6 square except where both indices are 4 or more.
                if (std::max(col, r) < a_bound && std::min(col, r) < b_bound) {
                    want[grid_at(col, r)] = grid[grid_at(r, col)];
                }
            }
        }
        EXPECT_TRUE(memory_copy(f) == want) << c.tile_width << "x" << c.tile_height;
        // Twice gives the grid back.
        swap_copied_region_xy(f.ed);
        EXPECT_TRUE(memory_copy(f) == grid) << c.tile_width << "x" << c.tile_height;
        EXPECT_EQ(region_size(f), (RegionSize{7, 3}));
    }
}

TEST(Transpose, RegionWithinTheBoundsIsTransposedWhole) {
    EditorFixture f{Setup::screen};
    f.ed.edit.width  = 8;
    f.ed.edit.height = 8;
    set_region(f, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}});
    swap_copied_region_xy(f.ed);
    // The largest index in the region is 4, below both bounds of 8, so no pixel is left behind and
    // the new size describes the contents correctly.
    EXPECT_EQ(region_size(f), (RegionSize{3, 5}));
    EXPECT_EQ(block(f.memory(), 3, 5),
              (Rows{{1, 6, 11}, {2, 7, 12}, {3, 8, 13}, {4, 9, 14}, {5, 10, 15}}));
}

TEST(Transpose, RegionWiderThanTileMemoryIsTallKeepsWithinIt) {
    EditorFixture f{Setup::screen};
    f.ed.edit.width          = 1024;
    f.ed.edit.height         = 512;
    f.ed.tools.region_width  = 600;
    f.ed.tools.region_height = 10;
    swap_copied_region_xy(f.ed);
    // Exchanging 600 by 10 would give a height of 600, but tile memory has 512 rows, so the height
    // is cut to that.
    EXPECT_EQ(region_size(f), (RegionSize{10, 512}));
}

TEST(Halve, KeepsEveryOtherColumnAndRowFromTheFirst) {
    EditorFixture f{Setup::screen};
    set_region(f, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}, {16, 17, 18, 19, 20}});
    halve_copied_region(f.ed);
    EXPECT_EQ(f.status(), "Region now half-size");
    // Odd sizes round up, because the first column and row are kept: (5 + 1) / 2 = 3 columns, and
    // 4 rows become 2.
    EXPECT_EQ(region_size(f), (RegionSize{3, 2}));
    EXPECT_EQ(block(f.memory(), 3, 2), (Rows{{1, 3, 5}, {11, 13, 15}}));

    const std::pair<RegionSize, RegionSize> sizes[] = {
        {{1, 1}, {1, 1}}, {{0, 0}, {0, 0}}, {{6, 7}, {3, 4}}, {{1024, 512}, {512, 256}}};
    uint32_t seed = 20;
    for (auto [from, to] : sizes) {
        const std::vector<uint8_t> grid = random_grid(seed++);
        std::vector<uint8_t> g          = grid;
        EXPECT_EQ(halve_region(g.data(), from), to);
        for (int j = 0; j < to.height; ++j) {
            for (int i = 0; i < to.width; ++i) {
                // Halving works in place, so the expected bytes come from the untouched copy: (2,
                // 1) must hold what (4, 2) held.
                ASSERT_EQ(g[grid_at(i, j)], grid[grid_at(2 * i, 2 * j)]) << i << ", " << j;
            }
        }
    }
}

TEST(Double, RepeatsEveryPixelTwiceEachWay) {
    EditorFixture f{Setup::screen};
    // Doubling writes only within the tile's bounds, so the tile is made as large as the grid to
    // let the whole result through.
    f.ed.edit.width  = 1024;
    f.ed.edit.height = 512;
    set_region(f, {{1, 2, 3}, {4, 5, 6}});
    double_copied_region(f.ed);
    EXPECT_EQ(f.status(), "Region now double-size");
    EXPECT_EQ(region_size(f), (RegionSize{6, 4}));
    EXPECT_EQ(
        block(f.memory(), 6, 4),
        (Rows{{1, 1, 2, 2, 3, 3}, {1, 1, 2, 2, 3, 3}, {4, 4, 5, 5, 6, 6}, {4, 4, 5, 5, 6, 6}}));
    // Halving gives the region back.
    halve_copied_region(f.ed);
    EXPECT_EQ(block(f.memory(), 3, 2), (Rows{{1, 2, 3}, {4, 5, 6}}));
}

TEST(Double, SizeCappedAtTileMemory) {
    // 600 by 300 would double to 1200 by 600 and is cut in both directions; 512 by 256 reaches the
    // limit exactly and is not.
    const std::pair<RegionSize, RegionSize> sizes[] = {
        {{600, 300}, {1024, 512}}, {{512, 256}, {1024, 512}}, {{0, 0}, {0, 0}}, {{5, 1}, {10, 2}}};
    for (auto [from, to] : sizes) {
        std::vector<uint8_t> grid(k_edit_buffer_bytes);
        EXPECT_EQ(double_region(grid.data(), from, 1024, 512), to);
    }
}

TEST(Double, ComputesOnlyWithinTheTileAndMatchesTheReference) {
    struct Case {
        RegionSize size;
        int tile_width, tile_height;
    };
    const Case cases[] = {
        {{3, 2}, 4, 3}, {{600, 300}, 1024, 512}, {{40, 30}, 50, 70}, {{7, 5}, 0, 0}};
    uint32_t seed = 30;
    for (const Case& c : cases) {
        const std::vector<uint8_t> grid = random_grid(seed++);
        std::vector<uint8_t> g          = grid;
        const RegionSize twice    = double_region(g.data(), c.size, c.tile_width, c.tile_height);
        std::vector<uint8_t> want = grid;
        for (int j = 0; j < twice.height; ++j) {
            for (int i = 0; i < twice.width; ++i) {
                // The returned size is that of the full doubling even where the pixels stop at the
                // tile: 3 by 2 on a 4 by 3 tile reports 6 by 4 but writes only 4 columns and 3
                // rows, and on a 0 by 0 tile nothing is written.
                if (i < c.tile_width && j < c.tile_height) {
                    want[grid_at(i, j)] = grid[grid_at(i / 2, j / 2)];
                }
            }
        }
        EXPECT_TRUE(g == want) << c.size.width << "x" << c.size.height;
    }
}

// ---------------------------------------------------------------------------
// Rotate

TEST(Rotate, ContentsMoveAgainstTheArrow) {
    struct Case {
        uint8_t arrow;
        Rows wide; // the 3 by 2 tile afterwards
        Rows tall; // the 2 by 3 tile afterwards
    };
    const Case cases[] = {
        {key::k_left, {{3, 1, 2}, {6, 4, 5}}, {{2, 1}, {4, 3}, {6, 5}}},
        {key::k_right, {{2, 3, 1}, {5, 6, 4}}, {{2, 1}, {4, 3}, {6, 5}}},
        {key::k_up, {{4, 5, 6}, {1, 2, 3}}, {{5, 6}, {1, 2}, {3, 4}}},
        {key::k_down, {{4, 5, 6}, {1, 2, 3}}, {{3, 4}, {5, 6}, {1, 2}}},
    };
    for (const Case& c : cases) {
        // Both shapes are needed: with two rows, up and down give the same result, and with two
        // columns, left and right do.
        for (bool wide : {true, false}) {
            EditorFixture f{Setup::screen};
            if (wide) {
                f.tile_rows({{1, 2, 3}, {4, 5, 6}});
            } else {
                f.tile_rows({{1, 2}, {3, 4}, {5, 6}});
            }
            // A byte beyond the tile stays where it is.
            f.ed.edit.at(f.ed.edit.width, 0) = 90;
            f.platform.push_extended(c.arrow);
            const KeyUse use = rotate_tile(f.ed);
            EXPECT_EQ(f.rows(), wide ? c.wide : c.tall) << int(c.arrow);
            EXPECT_EQ(f.ed.edit.at(f.ed.edit.width, 0), 90);
            EXPECT_EQ(f.ed.edit.state, EditState::edited);
            EXPECT_EQ(use, KeyUse::consumed);
            EXPECT_EQ(f.status(), "");
            EXPECT_TRUE(f.view_shows_tile());
            // An arrow is an extended key of two bytes, and both must be read, or the second would
            // be taken for the next command.
            EXPECT_EQ(f.platform.keys_left(), 0u);
        }
    }
}

TEST(Rotate, PromptShowsWhileWaitingForTheKey) {
    // The prompt is on the status line when the key is read: a key queue
    // that runs dry ends the program there, leaving the screen as it was.
    EditorFixture f{Setup::screen};
    f.tile(2, 2, [](int x, int) { return x; });
    EXPECT_THROW(rotate_tile(f.ed), ProgramExit);
    EXPECT_EQ(f.status(), "Rotate tile (Use arrows)");
}

TEST(Rotate, FourTurnsRestoreASquareAndOppositeTurnsCancel) {
    const std::pair<int, int> sizes[] = {{4, 4}, {1, 1}, {2, 5}, {7, 3}, {1024, 512}};
    uint32_t seed                     = 40;
    for (auto [w, h] : sizes) {
        const std::vector<uint8_t> grid = random_grid(seed++);
        for (auto [one, other] : {std::pair{RotateDirection::left, RotateDirection::right},
                                  std::pair{RotateDirection::up, RotateDirection::down}}) {
            std::vector<uint8_t> g = grid;
            rotate_tile_pixels(g.data(), w, h, one);
            // Against the plain index arithmetic.
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // RotateDirection names the way the contents move: left fills x from x + 1, so
                    // 1 2 3 becomes 2 3 1. The key test above expects that result from the right
                    // arrow, so the command maps each arrow to the opposite direction.
                    const size_t from = one == RotateDirection::left ? grid_at((x + 1) % w, y)
                                                                     : grid_at(x, (y + 1) % h);
                    ASSERT_EQ(g[grid_at(x, y)], grid[from]) << w << "x" << h;
                }
            }
            rotate_tile_pixels(g.data(), w, h, other);
            EXPECT_TRUE(g == grid) << w << "x" << h;
        }
        // Each turn moves the contents by one pixel, so it takes as many turns as the side is long
        // to come round; only in a square is that number the same for both axes.
        if (w == h) {
            for (auto d : {RotateDirection::left, RotateDirection::right, RotateDirection::up,
                           RotateDirection::down}) {
                std::vector<uint8_t> g = grid;
                for (int turn = 0; turn < w; ++turn) {
                    rotate_tile_pixels(g.data(), w, h, d);
                }
                EXPECT_TRUE(g == grid) << w;
            }
        }
    }
}

TEST(Rotate, SmallTiles) {
    for (uint8_t arrow : {key::k_left, key::k_right, key::k_up, key::k_down}) {
        EditorFixture f{Setup::screen};
        f.tile_rows({{7}});
        f.platform.push_extended(arrow);
        rotate_tile(f.ed);
        EXPECT_EQ(f.rows(), (Rows{{7}}));
    }
    // Two columns: left and right give the same.
    EditorFixture l{Setup::screen};
    EditorFixture r{Setup::screen};
    l.tile_rows({{1, 2}, {3, 4}});
    r.tile_rows({{1, 2}, {3, 4}});
    l.platform.push_extended(key::k_left);
    r.platform.push_extended(key::k_right);
    rotate_tile(l.ed);
    rotate_tile(r.ed);
    // Moving two columns by one place swaps them, whichever way they go.
    EXPECT_EQ(l.rows(), (Rows{{2, 1}, {4, 3}}));
    EXPECT_EQ(l.rows(), r.rows());
}

TEST(Rotate, OtherKeysEndItWithNothingMoved) {
    struct Case {
        const char* name;
        std::vector<uint8_t> keys;
    };
    const Case cases[] = {
        {"x", {'x'}}, {"Esc", {key::k_esc}}, {"PgDn", {0, key::k_pgdn}}, {"Enter", {key::k_enter}}};
    for (const Case& c : cases) {
        EditorFixture f{Setup::screen};
        f.tile_rows({{1, 2, 3}, {4, 5, 6}});
        for (uint8_t k : c.keys) {
            f.platform.push_key(k);
        }
        const KeyUse use = rotate_tile(f.ed);
        EXPECT_EQ(f.rows(), (Rows{{1, 2, 3}, {4, 5, 6}})) << c.name;
        // The tile is marked as edited even though no pixel moved; the mark does not depend on
        // which key answered the prompt.
        EXPECT_EQ(f.ed.edit.state, EditState::edited) << c.name;
        // The key that ends the prompt is used up, extended or not, so it does not go on to act as
        // a command of its own.
        EXPECT_EQ(use, KeyUse::consumed) << c.name;
        EXPECT_EQ(f.status(), "") << c.name;
        EXPECT_EQ(f.platform.keys_left(), 0u) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Colour replace

TEST(ColourReplace, EveryPixelOfTheCursorsColourTakesTheCurrentColour) {
    EditorFixture f{Setup::screen};
    f.tile_rows({{7, 1, 7, 2}, {3, 7, 7, 4}, {7, 5, 6, 7}});
    // The colour being replaced, one column past the 4-pixel tile; it must survive, as the
    // replacement stops at the tile's width.
    f.ed.edit.at(4, 0) = 7;
    f.cursor(1, 1);
    f.ed.current_colour = 9;
    colour_replace(f.ed);
    // The 7 at (3, 2) touches no other 7 and still changes, so this is a replacement over the
    // whole tile and not a fill from the cursor.
    EXPECT_EQ(f.rows(), (Rows{{9, 1, 9, 2}, {3, 9, 9, 4}, {9, 5, 6, 9}}));
    EXPECT_EQ(f.ed.edit.at(4, 0), 7);
    EXPECT_EQ(f.ed.edit.state, EditState::edited);
    EXPECT_TRUE(f.view_shows_tile());
}

TEST(ColourReplace, CurrentColourUnderTheCursorStillMarksEdited) {
    EditorFixture f{Setup::screen};
    f.tile_rows({{7, 1}, {2, 7}});
    f.cursor(0, 0);
    f.ed.current_colour = 7;
    colour_replace(f.ed);
    EXPECT_EQ(f.rows(), (Rows{{7, 1}, {2, 7}}));
    EXPECT_EQ(f.ed.edit.state, EditState::edited);
}

// ---------------------------------------------------------------------------
// Empty tiles and the key table

TEST(EmptyTile, NoCommandWritesOutsideIt) {
    const uint8_t keys[] = {']', '[', '\'', ';', 'R', 'C', '1', '2',
                            '3', '4', '5',  '6', '8', '/', '*', 'F'};
    struct Case {
        int width, height, cursor_x, cursor_y;
    };
    // After loading an empty tile the cursor can be at -1; after Delete at
    // (0, 0). A tile can also be empty in one direction only.
    const Case cases[] = {{0, 0, -1, -1}, {0, 0, 0, 0}, {5, 0, 2, -1}, {0, 5, -1, 2}};
    for (const Case& c : cases) {
        for (uint8_t k : keys) {
            EditorFixture f{Setup::screen};
            f.ed.edit.width  = c.width;
            f.ed.edit.height = c.height;
            f.cursor(c.cursor_x, c.cursor_y);
            f.ed.current_colour = 3;
            f.ed.tools.first_x  = 4;
            f.ed.tools.first_y  = 2;
            // A region that is not empty gives the paste keys something to write, so an unchanged
            // edit buffer shows that they respect the empty tile.
            set_region(f, {{1, 2}, {3, 4}});
            for (int i = 0; i < 1024; ++i) {
                f.ed.edit.pixels[i] = static_cast<uint8_t>(i);
            }
            const std::vector<uint8_t> before = f.ed.edit.pixels;
            // An arrow for the rotate prompt, which must not read it.
            f.platform.push_extended(key::k_left);
            f.mark_status();
            // Goes through the key table instead of calling the commands, so a check made in the
            // dispatcher counts as well.
            dispatch_key(f.ed, KeyPress{false, k});
            EXPECT_TRUE(f.ed.edit.pixels == before) << k << " on " << c.width << "x" << c.height;
            EXPECT_EQ(f.platform.keys_left(), 2u) << k;
            // Key 1 takes the cursor as the first point, and the cursor may be at -1; a negative
            // point would make a later copy read before the start of the buffer.
            EXPECT_GE(f.ed.tools.first_x, 0) << k;
            EXPECT_GE(f.ed.tools.first_y, 0) << k;
            // The keys left over are the four ramps, rotate and the two pastes. They must return
            // before touching the state, the status line or the colour table; the excluded ones
            // may still report something or work on the region.
            const bool does_nothing = k != '1' && k != '2' && k != '4' && k != '5' && k != '6' &&
                                      k != '/' && k != '*' && k != 'C' && k != 'F';
            if (does_nothing) {
                EXPECT_EQ(f.ed.edit.state, EditState::clean) << k;
                EXPECT_EQ(f.status(), "Flood Fill") << k;
                EXPECT_FALSE(f.ed.tools.transparent_table) << k;
            }
        }
    }
}

TEST(EmptyTile, FirstPointAndCopyStayInsideTheEditBuffer) {
    EditorFixture f{Setup::screen};
    f.ed.edit.width    = 0;
    f.ed.edit.height   = 0;
    f.ed.edit.at(0, 0) = 61;
    f.ed.edit.at(1, 0) = 62;
    f.cursor(-1, -1);
    set_first_point(f.ed);
    EXPECT_EQ(f.ed.tools.first_x, 0);
    EXPECT_EQ(f.ed.tools.first_y, 0);
    f.ed.tools.first_x = 1;
    copy_region(f.ed);
    // The cursor at -1 counts as 0, so the rectangle runs from column 0 to the first point's
    // column 1 on row 0, which gives two pixels.
    EXPECT_EQ(region_size(f), (RegionSize{2, 1}));
    EXPECT_EQ(block(f.memory(), 2, 1), (Rows{{61, 62}}));
}

TEST(KeyTable, RegionAndFillKeysInTheirOrder) {
    struct Row {
        std::vector<uint8_t> codes;
        Command run;
    };
    const Row rows[] = {
        {{']'}, smooth_ramp},          {{'['}, random_smooth_ramp},
        {{'\''}, edge_shade_ramp},     {{';'}, reverse_edge_shade_ramp},
        {{'R', 'r'}, rotate_tile},     {{'C', 'c'}, colour_replace},
        {{'1'}, set_first_point},      {{'2'}, copy_region},
        {{'3'}, paste_region},         {{'4'}, flip_copied_region_x},
        {{'5'}, flip_copied_region_y}, {{'6'}, swap_copied_region_xy},
        {{'8'}, blended_paste},        {{'/'}, halve_copied_region},
        {{'*'}, double_copied_region}, {{'F', 'f'}, flood_fill},
    };
    const auto table = key_dispatch_table();
    size_t previous  = 0;
    bool first       = true;
    for (const Row& row : rows) {
        // Entries are found by the function they run, so the codes are then checked against the
        // right command even if entries are added around it.
        auto it = std::find_if(table.begin(), table.end(),
                               [&](const KeyCommand& b) { return b.run == row.run; });
        ASSERT_NE(it, table.end());
        const size_t index = static_cast<size_t>(it - table.begin());
        EXPECT_FALSE(it->codes.extended());
        EXPECT_EQ(it->codes.count, static_cast<int>(row.codes.size())) << it->keys;
        // A first code above the last makes the range empty, so the entry can match only by its
        // listed codes.
        EXPECT_GT(it->codes.first, it->codes.last) << it->keys << " fires on a range";
        for (uint8_t code : row.codes) {
            EXPECT_TRUE(it->codes.matches(KeyPress{false, code})) << it->keys;
            EXPECT_FALSE(it->codes.matches(KeyPress{true, code})) << it->keys;
        }
        if (!first) {
            // Only the relative order is checked; other commands may stand between these in the
            // table.
            EXPECT_GT(index, previous) << it->keys;
        }
        previous = index;
        first    = false;
    }
}

// ---------------------------------------------------------------------------
// Through the program

TEST(RegionScenario, CopyFlipAndPasteAreStoredIntoTheArchive) {
    test::TempDir dir;
    const Rows tile = {{1, 2, 3, 4}, {11, 12, 13, 14}, {21, 22, 23, 24}};
    test::write_file(dir / "tiles000.art",
                     test::archive_bytes(0, 1, 1, {{0, {4, 3, 0, test::columns_of(tile)}}}));
    // The centre of a 4 by 3 tile is (4 / 2, 3 / 2) = (2, 1), and the marked rectangle to (3, 2)
    // is 2 by 2. Three steps left and two up then bring the cursor to (0, 0) for the paste.
    const auto r = test::run_script(dir.path(), R"(
        Enter
        "\\"              # the centre, (2, 1)
        "1" Right Down    # first point (2, 1), cursor (3, 2)
        "2"               # the region 13 14 / 23 24
        Left Left Left Up Up
        "4"               # flipped: 14 13 / 24 23
        "3"               # pasted at (0, 0)
        "R" Esc           # the rotate prompt takes the Esc: no quit question
        PgDn "y"
        Esc "y"
    )");
    ASSERT_EQ(r.status, 0) << r.err;
    // The original tile with its top left 2 by 2 corner replaced by the flipped region; the 13 14
    // and 23 24 that were copied stay where they were.
    const Rows want = {{14, 13, 3, 4}, {24, 23, 13, 14}, {21, 22, 23, 24}};
    // Compares the whole file byte for byte, so it also shows that saving kept everything around
    // the pixels as a freshly built archive would have it.
    EXPECT_EQ(test::read_file(dir / "tiles000.art"),
              test::archive_bytes(0, 1, 1, {{0, {4, 3, 0, test::columns_of(want)}}}));
}
