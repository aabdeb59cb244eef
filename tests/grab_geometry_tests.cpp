// The grab view's geometry: the start rectangle, the arrows and the mouse on
// the frame, the scroll that follows it, "o"'s centre point, and the growth
// of a point grab over small pictures drawn for the purpose.

#include "import/grab_geometry.h"
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using tessery::GrabFrame;
using tessery::Point;
using tessery::Rect;
using tessery::Size;
namespace key = tessery::key;

// Rectangles are compared as text, so a failed check prints both sets of coordinates in the order
// left, top, right, bottom.
std::string show(const Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// Three kinds of start are covered. With nothing stored, or a rectangle wholly off the picture,
// the frame has the tile's size and is centred. A stored rectangle that overlaps the picture is
// clipped to it. A stored point becomes a square reaching 4 pixels each way, unless it lies too
// near an edge.
TEST(GrabStartRectangle, EveryCase) {
    struct Case {
        const char* what;
        // Empty stands for no stored rectangle. A value whose right and bottom do not exceed its
        // left and top is a point, which is why {50, 50, 10, 10} gives the square around (50, 50).
        std::optional<Rect> given;
        Size picture;
        Size tile;
        // Right and bottom are exclusive: a 64 wide tile on 320 columns starts at (320 - 64) / 2 =
        // 128 and ends at 192, its last pixel being column 191.
        Rect expected;
    };
    const Size screen{320, 200};
    // A rectangle without width or height is shifted whole, not clipped: left 330 comes back to
    // 319, the last column, and the same shift of -11 takes right from 340 to 329. In the extreme
    // case the shift from the lowest int to 0 is 2^31, more than a 32-bit int holds, yet left and
    // right must both end at 0.
    const Case cases[] = {
        {"a 64 by 64 tile, centred", std::nullopt, screen, {64, 64}, {128, 68, 192, 132}},
        {"an empty tile counts as 1 by 1", std::nullopt, screen, {0, 0}, {159, 99, 160, 100}},
        {"halves round down", std::nullopt, {321, 203}, {64, 64}, {128, 69, 192, 133}},
        {"a tile larger than the picture is clipped",
         std::nullopt,
         {100, 50},
         {400, 30},
         {0, 10, 100, 40}},
        {"a stored point well inside: the square",
         Rect{40, 30, 40, 30},
         screen,
         {8, 8},
         {36, 26, 44, 34}},
        {"a point near the left stays a point", Rect{2, 30, 2, 30}, screen, {8, 8}, {2, 30, 2, 30}},
        {"4 from the edge is near", Rect{4, 30, 4, 30}, screen, {8, 8}, {4, 30, 4, 30}},
        {"5 from the edge is inside", Rect{5, 5, 5, 5}, screen, {8, 8}, {1, 1, 9, 9}},
        {"right edge: 315 is inside",
         Rect{315, 195, 315, 195},
         screen,
         {8, 8},
         {311, 191, 319, 199}},
        {"right edge: 316 is near", Rect{316, 30, 316, 30}, screen, {8, 8}, {316, 30, 316, 30}},
        {"a point with left > right is a point",
         Rect{50, 50, 10, 10},
         screen,
         {8, 8},
         {46, 46, 54, 54}},
        {"a point off the picture comes onto its nearest pixel",
         Rect{500, -3, 500, -3},
         screen,
         {8, 8},
         {319, 0, 319, 0}},
        {"a rectangle is used as given", Rect{10, 20, 50, 41}, screen, {64, 64}, {10, 20, 50, 41}},
        {"a rectangle partly off the picture is clipped",
         Rect{300, 180, 340, 210},
         screen,
         {8, 8},
         {300, 180, 320, 200}},
        {"a rectangle wholly off the picture starts centred",
         Rect{400, 10, 450, 50},
         screen,
         {64, 64},
         {128, 68, 192, 132}},
        {"no pixel wide: kept, its corner on the picture",
         Rect{10, 20, 10, 60},
         screen,
         {8, 8},
         {10, 20, 10, 60}},
        {"no pixel high, off the picture: moved with its corner",
         Rect{330, 50, 340, 50},
         screen,
         {8, 8},
         {319, 50, 329, 50}},
        {"extreme values stay in range",
         Rect{-2147483647 - 1, 5, -2147483647 - 1, 2147483647},
         screen,
         {8, 8},
         {0, 5, 0, 2147483647}},
    };
    // The cases share one test and EXPECT_EQ does not stop it, so one run reports every case that
    // fails, each by its description.
    for (const Case& c : cases) {
        EXPECT_EQ(show(tessery::start_rectangle(c.given, c.picture, c.tile)), show(c.expected))
            << c.what;
    }
}

// The sums of opposite edges are halved downward: 10 + 21 = 31 gives 15, and -3 + 0 = -3 gives -2
// where plain integer division would give -1. The result has left equal to right and top equal to
// bottom, the form start_rectangle takes as a point.
TEST(GrabCentrePoint, HalvesRoundTowardMinusInfinity) {
    struct Case {
        Rect r;
        Rect expected;
    };
    const Case cases[] = {
        {{10, 10, 21, 31}, {15, 20, 15, 20}},
        {{0, 0, 1, 1}, {0, 0, 0, 0}},
        {{-3, -5, 0, 0}, {-2, -3, -2, -3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(show(tessery::centre_point(c.r)), show(c.expected)) << show(c.r);
    }
}

TEST(GrabFrameMoves, ArrowsMoveOrSizeTheFrameInsideThePicture) {
    struct Case {
        const char* what;
        Rect start;
        uint8_t scan;
        // Without the button the whole frame shifts and keeps its size. With it, left and top stay
        // fixed and only right or bottom moves, never leaving less than one column or row.
        bool button;
        Rect expected;
        // The scroll follows the corner being worked on: the top left pixel for a move, the last
        // pixel inside, (right - 1, bottom - 1), for sizing. Held Right on {10, 20, 30, 40} gives
        // right 31, hence (30, 39).
        Point centre;
    };
    const Case cases[] = {
        {"Left", {10, 20, 30, 40}, key::k_left, false, {9, 20, 29, 40}, {9, 20}},
        {"Left at the left edge", {0, 20, 30, 40}, key::k_left, false, {0, 20, 30, 40}, {0, 20}},
        {"Right", {10, 20, 30, 40}, key::k_right, false, {11, 20, 31, 40}, {11, 20}},
        {"Right at the right edge",
         {10, 20, 100, 40},
         key::k_right,
         false,
         {10, 20, 100, 40},
         {10, 20}},
        {"Up", {10, 20, 30, 40}, key::k_up, false, {10, 19, 30, 39}, {10, 19}},
        {"Up at the top", {10, 0, 30, 40}, key::k_up, false, {10, 0, 30, 40}, {10, 0}},
        {"Down", {10, 20, 30, 40}, key::k_down, false, {10, 21, 30, 41}, {10, 21}},
        {"Down at the bottom", {10, 20, 30, 50}, key::k_down, false, {10, 20, 30, 50}, {10, 20}},
        {"held Left narrows", {10, 20, 30, 40}, key::k_left, true, {10, 20, 29, 40}, {28, 39}},
        {"held Left on one column",
         {10, 20, 11, 40},
         key::k_left,
         true,
         {10, 20, 11, 40},
         {10, 39}},
        {"held Right widens", {10, 20, 30, 40}, key::k_right, true, {10, 20, 31, 40}, {30, 39}},
        {"held Right at the edge",
         {10, 20, 100, 40},
         key::k_right,
         true,
         {10, 20, 100, 40},
         {99, 39}},
        {"held Up", {10, 20, 30, 40}, key::k_up, true, {10, 20, 30, 39}, {29, 38}},
        {"held Up on one row", {10, 20, 30, 21}, key::k_up, true, {10, 20, 30, 21}, {29, 20}},
        {"held Down", {10, 20, 30, 40}, key::k_down, true, {10, 20, 30, 41}, {29, 40}},
        {"held Down at the bottom",
         {10, 20, 30, 50},
         key::k_down,
         true,
         {10, 20, 30, 50},
         {29, 49}},
    };
    // Small enough that frames with right at 100 or bottom at 50 already touch the edge.
    const Size picture{100, 50};
    for (const Case& c : cases) {
        // The centre starts at a value that no case expects, so a step blocked by the edge must
        // still set it to pass.
        GrabFrame frame{c.start, {-1, -1}};
        // An arrow counts as handled even when the frame cannot move any further.
        EXPECT_TRUE(tessery::arrow_moves_frame(frame, c.scan, c.button, picture)) << c.what;
        EXPECT_EQ(show(frame.rect), show(c.expected)) << c.what;
        EXPECT_EQ(frame.scroll_centre, c.centre) << c.what;
    }
    // One frame serves all the keys below, so a change made by any of them would show in the
    // checks that follow.
    GrabFrame frame{{10, 20, 30, 40}, {-1, -1}};
    for (uint8_t scan : {key::k_pgup, key::k_pgdn, key::k_delete, uint8_t{0x47}}) {
        EXPECT_FALSE(tessery::arrow_moves_frame(frame, scan, false, picture));
        EXPECT_EQ(show(frame.rect), show(Rect{10, 20, 30, 40}));
        EXPECT_EQ(frame.scroll_centre, (Point{-1, -1}));
    }
}

TEST(GrabFrameMoves, TheMouseMovesOrSizesTheFrameInsideThePicture) {
    struct Case {
        const char* what;
        Rect start;
        // These are whole pixels, applied as they are: -3 moves the frame by three. The halving of
        // raw counts is floor_half's work, checked on its own below.
        int dx, dy;
        bool button;
        Rect expected;
        Point centre;
    };
    // A move past an edge is pushed back with its size kept: 60 to 90 moved by 25 would be 85 to
    // 115, so it returns by 15 to 70 to 100. Sizing clamps right and bottom instead, between one
    // pixel past the left or top and the picture's edge.
    const Case cases[] = {
        {"a move", {10, 20, 30, 40}, -3, 4, false, {7, 24, 27, 44}, {7, 24}},
        {"pushed back from the left", {2, 20, 30, 40}, -5, 0, false, {0, 20, 28, 40}, {0, 20}},
        {"pushed back from the right", {60, 20, 90, 40}, 25, 0, false, {70, 20, 100, 40}, {70, 20}},
        {"pushed back from the top", {10, 1, 30, 40}, 0, -9, false, {10, 0, 30, 39}, {10, 0}},
        {"pushed back from the bottom", {10, 20, 30, 40}, 0, 30, false, {10, 30, 30, 50}, {10, 30}},
        {"sized", {10, 20, 30, 40}, 5, -6, true, {10, 20, 35, 34}, {34, 33}},
        {"sized to one pixel at least",
         {10, 20, 30, 40},
         -50,
         -50,
         true,
         {10, 20, 11, 21},
         {10, 20}},
        {"sized within the picture", {10, 20, 30, 40}, 500, 500, true, {10, 20, 100, 50}, {99, 49}},
    };
    const Size picture{100, 50};
    for (const Case& c : cases) {
        GrabFrame frame{c.start, {-1, -1}};
        tessery::mouse_moves_frame(frame, c.dx, c.dy, c.button, picture);
        EXPECT_EQ(show(frame.rect), show(c.expected)) << c.what;
        EXPECT_EQ(frame.scroll_centre, c.centre) << c.what;
    }
    // The driver's counts are halved toward minus infinity: one count left
    // is a pixel, one count right is none.
    EXPECT_EQ(tessery::floor_half(-1), -1);
    // Plain division would turn both -1 and 1 into 0; rounding down keeps the two apart.
    EXPECT_EQ(tessery::floor_half(1), 0);
    EXPECT_EQ(tessery::floor_half(-4), -2);
    EXPECT_EQ(tessery::floor_half(7), 3);
}

// The scroll is the picture position at the view's top left: the centre less half of 320 by 200,
// held between 0 and the picture's size less the view's. For (400, 200) on 640 by 256, x is 400 -
// 160 = 240, while y would be 100 but stops at 256 - 200 = 56.
TEST(GrabScroll, FollowsTheCentreWithinThePicture) {
    struct Case {
        Point centre;
        Size picture;
        Point expected;
    };
    const Case cases[] = {
        {{300, 190}, {320, 200}, {0, 0}},    {{10, 10}, {320, 200}, {0, 0}},
        {{400, 200}, {640, 256}, {240, 56}}, {{100, 60}, {640, 256}, {0, 0}},
        {{639, 255}, {640, 256}, {320, 56}}, {{500, 130}, {1024, 256}, {340, 30}},
        {{500, 130}, {321, 201}, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tessery::grab_scroll(c.centre, c.picture), c.expected)
            << c.centre.x << "," << c.centre.y << " on " << c.picture.width << "x"
            << c.picture.height;
    }
}

// A small picture given row by row; '.' is 255, a digit its own colour.
struct Drawn {
    std::vector<std::string> rows;
    // The first row sets the width for all, so a drawing needs at least one row and rows of equal
    // length.
    Size size() const { return {static_cast<int>(rows[0].size()), static_cast<int>(rows.size())}; }
    int operator()(int x, int y) const {
        if (x < 0 || y < 0 || y >= static_cast<int>(rows.size()) ||
            x >= static_cast<int>(rows[0].size())) {
            // A stray read fails the test but still returns the empty colour, so the growth can
            // finish and its rectangle is reported too.
            ADD_FAILURE() << "read outside the picture at " << x << "," << y;
            return 255;
        }
        const char c = rows[y][x];
        return c == '.' ? 255 : c - '0';
    }
};

// The box starts as 2 by 2 with the point at its top left, and a side moves out while the line
// just beyond it holds something other than 255.
TEST(PointGrab, GrowsOverTheObjectAroundThePoint) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        Point point;
        Rect expected;
    };
    // In the object case the box starts as (3, 2, 5, 4). The 6 at column 5 moves right to 6, the 3
    // at column 2 moves left to 2, the 1 in row 1 moves top to 1, and row 4 is empty, giving (2,
    // 1, 6, 4). In the last two cases the 8 and the 6 touch the box only at its last row or
    // column, which the sides do not look at.
    const Case cases[] = {
        {"a lone pixel gives 2 by 2",
         {"......", "......", "..7...", "......", "......"},
         {2, 2},
         {2, 2, 4, 4}},
        {"an object grows to its bounds",
         {"........", "...12...", "..3456..", "...78...", "........", "........"},
         {3, 2},
         {2, 1, 6, 4}},
        {"a diagonal is not followed past the box's far corner",
         {"1.......", ".2......", "..3.....", "...4....", "....5...", "........"},
         {2, 2},
         {2, 2, 4, 4}},
        {"the picture's last column but one is the limit",
         {"....", ".123", "....", "...."},
         {1, 1},
         {1, 1, 4, 3}},
        {"nothing grows past row 0 and column 0",
         {"12..", "34..", "....", "...."},
         {1, 1},
         {0, 0, 3, 3}},
        {"a point on the last column", {"....", "...5", "....", "...."}, {3, 1}, {3, 1, 5, 3}},
        {"the sides see only the box's rows but the last",
         {".......", "..1....", "..1.8..", ".......", "......."},
         {2, 1},
         {2, 1, 4, 3}},
        {"and its columns but the last",
         {".......", "..1....", "..1....", "...6...", "......."},
         {2, 1},
         {2, 1, 4, 3}},
    };
    for (const Case& c : cases) {
        Drawn picture{c.rows};
        // Only reads past the right and bottom are answered here, as a point on the last column
        // gives a box one column wider than the picture. Negative coordinates go on to Drawn,
        // which fails the test.
        auto pixel = [&](int x, int y) {
            // Reads beyond the picture's edge happen only where the box
            // itself lies; they are what the surface holds there.
            if (x >= picture.size().width || y >= picture.size().height) {
                return 255;
            }
            return picture(x, y);
        };
        EXPECT_EQ(show(tessery::grow_point_grab(c.point, picture.size(), pixel)), show(c.expected))
            << c.what;
    }
}

} // namespace
