#pragma once

// The edit view: the current tile one screen pixel per tile pixel in the
// upper 184 rows, with a one-pixel cursor, and below it the fixed panel with
// the info line, the status line and the palette strip.
//
// Tiles up to 320 by 200 are centred on a 320 by 200 screen, moved by their
// centre offsets; larger ones are shown from their top-left corner and the
// view scrolls with the cursor. Only 240 tile rows fit into the view band, so
// the band holds the rows from the band base on, a multiple of 56 chosen so
// that the 184 visible rows always lie inside it.

#include "screen/editor.h"

#include <cstdint>
#include <string>

namespace tessery {

// Rebuilds the whole screen: split, palette, palette strip, view, cursor and
// colour marker.
void set_up_edit_screen(Editor& ed);

// The view band, status line and info line again from the edit buffer.
void redraw_view(Editor& ed);

// Draws the tile in the edit buffer into the view band at the placement of
// `tile` (its centre offsets). With the preview flag set, transparent pixels
// show as the background colour.
void draw_tile(Editor& ed, int tile, bool preview);

// Recomputes sx, sy, the band base and the display start; draws the tile
// again when the band base moved.
void update_view_position(Editor& ed);

void plot_cursor(Editor& ed, uint8_t colour);
void show_cursor(Editor& ed);
void hide_cursor(Editor& ed);

void plot_colour_marker(Editor& ed, uint8_t colour);
void show_colour_marker(Editor& ed);
void hide_colour_marker(Editor& ed);

// Top-left corner of the tile on the 320 by 200 screen.
struct TileOrigin {
    int ox = 0;
    int oy = 0;
};
TileOrigin tile_origin(const Editor& ed, int tile);

// The info line texts.
std::string info_tile_text(int tile);
std::string info_size_text(int width, int height);
std::string info_kind_text(uint32_t attribute);
std::string info_frames_text(uint32_t attribute);

} // namespace tessery
