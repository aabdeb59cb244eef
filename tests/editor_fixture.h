#pragma once

// The tests' editor: a fresh Editor on a platform of the test's choosing, at
// home in a temporary directory of its own, brought as far as the test
// needs by the set-up it is built with, with readers for the edit buffer,
// the view band and the status line.
//
//   EditorFixture f;                      the editor as constructed
//   EditorFixture f{Setup::screen};       graphics mode, a test font whose
//                                         glyphs all differ, interface
//                                         colours 250 to 254, the identity
//                                         translation, a tile memory of its
//                                         own and no tile pool
//   EditorFixture p{5, 3};                the painter's editor: graphics as
//                                         above, the tile pool sized, the
//                                         archives of the directory scanned,
//                                         archive 0 loaded, a 5 by 3 tile
//                                         whose pixel (x, y) is 1 + x + 5 y
//                                         (all differ, none 255) with the
//                                         cursor in its middle, and the edit
//                                         screen set up
//
// A fixture on another platform type is a BasicEditorFixture<Type>; a test
// fixture of gtest derives from ::testing::Test and from one of these.

#include "app/key_dispatch.h"
#include "app/startup.h"
#include "archive/tile_archive.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "status_line.h"
#include "support.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace test {

using tessery::Editor;

// Pixel (x, y) of any 1024-pitch grid.
inline size_t grid_at(int x, int y) {
    return static_cast<size_t>(x) + 1024u * y;
}

// Row 0 of each glyph is the character code, so every character's cell looks
// different; the other rows vary too. The interface colours are above every
// pixel value the tests paint with, and differ from each other.
inline void give_test_font(Editor& ed) {
    for (int c = 0; c < 128; ++c) {
        for (int r = 0; r < 8; ++r) {
            ed.display.font[c * 8 + r] = static_cast<uint8_t>(r == 0 ? c : c * 29 + r * 71);
        }
    }
    ed.colours = {.background        = 250,
                  .text              = 251,
                  .status_background = 252,
                  .status_text       = 253,
                  .directory         = 254};
}

enum class Setup : uint8_t { none, screen };

template <typename PlatformType = tessery::HeadlessPlatform>
struct BasicEditorFixture {
    TempDir dir;
    PlatformType platform;
    std::unique_ptr<Editor> editor;
    Editor& ed;

    explicit BasicEditorFixture(Setup setup = Setup::none)
        : editor(std::make_unique<Editor>(platform, dir.str())), ed(*editor) {
        if (setup == Setup::screen) {
            show_screen();
            give_tile_memory();
        }
    }

    // An editor whose home is another directory (the root, say).
    explicit BasicEditorFixture(const std::string& home)
        : editor(std::make_unique<Editor>(platform, home)), ed(*editor) {}

    // The painter's editor. A largest block of 1 MB or less leaves it
    // without tile memory.
    BasicEditorFixture(int width, int height, size_t largest_block = SIZE_MAX)
        : BasicEditorFixture() {
        platform.set_largest_block(largest_block);
        show_screen();
        open_archives();
        tile(width, height, [width](int x, int y) { return 1 + x + width * y; });
        cursor(width / 2, height / 2);
        tessery::set_up_edit_screen(ed);
    }

    BasicEditorFixture(const BasicEditorFixture&)            = delete;
    BasicEditorFixture& operator=(const BasicEditorFixture&) = delete;

    // ---- Set-up steps ----------------------------------------------------

    // Graphics mode, the test font and colours, the identity translation.
    void show_screen() {
        tessery::graphics_setup(ed);
        give_test_font(ed);
        for (int c = 0; c < 256; ++c) {
            ed.palette.translation[c] = static_cast<uint8_t>(c);
        }
    }

    // A tile memory block of its own, with no room for a tile pool.
    void give_tile_memory() {
        ed.pool.block           = tessery::allocate_zeroed(tessery::k_tile_memory_bytes);
        ed.pool.block_bytes     = tessery::k_tile_memory_bytes;
        ed.pool.size            = 0;
        ed.pool.has_tile_memory = true;
    }

    // The tile pool sized, the tile tables cleared, the archives of the
    // directory scanned and the archive of tile 0 loaded. False when no pool
    // could be had.
    bool open_archives() {
        if (!tessery::size_tile_pool(ed)) {
            return false;
        }
        tessery::clear_tile_tables(ed);
        tessery::scan_archives(ed);
        tessery::load_archive_of_tile(ed, 0);
        return true;
    }

    // The program's whole start-up, from the notice (whose key the test
    // pushes) to the edit screen.
    void start() { tessery::start_up(ed, std::nullopt); }

    // ---- The edit buffer and the cursor ----------------------------------

    uint8_t* memory() { return ed.pool.tile_memory(); }
    void take_tile_memory_away() { ed.pool.has_tile_memory = false; }

    // A tile of the given size, pixel (x, y) from `pixel(x, y)`; the rest of
    // the edit buffer keeps what it held.
    template <typename F>
    void tile(int width, int height, F pixel) {
        ed.edit.width  = width;
        ed.edit.height = height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ed.edit.at(x, y) = static_cast<uint8_t>(pixel(x, y));
            }
        }
    }

    // A tile given row by row.
    void tile_rows(const std::vector<std::vector<int>>& rows) {
        int y          = 0;
        ed.edit.height = static_cast<int>(rows.size());
        for (const auto& row : rows) {
            ed.edit.width = static_cast<int>(row.size());
            for (int x = 0; x < static_cast<int>(row.size()); ++x) {
                ed.edit.at(x, y) = static_cast<uint8_t>(row[x]);
            }
            ++y;
        }
    }

    // The tile's rows as numbers, for readable comparisons.
    std::vector<std::vector<int>> rows() const {
        std::vector<std::vector<int>> out;
        for (int y = 0; y < ed.edit.height; ++y) {
            std::vector<int> row;
            for (int x = 0; x < ed.edit.width; ++x) {
                row.push_back(ed.edit.pixels[grid_at(x, y)]);
            }
            out.push_back(row);
        }
        return out;
    }

    uint8_t& pixel(int x, int y) { return ed.edit.at(x, y); }

    void cursor(int x, int y) {
        ed.view.cursor_x = x;
        ed.view.cursor_y = y;
    }

    // ---- The screen ------------------------------------------------------

    // What the view band shows for tile pixel (x, y).
    uint8_t shown(int x, int y) {
        const auto origin = tessery::tile_origin(ed, ed.current_tile);
        return tessery::get_pixel(ed, origin.ox + x, 16 + origin.oy + y - ed.view.band_base);
    }

    // Whether the view band shows exactly the tile in the edit buffer.
    bool view_shows_tile() {
        for (int y = 0; y < ed.edit.height && y < 184; ++y) {
            for (int x = 0; x < ed.edit.width && x < 320; ++x) {
                if (shown(x, y) != ed.edit.pixels[grid_at(x, y)]) {
                    return false;
                }
            }
        }
        return true;
    }

    // Whether the status line holds just this text (an empty text: a
    // cleared status line), compared with what a second editor shows.
    bool status_is(std::string_view text) {
        return status_line_pixels(ed) == status_line_showing(ed, text);
    }

    // The status text among the known ones, "?" for none of them.
    std::string status() {
        static const char* const k_known[] = {
            "",
            "Not enough memory for that!",
            "1st point set (2 - copy)",
            "Region copied (3 - paste)",
            "Region flipped x-wise",
            "Region flipped y-wise",
            "X and Y swapped",
            "Region now half-size",
            "Region now double-size",
            "Rotate tile (Use arrows)",
            "Transparent table allocated",
            "Not enough memory for table",
            "Flood Fill",
        };
        for (const char* text : k_known) {
            if (status_is(text)) {
                return text;
            }
        }
        return "?";
    }

    // Puts a recognisable text on the status line, so that a command that
    // should leave it alone can be seen to.
    void mark_status() { tessery::show_status(ed, "Flood Fill"); }

    // ---- Keys ------------------------------------------------------------

    // Runs passes of the main loop until every key is used up: each pass
    // reads one key (a prompt reads more) and then polls the mouse. True
    // when a pass ended the loop: the quit question was answered yes.
    bool keys(std::initializer_list<uint8_t> codes) {
        platform.push_keys(codes);
        bool quit = false;
        while (platform.keys_left() > 0) {
            quit = tessery::main_loop_pass(ed) || quit;
        }
        return quit;
    }

    // Hands one ordinary key along the dispatch table, as the main loop
    // does, and gives the answer that stopped it.
    tessery::KeyUse dispatch(uint8_t code) {
        return tessery::dispatch_key(ed, tessery::KeyPress{false, code});
    }
};

using EditorFixture = BasicEditorFixture<>;

#define EXPECT_STATUS(editor, text)                                                                \
    EXPECT_EQ(test::status_line_pixels(editor), test::status_line_showing(editor, text))           \
        << "status line should show \"" << (text) << "\""

// Tile pixels from a seeded generator, drawn from the given colours.
struct SeededPixels {
    std::mt19937 engine;
    std::vector<int> colours;
    SeededPixels(uint32_t seed, std::vector<int> from) : engine(seed), colours(std::move(from)) {}
    int operator()(int, int) {
        return colours[std::uniform_int_distribution<size_t>(0, colours.size() - 1)(engine)];
    }
};

} // namespace test
