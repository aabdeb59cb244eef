#include "archive/map_renumbering.h"

namespace tessery {

// Tiles move only in the tile browser; until it exists no tile has moved and
// there is nothing to offer.
void offer_map_renumbering(Editor&) {}

} // namespace tessery
