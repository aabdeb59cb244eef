#pragma once

// Saving the tile being edited, as the edit buffer holds it, to the next
// numbered PCX picture "captNNNN.pcx" of the current directory: a 256-colour
// PCX with the hardware palette appended, which the PCX reader reads back at
// its true size.

#include "screen/editor.h"
#include "screen/key_bindings.h"

#include <optional>
#include <string>

namespace tessery {

// The capture file name of a number from 0 to 9999: "capt0042.pcx".
std::string capture_file_name(int number);

// Writes the next capture, one more than the highest "captNNNN.pcx" (four
// digits) in the current directory, replacing nothing. Refused, with the
// reason on the status line, when the directory holds 256 or more captures
// ("MAXIMUM FILES is 256!"), when the next number would pass 9999 ("Capture
// numbers used up!"), when the next name is taken ("captNNNN.pcx already
// exists") or when the file cannot be written ("Cannot write captNNNN.pcx").
// The speaker sounds, in whatever tone its timer channel last had, while the
// tile is encoded. Changes the file list. The name written, when it was.
std::optional<std::string> tile_capture(Editor& ed);

// The capture the ending of the program keeps the edit buffer as, which has
// no second chance: the first free number from the one tile_capture would
// write upward, then from 0, with no limit on the count of captures;
// replacing nothing (a directory of a capture's name takes its number) and
// saying nothing on the status line. The name written, or else why nothing
// was, in `refusal`.
std::optional<std::string> keep_tile_capture(Editor& ed, std::string& refusal);

// The command of the keys b, B and F12: the cursor hidden, the tile
// captured, the cursor shown again. The key is passed on (in trail mode the
// paint follows).
KeyUse capture_command(Editor& ed);

} // namespace tessery
