// The BMP decoder on bytes: the two header lengths, the fixed 320 by 200
// bottom-up rows, and files that end early.

#include "formats/bmp.h"
#include "picture_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace picture_files;
using tessery::decode_bmp;
using tessery::Picture;

void expect_320_by_200(const Picture& p) {
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);
    EXPECT_EQ(p.shown_width, 320);
    EXPECT_EQ(p.shown_height, 200);
}

int upright(int x, int y) {
    return x < 320 && y < 200 ? bmp_pixel(x, y) : 0;
}

TEST(Bmp, InformationHeaderDecodesUprightWithItsColours) {
    Palette rgb = file_palette(0);
    auto p      = decode_bmp(bmp_info_header(rgb).append(bmp_rows(bmp_pixel)).data);
    ASSERT_TRUE(p);
    expect_320_by_200(*p);
    expect_pixels(*p, upright);
    EXPECT_EQ(p->defined_entries, 256);
    EXPECT_EQ(defined_palette(*p), shifted_down(rgb));
    EXPECT_TRUE(p->complete);
}

TEST(Bmp, CoreHeaderTakesA768BytePalette) {
    // The two ways a file with the 26-byte header is known: its first four
    // bytes 42 4D 5A 22, or a core header length of 12 (a header length of
    // 40 with those four bytes still means the short header).
    struct Case {
        const char* what;
        uint32_t size_field;
        uint32_t header_length;
    };
    for (Case c : {Case{"signature", 0x225A, 40}, Case{"header length", 64794, 12}}) {
        SCOPED_TRACE(c.what);
        Palette rgb = file_palette(9);
        auto p      = decode_bmp(
                 bmp_core_header(rgb, c.size_field, c.header_length).append(bmp_rows(bmp_pixel)).data);
        ASSERT_TRUE(p);
        expect_320_by_200(*p);
        expect_pixels(*p, upright);
        EXPECT_EQ(defined_palette(*p), shifted_down(rgb));
        EXPECT_TRUE(p->complete);
    }
}

TEST(Bmp, OfAnotherSizeIsReadAs320By200AfterThePalette) {
    // A 16 by 8 picture: its 128 bytes become the start of row 199, and the
    // file ends there.
    Bytes b = bmp_info_header(file_palette(0), 16, 8);
    for (int i = 0; i < 128; ++i) {
        b.u8(static_cast<uint8_t>(i + 1));
    }
    auto p = decode_bmp(b.data);
    ASSERT_TRUE(p);
    expect_320_by_200(*p);
    expect_pixels(*p, [](int x, int y) { return y == 199 && x < 128 ? x + 1 : 0; });
    // Its size field says more bytes than it holds: it was cut short.
    EXPECT_FALSE(p->complete);
    // Holding all its size field says, it is whole, short of the 320 by 200
    // bytes or even of the palette (16 entries of a 4-bit picture) as it is.
    for (const size_t length : {b.data.size(), size_t{54 + 64 + 32}}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> whole(b.data.begin(), b.data.begin() + length);
        for (int i = 0; i < 4; ++i) {
            whole[2 + i] = static_cast<uint8_t>(length >> (8 * i));
        }
        auto q = decode_bmp(whole);
        ASSERT_TRUE(q);
        EXPECT_TRUE(q->complete);
    }
}

TEST(Bmp, ThatEndsEarlyKeepsWhatWasDecoded) {
    // 100 whole rows (the bottom half) and 5 bytes of the next.
    Palette rgb = file_palette(0);
    Bytes b     = bmp_info_header(rgb).append(bmp_rows(bmp_pixel, 100));
    for (int x = 0; x < 5; ++x) {
        b.u8(static_cast<uint8_t>(bmp_pixel(x, 99)));
    }
    auto p = decode_bmp(b.data);
    ASSERT_TRUE(p);
    expect_320_by_200(*p);
    expect_pixels(*p, [](int x, int y) {
        return (y >= 100 && y < 200 && x < 320) || (y == 99 && x < 5) ? bmp_pixel(x, y) : 0;
    });
    EXPECT_EQ(defined_palette(*p), shifted_down(rgb));
    EXPECT_FALSE(p->complete);
}

TEST(Bmp, EndingInsideItsPaletteOrHeader) {
    const std::vector<uint8_t> info = bmp_info_header(file_palette(0)).data;
    const std::vector<uint8_t> core = bmp_core_header(file_palette(0), 64794).data;
    struct Case {
        const char* what;
        const std::vector<uint8_t>& file;
        size_t length;
        bool header_read;
    };
    const Case cases[] = {
        {"empty", info, 0, false},
        {"in the file header", info, 10, false},
        {"before the header length is whole", info, 17, false},
        {"in the information header", info, 40, false},
        {"one byte short of the 54-byte header", info, 53, false},
        {"one byte short of the 26-byte header", core, 25, false},
        // The header was read, so the size is set, but the partial palette
        // is not taken and nothing is drawn.
        {"right after the 54-byte header", info, 54, true},
        {"inside the 1024-byte palette", info, 54 + 500, true},
        {"one byte short of the 1024-byte palette", info, 54 + 1023, true},
        {"inside the 768-byte palette", core, 26 + 767, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> cut(c.file.begin(), c.file.begin() + c.length);
        auto p = decode_bmp(cut);
        ASSERT_EQ(p.has_value(), c.header_read);
        if (p) {
            expect_320_by_200(*p);
            EXPECT_EQ(p->defined_entries, 0);
            expect_pixels(*p, [](int, int) { return 0; });
            EXPECT_FALSE(p->complete);
        }
    }
}

TEST(Bmp, WholePaletteAndNoRowsTakesThePalette) {
    Palette rgb = file_palette(5);
    auto p      = decode_bmp(bmp_info_header(rgb).data);
    ASSERT_TRUE(p);
    EXPECT_EQ(defined_palette(*p), shifted_down(rgb));
    expect_pixels(*p, [](int, int) { return 0; });
    EXPECT_FALSE(p->complete);
}

TEST(Bmp, BytesAfterThe64000AreNotRead) {
    Bytes b = bmp_info_header(file_palette(0)).append(bmp_rows(bmp_pixel));
    b.repeat(0xAB, 5000);
    auto p = decode_bmp(b.data);
    ASSERT_TRUE(p);
    expect_pixels(*p, upright);
    EXPECT_TRUE(p->complete);
}

} // namespace
