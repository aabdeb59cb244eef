#pragma once

// The planar 256-colour display the editor draws into, on top of the
// adapter: the register set-ups, pixel addressing with the current line
// width, the font, text in its three background modes, the status line, and
// the small drawing operations of the browser and the grab screen.
//
// Display memory layout of the edit view (line width 1024):
//   rows 0-7,   columns 0-223    info line
//   rows 8-15,  columns 0-223    status line
//   rows 0-15,  columns 224-319  palette strip
//   rows 16-255, columns 0-1023  view band

#include "screen/editor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessery {

// Text drawn with this background XORs its foreground pixels into the screen.
constexpr int16_t k_text_xor = -2;
// Any other negative background leaves the cell's other pixels untouched.
constexpr int16_t k_text_transparent = -1;

// One CRT controller register, written or read through its index port.
inline void write_crtc(Vga& vga, uint8_t index, uint8_t value) {
    vga.write_register(vga_port::k_crtc_index, index, value);
}
inline uint8_t read_crtc(Vga& vga, uint8_t index) {
    return vga.read_register(vga_port::k_crtc_index, index);
}

// Mode 0x13, unchained (sequencer memory mode 0x06), byte addressing, offset
// register = line width / 8, all planes of the window cleared.
void graphics_setup(Editor& ed);

// The line compare register set to a line from 256 to 511: its low byte,
// bit 8 in the overflow register, bit 9 in the maximum scan line register
// cleared.
void set_line_compare(Editor& ed, int line);

// The edit view's split: line compare 367, panning off below it.
void split_screen_setup(Editor& ed);

// No split: line compare 0x190, past the last of the 400 scan lines, so the
// whole screen shows display memory from the display start (the grab view).
void no_split_screen_setup(Editor& ed);

// Top-left of the screen shows display pixel p = x + y * line width.
void set_display_start(Editor& ed, uint32_t pixel_offset);

// Mode 3 for shutdown, with the project's own font on the text screen.
void text_mode_setup(Editor& ed);

// The 8 by 8 font of the text screen (1024 bytes, codes 0 to 127). The text
// screen shows what goes to standard output before the graphics set-up and
// after shutdown, when the font of tables.dm1 may not be there.
const uint8_t* project_font();

// What load_font found in tables.dm1.
struct FontReading {
    enum class Kind {
        whole,     // the file's font is the editor's
        missing,   // the file does not open: the font is left as it was
        cut_short, // the file ends before its font does: the editor's own font
    };
    Kind kind = Kind::missing;
    // How many of the font's 1024 bytes the file holds.
    size_t held = 0;
};

// Reads the 1024 font bytes at offset 5376 of tables.dm1 into
// ed.display.font. A file that opens but does not hold the whole font gives
// no font at all, so the editor's own font (the text screen's) is used in
// its place: with part of a font, or none, the texts could not be read.
FontReading load_font(Editor& ed);

void put_pixel(Editor& ed, int x, int y, uint8_t colour);
// The four pixels of row y that share a byte of display memory with the one
// at column x (columns x & ~3 to x | 3), written at once with all planes
// enabled.
void put_pixel_group(Editor& ed, int x, int y, uint8_t colour);
uint8_t get_pixel(Editor& ed, int x, int y);

// Rows 16 to 255 of the edit view's layout, all 1024 columns: the 61,440
// bytes from byte 4096 of every plane.
void clear_view_band(Editor& ed, uint8_t colour);
// The status line where ed.display places it: in the edit view rows 8 to
// 15, columns 0 to 223.
void clear_status_line(Editor& ed, uint8_t colour);

// background 0 to 255: opaque cells; k_text_xor: foreground XORed in; other
// negative values: foreground only. No clipping; x advances by 8.
void draw_text(Editor& ed, int x, int y, uint8_t foreground, int16_t background,
               std::string_view text);

// Clears the status line and writes the text at its left end (0, 8 in the
// edit view) in the status colours.
void show_status(Editor& ed, std::string_view text);

// The characters the edit view's status line holds; a longer text runs on
// over the palette strip, which stays damaged until the edit screen is set
// up again.
constexpr size_t k_status_chars = 28;

// `text` followed by a file name the user chose, the name cut short with
// "..." where the whole would not fit the status line.
std::string status_with_name(std::string_view text, std::string_view name);

// Waits long enough (70 retraces, a second) for a status line to be read
// before the next one replaces it.
void let_status_be_read(Editor& ed);

void xor_frame(Editor& ed, int x1, int y1, int x2, int y2, uint8_t colour);

void band_fill(Editor& ed, int x1, int y1, int x2, int y2, uint8_t colour, uint8_t even_mask,
               uint8_t odd_mask);

// Standard output: written to the real standard output and to the adapter's
// text screen.
void print_text(Editor& ed, std::string_view text);

} // namespace tessery
