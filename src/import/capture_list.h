#pragma once

// The capture list capfil.txt: where every grabbed tile came from.

#include "screen/editor.h"

namespace tessery {

// Closes the capture list file at exit if a grab left it open.
void close_capture_list(Editor& ed);

} // namespace tessery
