// The main loop's key dispatch: what each command does with its key (passes
// it on, consumes it, or asks for the quit question), and where the paint of
// trail mode falls among the commands of a key.

#include "app/key_dispatch.h"
#include "app/startup.h"
#include "editor_fixture.h"
#include "model/geometry.h"
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace tessery;
using test::EditorFixture;

namespace {

TEST(KeyDispatch, WhatEachCommandDoesWithItsKey) {
    struct Case {
        const char* what;
        KeyPress key;
        std::vector<uint8_t> prompt_keys; // read by the command itself
        KeyUse use;
    };
    const Case cases[] = {
        {"Left", {true, key::k_left}, {}, KeyUse::passed},
        {"PgDn", {true, key::k_pgdn}, {}, KeyUse::passed},
        {"Delete", {true, key::k_delete}, {}, KeyUse::passed},
        {"F12", {true, key::k_f12}, {}, KeyUse::passed},
        {"an extended key of no command", {true, 0x47}, {}, KeyUse::passed},
        {"b", {false, 'b'}, {}, KeyUse::passed},
        {"t", {false, 't'}, {}, KeyUse::passed},
        {"Space", {false, ' '}, {}, KeyUse::passed},
        {",", {false, ','}, {}, KeyUse::passed},
        {"M", {false, 'M'}, {}, KeyUse::passed},
        {"F", {false, 'F'}, {}, KeyUse::passed},
        {"Tab", {false, key::k_tab}, {}, KeyUse::passed},
        {"+", {false, '+'}, {}, KeyUse::passed},
        {"-", {false, '-'}, {}, KeyUse::passed},
        {"a on a tile without animation", {false, 'a'}, {}, KeyUse::passed},
        {"an ordinary key of no command", {false, 'z'}, {}, KeyUse::passed},
        // The prompts consume their key, the one that ended them included.
        {"R", {false, 'R'}, {27}, KeyUse::consumed},
        {"s", {false, 's'}, {27}, KeyUse::consumed},
        {"S", {false, 'S'}, {'\r', 27}, KeyUse::consumed},
        {"g", {false, 'g'}, {27}, KeyUse::consumed},
        {"G", {false, 'G'}, {'\r'}, KeyUse::consumed},
        {"o", {false, 'o'}, {}, KeyUse::consumed},
        {"O", {false, 'O'}, {}, KeyUse::consumed},
        {"`", {false, '`'}, {27}, KeyUse::consumed},
        {"~", {false, '~'}, {'x', '~'}, KeyUse::consumed},
        {"n", {false, 'n'}, {27}, KeyUse::consumed},
        {"N", {false, 'N'}, {'x', '\r'}, KeyUse::consumed},
        {"Esc", {false, key::k_esc}, {}, KeyUse::finished},
    };
    for (const Case& c : cases) {
        EditorFixture p(4, 3);
        for (uint8_t k : c.prompt_keys) {
            p.platform.push_key(k);
        }
        EXPECT_EQ(dispatch_key(p.ed, c.key), c.use) << c.what;
        EXPECT_EQ(p.platform.keys_left(), 0u) << c.what;
    }
}

TEST(KeyDispatch, RotateOnAnEmptyTileAsksNothingAndPassesTheKey) {
    EditorFixture p(4, 3);
    p.ed.edit.width  = 0;
    p.ed.edit.height = 0;
    p.platform.push_key(27);
    EXPECT_EQ(p.dispatch('r'), KeyUse::passed);
    EXPECT_EQ(p.platform.keys_left(), 1u);
}

// Trail mode paints on every key: after the extended half, after b and t,
// before every other command of the key.
TEST(KeyDispatch, TrailPaintComesAfterTheArrowAndBeforeTheOtherCommands) {
    EditorFixture p(4, 3);
    p.ed.trail_mode     = true;
    p.ed.current_colour = 99;
    p.cursor(1, 1);

    // The arrow moves the cursor first; the paint lands where it went.
    EXPECT_EQ(dispatch_key(p.ed, KeyPress{true, key::k_right}), KeyUse::passed);
    EXPECT_EQ(p.pixel(2, 1), 99);
    EXPECT_EQ(p.pixel(1, 1), 6);

    // Backslash: the paint where the cursor stands, then the move to the
    // centre.
    p.cursor(0, 0);
    EXPECT_EQ(p.dispatch('\\'), KeyUse::passed);
    EXPECT_EQ(p.pixel(0, 0), 99);
    EXPECT_EQ((Point{p.ed.view.cursor_x, p.ed.view.cursor_y}), (Point{2, 1}));

    // The size prompt consumes its key, but the paint came before it.
    p.cursor(3, 2);
    p.platform.push_key(27);
    EXPECT_EQ(p.dispatch('s'), KeyUse::consumed);
    EXPECT_EQ(p.pixel(3, 2), 99);

    // Esc: painted, and the quit question is asked.
    p.cursor(0, 2);
    EXPECT_EQ(p.dispatch(27), KeyUse::finished);
    EXPECT_EQ(p.pixel(0, 2), 99);
}

TEST(KeyDispatch, TrailPaintFollowsTheCaptureOfB) {
    // The capture holds the tile as it was before the paint of this key.
    EditorFixture p(4, 3);
    p.ed.trail_mode     = true;
    p.ed.current_colour = 99;
    p.cursor(2, 1);
    EXPECT_EQ(p.dispatch('b'), KeyUse::passed);
    EXPECT_EQ(p.pixel(2, 1), 99);
    const std::vector<uint8_t> file = test::read_file(p.dir / "capt0000.pcx");
    // After the 128-byte header the four pixels of each row, all below
    // 0xC0 and each unlike its neighbours, so each stands as itself.
    ASSERT_GE(file.size(), 128u + 12u);
    EXPECT_EQ(file[128 + 4 * 1 + 2], 7);
}

TEST(KeyDispatch, TPaintsAndSwitchesTrailMode) {
    // t paints under the cursor whichever way it switches.
    EditorFixture p(4, 3);
    p.ed.current_colour = 99;
    p.cursor(1, 0);
    EXPECT_EQ(p.dispatch('t'), KeyUse::passed);
    EXPECT_TRUE(p.ed.trail_mode);
    EXPECT_EQ(p.pixel(1, 0), 99);
    p.cursor(2, 0);
    p.ed.current_colour = 98;
    EXPECT_EQ(p.dispatch('T'), KeyUse::passed);
    EXPECT_FALSE(p.ed.trail_mode);
    EXPECT_EQ(p.pixel(2, 0), 98);
    // Trail mode off: other keys do not paint.
    p.cursor(3, 0);
    EXPECT_EQ(p.dispatch('|'), KeyUse::passed);
    EXPECT_EQ(p.pixel(3, 0), 4);
}

// Keeps where the cursor stood each time a key was read.
struct CursorWatch : HeadlessPlatform {
    const Editor* ed = nullptr;
    std::vector<int> cursor_x;
    uint8_t read_key() override {
        cursor_x.push_back(ed->view.cursor_x);
        return HeadlessPlatform::read_key();
    }
};

TEST(MainLoop, EscAsksTheQuestionAfterTheMousePoll) {
    // The mouse moves the cursor in the pass of the Esc, before the question
    // reads its answer; "n" clears the status line and editing goes on.
    test::BasicEditorFixture<CursorWatch> p(8, 8);
    p.platform.ed = &p.ed;
    p.cursor(4, 4);
    p.platform.add_mouse_motion(-4, 0);
    p.platform.push_keys({27, 'x', 'n'});
    EXPECT_FALSE(main_loop_pass(p.ed));
    EXPECT_EQ(p.platform.cursor_x, (std::vector<int>{4, 2, 2}));
    EXPECT_STATUS(p.ed, "");
    EXPECT_EQ(p.platform.keys_left(), 0u);

    p.platform.push_keys({27, 27});
    EXPECT_FALSE(main_loop_pass(p.ed));
    EXPECT_EQ(p.platform.keys_left(), 0u);
    p.platform.push_keys({27, 'Y'});
    EXPECT_TRUE(main_loop_pass(p.ed));
    EXPECT_STATUS(p.ed, "Quit? (Y/N)");
    // A pass without a key asks nothing.
    EXPECT_FALSE(main_loop_pass(p.ed));
}

} // namespace
