#include "edit/undo.h"

#include "model/geometry.h"
#include "model/grid_difference.h"
#include "screen/display.h"
#include "screen/edit_view.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tessery {

namespace {

static_assert(k_tile_memory_bytes == k_edit_buffer_bytes,
              "tile memory is a grid of the edit buffer's columns and rows");

UndoFrame frame_of(const Editor& ed) {
    return {ed.edit.width, ed.edit.height, ed.tiles.attribute[ed.current_tile], ed.view.cursor_x,
            ed.view.cursor_y};
}

UndoRegionSize region_size_of(const Editor& ed) {
    return {ed.tools.region_width, ed.tools.region_height};
}

size_t grid_offset(int x, int y) {
    return static_cast<size_t>(x) + static_cast<size_t>(k_edit_columns) * static_cast<size_t>(y);
}

uint64_t memory_digest(const uint8_t* memory) {
    return grid_digest(memory, k_edit_columns, k_edit_rows, 0);
}

// The smallest rectangle holding every byte in which the two grids differ;
// empty when they are the same.
Rect changed_area(const uint8_t* a, const uint8_t* b) {
    return differing_area(a, b, k_edit_columns, k_edit_rows);
}

// Empty when both are: a size change between sizes with no pixels (0 by 5
// to 0 by 0, say) shows or hides none, and the step keeps no patch.
Rect bounding(const Rect& a, const Rect& b) {
    if (a.empty()) {
        return b.empty() ? Rect{} : b;
    }
    if (b.empty()) {
        return a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// A patch of the area holding the grid's bytes there.
UndoPatch take_patch(const uint8_t* grid, const Rect& area) {
    UndoPatch patch;
    patch.left   = area.left;
    patch.top    = area.top;
    patch.width  = area.width();
    patch.height = area.height();
    const auto w = static_cast<size_t>(area.width());
    patch.pixels.resize(w * static_cast<size_t>(area.height()));
    for (int y = area.top; y < area.bottom; ++y) {
        std::memcpy(patch.pixels.data() + w * static_cast<size_t>(y - area.top),
                    grid + grid_offset(area.left, y), w);
    }
    return patch;
}

void swap_patch(uint8_t* grid, UndoPatch& patch) {
    const auto w = static_cast<size_t>(patch.width);
    for (int y = 0; y < patch.height; ++y) {
        uint8_t* held = patch.pixels.data() + w * static_cast<size_t>(y);
        std::swap_ranges(held, held + w, grid + grid_offset(patch.left, patch.top + y));
    }
}

// Drops steps[first, end) of the history, or steps[0, first) with
// `older` set.
void drop_steps(UndoHistories& undo, TileHistory& history, size_t first, bool older = false) {
    const size_t from = older ? 0 : first;
    const size_t to   = older ? first : history.steps.size();
    for (size_t i = from; i < to; ++i) {
        undo.bytes -= history.steps[i].bytes();
    }
    history.steps.erase(history.steps.begin() + static_cast<std::ptrdiff_t>(from),
                        history.steps.begin() + static_cast<std::ptrdiff_t>(to));
    history.done =
        older ? history.done - std::min(history.done, first) : std::min(history.done, first);
}

void forget_tile(UndoHistories& undo, std::map<int, TileHistory>::iterator it) {
    drop_steps(undo, it->second, 0);
    undo.tiles.erase(it);
}

// Drops the oldest steps of all tiles until the histories fit their limit.
void keep_within_limit(UndoHistories& undo) {
    while (undo.bytes > undo.limit_bytes) {
        auto oldest = undo.tiles.end();
        for (auto it = undo.tiles.begin(); it != undo.tiles.end(); ++it) {
            if (!it->second.steps.empty() &&
                (oldest == undo.tiles.end() ||
                 it->second.steps.front().number < oldest->second.steps.front().number)) {
                oldest = it;
            }
        }
        if (oldest == undo.tiles.end()) {
            return;
        }
        TileHistory& history = oldest->second;
        // With every step one to redo, each needs the one before it: the
        // whole history goes.
        drop_steps(undo, history, history.done == 0 ? history.steps.size() : 1, true);
        if (history.steps.empty()) {
            forget_tile(undo, oldest);
        }
    }
}

// The current tile's history when it still fits the tile as the edit buffer
// holds it; a history that no longer fits is dropped.
TileHistory* fitting_history(Editor& ed) {
    UndoHistories& undo = ed.undo;
    const auto it       = undo.tiles.find(ed.current_tile);
    if (it == undo.tiles.end()) {
        return nullptr;
    }
    if (it->second.digest != tile_digest(ed.edit, ed.tiles.attribute[ed.current_tile])) {
        forget_tile(undo, it);
        return nullptr;
    }
    return &it->second;
}

// Takes the step's other side: the one it holds becomes the buffer's and
// the buffer's the one it holds. Tile memory takes its part only when it is
// as the step left it (`memory_expected`): a region copied since stays, and
// the step undoes the tile alone.
void take_side(Editor& ed, UndoStep& step, const UndoFrame& frame, UndoRegionSize region,
               uint64_t memory_expected, const std::string& message) {
    swap_patch(ed.edit.pixels.data(), step.tile);
    uint8_t* memory = ed.pool.tile_memory();
    if (step.region && memory != nullptr && memory_digest(memory) == memory_expected) {
        swap_patch(memory, step.memory);
        ed.tools.region_width  = region.width;
        ed.tools.region_height = region.height;
    }
    ed.edit.width  = frame.width;
    ed.edit.height = frame.height;
    // The attribute word is the tile table's, which only the archive's save
    // writes, as for the commands that set it.
    uint32_t& attribute = ed.tiles.attribute[ed.current_tile];
    if (attribute != frame.attribute) {
        attribute          = frame.attribute;
        ed.archive_changed = true;
    }
    ed.view.cursor_x = frame.cursor_x;
    ed.view.cursor_y = frame.cursor_y;
    ed.edit.state    = EditState::edited;
    update_view_position(ed);
    set_up_edit_screen(ed);
    show_status(ed, message);
}

} // namespace

uint64_t tile_digest(const EditBuffer& eb, uint32_t attribute) {
    return grid_digest(eb.pixels.data(), eb.width, eb.height, attribute);
}

void forget_undo_histories(Editor& ed) {
    UndoHistories& undo = ed.undo;
    while (!undo.tiles.empty()) {
        forget_tile(undo, undo.tiles.begin());
    }
    // What the open step would record undoes the rewrite.
    restart_undo_step(ed);
}

void restart_undo_step(Editor& ed) {
    UndoHistories& undo = ed.undo;
    if (!undo.open) {
        return;
    }
    // Closed unrecorded, and opened again on the tile as it is.
    const char* name  = undo.open_name;
    const bool region = undo.open_region;
    const bool stroke = undo.stroke;
    undo.open         = false;
    begin_undo_step(ed, name, region);
    undo.stroke = stroke;
}

void begin_undo_step(Editor& ed, const char* name, bool region) {
    end_undo_step(ed);
    UndoHistories& undo = ed.undo;
    undo.snapshot.resize(k_edit_buffer_bytes);
    std::memcpy(undo.snapshot.data(), ed.edit.pixels.data(), k_edit_buffer_bytes);
    undo.open        = true;
    undo.open_name   = name;
    undo.open_tile   = ed.current_tile;
    undo.open_frame  = frame_of(ed);
    undo.open_region = false;
    if (region && ed.pool.tile_memory() != nullptr) {
        undo.open_region = true;
        undo.memory_snapshot.resize(k_tile_memory_bytes);
        std::memcpy(undo.memory_snapshot.data(), ed.pool.tile_memory(), k_tile_memory_bytes);
        undo.open_region_size = region_size_of(ed);
    }
}

void end_undo_step(Editor& ed) {
    UndoHistories& undo = ed.undo;
    if (!undo.open) {
        return;
    }
    undo.open   = false;
    undo.stroke = false;
    if (ed.current_tile != undo.open_tile) {
        return;
    }
    const UndoFrame before = undo.open_frame;
    const UndoFrame after  = frame_of(ed);
    Rect area              = changed_area(undo.snapshot.data(), ed.edit.pixels.data());
    const bool resized     = before.width != after.width || before.height != after.height;
    Rect memory_area;
    if (undo.open_region) {
        memory_area = changed_area(undo.memory_snapshot.data(), ed.pool.tile_memory());
    }
    const bool region_changed =
        undo.open_region && (!memory_area.empty() || undo.open_region_size != region_size_of(ed));
    if (area.empty() && !resized && before.attribute == after.attribute && !region_changed) {
        return;
    }
    if (resized) {
        // The pixels a size change hides or shows are part of the step: once
        // the tile has been stored and loaded again, the edit buffer holds
        // nothing beyond the tile's size.
        area =
            bounding(area, Rect{0, 0, std::min(std::max(before.width, after.width), k_edit_columns),
                                std::min(std::max(before.height, after.height), k_edit_rows)});
    }

    // A history that no longer fits the tile as the command found it is of
    // no use: its steps would undo onto other pixels.
    const auto found = undo.tiles.find(ed.current_tile);
    if (found != undo.tiles.end() &&
        found->second.digest !=
            grid_digest(undo.snapshot.data(), before.width, before.height, before.attribute)) {
        drop_steps(undo, found->second, 0);
    }

    TileHistory& history = undo.tiles[ed.current_tile];
    drop_steps(undo, history, history.done);
    UndoStep step;
    step.name   = undo.open_name;
    step.number = undo.next_number++;
    step.before = before;
    step.after  = after;
    step.tile   = take_patch(undo.snapshot.data(), area);
    if (region_changed) {
        step.region        = true;
        step.memory        = take_patch(undo.memory_snapshot.data(), memory_area);
        step.region_before = undo.open_region_size;
        step.region_after  = region_size_of(ed);
        step.memory_before = memory_digest(undo.memory_snapshot.data());
        step.memory_after  = memory_digest(ed.pool.tile_memory());
    }
    undo.bytes += step.bytes();
    history.steps.push_back(std::move(step));
    history.done   = history.steps.size();
    history.digest = tile_digest(ed.edit, after.attribute);
    keep_within_limit(undo);
}

void follow_stroke(Editor& ed, bool buttons_held) {
    UndoHistories& undo = ed.undo;
    if (buttons_held && !undo.stroke) {
        begin_undo_step(ed, "Mouse stroke");
        undo.stroke = true;
    } else if (!buttons_held && undo.stroke) {
        end_undo_step(ed);
    }
}

KeyUse undo_command(Editor& ed) {
    end_undo_step(ed);
    TileHistory* history = fitting_history(ed);
    if (history == nullptr || history->done == 0) {
        show_status(ed, "Nothing to undo");
        return KeyUse::consumed;
    }
    UndoStep& step = history->steps[--history->done];
    take_side(ed, step, step.before, step.region_before, step.memory_after,
              std::string("Undo: ") + step.name);
    history->digest = tile_digest(ed.edit, step.before.attribute);
    return KeyUse::consumed;
}

KeyUse redo_command(Editor& ed) {
    end_undo_step(ed);
    TileHistory* history = fitting_history(ed);
    if (history == nullptr || history->done == history->steps.size()) {
        show_status(ed, "Nothing to redo");
        return KeyUse::consumed;
    }
    UndoStep& step = history->steps[history->done++];
    take_side(ed, step, step.after, step.region_after, step.memory_before,
              std::string("Redo: ") + step.name);
    history->digest = tile_digest(ed.edit, step.after.attribute);
    return KeyUse::consumed;
}

} // namespace tessery
