#include "import/capture_list.h"

namespace tessery {

// Nothing opens the capture list until grabbing arrives.
void close_capture_list(Editor&) {}

} // namespace tessery
