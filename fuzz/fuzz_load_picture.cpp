// A picture file by name, as the file selector and the re-grab load one: the
// PNG signature or else the name chooses the decoder, the picture goes onto
// the surface and its colours into the hardware palette, and the colour map
// is computed against the editor's palette. Input: one byte giving the length of the name (up
// to 63), the name, then the file's bytes. Each input gets a fresh editor.
//
// Whatever the bytes, the surface must show exactly the picture kept, the
// colour map must map 255 to itself and the picture palette must be what
// the hardware palette holds.

#include "import/picture.h"
#include "picture_check.h"
#include "platform/headless_platform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessery;
    if (size == 0) {
        return 0;
    }
    const size_t name_length = std::min<size_t>(data[0] & 0x3F, size - 1);
    const std::string name(reinterpret_cast<const char*>(data + 1), name_length);
    const std::span<const uint8_t> bytes(data + 1 + name_length, size - 1 - name_length);

    HeadlessPlatform platform;
    auto ed = std::make_unique<Editor>(platform, "/");
    // A palette of many different colours, so that the map's choices vary.
    for (size_t i = 0; i < ed->palette.rgb.size(); ++i) {
        ed->palette.rgb[i] = static_cast<uint8_t>((i * 37 + i / 3 * 11) % 64);
    }

    const bool shown = show_picture(*ed, decode_picture(name, bytes, ed->palette.rgb));

    const Picture& kept = ed->import.picture;
    if (!picture_holds_together(kept) || (!shown && !kept.pixels.empty())) {
        std::abort();
    }
    for (int y = 0; y < k_surface_rows; y += 17) {
        for (int x = 0; x < k_surface_columns; x += 13) {
            if (surface_pixel(*ed, x, y) != kept.at(x, y) ||
                ed->vga.plane(x % 4)[(x + k_surface_columns * y) / 4] != kept.at(x, y)) {
                std::abort();
            }
        }
    }
    std::array<uint8_t, 768> hardware{};
    ed->vga.read_palette(hardware.data());
    if (hardware != ed->import.picture_palette ||
        (!kept.palette_indices && ed->import.colour_map[255] != 255)) {
        std::abort();
    }
    return 0;
}
