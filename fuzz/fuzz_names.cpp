// The names.h reader on arbitrary bytes. Whatever the header holds, the
// reader stays inside it and the name table, every slot it fills holds at
// most 16 bytes above 32 and a zero, and a header written from what it read
// reads back as the same names with the same unread tail.

#include "formats/names_header.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace {

bool sound_slot(const tessery::TileName& slot) {
    const size_t length = strnlen(slot.data(), slot.size());
    if (length > tessery::k_name_characters) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<uint8_t>(slot[i]) <= 32) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> header(data, size);
    auto names           = std::make_unique<tessery::TileNameTable>();
    const size_t stopped = tessery::parse_names_header(header, *names);
    if (stopped > size) {
        std::abort();
    }
    bool any_name = false;
    for (const tessery::TileName& slot : *names) {
        if (!sound_slot(slot)) {
            std::abort();
        }
        any_name = any_name || slot[0] != '\0';
    }

    const auto tail    = header.subspan(stopped);
    const auto written = tessery::serialize_names_header(*names, tail);
    auto back          = std::make_unique<tessery::TileNameTable>();
    const size_t again = tessery::parse_names_header(written, *back);
    // With no name written the comment line is followed by the tail at once,
    // and reading starts at the first "#" inside it, as the map editor's does.
    if (any_name && (*back != *names || again != written.size() - tail.size())) {
        std::abort();
    }
    return 0;
}
