/*
 * Checks the drawing, register setup and font loading of the screen code against the memory and
 * registers of the VGA held by the editor. The fixture sets up graphics and installs three test
 * glyphs; a typical test then fills the planes with a pattern, copies them, draws, and compares
 * both the expected pixels and the bytes that changed. Pixels are found by a rule worked out here,
 * apart from the drawing code: x + y * line width, whose low two bits give the plane and the rest
 * the offset. The display start and split screen tests go on to compare the composed frame, and
 * the font tests at the end load table files from a temporary directory.
 */
#include "screen/display.h"

#include "editor_fixture.h"
#include "platform/font.h"
#include "platform/headless_platform.h"
#include "support.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace tessery;

namespace {

// Glyphs with a different pattern on every row and no symmetry, so that a
// row, column or bit order fault shows.
constexpr std::array<uint8_t, 8> k_glyph_a{0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
constexpr std::array<uint8_t, 8> k_glyph_b{0xC0, 0x30, 0x0C, 0x03, 0x80, 0x01, 0x7E, 0x00};
// A solid cell, so that the outermost pixels of a text can be checked for the foreground colour.
constexpr std::array<uint8_t, 8> k_glyph_block{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

class DisplayTest : public ::testing::Test, public test::EditorFixture {
  protected:
    // The font holds eight bytes per character code, top row first, so 'A' (65) starts at byte
    // 520. The planes are clear when a test begins, which tests that expect 0 around their drawing
    // rely on.
    DisplayTest() {
        graphics_setup(ed);
        std::copy(k_glyph_a.begin(), k_glyph_a.end(), ed.display.font.begin() + 'A' * 8);
        std::copy(k_glyph_b.begin(), k_glyph_b.end(), ed.display.font.begin() + 'B' * 8);
        std::copy(k_glyph_block.begin(), k_glyph_block.end(), ed.display.font.begin() + '#' * 8);
    }

    // Display memory read by the addressing rule, without the code under test.
    uint8_t pixel(int x, int y) const {
        // With 1024-pixel lines, (5, 3) is pixel 3077: plane 1, offset 769. The mask makes an
        // offset past the 64 KB plane wrap to its start.
        const int p = x + y * ed.display.line_width;
        return ed.vga.plane(p & 3)[(p >> 2) & 0xFFFF];
    }
    void set(int x, int y, uint8_t colour) {
        const int p                            = x + y * ed.display.line_width;
        ed.vga.plane(p & 3)[(p >> 2) & 0xFFFF] = colour;
    }
    // Every plane byte a different value.
    void scribble() {
        for (int p = 0; p < 4; ++p) {
            for (int o = 0; o < Vga::k_plane_bytes; ++o) {
                // The value is cut to eight bits: plane 1 at offset 4096 gets 12288 + 16 + 77 =
                // 12381, which is stored as 93. Neighbouring bytes and the four planes at one
                // offset differ, so a write one place off shows, but values do recur across a
                // plane.
                ed.vga.plane(p)[o] = static_cast<uint8_t>(o * 3 + (o >> 8) + p * 77);
            }
        }
    }
    std::array<std::vector<uint8_t>, 4> planes() const {
        std::array<std::vector<uint8_t>, 4> copy;
        for (int p = 0; p < 4; ++p) {
            copy[p].assign(ed.vga.plane(p), ed.vga.plane(p) + Vga::k_plane_bytes);
        }
        return copy;
    }
    // Which bytes changed, as (plane, offset) pairs.
    std::vector<std::pair<int, int>>
    changes(const std::array<std::vector<uint8_t>, 4>& before) const {
        // The pairs come out ordered by plane and then offset, so an expected list must be in that
        // order too. A byte overwritten with the value it already had is not reported.
        std::vector<std::pair<int, int>> changed;
        for (int p = 0; p < 4; ++p) {
            for (int o = 0; o < Vga::k_plane_bytes; ++o) {
                if (ed.vga.plane(p)[o] != before[p][o]) {
                    changed.emplace_back(p, o);
                }
            }
        }
        return changed;
    }
    std::pair<int, int> at_pixel(int x, int y) const {
        const int p = x + y * ed.display.line_width;
        return {p & 3, (p >> 2) & 0xFFFF};
    }
};

// Here s is a scan line of the composed frame, not a display row; in this graphics mode each
// display row takes two scan lines.
uint8_t frame_at(const Frame& f, int x, int s) {
    return f.pixels[static_cast<size_t>(s) * f.width + x];
}

} // namespace

TEST_F(DisplayTest, GraphicsSetupUnchainsTheWideDisplayAndClearsIt) {
    // The fixture has already cleared the planes, so they are filled again to make the clearing
    // visible.
    scribble();
    graphics_setup(ed);
    EXPECT_EQ(ed.vga.mode(), 0x13);
    EXPECT_EQ(ed.vga.sequencer(4), 0x06);
    EXPECT_EQ(ed.vga.sequencer(2), 0x0F);
    EXPECT_EQ(ed.vga.crtc(0x14), 0x00);
    EXPECT_EQ(ed.vga.crtc(0x17), 0xE3);
    // The line width divided by eight: 1024 gives 128, and the 512-pixel lines below give 64.
    EXPECT_EQ(ed.vga.crtc(0x13), 128);
    EXPECT_EQ(ed.vga.dac()[4], (Rgb666{42, 0, 0})) << "the title screen's dark red";
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(std::count(ed.vga.plane(p), ed.vga.plane(p) + Vga::k_plane_bytes, 0),
                  Vga::k_plane_bytes);
    }
    ed.display.line_width = 512;
    graphics_setup(ed);
    EXPECT_EQ(ed.vga.crtc(0x13), 64);
}

TEST_F(DisplayTest, PixelsFollowTheLineWidth) {
    struct Case {
        int line_width, x, y, plane, offset;
    };
    // The cases include the last byte of a plane in both layouts: 1023 + 255 * 1024 = 262143 is
    // plane 3, offset 65535, and 510 + 511 * 512 = 262142 is plane 2 at the same offset.
    for (const Case& c :
         {Case{1024, 0, 0, 0, 0}, Case{1024, 5, 3, 1, 769}, Case{1024, 1023, 255, 3, 65535},
          Case{512, 5, 3, 1, 385}, Case{512, 510, 511, 2, 65535}}) {
        ed.display.line_width = c.line_width;
        graphics_setup(ed);
        put_pixel(ed, c.x, c.y, 0xC4);
        EXPECT_EQ(ed.vga.plane(c.plane)[c.offset], 0xC4)
            << c.line_width << " " << c.x << "," << c.y;
        // The next plane must stay 0 at this offset, which fails if the write reaches more planes
        // than the pixel's own. The setup call above cleared it.
        EXPECT_EQ(ed.vga.plane((c.plane + 1) & 3)[c.offset], 0);
        EXPECT_EQ(get_pixel(ed, c.x, c.y), 0xC4);
        put_pixel(ed, c.x, c.y, 0);
    }
}

TEST_F(DisplayTest, ClearViewBandFillsRows16To255OfEveryPlane) {
    scribble();
    const auto before = planes();
    clear_view_band(ed, 0x3C);
    for (int p = 0; p < 4; ++p) {
        // Sixteen rows of 256 bytes end at offset 4095, the last byte that must survive; the other
        // 61440 bytes of the plane take the colour.
        EXPECT_EQ(ed.vga.plane(p)[4095], before[p][4095]);
        EXPECT_EQ(std::count(ed.vga.plane(p) + 4096, ed.vga.plane(p) + 65536, 0x3C), 61440);
    }
    EXPECT_EQ(ed.vga.sequencer(2), 0x0F);

    // The view band belongs to the edit view's 1024-pixel rows: with the
    // browser's 512-pixel lines it is the same bytes, display lines 32 to
    // 511 of that layout.
    ed.display.line_width = 512;
    scribble();
    clear_view_band(ed, 0x11);
    // Pixel (511, 31) is number 16383, so plane 3, offset 4095. The copy is taken after the fill,
    // so this ties the pixel to that byte, and the next check shows that the fill colour did not
    // reach it.
    EXPECT_EQ(pixel(511, 31), planes()[3][4095]);
    EXPECT_NE(pixel(511, 31), 0x11);
    EXPECT_EQ(pixel(0, 32), 0x11);
    EXPECT_EQ(pixel(511, 511), 0x11);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(std::count(ed.vga.plane(p) + 4096, ed.vga.plane(p) + 65536, 0x11), 61440);
    }
}

TEST_F(DisplayTest, ClearStatusLineCoversRows8To15OfTheFirst224Columns) {
    scribble();
    const auto before = planes();
    clear_status_line(ed, 0x5D);
    auto changed = changes(before);
    std::vector<std::pair<int, int>> expected;
    for (int p = 0; p < 4; ++p) {
        for (int row = 8; row < 16; ++row) {
            // 56 bytes in each of four planes make 224 columns. Bytes that already held the colour
            // are left out below, since changes() can't see them being written.
            for (int b = 0; b < 56; ++b) {
                const int o = row * 256 + b;
                if (before[p][o] != 0x5D) {
                    expected.emplace_back(p, o);
                }
            }
        }
    }
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(pixel(223, 15), 0x5D);
    EXPECT_EQ(pixel(0, 8), 0x5D);
}

TEST_F(DisplayTest, OpaqueTextWritesTheWholeCell) {
    scribble();
    const auto before = planes();
    // Column 6 is not a multiple of four, so the cells start in plane 2, partway through a group
    // of four pixels.
    draw_text(ed, 6, 20, 9, 4, "AB");
    for (int row = 0; row < 8; ++row) {
        for (int i = 0; i < 8; ++i) {
            // The top bit of a glyph row is its leftmost pixel: row 0 of 'A' is 0x81, so columns 6
            // and 13 get colour 9 and the six between them get 4.
            EXPECT_EQ(pixel(6 + i, 20 + row), (k_glyph_a[row] & (0x80 >> i)) ? 9 : 4)
                << i << "," << row;
            EXPECT_EQ(pixel(14 + i, 20 + row), (k_glyph_b[row] & (0x80 >> i)) ? 9 : 4);
        }
    }
    // Exactly the 16 by 8 pixels of the two cells changed.
    for (const auto& [p, o] : changes(before)) {
        // The addressing rule in reverse, to turn a changed byte back into its column and row.
        const int pixel_index = o * 4 + p;
        const int x           = pixel_index % 1024;
        const int y           = pixel_index / 1024;
        EXPECT_TRUE(x >= 6 && x < 22 && y >= 20 && y < 28) << x << "," << y;
    }
}

TEST_F(DisplayTest, TransparentTextWritesOnlyForegroundPixels) {
    scribble();
    const auto before = planes();
    draw_text(ed, 3, 40, 0xEE, k_text_transparent, "A");
    // A background of -300 must draw just as k_text_transparent does.
    draw_text(ed, 11, 40, 0xEE, -300, "A");
    for (int row = 0; row < 8; ++row) {
        for (int i = 0; i < 8; ++i) {
            for (int x0 : {3, 11}) {
                const auto [p, o] = at_pixel(x0 + i, 40 + row);
                EXPECT_EQ(pixel(x0 + i, 40 + row),
                          (k_glyph_a[row] & (0x80 >> i)) ? 0xEE : before[p][o]);
            }
        }
    }
}

TEST_F(DisplayTest, XorTextTwiceRestoresTheScreen) {
    scribble();
    const auto before = planes();
    draw_text(ed, 1, 30, 0x0F, k_text_xor, "AB#");
    // One row of the first glyph is checked after the first call, as a text that drew nothing
    // would also pass the restore check below.
    for (int i = 0; i < 8; ++i) {
        const auto [p, o] = at_pixel(1 + i, 30);
        EXPECT_EQ(pixel(1 + i, 30),
                  (k_glyph_a[0] & (0x80 >> i)) ? (before[p][o] ^ 0x0F) : before[p][o]);
    }
    draw_text(ed, 1, 30, 0x0F, k_text_xor, "AB#");
    EXPECT_TRUE(changes(before).empty());
}

TEST_F(DisplayTest, TextStopsAtNulAndHighCodesHaveNoGlyph) {
    scribble();
    auto before = planes();
    // The explicit length carries the zero and the B into the view; built from the literal alone,
    // it would end before the zero.
    draw_text(ed, 0, 50, 1, k_text_transparent, std::string_view("A\0B", 3));
    for (const auto& [p, o] : changes(before)) {
        EXPECT_LT((o * 4 + p) % 1024, 8) << "nothing after the terminating zero";
    }
    before = planes();
    // The 1024-byte font covers codes 0 to 127, so these two have no pixels to draw. With an
    // opaque background, as in the next call, their two cells are still filled.
    draw_text(ed, 0, 60, 1, k_text_transparent, "\x80\xFF");
    EXPECT_TRUE(changes(before).empty());
    draw_text(ed, 0, 60, 1, 2, "\x80\xFF");
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixel(i, 63), 2);
    }
}

TEST_F(DisplayTest, TextPastColumn1023WrapsIntoTheNextRow) {
    draw_text(ed, 1020, 100, 9, 4, "A");
    for (int row = 0; row < 8; ++row) {
        for (int i = 0; i < 8; ++i) {
            // The pixels run on in memory: the first four of each glyph row are columns 1020 to
            // 1023, and the other four are columns 0 to 3 of the row below.
            const int x = (1020 + i) % 1024;
            const int y = 100 + row + (1020 + i) / 1024;
            EXPECT_EQ(pixel(x, y), (k_glyph_a[row] & (0x80 >> i)) ? 9 : 4);
        }
    }
}

TEST_F(DisplayTest, StatusOf28CharactersEndsAtColumn223) {
    ed.colours.status_background = 0x21;
    ed.colours.status_text       = 0x42;
    scribble();
    show_status(ed, std::string(28, '#'));
    for (int y = 8; y < 16; ++y) {
        EXPECT_EQ(pixel(0, y), 0x42);
        EXPECT_EQ(pixel(223, y), 0x42);
        const auto [p, o] = at_pixel(224, y);
        // Column 224 must still hold the scribble pattern, worked out again here because no copy
        // of the planes was taken.
        EXPECT_EQ(pixel(224, y), static_cast<uint8_t>(o * 3 + (o >> 8) + p * 77));
    }
    show_status(ed, "A");
    EXPECT_EQ(pixel(0, 8), 0x42);
    EXPECT_EQ(pixel(1, 8), 0x21);
    EXPECT_EQ(pixel(223, 15), 0x21) << "the rest of the line is cleared";
}

// A file name the user chose is cut short so that the text fits the
// status line and never runs on over the palette strip.
TEST(StatusWithName, AWholeTextFitsTheStatusLine) {
    // "Cannot load " takes 12 of the 28 characters, leaving 16 for the name. A name of 16 stays
    // whole; one of 17 is cut to its first 13 plus three dots, which makes 16 again.
    const std::pair<std::string, std::string> cases[] = {
        {"VALLEY.BMP", "Cannot load VALLEY.BMP"},
        {"sixteen_chars.gi", "Cannot load sixteen_chars.gi"},
        {"seventeen_chars.g", "Cannot load seventeen_cha..."},
        {"a_rather_long_picture_name.pcx", "Cannot load a_rather_long..."},
        {"", "Cannot load "},
    };
    for (const auto& [name, status] : cases) {
        EXPECT_EQ(status_with_name("Cannot load ", name), status);
        EXPECT_LE(status.size(), k_status_chars);
    }
}

TEST_F(DisplayTest, XorFrameTwiceRestoresAndOutlinesOnce) {
    scribble();
    const auto before = planes();
    xor_frame(ed, 9, 24, 3, 20, 0x80); // corners in either order
    std::vector<std::pair<int, int>> expected;
    for (int y = 20; y <= 24; ++y) {
        for (int x = 3; x <= 9; ++x) {
            const bool outline = y == 20 || y == 24 || x == 3 || x == 9;
            const auto [p, o]  = at_pixel(x, y);
            EXPECT_EQ(pixel(x, y), outline ? (before[p][o] ^ 0x80) : before[p][o]) << x << "," << y;
        }
    }
    // Two rows of 7 pixels, and two sides of 3 for rows 21 to 23. A corner drawn by both a row and
    // a side would flip back and lower the count.
    EXPECT_EQ(changes(before).size(), 2u * 7 + 2u * 3);
    xor_frame(ed, 3, 20, 9, 24, 0x80);
    EXPECT_TRUE(changes(before).empty());
}

TEST_F(DisplayTest, DegenerateXorFrames) {
    scribble();
    const auto before = planes();
    // Both horizontal lines fall on row 30, and the second XOR undoes the first.
    xor_frame(ed, 10, 30, 40, 30, 0x7F);
    EXPECT_TRUE(changes(before).empty()) << "y1 = y2: top and bottom cancel";

    xor_frame(ed, 12, 30, 12, 35, 0x7F);
    // The sides share column 12 and cancel on rows 31 to 34, while top and bottom are one pixel
    // each on rows of their own. The pair is sorted to match the order of changes().
    std::vector<std::pair<int, int>> expected{at_pixel(12, 30), at_pixel(12, 35)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changes(before), expected) << "x1 = x2: only the end pixels";
}

TEST_F(DisplayTest, BandFillNarrowerThan16WritesNothing) {
    scribble();
    const auto before = planes();
    // 115 - 100 is 15, one short of a 16-pixel word. The second call gives the corners in reverse
    // and must write nothing either.
    band_fill(ed, 100, 40, 115, 60, 0x99, 0xFF, 0xFF);
    band_fill(ed, 115, 60, 100, 40, 0x99, 0xFF, 0xFF);
    EXPECT_TRUE(changes(before).empty());
}

TEST_F(DisplayTest, SolidBandFillCoversWholeWordsAndStopsAboveTheLastRow) {
    scribble();
    const auto before = planes();
    // A width of 319 holds 19 whole words of 16 pixels, so columns 0 to 303 are filled; row 7 is
    // the lower edge and stays as it was. The corners are given in reverse.
    band_fill(ed, 319, 7, 0, 0, 0x99, 0xFF, 0xFF);
    for (int y = 0; y <= 7; ++y) {
        for (int x = 0; x < 320; ++x) {
            const auto [p, o] = at_pixel(x, y);
            const bool inside = y < 7 && x < 304;
            EXPECT_EQ(pixel(x, y), inside ? 0x99 : before[p][o]) << x << "," << y;
        }
    }
    // The loop above looks at 320 columns and 8 rows; this one catches a write anywhere else in
    // the planes.
    for (const auto& [p, o] : changes(before)) {
        EXPECT_TRUE(o * 4 + p < 7 * 1024 && (o * 4 + p) % 1024 < 304) << p << " " << o;
    }
}

TEST_F(DisplayTest, CheckerboardBandFillUsesTheMasksOnAlternateRows) {
    band_fill(ed, 32, 10, 64, 14, 0x5E, 0x55, 0xAA);
    for (int y = 9; y <= 14; ++y) {
        for (int x = 31; x <= 65; ++x) {
            const bool inside   = y >= 10 && y < 14 && x >= 32 && x < 64;
            const bool even_row = (y - 10) % 2 == 0;
            // Row 10 takes the first mask, 0x55, whose even bits light the even columns; row 11
            // takes 0xAA and lights the odd ones. The pattern restarts from the band's top row,
            // not from display row 0.
            const bool lit      = inside && (even_row ? x % 2 == 0 : x % 2 == 1);
            EXPECT_EQ(pixel(x, y), lit ? 0x5E : 0) << x << "," << y;
        }
    }
}

TEST_F(DisplayTest, DisplayStartSetsStartAddressAndPanning) {
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 330; ++x) {
            set(x, y, static_cast<uint8_t>(x * 5 + y * 31 + 1));
        }
    }
    const uint8_t source_before = ed.vga.attribute_index() & 0x20;
    // 1027 / 4 is 256, split over the two start registers as 0x01 and 0x00. The remaining 3 pixels
    // become a panning value of 6, two for each pixel.
    set_display_start(ed, 1027);
    EXPECT_EQ(ed.vga.crtc(0x0C), 0x01);
    EXPECT_EQ(ed.vga.crtc(0x0D), 0x00);
    EXPECT_EQ(ed.vga.start_address(), 256u);
    EXPECT_EQ(ed.vga.attribute(0x13), 6);
    // Panning goes through the attribute controller, whose index register also holds bit 0x20,
    // which keeps the picture on. Setting the start must leave that bit as it was.
    EXPECT_EQ(ed.vga.attribute_index() & 0x20, source_before);
    const Frame f = ed.vga.compose();
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(frame_at(f, x, 0), pixel(3 + x, 1)) << x;
        EXPECT_EQ(frame_at(f, x, 1), pixel(3 + x, 1));
        EXPECT_EQ(frame_at(f, x, 2), pixel(3 + x, 2));
    }

    set_display_start(ed, 704 + 1024 * 64);
    EXPECT_EQ(ed.vga.start_address(), (704u + 1024u * 64u) / 4u);
    EXPECT_EQ(ed.vga.attribute(0x13), 0);
}

TEST_F(DisplayTest, SplitScreenShowsThePanelUnpannedBelowScanLine367) {
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 1024; x += 1) {
            set(x, y, static_cast<uint8_t>(x * 3 + y * 17 + 5));
        }
    }
    split_screen_setup(ed);
    EXPECT_EQ(ed.vga.line_compare(), 367);
    EXPECT_EQ(ed.vga.attribute(0x10), 0x71);
    EXPECT_EQ(ed.vga.crtc(0x11) & 0x80, 0);
    EXPECT_EQ(ed.vga.crtc(0x15), 0x8E);
    // 367 is 0x16F, too large for one 8-bit register, so its ninth bit sits in this overflow
    // register beside bits of other timings, which must not be lost.
    EXPECT_EQ(ed.vga.crtc(0x07), 0x1F) << "other overflow bits kept";
    EXPECT_EQ(ed.vga.crtc(0x09), 0x01) << "row doubling kept";
    EXPECT_EQ(ed.vga.attribute_index() & 0x20, 0x20);

    // Column 5 leaves a remainder of 1 after the division by four, so the view is panned and a
    // panel that was panned with it would show.
    const int start = 5 + 1024 * (40 + 16);
    set_display_start(ed, start);
    const Frame f = ed.vga.compose();
    for (int s = 0; s < 400; ++s) {
        for (int x : {0, 1, 2, 3, 4, 200, 319}) {
            const uint8_t expected = s <= 367 ? pixel(5 + x, 56 + s / 2) : pixel(x, (s - 368) / 2);
            ASSERT_EQ(frame_at(f, x, s), expected) << x << "," << s;
        }
    }
}

TEST_F(DisplayTest, TextModeSetupReturnsToTheTextScreen) {
    // Puts a character at the top left, so that the blank found there later shows that the setup
    // cleared the text screen.
    ed.vga.teletype("xyz");
    text_mode_setup(ed);
    EXPECT_EQ(ed.vga.mode(), 3);
    EXPECT_EQ(ed.vga.text_char(0, 0), ' ');
    const Frame f = ed.vga.compose();
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 400);
}

TEST_F(DisplayTest, PrintTextGoesToStandardOutputAndTheTextScreen) {
    text_mode_setup(ed);
    print_text(ed, "Press a key\nok\tx");
    EXPECT_EQ(platform.stdout_text(), "Press a key\nok\tx");
    EXPECT_EQ(ed.vga.text_char(0, 0), 'P');
    EXPECT_EQ(ed.vga.text_char(10, 0), 'y');
    EXPECT_EQ(ed.vga.text_char(0, 1), 'o') << "a line feed starts the next line";
    // "ok" fills columns 0 and 1, the tab moves on to column 8, and the x written there leaves the
    // cursor at 9. Standard output gets the tab and line feed unchanged.
    EXPECT_EQ(ed.vga.text_char(8, 1), 'x');
    EXPECT_EQ(ed.vga.text_cursor_column(), 9);
}

TEST(DisplayFont, LoadFontReadsTheGlyphsAtOffset5376) {
    test::EditorFixture f;
    Editor& ed = f.ed;
    // 5376 + 1024 is 6400, so the font ends exactly where the file does.
    std::vector<uint8_t> tables(6400);
    for (size_t i = 0; i < tables.size(); ++i) {
        // i * 11 alone would repeat every 256 bytes; adding i / 256 makes a font read from 256
        // bytes too early or too late differ.
        tables[i] = static_cast<uint8_t>(i * 11 + i / 256);
    }
    test::write_file(f.dir / "TABLES.DM1", tables);
    const FontReading read = load_font(ed);
    EXPECT_EQ(read.kind, FontReading::Kind::whole);
    EXPECT_EQ(read.held, 1024u);
    EXPECT_TRUE(std::equal(ed.display.font.begin(), ed.display.font.end(), tables.begin() + 5376));
}

TEST(DisplayFont, MissingTablesLeaveTheFontAndShortOnesGiveTheEditorsOwn) {
    test::EditorFixture f;
    Editor& ed = f.ed;
    // A known fill, so that a missing file can be seen to leave all 1024 bytes alone.
    ed.display.font.fill(0x3C);
    EXPECT_EQ(load_font(ed).kind, FontReading::Kind::missing);
    EXPECT_EQ(std::count(ed.display.font.begin(), ed.display.font.end(), 0x3C), 1024);

    // Part of a font, or none, would leave texts that cannot be read.
    std::vector<uint8_t> part_of_a_font(5376, 1);
    for (int i = 0; i < 100; ++i) {
        part_of_a_font.push_back(static_cast<uint8_t>(200 + i));
    }
    // held counts the bytes found past offset 5376: a file of 5476 gives 100 and one of 6399 gives
    // 1023, a single byte short. Files that end at or before the offset give 0.
    const struct {
        std::vector<uint8_t> file;
        size_t held;
    } cases[] = {
        {{}, 0},
        {std::vector<uint8_t>(5000, 1), 0},
        {std::vector<uint8_t>(5376, 1), 0},
        {part_of_a_font, 100},
        {std::vector<uint8_t>(6399, 1), 1023},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.size());
        // Filled afresh for each case, since the one before left the editor's own font in place
        // and would hide a load that changed nothing.
        ed.display.font.fill(0x3C);
        // The name is in small letters here and in capitals in the test above; load_font has to
        // find both.
        test::write_file(f.dir / "tables.dm1", c.file);
        const FontReading read = load_font(ed);
        EXPECT_EQ(read.kind, FontReading::Kind::cut_short);
        EXPECT_EQ(read.held, c.held);
        // The whole font is replaced, even with 1023 bytes at hand, so glyphs from a short file
        // never mix with the editor's own.
        EXPECT_EQ(ed.display.font, tessery::k_font8x8);
    }
}
