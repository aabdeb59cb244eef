/*
 * Splits the bytes of palette.dm1 into palette, shade table and trailing bytes and joins them
 * again; the held count bounds the six-bit check, but the serializer ignores it, so a file cut
 * short is written back zero-padded to 8960 bytes.
 */
#include "formats/palette_file.h"

#include <algorithm>

namespace tessery {

PaletteFile parse_palette_file(std::span<const uint8_t> bytes) {
    // Zeroed and full-sized, so the fixed offsets below need no check against the input's length.
    std::array<uint8_t, k_palette_file_bytes> fixed{};
    const size_t held = std::min(bytes.size(), fixed.size());
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(held), fixed.begin());

    PaletteFile file;
    for (size_t i = 0; i < file.palette.size(); ++i) {
        file.palette[i] = {fixed[3 * i], fixed[3 * i + 1], fixed[3 * i + 2]};
    }
    std::copy(fixed.begin() + k_palette_file_palette_bytes, fixed.end(), file.shade_table.begin());
    // Empty unless the input exceeds 8960 bytes, as held is otherwise its whole size.
    file.trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(held), bytes.end());
    file.held = held;
    return file;
}

bool holds_six_bit_palette(const PaletteFile& file) {
    // With 100 bytes held, i ends at 99, the red of entry 33; with none held the answer is true.
    const size_t entries = std::min(file.held, k_palette_file_palette_bytes);
    for (size_t i = 0; i < entries; ++i) {
        const Rgb666& entry = file.palette[i / 3];
        const uint8_t value = i % 3 == 0 ? entry.r : i % 3 == 1 ? entry.g : entry.b;
        if (value > 63) {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> serialize_palette_file(const PaletteFile& file) {
    std::vector<uint8_t> bytes;
    bytes.reserve(k_palette_file_bytes + file.trailing.size());
    for (const Rgb666& entry : file.palette) {
        bytes.push_back(entry.r);
        bytes.push_back(entry.g);
        bytes.push_back(entry.b);
    }
    bytes.insert(bytes.end(), file.shade_table.begin(), file.shade_table.end());
    bytes.insert(bytes.end(), file.trailing.begin(), file.trailing.end());
    return bytes;
}

} // namespace tessery
