#pragma once

// Moving between tiles: PgUp, PgDn and the goto prompt. Every move stores the
// edit buffer into the old tile, loads the archive of the new one and fills
// the edit buffer from it.

#include "screen/editor.h"

namespace tessery {

void previous_tile(Editor& ed);
void next_tile(Editor& ed);
void go_to_tile(Editor& ed);

} // namespace tessery
