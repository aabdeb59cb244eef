#pragma once

// The status line as the tests read it: display rows 8 to 15, columns 0 to
// 223, compared with what a second editor with the same font and colours
// shows for a text.

#include "platform/headless_platform.h"
#include "screen/display.h"
#include "screen/editor.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace test {

// A font in which every glyph row differs, and status colours that differ
// from the cleared screen, so that a message shows as its own pixels.
inline void give_status_line(tessery::Editor& ed) {
    for (int i = 0; i < 1024; ++i) {
        ed.display.font[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    ed.colours.status_background = 3;
    ed.colours.status_text       = 14;
}

// The status line's pixels, read from display memory at line width 1024.
inline std::vector<uint8_t> status_line_pixels(const tessery::Editor& ed) {
    std::vector<uint8_t> pixels;
    for (int y = 8; y < 16; ++y) {
        for (int x = 0; x < 224; ++x) {
            const auto offset = static_cast<uint32_t>(x + 1024 * y);
            pixels.push_back(ed.vga.plane(static_cast<int>(offset & 3))[offset >> 2]);
        }
    }
    return pixels;
}

// What the status line looks like with the text on it (an empty text: a
// cleared status line), drawn by a second editor with the font and colours
// of `like`.
inline std::vector<uint8_t> status_line_showing(const tessery::Editor& like,
                                                std::string_view text) {
    tessery::HeadlessPlatform platform;
    tessery::Editor ed(platform, "/");
    tessery::graphics_setup(ed);
    ed.display.font = like.display.font;
    ed.colours      = like.colours;
    if (text.empty()) {
        tessery::clear_status_line(ed, ed.colours.status_background);
    } else {
        tessery::show_status(ed, text);
    }
    return status_line_pixels(ed);
}

// The same with the font and colours of give_status_line.
inline std::vector<uint8_t> status_showing(std::string_view text) {
    tessery::HeadlessPlatform platform;
    tessery::Editor like(platform, "/");
    give_status_line(like);
    return status_line_showing(like, text);
}

} // namespace test
