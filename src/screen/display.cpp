#include "screen/display.h"

#include "formats/tables_font.h"
#include "platform/font.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

// The display the editor draws into: mode 0x13 unchained, so that each plane
// is addressed on its own and a row of display memory can be far wider than
// the 320 pixels on the screen. Pixel (x, y) lies in plane (x mod 4) at byte
// (x + y * line width) / 4; one byte written with several planes enabled sets
// up to four neighbouring pixels, one 32-bit word up to sixteen.

namespace tessery {

namespace {

// The view band holds display rows 16 to 255 of the edit view's layout,
// whose rows are 1024 pixels (256 bytes of each plane) wide whatever the
// line width is. A status line is 8 rows high.
constexpr int k_edit_row_bytes      = 1024 / 4;
constexpr int k_view_band_first_row = 16;
constexpr int k_view_band_rows      = 240;
constexpr int k_status_rows         = 8;

// The line compare of the edit view: scan line 367, so that the last 32 scan
// lines (display rows 0 to 15, each shown twice) hold the panel.
constexpr int k_split_line_compare = 0x16F;
// Beyond the 400 scan lines: no split at all.
constexpr int k_no_split_line_compare = 0x190;

// Attribute mode control of the edit view: graphics, 8-bit colour, and pixel
// panning compatibility (bit 5) so that the panel below the split is never
// panned along with the view.
constexpr uint8_t k_split_attribute_mode = 0x71;

int pixel_offset(const Editor& ed, int x, int y) {
    return x + y * ed.display.line_width;
}

// Rows of row_bytes bytes each; the first bytes_per_row of each are filled.
void fill_row_bytes(Editor& ed, int row_bytes, int first_row, int rows, int bytes_per_row,
                    uint8_t colour) {
    ed.vga.set_plane_mask(0x0F);
    if (bytes_per_row == row_bytes) {
        ed.vga.fill(static_cast<uint32_t>(first_row * row_bytes), colour,
                    static_cast<uint32_t>(rows * row_bytes));
        return;
    }
    for (int r = 0; r < rows; ++r) {
        ed.vga.fill(static_cast<uint32_t>((first_row + r) * row_bytes), colour,
                    static_cast<uint32_t>(bytes_per_row));
    }
}

void xor_pixel(Editor& ed, int x, int y, uint8_t colour) {
    put_pixel(ed, x, y, get_pixel(ed, x, y) ^ colour);
}

// The glyph row of a character; codes 128 to 255 have no glyphs and show
// as empty cells.
uint8_t glyph_row(const Editor& ed, uint8_t character, int row) {
    return character < 128 ? ed.display.font[character * 8 + row] : 0;
}

} // namespace

// The text screen always shows the project's own font: tables.dm1 (whose
// font the graphics texts use) may be missing or hold another.
const uint8_t* project_font() {
    return k_font8x8.data();
}

void graphics_setup(Editor& ed) {
    Vga& vga = ed.vga;
    vga.set_mode(0x13);
    // Chain-4 off, odd/even off, all 256 KB: each plane addressed on its own.
    vga.write_register(vga_port::k_sequencer_index, vga_reg::k_memory_mode, 0x06);
    // Doubleword addressing off, then byte addressing on: the CRT controller
    // reads plane byte n for memory address n.
    write_crtc(vga, vga_reg::k_underline_location, 0x00);
    write_crtc(vga, vga_reg::k_mode_control, 0xE3);
    // The offset register counts two bytes per plane row.
    write_crtc(vga, vga_reg::k_offset, static_cast<uint8_t>(ed.display.line_width / 8));
    vga.set_plane_mask(0x0F);
    vga.fill(0, 0, Vga::k_plane_bytes);
}

void set_line_compare(Editor& ed, int line) {
    Vga& vga = ed.vga;
    write_crtc(vga, vga_reg::k_line_compare, static_cast<uint8_t>(line & 0xFF));
    write_crtc(vga, vga_reg::k_overflow,
               read_crtc(vga, vga_reg::k_overflow) | vga_reg::k_overflow_line_compare_8);
    write_crtc(vga, vga_reg::k_max_scan_line,
               read_crtc(vga, vga_reg::k_max_scan_line) & ~vga_reg::k_max_scan_line_compare_9);
}

void split_screen_setup(Editor& ed) {
    Vga& vga = ed.vga;
    vga.reset_attribute_flip_flop();
    vga.write_register(vga_port::k_attribute,
                       vga_reg::k_attribute_mode | vga_reg::k_palette_address_source,
                       k_split_attribute_mode);
    // Registers 0 to 7 writable, so that the overflow register takes bit 8.
    write_crtc(vga, vga_reg::k_vertical_retrace_end,
               read_crtc(vga, vga_reg::k_vertical_retrace_end) & ~vga_reg::k_protect);
    write_crtc(vga, vga_reg::k_start_vertical_blank, 0x8E);
    set_line_compare(ed, k_split_line_compare);
}

void no_split_screen_setup(Editor& ed) {
    Vga& vga = ed.vga;
    write_crtc(vga, vga_reg::k_vertical_retrace_end,
               read_crtc(vga, vga_reg::k_vertical_retrace_end) & ~vga_reg::k_protect);
    set_line_compare(ed, k_no_split_line_compare);
}

void set_display_start(Editor& ed, uint32_t pixel_offset) {
    Vga& vga               = ed.vga;
    const uint32_t address = pixel_offset / 4;
    write_crtc(vga, vga_reg::k_start_high, static_cast<uint8_t>(address >> 8));
    write_crtc(vga, vga_reg::k_start_low, static_cast<uint8_t>(address));
    // The panning register counts half pixels in the 256-colour mode. Its
    // index is written keeping the palette address source bit as it reads
    // back, so the screen is not blanked while it changes.
    vga.reset_attribute_flip_flop();
    const uint8_t source = vga.in(vga_port::k_attribute)&vga_reg::k_palette_address_source;
    vga.out(vga_port::k_attribute, vga_reg::k_horizontal_panning | source);
    vga.out(vga_port::k_attribute, static_cast<uint8_t>(2 * (pixel_offset % 4)));
}

void text_mode_setup(Editor& ed) {
    ed.vga.set_mode(3);
    ed.vga.set_text_font(project_font());
}

FontReading load_font(Editor& ed) {
    auto file = ed.fs.open("tables.dm1", OpenMode::read);
    if (!file) {
        return {FontReading::Kind::missing, 0};
    }
    // The bytes up to the font's end, however large the file is.
    std::vector<uint8_t> bytes(k_tables_font_offset + k_tables_font_bytes);
    bytes.resize(file->read(bytes.data(), bytes.size()));
    const TablesFont font = parse_tables_font(bytes);
    if (!font.whole()) {
        ed.display.font = k_font8x8;
        return {FontReading::Kind::cut_short, font.held};
    }
    ed.display.font = font.glyphs;
    return {FontReading::Kind::whole, font.held};
}

void put_pixel(Editor& ed, int x, int y, uint8_t colour) {
    const int p = pixel_offset(ed, x, y);
    ed.vga.set_plane_mask(static_cast<uint8_t>(1u << (p & 3)));
    ed.vga.write_byte(static_cast<uint32_t>(p >> 2), colour);
}

void put_pixel_group(Editor& ed, int x, int y, uint8_t colour) {
    ed.vga.set_plane_mask(0x0F);
    ed.vga.write_byte(static_cast<uint32_t>(pixel_offset(ed, x, y) >> 2), colour);
}

uint8_t get_pixel(Editor& ed, int x, int y) {
    const int p = pixel_offset(ed, x, y);
    ed.vga.select_read_plane(static_cast<uint8_t>(p & 3));
    return ed.vga.read_byte(static_cast<uint32_t>(p >> 2));
}

void let_status_be_read(Editor& ed) {
    for (int frame = 0; frame < 70; ++frame) {
        ed.platform.wait_retrace();
    }
}

void clear_view_band(Editor& ed, uint8_t colour) {
    fill_row_bytes(ed, k_edit_row_bytes, k_view_band_first_row, k_view_band_rows, k_edit_row_bytes,
                   colour);
}

void clear_status_line(Editor& ed, uint8_t colour) {
    fill_row_bytes(ed, ed.display.line_width / 4, ed.display.status_row, k_status_rows,
                   ed.display.status_width / 4, colour);
}

// A glyph byte with its bits in screen order from bit 0: bit c set when
// column c is a foreground pixel.
constexpr std::array<uint8_t, 256> k_columns_of_glyph = [] {
    std::array<uint8_t, 256> table{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int c = 0; c < 8; ++c) {
            if (bits & (0x80 >> c)) {
                table[bits] |= static_cast<uint8_t>(1u << c);
            }
        }
    }
    return table;
}();

// Each glyph row covers eight pixels that fall into two or three 4-pixel
// groups, one plane byte offset each. With the row's columns shifted to
// start at the plane of its first pixel, bits 4g to 4g + 3 are the planes of
// group g. An opaque row writes each group at most twice: the foreground
// pixels with their planes enabled, then the background pixels with theirs.
void draw_text(Editor& ed, int x, int y, uint8_t foreground, int16_t background,
               std::string_view text) {
    Vga& vga                     = ed.vga;
    const bool opaque            = background >= 0 && background <= 255;
    const bool xor_mode          = background == k_text_xor;
    const auto background_colour = static_cast<uint8_t>(background);
    for (char c : text) {
        const auto character = static_cast<uint8_t>(c);
        if (character == 0) {
            break;
        }
        for (int row = 0; row < 8; ++row) {
            const uint8_t bits = glyph_row(ed, character, row);
            if (bits == 0 && !opaque) {
                continue;
            }
            const int p                      = pixel_offset(ed, x, y + row);
            const int phase                  = p & 3;
            const unsigned foreground_planes = static_cast<unsigned>(k_columns_of_glyph[bits])
                                               << phase;
            const unsigned cell_planes = 0xFFu << phase;
            const int groups           = phase == 0 ? 2 : 3;
            for (int g = 0; g < groups; ++g) {
                const auto offset = static_cast<uint32_t>((p >> 2) + g);
                const auto fg     = static_cast<uint8_t>((foreground_planes >> (4 * g)) & 0x0F);
                const auto bg =
                    static_cast<uint8_t>(((cell_planes & ~foreground_planes) >> (4 * g)) & 0x0F);
                if (xor_mode) {
                    for (uint8_t plane = 0; plane < 4; ++plane) {
                        if (fg & (1u << plane)) {
                            vga.select_read_plane(plane);
                            const uint8_t under = vga.read_byte(offset);
                            vga.set_plane_mask(static_cast<uint8_t>(1u << plane));
                            vga.write_byte(offset, under ^ foreground);
                        }
                    }
                    continue;
                }
                if (fg) {
                    vga.set_plane_mask(fg);
                    vga.write_byte(offset, foreground);
                }
                if (opaque && bg) {
                    vga.set_plane_mask(bg);
                    vga.write_byte(offset, background_colour);
                }
            }
        }
        x += 8;
    }
}

void show_status(Editor& ed, std::string_view text) {
    clear_status_line(ed, ed.colours.status_background);
    draw_text(ed, 0, ed.display.status_row, ed.colours.status_text, ed.colours.status_background,
              text);
}

std::string status_with_name(std::string_view text, std::string_view name) {
    constexpr std::string_view k_cut = "...";
    std::string status(text);
    if (text.size() + name.size() <= k_status_chars ||
        text.size() + k_cut.size() >= k_status_chars) {
        status += name;
    } else {
        status += name.substr(0, k_status_chars - text.size() - k_cut.size());
        status += k_cut;
    }
    return status;
}

// The sides leave out the corner rows, so that every pixel of the outline is
// XORed exactly once and a second frame undoes the first.
void xor_frame(Editor& ed, int x1, int y1, int x2, int y2, uint8_t colour) {
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    for (int y = y1 + 1; y < y2; ++y) {
        xor_pixel(ed, x1, y, colour);
        xor_pixel(ed, x2, y, colour);
    }
    for (int x = x1; x <= x2; ++x) {
        xor_pixel(ed, x, y1, colour);
        xor_pixel(ed, x, y2, colour);
    }
}

// Whole 32-bit words only, sixteen pixels each, from the byte that holds
// column x1; the last row, y2, is never filled. Different plane masks on
// even and odd rows give stipples.
void band_fill(Editor& ed, int x1, int y1, int x2, int y2, uint8_t colour, uint8_t even_mask,
               uint8_t odd_mask) {
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    const int words = (x2 - x1) / 16;
    if (words == 0) {
        return;
    }
    const auto fill_rows = [&](int first, uint8_t mask) {
        ed.vga.set_plane_mask(mask);
        for (int row = first; row < y2; row += 2) {
            ed.vga.fill(static_cast<uint32_t>(pixel_offset(ed, x1, row) >> 2), colour,
                        static_cast<uint32_t>(4 * words));
        }
    };
    fill_rows(y1, even_mask);
    fill_rows(y1 + 1, odd_mask);
}

// The console turns each line feed into carriage return and line feed on the
// screen, as DOS's text-mode output did.
void print_text(Editor& ed, std::string_view text) {
    ed.platform.write_stdout(text);
    std::string screen;
    screen.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') {
            screen.push_back('\r');
        }
        screen.push_back(c);
    }
    ed.vga.teletype(screen);
}

} // namespace tessery
