/*
 * Draws a two-column page of key help in text mode, waits for one key press and puts the display
 * back as it was. The page is held in two constant tables of lines, which the column accessors
 * also hand out as spans, so what is drawn and what callers read are the same data. Each table is
 * laid out by one routine that places every line through a clipped text writer. The display state
 * must be copied before the switch to text mode, since the restore at the end relies on that copy.
 */
#include "app/help_screen.h"

#include "screen/display.h"
#include "screen/keyboard.h"

#include <algorithm>
#include <array>
#include <string>

namespace tessery {

namespace {

// Text attributes: foreground in the low nibble, black background.
constexpr uint8_t k_heading_attribute = 0x0F; // bright white
constexpr uint8_t k_key_attribute     = 0x0E; // yellow
constexpr uint8_t k_text_attribute    = 0x07; // light grey

constexpr int k_column_width = 40;
constexpr int k_first_row    = 2;
// The description starts here within its column, or two places after keys
// that reach beyond it.
constexpr int k_text_indent = 14;

// clang-format off
constexpr HelpLine k_left[] = {
    {"", "Move", true},
    {"arrows",           "cursor one pixel"},
    {"\\  |",            "cursor to the centre; x,y"},
    {"PgUp PgDn",        "previous / next tile"},
    {"g",                "go to a tile by number"},
    {"v",                "tile browser"},
    {"", "Colour", true},
    {"Shift+Left Right", "colour one down, up"},
    {"Shift+Up Down",    "one ramp up, down"},
    {"Tab",              "colour under the cursor"},
    {"Backspace",        "colour 255: transparent"},
    {"", "Paint", true},
    {"Space",            "paint the pixel"},
    {"t",                "trail: every key paints"},
    {"mouse",            "click to capture; hold a"},
    {"",                 "button to paint strokes"},
    {"C  F  J",          "replace, fill, speckle"},
    {"", "Shade (rectangle from 1 to the cursor)", true},
    {",  .",             "one shade down, up"},
    {"<  >",             "one ramp before, after"},
    {"]  [  '  ;",       "whole tile: smooth, edges"},
};

// These 22 lines fill rows 2 to 23. Nothing checks the row while drawing, so a longer table would
// run down into the footer's row.
constexpr HelpLine k_right[] = {
    {"", "Regions", true},
    {"1",                "first point"},
    {"2  3  8",          "copy, paste, paste blended"},
    {"4  5  6",          "flip x, flip y, swap x/y"},
    {"/  *",             "half, double size"},
    {"", "Tile", true},
    {"R",                "wrap a pixel round (arrow)"},
    {"M  P",             "keep in memory, bring back"},
    {"Delete",           "empty the tile"},
    {"Alt+2  s  o",      "32x32, set size, trim"},
    {"+  -",             "frames, animation kind"},
    {"a  `  ~",          "preview, centre offsets"},
    {"n",                "name the tile"},
    {"Ctrl+Z  Ctrl+Y",   "undo, redo a change"},
    {"", "Pictures and files", true},
    {"u",                "grab it from a picture"},
    {"Alt+U",            "grab every recorded tile"},
    {"F12  b",           "save as captNNNN.pcx"},
    {"Esc",              "quit; y saves"},
    {"", "Window", true},
    {"Alt+Enter  F11",   "fullscreen on, off"},
    {"Ctrl+F10",         "let the mouse go"},
};
// clang-format on

constexpr std::string_view k_title  = "Tessery: the keys of the edit view";
constexpr std::string_view k_footer = "F1 shows this help. Any key goes back to the tile.";

// Writes one cell per character, left to right. The last column is inclusive; text beyond it is
// cut without a sign and does not wrap, so a long description on the left cannot spill into the
// right column.
void put_text(Editor& ed, int column, int row, std::string_view text, uint8_t attribute,
              int last_column) {
    for (char c : text) {
        if (column > last_column) {
            return;
        }
        ed.vga.write_text_cell(column++, row, static_cast<uint8_t>(c), attribute);
    }
}

void put_column(Editor& ed, std::span<const HelpLine> lines, int left) {
    const int last = left + k_column_width - 1;
    int row        = k_first_row;
    for (const HelpLine& line : lines) {
        if (line.heading) {
            put_text(ed, left, row, line.text, k_heading_attribute, last);
        } else {
            const int keys_at = left + 2;
            put_text(ed, keys_at, row, line.keys, k_key_attribute, last);
            // Up to 10 characters of keys leave the description at offset 14. "Shift+Left Right"
            // has 16, so in the left column its description starts at 2 + 16 + 2 = 20. A line with
            // empty keys gets 14 as well, which lines it up under the usual descriptions.
            const int text_at =
                std::max(left + k_text_indent, keys_at + static_cast<int>(line.keys.size()) + 2);
            put_text(ed, text_at, row, line.text, k_text_attribute, last);
        }
        ++row;
    }
}

} // namespace

// The span points at a constant with static lifetime, so callers may keep it.
std::span<const HelpLine> help_left_column() {
    return k_left;
}

std::span<const HelpLine> help_right_column() {
    return k_right;
}

void show_help_screen(Editor& ed) {
    // The whole adapter is kept and put back: display memory, registers and
    // DAC, so the view returns as it was whatever the editor had drawn.
    struct GiveBack {
        Editor& ed;
        Vga kept;
        // Runs on every way out, including an exception thrown while waiting for the key, so the
        // view is not left in text mode.
        ~GiveBack() { ed.vga = kept; }
    } give_back{ed, ed.vga};

    text_mode_setup(ed);
    // No blinking cursor on the help.
    ed.vga.write_register(vga_port::k_crtc_index, vga_reg::k_cursor_start,
                          vga_reg::k_cursor_disable);
    put_text(ed, 0, 0, k_title, k_heading_attribute, Vga::k_text_columns - 1);
    put_column(ed, k_left, 0);
    put_column(ed, k_right, k_column_width);
    put_text(ed, 0, Vga::k_text_rows - 1, k_footer, k_text_attribute, Vga::k_text_columns - 1);

    read_key_press(ed);
    // Reading the motion takes the counts gathered so far; the result is dropped so that they do
    // not move the cursor once the tile is back.
    ed.platform.mouse_motion();
}

} // namespace tessery
