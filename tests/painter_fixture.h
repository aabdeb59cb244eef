#pragma once

// A fresh editor on the headless platform with a small tile in the edit
// buffer, for the tests of the pixel, mouse and size commands. Pixel (x, y)
// of the tile is 1 + x + width * y, so every pixel differs and none is 255;
// outside the tile the edit buffer holds 255 as after a load.

#include "app/startup.h"
#include "archive/tile_archive.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "status_line.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace test {

inline void give_test_font(tessery::Editor& ed) {
    // Row 0 of each glyph is the character code, so every character's cell
    // looks different; the other rows vary too.
    for (int c = 0; c < 128; ++c) {
        for (int r = 0; r < 8; ++r) {
            ed.display.font[c * 8 + r] = static_cast<uint8_t>(r == 0 ? c : c * 29 + r * 71);
        }
    }
    ed.colours = {250, 3, 1, 2, 4};
}

template <typename PlatformType = tessery::HeadlessPlatform>
struct BasicPainter {
    TempDir dir;
    PlatformType platform;
    std::unique_ptr<tessery::Editor> ed;

    // A largest block of 1 MB or less leaves the editor without tile memory.
    explicit BasicPainter(int width, int height, size_t largest_block = SIZE_MAX) {
        using namespace tessery;
        platform.set_largest_block(largest_block);
        ed = std::make_unique<Editor>(platform, dir.str());
        graphics_setup(*ed);
        give_test_font(*ed);
        for (int c = 0; c < 255; ++c) {
            ed->palette.translation[c] = static_cast<uint8_t>(c);
        }
        size_tile_pool(*ed);
        clear_tile_tables(*ed);
        scan_archives(*ed);
        load_archive_of_tile(*ed, 0);
        ed->edit.width  = width;
        ed->edit.height = height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ed->edit.at(x, y) = static_cast<uint8_t>(1 + x + width * y);
            }
        }
        cursor(width / 2, height / 2);
        set_up_edit_screen(*ed);
    }

    void cursor(int x, int y) {
        ed->view.cursor_x = x;
        ed->view.cursor_y = y;
    }
    uint8_t& pixel(int x, int y) { return ed->edit.at(x, y); }

    // Runs passes of the main loop until every key is used up: each pass
    // reads one key (a prompt reads more) and then polls the mouse.
    void keys(std::initializer_list<uint8_t> codes) {
        platform.push_keys(codes);
        while (platform.keys_left() > 0) {
            tessery::main_loop_pass(*ed);
        }
    }
};
using Painter = BasicPainter<>;

#define EXPECT_STATUS(editor, text)                                                                \
    EXPECT_EQ(test::status_line_pixels(editor), test::status_line_showing(editor, text))           \
        << "status line should show \"" << (text) << "\""

} // namespace test
