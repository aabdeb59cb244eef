// The numeric prompt and the yes/no question: the keys they read, what they
// answer and what the status line shows.

#include "editor_fixture.h"
#include "platform/keys.h"
#include "screen/prompts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tessery;
using test::EditorFixture;
using test::Setup;

namespace {

TEST(NumericPrompt, DigitsBackspaceEnterAndEsc) {
    struct Case {
        const char* what;
        int start;
        int limit;
        std::vector<uint8_t> keys;
        int value;
        bool accepted;
    };
    const Case cases[] = {
        {"appended", 12, 6143, {'3', '\r'}, 123, true},
        {"at the limit", 0, 6143, {'6', '1', '4', '3', '\r'}, 6143, true},
        {"past the limit", 0, 6143, {'6', '1', '4', '4', '9', '\r'}, 614, true},
        {"limit 1024", 102, 1024, {'5', '4', '\r'}, 1024, true},
        {"backspace", 61, 6143, {'\b', '4', '\r'}, 64, true},
        {"backspace on 0", 0, 512, {'\b', '\b', '\r'}, 0, true},
        {"other keys", 7, 512, {'x', ' ', '\t', 'y', '\r'}, 7, true},
        // Alt-N's scan code is the code of "1", Alt-= the code of Enter:
        // read whole, they are neither.
        {"extended keys", 2, 512, {0, 0x31, 0, 0x0D, 0, 0x1B, '5', '\r'}, 25, true},
        // The value is live while it is typed: Esc leaves it as typed.
        {"esc", 30, 512, {'\b', '9', 27}, 39, false},
    };
    for (const Case& c : cases) {
        EditorFixture f{Setup::screen};
        for (uint8_t k : c.keys) {
            f.platform.push_key(k);
        }
        int value = c.start;
        EXPECT_EQ(numeric_prompt(f.ed, "Xdim: ", value, c.limit), c.accepted) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_EQ(f.platform.keys_left(), 0u) << c.what;
    }
}

// Keeps what the status line shows each time a key is read.
struct WatchingPlatform : HeadlessPlatform {
    Editor* ed = nullptr;
    std::vector<std::vector<uint8_t>> seen;
    uint8_t read_key() override {
        seen.push_back(test::status_line_pixels(*ed));
        return HeadlessPlatform::read_key();
    }
};

TEST(NumericPrompt, ShowsTheValueWithAnUnderscoreBeforeEveryKey) {
    test::BasicEditorFixture<WatchingPlatform> f;
    f.show_screen();
    f.platform.ed = &f.ed;
    // The extended key is two reads, both under the same prompt.
    f.platform.push_keys({'4', 0, key::k_up, '\b', '\b', '\r'});
    int value = 7;
    ASSERT_TRUE(numeric_prompt(f.ed, "Goto tile: ", value, 6143));
    const std::vector<std::string> shown = {"Goto tile: 7_ ",  "Goto tile: 74_ ", "Goto tile: 74_ ",
                                            "Goto tile: 74_ ", "Goto tile: 7_ ",  "Goto tile: 0_ "};
    ASSERT_EQ(f.platform.seen.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(f.platform.seen[i], test::status_line_showing(f.ed, shown[i])) << shown[i];
    }
    // Enter leaves the last prompt on the status line; the caller moves on.
    EXPECT_STATUS(f.ed, "Goto tile: 0_ ");
}

TEST(NumericPrompt, EscClearsTheStatusLine) {
    EditorFixture f{Setup::screen};
    f.platform.push_keys({'1', 27});
    int value = 5;
    EXPECT_FALSE(numeric_prompt(f.ed, "Ydim: ", value, 512));
    EXPECT_STATUS(f.ed, "");
}

TEST(YesNo, WhatEachKeyAnswers) {
    struct Case {
        KeyPress key;
        std::optional<bool> esc_ignored;
        std::optional<bool> esc_no;
    };
    const Case cases[] = {
        {{false, 'y'}, true, true},
        {{false, 'Y'}, true, true},
        {{false, 'n'}, false, false},
        {{false, 'N'}, false, false},
        {{false, key::k_esc}, std::nullopt, false},
        {{false, key::k_enter}, std::nullopt, std::nullopt},
        {{false, 'x'}, std::nullopt, std::nullopt},
        // Alt-2's scan code is the code of "y", keypad plus's (0x4E) that
        // of "N".
        {{true, 'y'}, std::nullopt, std::nullopt},
        {{true, 'N'}, std::nullopt, std::nullopt},
        {{true, key::k_esc}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(yes_no_answer(c.key, EscAnswers::ignored), c.esc_ignored)
            << int(c.key.code) << (c.key.extended ? " extended" : "");
        EXPECT_EQ(yes_no_answer(c.key, EscAnswers::no), c.esc_no)
            << int(c.key.code) << (c.key.extended ? " extended" : "");
    }
}

TEST(YesNo, ReadsWholeKeysUntilOneAnswers) {
    struct Case {
        const char* what;
        EscAnswers esc;
        std::vector<uint8_t> keys;
        bool answer;
        size_t left;
    };
    const Case cases[] = {
        {"Alt-2 then Y", EscAnswers::ignored, {0, key::k_alt_2, 'x', 'Y', 'n'}, true, 1},
        {"Esc ignored", EscAnswers::ignored, {27, 'n', 'y'}, false, 1},
        {"Esc says no", EscAnswers::no, {0, key::k_alt_2, 27, 'y'}, false, 1},
        {"Esc says no, y first", EscAnswers::no, {'\r', 'y', 27}, true, 1},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        for (uint8_t k : c.keys) {
            f.platform.push_key(k);
        }
        EXPECT_EQ(ask_yes_no(f.ed, c.esc), c.answer) << c.what;
        EXPECT_EQ(f.platform.keys_left(), c.left) << c.what;
    }
}

} // namespace
