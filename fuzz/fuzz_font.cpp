// The tables.dm1 font codec on arbitrary bytes: it takes exactly the glyph
// bytes the file holds from byte 5376 on, at most 1024, and nothing else.

#include "formats/tables_font.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessery;
    const TablesFont font = parse_tables_font({data, size});
    const size_t held     = size > k_tables_font_offset
                                ? std::min(k_tables_font_bytes, size - k_tables_font_offset)
                                : 0;
    const uint8_t* glyphs = held > 0 ? data + k_tables_font_offset : nullptr;
    if (font.held != held || font.whole() != (held == k_tables_font_bytes) ||
        !std::equal(glyphs, glyphs + held, font.glyphs.begin()) ||
        !std::all_of(font.glyphs.begin() + static_cast<std::ptrdiff_t>(held), font.glyphs.end(),
                     [](uint8_t b) { return b == 0; })) {
        std::abort();
    }
    return 0;
}
