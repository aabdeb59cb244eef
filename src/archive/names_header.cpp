#include "archive/names_header.h"

#include "formats/names_header.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "screen/keyboard.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tessery {

namespace {

constexpr const char* k_names_file = "names.h";

std::string name_of(const TileName& slot) {
    return std::string(slot.data(), strnlen(slot.data(), k_name_characters));
}

// The line being typed.
struct NameEntry {
    std::string line;
    bool accepted = false;
};

KeyUse append_character(NameEntry& entry, KeyPress k) {
    if (k.code > key::k_space && entry.line.size() < k_name_characters) {
        entry.line.push_back(static_cast<char>(k.code));
    }
    return KeyUse::consumed;
}

KeyUse remove_character(NameEntry& entry, KeyPress) {
    if (!entry.line.empty()) {
        entry.line.pop_back();
    }
    return KeyUse::consumed;
}

KeyUse accept_name(NameEntry& entry, KeyPress) {
    entry.accepted = true;
    return KeyUse::finished;
}

KeyUse cancel_name(NameEntry&, KeyPress) {
    return KeyUse::finished;
}

// Space and the control keys other than these are in no row. The BIOS gives
// an extended key as a 0, which is no character, and then its scan code,
// which the line takes as the next key: a scan code above 32 (an arrow's,
// say) is typed like a character, one of 32 or below (Alt-R's) is ignored,
// never taken for Backspace, Enter or Esc.
// clang-format off
constexpr KeyBinding<NameEntry, KeyPress> k_name_keys[] = {
    {"a key above 32",          ordinary_range(key::k_space + 1, 255), append_character},
    {"an extended key's scan code", any_extended_key(),               append_character},
    {"Backspace",               ordinary_keys({key::k_backspace}),     remove_character},
    {"Enter",                   ordinary_keys({key::k_enter}),         accept_name},
    {"Esc",                     ordinary_keys({key::k_esc}),           cancel_name},
};
// clang-format on

} // namespace

void read_names_header(Editor& ed) {
    ed.names_header.kept_tail.clear();
    ed.names_header.unread = false;
    // Opened for writing as well, as it is written back; a header that
    // cannot be written gives no names. One that is there but cannot even be
    // read (no read permission, a directory) is never written over either:
    // writing it would lose every name it holds.
    if (!ed.fs.open(k_names_file, OpenMode::read_write)) {
        ed.names_header.unread =
            ed.fs.resolve(k_names_file) && !ed.fs.open(k_names_file, OpenMode::read);
        return;
    }
    const std::optional<std::vector<uint8_t>> bytes = ed.fs.read_file(k_names_file);
    if (!bytes) {
        ed.names_header.unread = true;
        return;
    }
    const size_t stopped = parse_names_header(*bytes, ed.tiles.name);
    ed.names_header.kept_tail.assign(bytes->begin() + static_cast<std::ptrdiff_t>(stopped),
                                     bytes->end());
}

bool write_names_header(Editor& ed) {
    if (!ed.names_changed) {
        return true;
    }
    ed.fs.go_home();
    const std::vector<uint8_t> bytes =
        serialize_names_header(ed.tiles.name, ed.names_header.kept_tail);
    if (ed.names_header.unread || !ed.fs.replace_file(k_names_file, bytes)) {
        // The old header is untouched and the names stay marked changed, so
        // that the next try writes them.
        show_status(ed, "names.h not saved!");
        return false;
    }
    ed.names_changed = false;
    return true;
}

KeyUse name_tile(Editor& ed) {
    TileName& slot = ed.tiles.name[ed.current_tile];
    NameEntry entry{name_of(slot)};
    do {
        show_status(ed, "Name: " + entry.line + "_");
    } while (dispatch_key(k_name_keys, entry, read_key_press(ed)) != KeyUse::finished);
    if (entry.accepted) {
        slot.fill('\0');
        std::memcpy(slot.data(), entry.line.data(), entry.line.size());
        ed.names_changed = true;
    }
    clear_status_line(ed, ed.colours.status_background);
    if (slot[0] != '\0') {
        show_status(ed, "Name: " + name_of(slot));
    }
    return KeyUse::consumed;
}

} // namespace tessery
