#pragma once

// The key dispatch table: every key the editor acts on and the command that
// owns it, in the order the main loop offers the key to them. Extended keys
// (read as 0 and a scan code) are offered only to the extended half, which
// comes first; ordinary keys by their character code to the ordinary half.
//
// Each command answers what it did with the key (screen/key_bindings.h).
// Those that read keys of their own (the prompts, the rotate prompt) or that
// must stop the chain consume it, so that the key that ended a prompt, Esc
// included, reaches no later command and no quit question; the others pass
// it on, so that the trail-mode paint, which fires on every key, still runs
// after the tile capture keys and t. Esc finishes the main loop's pass with
// the quit question.

#include "screen/editor.h"
#include "screen/key_bindings.h"

#include <span>

namespace tessery {

using Command    = KeyUse (*)(Editor&);
using KeyCommand = KeyBinding<Editor>;

std::span<const KeyCommand> key_dispatch_table();

// The name an undo gives a command of the table that changes the tile (or
// the copied region); null for the others, which are no step of the undo
// history.
const char* undo_name(Command run);

// Offers one key read whole to the table: an extended key to the extended
// half, after which the ordinary half is offered the code 0, which no row
// matches and on which only the trail-mode paint fires; an ordinary key to
// the ordinary half. Returns the answer that stopped the ordinary half
// (KeyUse::finished after Esc), or KeyUse::finished when the extended half
// finished. Every undoable command run is one step of the current tile's
// undo history (edit/undo.h).
KeyUse dispatch_key(Editor& ed, KeyPress key);

} // namespace tessery
