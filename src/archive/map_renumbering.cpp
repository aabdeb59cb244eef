#include "archive/map_renumbering.h"

#include "formats/map_file.h"
#include "screen/display.h"
#include "screen/prompts.h"

#include <algorithm>
#include <new>
#include <optional>
#include <set>

namespace tessery {

std::vector<std::string> find_map_files(Editor& ed) {
    ed.fs.go_home();
    std::vector<std::string> names;
    // With no attribute asked for, the search leaves directories out.
    for (const DirEntry& entry : ed.fs.find("*.MAP", 0)) {
        names.push_back(entry.name);
    }
    return names;
}

void count_tile_uses(Editor& ed) {
    ed.tiles.use_count.fill(0);
    // A map reached by two names (a symbolic link, a hard link) is one map
    // and is counted once, under the name the search gives first.
    std::set<FileIdentity> counted;
    for (const std::string& name : find_map_files(ed)) {
        const std::optional<FileIdentity> identity = ed.fs.file_identity(name);
        if (identity && !counted.insert(*identity).second) {
            continue;
        }
        // Counting only reads, so a map that may not be written is counted
        // all the same.
        if (const auto bytes = ed.fs.read_file(name)) {
            count_map_tile_uses(*bytes, ed.tiles.use_count);
        }
    }
}

bool tiles_moved(const TileTables& tiles) {
    for (int t = 0; t < k_tile_count; ++t) {
        if (tiles.origin[t] != t) {
            return true;
        }
    }
    return false;
}

RenumberingTable renumbering_table(const TileTables& tiles) {
    RenumberingTable table;
    table.fill(k_no_new_number);
    for (int t = 0; t < k_tile_count; ++t) {
        const int origin = tiles.origin[t];
        if (origin >= 0 && origin < k_tile_count) {
            table[origin] = static_cast<int16_t>(t);
        }
    }
    return table;
}

namespace {

// Renumbers one map file whole; false, with a message, when it could not be
// read or written.
bool renumber_map_file(Editor& ed, const std::string& name, const RenumberingTable& table) {
    print_text(ed, "Updating " + name + "...\n");
    const auto bytes = ed.fs.read_file(name);
    if (!bytes) {
        print_text(ed, "Cannot read " + name + ": NOT UPDATED.\n");
        return false;
    }
    // The whole map is renumbered in memory and replaced in one go, so that
    // it is never left half renumbered. A map whose renumbered copy cannot
    // be held in memory as well is one that cannot be read.
    std::vector<uint8_t> renumbered;
    try {
        renumbered = renumber_map(*bytes, table);
    } catch (const std::bad_alloc&) {
        print_text(ed, "Cannot read " + name + ": NOT UPDATED.\n");
        return false;
    }
    if (renumbered != *bytes && !ed.fs.replace_file(name, renumbered)) {
        print_text(ed, "Cannot write " + name + ": NOT UPDATED.\n");
        return false;
    }
    return true;
}

} // namespace

void offer_map_renumbering(Editor& ed) {
    ed.fs.go_home();
    if (!tiles_moved(ed.tiles)) {
        return;
    }
    print_text(ed, "Some tiles have been moved around.\n");
    print_text(ed, "Update tilenum's to *.MAP? (Y/N)\n");
    if (!ask_yes_no(ed, EscAnswers::no)) {
        print_text(ed, "MAPS NOT UPDATED.\n");
        return;
    }

    const RenumberingTable table = renumbering_table(ed.tiles);
    bool all_updated             = true;
    // The identities of the maps already dealt with, each taken after its
    // map was replaced: a name that leads to one of them is passed over
    // without a message, so that a map reached by a symbolic link as well as
    // by its own name is renumbered once. A replaced map is a new file, so a
    // second hard link to the old one still holds the old numbers, and is
    // renumbered in its own turn.
    std::set<FileIdentity> done;
    for (const std::string& name : find_map_files(ed)) {
        const std::optional<FileIdentity> identity = ed.fs.file_identity(name);
        if (identity && done.contains(*identity)) {
            continue;
        }
        all_updated = renumber_map_file(ed, name, table) && all_updated;
        if (const std::optional<FileIdentity> now = ed.fs.file_identity(name)) {
            done.insert(*now);
        }
    }
    print_text(ed, all_updated ? "MAPS UPDATED.\n" : "SOME MAPS NOT UPDATED.\n");
    print_text(ed, "Don't forget to recompile - NAMES.H may have changed!\n");
}

} // namespace tessery
