#pragma once

// Undo and redo in the edit view. Steps are recorded around commands, not
// inside them: before an undoable command runs, the edit buffer is copied
// into one reusable snapshot; after it, what differs from the snapshot
// becomes the step (model/undo_history.h). The key dispatch does this for
// the commands of its table that change the tile, the mouse poll for a
// stroke from the press of a button to its release.

#include "screen/editor.h"
#include "screen/key_bindings.h"

#include <cstdint>

namespace tessery {

// Opens a step for the command about to run, named for the status line
// ("Undo: Fill"); a step still open (a stroke) is recorded first. The name
// is kept, not copied. With `region` set, the command works on the copied
// region, and tile memory and the region's size are part of the step.
void begin_undo_step(Editor& ed, const char* name, bool region = false);

// Records the open step: nothing when the command changed neither pixels
// nor size nor attribute word (nor, for a region command, tile memory), or when the current tile is
// no longer the one it began on. Does nothing when no step is open.
void end_undo_step(Editor& ed);

// Called by the mouse poll with the buttons it read: a press opens the
// stroke's step, the release records it.
void follow_stroke(Editor& ed, bool buttons_held);

// Ctrl+Z: the current tile's last step undone ("Undo: NAME", or "Nothing to
// undo"). Ctrl+Y and Ctrl+Shift+Z: the last step undone is taken again
// ("Redo: NAME", or "Nothing to redo"). Either leaves the edit buffer
// edited.
KeyUse undo_command(Editor& ed);
KeyUse redo_command(Editor& ed);

// After every tile was rewritten in other colour numbers (a picture's
// palette adopted): the steps hold pixels in the old numbers, so every
// history goes. A step open around the command that did it starts again
// from the tile as it is now, so that the rest of that command is still
// one step.
void forget_undo_histories(Editor& ed);

// The open step, if there is one, starts again from the edit buffer as it
// is now: what its command did before is no step of the user's (changes a
// "Save current tile?" answered no to, which the tile's reload dropped).
void restart_undo_step(Editor& ed);

// A digest of the tile as the edit buffer holds it: size, attribute word
// and the pixels inside the size.
uint64_t tile_digest(const EditBuffer& eb, uint32_t attribute);

} // namespace tessery
