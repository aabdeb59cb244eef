#include "screen/palette_file.h"

#include "formats/palette_file.h"
#include "screen/interface_colours.h"

#include <algorithm>
#include <cstring>

namespace tessery {

PaletteReading read_palette_file(Editor& ed) {
    // Entries 0 to 254 show each colour as itself with a palette file or
    // without: without one every colour is black until a grab adopts a
    // picture's palette, and the tiles converted to it must then show in
    // their colours, not all as colour 0.
    for (int c = 0; c < 255; ++c) {
        ed.palette.translation[c] = static_cast<uint8_t>(c);
    }
    auto file = ed.fs.open("palette.dm1", OpenMode::read);
    if (!file) {
        return {PaletteReading::Kind::missing, 0};
    }
    // Only the palette and the shade table are read: whatever follows them
    // is no concern of the editor's until a palette is adopted, however large
    // it is.
    std::vector<uint8_t> bytes(k_palette_file_bytes);
    bytes.resize(file->read(bytes.data(), bytes.size()));
    const PaletteFile palette = parse_palette_file(bytes);

    PaletteReading reading{PaletteReading::Kind::whole, palette.held};
    // The adapter's own colours wherever the file gives none that the DAC
    // could show as meant, so that the interface colours chosen from the
    // palette differ and every text can be read.
    const Rgb666Palette fallback = mode_13_palette();
    const size_t from_file       = std::min(palette.held, k_palette_file_palette_bytes);
    if (!holds_six_bit_palette(palette)) {
        reading.kind = PaletteReading::Kind::not_six_bit;
    } else if (palette.held < k_palette_file_bytes) {
        reading.kind = PaletteReading::Kind::cut_short;
    }
    const bool own_colours = reading.kind != PaletteReading::Kind::not_six_bit;
    std::memcpy(ed.palette.rgb.data(), fallback.data(), ed.palette.rgb.size());
    if (own_colours) {
        std::memcpy(ed.palette.rgb.data(), palette.palette.data(), from_file);
    }
    ed.palette.shade_table = palette.shade_table;
    choose_interface_colours(ed);
    return reading;
}

} // namespace tessery
