#pragma once

// A fresh editor for the pixel command tests: graphics set up, a font whose
// glyphs all differ (so that status texts can be told apart on screen), a
// tile memory of its own, tiles filled from a seeded generator, and readers
// for the status line and the view band.

#include "platform/headless_platform.h"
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

struct EditFixture {
    TempDir dir;
    tessery::HeadlessPlatform platform;
    std::unique_ptr<Editor> editor;
    Editor& ed;

    EditFixture() : editor(std::make_unique<Editor>(platform, dir.str())), ed(*editor) {
        set_up(ed);
        ed.pool.block           = std::make_unique<uint8_t[]>(tessery::k_tile_memory_bytes);
        ed.pool.block_bytes     = tessery::k_tile_memory_bytes;
        ed.pool.size            = 0;
        ed.pool.has_tile_memory = true;
    }

    static void set_up(Editor& e) {
        tessery::graphics_setup(e);
        for (size_t i = 0; i < e.display.font.size(); ++i) {
            e.display.font[i] = static_cast<uint8_t>(i * 73 + 41 + i / 8);
        }
        e.colours.background        = 250;
        e.colours.text              = 251;
        e.colours.status_background = 252;
        e.colours.status_text       = 253;
        for (int c = 0; c < 256; ++c) {
            e.palette.translation[c] = static_cast<uint8_t>(c);
        }
    }

    uint8_t* memory() { return ed.pool.tile_memory(); }
    void take_tile_memory_away() { ed.pool.has_tile_memory = false; }

    // A tile of the given size, pixel (x, y) from `pixel(x, y)`; the rest of
    // the edit buffer keeps its transparent fill.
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

    void cursor(int x, int y) {
        ed.view.cursor_x = x;
        ed.view.cursor_y = y;
    }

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
        return test::status_line_pixels(ed) == test::status_line_showing(ed, text);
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
};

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

namespace test {

// A tile's pixels column by column from its rows.
inline std::vector<uint8_t> columns_of(const std::vector<std::vector<int>>& rows) {
    std::vector<uint8_t> out;
    for (size_t x = 0; x < rows[0].size(); ++x) {
        for (const auto& row : rows) {
            out.push_back(static_cast<uint8_t>(row[x]));
        }
    }
    return out;
}

} // namespace test
