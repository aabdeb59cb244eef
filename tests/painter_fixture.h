#pragma once

// Archive files built byte by byte for the tests of the pixel, mouse and
// size commands.

#include "support.h"

#include <cstdint>
#include <vector>

namespace test {

// The bytes of an archive file of tiles first to first + n - 1, built from
// the format: version 1, the tile count word, F and L, the widths, heights
// and attribute words, then each tile's pixels column by column.
struct ArchiveTile {
    int16_t width      = 0;
    int16_t height     = 0;
    uint32_t attribute = 0;
    std::vector<uint8_t> columns; // column by column
};
inline std::vector<uint8_t> archive_bytes(int32_t tile_count_word, int32_t first,
                                          const std::vector<ArchiveTile>& tiles) {
    Bytes b;
    b.i32(1).i32(tile_count_word).i32(first).i32(first + static_cast<int32_t>(tiles.size()) - 1);
    for (const ArchiveTile& t : tiles) {
        b.i16(t.width);
    }
    for (const ArchiveTile& t : tiles) {
        b.i16(t.height);
    }
    for (const ArchiveTile& t : tiles) {
        b.u32(t.attribute);
    }
    for (const ArchiveTile& t : tiles) {
        b.append(t.columns);
    }
    return b.data;
}

} // namespace test
