// Feeds arbitrary bytes to the PNG decoder, with a fixed editor palette for
// truecolour matching. Each input is decoded on its own; the picture it
// gives is checked to hold exactly its shown part, within the surface, and
// a truecolour picture to carry the editor's palette whole, so that a
// decoder that miscounts its pixels or places a row outside them shows.

#include "formats/png.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// 6-bit components that differ from entry to entry, with some entries
// repeated, as an editor palette may have them.
constexpr std::array<uint8_t, 768> editor_palette() {
    std::array<uint8_t, 768> p{};
    for (int i = 0; i < 768; ++i) {
        p[i] = static_cast<uint8_t>((i * 29 + i / 3) % 64);
    }
    for (int i = 0; i < 30; ++i) {
        p[3 * 200 + i] = p[i];
    }
    return p;
}

constexpr std::array<uint8_t, 768> k_palette = editor_palette();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto picture = tessery::decode_png({data, size}, k_palette);
    if (!picture) {
        return 0;
    }
    const bool sized =
        picture->width > 0 && picture->height > 0 &&
        picture->shown_width == std::min(picture->width, tessery::k_surface_columns) &&
        picture->shown_height == std::min(picture->height, tessery::k_surface_rows) &&
        picture->pixels.size() ==
            static_cast<size_t>(picture->shown_width) * static_cast<size_t>(picture->shown_height);
    const bool coloured = picture->defined_entries >= 0 && picture->defined_entries <= 256 &&
                          (!picture->palette_indices || picture->defined_entries == 256);
    if (!sized || !coloured) {
        std::abort();
    }
    return 0;
}
