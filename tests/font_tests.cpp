/*
 * Checks the 8x8 font table byte by byte. A helper copies a character's eight rows into an array,
 * which the tests check for blankness, compare between characters or hold against glyphs written
 * out in full. The blank right-hand column is read from the table directly.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace {

using tessery::k_font8x8;

// Row r of a character is byte code * 8 + r, so 'A' (65) starts at byte 520.
std::array<uint8_t, 8> glyph(int code) {
    std::array<uint8_t, 8> rows{};
    for (int r = 0; r < 8; ++r) {
        rows[r] = k_font8x8[code * 8 + r];
    }
    return rows;
}

bool empty(const std::array<uint8_t, 8>& rows) {
    for (uint8_t r : rows) {
        if (r != 0) {
            return false;
        }
    }
    return true;
}

std::string name(int code) {
    return std::string("'") + static_cast<char>(code) + "'";
}

TEST(Font, LettersAndDigitsAreDrawnAndTellApart) {
    std::string characters;
    for (char c = 'A'; c <= 'Z'; ++c) {
        characters += c;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        characters += c;
    }
    for (char c = '0'; c <= '9'; ++c) {
        characters += c;
    }
    // Keyed by the glyph, so a second character with the same rows is not inserted and `it` names
    // the earlier one.
    std::map<std::array<uint8_t, 8>, char> seen;
    for (char c : characters) {
        const auto rows = glyph(c);
        EXPECT_FALSE(empty(rows)) << name(c) << " has no pixels";
        const auto [it, fresh] = seen.emplace(rows, c);
        EXPECT_TRUE(fresh) << name(c) << " looks exactly like " << name(it->second);
    }
}

TEST(Font, SpaceIsBlankAndEveryOtherPrintableCharacterIsDrawn) {
    EXPECT_TRUE(empty(glyph(' ')));
    for (int c = 33; c <= 126; ++c) {
        EXPECT_FALSE(empty(glyph(c))) << name(c);
    }
}

TEST(Font, PrintableGlyphsLeaveTheRightColumnBlankSoNeighboursNeverTouch) {
    // The underscore alone runs to the edge: a row of them is one line.
    for (int c = 32; c <= 126; ++c) {
        if (c == '_') {
            continue;
        }
        for (int r = 0; r < 8; ++r) {
            // Bit 0 is the rightmost pixel.
            EXPECT_EQ(k_font8x8[c * 8 + r] & 0x01, 0) << name(c) << " row " << r;
        }
    }
    EXPECT_EQ(k_font8x8['_' * 8 + 7], 0xFF);
}

TEST(Font, GlyphBytesRunTopToBottomWithBit7Leftmost) {
    // 'L' is a stem in column 1 with a foot on row 6; 'T' a bar on row 0.
    const std::array<uint8_t, 8> letter_l = {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x7C, 0x00};
    // 0x7C sets bits 6 to 2, columns 1 to 5; 0x10 is bit 4, column 3, the middle of that bar.
    const std::array<uint8_t, 8> letter_t = {0x7C, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00};
    EXPECT_EQ(glyph('L'), letter_l);
    EXPECT_EQ(glyph('T'), letter_t);
}

} // namespace
