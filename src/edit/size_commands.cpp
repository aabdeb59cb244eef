#include "edit/size_commands.h"

#include "platform/platform.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "screen/prompts.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tessery {

namespace {

bool column_transparent(EditBuffer& eb, int x) {
    for (int y = 0; y < eb.height; ++y) {
        if (eb.at(x, y) != k_transparent) {
            return false;
        }
    }
    return true;
}

bool row_transparent(EditBuffer& eb, int y) {
    for (int x = 0; x < eb.width; ++x) {
        if (eb.at(x, y) != k_transparent) {
            return false;
        }
    }
    return true;
}

// The tile's rows moved `count` columns to the left; the columns that fall
// off at the left edge come back, transparent as they were, at the right.
void move_columns_left(EditBuffer& eb, int count) {
    const auto kept = static_cast<size_t>(eb.width - count);
    for (int y = 0; y < eb.height; ++y) {
        uint8_t* row = &eb.at(0, y);
        std::memmove(row, row + count, kept);
        std::memset(row + kept, k_transparent, static_cast<size_t>(count));
    }
}

void move_rows_up(EditBuffer& eb, int count) {
    for (int x = 0; x < eb.width; ++x) {
        for (int y = 0; y + count < eb.height; ++y) {
            eb.at(x, y) = eb.at(x, y + count);
        }
        for (int y = eb.height - count; y < eb.height; ++y) {
            eb.at(x, y) = k_transparent;
        }
    }
}

uint32_t with_offset_byte(uint32_t attribute, int shift, int net) {
    const int offset = static_cast<int8_t>((attribute >> shift) & 0xFF);
    // An arithmetic shift, so -3 halves to -2.
    const int corrected = std::clamp(offset - (net >> 1), -128, 127);
    return (attribute & ~(0xFFu << shift)) | (static_cast<uint32_t>(corrected & 0xFF) << shift);
}

void resize(Editor& ed, int width, int height) {
    ed.edit.width    = width;
    ed.edit.height   = height;
    ed.view.cursor_x = width >> 1;
    ed.view.cursor_y = height >> 1;
    ed.edit.state    = EditState::edited;
    set_up_edit_screen(ed);
}

} // namespace

TrimResult trim_transparent_borders(EditBuffer& eb) {
    TrimResult result;

    int left = 0;
    while (left < eb.width && column_transparent(eb, left)) {
        ++left;
    }
    if (left > 0) {
        move_columns_left(eb, left);
        eb.width -= left;
        result.net_left += left;
    }

    // With every column gone, every row counts as transparent.
    int top = 0;
    while (top < eb.height && row_transparent(eb, top)) {
        ++top;
    }
    if (top > 0) {
        move_rows_up(eb, top);
        eb.height -= top;
        result.net_top += top;
    }

    while (eb.width > 0 && column_transparent(eb, eb.width - 1)) {
        --eb.width;
        --result.net_left;
    }
    while (eb.height > 0 && row_transparent(eb, eb.height - 1)) {
        --eb.height;
        --result.net_top;
    }
    return result;
}

uint32_t correct_centre_offsets(uint32_t attribute, int net_left, int net_top) {
    return with_offset_byte(with_offset_byte(attribute, 8, net_left), 16, net_top);
}

KeyUse empty_tile(Editor& ed) {
    // The cursor goes to (0, 0), not to the middle of nothing.
    resize(ed, 0, 0);
    return KeyUse::passed;
}

KeyUse make_tile_32(Editor& ed) {
    resize(ed, 32, 32);
    return KeyUse::passed;
}

KeyUse set_tile_size(Editor& ed) {
    const int old_width  = ed.edit.width;
    const int old_height = ed.edit.height;
    // The values typed are live in the tile's size while the prompts run,
    // but the view shows them only once the prompts end. A signal that ends
    // the program meanwhile leaves the prompts as Esc would, so that the work
    // it keeps has the size the tile had, not a half-typed one.
    bool accepted = false;
    try {
        accepted = numeric_prompt(ed, "Xdim: ", ed.edit.width, k_size_prompt_width_limit) &&
                   numeric_prompt(ed, "Ydim: ", ed.edit.height, k_size_prompt_height_limit);
    } catch (const EndSignal&) {
        ed.edit.width  = old_width;
        ed.edit.height = old_height;
        throw;
    }
    if (accepted) {
        resize(ed, ed.edit.width, ed.edit.height);
        return KeyUse::consumed;
    }
    ed.edit.width  = old_width;
    ed.edit.height = old_height;
    redraw_view(ed);
    clear_status_line(ed, ed.colours.status_background);
    return KeyUse::consumed;
}

KeyUse trim_tile(Editor& ed) {
    if (ed.edit.width > 0 && ed.edit.height > 0) {
        const TrimResult trim = trim_transparent_borders(ed.edit);
        // The attribute word lives in the tile tables, which are written
        // with the archive: corrected offsets are a change of the archive
        // whatever "Save current tile?" is answered, as a new frame count
        // is, so that the offsets shown are the ones saved.
        uint32_t& attribute      = ed.tiles.attribute[ed.current_tile];
        const uint32_t corrected = correct_centre_offsets(attribute, trim.net_left, trim.net_top);
        if (corrected != attribute) {
            attribute          = corrected;
            ed.archive_changed = true;
        }
        resize(ed, ed.edit.width, ed.edit.height);
    }
    return KeyUse::consumed;
}

} // namespace tessery
