#pragma once

// The capture list capfil.txt in the home directory (its format is in
// formats/capture_list.h): looking up a tile's record and recording a grab.
// The list is read whole each time and replaced whole when a grab is
// recorded; nothing of it is held open between commands.

#include "formats/capture_list.h"
#include "screen/editor.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tessery {

constexpr std::string_view k_capture_list_name = "capfil.txt";

// The tile's first record, or none when the list holds none or cannot be
// read. Leaves the home directory current.
std::optional<CaptureRecord> look_up_capture_record(Editor& ed, int tile);

// Every record of the list in file order; none when there is no list.
// Leaves the home directory current.
std::vector<CaptureRecord> read_capture_list(Editor& ed);

// Puts the record into the list in its place, creating the list when there
// is none. False, with the old list as it was, when the list could not be
// written, or exists but could not be read (writing it then would lose its
// other records). Leaves the home directory current.
bool record_capture(Editor& ed, const CaptureRecord& record);

// The status line's word for a list that could not be written.
void report_capture_list_not_written(Editor& ed);

} // namespace tessery
