#include "import/file_selector.h"

#include "import/file_list.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "screen/key_bindings.h"
#include "screen/keyboard.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tessery {

namespace {

constexpr std::string_view k_select_prompt = "Select with arrows&enter.";
constexpr std::string_view k_parent_entry  = "..";
constexpr std::string_view k_selected_mark = "-->";

// A line is 24 text cells: the mark in cells 0 to 2, a blank, and the name
// in the 20 cells from 4 on.
constexpr int k_line_characters = 24;
constexpr int k_name_column     = 4;

// The list starts at the top of the view band; each line is one 8-pixel
// text row. The selection is kept on the twelfth line while the window can
// move.
constexpr int k_view_band_top = 16;
constexpr int k_text_height   = 8;
constexpr int k_window_middle = 11;

// The subdirectories first, then the pictures of each kind, all from one
// listing of the directory; the sort then mixes them by name.
void build_file_list(Editor& ed) {
    ed.import.file_list.clear();
    const std::shared_ptr<const DirectoryListing> listing = ed.fs.list_directory();
    // Patterns match without regard to case, so "*.PNG" lists "shot.png".
    for (std::string_view pattern :
         {k_subdirectory_pattern, std::string_view("*.BMP"), std::string_view("*.PCX"),
          std::string_view("*.GIF"), std::string_view("*.PNG")}) {
        list_files(ed, pattern, *listing);
    }
    sort_file_list(ed);
}

// The view band below the panel; the status line and the palette strip
// stay.
void clear_list_area(Editor& ed) {
    clear_view_band(ed, ed.colours.background);
}

// The lines are drawn at the top-left of what the screen shows of the view
// band, wherever the edit view has scrolled to.
void draw_list(Editor& ed, int selection) {
    const auto& list = ed.import.file_list;
    const int count  = static_cast<int>(list.size());
    const int first  = file_window_first(selection, count);
    const int lines  = std::min(k_selector_lines, count - first);
    const int top    = ed.view.sy - ed.view.band_base + k_view_band_top;
    for (int k = 0; k < lines; ++k) {
        const int index            = first + k;
        const FileListEntry& entry = list[static_cast<size_t>(index)];
        const uint8_t colour       = entry.directory ? ed.colours.directory : ed.colours.text;
        draw_text(ed, ed.view.sx, top + k_text_height * k, colour, ed.colours.background,
                  file_line_text(entry.name, index == selection));
    }
}

// Moves into a listed subdirectory (or the parent for ".."). The picture
// directory, the current directory and the list change together or not at
// all: a directory that cannot be entered, or that lists nothing (one that
// may be entered but not read), leaves the selector where it was.
bool enter_directory(Editor& ed, std::string_view name) {
    const std::string previous = ed.fs.current();
    if (!ed.fs.change_directory(entered_directory(ed.import.picture_directory, name))) {
        return false;
    }
    std::vector<FileListEntry> previous_list = std::move(ed.import.file_list);
    build_file_list(ed);
    if (ed.import.file_list.empty()) {
        ed.import.file_list = std::move(previous_list);
        ed.fs.change_directory(previous);
        return false;
    }
    ed.import.picture_directory = ed.fs.current();
    return true;
}

// The selector's state while it runs: the entry marked and, once it ends,
// what it returns.
struct Selection {
    Editor& ed;
    int selected = 0;
    int result   = k_selector_cancelled;
};

int listed_count(const Selection& s) {
    return static_cast<int>(s.ed.import.file_list.size());
}

// The arrows go round from one end of the list to the other.
KeyUse select_previous(Selection& s) {
    s.selected = s.selected == 0 ? listed_count(s) - 1 : s.selected - 1;
    return KeyUse::consumed;
}

KeyUse select_next(Selection& s) {
    s.selected = s.selected == listed_count(s) - 1 ? 0 : s.selected + 1;
    return KeyUse::consumed;
}

// A picture is chosen; a directory is entered and the list starts again
// from its top.
KeyUse choose_entry(Selection& s) {
    const FileListEntry entry = s.ed.import.file_list[static_cast<size_t>(s.selected)];
    if (!entry.directory) {
        s.ed.import.remembered_selection = s.selected;
        s.result                         = s.selected;
        return KeyUse::finished;
    }
    if (enter_directory(s.ed, entry.name)) {
        s.selected = 0;
        clear_list_area(s.ed);
    }
    return KeyUse::consumed;
}

KeyUse cancel_selection(Selection& s) {
    clear_list_area(s.ed);
    s.result = k_selector_cancelled;
    return KeyUse::finished;
}

// clang-format off
constexpr KeyBinding<Selection> k_selector_keys[] = {
    {"Left, Up",    extended_keys({key::k_left, key::k_up}),    select_previous},
    {"Right, Down", extended_keys({key::k_right, key::k_down}), select_next},
    {"Enter",       ordinary_keys({key::k_enter}),              choose_entry},
    {"Esc",         ordinary_keys({key::k_esc}),                cancel_selection},
};
// clang-format on

} // namespace

int file_window_first(int selection, int count) {
    if (count < k_selector_lines) {
        return 0;
    }
    return std::clamp(selection - k_window_middle, 0, count - k_selector_lines);
}

std::string file_line_text(std::string_view name, bool selected) {
    std::string text(k_line_characters, ' ');
    if (selected) {
        text.replace(0, k_selected_mark.size(), k_selected_mark);
    }
    const std::string_view shown = name.substr(0, k_line_characters - k_name_column);
    text.replace(k_name_column, shown.size(), shown);
    return text;
}

std::string entered_directory(std::string_view directory, std::string_view entry) {
    if (entry == k_parent_entry) {
        const size_t slash = directory.rfind('/');
        if (slash == std::string_view::npos || slash == 0) {
            return "/";
        }
        return std::string(directory.substr(0, slash));
    }
    std::string path(directory);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += entry;
    return path;
}

int file_selector(Editor& ed, std::string_view notice) {
    show_status(ed, notice.empty() ? k_select_prompt : notice);

    // The picture directory always names the directory listed. When it can
    // no longer be entered (it was removed or renamed), the list shows the
    // current directory, and the picture directory becomes that one, so that
    // a chosen name is never looked for where it is not.
    ed.fs.change_directory(ed.import.picture_directory);
    ed.import.picture_directory = ed.fs.current();

    build_file_list(ed);
    if (ed.import.file_list.empty()) {
        return k_selector_nothing_listed;
    }
    clear_list_area(ed);

    Selection s{ed, std::clamp(ed.import.remembered_selection, 0,
                               static_cast<int>(ed.import.file_list.size()) - 1)};
    do {
        draw_list(ed, s.selected);
    } while (dispatch_key(k_selector_keys, s, read_key_press(ed)) != KeyUse::finished);
    return s.result;
}

} // namespace tessery
