// The palette.dm1 codec on arbitrary bytes: serializing what was parsed
// gives the file back, trailing bytes included; a file cut short comes back
// at full length with zeros for what it lacked, and says how much it held;
// a palette is of 6-bit values when every palette byte it holds is.

#include "formats/palette_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessery;
    const PaletteFile file          = parse_palette_file({data, size});
    const std::vector<uint8_t> back = serialize_palette_file(file);
    const size_t held               = std::min(size, k_palette_file_bytes);
    if (back.size() != std::max(size, k_palette_file_bytes) ||
        !std::equal(data, data + held, back.begin()) ||
        !std::all_of(back.begin() + static_cast<std::ptrdiff_t>(held),
                     back.begin() + static_cast<std::ptrdiff_t>(k_palette_file_bytes),
                     [](uint8_t b) { return b == 0; }) ||
        !std::equal(data + held, data + size,
                    back.begin() + static_cast<std::ptrdiff_t>(k_palette_file_bytes)) ||
        file.trailing.size() != size - held || file.held != held ||
        holds_six_bit_palette(file) !=
            std::all_of(data, data + std::min(held, k_palette_file_palette_bytes),
                        [](uint8_t b) { return b <= 63; })) {
        std::abort();
    }
    return 0;
}
