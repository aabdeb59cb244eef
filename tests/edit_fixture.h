#pragma once

// Archive files built byte by byte for the tests of the pixel commands.

#include "support.h"

#include <cstdint>
#include <vector>

namespace test {

// An archive file of tiles first, first + 1, ...: version 1, the tile count
// word, the range, widths, heights, attribute words 0, then each tile's
// pixels column by column.
struct StoredTile {
    int16_t width  = 0;
    int16_t height = 0;
    std::vector<uint8_t> columns;
};

inline std::vector<uint8_t> archive_file(int32_t tile_count_word, int32_t first,
                                         const std::vector<StoredTile>& tiles) {
    Bytes b;
    b.i32(1).i32(tile_count_word).i32(first).i32(first + static_cast<int32_t>(tiles.size()) - 1);
    for (const auto& t : tiles) {
        b.i16(t.width);
    }
    for (const auto& t : tiles) {
        b.i16(t.height);
    }
    for (size_t i = 0; i < tiles.size(); ++i) {
        b.u32(0);
    }
    for (const auto& t : tiles) {
        b.append(t.columns);
    }
    return b.data;
}

// A tile's pixels column by column from its rows.
inline std::vector<uint8_t> columns_of(const std::vector<std::vector<int>>& rows) {
    std::vector<uint8_t> out;
    for (size_t x = 0; x < rows[0].size(); ++x) {
        for (const auto& row : rows) {
            out.push_back(static_cast<uint8_t>(row[x]));
        }
    }
    return out;
}

} // namespace test
