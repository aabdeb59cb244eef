// F1: the keys on the text screen, taken before the dispatch chain, and the
// view given back as it was.

#include "app/help_screen.h"
#include "app/startup.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessery;
using test::Bytes;

namespace {

// The headless machine, with a look at the editor whenever a key is read.
struct PeekingPlatform : HeadlessPlatform {
    std::function<void()> on_read;
    uint8_t read_key() override {
        if (on_read) {
            on_read();
        }
        return HeadlessPlatform::read_key();
    }
};

// An art directory with a palette, the font and a 6 by 4 tile 0 whose
// pixels all differ; the editor started on it as far as the edit screen.
struct Editing {
    test::TempDir dir;
    PeekingPlatform platform;
    std::unique_ptr<Editor> ed;

    Editing() {
        Bytes palette;
        for (int i = 0; i < 768; ++i) {
            palette.u8(static_cast<uint8_t>(i % 61 + 1));
        }
        palette.repeat(0, 8192);
        test::write_file(dir / "palette.dm1", palette.data);
        std::vector<uint8_t> tables(6400, 0);
        for (size_t i = 5376; i < tables.size(); ++i) {
            tables[i] = static_cast<uint8_t>(i * 37);
        }
        test::write_file(dir / "tables.dm1", tables);
        Bytes archive;
        archive.i32(1).i32(1).i32(0).i32(0).i16(6).i16(4).u32(0);
        for (int i = 0; i < 24; ++i) {
            archive.u8(static_cast<uint8_t>(40 + i));
        }
        test::write_file(dir / "tiles000.art", archive.data);
        ed = std::make_unique<Editor>(platform, dir.str());
        platform.push_key(' ');
        start_up(*ed, std::nullopt);
    }

    // One pass of the main loop on F1 and then the key that ends the help.
    void help_then(uint8_t key) {
        platform.push_extended(key::k_f1);
        platform.push_key(key);
        main_loop_pass(*ed);
    }
};

// The text of one row of the text screen.
std::string text_row(const Vga& vga, int row) {
    std::string text;
    for (int column = 0; column < Vga::k_text_columns; ++column) {
        text += static_cast<char>(vga.text_char(column, row));
    }
    return text;
}

TEST(HelpScreen, ShowsEveryLineOfBothColumnsWhole) {
    Editing e;
    std::vector<std::string> rows;
    uint8_t mode       = 0;
    e.platform.on_read = [&] {
        mode = e.ed->vga.mode();
        rows.clear();
        for (int row = 0; row < Vga::k_text_rows; ++row) {
            rows.push_back(text_row(e.ed->vga, row));
        }
    };
    e.help_then('x');
    ASSERT_EQ(mode, 3);
    EXPECT_NE(rows.front().find("Tessery: the keys of the edit view"), std::string::npos);
    EXPECT_NE(rows.back().find("Any key goes back to the tile."), std::string::npos);
    // Each line within its half of the screen, its words in order and whole.
    struct Column {
        std::span<const HelpLine> lines;
        size_t left;
    };
    for (const Column& column : {Column{help_left_column(), 0}, Column{help_right_column(), 40}}) {
        ASSERT_LE(column.lines.size(), static_cast<size_t>(Vga::k_text_rows - 3));
        for (size_t i = 0; i < column.lines.size(); ++i) {
            const HelpLine& line   = column.lines[i];
            const std::string half = rows[2 + i].substr(column.left, 40);
            const size_t keys      = half.find(line.keys);
            const size_t text      = half.find(line.text, keys + line.keys.size());
            EXPECT_NE(keys, std::string::npos) << half;
            EXPECT_NE(text, std::string::npos) << "'" << line.text << "' in '" << half << "'";
        }
    }
}

TEST(HelpScreen, AnyKeyGivesTheViewBackAsItWas) {
    for (uint8_t key : {uint8_t{' '}, uint8_t{'M'}, key::k_esc, key::k_extended}) {
        Editing e;
        e.ed->trail_mode     = true;
        e.ed->current_colour = 7;
        const Frame before   = e.ed->vga.compose();
        const Vga adapter    = e.ed->vga;
        const auto pixels    = e.ed->edit.pixels;
        if (key == key::k_extended) {
            e.platform.push_extended(key::k_f1);
            e.platform.push_extended(key::k_delete); // an extended key ends it whole
            main_loop_pass(*e.ed);
        } else {
            e.help_then(key);
        }
        EXPECT_EQ(e.platform.keys_left(), 0u);
        // Neither F1 nor the key that ended the help reached a command: trail
        // mode painted nothing, M kept nothing, Esc asked nothing, Delete
        // emptied nothing.
        EXPECT_EQ(e.ed->edit.pixels, pixels) << int(key);
        EXPECT_EQ(e.ed->edit.width, 6);
        EXPECT_EQ(e.ed->edit.state, EditState::clean);
        const Frame after = e.ed->vga.compose();
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.pixels, before.pixels) << int(key);
        EXPECT_EQ(after.palette, before.palette);
        for (int p = 0; p < 4; ++p) {
            EXPECT_TRUE(std::equal(adapter.plane(p), adapter.plane(p) + Vga::k_plane_bytes,
                                   e.ed->vga.plane(p)))
                << "plane " << p;
        }
        EXPECT_EQ(e.ed->vga.start_address(), adapter.start_address());
        EXPECT_EQ(e.ed->vga.line_compare(), adapter.line_compare());
    }
}

TEST(HelpScreen, MouseMotionWhileItShowsIsDropped) {
    // The same motion moves the cursor on an ordinary pass.
    for (bool help : {false, true}) {
        Editing e;
        const int x = e.ed->view.cursor_x;
        e.platform.add_mouse_motion(4, 0); // two pixels
        if (help) {
            e.help_then('x');
        } else {
            main_loop_pass(*e.ed);
        }
        EXPECT_EQ(e.ed->view.cursor_x, help ? x : x + 2) << help;
    }
}

TEST(HelpScreen, TheScriptFrontEndShowsItOnTheTextScreen) {
    test::TempDir dir;
    test::make_demo_art(dir.path());
    auto r = test::run_script(
        dir.path(), "Enter \"t\" shot:before F1 shot:help Space shot:after Esc \"y\" \"n\"");
    ASSERT_EQ(r.status, 0) << r.err;
    const test::Shot before = test::read_shot(dir / "shots" / "before.png");
    const test::Shot help   = test::read_shot(dir / "shots" / "help.png");
    const test::Shot after  = test::read_shot(dir / "shots" / "after.png");
    EXPECT_EQ(help.width, 640);
    EXPECT_EQ(before.width, 320);
    EXPECT_EQ(after.pixels, before.pixels);
    EXPECT_EQ(after.palette_rgb, before.palette_rgb);
}

} // namespace
