#pragma once

// At start-up, before the notice: which of the art directory's files are
// not there, what the editor uses instead, and where demo art comes from,
// on standard error and on the text screen. The editor starts all the same,
// as the DOS program did, so that a new art set can begin in the directory.

#include "screen/editor.h"

#include <string_view>

namespace tessery {

// `first_archive` is the name of archive 0, "tiles000.art" by default.
// Nothing is said when every file is there.
void report_missing_art(Editor& ed, std::string_view first_archive);

} // namespace tessery
