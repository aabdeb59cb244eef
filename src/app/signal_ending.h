#pragma once

// Ending by a signal (interrupt, hang-up, termination): the work is kept as
// a quit answered with "y" keeps it, but without asking anything, since no
// one may be there to answer. Changes the editor would have to ask about
// are kept aside instead of being decided.

#include "screen/editor.h"

#include <optional>

namespace tessery {

// The edit buffer of a tile as a quit left it once its "Save current tile?"
// was answered n: those changes were declined.
struct DeclinedChanges {
    int tile = -1;
    EditBuffer edit;
};

// Keeps what a quit answered with "y" would keep, and says on standard error
// what was kept where:
// - an edit buffer holding a grab is stored into its tile, as a quit stores
//   it without asking;
// - an edit buffer with changes not stored (which a quit would ask about)
//   is written as the next captNNNN.pcx of the art directory, so that no
//   painting is lost and none is stored unasked;
// - the current archive is written when it changed, and the names header
//   as at every exit;
// - the map files are left alone (renumbering them asks first): when tiles
//   were moved, this is said;
// - the capture list is closed.
// Without `edit_buffer_open` (the quit has already stored the edit buffer or
// had its changes declined) the edit buffer is left alone; while it is still
// as `declined` holds it (editing went on after a quit that could not save),
// it is left alone as well.
void keep_work_on_end_signal(Editor& ed, int signal, bool edit_buffer_open = true,
                             const std::optional<DeclinedChanges>& declined = std::nullopt);

// Whether the edit buffer's size or pixels differ from the tile as the pool
// holds it (it was painted, or a question about storing it was left
// unanswered). The attribute word is the tile table's, written with the
// archive, and is no change of the edit buffer.
bool edit_buffer_has_unstored_changes(Editor& ed);

} // namespace tessery
