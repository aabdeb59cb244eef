#include "archive/names_header.h"

namespace tessery {

// Tile names arrive with the names editor; until then no tile has a name and
// names.h is neither read nor written.
void read_names_header(Editor&) {}

void write_names_header(Editor&) {}

} // namespace tessery
