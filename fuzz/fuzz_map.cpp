// Feeds arbitrary bytes to the map codec as a map file: the kind, the tile
// number fields, the use counts, and renumbering a copy in memory. Whatever
// the bytes hold, nothing may be read or written outside them, the copy is
// as long as the map, a renumbering that sends every number to itself
// changes nothing, and every byte outside the fields stays as it was.

#include "formats/map_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessery;
    const std::span<const uint8_t> map(data, size);

    std::array<int16_t, k_tile_count> uses{};
    count_map_tile_uses(map, uses);

    std::array<int16_t, k_tile_count> identity{};
    std::array<int16_t, k_tile_count> mirrored{};
    for (int n = 0; n < k_tile_count; ++n) {
        identity[n] = static_cast<int16_t>(n);
        mirrored[n] = static_cast<int16_t>(k_tile_count - 1 - n);
    }
    if (renumber_map(map, identity) != std::vector<uint8_t>(map.begin(), map.end())) {
        std::abort();
    }

    const std::vector<uint8_t> renumbered = renumber_map(map, mirrored);
    if (renumbered.size() != size) {
        std::abort();
    }
    std::vector<bool> field(size, false);
    size_t previous = 0;
    bool first      = true;
    for (const size_t offset : map_tile_fields(map)) {
        // In file order, each field wholly inside the map and apart from
        // the one before it.
        if (offset + 2 > size || (!first && offset < previous + 2)) {
            std::abort();
        }
        field[offset] = field[offset + 1] = true;
        previous                          = offset;
        first                             = false;
    }
    for (size_t i = 0; i < size; ++i) {
        if (!field[i] && renumbered[i] != data[i]) {
            std::abort();
        }
    }
    return 0;
}
