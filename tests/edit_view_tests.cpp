// The edit view: tile placement, scrolling, the info line and the panel.

#include "app/startup.h"
#include "archive/tile_archive.h"
#include "editor_fixture.h"
#include "platform/headless_platform.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace tessery;

namespace {

// An editor in graphics mode with an empty archive 0, and the edit buffer
// holding a tile of the given size whose pixel (x, y) is 1 + (x + y) % 200.
// The font stays blank and the other interface colours 0, as the tests of
// the panel expect.
struct View : test::EditorFixture {
    explicit View(int width, int height, uint32_t attribute = 0) {
        graphics_setup(ed);
        open_archives();
        ed.tiles.attribute[0] = attribute;
        tile(width, height, [](int x, int y) { return 1 + (x + y) % 200; });
        ed.colours.background = 250;
        for (int c = 0; c < 255; ++c) {
            ed.palette.translation[c] = static_cast<uint8_t>(c);
        }
    }
    void cursor(int x, int y) {
        test::EditorFixture::cursor(x, y);
        update_view_position(ed);
    }
};

TEST(EditView, SmallTilesAreCentredAndMovedByTheirOffsets) {
    // x offset 10 and y offset -3 in the attribute word.
    View v(32, 32, (10u << 8) | (0xFDu << 16));
    set_up_edit_screen(v.ed);
    EXPECT_EQ(tile_origin(v.ed, 0).ox, 134);
    EXPECT_EQ(tile_origin(v.ed, 0).oy, 87);
    Frame f = v.ed.vga.compose();
    // Screen row 87 (scan lines 174, 175) starts the tile at column 134.
    EXPECT_EQ(f.pixels[174 * 320 + 133], 250);
    EXPECT_EQ(f.pixels[174 * 320 + 135], 2);
    EXPECT_EQ(f.pixels[175 * 320 + 165], 32);
    EXPECT_EQ(f.pixels[173 * 320 + 134], 250);
    EXPECT_EQ(f.pixels[(2 * (87 + 31)) * 320 + 134 + 31], 63);
}

TEST(EditView, LargestTileScrollsWithTheCursor) {
    View v(1024, 512);
    set_up_edit_screen(v.ed);
    v.cursor(1023, 511);
    EXPECT_EQ(v.ed.view.sx, 704);
    EXPECT_EQ(v.ed.view.sy, 328);
    EXPECT_EQ(v.ed.view.band_base, 280);
    EXPECT_EQ(v.ed.vga.start_address(), (704u + 1024u * 64u) / 4u);
    EXPECT_EQ(v.ed.vga.attribute(0x13), 0);
    // The screen's top-left is tile pixel (704, 328); its bottom-right
    // (of the 184 view rows) is (1023, 511).
    Frame f = v.ed.vga.compose();
    EXPECT_EQ(f.pixels[0], 1 + (704 + 328) % 200);
    EXPECT_EQ(f.pixels[(2 * 183) * 320 + 318], 1 + (1022 + 511) % 200);
    // The panel stays at the bottom, unscrolled: display row 0 column 0 is
    // the info line.
    EXPECT_EQ(f.pixels[368 * 320 + 224], 0); // palette strip colour 0

    v.cursor(0, 0);
    EXPECT_EQ(v.ed.view.band_base, 0);
    EXPECT_EQ(v.ed.vga.start_address(), 1024u * 16u / 4u);
    f = v.ed.vga.compose();
    EXPECT_EQ(f.pixels[0], 1);
}

TEST(EditView, TheViewPositionCountsTheEditViewsOwnRows) {
    // The display start is worked out in rows of 1024 pixels whatever line
    // width another screen (the browser's 512) left behind.
    View v(1024, 512);
    v.ed.display.line_width = 512;
    v.cursor(1023, 511);
    EXPECT_EQ(v.ed.vga.start_address(), (704u + 1024u * 64u) / 4u);
}

TEST(EditView, BandBelowTheLastEditBufferRowIsTransparent) {
    // With the band base at 280 the band's 240 rows run to tile row 519;
    // rows 512 to 519 lie past the edit buffer and show as colour 255.
    View v(1024, 512);
    set_up_edit_screen(v.ed);
    v.cursor(1023, 511);
    ASSERT_EQ(v.ed.view.band_base, 280);
    for (int row = 16 + 512 - 280; row < 256; ++row) {
        for (int x = 0; x < 1024; x += 37) {
            ASSERT_EQ(get_pixel(v.ed, x, row), 255) << x << "," << row;
        }
    }
    // The tile's own last row is just above them.
    EXPECT_EQ(get_pixel(v.ed, 5, 16 + 511 - 280), 1 + (5 + 511) % 200);
}

TEST(EditView, TwoHundredRowTileIsCentredAndScrolled) {
    View v(10, 200);
    set_up_edit_screen(v.ed);
    EXPECT_EQ(tile_origin(v.ed, 0).ox, 155);
    EXPECT_EQ(tile_origin(v.ed, 0).oy, 0);
    const int expected[][2] = {{0, 0}, {92, 0}, {100, 8}, {108, 16}, {199, 16}};
    for (const auto& [cursor_y, sy] : expected) {
        v.cursor(0, cursor_y);
        EXPECT_EQ(v.ed.view.sy, sy) << cursor_y;
        EXPECT_EQ(v.ed.view.band_base, 0);
    }
}

TEST(EditView, BandHoldsTheVisibleRows) {
    View v(4, 512);
    set_up_edit_screen(v.ed);
    for (int y = 0; y < 512; y += 7) {
        v.cursor(0, y);
        const auto& view = v.ed.view;
        EXPECT_EQ(view.band_base % 56, 0);
        EXPECT_LE(view.band_base, view.sy);
        EXPECT_LE(view.sy, view.band_base + 56);
        Frame f = v.ed.vga.compose();
        // Screen row 0 shows tile row sy from the tile's column 0 (column 1
        // here, clear of the cursor).
        EXPECT_EQ(f.pixels[0 * 320 + 1], 1 + (1 + view.sy) % 200) << y;
    }
}

TEST(EditView, InfoLineTexts) {
    EXPECT_EQ(info_tile_text(0), "Tile:0   ");
    EXPECT_EQ(info_tile_text(123), "Tile:123 ");
    EXPECT_EQ(info_tile_text(6143), "Tile:6143");
    EXPECT_EQ(info_size_text(64, 32), "  64*32 ");
    EXPECT_EQ(info_size_text(1000, 5), "1000*5  ");
    EXPECT_EQ(info_size_text(0, 0), " -blank-");
    EXPECT_EQ(info_size_text(5, 0), "   5*0  ");
    EXPECT_EQ(info_size_text(0, 5), "   0*5  ");
    EXPECT_EQ(info_frames_text(7), "7 ");
    EXPECT_EQ(info_frames_text(63), "63");
    EXPECT_EQ(info_frames_text(0xFFFFFF80 | 10), "10");
    EXPECT_EQ(info_kind_text(0), "NoAnm:");
    EXPECT_EQ(info_kind_text(1 << 6), "Oscil:");
    EXPECT_EQ(info_kind_text(2 << 6), "AnmFD:");
    EXPECT_EQ(info_kind_text(3 << 6 | 0xFFFF0000), "AnmBK:");
}

TEST(EditView, CursorAndColourMarker) {
    View v(8, 8);
    set_up_edit_screen(v.ed);
    v.cursor(3, 2);
    show_cursor(v.ed);
    const auto [ox, oy] = tile_origin(v.ed, 0);
    EXPECT_EQ(get_pixel(v.ed, ox + 3, 16 + oy + 2), 1 + 5 + 16);
    hide_cursor(v.ed);
    EXPECT_EQ(get_pixel(v.ed, ox + 3, 16 + oy + 2), 1 + 5);

    v.ed.current_colour = 37; // ramp 1, shade 5
    show_colour_marker(v.ed);
    EXPECT_EQ(get_pixel(v.ed, 225 + 15, 2), 53);
    EXPECT_EQ(get_pixel(v.ed, 225 + 15, 3), 53);
    EXPECT_EQ(get_pixel(v.ed, 224 + 15, 2), 37);
    hide_colour_marker(v.ed);
    EXPECT_EQ(get_pixel(v.ed, 225 + 15, 2), 37);
}

// A 320 by 200 tile pushed up or down by its y offset, or sideways by its
// x offset, has rows and columns outside the view band: the cursor there
// writes nothing, neither in the band nor in the panel.
TEST(EditView, ACursorOutsideTheBandWritesNothing) {
    struct Case {
        uint32_t offsets; // the attribute word's bits 8 to 23
        int x, y;         // the cursor
        bool shown;
    };
    for (const Case& c :
         {Case{0x7F0000, 50, 100, false},                                // display row -11
          Case{0x7F0000, 50, 130, true}, Case{0x800000, 50, 150, false}, // display row 294
          Case{0x800000, 50, 100, true}}) {
        SCOPED_TRACE(c.offsets);
        View v(320, 200, c.offsets);
        set_up_edit_screen(v.ed);
        v.cursor(c.x, c.y);
        std::vector<uint8_t> before(v.ed.vga.plane(0), v.ed.vga.plane(0) + 4 * Vga::k_plane_bytes);
        show_cursor(v.ed);
        const std::vector<uint8_t> after(v.ed.vga.plane(0),
                                         v.ed.vga.plane(0) + 4 * Vga::k_plane_bytes);
        EXPECT_EQ(after != before, c.shown);
    }
}

TEST(EditView, EmptyTileHasNoCursor) {
    View v(0, 0);
    set_up_edit_screen(v.ed);
    v.ed.view.cursor_x = -1;
    v.ed.view.cursor_y = -1;
    Frame before       = v.ed.vga.compose();
    show_cursor(v.ed);
    EXPECT_EQ(v.ed.vga.compose().pixels, before.pixels);
}

TEST(EditView, TransparentPixelsShowAsColour255OrBackgroundInPreview) {
    View v(4, 4);
    v.ed.edit.at(1, 1) = k_transparent;
    set_up_edit_screen(v.ed);
    const auto [ox, oy] = tile_origin(v.ed, 0);
    EXPECT_EQ(get_pixel(v.ed, ox + 1, 16 + oy + 1), 255);
    draw_tile(v.ed, 0, true);
    EXPECT_EQ(get_pixel(v.ed, ox + 1, 16 + oy + 1), 250);
}

TEST(EditView, NameOnTheStatusLine) {
    // Glyphs that all differ, so that texts can be told apart.
    auto font = [](Editor& e) {
        e.colours.status_background = 252;
        e.colours.status_text       = 253;
        for (size_t i = 0; i < e.display.font.size(); ++i) {
            e.display.font[i] = static_cast<uint8_t>(i * 73 + 41 + i / 8);
        }
    };
    auto status_area = [](Editor& e) {
        std::vector<uint8_t> out;
        for (int y = 8; y < 16; ++y) {
            for (int x = 0; x < 320; ++x) {
                out.push_back(get_pixel(e, x, y));
            }
        }
        return out;
    };
    struct Case {
        std::string slot; // the 17 bytes of the tile's name slot
        std::string shown;
    };
    const Case cases[] = {
        {std::string("Wall") + std::string(13, '\0'), "Wall"},
        {std::string(16, 'Q') + '\0', std::string(16, 'Q')},
        // No terminating zero: the 17th byte and the next slot are not read.
        {std::string(17, 'Q'), std::string(16, 'Q')},
    };
    for (const Case& c : cases) {
        View v(4, 4);
        font(v.ed);
        std::copy(c.slot.begin(), c.slot.end(), v.ed.tiles.name[0].begin());
        const std::string next = "XYZ";
        std::copy(next.begin(), next.end(), v.ed.tiles.name[1].begin());
        redraw_view(v.ed);

        View expected(4, 4);
        font(expected.ed);
        show_status(expected.ed, c.shown);
        EXPECT_EQ(status_area(v.ed), status_area(expected.ed)) << c.shown;
    }
}

TEST(EditView, PaletteStrip) {
    View v(0, 0);
    set_up_edit_screen(v.ed);
    for (int c : {0, 31, 32, 200, 255}) {
        const int x = 224 + 3 * (c % 32);
        const int y = 2 * (c / 32);
        for (int dx = 0; dx < 3; ++dx) {
            // The middle of colour 0's block is the marker of the current colour.
            const int expected = c == 0 && dx == 1 ? 16 : c;
            EXPECT_EQ(get_pixel(v.ed, x + dx, y + 1), expected) << c;
        }
    }
}

} // namespace

namespace {

// One archive read back independently: sizes, attribute words and pixels.
struct ParsedArchive {
    int first = 0;
    int last  = -1;
    std::vector<int> width, height;
    std::vector<uint32_t> attribute;
    std::vector<std::vector<uint8_t>> pixels; // column by column
};

ParsedArchive parse_archive(const std::vector<uint8_t>& b) {
    auto i32 = [&](size_t o) {
        return static_cast<int32_t>(b[o] | b[o + 1] << 8 | b[o + 2] << 16 |
                                    static_cast<uint32_t>(b[o + 3]) << 24);
    };
    auto i16 = [&](size_t o) { return static_cast<int16_t>(b[o] | b[o + 1] << 8); };
    ParsedArchive a;
    a.first       = i32(8);
    a.last        = i32(12);
    const int n   = a.last - a.first + 1;
    size_t offset = 16 + 8 * static_cast<size_t>(n);
    for (int i = 0; i < n; ++i) {
        a.width.push_back(i16(16 + 2 * i));
        a.height.push_back(i16(16 + 2 * n + 2 * i));
        a.attribute.push_back(static_cast<uint32_t>(i32(16 + 4 * n + 4 * i)));
        const size_t bytes = static_cast<size_t>(a.width.back()) * a.height.back();
        a.pixels.emplace_back(b.begin() + offset, b.begin() + offset + bytes);
        offset += bytes;
    }
    return a;
}

// Pages through the first tiles of the demo art with PgDn and checks each
// screen: the centred tile at its offsets, the cursor on its pixel, the
// panel at the bottom and the marker of colour 0.
TEST(EditViewScenario, PagingThroughTheDemoArt) {
    test::TempDir dir;
    test::make_demo_art(dir.path());
    const ParsedArchive art = parse_archive(test::read_file(dir / "tiles000.art"));
    constexpr int k_pages   = 45;
    std::string script      = "Space shot:tile0";
    for (int t = 1; t < k_pages; ++t) {
        script += " PgDn shot:tile" + std::to_string(t);
    }
    script += " Esc \"y\"";
    auto r = test::run_script(dir.path(), script);
    ASSERT_EQ(r.status, 0) << r.err;

    int cx      = art.width[0] / 2;
    int cy      = art.height[0] / 2;
    int checked = 0;
    for (int t = 0; t < k_pages; ++t) {
        const int w = art.width[t];
        const int h = art.height[t];
        // The cursor keeps its place, kept inside the new tile.
        cx        = std::min(std::max(cx, 0), w - 1);
        cy        = std::min(std::max(cy, 0), h - 1);
        auto shot = test::read_shot(dir / "shots" / ("tile" + std::to_string(t) + ".png"));
        // The panel: palette strip colour 31 at the end of its first row and
        // the marker of colour 0 in the middle of the first block.
        EXPECT_EQ(shot.at(224 + 3 * 31 + 1, 368), 31);
        EXPECT_EQ(shot.at(225, 368), 16);
        if (w > 320 || h > 184 || w == 0 || h == 0) {
            continue;
        }
        const int ox = 160 - w / 2 - static_cast<int8_t>(art.attribute[t] >> 8);
        const int oy = 100 - h / 2 - static_cast<int8_t>(art.attribute[t] >> 16);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                const int sx = ox + x;
                const int sy = oy + y;
                if (sx < 0 || sx >= 320 || sy < 0 || sy >= 184) {
                    continue;
                }
                const uint8_t pixel = art.pixels[t][static_cast<size_t>(x) * h + y];
                const uint8_t expected =
                    x == cx && y == cy ? static_cast<uint8_t>(pixel + 16) : pixel;
                ASSERT_EQ(shot.at(sx, 2 * sy), expected) << "tile " << t << " at " << x << "," << y;
                ASSERT_EQ(shot.at(sx, 2 * sy + 1), expected)
                    << "tile " << t << " at " << x << "," << y;
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 25);
}

TEST(EditViewScenario, GotoPromptThroughTheScript) {
    test::TempDir dir;
    test::make_demo_art(dir.path());
    // From 0, "9999" gives 999; from 12, "3" gives 123; Esc in the prompt
    // cancels it without a quit question (the "n" after it would otherwise
    // answer one and the script would end unanswered).
    auto r = test::run_script(
        dir.path(), "Space \"g9999\" shot:typed Enter \"g\" Backspace Backspace Backspace "
                    "\"12\" Enter \"g3\" Enter shot:at123 \"g5\" Esc shot:cancelled Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    auto typed     = test::read_shot(dir / "shots" / "typed.png");
    auto at123     = test::read_shot(dir / "shots" / "at123.png");
    auto cancelled = test::read_shot(dir / "shots" / "cancelled.png");
    // The status line of "typed" holds the 16 characters of
    // "Goto tile: 999_ "; after the cancel it is cleared. Pixel (0, 399), the
    // bottom glyph row of "G", shows the status background.
    auto text_pixels = [](const test::Shot& s, int first_column, int columns) {
        int n = 0;
        for (int y = 384; y < 400; ++y) {
            for (int x = first_column; x < first_column + columns; ++x) {
                n += s.at(x, y) != s.at(0, 399);
            }
        }
        return n;
    };
    EXPECT_GT(text_pixels(typed, 0, 16 * 8), 0);
    EXPECT_EQ(text_pixels(typed, 16 * 8, 224 - 16 * 8), 0);
    EXPECT_EQ(text_pixels(cancelled, 0, 224), 0);
    // The panel after 12, then 3, is the panel of tile 123 reached directly.
    auto back = test::run_script(dir.path(), "Space \"g123\" Enter shot:direct Esc \"y\"");
    ASSERT_EQ(back.status, 0) << back.err;
    auto direct = test::read_shot(dir / "shots" / "direct.png");
    for (int y = 368; y < 384; ++y) {
        for (int x = 0; x < 224; ++x) {
            ASSERT_EQ(at123.at(x, y), direct.at(x, y)) << x << "," << y;
        }
    }
}

} // namespace
