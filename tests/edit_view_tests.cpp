// The edit view: tile placement, scrolling, the info line and the panel.

#include "archive/tile_archive.h"
#include "platform/headless_platform.h"
#include "shell/display.h"
#include "shell/edit_view.h"
#include "shell/startup.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace tessery;

namespace {

// An editor in graphics mode with an empty archive 0, and the edit buffer
// holding a tile of the given size whose pixel (x, y) is 1 + (x + y) % 200.
struct View {
    test::TempDir dir;
    HeadlessPlatform platform;
    std::unique_ptr<Editor> ed;

    explicit View(int width, int height, uint32_t attribute = 0) {
        ed = std::make_unique<Editor>(platform, dir.str());
        graphics_setup(*ed);
        size_tile_pool(*ed);
        clear_tile_tables(*ed);
        scan_archives(*ed);
        load_archive_of_tile(*ed, 0);
        ed->tiles.attribute[0] = attribute;
        ed->edit.width = width;
        ed->edit.height = height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ed->edit.at(x, y) = static_cast<uint8_t>(1 + (x + y) % 200);
            }
        }
        ed->colours.background = 250;
        for (int c = 0; c < 255; ++c) {
            ed->palette.translation[c] = static_cast<uint8_t>(c);
        }
    }
    void cursor(int x, int y) {
        ed->view.cursor_x = x;
        ed->view.cursor_y = y;
        update_view_position(*ed);
    }
};

TEST(EditView, SmallTilesAreCentredAndMovedByTheirOffsets) {
    // x offset 10 and y offset -3 in the attribute word.
    View v(32, 32, (10u << 8) | (0xFDu << 16));
    set_up_edit_screen(*v.ed);
    EXPECT_EQ(tile_origin(*v.ed, 0).ox, 134);
    EXPECT_EQ(tile_origin(*v.ed, 0).oy, 87);
    Frame f = v.ed->vga.compose();
    // Screen row 87 (scan lines 174, 175) starts the tile at column 134.
    EXPECT_EQ(f.pixels[174 * 320 + 133], 250);
    EXPECT_EQ(f.pixels[174 * 320 + 135], 2);
    EXPECT_EQ(f.pixels[175 * 320 + 165], 32);
    EXPECT_EQ(f.pixels[173 * 320 + 134], 250);
    EXPECT_EQ(f.pixels[(2 * (87 + 31)) * 320 + 134 + 31], 63);
}

TEST(EditView, LargestTileScrollsWithTheCursor) {
    View v(1024, 512);
    set_up_edit_screen(*v.ed);
    v.cursor(1023, 511);
    EXPECT_EQ(v.ed->view.sx, 704);
    EXPECT_EQ(v.ed->view.sy, 328);
    EXPECT_EQ(v.ed->view.band_base, 280);
    EXPECT_EQ(v.ed->vga.start_address(), (704u + 1024u * 64u) / 4u);
    EXPECT_EQ(v.ed->vga.attribute(0x13), 0);
    // The screen's top-left is tile pixel (704, 328); its bottom-right
    // (of the 184 view rows) is (1023, 511).
    Frame f = v.ed->vga.compose();
    EXPECT_EQ(f.pixels[0], 1 + (704 + 328) % 200);
    EXPECT_EQ(f.pixels[(2 * 183) * 320 + 318], 1 + (1022 + 511) % 200);
    // The panel stays at the bottom, unscrolled: display row 0 column 0 is
    // the info line.
    EXPECT_EQ(f.pixels[368 * 320 + 224], 0);  // palette strip colour 0

    v.cursor(0, 0);
    EXPECT_EQ(v.ed->view.band_base, 0);
    EXPECT_EQ(v.ed->vga.start_address(), 1024u * 16u / 4u);
    f = v.ed->vga.compose();
    EXPECT_EQ(f.pixels[0], 1);
}

TEST(EditView, TwoHundredRowTileIsCentredAndScrolled) {
    View v(10, 200);
    set_up_edit_screen(*v.ed);
    EXPECT_EQ(tile_origin(*v.ed, 0).ox, 155);
    EXPECT_EQ(tile_origin(*v.ed, 0).oy, 0);
    const int expected[][2] = {{0, 0}, {92, 0}, {100, 8}, {108, 16}, {199, 16}};
    for (const auto& [cursor_y, sy] : expected) {
        v.cursor(0, cursor_y);
        EXPECT_EQ(v.ed->view.sy, sy) << cursor_y;
        EXPECT_EQ(v.ed->view.band_base, 0);
    }
}

TEST(EditView, BandHoldsTheVisibleRows) {
    View v(4, 512);
    set_up_edit_screen(*v.ed);
    for (int y = 0; y < 512; y += 7) {
        v.cursor(0, y);
        const auto& view = v.ed->view;
        EXPECT_EQ(view.band_base % 56, 0);
        EXPECT_LE(view.band_base, view.sy);
        EXPECT_LE(view.sy, view.band_base + 56);
        Frame f = v.ed->vga.compose();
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
    set_up_edit_screen(*v.ed);
    v.cursor(3, 2);
    show_cursor(*v.ed);
    const auto [ox, oy] = tile_origin(*v.ed, 0);
    EXPECT_EQ(get_pixel(*v.ed, ox + 3, 16 + oy + 2), 1 + 5 + 16);
    hide_cursor(*v.ed);
    EXPECT_EQ(get_pixel(*v.ed, ox + 3, 16 + oy + 2), 1 + 5);

    v.ed->current_colour = 37;  // ramp 1, shade 5
    show_colour_marker(*v.ed);
    EXPECT_EQ(get_pixel(*v.ed, 225 + 15, 2), 53);
    EXPECT_EQ(get_pixel(*v.ed, 225 + 15, 3), 53);
    EXPECT_EQ(get_pixel(*v.ed, 224 + 15, 2), 37);
    hide_colour_marker(*v.ed);
    EXPECT_EQ(get_pixel(*v.ed, 225 + 15, 2), 37);
}

TEST(EditView, EmptyTileHasNoCursor) {
    View v(0, 0);
    set_up_edit_screen(*v.ed);
    v.ed->view.cursor_x = -1;
    v.ed->view.cursor_y = -1;
    Frame before = v.ed->vga.compose();
    show_cursor(*v.ed);
    EXPECT_EQ(v.ed->vga.compose().pixels, before.pixels);
}

TEST(EditView, TransparentPixelsShowAsColour255OrBackgroundInPreview) {
    View v(4, 4);
    v.ed->edit.at(1, 1) = k_transparent;
    set_up_edit_screen(*v.ed);
    const auto [ox, oy] = tile_origin(*v.ed, 0);
    EXPECT_EQ(get_pixel(*v.ed, ox + 1, 16 + oy + 1), 255);
    draw_tile(*v.ed, 0, true);
    EXPECT_EQ(get_pixel(*v.ed, ox + 1, 16 + oy + 1), 250);
}

TEST(EditView, PaletteStrip) {
    View v(0, 0);
    set_up_edit_screen(*v.ed);
    for (int c : {0, 31, 32, 200, 255}) {
        const int x = 224 + 3 * (c % 32);
        const int y = 2 * (c / 32);
        for (int dx = 0; dx < 3; ++dx) {
            // The middle of colour 0's block is the marker of the current colour.
            const int expected = c == 0 && dx == 1 ? 16 : c;
            EXPECT_EQ(get_pixel(*v.ed, x + dx, y + 1), expected) << c;
        }
    }
}

} // namespace
