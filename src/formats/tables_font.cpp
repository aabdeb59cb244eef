/*
 * Cuts the font out of the file's bytes, keeping whatever part a short file holds.
 */
#include "formats/tables_font.h"

#include <algorithm>

namespace tessery {

TablesFont parse_tables_font(std::span<const uint8_t> file) {
    TablesFont font;
    if (file.size() <= k_tables_font_offset) {
        return font;
    }
    // The size check above keeps this subtraction from wrapping; a 5400-byte file gives 24 bytes,
    // three glyphs.
    const std::span<const uint8_t> glyphs = file.subspan(
        k_tables_font_offset, std::min(k_tables_font_bytes, file.size() - k_tables_font_offset));
    std::copy(glyphs.begin(), glyphs.end(), font.glyphs.begin());
    font.held = glyphs.size();
    return font;
}

} // namespace tessery
