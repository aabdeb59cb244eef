#pragma once

// The tile browser: a full-screen grid of thumbnails over all 6144 tile
// numbers, with a blinking cursor frame. The user moves the frame with the
// arrows and PgUp/PgDn, zooms with "*" and "/", rearranges tiles (Space
// picks and swaps, 1 and 2 mark a range that 3 swaps with the range at the
// cursor, Insert and Delete), and in the pay-mark view (Alt-R) marks tiles
// with the pay mark, sees how often the maps use each tile and deletes the
// marked tiles (Alt-D). Alt-U grabs the marked range again from the capture
// list. Enter edits the selected tile, Esc goes back to the tile that was
// being edited.
//
// The screen: the line compare out of the screen (no split), lines of 512
// pixels, no row doubling, so that 400 lines of display memory show. Each
// tile pixel is drawn one pixel wide and two lines high. The grid fills the
// first 384 lines; the browser's status line is at lines 392 to 399.

#include "screen/editor.h"
#include "screen/key_bindings.h"

namespace tessery {

// The main loop's "v": stores the tile being edited, saves its archive,
// runs the browser and edits the tile it returns. A tile whose changes
// cannot be stored stays in the edit buffer and the browser does not open,
// since the browser works in the edit buffer. Consumes the key.
KeyUse open_tile_browser(Editor& ed);

// Runs the browser from the start tile on the screen as the edit view left
// it; returns the selected tile (Enter) or the start tile (Esc), the
// screen's registers restored for the edit screen set-up.
int run_tile_browser(Editor& ed, int start);

// The browser's screen set-up and its restore.
void browser_screen_setup(Editor& ed);
void browser_screen_restore(Editor& ed);

// The grid with `top` in the top-left cell, at the browser's zoom.
void draw_browser_grid(Editor& ed, int top);

// The browser's status line: display lines 392 to 399, all 320 columns.
constexpr int k_browser_status_row = 392;

} // namespace tessery
