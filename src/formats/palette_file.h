#pragma once

// palette.dm1: the palette the art is painted with and its shade table.
//   0      256 entries of red, green, blue, one byte each, 0 to 63
//   768    the shade table: 32 rows of 256 palette indices, row 0 the
//          brightest; entry c of row s is colour c darkened by s
//   8960   nothing, in the files the tools write; whatever is there is kept
//          so that a writer can copy it back

#include "model/rgb666.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessery {

constexpr size_t k_palette_file_palette_bytes = sizeof(Rgb666Palette);
constexpr size_t k_shade_rows                 = 32;
constexpr size_t k_shade_table_bytes          = k_shade_rows * 256;
constexpr size_t k_palette_file_bytes         = k_palette_file_palette_bytes + k_shade_table_bytes;

struct PaletteFile {
    // The entries as the file holds them; the DAC takes their low six bits.
    Rgb666Palette palette{};
    // Row s at s * 256.
    std::array<uint8_t, k_shade_table_bytes> shade_table{};
    // The bytes after the shade table.
    std::vector<uint8_t> trailing;
    // How many of the palette's and shade table's 8960 bytes the file
    // holds: fewer when it is cut short.
    size_t held = 0;
};

// Whether every palette byte the file holds is a 6-bit DAC value, 0 to 63.
// A file with a larger one was not written as a palette of this kind.
bool holds_six_bit_palette(const PaletteFile& file);

// A whole palette.dm1. What a file cut short lacks reads as 0: black entries
// and shades of colour 0.
PaletteFile parse_palette_file(std::span<const uint8_t> bytes);

// The palette, the shade table, then the trailing bytes.
std::vector<uint8_t> serialize_palette_file(const PaletteFile& file);

} // namespace tessery
