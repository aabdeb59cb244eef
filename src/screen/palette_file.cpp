#include "screen/palette_file.h"

#include "formats/palette_file.h"
#include "screen/interface_colours.h"

#include <algorithm>

namespace tessery {

void read_palette_file(Editor& ed) {
    auto file = ed.fs.open("palette.dm1", OpenMode::read);
    if (!file) {
        return;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(file->size(), 0)));
    bytes.resize(file->read(bytes.data(), bytes.size()));
    const PaletteFile palette = parse_palette_file(bytes);

    for (size_t i = 0; i < palette.palette.size(); ++i) {
        ed.palette.rgb[3 * i]     = palette.palette[i].r;
        ed.palette.rgb[3 * i + 1] = palette.palette[i].g;
        ed.palette.rgb[3 * i + 2] = palette.palette[i].b;
    }
    ed.palette.shade_table = palette.shade_table;
    choose_interface_colours(ed);
    for (int c = 0; c < 255; ++c) {
        ed.palette.translation[c] = static_cast<uint8_t>(c);
    }
}

} // namespace tessery
