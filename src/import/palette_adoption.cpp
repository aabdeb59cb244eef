#include "import/palette_adoption.h"

namespace tessery {

std::array<uint8_t, 8192> compute_shade_table(const std::array<uint8_t, 768>& palette) {
    std::array<uint8_t, 8192> table{};
    for (int s = 0; s < 32; ++s) {
        for (int c = 0; c < 256; ++c) {
            const int r       = palette[3 * c] * (31 - s) / 32;
            const int g       = palette[3 * c + 1] * (31 - s) / 32;
            const int b       = palette[3 * c + 2] * (31 - s) / 32;
            int best_distance = 32767;
            int best_index    = 255;
            for (int k = 0; k < 256; ++k) {
                const int dr = r - palette[3 * k];
                const int dg = g - palette[3 * k + 1];
                const int db = b - palette[3 * k + 2];
                const int d  = dr * dr + dg * dg + db * db;
                if (d < best_distance) {
                    best_distance = d;
                    best_index    = k;
                }
            }
            table[256 * s + c] = static_cast<uint8_t>(best_index);
        }
    }
    return table;
}

} // namespace tessery
