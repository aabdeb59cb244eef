#include "archive/names_header.h"

#include "formats/names_header.h"
#include "screen/display.h"

#include <vector>

namespace tessery {

namespace {

constexpr const char* k_names_file = "names.h";

} // namespace

void read_names_header(Editor& ed) {
    ed.names_header.kept_tail.clear();
    auto file = ed.fs.open(k_names_file, OpenMode::read_write);
    if (!file) {
        return;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    while (const size_t got = file->read(chunk, sizeof chunk)) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const size_t stopped = parse_names_header(bytes, ed.tiles.name);
    ed.names_header.kept_tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(stopped),
                                     bytes.end());
}

bool write_names_header(Editor& ed) {
    if (!ed.names_changed) {
        return true;
    }
    ed.fs.go_home();
    const std::vector<uint8_t> bytes =
        serialize_names_header(ed.tiles.name, ed.names_header.kept_tail);
    if (!ed.fs.replace_file(k_names_file, bytes)) {
        // The old header is untouched and the names stay marked changed, so
        // that the next try writes them.
        show_status(ed, "names.h not saved!");
        return false;
    }
    ed.names_changed = false;
    return true;
}

} // namespace tessery
