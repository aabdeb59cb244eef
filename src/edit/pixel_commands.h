#pragma once

// The painter's keys: moving the cursor, choosing the current colour,
// painting single pixels and trail mode, stepping the colours of the marked
// rectangle along the palette's shade ramps, speckling, and the tile memory.
//
// A palette index is read as a ramp in bits 5 to 7 (eight ramps of 32
// colours, the rows of the palette strip) and a shade in bits 0 to 4.
//
// The operations work on the edit buffer alone and know nothing of keys or
// the screen; each command bound to a key is a thin function over them that
// then redraws as the key needs.

#include "model/geometry.h"
#include "screen/editor.h"
#include "screen/key_bindings.h"

#include <algorithm>
#include <cstdint>

namespace tessery {

// ---- Shade and ramp steps -------------------------------------------------

enum class ShadeStep : uint8_t {
    darker_shade,  // ',': shade one lower, stopping at shade 0
    lighter_shade, // '.': shade one higher, stopping at shade 31
    ramp_before,   // '<': 32 lower, ramp 0 going round to ramp 7
    ramp_after,    // '>': 32 higher, ramp 7 going round to ramp 0
};

uint8_t step_index(uint8_t index, ShadeStep step);

// Visits every pixel whose column lies between the two corners' columns and
// whose row lies between their rows, both corners included: columns from the
// cursor's toward the first point's and, within a column, rows from the
// cursor's toward the first point's. The rectangle is not clipped to the tile
// (a first point set on a larger tile reaches beyond a smaller one), only to
// the edit buffer.
template <typename Visit>
void visit_marked_rectangle(Point cursor, Point first, Visit&& visit) {
    const int step_x = first.x < cursor.x ? -1 : 1;
    const int step_y = first.y < cursor.y ? -1 : 1;
    for (int x = cursor.x;; x += step_x) {
        if (x >= 0 && x < k_edit_columns) {
            for (int y = cursor.y;; y += step_y) {
                if (y >= 0 && y < k_edit_rows) {
                    visit(x, y);
                }
                if (y == first.y) {
                    break;
                }
            }
        }
        if (x == first.x) {
            break;
        }
    }
}

void shade_step(EditBuffer& eb, Point cursor, Point first, ShadeStep step);

// ---- Speckle --------------------------------------------------------------

// Every pixel of the tile whose index equals the index under the cursor at
// that moment draws one random number and takes the colour when its low four
// bits are 0. Nothing happens when the cursor is not on a pixel of the tile.
void speckle(EditBuffer& eb, Point cursor, uint8_t colour, SharedRandom& random);

// ---- Tile memory ----------------------------------------------------------

// The tile's W by H pixels to and from tile memory, which has the edit
// buffer's pitch; the memory does not record the size.
void copy_tile_to_memory(const EditBuffer& eb, uint8_t* tile_memory);
void copy_tile_from_memory(EditBuffer& eb, const uint8_t* tile_memory);

// ---- Commands of the key dispatch ----------------------------------------

// Arrows move the cursor by one pixel, stopping at the tile's edges; with
// either Shift held (read now) they move the current colour instead: -1,
// +1, -32, +32, stopping at 0 and 255.
KeyUse arrow_left(Editor& ed);
KeyUse arrow_right(Editor& ed);
KeyUse arrow_up(Editor& ed);
KeyUse arrow_down(Editor& ed);

// t: paints the pixel under the cursor, then switches trail mode.
KeyUse switch_trail_mode(Editor& ed);
// Space, and every key while trail mode is on.
KeyUse paint_under_cursor(Editor& ed);
bool trail_mode_on(const Editor& ed);

KeyUse cursor_to_centre(Editor& ed);   // Backslash
KeyUse report_coordinates(Editor& ed); // Vertical bar
KeyUse choose_transparent(Editor& ed); // Backspace
KeyUse pick_colour(Editor& ed);        // Tab

KeyUse shade_darker(Editor& ed);  // ,
KeyUse shade_lighter(Editor& ed); // .
KeyUse ramp_before(Editor& ed);   // <
KeyUse ramp_after(Editor& ed);    // >

KeyUse save_to_tile_memory(Editor& ed);      // M
KeyUse restore_from_tile_memory(Editor& ed); // P
KeyUse speckle_command(Editor& ed);          // J

} // namespace tessery
