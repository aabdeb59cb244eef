#pragma once

// The font of tables.dm1: 128 glyphs of 8 bytes, codes 0 to 127, at byte
// 5376 of the file (after the tables the game's own code uses). A glyph's
// bytes are its rows from the top, bit 7 the leftmost pixel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tessery {

constexpr size_t k_tables_font_offset = 5376;
constexpr size_t k_tables_font_bytes  = 1024;

struct TablesFont {
    // The glyph bytes the file holds, from the first on; the rest are 0.
    std::array<uint8_t, k_tables_font_bytes> glyphs{};
    // How many of the glyph bytes the file holds: fewer than all when it ends
    // inside the font, none when it ends before it.
    size_t held = 0;

    bool whole() const { return held == glyphs.size(); }
};

// The font of a whole tables.dm1 file.
TablesFont parse_tables_font(std::span<const uint8_t> file);

} // namespace tessery
