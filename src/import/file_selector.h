#pragma once

// The file selector: a modal list of the subdirectories and the BMP, PCX,
// GIF and PNG pictures of the picture directory, drawn over the edit view at
// the top-left of the screen and driven by the arrow keys, Enter and Esc.

#include "screen/editor.h"

#include <string>
#include <string_view>

namespace tessery {

// What the selector returns besides an index into the file list.
constexpr int k_selector_cancelled      = -1;
constexpr int k_selector_nothing_listed = -2;

// The list shows at most this many lines at a time.
constexpr int k_selector_lines = 23;

// Lists the picture directory and lets the user choose. Returns the index of
// the chosen file in the file list, k_selector_cancelled on Esc, or
// k_selector_nothing_listed when the directory holds nothing to list (the
// caller says "No files found."). The current directory is left at the
// picture directory in every case, so that the chosen name opens there; the
// caller goes back to the home directory when it is done. The status line
// says "Select with arrows&enter.", or the notice when one is given (why the
// list is back).
int file_selector(Editor& ed, std::string_view notice = {});

// The entry shown on the first line of the list: the selection kept near
// the middle of the 23 lines once the list no longer fits.
int file_window_first(int selection, int count);

// The 24 characters of one list line: "-->" before the selected entry, then
// the name from column 4, cut to fit the line.
std::string file_line_text(std::string_view name, bool selected);

// The picture directory after entering a subdirectory of it, or its parent
// for "..". Paths are absolute with '/'; the root is "/" and its parent is
// the root again.
std::string entered_directory(std::string_view directory, std::string_view entry);

} // namespace tessery
