// The font of tables.dm1: 1024 glyph bytes at byte 5376.

#include "formats/tables_font.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace tessery;

namespace {

// Neighbouring bytes differ by more than a constant pattern would show: the i / 256 term shifts
// each stretch of 256, so byte 0 is 1 and byte 256 is 2. Glyphs read one byte or 256 bytes off
// therefore do not match.
std::vector<uint8_t> tables_bytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 11 + i / 256 + 1);
    }
    return bytes;
}

TEST(TablesFont, TakesTheGlyphBytesTheFileHolds) {
    struct Case {
        size_t file_bytes;
        size_t held;
    };
    // The sizes lie on both sides of each edge: 5376 bytes end just before the font, 5377 hold one
    // glyph byte, 6399 hold 1023, and bytes from 6400 on add nothing.
    const Case cases[] = {
        {0, 0},       {5000, 0},    {5376, 0},         {5377, 1}, {5376 + 100, 100},
        {6399, 1023}, {6400, 1024}, {6400 + 77, 1024},
    };
    for (const Case& c : cases) {
        const auto bytes      = tables_bytes(c.file_bytes);
        const TablesFont font = parse_tables_font(bytes);
        EXPECT_EQ(font.held, c.held) << c.file_bytes;
        EXPECT_EQ(font.whole(), c.held == 1024) << c.file_bytes;
        for (size_t i = 0; i < 1024; ++i) {
            // Glyph bytes past the end of the file have to be 0.
            EXPECT_EQ(font.glyphs[i], i < c.held ? bytes[5376 + i] : 0)
                << c.file_bytes << " at " << i;
        }
    }
}

TEST(TablesFont, TheDemoArtAndTheSeedHoldAWholeFont) {
    test::TempDir dir;
    test::make_demo_art(dir.path());
    for (const std::string& path :
         {(dir / "tables.dm1").string(), std::string(TESSERY_FUZZ_CORPUS) + "/font/tables"}) {
        const auto bytes = test::read_file(path);
        // The comparison below reads up to byte 6399, so a shorter file has to stop the test here.
        ASSERT_EQ(bytes.size(), 6400u) << path;
        const TablesFont font = parse_tables_font(bytes);
        EXPECT_TRUE(font.whole()) << path;
        EXPECT_TRUE(std::equal(font.glyphs.begin(), font.glyphs.end(), bytes.begin() + 5376))
            << path;
        // The space is blank and the letter A is not.
        EXPECT_TRUE(std::all_of(&font.glyphs[' ' * 8], &font.glyphs[' ' * 8 + 8], [](uint8_t row) {
            return row == 0;
        })) << path;
        // The rows of 'A' (65) are bytes 520 to 527; one row that is not 0 is enough.
        EXPECT_FALSE(std::all_of(&font.glyphs['A' * 8], &font.glyphs['A' * 8 + 8], [](uint8_t row) {
            return row == 0;
        })) << path;
    }
}

} // namespace
