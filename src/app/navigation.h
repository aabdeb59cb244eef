#pragma once

// Moving between tiles: PgUp, PgDn and the goto prompt. Every move stores the
// edit buffer into the old tile, loads the archive of the new one and fills
// the edit buffer from it.

#include "screen/editor.h"
#include "screen/key_bindings.h"

namespace tessery {

KeyUse previous_tile(Editor& ed);
KeyUse next_tile(Editor& ed);
// "Goto tile: %d_ " from the current tile's number; Enter moves there. The
// key that ended the prompt is consumed.
KeyUse go_to_tile(Editor& ed);

} // namespace tessery
