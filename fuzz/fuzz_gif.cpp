// Feeds arbitrary bytes to the GIF reader. The colour map that a load then
// computes reads only the DAC's 6-bit values, which no file can push out of
// range, so it is left to the unit tests (under the sanitizers it would take
// most of every run).

#include "import/memory_file.h"
#include "import/picture.h"
#include "platform/headless_platform.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One editor for the whole run: every input starts on what the previous
    // one left, as successive loads do in the editor.
    static tessery::HeadlessPlatform platform;
    static tessery::Editor ed(platform, "/tmp");

    tessery::MemoryFile file({data, size});
    tessery::read_gif(ed, file);
    return 0;
}
