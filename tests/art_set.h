#pragma once

// A font for scenario tests, and the status line read back from a
// screenshot of the real executable.
//
// art_font_tables() is a tables.dm1 whose glyph rows all differ, so that
// every text shows as its own pixels; with test::interface_palette() the
// status line's text is colour 3 on colour 5.

#include "platform/headless_platform.h"
#include "screen/display.h"
#include "screen/editor.h"
#include "status_line.h"
#include "support.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace test {

constexpr uint8_t k_art_status_text       = 3;
constexpr uint8_t k_art_status_background = 5;

// The font at byte 5376 of a 6400-byte file.
inline std::array<uint8_t, 1024> art_font() {
    std::array<uint8_t, 1024> font{};
    for (size_t i = 0; i < font.size(); ++i) {
        font[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    return font;
}

inline std::vector<uint8_t> art_font_tables() {
    std::vector<uint8_t> tables(6400, 0);
    const std::array<uint8_t, 1024> font = art_font();
    std::copy(font.begin(), font.end(), tables.begin() + 5376);
    return tables;
}

// The status line (display rows 8 to 15, columns 0 to 223) as a screenshot
// shows it: each display row on two scan lines, from scan line 384.
inline std::vector<uint8_t> shot_status_line(const Shot& shot) {
    std::vector<uint8_t> pixels;
    for (int row = 0; row < 8; ++row) {
        for (int x = 0; x < 224; ++x) {
            pixels.push_back(shot.at(x, 384 + 2 * row));
        }
    }
    return pixels;
}

// The same pixels for a text shown in the given font and status colours,
// drawn by an editor of the test's own.
inline std::vector<uint8_t> status_line_of(std::string_view text,
                                           const std::array<uint8_t, 1024>& font,
                                           uint8_t status_text, uint8_t status_background) {
    tessery::HeadlessPlatform platform;
    tessery::Editor like(platform, "/");
    like.display.font              = font;
    like.colours.status_text       = status_text;
    like.colours.status_background = status_background;
    return status_line_showing(like, text);
}

// With the art set's font and colours.
inline std::vector<uint8_t> art_status_line_of(std::string_view text) {
    return status_line_of(text, art_font(), k_art_status_text, k_art_status_background);
}

} // namespace test
