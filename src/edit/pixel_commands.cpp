/*
 * Turns the painter's keys into changes of the cursor, the current colour and the edit buffer.
 * Cursor and colour changes go through two helpers that take the old mark off the screen before
 * the value changes and draw the new one after it. Commands that change many pixels work on the
 * buffer first, then mark the tile edited and redraw the whole view. Tile memory is a single block
 * shared with the region commands, so saving a tile there overwrites a copied region, and copying
 * a region overwrites a saved tile.
 */
#include "edit/pixel_commands.h"

#include "platform/keys.h"
#include "screen/display.h"
#include "screen/edit_view.h"

#include <cstdio>
#include <cstring>

namespace tessery {

namespace {

// The two constants belong together: the shade mask is the ramp size less one, so 0x1F goes with
// 32.
constexpr int k_ramp_size      = 32;
constexpr uint8_t k_shade_bits = 0x1F;

Point cursor_of(const Editor& ed) {
    return {ed.view.cursor_x, ed.view.cursor_y};
}
Point first_point_of(const Editor& ed) {
    return {ed.tools.first_x, ed.tools.first_y};
}

// Asks the platform for the Shift state at the moment of the call; either Shift key is enough.
bool shift_held(Editor& ed) {
    return (ed.platform.shift_state() & (key::k_left_shift | key::k_right_shift)) != 0;
}

// The pixel under the old place is restored on screen before the cursor
// moves and the cursor drawn again at the new place.
void move_cursor_to(Editor& ed, int x, int y) {
    hide_cursor(ed);
    ed.view.cursor_x = x;
    ed.view.cursor_y = y;
    show_cursor(ed);
}

// The cast would wrap a value outside 0 to 255, so the caller must keep the colour in range, as
// the arrows do by testing first.
void set_current_colour(Editor& ed, int colour) {
    hide_colour_marker(ed);
    ed.current_colour = static_cast<uint8_t>(colour);
    show_colour_marker(ed);
}

// One arrow: the cursor by one pixel along one axis while that keeps it
// inside the tile, or with Shift the current colour by colour_step while
// that keeps it within 0 to 255. At a limit the key does nothing.
void arrow(Editor& ed, int dx, int dy, int colour_step) {
    if (shift_held(ed)) {
        // A step that would leave the range is dropped, not shortened: from colour 230, a step of
        // 32 gives 262, and the colour stays 230.
        const int colour = ed.current_colour + colour_step;
        if (colour >= 0 && colour <= 255) {
            set_current_colour(ed, colour);
        }
        return;
    }
    int x = ed.view.cursor_x;
    int y = ed.view.cursor_y;
    // In a tile 10 pixels wide the cursor moves right from column 8 to 9 and then stays, as 9 is
    // not below 9. A tile of width 0 lets it move neither way from column 0.
    if ((dx < 0 && x > 0) || (dx > 0 && x < ed.edit.width - 1)) {
        x += dx;
    }
    if ((dy < 0 && y > 0) || (dy > 0 && y < ed.edit.height - 1)) {
        y += dy;
    }
    move_cursor_to(ed, x, y);
}

// The tile is marked edited even when each shade was already at its limit and no pixel changed.
void shade_command(Editor& ed, ShadeStep step) {
    shade_step(ed.edit, cursor_of(ed), first_point_of(ed), step);
    ed.edit.state = EditState::edited;
    redraw_view(ed);
}

} // namespace

uint8_t step_index(uint8_t index, ShadeStep step) {
    // The shade alone decides whether a step stops, so a shade step cannot slip into the next
    // ramp: index 64 is shade 0 of ramp 2 and stays 64 when darkened, while 65 becomes 64.
    const uint8_t shade = index & k_shade_bits;
    switch (step) {
        case ShadeStep::darker_shade:
            return shade > 0 ? static_cast<uint8_t>(index - 1) : index;
        case ShadeStep::lighter_shade:
            return shade < k_shade_bits ? static_cast<uint8_t>(index + 1) : index;
        case ShadeStep::ramp_before:
            // The cast to 8 bits makes the ramps go round and keeps the shade: 5 - 32 is -27,
            // which becomes 229, shade 5 of ramp 7. Stepping after it, 229 + 32 is 261, which
            // becomes 5 again.
            return static_cast<uint8_t>(index - k_ramp_size);
        case ShadeStep::ramp_after:
            return static_cast<uint8_t>(index + k_ramp_size);
    }
    return index;
}

void shade_step(EditBuffer& eb, Point cursor, Point first, ShadeStep step) {
    visit_marked_rectangle(cursor, first, [&](int x, int y) {
        uint8_t& pixel = eb.at(x, y);
        pixel          = step_index(pixel, step);
    });
}

void speckle(EditBuffer& eb, Point cursor, uint8_t colour, SharedRandom& random) {
    if (!eb.contains(cursor.x, cursor.y)) {
        return;
    }
    for (int x = 0; x < eb.width; ++x) {
        for (int y = 0; y < eb.height; ++y) {
            // Read afresh: once the cursor's own pixel has the colour, only
            // pixels that have it already are candidates.
            if (eb.at(x, y) == eb.at(cursor.x, cursor.y)) {
                // Only matching pixels draw a number, so about one in 16 of them changes. The
                // visiting order, column by column, decides which pixel gets which number.
                if ((random.next() & 15) == 0) {
                    eb.at(x, y) = colour;
                }
            }
        }
    }
}

// Copies row by row, and only the tile's own width, so whatever the memory held to the right of
// and below the tile stays there.
void copy_tile_to_memory(const EditBuffer& eb, uint8_t* tile_memory) {
    for (int y = 0; y < eb.height; ++y) {
        const size_t row = static_cast<size_t>(y) * k_edit_columns;
        std::memcpy(tile_memory + row, eb.pixels.data() + row, static_cast<size_t>(eb.width));
    }
}

// The size is that of the tile now in the buffer, not of the one saved. If a tile 16 wide was
// saved and this one is 32 wide, columns 16 to 31 receive what the memory held there before.
void copy_tile_from_memory(EditBuffer& eb, const uint8_t* tile_memory) {
    for (int y = 0; y < eb.height; ++y) {
        const size_t row = static_cast<size_t>(y) * k_edit_columns;
        std::memcpy(eb.pixels.data() + row, tile_memory + row, static_cast<size_t>(eb.width));
    }
}

KeyUse arrow_left(Editor& ed) {
    arrow(ed, -1, 0, -1);
    return KeyUse::passed;
}
KeyUse arrow_right(Editor& ed) {
    arrow(ed, 1, 0, 1);
    return KeyUse::passed;
}
// Up and down step the colour by a whole ramp, so it keeps its shade.
KeyUse arrow_up(Editor& ed) {
    arrow(ed, 0, -1, -k_ramp_size);
    return KeyUse::passed;
}
KeyUse arrow_down(Editor& ed) {
    arrow(ed, 0, 1, k_ramp_size);
    return KeyUse::passed;
}

KeyUse paint_under_cursor(Editor& ed) {
    // Only the edit buffer: the cursor covers the pixel on screen, and the
    // edit view restores it from the buffer when the cursor leaves.
    if (ed.edit.contains(ed.view.cursor_x, ed.view.cursor_y)) {
        ed.edit.at(ed.view.cursor_x, ed.view.cursor_y) = ed.current_colour;
        ed.edit.state                                  = EditState::edited;
    }
    return KeyUse::passed;
}

bool trail_mode_on(const Editor& ed) {
    return ed.trail_mode;
}

KeyUse switch_trail_mode(Editor& ed) {
    // Painting comes before the switch, so the pixel under the cursor is painted both when the
    // trail begins and when it ends.
    paint_under_cursor(ed);
    ed.trail_mode = !ed.trail_mode;
    show_status(ed, ed.trail_mode ? "Trail ON" : "Trail OFF");
    return KeyUse::passed;
}

KeyUse cursor_to_centre(Editor& ed) {
    // With an even size this is the pixel just past the middle: column 8 of a tile 16 wide.
    move_cursor_to(ed, ed.edit.width >> 1, ed.edit.height >> 1);
    return KeyUse::passed;
}

KeyUse report_coordinates(Editor& ed) {
    // The fixed text takes 16 characters and two 32-bit numbers at most 22, so 48 bytes hold the
    // text and its end.
    char text[48];
    std::snprintf(text, sizeof text, "Coordinates: (%d,%d)", ed.view.cursor_x, ed.view.cursor_y);
    show_status(ed, text);
    return KeyUse::passed;
}

KeyUse choose_transparent(Editor& ed) {
    set_current_colour(ed, k_transparent);
    return KeyUse::passed;
}

KeyUse pick_colour(Editor& ed) {
    // An empty tile has no pixel under the cursor to take a colour from.
    if (!ed.edit.contains(ed.view.cursor_x, ed.view.cursor_y)) {
        return KeyUse::passed;
    }
    // The colour comes from the buffer, since on screen the cursor covers this pixel.
    set_current_colour(ed, ed.edit.at(ed.view.cursor_x, ed.view.cursor_y));
    show_status(ed, "Current color updated");
    return KeyUse::passed;
}

KeyUse shade_darker(Editor& ed) {
    shade_command(ed, ShadeStep::darker_shade);
    return KeyUse::passed;
}
KeyUse shade_lighter(Editor& ed) {
    shade_command(ed, ShadeStep::lighter_shade);
    return KeyUse::passed;
}
KeyUse ramp_before(Editor& ed) {
    shade_command(ed, ShadeStep::ramp_before);
    return KeyUse::passed;
}
KeyUse ramp_after(Editor& ed) {
    shade_command(ed, ShadeStep::ramp_after);
    return KeyUse::passed;
}

KeyUse save_to_tile_memory(Editor& ed) {
    uint8_t* memory = ed.pool.tile_memory();
    if (memory == nullptr) {
        show_status(ed, "Not enough memory for that!");
        return KeyUse::passed;
    }
    // The size of the last copied region is left as it was, so a region paste after this takes its
    // pixels from the saved tile.
    copy_tile_to_memory(ed.edit, memory);
    show_status(ed, "Tile in memory (P - restore)");
    return KeyUse::passed;
}

KeyUse restore_from_tile_memory(Editor& ed) {
    const uint8_t* memory = ed.pool.tile_memory();
    if (memory == nullptr) {
        show_status(ed, "Not enough memory for that!");
        return KeyUse::passed;
    }
    copy_tile_from_memory(ed.edit, memory);
    ed.edit.state = EditState::edited;
    redraw_view(ed);
    show_status(ed, "Tile restored from memory");
    return KeyUse::passed;
}

KeyUse speckle_command(Editor& ed) {
    // The speckle makes the same test itself; here it also keeps a tile that cannot be speckled
    // from being marked edited.
    if (!ed.edit.contains(ed.view.cursor_x, ed.view.cursor_y)) {
        return KeyUse::passed;
    }
    speckle(ed.edit, cursor_of(ed), ed.current_colour, ed.random);
    ed.edit.state = EditState::edited;
    redraw_view(ed);
    return KeyUse::passed;
}

} // namespace tessery
