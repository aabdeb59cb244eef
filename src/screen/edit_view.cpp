/*
 * Paints the tile being edited, its cursor and the panel into four-plane display memory, where one
 * address holds four neighbouring pixels. Plotting the cursor first brings ed.view up to date,
 * which sets the display start and repaints the band if its base moved; the cursor pixel then goes
 * on top. Drawing a tile paints over a cursor inside it, so the cursor has to be shown again
 * afterwards. Cursor and colour marker are hidden by writing back the value beneath, which must
 * happen before the position or colour they depend on changes.
 */
#include "screen/edit_view.h"

#include "model/tile_attribute.h"
#include "screen/display.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace tessery {

namespace {

constexpr int k_screen_width  = 320;
constexpr int k_screen_height = 200;
constexpr int k_visible_rows  = 184;
// Display rows 0 to 15 hold the panel, so the band takes rows 16 to 255.
constexpr int k_band_top      = 16;
constexpr int k_band_rows     = 240;
// Equals the 240 band rows less the 184 visible ones: with sy at most one step past the band base,
// the last visible row is still in the band.
constexpr int k_band_step     = 56;
// The edit view's display memory rows are 1024 pixels wide.
constexpr int k_edit_line_width = 1024;

void draw_palette_strip(Editor& ed) {
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 32; ++i) {
            const auto c = static_cast<uint8_t>(32 * j + i);
            for (int dx = 0; dx < 3; ++dx) {
                put_pixel(ed, 224 + 3 * i + dx, 2 * j, c);
                put_pixel(ed, 224 + 3 * i + dx, 2 * j + 1, c);
            }
        }
    }
}

void draw_info_line(Editor& ed) {
    const uint32_t attribute = ed.tiles.attribute[ed.current_tile];
    const uint8_t fg         = ed.colours.text;
    const int16_t bg         = ed.colours.background;
    draw_text(ed, 152, 0, fg, bg, info_kind_text(attribute));
    draw_text(ed, 200, 0, fg, bg, info_frames_text(attribute));
    draw_text(ed, 80, 0, fg, bg, info_size_text(ed.edit.width, ed.edit.height));
    draw_text(ed, 0, 0, fg, bg, info_tile_text(ed.current_tile));
}

} // namespace

// A 32 by 20 tile with zero centre offsets lands at (144, 90). One side over its limit is enough
// to give (0, 0) and leave the offsets out; within the limits they can make a coordinate negative.
TileOrigin tile_origin(const Editor& ed, int tile) {
    const int w = ed.edit.width;
    const int h = ed.edit.height;
    if (w <= k_screen_width && h <= k_screen_height) {
        const uint32_t attribute = ed.tiles.attribute[tile];
        return {160 - w / 2 - x_centre_offset(attribute), 100 - h / 2 - y_centre_offset(attribute)};
    }
    return {0, 0};
}

std::string info_tile_text(int tile) {
    char text[32];
    std::snprintf(text, sizeof text, "Tile:%-4d", tile);
    return text;
}

std::string info_size_text(int width, int height) {
    if (width == 0 && height == 0) {
        return " -blank-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%4d*%-3d", width, std::max(height, 0));
    return text;
}

std::string info_kind_text(uint32_t attribute) {
    static const char* const k_kinds[4] = {"NoAnm:", "Oscil:", "AnmFD:", "AnmBK:"};
    return k_kinds[static_cast<int>(animation_kind(attribute))];
}

std::string info_frames_text(uint32_t attribute) {
    char text[8];
    std::snprintf(text, sizeof text, "%-2d", frame_count(attribute));
    return text;
}

void set_up_edit_screen(Editor& ed) {
    // All four planes are enabled so that one fill clears every pixel.
    ed.vga.set_plane_mask(0x0F);
    ed.vga.fill(0, 0, Vga::k_plane_bytes);
    split_screen_setup(ed);
    ed.vga.load_palette(ed.palette.rgb.data());
    draw_palette_strip(ed);
    redraw_view(ed);
    show_cursor(ed);
    show_colour_marker(ed);
}

void redraw_view(Editor& ed) {
    clear_view_band(ed, ed.colours.background);
    clear_status_line(ed, ed.colours.status_background);
    draw_info_line(ed);
    // A name is at most 16 characters; a slot without its terminating zero
    // is not read past.
    const auto& name = ed.tiles.name[ed.current_tile];
    if (name[0] != '\0') {
        show_status(ed, std::string(name.data(), strnlen(name.data(), name.size() - 1)));
    }
    draw_tile(ed, ed.current_tile, false);
}

void draw_tile(Editor& ed, int tile, bool preview) {
    const EditBuffer& eb        = ed.edit;
    const auto [ox, oy]         = tile_origin(ed, tile);
    // The entry stays as set after the call, so each call sets it anew; table is a reference and
    // sees the change.
    ed.palette.translation[255] = preview ? ed.colours.background : 255;
    const auto& table           = ed.palette.translation;

    const int base      = ed.view.band_base;
    const int h         = std::min(eb.height, k_band_rows);
    // Rows that would land above the band are skipped: with base 0, oy -5 and height 20, rows 5 to
    // 19 are drawn, row 5 at display row 16. The end bound stops before display row 256.
    const int first_row = oy < 0 ? base - oy : base;
    const int end_row   = std::min(base + h, base + k_band_rows - oy);
    if (eb.width <= 0 || first_row >= end_row) {
        return;
    }

    // A band that starts low in a tall tile reaches past the edit buffer's
    // last row; those rows lie below the tile and are drawn transparent.
    static constexpr std::array<uint8_t, k_edit_columns> k_transparent_row = [] {
        std::array<uint8_t, k_edit_columns> row{};
        row.fill(k_transparent);
        return row;
    }();

    const int line = ed.display.line_width;
    // Going plane by plane needs four mask changes for a tile. In start, 4 is added because % of a
    // negative number is not positive: ox 1 and plane 0 give column 3, which is display column 4.
    for (int plane = 0; plane < 4; ++plane) {
        ed.vga.set_plane_mask(static_cast<uint8_t>(1 << plane));
        // The first tile column whose display column falls into this plane.
        const int start = ((plane - ox) % 4 + 4) % 4;
        for (int y = first_row; y < end_row; ++y) {
            const uint8_t* row    = y < k_edit_rows
                                        ? eb.pixels.data() + static_cast<size_t>(y) * k_edit_columns
                                        : k_transparent_row.data();
            const int display_row = k_band_top + oy + (y - base);
            int i                 = start;
            // Pixels of one plane 4 columns apart have consecutive addresses, so one word carries
            // four, the leftmost in the low byte. With width 18 and start 0 the word takes columns
            // 0, 4, 8 and 12, and the byte loop takes 16.
            for (; i + 12 < eb.width; i += 16) {
                const uint32_t word = table[row[i]] | table[row[i + 4]] << 8 |
                                      table[row[i + 8]] << 16 |
                                      static_cast<uint32_t>(table[row[i + 12]]) << 24;
                ed.vga.write_word32(static_cast<uint32_t>((ox + i + display_row * line) >> 2),
                                    word);
            }
            for (; i < eb.width; i += 4) {
                ed.vga.write_byte(static_cast<uint32_t>((ox + i + display_row * line) >> 2),
                                  table[row[i]]);
            }
        }
    }
}

void update_view_position(Editor& ed) {
    View& v     = ed.view;
    const int w = ed.edit.width;
    const int h = ed.edit.height;
    v.sx        = 0;
    v.sy        = 0;
    if (w > k_screen_width) {
        v.sx = std::clamp(v.cursor_x - 160, 0, w - k_screen_width);
    }
    // Keeps the cursor in the middle of the visible rows except near the tile's ends: cursor row
    // 300 in a 480-row tile gives sy 208.
    if (h > k_visible_rows) {
        v.sy = std::clamp(v.cursor_y - 92, 0, h - k_visible_rows);
    }
    const int old_base = v.band_base;
    // From base 0, an sy of 208 moves the base to 168, as 168 + 56 is not below 208. While sy lies
    // between the base and 56 rows past it, the base stays put, which saves repaints.
    while (v.band_base + k_band_step < v.sy && v.band_base < 512) {
        v.band_base += k_band_step;
    }
    while (v.sy < v.band_base && v.band_base > 0) {
        v.band_base -= k_band_step;
    }
    set_display_start(
        ed, static_cast<uint32_t>(v.sx + k_edit_line_width * (v.sy - v.band_base + k_band_top)));
    if (v.band_base != old_base) {
        draw_tile(ed, ed.current_tile, false);
    }
}

// The view is updated first because the row computed here depends on the band base, and a repaint
// after plotting would wipe the cursor out.
void plot_cursor(Editor& ed, uint8_t colour) {
    update_view_position(ed);
    if (ed.edit.width == 0 && ed.edit.height == 0) {
        return;
    }
    const auto [ox, oy] = tile_origin(ed, ed.current_tile);
    const int x         = ox + ed.view.cursor_x;
    const int y         = k_band_top + oy + ed.view.cursor_y - ed.view.band_base;
    // A tile pushed partly out of the band by its centre offsets has its
    // cursor there too: written anyway, it would wrap round display memory
    // into the band's other end or the panel and be left behind there.
    if (x < 0 || x >= k_edit_line_width || y < k_band_top || y >= k_band_top + k_band_rows) {
        return;
    }
    put_pixel(ed, x, y, colour);
}

// The sum wraps at 256, so colour 250 shows as 10.
void show_cursor(Editor& ed) {
    plot_cursor(ed, static_cast<uint8_t>(pixel_under_cursor(ed).value_or(k_transparent) + 16));
}

void hide_cursor(Editor& ed) {
    plot_cursor(ed, pixel_under_cursor(ed).value_or(k_transparent));
}

// Marks the middle column of the colour's block, 3 pixels wide and 2 high, in the palette strip:
// colour 33 has columns 227 to 229, and the marker goes to column 228, rows 2 and 3.
void plot_colour_marker(Editor& ed, uint8_t colour) {
    const int c = ed.current_colour;
    const int x = 225 + 3 * (c % 32);
    const int y = 2 * (c / 32);
    put_pixel(ed, x, y, colour);
    put_pixel(ed, x, y + 1, colour);
}

void show_colour_marker(Editor& ed) {
    plot_colour_marker(ed, static_cast<uint8_t>(ed.current_colour + 16));
}

void hide_colour_marker(Editor& ed) {
    plot_colour_marker(ed, ed.current_colour);
}

} // namespace tessery
