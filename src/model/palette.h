#pragma once

#include <array>
#include <cstdint>

namespace tessery {

// The palette file's contents: 256 6-bit RGB entries and the shade table of
// 32 rows of 256 indices (row 0 brightest).
struct PaletteData {
    std::array<uint8_t, 768> rgb{};
    std::array<uint8_t, 8192> shade_table{};
    // Entries 0 to 254 map each colour to itself once start-up has looked
    // for the palette file; entry 255 is set by every tile drawing.
    std::array<uint8_t, 256> translation{};
};

} // namespace tessery
