// The flood fill: held against a plain breadth-first search on seeded
// random tiles and a large maze whose seed stack must grow, and the cases a
// user meets: outlines, diagonal borders, transparency, the whole tile.

#include "archive_builder.h"
#include "edit/flood_fill.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

using namespace tessery;
using test::EditorFixture;
using test::grid_at;
using test::Setup;

namespace {

using Rows = std::vector<std::vector<int>>;

// Every pixel reachable from (x0, y0) by steps left, right, up and down
// without crossing the colour becomes that colour.
std::vector<uint8_t> reference_fill(std::vector<uint8_t> grid, int w, int h, int x0, int y0,
                                    uint8_t colour) {
    // A start on the colour itself returns the grid untouched, the case in which boundary_fill
    // gives -1. Without this the search would spread from a border pixel to both of its sides.
    if (grid[grid_at(x0, y0)] == colour) {
        return grid;
    }
    std::deque<std::pair<int, int>> queue{{x0, y0}};
    // A pixel is painted when it is queued, not when it is taken off, so the colour doubles as the
    // visited mark and no pixel enters the queue twice.
    grid[grid_at(x0, y0)] = colour;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        const int dx[4] = {1, -1, 0, 0};
        const int dy[4] = {0, 0, 1, -1};
        for (int n = 0; n < 4; ++n) {
            const int nx = x + dx[n];
            const int ny = y + dy[n];
            // The range tests come first, so grid_at never gets a coordinate outside the tile.
            if (nx >= 0 && ny >= 0 && nx < w && ny < h && grid[grid_at(nx, ny)] != colour) {
                grid[grid_at(nx, ny)] = colour;
                queue.emplace_back(nx, ny);
            }
        }
    }
    return grid;
}

// A whole edit buffer grid: the tile of seeded pixels, of which about
// `percent` in 100 have the border colour, and distinct bytes beyond it.
std::vector<uint8_t> random_grid(int w, int h, uint8_t border, int percent, uint32_t seed) {
    std::mt19937 engine(seed);
    std::vector<uint8_t> grid(k_edit_buffer_bytes);
    for (size_t i = 0; i < grid.size(); ++i) {
        // No byte beyond the tile has the border colour, so a fill that leaks past the edge is not
        // stopped there by chance and shows as a difference.
        grid[i] = static_cast<uint8_t>(i % 251 == border ? 0 : i % 251);
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The draw gives 0 to 3, so border 2 also turns up here: at 35 percent about 51 in 100
            // pixels are border (35 + 65 / 4). Border 255 comes only from the second draw and
            // keeps to `percent`.
            uint8_t v = static_cast<uint8_t>(engine() % 4);
            if (static_cast<int>(engine() % 100) < percent) {
                v = border;
            }
            grid[grid_at(x, y)] = v;
        }
    }
    return grid;
}

// Fills with the border colour itself, the only kind of fill that reference_fill models.
int fill_grid(std::vector<uint8_t>& grid, int w, int h, int x, int y, uint8_t colour) {
    return boundary_fill(grid.data(), w, h, x, y, colour, colour);
}

} // namespace

TEST(Fill, MatchesTheSearchOnSeededTiles) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {1, 9}, {9, 1}, {5, 5}, {17, 11}, {64, 64}, {300, 200}};
    uint32_t seed      = 1;
    for (Size s : sizes) {
        for (int percent : {10, 35, 45, 60}) {
            for (uint8_t colour : {uint8_t{2}, uint8_t{255}}) {
                // seed++ passes the old value on, so the engine for the starting points below is
                // seeded one higher and does not repeat the draws that made this tile.
                const std::vector<uint8_t> grid = random_grid(s.w, s.h, colour, percent, seed++);
                std::mt19937 engine(seed);
                for (int start = 0; start < 3; ++start) {
                    const int x              = static_cast<int>(engine() % s.w);
                    const int y              = static_cast<int>(engine() % s.h);
                    std::vector<uint8_t> got = grid;
                    const int result         = fill_grid(got, s.w, s.h, x, y, colour);
                    EXPECT_EQ(result, grid[grid_at(x, y)] == colour ? -1 : 0);
                    // The whole buffer is compared, not just the tile, so a stray write beyond the
                    // edge fails as well.
                    ASSERT_TRUE(got == reference_fill(grid, s.w, s.h, x, y, colour))
                        << s.w << "x" << s.h << " " << percent << "% from " << x << ", " << y;
                }
            }
        }
    }
}

TEST(Fill, LargeMazeGrowsTheSeedStack) {
    // Every even row is open; in every odd row the even columns and some of
    // the odd ones are walls. A span along an open row pushes a seed for
    // nearly every gap above and below it, and those pile up faster than
    // they are used.
    const int w        = 1024;
    const int h        = 512;
    const uint8_t wall = 9;
    std::mt19937 engine(77);
    std::vector<uint8_t> grid(k_edit_buffer_bytes);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t v = static_cast<uint8_t>(1 + engine() % 3);
            // Gaps in an odd row are one pixel wide, since both neighbours are in even columns: of
            // 512 odd columns about 410 stay open. The second draw is made only in odd columns, so
            // reordering the condition gives another maze.
            if (y % 2 == 1 && (x % 2 == 0 || engine() % 5 == 0)) {
                v = wall;
            }
            // About 26 walls cut each open row of 1024 into separate spans, so the fill has to
            // find its way round through the rows above and below.
            if (y % 2 == 0 && engine() % 40 == 0) {
                v = wall;
            }
            grid[grid_at(x, y)] = v;
        }
    }
    std::vector<FillSeed> stack;
    // Popping seeds does not shrink a vector's capacity, so a capacity above the reserve after the
    // fill shows that the stack had to grow, even though it ends up empty.
    stack.reserve(k_fill_seed_reserve);
    std::vector<uint8_t> got = grid;
    EXPECT_EQ(boundary_fill(got.data(), w, h, 1, 0, wall, wall, stack), 0);
    EXPECT_GT(stack.capacity(), k_fill_seed_reserve);
    EXPECT_TRUE(stack.empty());
    EXPECT_TRUE(got == reference_fill(grid, w, h, 1, 0, wall));
}

TEST(Fill, OutlineWithTheCursorInsideAndOutside) {
    const Rows tile = {
        {1, 2, 3, 4, 1, 2, 3}, {2, 5, 5, 5, 5, 5, 1}, {3, 5, 7, 1, 8, 5, 2},
        {4, 5, 2, 0, 3, 5, 3}, {1, 5, 5, 5, 5, 5, 4}, {2, 3, 4, 1, 2, 3, 1},
    };
    {
        EditorFixture f{Setup::screen};
        f.tile_rows(tile);
        // The cursor is on the 0 in the 3 by 2 interior. All six pixels there differ, and all are
        // filled: only the current colour stops the fill, not a change from the colour at the
        // start.
        f.cursor(3, 3);
        f.ed.current_colour = 5;
        flood_fill(f.ed);
        EXPECT_EQ(f.rows(), (Rows{
                                {1, 2, 3, 4, 1, 2, 3},
                                {2, 5, 5, 5, 5, 5, 1},
                                {3, 5, 5, 5, 5, 5, 2},
                                {4, 5, 5, 5, 5, 5, 3},
                                {1, 5, 5, 5, 5, 5, 4},
                                {2, 3, 4, 1, 2, 3, 1},
                            }));
    }
    {
        // A new fixture restores the unfilled interior, which must now survive while the fill runs
        // round the outline from the bottom right corner.
        EditorFixture f{Setup::screen};
        f.tile_rows(tile);
        f.cursor(6, 5);
        f.ed.current_colour = 5;
        flood_fill(f.ed);
        EXPECT_EQ(f.rows(), (Rows{
                                {5, 5, 5, 5, 5, 5, 5},
                                {5, 5, 5, 5, 5, 5, 5},
                                {5, 5, 7, 1, 8, 5, 5},
                                {5, 5, 2, 0, 3, 5, 5},
                                {5, 5, 5, 5, 5, 5, 5},
                                {5, 5, 5, 5, 5, 5, 5},
                            }));
    }
}

TEST(Fill, DiagonalBorderHoldsIt) {
    EditorFixture f{Setup::screen};
    // The border pixels touch only at their corners, as (2, 3) and (3, 2) do. A fill that also
    // stepped diagonally would slip from (2, 2) to (3, 3). The other pixels are 1 to 3, never the
    // border's 4.
    f.tile(6, 6, [](int x, int y) { return x + y == 5 ? 4 : 1 + (x * 3 + y) % 3; });
    f.cursor(0, 0);
    f.ed.current_colour = 4;
    flood_fill(f.ed);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const int want = x + y <= 5 ? 4 : 1 + (x * 3 + y) % 3;
            EXPECT_EQ(f.ed.edit.at(x, y), want) << x << ", " << y;
        }
    }
}

TEST(Fill, TransparencySpreadsUpToTransparentPixels) {
    EditorFixture f{Setup::screen};
    f.tile_rows({
        {3, 3, 255, 6},
        {3, 255, 7, 7},
        {255, 8, 8, 8},
    });
    f.cursor(0, 0);
    f.ed.current_colour = 255;
    flood_fill(f.ed);
    EXPECT_EQ(f.rows(), (Rows{{255, 255, 255, 6}, {255, 255, 7, 7}, {255, 8, 8, 8}}));
    // The first fill stopped at the diagonal of 255s, so the 6, the 7s and the 8s are left.
    // Filling from the opposite corner takes them all.
    f.cursor(3, 2);
    flood_fill(f.ed);
    EXPECT_EQ(f.rows(), (Rows{{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}));
}

TEST(Fill, TileWithoutTheColourIsFilledWholeAndNothingBeyond) {
    EditorFixture f{Setup::screen};
    for (size_t i = 0; i < f.ed.edit.pixels.size(); ++i) {
        // The values are 0 to 6, so nowhere in the buffer is there a 200 to stop the fill: only
        // the tile's size can.
        f.ed.edit.pixels[i] = static_cast<uint8_t>(i % 7);
    }
    const std::vector<uint8_t> before = f.ed.edit.pixels;
    // Only the size is set, so the pattern runs on across the tile's edge and any overrun changes
    // it.
    f.ed.edit.width                   = 13;
    f.ed.edit.height                  = 6;
    f.cursor(12, 5);
    f.ed.current_colour = 200;
    flood_fill(f.ed);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const uint8_t want = x < 13 && y < 6 ? 200 : before[grid_at(x, y)];
            ASSERT_EQ(f.ed.edit.at(x, y), want) << x << ", " << y;
        }
    }
}

TEST(Fill, KeyRedrawsSaysFloodFillAndMarksEdited) {
    EditorFixture f{Setup::screen};
    f.tile_rows({{1, 2}, {2, 1}});
    f.cursor(0, 0);
    f.ed.current_colour = 2;
    flood_fill(f.ed);
    // Both neighbours of (0, 0) already have colour 2, so one pixel changes; the 1 at (1, 1)
    // touches it only diagonally and stays.
    EXPECT_EQ(f.rows(), (Rows{{2, 2}, {2, 1}}));
    EXPECT_EQ(f.status(), "Flood Fill");
    EXPECT_EQ(f.ed.edit.state, EditState::edited);
    EXPECT_TRUE(f.view_shows_tile());
}

TEST(Fill, CursorOnTheCurrentColourChangesNothingButStillSaysSo) {
    EditorFixture f{Setup::screen};
    f.tile_rows({{1, 2}, {2, 1}});
    f.cursor(1, 0);
    f.ed.current_colour = 2;
    // The direct call leaves the pixels as they were, so the same fixture can go on to the
    // command, which still sets the status and the edited state.
    EXPECT_EQ(boundary_fill(f.ed.edit.pixels.data(), 2, 2, 1, 0, 2, 2), -1);
    flood_fill(f.ed);
    EXPECT_EQ(f.rows(), (Rows{{1, 2}, {2, 1}}));
    EXPECT_EQ(f.status(), "Flood Fill");
    EXPECT_EQ(f.ed.edit.state, EditState::edited);
}

TEST(Fill, EmptyTileOrAStartOutsideTheTilePaintsNothing) {
    struct Case {
        int w, h, x, y;
    };
    // These are tiles with one or both sides zero, then starts one step outside a 4 by 4 tile,
    // where the valid coordinates are 0 to 3.
    const Case cases[] = {{0, 0, -1, -1}, {0, 0, 0, 0}, {4, 0, 1, 0}, {0, 4, 0, 1},
                          {4, 4, 4, 0},   {4, 4, 0, 4}, {4, 4, -1, 2}};
    for (const Case& c : cases) {
        EditorFixture f{Setup::screen};
        f.ed.edit.width  = c.w;
        f.ed.edit.height = c.h;
        f.cursor(c.x, c.y);
        const std::vector<uint8_t> before = f.ed.edit.pixels;
        EXPECT_EQ(boundary_fill(f.ed.edit.pixels.data(), c.w, c.h, c.x, c.y, 1, 1), -1);
        f.ed.current_colour = 1;
        flood_fill(f.ed);
        EXPECT_TRUE(f.ed.edit.pixels == before) << c.w << "x" << c.h << " at " << c.x;
        EXPECT_EQ(f.status(), "Flood Fill");
    }
}

TEST(Fill, FillColourOtherThanTheBorder) {
    // Filled inside a border of colour 5 with colour 9.
    std::vector<uint8_t> grid(k_edit_buffer_bytes, 1);
    // The frame is 5 by 5 in a 6 by 6 tile, so column 5 and row 5 lie outside it but within reach
    // of a fill that leaks.
    for (int i = 0; i < 5; ++i) {
        grid[grid_at(i, 0)] = grid[grid_at(i, 4)] = grid[grid_at(0, i)] = grid[grid_at(4, i)] = 5;
    }
    grid[grid_at(2, 2)] = 3;
    EXPECT_EQ(boundary_fill(grid.data(), 6, 6, 1, 1, 9, 5), 0);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The last two tests keep out pixels such as (0, 5), which are in line with the frame
            // but not part of it.
            const bool border = (x == 0 || x == 4 || y == 0 || y == 4) && x < 5 && y < 5;
            const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 3;
            EXPECT_EQ(grid[grid_at(x, y)], border ? 5 : inside ? 9 : 1) << x << ", " << y;
        }
    }
}

TEST(FillScenario, RotateThenFillAreStoredIntoTheArchive) {
    test::TempDir dir;
    const Rows tile = {{1, 0, 2}, {3, 4, 0}, {0, 6, 7}};
    test::write_file(dir / "tiles000.art",
                     test::archive_bytes(0, 1, 1, {{0, {3, 3, 0, test::columns_of(tile)}}}));
    // Rotated with Left: 2 1 0 / 0 3 4 / 7 0 6. Filled from the centre with
    // colour 0 (the current colour at start-up): 7 is cut off by the zeros
    // beside and above it.
    const auto r = test::run_script(dir.path(), R"(
        Enter
        "R" Left
        "\\" "f"
        PgDn "y"
        Esc "y"
    )");
    ASSERT_EQ(r.status, 0) << r.err;
    // From the 3 in the centre the fill goes up to the 1 and on to the 2, and right to the 4 and
    // down to the 6.
    const Rows want = {{0, 0, 0}, {0, 0, 0}, {7, 0, 0}};
    EXPECT_EQ(test::read_file(dir / "tiles000.art"),
              test::archive_bytes(0, 1, 1, {{0, {3, 3, 0, test::columns_of(want)}}}));
}
