// Feeds arbitrary bytes to the PCX reader, then matches the colours it left
// in the hardware palette, as a load does.

#include "import/memory_file.h"
#include "import/picture.h"
#include "platform/headless_platform.h"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One editor for the whole run: every input starts on what the previous
    // one left, as successive loads do in the editor.
    static tessery::HeadlessPlatform platform;
    static tessery::Editor ed(platform, "/tmp");

    tessery::MemoryFile file({data, size});
    tessery::read_pcx(ed, file);
    std::array<uint8_t, 768> picture_palette{};
    ed.vga.read_palette(picture_palette.data());
    tessery::compute_colour_map(ed.palette.rgb.data(), picture_palette.data(),
                                ed.import.colour_map.data());
    return 0;
}
