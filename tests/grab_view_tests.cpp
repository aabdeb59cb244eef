// The grab view on a headless editor: how each exit key ends it, the arrows
// with and without a button held at the last mouse poll, the halved mouse
// counts, the scroll over a large picture, the flashing frame taken away
// again, and the palette question that only y or n answers.

#include "editor_fixture.h"
#include "import/grab_view.h"
#include "platform/keys.h"
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using tessery::GrabViewResult;
using tessery::Picture;
using tessery::Rect;
namespace key = tessery::key;

Picture blank_picture(int width, int height) {
    Picture p;
    p.width        = width;
    p.height       = height;
    p.shown_width  = std::min(width, 1024);
    p.shown_height = std::min(height, 256);
    p.pixels.assign(static_cast<size_t>(p.shown_width) * p.shown_height, 0);
    return p;
}

std::string show(const std::optional<Rect>& r) {
    if (!r) {
        return "none";
    }
    return "(" + std::to_string(r->left) + ", " + std::to_string(r->top) + ", " +
           std::to_string(r->right) + ", " + std::to_string(r->bottom) + ")";
}

struct GrabViewTest : ::testing::Test {
    test::EditorFixture f{test::Setup::screen};
    tessery::Editor& ed = f.ed;

    void SetUp() override {
        ed.import.picture = blank_picture(320, 200);
        ed.edit.width     = 64;
        ed.edit.height    = 64;
        for (int c = 0; c < 256; ++c) {
            ed.import.colour_map[c] = static_cast<uint8_t>(255 - c);
        }
    }

    // Display memory, all four planes.
    std::vector<uint8_t> memory() const {
        std::vector<uint8_t> all;
        for (int p = 0; p < 4; ++p) {
            all.insert(all.end(), ed.vga.plane(p), ed.vga.plane(p) + tessery::Vga::k_plane_bytes);
        }
        return all;
    }

    // The display start in pixels, from the start address and the panning.
    uint32_t display_start() {
        const uint32_t address =
            ed.vga.read_register(tessery::vga_port::k_crtc_index, tessery::vga_reg::k_start_high)
                << 8 |
            ed.vga.read_register(tessery::vga_port::k_crtc_index, tessery::vga_reg::k_start_low);
        return address * 4;
    }

    GrabViewResult run(std::initializer_list<uint8_t> keys,
                       const std::optional<Rect>& previous = std::nullopt) {
        f.platform.push_keys(keys);
        return tessery::grab_view(ed, previous);
    }
};

TEST_F(GrabViewTest, TheExitKeysEndItEachInItsWay) {
    const auto before = memory();
    EXPECT_EQ(show(run({key::k_enter}).grab), show(Rect{128, 68, 192, 132}));
    EXPECT_EQ(memory(), before) << "the frame is taken away";
    EXPECT_EQ(ed.import.colour_map[3], 252);

    EXPECT_EQ(show(run({key::k_esc}, Rect{10, 10, 21, 31}).grab), "none");
    EXPECT_EQ(memory(), before);

    EXPECT_EQ(show(run({'o'}, Rect{10, 10, 21, 31}).grab), show(Rect{15, 20, 15, 20}));
    EXPECT_EQ(show(run({'O'}, Rect{10, 10, 21, 31}).grab), show(Rect{15, 20, 15, 20}));
    EXPECT_EQ(ed.import.colour_map[3], 252);

    EXPECT_EQ(show(run({key::k_space}, Rect{10, 10, 21, 31}).grab), show(Rect{10, 10, 21, 31}));
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(ed.import.colour_map[c], c);
    }
    EXPECT_EQ(f.platform.keys_left(), 0u);
}

TEST_F(GrabViewTest, OtherKeysDoNothing) {
    const auto r = run({'x', 'u', key::k_tab, 0, key::k_pgdn, 0, key::k_delete, key::k_enter},
                       Rect{10, 10, 20, 20});
    EXPECT_EQ(show(r.grab), show(Rect{10, 10, 20, 20}));
}

TEST_F(GrabViewTest, ArrowsMoveTheFrameAndSizeItWhileAButtonWasDown) {
    // The first Right comes before any mouse poll: it moves the frame. The
    // poll after it finds the button; the next Right and Down size it.
    f.platform.set_buttons(1);
    const auto r =
        run({0, key::k_right, 0, key::k_right, 0, key::k_down, 0, key::k_left, key::k_enter},
            Rect{10, 10, 20, 20});
    EXPECT_EQ(show(r.grab), show(Rect{11, 10, 21, 21}));
    f.platform.set_buttons(0);
    const auto moved =
        run({0, key::k_left, 0, key::k_up, 0, key::k_up, key::k_enter}, Rect{0, 1, 20, 20});
    EXPECT_EQ(show(moved.grab), show(Rect{0, 0, 20, 19}));
}

TEST_F(GrabViewTest, MouseCountsAreHalvedTowardMinusInfinity) {
    struct Case {
        int dx, dy;
        uint16_t buttons;
        Rect expected;
    };
    const Case cases[] = {
        {-1, 0, 0, {9, 10, 19, 20}},       {1, 0, 0, {10, 10, 20, 20}},
        {0, -1, 0, {10, 9, 20, 19}},       {7, 8, 0, {13, 14, 23, 24}},
        {-3, -3, 1, {10, 10, 18, 18}},     {-40, -40, 1, {10, 10, 11, 11}},
        {900, 900, 1, {10, 10, 320, 200}},
    };
    for (const Case& c : cases) {
        f.platform.add_mouse_motion(c.dx, c.dy);
        f.platform.set_buttons(c.buttons);
        EXPECT_EQ(show(run({key::k_enter}, Rect{10, 10, 20, 20}).grab), show(c.expected))
            << c.dx << "," << c.dy << " buttons " << c.buttons;
    }
    f.platform.set_buttons(0);
}

TEST_F(GrabViewTest, ALargePictureScrollsWithTheFrame) {
    ed.import.picture = blank_picture(640, 300);
    // Its size is lowered to the surface and stays so.
    f.platform.push_keys({'x'});
    run({key::k_enter});
    EXPECT_EQ(ed.import.picture.width, 640);
    EXPECT_EQ(ed.import.picture.height, 256);
    // The centre of the start rectangle (288, 96, 352, 160) is (320, 128):
    // 160 from the left edge and as far down as 56 rows allow.
    EXPECT_EQ(display_start(), 160u + 1024u * 28u);
    // Down a hundred times, as far as the picture goes: the view follows the
    // frame's top-left corner.
    std::vector<uint8_t> keys;
    for (int i = 0; i < 100; ++i) {
        keys.push_back(0);
        keys.push_back(key::k_down);
    }
    keys.push_back(key::k_enter);
    for (uint8_t k : keys) {
        f.platform.push_key(k);
    }
    const auto r = tessery::grab_view(ed, std::nullopt);
    EXPECT_EQ(show(r.grab), show(Rect{288, 192, 352, 256}));
    EXPECT_EQ(display_start(), 128u + 1024u * 56u);
    // A 320 by 200 picture never scrolls.
    ed.import.picture = blank_picture(320, 200);
    run({0, key::k_right, 0, key::k_down, key::k_enter}, Rect{300, 180, 320, 200});
    EXPECT_EQ(display_start(), 0u);
}

TEST_F(GrabViewTest, ThePaletteQuestionWaitsForYOrN) {
    const auto before  = ed.palette.rgb;
    const int retraces = f.platform.retrace_waits();
    // Enter, Esc and o are no answers; n is, and the view goes on.
    const auto r = run({'p', key::k_enter, key::k_esc, 'o', 0, key::k_alt_u, 'N', key::k_enter},
                       Rect{10, 10, 20, 20});
    EXPECT_EQ(show(r.grab), show(Rect{10, 10, 20, 20}));
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(ed.palette.rgb, before);
    // The question flashes, one colour every two retraces, reading a key
    // after each pair: 5 keys.
    EXPECT_EQ(f.platform.retrace_waits() - retraces, 10);
}

TEST_F(GrabViewTest, TheFrameAndTheQuestionAreDrawnByExclusiveOr) {
    // Each is drawn a second time in the same colour before its colour
    // changes, and once more at the end: nothing is left behind.
    const auto before = memory();
    run({'p', 'n', 'p', 'n', key::k_enter});
    EXPECT_EQ(memory(), before);
}

} // namespace
