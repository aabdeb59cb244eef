#include "import/file_selector.h"

#include "import/file_list.h"
#include "platform/keys.h"
#include "screen/display.h"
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

// The subdirectories first, then the pictures of each kind; the sort then
// mixes them by name.
void build_file_list(Editor& ed) {
    ed.import.file_list.clear();
    for (std::string_view pattern : {k_subdirectory_pattern, std::string_view("*.BMP"),
                                     std::string_view("*.PCX"), std::string_view("*.GIF")}) {
        list_files(ed, pattern);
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

int file_selector(Editor& ed) {
    show_status(ed, k_select_prompt);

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

    int selection = std::clamp(ed.import.remembered_selection, 0,
                               static_cast<int>(ed.import.file_list.size()) - 1);
    for (;;) {
        draw_list(ed, selection);
        const int count  = static_cast<int>(ed.import.file_list.size());
        const KeyPress k = read_key_press(ed);
        if (k.extended && (k.code == key::k_left || k.code == key::k_up)) {
            selection = selection == 0 ? count - 1 : selection - 1;
        } else if (k.extended && (k.code == key::k_right || k.code == key::k_down)) {
            selection = selection == count - 1 ? 0 : selection + 1;
        } else if (k.is(key::k_enter)) {
            const FileListEntry entry = ed.import.file_list[static_cast<size_t>(selection)];
            if (!entry.directory) {
                ed.import.remembered_selection = selection;
                return selection;
            }
            if (enter_directory(ed, entry.name)) {
                selection = 0;
                clear_list_area(ed);
            }
        } else if (k.is(key::k_esc)) {
            clear_list_area(ed);
            return k_selector_cancelled;
        }
    }
}

} // namespace tessery
