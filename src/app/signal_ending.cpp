#include "app/signal_ending.h"

#include "archive/names_header.h"
#include "archive/tile_archive.h"
#include "import/tile_capture.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace tessery {

namespace {

std::string signal_name(int signal) {
    switch (signal) {
        case SIGINT:
            return "an interrupt (SIGINT)";
        case SIGHUP:
            return "a hang-up (SIGHUP)";
        case SIGTERM:
            return "a termination signal (SIGTERM)";
        default:
            return "signal " + std::to_string(signal);
    }
}

bool tiles_were_moved(const Editor& ed) {
    for (int t = 0; t < k_tile_count; ++t) {
        if (ed.tiles.origin[t] != t) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> capture_names(const Editor& ed) {
    std::vector<std::string> names;
    for (const DirEntry& entry : ed.fs.find("CAPT????.PCX", 0)) {
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The edit buffer as the next capture; the name it got, or empty.
std::string keep_as_capture(Editor& ed) {
    // The capture takes its colours from the adapter, which may show the
    // text screen or a picture's palette just now: the tile's own palette
    // goes back first.
    ed.vga.load_palette(ed.palette.rgb.data());
    const std::vector<std::string> before = capture_names(ed);
    if (!tile_capture(ed)) {
        return {};
    }
    for (const std::string& name : capture_names(ed)) {
        if (!std::binary_search(before.begin(), before.end(), name)) {
            return name;
        }
    }
    return capture_file_name(0);
}

} // namespace

bool edit_buffer_has_unstored_changes(Editor& ed) {
    const EditBuffer& eb = ed.edit;
    if (eb.state != EditState::clean) {
        return true;
    }
    const int tile = ed.current_tile;
    if (!tile_in_current_archive(ed, tile)) {
        return false;
    }
    const bool tile_empty = ed.tiles.width[tile] <= 0 || ed.tiles.height[tile] <= 0;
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

void keep_work_on_end_signal(Editor& ed, int signal, bool edit_buffer_open) {
    Platform& p = ed.platform;
    p.write_message("ended by " + signal_name(signal) +
                    ": keeping the work as a quit would, without asking");
    ed.fs.go_home();
    const std::string& home = ed.fs.home();
    const int tile          = ed.current_tile;

    if (!edit_buffer_open) {
        // The quit has dealt with it.
    } else if (ed.edit.state == EditState::grabbed && store_edit_buffer(ed, tile) == 0) {
        // A grab is stored without asking at every move and at the quit.
    } else if (edit_buffer_has_unstored_changes(ed) && ed.edit.empty()) {
        p.write_message("tile " + std::to_string(tile) +
                        " was emptied, which was not stored: the tile is as last stored");
    } else if (edit_buffer_has_unstored_changes(ed)) {
        const std::string name = keep_as_capture(ed);
        if (!name.empty()) {
            p.write_message("tile " + std::to_string(tile) +
                            " had changes that were not stored: they are kept as " + name + " in " +
                            home + ", the tile itself is as last stored");
        } else {
            p.write_message("tile " + std::to_string(tile) +
                            " had changes that were not stored, and they could not be kept as "
                            "a captNNNN.pcx picture in " +
                            home);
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

    if (tiles_were_moved(ed)) {
        p.write_message("tiles were moved, but the map files were not renumbered (that is "
                        "asked at a quit): they still use the old tile numbers");
    }
}

} // namespace tessery
