/*
 * Steps to a neighbouring tile or jumps to a typed number. The commands store the edit buffer
 * first, since move_to_tile refills that same buffer, from the new tile or, when the loaded
 * archive has to be kept, from the old one.
 */
#include "app/navigation.h"

#include "archive/tile_archive.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "screen/prompts.h"

namespace tessery {

namespace {

void move_to_tile(Editor& ed, int tile) {
    const int old_tile = ed.current_tile;
    ed.current_tile    = tile;
    if (load_archive_of_tile(ed, tile) == k_archive_kept) {
        // Stay on the old tile: its archive still holds work that could not
        // be written.
        ed.current_tile = old_tile;
        fill_edit_buffer(ed, old_tile);
        redraw_view(ed);
        show_status(ed, ed.archives.refusal);
        show_cursor(ed);
        return;
    }
    fill_edit_buffer(ed, tile);
    redraw_view(ed);
    if (tile_in_current_archive(ed, tile)) {
        report_damaged_archive(ed);
    } else {
        show_status(ed, no_archive_holds(tile));
    }
    show_cursor(ed);
}

} // namespace

KeyUse previous_tile(Editor& ed) {
    // The bound is tested first, so at tile 0 nothing is stored; a nonzero store result keeps the
    // editor on this tile.
    if (ed.current_tile > 0 && store_edit_buffer(ed, ed.current_tile) == 0) {
        move_to_tile(ed, ed.current_tile - 1);
    }
    return KeyUse::passed;
}

KeyUse next_tile(Editor& ed) {
    if (ed.current_tile < k_tile_count - 1 && store_edit_buffer(ed, ed.current_tile) == 0) {
        move_to_tile(ed, ed.current_tile + 1);
    }
    return KeyUse::passed;
}

KeyUse go_to_tile(Editor& ed) {
    int value = ed.current_tile;
    if (numeric_prompt(ed, "Goto tile: ", value, k_tile_count - 1)) {
        // Reached only once the prompt is accepted, so a cancelled one leaves the buffer and the
        // tile alone.
        store_edit_buffer(ed, ed.current_tile);
        move_to_tile(ed, value);
    }
    return KeyUse::consumed;
}

} // namespace tessery
