// The painter's keys: cursor and colour, painting and trail mode, shade and
// ramp steps, speckle and the tile memory.

#include "app/key_dispatch.h"
#include "archive_builder.h"
#include "edit/pixel_commands.h"
#include "edit/size_commands.h"
#include "editor_fixture.h"
#include "import/tile_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace tessery;
using test::EditorFixture;

namespace {

constexpr uint8_t k_shift_left  = key::k_left_shift;
constexpr uint8_t k_shift_right = key::k_right_shift;

TEST(ShadeSteps, StepEachIndexAlongItsRampOrAcrossRamps) {
    struct Case {
        uint8_t index;
        ShadeStep step;
        uint8_t result;
    };
    const Case cases[] = {
        {240, ShadeStep::ramp_after, 16},   // ramp 7 goes round to ramp 0
        {5, ShadeStep::ramp_before, 229},   // ramp 0 goes round to ramp 7
        {64, ShadeStep::darker_shade, 64},  // shade 0 of ramp 2 stops
        {95, ShadeStep::lighter_shade, 95}, // shade 31 of ramp 2 stops
        {65, ShadeStep::darker_shade, 64},
        {94, ShadeStep::lighter_shade, 95},
        {96, ShadeStep::darker_shade, 96},  // shade 0 of ramp 3, not 95
        {31, ShadeStep::lighter_shade, 31}, // shade 31 of ramp 0, not 32
        {100, ShadeStep::ramp_after, 132},
        {100, ShadeStep::ramp_before, 68},
        // Transparency is an index like any other: ramp 7, shade 31.
        {255, ShadeStep::darker_shade, 254},
        {255, ShadeStep::lighter_shade, 255},
        {255, ShadeStep::ramp_before, 223},
        {255, ShadeStep::ramp_after, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(step_index(c.index, c.step), c.result) << int(c.index) << " step " << int(c.step);
    }
}

TEST(ShadeSteps, VisitFromTheCursorTowardTheFirstPoint) {
    using Visits = std::vector<std::pair<int, int>>;
    struct Case {
        Point cursor;
        Point first;
        Visits visits;
    };
    const Case cases[] = {
        {{5, 7}, {3, 8}, {{5, 7}, {5, 8}, {4, 7}, {4, 8}, {3, 7}, {3, 8}}},
        {{3, 8}, {5, 7}, {{3, 8}, {3, 7}, {4, 8}, {4, 7}, {5, 8}, {5, 7}}},
        {{2, 2}, {2, 2}, {{2, 2}}},
        // Clipped to the edit buffer, not to the tile: a cursor left at -1
        // by an empty tile reaches no further than column and row 0.
        {{-1, -1}, {1, 0}, {{0, 0}, {1, 0}}},
        {{1023, 510}, {1025, 513}, {{1023, 510}, {1023, 511}}},
    };
    for (const Case& c : cases) {
        Visits visits;
        visit_marked_rectangle(c.cursor, c.first, [&](int x, int y) { visits.push_back({x, y}); });
        EXPECT_EQ(visits, c.visits) << c.cursor.x << "," << c.cursor.y;
    }
}

TEST(ShadeSteps, KeysChangeExactlyTheMarkedRectangle) {
    struct Case {
        uint8_t key;
        ShadeStep step;
    };
    const Case cases[] = {{',', ShadeStep::darker_shade},
                          {'.', ShadeStep::lighter_shade},
                          {'<', ShadeStep::ramp_before},
                          {'>', ShadeStep::ramp_after}};
    for (const Case& c : cases) {
        EditorFixture p(6, 5);
        p.cursor(4, 1);
        p.ed.tools.first_x                = 2;
        p.ed.tools.first_y                = 3;
        const std::vector<uint8_t> before = p.ed.edit.pixels;
        p.keys({c.key});
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const uint8_t old = before[x + 1024 * y];
                const bool marked = x >= 2 && x <= 4 && y >= 1 && y <= 3;
                EXPECT_EQ(p.pixel(x, y), marked ? step_index(old, c.step) : old)
                    << char(c.key) << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(p.ed.edit.state, EditState::edited);
        // The edit view was redrawn, which clears the status line.
        EXPECT_STATUS(p.ed, "");
    }
}

TEST(ShadeSteps, RectangleFromALargerTileReachesBeyondTheTile) {
    EditorFixture p(4, 3);
    p.cursor(1, 1);
    p.ed.tools.first_x = 6;
    p.ed.tools.first_y = 1;
    p.keys({','});
    EXPECT_EQ(p.pixel(1, 1), 5); // 6 less one
    EXPECT_EQ(p.pixel(3, 1), 7);
    // Beyond the tile the buffer's transparency was stepped too, unseen.
    EXPECT_EQ(p.pixel(6, 1), 254);
    EXPECT_EQ(p.pixel(7, 1), 255);
    EXPECT_EQ(p.pixel(1, 2), 10);
}

TEST(Cursor, ArrowsMoveWithinTheTileAndStopAtItsEdges) {
    struct Case {
        Point from;
        uint8_t arrow;
        Point to;
    };
    const Case cases[] = {
        {{2, 1}, key::k_left, {1, 1}},  {{0, 1}, key::k_left, {0, 1}},
        {{2, 1}, key::k_right, {3, 1}}, {{4, 1}, key::k_right, {4, 1}},
        {{2, 1}, key::k_up, {2, 0}},    {{2, 0}, key::k_up, {2, 0}},
        {{2, 1}, key::k_down, {2, 2}},  {{2, 2}, key::k_down, {2, 2}},
    };
    for (const Case& c : cases) {
        EditorFixture p(5, 3);
        p.cursor(c.from.x, c.from.y);
        p.keys({0, c.arrow});
        EXPECT_EQ((Point{p.ed.view.cursor_x, p.ed.view.cursor_y}), c.to)
            << "arrow " << int(c.arrow) << " from " << c.from.x << "," << c.from.y;
        EXPECT_EQ(p.ed.current_colour, 0);
        EXPECT_EQ(p.ed.edit.state, EditState::clean);
    }
}

TEST(Cursor, LeavingAPixelShowsItAgainAndTheCursorMarksTheNewOne) {
    EditorFixture p(5, 3);
    p.cursor(2, 1);
    set_up_edit_screen(p.ed);
    const TileOrigin o = tile_origin(p.ed, 0);
    // Pixel (2, 1) is 8, (3, 1) is 9; the cursor shows a pixel plus 16.
    EXPECT_EQ(get_pixel(p.ed, o.ox + 2, 16 + o.oy + 1), 8 + 16);
    p.keys({0, key::k_right});
    EXPECT_EQ(get_pixel(p.ed, o.ox + 2, 16 + o.oy + 1), 8);
    EXPECT_EQ(get_pixel(p.ed, o.ox + 3, 16 + o.oy + 1), 9 + 16);
}

TEST(Colour, ShiftArrowsStepTheColourWithoutWrapping) {
    struct Case {
        uint8_t from;
        uint8_t arrow;
        uint8_t to;
    };
    const Case cases[] = {
        {100, key::k_left, 99},   {0, key::k_left, 0},      {32, key::k_left, 31},
        {100, key::k_right, 101}, {255, key::k_right, 255}, {31, key::k_right, 32},
        {100, key::k_up, 68},     {32, key::k_up, 0},       {31, key::k_up, 31},
        {100, key::k_down, 132},  {223, key::k_down, 255},  {224, key::k_down, 224},
    };
    for (uint8_t shift : {k_shift_left, k_shift_right}) {
        for (const Case& c : cases) {
            EditorFixture p(5, 3);
            p.ed.current_colour = c.from;
            p.platform.set_shift(shift);
            p.keys({0, c.arrow});
            EXPECT_EQ(p.ed.current_colour, c.to)
                << int(c.from) << " arrow " << int(c.arrow) << " shift " << int(shift);
            // The cursor stays where it was.
            EXPECT_EQ((Point{p.ed.view.cursor_x, p.ed.view.cursor_y}), (Point{2, 1}));
        }
    }
}

TEST(Colour, MarkerMovesWithTheColour) {
    EditorFixture p(5, 3);
    p.ed.current_colour = 33;
    show_colour_marker(p.ed);
    p.platform.set_shift(k_shift_left);
    p.keys({0, key::k_down});
    ASSERT_EQ(p.ed.current_colour, 65);
    // Colour c's marker is the middle column of its block in the strip.
    EXPECT_EQ(get_pixel(p.ed, 228, 2), 33);
    EXPECT_EQ(get_pixel(p.ed, 228, 3), 33);
    EXPECT_EQ(get_pixel(p.ed, 228, 4), 65 + 16);
    EXPECT_EQ(get_pixel(p.ed, 228, 5), 65 + 16);
}

TEST(Colour, BackspaceTabAndSpace) {
    EditorFixture p(5, 3);
    p.ed.current_colour = 40;
    p.cursor(3, 2);
    // Backspace chooses transparency and Space paints it; Tab on another
    // pixel takes that pixel's colour.
    p.keys({key::k_backspace, ' ', 0, key::k_left, key::k_tab});
    EXPECT_EQ(p.pixel(3, 2), 255);
    EXPECT_EQ(p.ed.current_colour, 13); // pixel (2, 2)
    EXPECT_EQ(p.ed.edit.state, EditState::edited);
    EXPECT_STATUS(p.ed, "Current color updated");
}

TEST(Cursor, BackslashCentresAndBarReportsThePlace) {
    struct Case {
        int width;
        int height;
        Point centre;
        const char* report;
    };
    const Case cases[] = {
        {5, 3, {2, 1}, "Coordinates: (2,1)"},
        {8, 12, {4, 6}, "Coordinates: (4,6)"},
        {1, 1, {0, 0}, "Coordinates: (0,0)"},
    };
    for (const Case& c : cases) {
        EditorFixture p(c.width, c.height);
        p.cursor(0, c.height - 1);
        p.keys({'\\', '|'});
        EXPECT_EQ((Point{p.ed.view.cursor_x, p.ed.view.cursor_y}), c.centre) << c.report;
        EXPECT_STATUS(p.ed, c.report);
        EXPECT_EQ(p.ed.edit.state, EditState::clean);
    }
}

TEST(TrailMode, TSwitchesItAndReports) {
    EditorFixture p(5, 3);
    p.ed.current_colour = 77;
    p.keys({'t'});
    EXPECT_TRUE(p.ed.trail_mode);
    EXPECT_EQ(p.pixel(2, 1), 77);
    EXPECT_STATUS(p.ed, "Trail ON");
    p.cursor(0, 0);
    p.keys({'T'});
    EXPECT_FALSE(p.ed.trail_mode);
    EXPECT_EQ(p.pixel(0, 0), 77);
    EXPECT_STATUS(p.ed, "Trail OFF");
}

TEST(TrailMode, PaintsAfterTheArrowMovedAndBeforeTheKeysCommand) {
    EditorFixture p(5, 3);
    p.ed.current_colour = 77;
    // t paints (2, 1); Right moves to (3, 1) and then paints there; with
    // Backspace the paint comes first, in 77, and then the colour becomes
    // 255; Left moves back to (2, 1) and paints it transparent.
    p.keys({'t', 0, key::k_right, key::k_backspace, 0, key::k_left});
    EXPECT_EQ(p.pixel(3, 1), 77);
    EXPECT_EQ(p.pixel(2, 1), 255);
    EXPECT_EQ(p.pixel(1, 1), 7);
    EXPECT_EQ(p.pixel(4, 1), 10);
}

TEST(TrailMode, TabFindsTheColourItJustPainted) {
    EditorFixture p(5, 3);
    p.ed.current_colour = 77;
    p.keys({'t', 0, key::k_down, key::k_tab});
    EXPECT_EQ(p.pixel(2, 2), 77);
    EXPECT_EQ(p.ed.current_colour, 77);
}

TEST(TrailMode, EveryKeyPaintsEvenOnesNoCommandOwns) {
    EditorFixture p(5, 3);
    p.ed.current_colour = 77;
    p.ed.trail_mode     = true;
    p.keys({'z'});
    EXPECT_EQ(p.pixel(2, 1), 77);
    EXPECT_EQ(p.ed.edit.state, EditState::edited);
}

TEST(Dispatch, ArrowScanCodesAreNotTheirLetters) {
    // Right (0x4D) is the code of "M" and Down (0x50) that of "P".
    EditorFixture p(5, 3);
    uint8_t* memory = p.ed.pool.tile_memory();
    ASSERT_NE(memory, nullptr);
    memory[0] = 200;
    p.keys({0, key::k_right, 0, key::k_down});
    EXPECT_EQ(memory[0], 200);
    EXPECT_EQ(p.pixel(0, 0), 1);
    EXPECT_EQ((Point{p.ed.view.cursor_x, p.ed.view.cursor_y}), (Point{3, 2}));
    EXPECT_EQ(p.ed.edit.state, EditState::clean);
}

TEST(Dispatch, PainterAndSizeKeysInTheirOrder) {
    // Each half of the table is tried top to bottom. The paint of trail
    // mode must come after the tile capture keys and t and before every
    // other ordinary command.
    struct Row {
        bool extended;
        std::vector<uint8_t> codes;
        Command run;
    };
    const Row rows[] = {
        {true, {0x4B}, arrow_left},
        {true, {0x4D}, arrow_right},
        {true, {0x48}, arrow_up},
        {true, {0x50}, arrow_down},
        {true, {0x53}, empty_tile},
        {true, {0x79}, make_tile_32},
        {false, {0x62, 0x42}, capture_command},
        {false, {0x74, 0x54}, switch_trail_mode},
        {false, {0x20}, paint_under_cursor},
        {false, {0x5C}, cursor_to_centre},
        {false, {0x7C}, report_coordinates},
        {false, {0x08}, choose_transparent},
        {false, {0x2C}, shade_darker},
        {false, {0x2E}, shade_lighter},
        {false, {0x3C}, ramp_before},
        {false, {0x3E}, ramp_after},
        {false, {0x4D, 0x6D}, save_to_tile_memory},
        {false, {0x50, 0x70}, restore_from_tile_memory},
        {false, {0x4A, 0x6A}, speckle_command},
        {false, {0x09}, pick_colour},
        {false, {0x73, 0x53}, set_tile_size},
        {false, {0x6F, 0x4F}, trim_tile},
    };
    const auto table = key_dispatch_table();
    size_t previous  = 0;
    for (const Row& row : rows) {
        const auto it = std::find_if(table.begin(), table.end(), [&](const KeyCommand& b) {
            return b.run == row.run && b.codes.extended() == row.extended;
        });
        ASSERT_NE(it, table.end()) << row.codes.size();
        const auto index = static_cast<size_t>(it - table.begin());
        EXPECT_EQ(it->codes.count, static_cast<int>(row.codes.size())) << it->keys;
        EXPECT_GT(it->codes.first, it->codes.last) << it->keys << " fires on a range";
        for (uint8_t code : row.codes) {
            EXPECT_TRUE(it->codes.matches(KeyPress{row.extended, code})) << it->keys;
            EXPECT_FALSE(it->codes.matches(KeyPress{!row.extended, code})) << it->keys;
        }
        EXPECT_GT(index + 1, previous) << it->keys << " is out of order";
        previous = index + 1;
        // Only the paint fires on every key, and only in trail mode.
        EXPECT_EQ(it->fires_on_any_key != nullptr, row.run == paint_under_cursor) << it->keys;
    }
}

// The shared generator as the editor's documents give it, written out
// again so that a change in the number or order of draws shows.
struct ReferenceGenerator {
    uint32_t state;
    int next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

TEST(Speckle, DrawsOnceForEachCandidateInColumnOrder) {
    struct Case {
        Point cursor;
        uint32_t seed;
    };
    // The cursor early in the visiting order and late in it; a fresh
    // generator and one that other commands have drawn from.
    const Case cases[] = {{{14, 10}, 1}, {{0, 1}, 1}, {{6, 6}, 987654321}, {{15, 0}, 42}};
    for (const Case& c : cases) {
        EditorFixture p(16, 12);
        // Colour 7 everywhere except a diagonal of 9s and a 33 at (5, 2).
        for (int x = 0; x < 16; ++x) {
            for (int y = 0; y < 12; ++y) {
                p.pixel(x, y) = x == y + 1 ? 9 : 7;
            }
        }
        p.pixel(5, 2) = 33;
        p.cursor(c.cursor.x, c.cursor.y);
        p.ed.current_colour = 120;
        p.ed.random.state   = c.seed;

        std::vector<uint8_t> expected = p.ed.edit.pixels;
        auto at = [&](int x, int y) -> uint8_t& { return expected[x + 1024 * y]; };
        ReferenceGenerator random{c.seed};
        int changed = 0;
        for (int x = 0; x < 16; ++x) {
            for (int y = 0; y < 12; ++y) {
                if (at(x, y) == at(c.cursor.x, c.cursor.y) && (random.next() & 15) == 0) {
                    at(x, y) = 120;
                    ++changed;
                }
            }
        }

        p.keys({'j'});
        EXPECT_EQ(p.ed.edit.pixels, expected) << "cursor " << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(p.ed.random.state, random.state);
        EXPECT_GT(changed, 0);
        EXPECT_EQ(p.ed.edit.state, EditState::edited);
    }
}

TEST(Speckle, OnceTheCursorsPixelChangedOnlyItsNewColourIsACandidate) {
    // A single-colour column of 40 pixels with the cursor at the top: the
    // first draw whose low bits are 0 hits some pixel; if that is the
    // cursor's own (row 0, the first visited), every later pixel is 7 and
    // no longer a candidate, so no further number is drawn.
    EditorFixture p(1, 40);
    for (int y = 0; y < 40; ++y) {
        p.pixel(0, y) = 7;
    }
    p.cursor(0, 0);
    p.ed.current_colour = 120;
    // Find a seed whose first draw has low bits 0.
    uint32_t seed = 1;
    for (;; ++seed) {
        ReferenceGenerator r{seed};
        if ((r.next() & 15) == 0) {
            break;
        }
    }
    p.ed.random.state = seed;
    p.keys({'J'});
    ReferenceGenerator one_draw{seed};
    one_draw.next();
    EXPECT_EQ(p.ed.random.state, one_draw.state);
    EXPECT_EQ(p.pixel(0, 0), 120);
    for (int y = 1; y < 40; ++y) {
        EXPECT_EQ(p.pixel(0, y), 7) << y;
    }
}

TEST(TileMemory, SavesAndRestoresThePresentSize) {
    EditorFixture p(5, 3);
    uint8_t* memory = p.ed.pool.tile_memory();
    ASSERT_NE(memory, nullptr);
    std::fill(memory, memory + k_tile_memory_bytes, 0x55);
    p.keys({'m'});
    EXPECT_STATUS(p.ed, "Tile in memory (P - restore)");
    EXPECT_EQ(p.ed.edit.state, EditState::clean);
    EXPECT_EQ(memory[4 + 1024 * 2], 15);
    EXPECT_EQ(memory[5 + 1024 * 2], 0x55); // beyond the tile's width
    EXPECT_EQ(memory[0 + 1024 * 3], 0x55); // below its height

    p.pixel(1, 1)   = 200;
    p.pixel(6, 1)   = 201;
    p.ed.edit.width = 7; // restoring copies back the size the tile has now
    p.keys({'P'});
    EXPECT_EQ(p.pixel(1, 1), 7);
    EXPECT_EQ(p.pixel(6, 1), 0x55);
    EXPECT_EQ(p.pixel(4, 2), 15);
    EXPECT_EQ(p.pixel(0, 3), 255);
    EXPECT_EQ(p.ed.edit.state, EditState::edited);
    EXPECT_STATUS(p.ed, "Tile restored from memory");
}

TEST(TileMemory, AbsentMemoryIsReportedAndChangesNothing) {
    for (uint8_t key : {'M', 'p'}) {
        EditorFixture p(5, 3, 1048576);
        ASSERT_EQ(p.ed.pool.tile_memory(), nullptr);
        const std::vector<uint8_t> before = p.ed.edit.pixels;
        p.keys({key});
        EXPECT_STATUS(p.ed, "Not enough memory for that!");
        EXPECT_EQ(p.ed.edit.pixels, before);
        EXPECT_EQ(p.ed.edit.state, EditState::clean);
    }
}

TEST(EmptyTile, PaintingCommandsWriteNothing) {
    // An empty tile loaded leaves the cursor at -1; after Delete it is at
    // (0, 0). No pixel of the edit buffer may change either way.
    for (Point cursor : {Point{-1, -1}, Point{0, 0}}) {
        EditorFixture p(0, 0);
        p.cursor(cursor.x, cursor.y);
        p.ed.current_colour               = 77;
        p.ed.random.state                 = 5;
        const std::vector<uint8_t> before = p.ed.edit.pixels;
        p.keys({' ', 't', 'z', 'j', key::k_tab, 'm', 'p', 't'});
        EXPECT_EQ(p.ed.edit.pixels, before) << cursor.x;
        EXPECT_EQ(p.ed.current_colour, 77);
        EXPECT_EQ(p.ed.random.state, 5u);
        EXPECT_FALSE(p.ed.trail_mode);
    }
}

TEST(EmptyTile, ShadeStepsStayInsideTheEditBuffer) {
    EditorFixture p(0, 0);
    p.cursor(-1, -1);
    p.ed.tools.first_x                = -1;
    p.ed.tools.first_y                = -1;
    const std::vector<uint8_t> before = p.ed.edit.pixels;
    p.keys({',', '<'});
    EXPECT_EQ(p.ed.edit.pixels, before);
}

// ---- Through the real program -------------------------------------------

TEST(PaintingScenario, KeysAndMouseStrokeAreStoredIntoTheArchive) {
    test::TempDir dir;
    // Tile 0 is 3 by 2: columns (10, 11), (12, 13), (14, 15); tile 1 empty.
    test::write_file(dir / "tiles000.art",
                     test::archive_bytes(0, 1, 1, {{0, {3, 2, 0, {10, 11, 12, 13, 14, 15}}}}));
    const auto r = test::run_script(dir.path(), R"(
        Enter
        Shift-Right Shift-Right Shift-Right  # colour 3
        Space                                # (1, 1), where the cursor starts
        Left                                 # to (0, 1)
        ">"                                  # (0, 1) and the first point (0, 0)
        mouse:2,0,1 wait:1 mouse:0,0,0       # to (1, 1), painting (0, 1)
        Shift-Right                          # colour 4
        mouse:1,0,1 wait:1 mouse:0,0,0       # one count right does not move:
                                             # (0, 1) again, in 4
        PgDn "y"
        Esc "y"
    )");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::read_file(dir / "tiles000.art"),
              test::archive_bytes(0, 1, 1, {{0, {3, 2, 0, {42, 4, 12, 3, 14, 15}}}}));
    EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"tiles000.art"});
}

TEST(PaintingScenario, SpeckleDrawsFromTheGeneratorAsItStarts) {
    test::TempDir dir;
    // A 10 by 10 tile of colour 7; the cursor starts at (5, 5).
    test::write_file(
        dir / "tiles000.art",
        test::archive_bytes(0, 0, 1, {{0, {10, 10, 0, std::vector<uint8_t>(100, 7)}}}));
    const auto r = test::run_script(dir.path(), R"(
        Enter
        Shift-Down Shift-Right "j"  # colour 33
        PgDn "y" Esc "y"
    )");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> columns(100, 7);
    ReferenceGenerator random{1};
    for (size_t i = 0; i < columns.size(); ++i) {
        // Every pixel is a candidate: the cursor's own, at index 55, stays
        // 7 unless it is hit.
        if (columns[5 * 10 + 5] == 7 && (random.next() & 15) == 0) {
            columns[i] = 33;
        }
    }
    ASSERT_NE(columns, std::vector<uint8_t>(100, 7));
    // Paging on to tile 1 appends a second archive in memory only; the
    // first is written on the way.
    EXPECT_EQ(test::read_file(dir / "tiles000.art"),
              test::archive_bytes(0, 0, 1, {{0, {10, 10, 0, columns}}}));
}

} // namespace
