// The GIF decoder on bytes: the block walk, colour tables, LZW code
// sequences, sub-blocks, pictures larger than the surface, files that end
// early and files that are refused.

#include "formats/gif.h"
#include "picture_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace picture_files;
using tessery::decode_gif;
using tessery::Picture;

TEST(Gif, ExtensionsBeforeTheImageAreSkipped) {
    Gif g;
    g.width         = 5;
    g.height        = 3;
    g.global        = gif_table(8, 0);
    g.extensions    = {comment_extension(), graphic_control_extension()};
    g.min_code_size = 3;
    auto pixels     = gif_pixels(5, 3, 8);
    g.data          = lzw_encode(pixels, 3, true).bytes;
    auto p          = decode_gif(g.bytes());
    ASSERT_TRUE(p);
    expect_size(*p, 5, 3, 5, 3);
    expect_pixels(*p, picture_at(pixels, 5, 3));
    EXPECT_EQ(p->defined_entries, 8);
    EXPECT_EQ(defined_palette(*p), table_shifted_down(g.global));
    EXPECT_TRUE(p->complete);
}

TEST(Gif, LocalTableReplacesTheGlobalOne) {
    // The same size as the global table, and a different one (a 2-entry
    // global table and a 16-entry local table with 4-bit codes).
    struct Case {
        int global_entries;
        int local_entries;
    };
    for (Case c : {Case{16, 16}, Case{2, 16}}) {
        SCOPED_TRACE(c.global_entries);
        Gif g;
        g.width         = 9;
        g.height        = 4;
        g.global        = gif_table(c.global_entries, 1);
        g.local         = gif_table(c.local_entries, 5);
        g.min_code_size = 4;
        auto pixels     = gif_pixels(9, 4, 16);
        g.data          = lzw_encode(pixels, 4, true).bytes;
        auto p          = decode_gif(g.bytes());
        ASSERT_TRUE(p);
        expect_pixels(*p, picture_at(pixels, 9, 4));
        EXPECT_EQ(p->defined_entries, c.local_entries);
        EXPECT_EQ(defined_palette(*p), table_shifted_down(g.local));
    }
}

TEST(Gif, WithoutColourTablesDefinesNoColour) {
    Gif g;
    g.width         = 4;
    g.height        = 2;
    g.min_code_size = 2;
    auto pixels     = gif_pixels(4, 2, 4);
    g.data          = lzw_encode(pixels, 2, true).bytes;
    auto p          = decode_gif(g.bytes());
    ASSERT_TRUE(p);
    expect_pixels(*p, picture_at(pixels, 4, 2));
    EXPECT_EQ(p->defined_entries, 0);
}

TEST(Gif, InterlacedIsDecodedWithItsRowsInStoredOrder) {
    Gif g;
    g.width                     = 2;
    g.height                    = 5;
    g.global                    = gif_table(16, 0);
    g.interlace                 = true;
    g.min_code_size             = 4;
    std::vector<uint8_t> stored = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    g.data                      = lzw_encode(stored, 4, true).bytes;
    auto p                      = decode_gif(g.bytes());
    ASSERT_TRUE(p);
    expect_pixels(*p, picture_at(stored, 2, 5));
}

struct CodeCase {
    const char* what;
    int width;
    std::vector<std::pair<int, int>> codes; // code, bit width
    std::vector<uint8_t> row;               // what the decoder gives
    int shown_height = 1;
};

TEST(Gif, LzwCodeSequences) {
    // 2-bit roots: clear 4, end 5, first entry 6; codes start 3 bits wide
    // and widen after the code that is read with entry 8 next.
    const CodeCase cases[] = {
        // 1, 2, "12", then 8 names the entry being completed ("121").
        {"repeated pattern",
         7,
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}, {5, 4}},
         {1, 2, 1, 2, 1, 2, 1}},
        {"one colour repeated", 6, {{4, 3}, {0, 3}, {6, 3}, {7, 3}, {5, 4}}, {0, 0, 0, 0, 0, 0}},
        // A clear code resets the width (it comes at 4 bits, the codes after
        // it at 3) and the table.
        {"clear code mid-stream",
         8,
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {4, 4}, {3, 3}, {3, 3}, {6, 3}, {5, 4}},
         {1, 2, 1, 2, 3, 3, 3, 3}},
        // "20" brings the last pixel and one more, in row 1.
        {"no clear code at the start", 3, {{2, 3}, {0, 3}, {6, 3}}, {2, 0, 2, 0}, 2},
        // Entry 7 was "21" before the clear; after it, it is not defined.
        {"entry from before a clear",
         8,
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {4, 4}, {3, 3}, {7, 3}, {3, 3}},
         {1, 2, 1, 2, 3, 0, 0, 0}},
        {"entry not yet defined", 4, {{4, 3}, {1, 3}, {7, 3}, {1, 3}}, {1, 0, 0, 0}},
        {"first code after a clear names an entry", 4, {{4, 3}, {6, 3}, {1, 3}}, {0, 0, 0, 0}},
        {"end code before the last pixel", 4, {{4, 3}, {1, 3}, {5, 3}, {2, 3}}, {1, 0, 0, 0}},
        // Sixteen bits exactly, so no padding bits follow the last code.
        {"data ends before the last pixel",
         6,
         {{4, 3}, {3, 3}, {2, 3}, {1, 3}, {3, 4}},
         {3, 2, 1, 3, 0, 0}},
        // The string that brings the last pixel is emitted whole: "22" then
        // "222" in a picture 4 wide and 1 high spills one pixel into row 1.
        {"last string spills past the last row",
         4,
         {{4, 3}, {2, 3}, {6, 3}, {7, 3}},
         {2, 2, 2, 2, 2, 2},
         2},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Gif g;
        g.width         = static_cast<uint16_t>(c.width);
        g.height        = 1;
        g.global        = gif_table(4, 2);
        g.min_code_size = 2;
        g.data          = pack(c.codes);
        auto p          = decode_gif(g.bytes());
        ASSERT_TRUE(p);
        expect_size(*p, c.width, 1, c.width, c.shown_height);
        expect_pixels(*p, [&](int x, int y) {
            const int i = x + c.width * y;
            return x < c.width && i < static_cast<int>(c.row.size()) ? c.row[i] : 0;
        });
        // The file holds every byte the data's blocks promise.
        EXPECT_TRUE(p->complete);
    }
}

TEST(Gif, TableThatFillsGoesOnAtWidth12) {
    // Noise makes many short strings, so the 4096 entries fill; one stream
    // sends a clear code then, the other goes on without one.
    std::vector<uint8_t> pixels;
    uint32_t state = 12345;
    for (int i = 0; i < 1000 * 20; ++i) {
        state = state * 1103515245u + 12345u;
        pixels.push_back(static_cast<uint8_t>((state >> 16) % 200));
    }
    for (bool clear_when_full : {true, false}) {
        SCOPED_TRACE(clear_when_full);
        Encoded e = lzw_encode(pixels, 8, clear_when_full);
        ASSERT_TRUE(e.table_filled);
        Gif g;
        g.width  = 1000;
        g.height = 20;
        g.global = gif_table(256, 0);
        g.data   = e.bytes;
        auto p   = decode_gif(g.bytes());
        ASSERT_TRUE(p);
        expect_pixels(*p, picture_at(pixels, 1000, 20));
        EXPECT_TRUE(p->complete);
    }
}

TEST(Gif, SubBlocksOfAnyLengthJoin) {
    auto pixels = gif_pixels(40, 7, 256);
    for (size_t block : {1, 2, 3, 254}) {
        SCOPED_TRACE(block);
        Gif g;
        g.width  = 40;
        g.height = 7;
        g.global = gif_table(256, 0);
        g.data   = lzw_encode(pixels, 8, true).bytes;
        g.block  = block;
        auto p   = decode_gif(g.bytes());
        ASSERT_TRUE(p);
        expect_pixels(*p, picture_at(pixels, 40, 7));
    }
}

TEST(Gif, WiderThanTheSurfaceKeepsOnlyItsFirst1024Columns) {
    auto pixels = gif_pixels(1030, 3, 251);
    Gif g;
    g.width  = 1030;
    g.height = 3;
    g.global = gif_table(256, 0);
    g.data   = lzw_encode(pixels, 8, true).bytes;
    auto p   = decode_gif(g.bytes());
    ASSERT_TRUE(p);
    expect_size(*p, 1030, 3, 1024, 3);
    expect_pixels(*p, picture_at(pixels, 1030, 3));
    EXPECT_TRUE(p->complete);
}

TEST(Gif, TallerThanTheSurfaceKeepsOnlyItsFirst256Rows) {
    auto pixels = gif_pixels(7, 300, 256);
    Gif g;
    g.width  = 7;
    g.height = 300;
    g.global = gif_table(256, 0);
    g.data   = lzw_encode(pixels, 8, true).bytes;
    auto p   = decode_gif(g.bytes());
    ASSERT_TRUE(p);
    expect_size(*p, 7, 300, 7, 256);
    expect_pixels(*p, picture_at(pixels, 7, 300));
    EXPECT_TRUE(p->complete);
}

TEST(Gif, LargestSizeTheDescriptorHoldsIsCutToTheSurface) {
    // 65535 by 65535 from a handful of codes: 1, 2, "12", "121".
    Gif g;
    g.width         = 65535;
    g.height        = 65535;
    g.global        = gif_table(4, 3);
    g.min_code_size = 2;
    g.data          = pack({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}});
    auto p          = decode_gif(g.bytes());
    ASSERT_TRUE(p);
    expect_size(*p, 65535, 65535, 1024, 256);
    const std::vector<uint8_t> row = {1, 2, 1, 2, 1, 2, 1};
    expect_pixels(*p, [&](int x, int y) { return y == 0 && x < 7 ? row[x] : 0; });
    EXPECT_TRUE(p->complete);
}

TEST(Gif, StringsBelowTheSurfaceAreCountedExactly) {
    // A picture 1 wide and 300 high from 24 strings of colour 1, of 1 to 24
    // pixels (300 in all): code 1, then each code names the entry being
    // completed. Codes are 3 bits wide until entry 8 is next, 4 until entry
    // 16, then 5: 109 bits, in one sub-block of 14 bytes with nothing after
    // it. A decoder that counts the pixels below row 256 exactly stops
    // after the last code without reading on; one byte less and the file
    // ends inside the data.
    std::vector<std::pair<int, int>> codes = {{4, 3}, {1, 3}};
    for (int j = 1; j < 24; ++j) {
        codes.push_back({5 + j, j <= 2 ? 3 : j <= 10 ? 4 : 5});
    }
    std::vector<uint8_t> data = pack(codes);
    ASSERT_EQ(data.size(), 14u);
    Gif g;
    g.width                   = 1;
    g.height                  = 300;
    g.global                  = gif_table(4, 0);
    g.min_code_size           = 2;
    g.data                    = data;
    std::vector<uint8_t> file = g.bytes();
    // Without the zero length byte and the trailer.
    file.resize(file.size() - 2);
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole);
        auto p = decode_gif(std::vector<uint8_t>(file.begin(), file.end() - (whole ? 0 : 1)));
        ASSERT_TRUE(p);
        expect_size(*p, 1, 300, 1, 256);
        expect_pixels(*p, [](int x, int) { return x == 0 ? 1 : 0; });
        EXPECT_EQ(p->complete, whole);
    }
}

TEST(Gif, ThatEndsEarlyKeepsWhatWasDecoded) {
    auto pixels = gif_pixels(60, 10, 256);
    Gif g;
    g.width                    = 60;
    g.height                   = 10;
    g.global                   = gif_table(256, 0);
    g.data                     = lzw_encode(pixels, 8, true).bytes;
    std::vector<uint8_t> bytes = g.bytes();
    bytes.resize(13 + 768 + 10 + 1 + 1 + 200);
    auto p = decode_gif(bytes);
    ASSERT_TRUE(p);
    expect_size(*p, 60, 10, 60, 10);
    // A run of correct pixels, then nothing.
    int correct = 0;
    while (correct < 600 && p->at(correct % 60, correct / 60) == pixels[correct]) {
        ++correct;
    }
    EXPECT_GT(correct, 100);
    for (int i = correct; i < 600; ++i) {
        ASSERT_EQ(p->at(i % 60, i / 60), 0) << "pixel " << i;
    }
    EXPECT_EQ(defined_palette(*p), table_shifted_down(g.global));
    EXPECT_FALSE(p->complete);
}

TEST(Gif, FilesThatAreRefused) {
    const std::vector<RefusedFile> cases = refused_gifs();
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decode_gif(c.bytes()));
    }
}

} // namespace
