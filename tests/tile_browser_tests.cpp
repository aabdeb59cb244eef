// The tile browser: its geometry (the top-tile rule, the scrolling rule, the
// thumbnail step), its screen set-up and restore, the grid as display memory
// holds it (thumbnails, the archive boundary, the pay-mark view), the cursor
// and its keys, the moves made from it with their messages, and opening it
// from the edit view.

#include "archive/map_renumbering.h"
#include "archive/tile_archive.h"
#include "archive_builder.h"
#include "browser/browser_geometry.h"
#include "browser/tile_browser.h"
#include "browser/tile_moves.h"
#include "map_fixtures.h"
#include "picture_files.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "status_line.h"
#include "support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace tessery;
using test::Bytes;

namespace {

// ------------------------------------------------------------ geometry

TEST(BrowserGeometry, TheTopTileShowsTheStartInTheSecondRow) {
    struct Case {
        int tile, zoom, top;
    };
    const Case cases[] = {
        {57, 1, 40},     {3, 1, 0},       {9, 1, 0},       {10, 1, 0},      {20, 1, 10},
        {57, 0, 50},     {57, 2, 20},     {19, 2, 0},      {6143, 2, 5904}, {6143, 1, 6084},
        {6143, 0, 6129}, {6000, 2, 5904}, {5900, 2, 5880}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(top_tile_for(c.tile, c.zoom), c.top) << c.tile << " at zoom " << c.zoom;
    }
}

TEST(BrowserGeometry, TheGridScrollsARowAtATimeUntilTheTileShows) {
    struct Case {
        int top, selected, zoom, new_top;
    };
    const Case cases[] = {
        {40, 57, 1, 40},                              // on screen: unchanged
        {40, 99, 1, 40},                              // the last cell
        {40, 100, 1, 50},                             // one below: one row
        {40, 160, 1, 110},                            // a page below: as many rows as it takes
        {40, 39, 1, 30},                              // one above
        {40, 0, 1, 0},                                // up to the first row
        {5, 2, 1, 0},                                 // never below 0
        {6084, 6083, 1, 6074}, {5880, 6143, 2, 5904}, // never above 6144 - per screen
        {6080, 6143, 1, 6084}, {50, 44, 0, 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrolled_top(c.top, c.selected, c.zoom), c.new_top)
            << c.top << " to " << c.selected << " at zoom " << c.zoom;
    }
}

TEST(BrowserGeometry, TilesShrinkByAWholeNumberStep) {
    struct Case {
        int width, height, cell_width, step;
    };
    const Case cases[] = {
        {64, 64, 64, 1}, {65, 10, 64, 2},     {10, 65, 64, 2}, {128, 128, 64, 2}, {129, 1, 64, 3},
        {1, 1, 16, 1},   {1024, 512, 16, 64}, {17, 3, 16, 2},  {200, 100, 32, 7}, {32, 32, 32, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thumbnail_step(c.width, c.height, c.cell_width), c.step)
            << c.width << " by " << c.height << " in " << c.cell_width;
    }
}

// ------------------------------------------------------------ fixture

struct Tile {
    int width          = 0;
    int height         = 0;
    uint32_t attribute = 0;
};

// The colour of pixel (u, v) of tile t: never 0 (the cleared grid) and
// below the interface colours.
uint8_t colour_of(int t, int u, int v) {
    return static_cast<uint8_t>(1 + (t * 7 + u * 3 + v * 5) % 200);
}

// Tile sizes: mostly 4 by 3, some empty, some large.
Tile tile_spec(int t) {
    static const std::map<int, Tile> special = {
        {3, {0, 0}},    {7, {64, 64}}, {8, {65, 10}}, {9, {200, 100}},
        {50, {32, 32}}, {51, {33, 5}}, {60, {0, 0}},  {61, {0, 0}},
    };
    const auto it = special.find(t);
    return it == special.end() ? Tile{4, 3} : it->second;
}

// Archives of 95 tiles: 0 to 94 and 95 to 189.
constexpr int k_archive_tiles = 95;

std::vector<uint8_t> archive_file(int first, int last) {
    Bytes b;
    b.i32(1).i32(1).i32(first).i32(last);
    for (int t = first; t <= last; ++t) {
        b.i16(static_cast<int16_t>(tile_spec(t).width));
    }
    for (int t = first; t <= last; ++t) {
        b.i16(static_cast<int16_t>(tile_spec(t).height));
    }
    for (int t = first; t <= last; ++t) {
        b.u32(tile_spec(t).attribute);
    }
    for (int t = first; t <= last; ++t) {
        for (int u = 0; u < tile_spec(t).width; ++u) {
            for (int v = 0; v < tile_spec(t).height; ++v) {
                b.u8(colour_of(t, u, v));
            }
        }
    }
    return b.data;
}

constexpr uint8_t k_background  = 250;
constexpr uint8_t k_text        = 251;
constexpr uint8_t k_status_back = 252;
constexpr uint8_t k_status_text = 253;
// The first draw of the shared generator (state 1): 16838, low byte 0xC6.
constexpr uint8_t k_first_cursor_colour = 16838 & 0xFF;

// What display memory holds at (x, line) with the browser's lines of 512
// pixels.
uint8_t shown_on_browser_screen(const Editor& ed, int x, int line) {
    const int p = x + 512 * line;
    return ed.vga.plane(p & 3)[p >> 2];
}

struct BrowserFixture : testing::Test {
    test::TempDir dir;
    HeadlessPlatform platform;
    std::unique_ptr<Editor> editor;

    void SetUp() override {
        test::write_file(dir / "tiles000.art", archive_file(0, k_archive_tiles - 1));
        test::write_file(dir / "tiles001.art",
                         archive_file(k_archive_tiles, 2 * k_archive_tiles - 1));
        start();
    }

    void start() {
        platform.set_largest_block(4 * 1048576);
        editor    = std::make_unique<Editor>(platform, dir.str());
        Editor& e = ed();
        graphics_setup(e);
        for (size_t i = 0; i < e.display.font.size(); ++i) {
            e.display.font[i] = static_cast<uint8_t>(i * 73 + 41 + i / 8);
        }
        e.colours.background        = k_background;
        e.colours.text              = k_text;
        e.colours.status_background = k_status_back;
        e.colours.status_text       = k_status_text;
        ASSERT_TRUE(size_tile_pool(e));
        clear_tile_tables(e);
        scan_archives(e);
        load_archive_of_tile(e, 0);
        fill_edit_buffer(e, 0);
        set_up_edit_screen(e);
    }

    Editor& ed() { return *editor; }

    // Runs the browser from `start` on the keys (extended keys as 0 and the
    // scan code); the tile it returns.
    int browse(int start, std::initializer_list<uint8_t> keys) {
        platform.push_keys(keys);
        const int tile = run_tile_browser(ed(), start);
        EXPECT_EQ(platform.keys_left(), 0u);
        return tile;
    }

    // What display memory holds at (x, line) with the browser's lines.
    uint8_t shown(int x, int line) const { return shown_on_browser_screen(*editor, x, line); }

    // Whether cell `cell` shows tile t unscaled at zoom z: every tile pixel
    // on its two lines, then 0 to the right of it and below. The cell's
    // outline (where the cursor frame goes) and its last two columns and
    // lines (where an archive boundary goes) are not looked at.
    ::testing::AssertionResult cell_shows(int cell, int t, int zoom) {
        const GridLayout g = grid_layout(zoom);
        const int x        = (cell % g.columns) * g.cell_width;
        const int y        = (cell / g.columns) * g.cell_height;
        const Tile spec    = tile_spec(t);
        for (int u = 1; u < g.cell_width - 2; ++u) {
            for (int line = 1; line < g.cell_height - 2; ++line) {
                const int v           = line / 2;
                const uint8_t wanted  = u < spec.width && v < spec.height ? colour_of(t, u, v) : 0;
                const uint8_t at_cell = shown(x + u, y + line);
                if (at_cell != wanted) {
                    return ::testing::AssertionFailure()
                           << "cell " << cell << " pixel (" << u << ", line " << line << ") is "
                           << int(at_cell) << ", tile " << t << " has " << int(wanted);
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The pixels of text drawn opaque at (x, line), read from the font bits.
    ::testing::AssertionResult text_at(int x, int line, const std::string& text, uint8_t fg,
                                       uint8_t bg) {
        for (size_t c = 0; c < text.size(); ++c) {
            for (int row = 0; row < 8; ++row) {
                const uint8_t bits = ed().display.font[static_cast<uint8_t>(text[c]) * 8 + row];
                for (int i = 0; i < 8; ++i) {
                    const uint8_t wanted = (bits & (0x80 >> i)) ? fg : bg;
                    const int px         = x + static_cast<int>(c) * 8 + i;
                    if (shown(px, line + row) != wanted) {
                        return ::testing::AssertionFailure()
                               << "\"" << text << "\" at (" << px << ", " << line + row << ")";
                    }
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The browser's status line shows the text and nothing else.
    ::testing::AssertionResult status_shows(const std::string& text) {
        auto r = text_at(0, k_browser_status_row, text, k_status_text, k_status_back);
        if (!r) {
            return r;
        }
        for (int x = 8 * static_cast<int>(text.size()); x < 320; ++x) {
            if (shown(x, k_browser_status_row) != k_status_back) {
                return ::testing::AssertionFailure() << "status line runs on at " << x;
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// While it lives no file can grow beyond 8192 bytes: archive 0 of the
// fixture (about 27 KB) can be read but not written, archive 1 (under 2 KB)
// both.
struct SavesOfArchiveZeroFail {
    const test::FileSizeLimit limit{8192};
};

// ------------------------------------------------------------ screen

TEST_F(BrowserFixture, TheScreenShowsFourHundredLinesOf512Pixels) {
    browser_screen_setup(ed());
    const Vga& vga = ed().vga;
    EXPECT_EQ(vga.line_compare(), 400);
    EXPECT_EQ(vga.crtc(0x13), 64);
    EXPECT_EQ(vga.crtc(0x09) & 0x1F, 0);
    EXPECT_EQ(vga.start_address(), 0u);
    EXPECT_EQ(vga.attribute(0x13), 0);
    EXPECT_EQ(ed().display.line_width, 512);

    // The monitor shows display line s on scan line s.
    ed().vga.set_plane_mask(0x0F);
    ed().vga.fill(0, 0, 65536);
    put_pixel(ed(), 5, 0, 9);
    put_pixel(ed(), 6, 399, 10);
    put_pixel(ed(), 319, 200, 11);
    const Frame frame = vga.compose();
    EXPECT_EQ(frame.pixels[5], 9);
    EXPECT_EQ(frame.pixels[6 + 320 * 399], 10);
    EXPECT_EQ(frame.pixels[319 + 320 * 200], 11);
    EXPECT_EQ(frame.pixels[5 + 320], 0);

    browser_screen_restore(ed());
    EXPECT_EQ(vga.crtc(0x13), 128);
    EXPECT_EQ(vga.crtc(0x09) & 0x1F, 1);
    EXPECT_EQ(ed().display.line_width, 1024);
    EXPECT_EQ(ed().display.status_row, 8);
    set_up_edit_screen(ed());
    EXPECT_EQ(vga.line_compare(), 367);
}

TEST_F(BrowserFixture, OpeningOnTile57ShowsTiles40To99WithTheCursorOn57) {
    EXPECT_EQ(browse(57, {key::k_enter}), 57);
    for (int cell = 0; cell < 60; ++cell) {
        const int t = 40 + cell;
        if (t == 50 || t == 51 || t == 57) {
            continue;
        }
        ASSERT_TRUE(cell_shows(cell, t, 1));
    }
    // The frame around cell 17 (x 224, line 64), XORed in the first cursor
    // colour over the tile's pixels and the cleared grid.
    EXPECT_EQ(shown(224, 64), colour_of(57, 0, 0) ^ k_first_cursor_colour);
    EXPECT_EQ(shown(255, 64), k_first_cursor_colour);
    EXPECT_EQ(shown(224, 127), k_first_cursor_colour);
    EXPECT_EQ(shown(255, 100), k_first_cursor_colour);
    EXPECT_EQ(shown(225, 65), colour_of(57, 1, 0));
    EXPECT_EQ(shown(254, 126), 0);
}

TEST_F(BrowserFixture, OpeningOnTile3ShowsTiles0To59) {
    EXPECT_EQ(browse(3, {key::k_esc}), 3);
    for (int cell = 10; cell < 60; ++cell) {
        if (cell != 50 && cell != 51) {
            ASSERT_TRUE(cell_shows(cell, cell, 1));
        }
    }
}

TEST_F(BrowserFixture, ZoomsRecomputeTheTopFromTheSelectedTile) {
    // Right moves to 58; "*" shows 20 tiles a row from 20 on, "/" twice five
    // a row from 50 on.
    EXPECT_EQ(browse(57, {0, key::k_right, '*', key::k_enter}), 58);
    EXPECT_EQ(ed().browser.zoom, 2);
    for (int cell : {0, 1, 19, 20, 37, 69}) {
        EXPECT_TRUE(cell_shows(cell, 20 + cell, 2)) << cell;
    }
    EXPECT_EQ(browse(58, {'/', '/', '/', key::k_enter}), 58);
    EXPECT_EQ(ed().browser.zoom, 0);
    for (int cell : {0, 3, 4, 5, 14}) {
        EXPECT_TRUE(cell_shows(cell, 50 + cell, 0)) << cell;
    }
    // The zoom is kept for the next opening; "*" beyond 2 does nothing.
    EXPECT_EQ(browse(0, {'*', '*', '*', key::k_esc}), 0);
    EXPECT_EQ(ed().browser.zoom, 2);
}

TEST_F(BrowserFixture, TilesLargerThanTheirCellAreShrunk) {
    // Zoom 0: tile 7 (64 by 64) unscaled, tile 8 (65 by 10) with step 2.
    ed().browser.zoom = 0;
    EXPECT_EQ(browse(7, {key::k_esc}), 7);
    const int top = top_tile_for(7, 0);
    ASSERT_EQ(top, 0);
    ASSERT_TRUE(cell_shows(7, 7, 0));
    // Cell 8 is at x 192, line 128.
    for (int j = 1; j < 63; ++j) {
        for (int k = 1; k < 63; ++k) {
            const bool column_drawn = 2 * j < 65;
            uint8_t even            = column_drawn && 2 * k < 10 ? colour_of(8, 2 * j, 2 * k) : 0;
            uint8_t odd = column_drawn && 2 * k + 1 < 10 ? colour_of(8, 2 * j, 2 * k + 1) : 0;
            ASSERT_EQ(shown(192 + j, 128 + 2 * k), even) << j << "," << k;
            ASSERT_EQ(shown(192 + j, 128 + 2 * k + 1), odd) << j << "," << k;
        }
    }
    // Zoom 1: tile 9 (200 by 100) in a 32-pixel cell, step 7: 29 columns,
    // 15 rows on even lines, 14 on odd ones (7k + 3 < 100).
    ed().browser.zoom = 1;
    EXPECT_EQ(browse(9, {key::k_esc}), 9);
    for (int j = 1; j < 31; ++j) {
        for (int line = 1; line < 63; ++line) {
            const int k      = line / 2;
            const int row    = line % 2 == 0 ? 7 * k : 7 * k + 3;
            const bool drawn = 7 * j < 200 && 7 * k < 100 && row < 100;
            ASSERT_EQ(shown(9 * 32 + j, line), drawn ? colour_of(9, 7 * j, row) : 0)
                << j << ", line " << line;
        }
    }
}

TEST_F(BrowserFixture, TheArchiveBoundaryIsAStaircaseInTheTextColour) {
    // From 85 at zoom 1 the top is 70: tile 95, the first of archive 1, is
    // cell 25 at (160, 128).
    EXPECT_EQ(browse(85, {key::k_esc}), 85);
    EXPECT_EQ(shown(158, 130), k_text);
    EXPECT_EQ(shown(159, 189), k_text);
    EXPECT_EQ(shown(157, 130), 0);
    EXPECT_EQ(shown(0, 190), k_text);
    EXPECT_EQ(shown(157, 191), k_text);
    EXPECT_EQ(shown(100, 189), 0);
    EXPECT_EQ(shown(158, 126), k_text);
    EXPECT_EQ(shown(300, 127), k_text);
    EXPECT_EQ(shown(157, 127), 0);
    EXPECT_EQ(shown(300, 125), 0);
    EXPECT_EQ(shown(160, 190), 0);
    // The tiles on both sides are shown from their own archives.
    EXPECT_EQ(shown(129, 128), colour_of(94, 1, 0));
    EXPECT_TRUE(cell_shows(25, 95, 1));
    EXPECT_TRUE(cell_shows(59, 129, 1));
    // After the grid the archive in memory holds the last tile on screen.
    EXPECT_EQ(ed().archives.current, 1);
}

// ------------------------------------------------------------ keys

TEST_F(BrowserFixture, EnterChoosesTheSelectedTileEscTheStart) {
    EXPECT_EQ(browse(57, {0, key::k_right, 0, key::k_right, 0, key::k_down, key::k_esc}), 57);
    EXPECT_EQ(browse(57, {0, key::k_right, 0, key::k_down, key::k_enter}), 68);
    EXPECT_EQ(browse(57, {0, key::k_left, 0, key::k_up, key::k_enter}), 46);
    EXPECT_EQ(browse(57, {0, key::k_pgdn, key::k_enter}), 117);
    EXPECT_EQ(browse(57, {0, key::k_pgup, key::k_enter}), 0);
}

TEST_F(BrowserFixture, TheCursorStopsAtTheEnds) {
    EXPECT_EQ(browse(0, {0, key::k_left, 0, key::k_up, 0, key::k_pgup, key::k_enter}), 0);
    EXPECT_EQ(browse(6143, {0, key::k_right, 0, key::k_down, 0, key::k_pgdn, key::k_enter}), 6143);
    // PgUp and Up on the first row do nothing; PgDn near the end stops at
    // 6143.
    EXPECT_EQ(browse(9, {0, key::k_pgup, 0, key::k_up, key::k_enter}), 9);
    ed().browser.zoom = 2;
    EXPECT_EQ(browse(6000, {0, key::k_pgdn, key::k_enter}), 6143);
    EXPECT_EQ(browse(6124, {0, key::k_down, key::k_enter}), 6124);
    EXPECT_EQ(browse(6123, {0, key::k_down, key::k_enter}), 6143);
}

TEST_F(BrowserFixture, MovingOffTheScreenScrollsTheGrid) {
    // Down from 57 five times at zoom 1: 107 lies a row below the screen,
    // which then starts at 50.
    EXPECT_EQ(browse(57, {0, key::k_down, 0, key::k_down, 0, key::k_down, 0, key::k_down, 0,
                          key::k_down, key::k_enter}),
              107);
    for (int cell : {0, 9, 12, 44}) {
        EXPECT_TRUE(cell_shows(cell, 50 + cell, 1)) << cell;
    }
    // The cursor frame is on 107, cell 57 (x 224, line 320).
    EXPECT_NE(shown(224, 383), 0);
}

TEST_F(BrowserFixture, SpaceTwiceOnOneTileClearsThePick) {
    // The second Space swaps 57 with itself; the pick is gone, so the Space
    // on 58 picks again and nothing is swapped.
    EXPECT_EQ(browse(57, {' ', ' ', 0, key::k_right, ' ', key::k_enter}), 58);
    EXPECT_EQ(ed().tiles.origin[57], 57);
    EXPECT_EQ(ed().tiles.origin[58], 58);
    EXPECT_FALSE(ed().names_changed);
}

TEST_F(BrowserFixture, SpacePicksAndSwapsAndTheGridShowsIt) {
    EXPECT_EQ(browse(52, {' ', 0, key::k_down, ' ', key::k_enter}), 62);
    EXPECT_EQ(ed().tiles.origin[52], 62);
    EXPECT_EQ(ed().tiles.origin[62], 52);
    EXPECT_TRUE(ed().names_changed);
    // Cell 12 (tile 52) shows the old 62 and cell 22 the old 52.
    EXPECT_TRUE(cell_shows(12, 62, 1));
    EXPECT_TRUE(cell_shows(22, 52, 1));
}

TEST_F(BrowserFixture, MarksOneAndTwoThenThreeSwapTheRanges) {
    // Marks on 10 and 12, the cursor on 20: 10 to 12 and 20 to 22 change
    // places. The marks are cleared then: 3 again on 21 does nothing.
    EXPECT_EQ(browse(10, {'1', 0, key::k_right, 0, key::k_right, '2', 0, key::k_down, 0,
                          key::k_left, 0, key::k_left, '3', 0, key::k_right, '3', key::k_enter}),
              21);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(ed().tiles.origin[10 + k], 20 + k);
        EXPECT_EQ(ed().tiles.origin[20 + k], 10 + k);
    }
    EXPECT_TRUE(cell_shows(10, 20, 1));
    EXPECT_TRUE(cell_shows(22, 12, 1));
    // A mark missing: nothing, and the marks are cleared.
    EXPECT_EQ(browse(30, {'1', 0, key::k_right, '3', '2', '3', key::k_enter}), 31);
    EXPECT_EQ(ed().tiles.origin[30], 30);
    EXPECT_EQ(ed().tiles.origin[31], 31);
}

TEST_F(BrowserFixture, ASwapBetweenArchivesIsRefusedAndSaysSo) {
    EXPECT_EQ(browse(94, {' ', 0, key::k_right, ' ', key::k_enter}), 95);
    EXPECT_EQ(ed().tiles.origin[94], 94);
    EXPECT_EQ(ed().tiles.origin[95], 95);
    EXPECT_FALSE(ed().names_changed);
    EXPECT_TRUE(status_shows("Tiles of two archives: no swap"));
}

TEST_F(BrowserFixture, AMoveThatCannotBeSavedIsUndoneAndSaysSo) {
    const SavesOfArchiveZeroFail failing;
    EXPECT_EQ(browse(52, {' ', 0, key::k_down, ' ', key::k_enter}), 62);
    EXPECT_FALSE(tiles_moved(ed().tiles));
    EXPECT_FALSE(ed().names_changed);
    EXPECT_TRUE(cell_shows(12, 52, 1));
    EXPECT_TRUE(status_shows("SAVE UNSUCCESSFUL! Move undone."));
    EXPECT_EQ(browse(52, {0, key::k_insert, key::k_enter}), 52);
    EXPECT_FALSE(tiles_moved(ed().tiles));
    EXPECT_TRUE(status_shows("SAVE UNSUCCESSFUL! Move undone."));
}

TEST_F(BrowserFixture, InsertAndDeleteMoveTheTilesAfterTheCursor) {
    EXPECT_EQ(browse(52, {0, key::k_insert, key::k_enter}), 52);
    EXPECT_EQ(ed().tiles.width[52], 0);
    EXPECT_EQ(ed().tiles.origin[53], 52);
    EXPECT_TRUE(cell_shows(13, 52, 1));
    EXPECT_TRUE(ed().header_refresh == false);
    EXPECT_EQ(browse(52, {0, key::k_delete, 0, key::k_delete, key::k_enter}), 52);
    EXPECT_EQ(ed().tiles.origin[52], 53);
    EXPECT_EQ(ed().tiles.origin[94], 95);
    EXPECT_TRUE(cell_shows(12, 53, 1));
}

TEST_F(BrowserFixture, PayMarkViewMarksCountsAndDeletes) {
    test::write_file(dir / "A.MAP", test::small_map(60, 60, 61, 61, 52));
    // Alt-R on, Space marks 60 (an empty tile) and 61, Right moves between.
    EXPECT_EQ(browse(60, {0, key::k_alt_r, ' ', 0, key::k_right, ' ', key::k_enter}), 61);
    EXPECT_TRUE(ed().browser.pay_mark_view);
    EXPECT_EQ(ed().tiles.use_count[60], 2);
    EXPECT_EQ(ed().tiles.use_count[61], 2);
    EXPECT_EQ(ed().tiles.use_count[52], 1);
    EXPECT_TRUE(ed().tiles.attribute[60] & k_pay_mark);
    EXPECT_TRUE(ed().tiles.attribute[61] & k_pay_mark);
    // From 60 the top is 50: tile 60 is cell 10 at (0, 64), a checkerboard
    // of single pixels in the text colour, "Pay" at (5, 93) in the
    // background colour and at (4, 92) in the text colour, and its use
    // count at the corner.
    EXPECT_EQ(shown(20, 110), k_text);
    EXPECT_EQ(shown(21, 110), 0);
    EXPECT_EQ(shown(21, 111), k_text);
    EXPECT_EQ(shown(22, 111), 0);
    EXPECT_EQ(shown(31, 126), 0);
    EXPECT_EQ(shown(31, 127), k_text);
    EXPECT_TRUE(text_at(0, 64, "2", k_text, k_background));
    // Tile 52 (cell 2, unmarked) shows its count over its pixels.
    EXPECT_TRUE(text_at(64, 0, "1", k_text, k_background));
    EXPECT_EQ(shown(70, 20), 0);
    EXPECT_TRUE(text_at(96, 0, "0", k_text, k_background));

    // Alt-D asks; "n" keeps the tiles, "y" deletes the marked ones.
    EXPECT_EQ(browse(61, {0, key::k_alt_d, 'x', 'n', key::k_enter}), 61);
    EXPECT_EQ(ed().tiles.width[62], 4);
    EXPECT_TRUE(ed().tiles.attribute[61] & k_pay_mark);
    EXPECT_EQ(browse(61, {0, key::k_alt_d, 'Y', key::k_enter}), 61);
    EXPECT_EQ(ed().tiles.attribute[61], 0u);
    EXPECT_EQ(ed().tiles.attribute[60], 0u);
    EXPECT_EQ(ed().tiles.width[61], 0);
    EXPECT_EQ(ed().tiles.width[62], 4);
    EXPECT_FALSE(tiles_moved(ed().tiles));

    // Delete in the pay-mark view empties the tile where it stands.
    EXPECT_EQ(browse(62, {0, key::k_delete, 0, key::k_alt_r, key::k_enter}), 62);
    EXPECT_EQ(ed().tiles.width[62], 0);
    EXPECT_EQ(ed().tiles.origin[62], 62);
    EXPECT_FALSE(ed().browser.pay_mark_view);
}

TEST_F(BrowserFixture, AltUGrabsTheMarkedRangeAgain) {
    // A picture whose colours are the editor's own, but for entry 255,
    // which only the picture has: after the re-grab the adapter shows the
    // editor's palette again.
    std::array<uint8_t, 768> palette{};
    for (int c = 0; c < 256; ++c) {
        palette[3 * c]     = static_cast<uint8_t>(c % 64);
        palette[3 * c + 1] = static_cast<uint8_t>(c / 64 * 16 + 3);
        palette[3 * c + 2] = static_cast<uint8_t>((c * 5) % 64);
    }
    ed().palette.rgb = palette;
    auto picture     = [](int x, int y) { return static_cast<uint8_t>((x * 3 + y * 17) % 250); };
    Bytes pcx        = picture_files::pcx_header(16, 12, 15, 11);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (picture(x, y) >= 0xC0) {
                pcx.u8(0xC1);
            }
            pcx.u8(picture(x, y));
        }
    }
    std::array<uint8_t, 768> stored{};
    for (int i = 0; i < 768; ++i) {
        stored[i] = static_cast<uint8_t>(palette[i] << 2);
    }
    stored[765] = stored[766] = stored[767] = 0x84;
    picture_files::pcx_palette(pcx, stored);
    test::write_file(dir / "A.PCX", pcx.data);
    const std::string home = std::filesystem::canonical(dir.path()).string();
    test::write_text(dir / "capfil.txt", "40," + home + "/A.PCX,2,3,4,5\r\n42," + home +
                                             "/A.PCX,0,0,3,1\r\n45," + home + "/A.PCX,1,1,2,2\r\n");

    // Marks on 42 and then 40, in either order; after Alt-U they stay, so
    // 3 on 50 swaps 40 to 42 with 50 to 52.
    EXPECT_EQ(browse(42, {'1', 0, key::k_left, 0, key::k_left, '2', 0, key::k_alt_u, 0, key::k_down,
                          '3', key::k_enter}),
              50);
    auto tile_is = [&](int t, int left, int top, int width, int height) {
        load_archive_of_tile(ed(), t);
        fill_edit_buffer(ed(), t);
        if (ed().edit.width != width || ed().edit.height != height) {
            return false;
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (ed().edit.at(x, y) != picture(left + x, top + y)) {
                    return false;
                }
            }
        }
        return true;
    };
    EXPECT_TRUE(tile_is(50, 2, 3, 4, 5));
    EXPECT_TRUE(tile_is(52, 0, 0, 3, 1));
    EXPECT_EQ(ed().tiles.width[45], 4);
    EXPECT_EQ(ed().tiles.origin[50], 40);
    EXPECT_EQ(ed().vga.dac()[255], (Rgb666{palette[765], palette[766], palette[767]}));
    EXPECT_EQ(ed().fs.current(), ed().fs.home());
}

// ------------------------------------------------------------ opening

TEST_F(BrowserFixture, TheBrowserKeyEditsTheTileChosen) {
    ed().current_tile = 57;
    load_archive_of_tile(ed(), 57);
    fill_edit_buffer(ed(), 57);
    platform.push_keys({0, key::k_right, key::k_enter});
    EXPECT_EQ(open_tile_browser(ed()), KeyUse::consumed);
    EXPECT_EQ(ed().current_tile, 58);
    EXPECT_EQ(ed().edit.width, 4);
    EXPECT_EQ(ed().edit.at(2, 1), colour_of(58, 2, 1));
    EXPECT_EQ(ed().display.line_width, 1024);
    EXPECT_EQ(ed().vga.line_compare(), 367);
}

TEST_F(BrowserFixture, AnEditThatCannotBeStoredKeepsTheBrowserClosed) {
    // Tile 150's archive is not in memory: the store cannot be made.
    ed().current_tile  = 150;
    ed().edit.state    = EditState::edited;
    ed().edit.at(0, 0) = 99;
    platform.push_keys({'y'});
    open_tile_browser(ed());
    EXPECT_EQ(platform.keys_left(), 0u);
    EXPECT_EQ(ed().edit.state, EditState::edited);
    EXPECT_EQ(ed().edit.at(0, 0), 99);
    EXPECT_EQ(ed().display.line_width, 1024);
}

TEST_F(BrowserFixture, AnArchiveThatCannotBeLeftKeepsTheEditor) {
    // A pay mark on tile 5 that cannot be written keeps archive 0 in memory:
    // the grid shows nothing of archive 1's tiles, and choosing 126 stays
    // on tile 5, saying why.
    ed().current_tile = 5;
    const SavesOfArchiveZeroFail failing;
    platform.push_keys({0, key::k_alt_r, ' ', 0, key::k_alt_r});
    platform.push_text("g");
    platform.push_keys({0, key::k_pgdn, 0, key::k_pgdn, 0, key::k_right});
    platform.push_keys({key::k_enter});
    // (The "g" is no browser key.)
    open_tile_browser(ed());
    EXPECT_EQ(platform.keys_left(), 0u);
    EXPECT_EQ(ed().archives.current, 0);
    EXPECT_EQ(ed().current_tile, 5);
    EXPECT_TRUE(ed().archive_changed);
    EXPECT_TRUE(ed().tiles.attribute[5] & k_pay_mark);
    EXPECT_EQ(test::status_line_pixels(ed()),
              test::status_line_showing(ed(), "SAVE UNSUCCESSFUL!"));
}

} // namespace

// ------------------------------------------------------------ scenarios

namespace {

// An archive file read back by the format's own description.
struct StoredArchive {
    int32_t count_word = 0;
    int32_t first      = 0;
    int32_t last       = 0;
    std::vector<int16_t> width, height;
    std::vector<uint32_t> attribute;
    std::vector<std::vector<uint8_t>> pixels; // column by column, per tile

    explicit StoredArchive(const std::vector<uint8_t>& b) {
        auto i32 = [&](size_t o) {
            return static_cast<int32_t>(b[o] | b[o + 1] << 8 | b[o + 2] << 16 |
                                        static_cast<uint32_t>(b[o + 3]) << 24);
        };
        auto i16    = [&](size_t o) { return static_cast<int16_t>(b[o] | b[o + 1] << 8); };
        count_word  = i32(4);
        first       = i32(8);
        last        = i32(12);
        const int n = last - first + 1;
        size_t at   = 16 + 8 * static_cast<size_t>(n);
        for (int i = 0; i < n; ++i) {
            width.push_back(i16(16 + 2 * i));
            height.push_back(i16(16 + 2 * n + 2 * i));
            attribute.push_back(static_cast<uint32_t>(i32(16 + 4 * n + 4 * i)));
            const size_t bytes =
                width.back() > 0 && height.back() > 0 ? size_t(width.back()) * height.back() : 0;
            pixels.emplace_back(b.begin() + at, b.begin() + at + bytes);
            at += bytes;
        }
    }
    std::vector<uint8_t> bytes() const {
        Bytes b;
        b.i32(1).i32(count_word).i32(first).i32(last);
        for (int16_t w : width) {
            b.i16(w);
        }
        for (int16_t h : height) {
            b.i16(h);
        }
        for (uint32_t a : attribute) {
            b.u32(a);
        }
        for (const auto& p : pixels) {
            b.append(p);
        }
        return b.data;
    }
    // The tile count word a save computes when only this archive was ever
    // loaded: one more than its highest tile of 2 pixels or more (below
    // 4096).
    int32_t own_count_word() const {
        for (int t = std::min(last, 4095); t >= first; --t) {
            if (width[t - first] >= 2 || height[t - first] >= 2) {
                return t + 1;
            }
        }
        return 1;
    }
    void swap_tiles(int p, int q) {
        std::swap(width[p - first], width[q - first]);
        std::swap(height[p - first], height[q - first]);
        std::swap(attribute[p - first], attribute[q - first]);
        std::swap(pixels[p - first], pixels[q - first]);
    }
    // What the grid shows at (u, line) of the cell of tile t, cell width cw.
    uint8_t thumbnail_pixel(int t, int u, int line, int cw) const {
        const int w = width[t - first];
        const int h = height[t - first];
        if (w <= 0 || h <= 0) {
            return 0;
        }
        const int s = w <= cw && h <= cw ? 1 : (cw - 1 + std::max(w, h)) / cw;
        const int k = line / 2;
        const int x = u * s;
        const int y = line % 2 == 0 ? k * s : k * s + s / 2;
        if (x >= w || k * s >= h || y >= h) {
            return 0;
        }
        return pixels[t - first][static_cast<size_t>(x) * h + y];
    }
};

// names.h as the demo wrote it, with the tile numbers of its lines mapped
// through `renumber` and the lines in tile order again.
template <typename Renumber>
std::string names_renumbered(const std::string& original, Renumber renumber) {
    std::istringstream in(original);
    std::string line;
    std::getline(in, line);
    std::string text = line + "\n";
    std::map<int, std::string> names;
    while (std::getline(in, line)) {
        line.pop_back(); // the CR
        const size_t blank                                 = line.rfind(' ');
        names[renumber(std::stoi(line.substr(blank + 1)))] = line.substr(0, blank);
    }
    for (const auto& [tile, define] : names) {
        text += define + " " + std::to_string(tile) + "\r\n";
    }
    return text;
}

std::string text_of(const std::filesystem::path& path) {
    const auto bytes = test::read_file(path);
    return {bytes.begin(), bytes.end()};
}

// The demo art with two small maps of our own, which refer to tiles 10 and
// 20 among others.
struct Scenario {
    test::TempDir dir;
    std::vector<uint8_t> archive0, archive1;
    std::string names;
    Scenario() {
        test::make_demo_art(dir.path());
        std::filesystem::remove(dir / "DEMO.MAP");
        std::filesystem::remove(dir / "BLOCKS.MAP");
        test::write_file(dir / "A.MAP", test::small_map(10, 20, 30, 10, 20));
        test::write_file(dir / "blocks.map", test::one_block_map(20, 10, 5));
        archive0 = test::read_file(dir / "tiles000.art");
        archive1 = test::read_file(dir / "tiles001.art");
        names    = text_of(dir / "names.h");
    }
};

// Opens the browser on tile 0 (zoom 1, ten tiles a row), picks 10, swaps it
// with 20 and edits tile 20; then quits and answers the map question.
constexpr const char* k_swap_10_and_20 = "Space \"v\" Down Space Down Space Enter Esc \"y\" ";

TEST(BrowserScenario, SwappingTenAndTwentyRenumbersTheMaps) {
    Scenario s;
    const auto r = test::run_script(s.dir.path(), std::string(k_swap_10_and_20) + "\"y\"");
    ASSERT_EQ(r.status, 0) << r.err;

    StoredArchive expected(s.archive0);
    expected.swap_tiles(10, 20);
    expected.count_word = expected.own_count_word();
    EXPECT_EQ(test::read_file(s.dir / "tiles000.art"), expected.bytes());
    EXPECT_EQ(test::read_file(s.dir / "tiles001.art"), s.archive1);

    // PULSE, tile 20, is tile 10 now; tile 10 had no name.
    EXPECT_EQ(text_of(s.dir / "names.h"), names_renumbered(s.names, [](int t) {
                  return t == 20 ? 10 : t == 10 ? 20 : t;
              }));
    EXPECT_NE(text_of(s.dir / "names.h").find("#define PULSE 10\r\n#define RING 11\r\n"),
              std::string::npos);
    EXPECT_EQ(test::read_file(s.dir / "A.MAP"), test::small_map(20, 10, 30, 20, 10));
    EXPECT_EQ(test::read_file(s.dir / "blocks.map"), test::one_block_map(10, 20, 5));
    EXPECT_NE(r.out.find("Some tiles have been moved around.\n"
                         "Update tilenum's to *.MAP? (Y/N)\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Updating A.MAP...\n"), std::string::npos);
    EXPECT_NE(r.out.find("Updating blocks.map...\n"), std::string::npos);
    EXPECT_NE(r.out.find("MAPS UPDATED.\nDon't forget to recompile - NAMES.H may have changed!\n"),
              std::string::npos);
}

TEST(BrowserScenario, EscAtTheMapQuestionLeavesTheMaps) {
    Scenario s;
    const auto r = test::run_script(s.dir.path(), std::string(k_swap_10_and_20) + "Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("MAPS NOT UPDATED.\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Updating A.MAP"), std::string::npos);
    EXPECT_EQ(test::read_file(s.dir / "A.MAP"), test::small_map(10, 20, 30, 10, 20));
    EXPECT_EQ(test::read_file(s.dir / "blocks.map"), test::one_block_map(20, 10, 5));
    // The names went with the tiles whatever the answer.
    EXPECT_EQ(text_of(s.dir / "names.h"), names_renumbered(s.names, [](int t) {
                  return t == 20 ? 10 : t == 10 ? 20 : t;
              }));
    // The swap itself was written at once.
    StoredArchive expected(s.archive0);
    expected.swap_tiles(10, 20);
    expected.count_word = expected.own_count_word();
    EXPECT_EQ(test::read_file(s.dir / "tiles000.art"), expected.bytes());
}

TEST(BrowserScenario, APayMarkIsKeptInTheArchiveAndMovesNothing) {
    // Alt-R and Space on tile 0 mark it; Enter, and the quit writes the
    // archive. No tile moved, so there is no map question.
    Scenario s;
    const auto r = test::run_script(s.dir.path(), "Space \"v\" Alt-R Space Enter Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    StoredArchive expected(s.archive0);
    expected.attribute[0] ^= 0x80000000u;
    expected.count_word = expected.own_count_word();
    EXPECT_EQ(test::read_file(s.dir / "tiles000.art"), expected.bytes());
    EXPECT_EQ(r.out.find("Some tiles have been moved around."), std::string::npos);
    EXPECT_EQ(test::read_file(s.dir / "A.MAP"), test::small_map(10, 20, 30, 10, 20));
    EXPECT_EQ(text_of(s.dir / "names.h"), s.names);
}

TEST(BrowserScenario, TheCursorFrameBlinksInNewColoursWhileNoKeyComes) {
    // The shots are taken at key polls, when the frame is drawn: right after
    // opening and after a wait, during which the frame was erased and drawn
    // again in new colours on every other retrace.
    Scenario s;
    const auto r =
        test::run_script(s.dir.path(), "Space \"v\" shot:first wait:30 shot:later Esc Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    const test::Shot first = test::read_shot(s.dir / "shots" / "first.png");
    const test::Shot later = test::read_shot(s.dir / "shots" / "later.png");
    const StoredArchive stored(s.archive0);
    // The frame of tile 0's cell: its outline XORs one colour into the grid.
    auto frame_colour = [&](const test::Shot& shot) {
        std::set<int> colours;
        for (const auto& [u, line] :
             {std::pair{0, 0}, {31, 0}, {0, 63}, {31, 63}, {15, 0}, {0, 30}}) {
            colours.insert(shot.at(u, line) ^ stored.thumbnail_pixel(0, u, line, 32));
        }
        EXPECT_EQ(colours.size(), 1u);
        return *colours.begin();
    };
    EXPECT_EQ(frame_colour(first), k_first_cursor_colour);
    EXPECT_NE(frame_colour(later), k_first_cursor_colour);
    // Inside the frame nothing changed.
    for (int u = 1; u < 31; ++u) {
        EXPECT_EQ(first.at(u, 20), later.at(u, 20));
    }
}

TEST(BrowserScenario, TheGridAtEachZoom) {
    Scenario s;
    const auto r = test::run_script(
        s.dir.path(),
        "Space \"v\" shot:zoom1 \"*\" shot:zoom2 \"/\" \"/\" shot:zoom0 Esc Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    const StoredArchive stored(s.archive0);
    struct Case {
        const char* shot;
        int zoom;
    };
    for (const Case c : {Case{"zoom0", 0}, Case{"zoom1", 1}, Case{"zoom2", 2}}) {
        SCOPED_TRACE(c.shot);
        const test::Shot shot = test::read_shot(s.dir / "shots" / (std::string(c.shot) + ".png"));
        ASSERT_EQ(shot.width, 320);
        ASSERT_EQ(shot.height, 400);
        const GridLayout g = grid_layout(c.zoom);
        // The top tile is 0; cell 0 holds the cursor frame.
        int checked = 0;
        for (int cell = 1; cell < g.per_screen; ++cell) {
            const int x = (cell % g.columns) * g.cell_width;
            const int y = (cell / g.columns) * g.cell_height;
            for (int u = 0; u < g.cell_width; ++u) {
                for (int line = 0; line < g.cell_height; ++line) {
                    ASSERT_EQ(shot.at(x + u, y + line),
                              stored.thumbnail_pixel(cell, u, line, g.cell_width))
                        << "tile " << cell << " at (" << u << ", line " << line << ")";
                    checked += shot.at(x + u, y + line) != 0;
                }
            }
        }
        EXPECT_GT(checked, 0);
        // Nothing below the grid.
        for (int line = 384; line < 400; ++line) {
            EXPECT_EQ(shot.at(100, line), 0);
        }
    }
}

} // namespace

// ------------------------------------------------------------ large tiles

namespace {

// Archives of the largest tiles, which the grid reads only as far as their
// thumbnails need when it passes through them: archive 0 holds tiles 0 to 3
// of 1024 by 512; archive 1 tiles 4 to 7, two of 1024 by 512, one of 16 by
// 8 and an empty one; archive 2 tiles 8 to 299, with 8 and `large_in_last`
// more of 1024 by 512 and tile 239 (the last cell of the first page at zoom
// 2) of 300 by 200.
std::vector<std::vector<uint8_t>> large_tile_archive_files(int large_in_last = 0) {
    auto tile = [](int t, int w, int h) {
        test::ArchiveTile a{w, h, 0, {}};
        for (int u = 0; u < w; ++u) {
            for (int v = 0; v < h; ++v) {
                a.columns.push_back(colour_of(t, u, v));
            }
        }
        return a;
    };
    std::map<int, test::ArchiveTile> last = {{8, tile(8, 1024, 512)}, {239, tile(239, 300, 200)}};
    for (int i = 1; i <= large_in_last; ++i) {
        last[8 + i] = tile(8 + i, 1024, 512);
    }
    return {
        test::archive_bytes(0, 3, 1,
                            {{0, tile(0, 1024, 512)},
                             {1, tile(1, 1024, 512)},
                             {2, tile(2, 1024, 512)},
                             {3, tile(3, 1024, 512)}}),
        test::archive_bytes(
            4, 7, 1, {{4, tile(4, 1024, 512)}, {5, tile(5, 1024, 512)}, {6, tile(6, 16, 8)}}),
        test::archive_bytes(8, 299, 1, last),
    };
}

// Those archives in a directory, and an editor there with archive 0 loaded
// and the browser's screen set up.
struct LargeTileArchives {
    test::TempDir dir;
    HeadlessPlatform platform;
    std::unique_ptr<Editor> editor;
    std::vector<std::vector<uint8_t>> files;

    explicit LargeTileArchives(int large_in_last = 0, size_t largest_block = SIZE_MAX)
        : files(large_tile_archive_files(large_in_last)) {
        for (size_t a = 0; a < files.size(); ++a) {
            write(static_cast<int>(a));
        }
        platform.set_largest_block(largest_block);
        editor = std::make_unique<Editor>(platform, dir.str());
        graphics_setup(ed());
        EXPECT_TRUE(size_tile_pool(ed()));
        clear_tile_tables(ed());
        scan_archives(ed());
        load_archive_of_tile(ed(), 0);
        browser_screen_setup(ed());
    }

    Editor& ed() { return *editor; }
    void write(int a) const {
        test::write_file(dir / ("tiles00" + std::to_string(a) + ".art"), files[a]);
    }

    // The pixel area of archive a's file.
    std::vector<uint8_t> pixel_area(int a) const {
        const StoredArchive stored(files[a]);
        std::vector<uint8_t> pixels;
        for (const auto& p : stored.pixels) {
            pixels.insert(pixels.end(), p.begin(), p.end());
        }
        return pixels;
    }

    uint8_t shown(int x, int line) const { return shown_on_browser_screen(*editor, x, line); }

    // Whether cell `cell` of the grid from `top` at the editor's zoom shows
    // tile top + cell of archive a as `stored` holds it, inside the lines
    // and columns an archive boundary may cross.
    ::testing::AssertionResult cell_shows(int top, int cell, const StoredArchive& stored) {
        const GridLayout g = grid_layout(ed().browser.zoom);
        const int t        = top + cell;
        const int x        = (cell % g.columns) * g.cell_width;
        const int y        = (cell / g.columns) * g.cell_height;
        for (int u = 0; u < g.cell_width - 2; ++u) {
            for (int line = 0; line < g.cell_height - 2; ++line) {
                const uint8_t wanted = stored.thumbnail_pixel(t, u, line, g.cell_width);
                if (shown(x + u, y + line) != wanted) {
                    return ::testing::AssertionFailure()
                           << "tile " << t << " at (" << u << ", line " << line << ") shows "
                           << int(shown(x + u, y + line)) << ", not " << int(wanted);
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// The bytes this process has had from read calls so far.
uint64_t bytes_read_so_far() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

TEST(BrowserLargeTiles, TheGridShowsEveryThumbnailAndEndsWithItsLastArchiveWhole) {
    struct Case {
        int zoom, top;
    };
    // At zoom 2 the columns of a tile of 1024 by 512 are read one by one; at
    // zoom 0 each of its two tiles on the page is read whole.
    for (const Case c : {Case{2, 0}, Case{0, 2}, Case{1, 0}}) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom));
        LargeTileArchives art;
        Editor& ed            = art.ed();
        ed.browser.zoom       = c.zoom;
        const uint64_t before = bytes_read_so_far();
        draw_browser_grid(ed, c.top);
        const uint64_t read = bytes_read_so_far() - before;

        const GridLayout g                      = grid_layout(c.zoom);
        const std::vector<StoredArchive> stored = {
            StoredArchive(art.files[0]), StoredArchive(art.files[1]), StoredArchive(art.files[2])};
        for (int cell = 0; cell < g.per_screen; ++cell) {
            const int t = c.top + cell;
            ASSERT_TRUE(art.cell_shows(c.top, cell, stored[t < 4 ? 0 : t < 8 ? 1 : 2]));
        }
        // The pool holds the archive of the last cell, as read from its file.
        EXPECT_EQ(ed.archives.current, 2);
        ASSERT_EQ(ed.pool.used, art.pixel_area(2).size());
        EXPECT_TRUE(
            std::equal(ed.pool.start(), ed.pool.start() + ed.pool.used, art.pixel_area(2).begin()));
        EXPECT_EQ(ed.tiles.width[239], 300);
        EXPECT_EQ(ed.tiles.pixel_position[239], 1024u * 512);
        EXPECT_FALSE(ed.archives.damaged[0] || ed.archives.damaged[1] || ed.archives.damaged[2]);
        if (c.zoom == 2) {
            // Of archives 0 and 1 only a thirty-second of each large tile.
            EXPECT_LT(read, art.files[2].size() + art.files[0].size() / 4);
        }
    }
}

TEST(BrowserLargeTiles, APixelAreaCutShortShowsTransparentPastItsEnd) {
    // Archive 1's file ends 100 columns and 37 pixels into tile 5: its
    // columns from there on, and all of tile 6, are transparent, as a load
    // makes them; the archive is damaged and never written over.
    LargeTileArchives art;
    const size_t tables = 16 + 8 * 4;
    const size_t cut    = tables + 1024 * 512 + 100 * 512 + 37;
    std::vector<uint8_t> damaged(art.files[1].begin(), art.files[1].begin() + cut);
    test::write_file(art.dir / "tiles001.art", damaged);
    Editor& ed      = art.ed();
    ed.browser.zoom = 2;
    draw_browser_grid(ed, 0);

    StoredArchive shown(art.files[1]);
    for (size_t i = 0; i < shown.pixels[1].size(); ++i) {
        if (tables + 1024 * 512 + i >= cut) {
            shown.pixels[1][i] = k_transparent;
        }
    }
    std::fill(shown.pixels[2].begin(), shown.pixels[2].end(), k_transparent);
    for (int cell = 4; cell < 8; ++cell) {
        EXPECT_TRUE(art.cell_shows(0, cell, shown));
    }
    EXPECT_TRUE(ed.archives.damaged[1]);
    EXPECT_FALSE(ed.archives.damaged[2]);
    EXPECT_EQ(ed.archives.current, 2);
}

TEST(BrowserLargeTiles, AnArchiveTheGridCannotLeaveIsReadWhole) {
    // A pool of 2.5 MB and the tile memory: archive 2, with six tiles of
    // 1024 by 512 (3 MB), does not fit, so the grid stays in archive 1,
    // whose pixel area is then read into the pool; no tile after 7 shows.
    LargeTileArchives art(5, 3 * 1048576);
    Editor& ed      = art.ed();
    ed.browser.zoom = 2;
    draw_browser_grid(ed, 0);
    EXPECT_EQ(ed.archives.current, 1);
    EXPECT_EQ(ed.archives.refusal, "tiles002.art does not fit");
    ASSERT_EQ(ed.pool.used, art.pixel_area(1).size());
    EXPECT_TRUE(
        std::equal(ed.pool.start(), ed.pool.start() + ed.pool.used, art.pixel_area(1).begin()));
    const StoredArchive stored(art.files[1]);
    for (int cell = 4; cell < 8; ++cell) {
        EXPECT_TRUE(art.cell_shows(0, cell, stored));
    }
    for (int line = 0; line < 30; ++line) {
        EXPECT_EQ(art.shown(8 * 16 + 5, line), 0);
    }
}

TEST(BrowserLargeTiles, AFileCutShortAfterTheGridPassedIntoItIsDamaged) {
    // A passage leaves archive 1's pixel area in its file, which is cut
    // before the passage finishes and reads it. What the end no longer holds
    // is transparent and the archive is damaged, so that no save writes over
    // it.
    LargeTileArchives art;
    Editor& ed      = art.ed();
    ed.browser.zoom = 2;
    ArchivePassage passage(ed, [](int) { return true; });
    ASSERT_EQ(passage.load_archive_of_tile(4), 0);
    ASSERT_FALSE(ed.archives.damaged[1]);
    const size_t cut = 16 + 8 * 4 + 1000;
    test::write_file(art.dir / "tiles001.art",
                     std::vector<uint8_t>(art.files[1].begin(), art.files[1].begin() + cut));
    passage.finish();
    EXPECT_TRUE(ed.archives.damaged[1]);
    const std::vector<uint8_t> area = art.pixel_area(1);
    EXPECT_TRUE(std::equal(ed.pool.start(), ed.pool.start() + 1000, area.begin()));
    EXPECT_TRUE(std::all_of(ed.pool.start() + 1000, ed.pool.start() + ed.pool.used,
                            [](uint8_t b) { return b == k_transparent; }));
}

} // namespace

namespace {

TEST(BrowserScenario, ATileChosenInAnArchiveTheGridPassedThroughIsEditedAndSaved) {
    // The demo art with the large-tile archives in place of its own. At zoom
    // 2 the grid passes through archives 0 and 1 and ends in archive 2;
    // tile 5, in archive 1, is chosen, made 32 by 32 and saved at the quit.
    test::TempDir dir;
    test::make_demo_art(dir.path());
    const std::vector<std::vector<uint8_t>> files = large_tile_archive_files();
    for (int a = 0; a < 3; ++a) {
        test::write_file(dir / ("tiles00" + std::to_string(a) + ".art"), files[a]);
    }
    const auto r = test::run_script(
        dir.path(),
        "Space \"v\" \"*\" shot:grid Right Right Right Right Right Enter Alt-2 Esc \"y\" \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;

    const test::Shot shot                   = test::read_shot(dir / "shots" / "grid.png");
    const std::vector<StoredArchive> stored = {StoredArchive(files[0]), StoredArchive(files[1]),
                                               StoredArchive(files[2])};
    // Cell 0 holds the cursor frame; inside the others, away from the
    // archive boundaries' staircases, every pixel of the thumbnails.
    for (int cell : {1, 2, 3, 4, 5, 6, 8, 239}) {
        const int x                  = (cell % 20) * 16;
        const int y                  = (cell / 20) * 32;
        const StoredArchive& archive = stored[cell < 4 ? 0 : cell < 8 ? 1 : 2];
        for (int u = 0; u < 14; ++u) {
            for (int line = 0; line < 30; ++line) {
                ASSERT_EQ(shot.at(x + u, y + line), archive.thumbnail_pixel(cell, u, line, 16))
                    << "tile " << cell << " at (" << u << ", line " << line << ")";
            }
        }
    }

    // Tile 5 keeps its top-left 32 by 32 pixels; its archive's tile count
    // word counts tile 239, whose size the grid's pass through archive 2
    // read. The other archives are as they were.
    StoredArchive expected(files[1]);
    expected.width[1]  = 32;
    expected.height[1] = 32;
    expected.pixels[1].clear();
    for (int u = 0; u < 32; ++u) {
        for (int v = 0; v < 32; ++v) {
            expected.pixels[1].push_back(colour_of(5, u, v));
        }
    }
    expected.count_word = 240;
    EXPECT_EQ(test::read_file(dir / "tiles001.art"), expected.bytes());
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), files[0]);
    EXPECT_EQ(test::read_file(dir / "tiles002.art"), files[2]);
}

} // namespace
