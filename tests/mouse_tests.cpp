// The mouse poll: halved counts, clamping, and painted strokes.

#include "archive_builder.h"
#include "edit/mouse.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace tessery;
using test::EditorFixture;

namespace {

using Points = std::set<std::pair<int, int>>;

Point cursor_of(const EditorFixture& p) {
    return {p.ed.view.cursor_x, p.ed.view.cursor_y};
}
Point line_start_of(const EditorFixture& p) {
    return {p.ed.tools.line_start_x, p.ed.tools.line_start_y};
}

// The tile pixels that differ from the fixture's pattern.
Points changed_pixels(EditorFixture& p) {
    Points changed;
    for (int y = 0; y < p.ed.edit.height; ++y) {
        for (int x = 0; x < p.ed.edit.width; ++x) {
            if (p.pixel(x, y) != 1 + x + p.ed.edit.width * y) {
                changed.insert({x, y});
            }
        }
    }
    return changed;
}

TEST(MouseCounts, HalvingRoundsTowardMinusInfinity) {
    const std::pair<int16_t, int> cases[] = {{0, 0},         {1, 0},          {-1, -1}, {2, 1},
                                             {-2, -1},       {3, 1},          {-3, -2}, {640, 320},
                                             {32767, 16383}, {-32768, -16384}};
    for (auto [count, half] : cases) {
        EXPECT_EQ(halve_motion(count), half) << count;
    }
}

TEST(MouseMovement, MovesTheCursorByHalfCountsWithinTheTile) {
    struct Case {
        int dx;
        int dy;
        Point cursor;
        bool moved;
    };
    // The tile is 10 by 8, the cursor at (5, 4).
    const Case cases[] = {
        {1, 1, {5, 4}, false}, // one count right and down does not move
        {-1, 0, {4, 4}, true}, // one count left does
        {0, -1, {5, 3}, true},     {6, -4, {8, 2}, true},
        {-100, 100, {0, 7}, true},                        // clamped to the tile's edges
        {100, -100, {9, 0}, true}, {20, 8, {9, 7}, true}, // exactly W and H: the last pixel
    };
    for (const Case& c : cases) {
        EditorFixture p(10, 8);
        p.cursor(5, 4);
        p.ed.tools.line_start_x = 1;
        p.ed.tools.line_start_y = 2;
        p.platform.add_mouse_motion(c.dx, c.dy);
        poll_mouse(p.ed);
        EXPECT_EQ(cursor_of(p), c.cursor) << c.dx << "," << c.dy;
        EXPECT_EQ(line_start_of(p), c.moved ? (Point{5, 4}) : (Point{1, 2})) << c.dx << "," << c.dy;
        EXPECT_EQ(p.ed.edit.state, EditState::clean);
        EXPECT_TRUE(changed_pixels(p).empty());
        EXPECT_EQ(p.ed.mouse_dx, c.dx);
        EXPECT_EQ(p.ed.mouse_dy, c.dy);
    }
}

TEST(MouseStrokes, PaintFromTheLineStartUpToButNotIncludingTheCursor) {
    struct Case {
        Point from;
        int dx;
        int dy;
        Point to;
        Points painted;
    };
    const Case cases[] = {
        // n = 6; x = 5 + 4t/6, y = 4 + 2t/6.
        {{5, 4}, 8, 4, {9, 6}, {{5, 4}, {6, 4}, {7, 5}, {8, 5}}},
        // Backwards: the divisions truncate toward zero, so t = 1 gives
        // (9, 6) and not (8, 5).
        {{9, 6}, -8, -4, {5, 4}, {{9, 6}, {8, 6}, {7, 5}, {6, 5}}},
        {{2, 3}, 0, 6, {2, 6}, {{2, 3}, {2, 4}, {2, 5}}},
        {{2, 3}, -4, 0, {0, 3}, {{2, 3}, {1, 3}}},
        // Clamped first: the stroke ends at the tile's corner.
        {{7, 6}, 50, 50, {9, 7}, {{7, 6}, {8, 6}}},
    };
    for (const Case& c : cases) {
        EditorFixture p(10, 8);
        p.cursor(c.from.x, c.from.y);
        p.ed.current_colour = 222;
        p.platform.set_buttons(1);
        p.platform.add_mouse_motion(c.dx, c.dy);
        poll_mouse(p.ed);
        EXPECT_EQ(cursor_of(p), c.to);
        EXPECT_EQ(changed_pixels(p), c.painted) << c.from.x << "," << c.from.y;
        for (auto [x, y] : c.painted) {
            EXPECT_EQ(p.pixel(x, y), 222);
        }
        EXPECT_EQ(p.ed.edit.state, EditState::edited);
    }
}

TEST(MouseStrokes, PaintedPointsAreShownAtOnce) {
    EditorFixture p(10, 8);
    p.cursor(5, 4);
    p.ed.current_colour = 222;
    p.platform.set_buttons(2);
    p.platform.add_mouse_motion(4, 0);
    poll_mouse(p.ed);
    const TileOrigin o = tile_origin(p.ed, 0);
    EXPECT_EQ(get_pixel(p.ed, o.ox + 5, 16 + o.oy + 4), 222);
    EXPECT_EQ(get_pixel(p.ed, o.ox + 6, 16 + o.oy + 4), 222);
    // The end point shows the cursor over the unpainted pixel (7, 4) = 48.
    EXPECT_EQ(get_pixel(p.ed, o.ox + 7, 16 + o.oy + 4), 48 + 16);
}

// Where the display starts, in pixels: the start address counts groups of
// four, the panning register half pixels.
uint32_t display_start_pixels(Editor& ed) {
    return ed.vga.start_address() * 4 + ed.vga.attribute(0x13) / 2;
}

TEST(MouseStrokes, TheViewStaysWhereTheStrokesLastPointPutIt) {
    // A tile wider than the screen scrolls with the cursor: sx is the
    // cursor's x less 160. The stroke from (200, 4) to (210, 4) plots its
    // last point at x 209, which leaves sx at 49; the end point (210, 4),
    // plotted before the stroke, would give 50.
    EditorFixture p(400, 8);
    p.cursor(200, 4);
    p.ed.current_colour = 222;
    p.platform.set_buttons(1);
    p.platform.add_mouse_motion(20, 0);
    poll_mouse(p.ed);
    ASSERT_EQ(cursor_of(p), (Point{210, 4}));
    EXPECT_EQ(p.ed.view.sx, 49);
    EXPECT_EQ(display_start_pixels(p.ed), 49u + 1024u * 16u);
    // The next movement plots the cursor and the view follows it again.
    p.platform.set_buttons(0);
    p.platform.add_mouse_motion(2, 0);
    poll_mouse(p.ed);
    EXPECT_EQ(p.ed.view.sx, 51);
    EXPECT_EQ(display_start_pixels(p.ed), 51u + 1024u * 16u);
}

TEST(MouseStrokes, ButtonHeldWithoutMovementPaintsTheLastStrokeAgain) {
    EditorFixture p(10, 8);
    p.cursor(5, 4);
    p.ed.current_colour = 222;
    p.platform.add_mouse_motion(6, 0);
    poll_mouse(p.ed); // moved without a button: nothing painted
    EXPECT_TRUE(changed_pixels(p).empty());
    p.platform.set_buttons(1);
    poll_mouse(p.ed);
    EXPECT_EQ(changed_pixels(p), (Points{{5, 4}, {6, 4}, {7, 4}}));
    p.ed.current_colour = 111;
    poll_mouse(p.ed);
    EXPECT_EQ(p.pixel(5, 4), 111);
    EXPECT_EQ(p.pixel(7, 4), 111);
    EXPECT_EQ(p.pixel(8, 4), 1 + 8 + 40);
    EXPECT_EQ(cursor_of(p), (Point{8, 4}));
}

TEST(MouseStrokes, AStrokeOfNoLengthStillMarksTheTileEdited) {
    EditorFixture p(10, 8);
    p.cursor(3, 3);
    p.ed.tools.line_start_x = 3;
    p.ed.tools.line_start_y = 3;
    p.platform.set_buttons(1);
    poll_mouse(p.ed);
    EXPECT_TRUE(changed_pixels(p).empty());
    EXPECT_EQ(p.ed.edit.state, EditState::edited);
}

TEST(MouseStrokes, AStrokeFromALargerTilePaintsOnlyThisTile) {
    // The line start was recorded on a larger tile; the part of the stroke
    // beyond this one is neither painted nor drawn.
    EditorFixture p(4, 3);
    p.cursor(3, 2);
    p.ed.tools.line_start_x = 9;
    p.ed.tools.line_start_y = 2;
    p.ed.current_colour     = 222;
    p.platform.set_buttons(1);
    const std::vector<uint8_t> before = p.ed.edit.pixels;
    poll_mouse(p.ed);
    EXPECT_EQ(changed_pixels(p), Points{});
    EXPECT_EQ(p.ed.edit.pixels, before);
    EXPECT_EQ(cursor_of(p), (Point{3, 2}));
}

TEST(MouseStrokes, IgnoreTrailMode) {
    EditorFixture p(10, 8);
    p.cursor(5, 4);
    p.ed.trail_mode = true;
    p.platform.add_mouse_motion(4, 0);
    poll_mouse(p.ed);
    EXPECT_TRUE(changed_pixels(p).empty());
}

TEST(MouseOnEmptyTile, NeitherMovesNorPaints) {
    for (Point cursor : {Point{-1, -1}, Point{0, 0}}) {
        EditorFixture p(0, 0);
        p.cursor(cursor.x, cursor.y);
        p.ed.tools.line_start_x = 6;
        p.ed.tools.line_start_y = 6;
        p.platform.set_buttons(1);
        p.platform.add_mouse_motion(-9, 7);
        const std::vector<uint8_t> before = p.ed.edit.pixels;
        poll_mouse(p.ed);
        EXPECT_EQ(cursor_of(p), cursor);
        EXPECT_EQ(p.ed.edit.pixels, before);
        EXPECT_EQ(p.ed.edit.state, EditState::clean);
        // The counters were read all the same, so they do not pile up.
        EXPECT_EQ(p.ed.mouse_dx, -9);
        EXPECT_EQ(p.platform.mouse_motion().dx, 0);
    }
}

TEST(MouseInTheMainLoop, PollsAfterTheKey) {
    // Within one pass the key comes first: "|" reports the place before the
    // mouse moves the cursor, and the next pass's key sees it moved.
    EditorFixture p(10, 8);
    p.cursor(5, 4);
    p.platform.add_mouse_motion(-4, 0);
    p.keys({'|'});
    EXPECT_STATUS(p.ed, "Coordinates: (5,4)");
    EXPECT_EQ(cursor_of(p), (Point{3, 4}));
    p.keys({'|'});
    EXPECT_STATUS(p.ed, "Coordinates: (3,4)");
}

TEST(MouseStrokes, AButtonHeldBeforeAnyMovementPaintsNothing) {
    // The line start begins at the cursor's start-up place, the tile's
    // centre, so the first stroke has no length.
    EditorFixture f;
    test::write_file(f.dir / "tiles000.art",
                     test::archive_bytes(0, 0, 1, {{0, {3, 3, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}}));
    f.platform.push_key(' ');
    Editor& ed = f.ed;
    start_up(ed, std::nullopt);
    ed.current_colour = 222;
    f.platform.set_buttons(1);
    poll_mouse(ed);
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(ed.edit.at(x, y), 1 + 3 * x + y) << x << "," << y;
        }
    }
}

} // namespace
