#include "app/signal_ending.h"

#include "archive/map_renumbering.h"
#include "archive/names_header.h"
#include "archive/tile_archive.h"
#include "import/tile_capture.h"
#include "platform/end_signal.h"

#include <algorithm>
#include <csignal>
#include <string>

namespace tessery {

namespace {

std::string signal_name(int signal) {
    switch (signal) {
        case SIGINT:
            return "an interrupt (SIGINT)";
        case SIGHUP:
            return display_lost() ? "the loss of the display (a hang-up)" : "a hang-up (SIGHUP)";
        case SIGTERM:
            return "a termination signal (SIGTERM)";
        default:
            return "signal " + std::to_string(signal);
    }
}

// The edit buffer as a capture; the name it got, or empty with the reason in
// `refusal`.
std::string keep_as_capture(Editor& ed, std::string& refusal) {
    // The capture takes its colours from the adapter, which may show the
    // text screen or a picture's palette just now: the tile's own palette
    // goes back first.
    ed.vga.load_palette(ed.palette.rgb.data());
    return keep_tile_capture(ed, refusal).value_or(std::string());
}

// Whether the edit buffer is still as the quit's answer n left it.
bool still_declined(const Editor& ed, const std::optional<DeclinedChanges>& declined) {
    if (!declined || declined->tile != ed.current_tile) {
        return false;
    }
    const EditBuffer& then = declined->edit;
    const EditBuffer& now  = ed.edit;
    if (then.width != now.width || then.height != now.height) {
        return false;
    }
    for (int y = 0; y < now.height; ++y) {
        const size_t row = static_cast<size_t>(k_edit_columns) * y;
        if (!std::equal(now.pixels.begin() + row, now.pixels.begin() + row + now.width,
                        then.pixels.begin() + row)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool edit_buffer_has_unstored_changes(Editor& ed) {
    // Only the size and the pixels: the attribute word lives in the tile
    // table, which the archive is written with.
    const EditBuffer& eb = ed.edit;
    const int tile       = ed.current_tile;
    // A tile whose pixels are not in the pool holds none.
    const bool tile_empty = !tile_in_current_archive(ed, tile) || ed.tiles.width[tile] <= 0 ||
                            ed.tiles.height[tile] <= 0;
    if (eb.empty() || tile_empty) {
        return eb.empty() != tile_empty;
    }
    if (eb.width != ed.tiles.width[tile] || eb.height != ed.tiles.height[tile]) {
        return true;
    }
    const int width  = eb.width;
    const int height = eb.height;
    // The pool holds tiles column by column, the edit buffer row by row.
    const uint8_t* column = ed.pool.start() + ed.tiles.pixel_position[tile];
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (*column++ != eb.pixels[static_cast<size_t>(x) + k_edit_columns * y]) {
                return true;
            }
        }
    }
    return false;
}

void keep_work_on_end_signal(Editor& ed, int signal, bool edit_buffer_open,
                             const std::optional<DeclinedChanges>& declined) {
    Platform& p = ed.platform;
    p.write_message("ended by " + signal_name(signal) +
                    ": keeping the work as a quit would, without asking");
    ed.fs.go_home();
    const std::string& home = ed.fs.home();
    const int tile          = ed.current_tile;

    if (!edit_buffer_open || ed.edit_buffer_lent) {
        // The quit has dealt with it, or the tile was stored before a screen
        // took the buffer as scratch space.
    } else if (ed.edit.state == EditState::grabbed && store_edit_buffer(ed, tile) == 0) {
        // A grab is stored without asking at every move and at the quit.
    } else if (!edit_buffer_has_unstored_changes(ed) || still_declined(ed, declined)) {
        // Nothing to keep, or nothing but what the quit's answer declined.
    } else if (ed.edit.empty()) {
        p.write_message("tile " + std::to_string(tile) +
                        " was emptied, which was not stored: the tile is as last stored");
    } else {
        std::string refusal;
        const std::string name = keep_as_capture(ed, refusal);
        if (!name.empty()) {
            p.write_message("tile " + std::to_string(tile) +
                            " had changes that were not stored: they are kept as " + name + " in " +
                            home + ", the tile itself is as last stored");
        } else {
            p.write_message("tile " + std::to_string(tile) +
                            " had changes that were not stored, and they are lost: " + refusal +
                            " in " + home);
        }
    }

    if (ed.archive_changed && ed.archives.current >= 0) {
        const std::string name = archive_file_name(ed, ed.archives.current);
        if (save_current_archive(ed) == 0) {
            p.write_message("wrote " + name + " in " + home);
        } else if (ed.archives.unread[ed.archives.current]) {
            p.write_message(name + " was there but never read, and is never written over: "
                                   "its changes are lost");
        } else if (ed.archives.damaged[ed.archives.current]) {
            p.write_message(name + " did not read back whole and is never written over: "
                                   "its changes are lost");
        } else {
            p.write_message("could not write " + name + " in " + home + ": its changes are lost");
        }
    }
    if (ed.names_changed) {
        if (write_names_header(ed)) {
            p.write_message("wrote names.h in " + home);
        } else {
            p.write_message("could not write names.h in " + home + ": the names are lost");
        }
    }

    if (tiles_moved(ed.tiles)) {
        p.write_message("tiles were moved, but the map files were not renumbered (that is "
                        "asked at a quit): they still use the old tile numbers");
    }
}

} // namespace tessery
