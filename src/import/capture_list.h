#pragma once

// The capture list capfil.txt in the home directory (its format is in
// formats/capture_list.h): looking up a tile's record and recording a grab.
// The list is read whole each time and replaced whole when a grab is
// recorded; nothing of it is held open between commands.

#include "formats/capture_list.h"
#include "model/geometry.h"
#include "screen/editor.h"
#include "screen/key_bindings.h"

#include <optional>
#include <string>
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

// The rectangle a record asks for: right = left + width, bottom = top +
// height, held within 32 bits.
Rect record_rectangle(const CaptureRecord& record);

// After tiles moved in the browser, each tile's record goes with it in
// capfil.txt, so that a re-grab never draws over a tile that moved onto a
// recorded number: `renumbered` gives a tile's new number, or -1 when the
// move dropped it. False when the list is there but cannot be read or
// written.
bool move_capture_records(Editor& ed, const std::function<int32_t(int32_t)>& renumbered);

// What a re-grab did.
struct ReGrabReport {
    int grabbed = 0;
    // Records skipped because their picture could not be loaded (or its
    // directory entered): the tile is left as it was. The first such
    // picture's file name.
    int not_loaded = 0;
    std::string first_not_loaded;
    // Records skipped because their rectangle lay wholly off the picture,
    // which loaded: the tile is left as it was. The first such tile.
    int off_picture       = 0;
    int first_off_picture = 0;
    // Records skipped because the current archive could not be left (its
    // save failed) or the tile's room could not be made; the last reason.
    int not_stored = 0;
    std::string refusal;
};

// Grabs again, from its picture, every tile from first to last that has a
// record, in the list's order: the picture loaded (its size lowered to the
// surface), the tile's archive loaded, the record's rectangle or point
// grabbed through the colour map while the grab tone sounds, and the edit
// buffer, marked grabbed, stored into the tile without a question. The edit
// buffer is used for each tile in turn; the caller fills it again. Leaves the
// home directory current. The browser's re-grab of a marked range calls it
// too.
ReGrabReport re_grab_tiles(Editor& ed, int first, int last);

// What the status line says after a re-grab; empty when all went well.
std::string re_grab_message(const ReGrabReport& report);

// "u": grabs the current tile from a picture. With a record, its picture
// opens at its rectangle; otherwise, or after Esc there, the file selector
// offers the pictures, and each one picked opens with a rectangle of the
// tile's size in its middle, until a grab is made or the selector is left
// with Esc. A grab is recorded in the list and leaves the edit buffer edited;
// the tile takes it when the edit buffer is next stored.
KeyUse grab_command(Editor& ed);

// Alt-U: the edit buffer stored into the current tile (asking when it was
// edited), the archive saved, every recorded tile grabbed again, the
// current tile's archive loaded again and the edit buffer filled from it.
KeyUse re_grab_command(Editor& ed);

} // namespace tessery
