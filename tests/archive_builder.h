#pragma once

// Tile archive files for the tests, built byte by byte from the format's
// description and nothing of the editor's own code: the 16-byte header
// (version, tile count word, first and last tile number), the widths, the
// heights and the attribute words of every tile of the range, then each
// tile's pixels column by column.

#include "support.h"

#include <cstdint>
#include <map>
#include <vector>

namespace test {

struct ArchiveTile {
    int width          = 0;
    int height         = 0;
    uint32_t attribute = 0;
    // Column by column: all rows of column 0, then column 1, ...; empty for
    // an empty tile.
    std::vector<uint8_t> columns;
};

// A tile whose every pixel differs from its neighbours, so that a row/column
// swap or a shifted copy shows.
inline ArchiveTile patterned_tile(int width, int height, uint8_t seed, uint32_t attribute = 0) {
    ArchiveTile t{width, height, attribute, {}};
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            t.columns.push_back(static_cast<uint8_t>(seed + 7 * x + 31 * y));
        }
    }
    return t;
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

// The archive file of tiles first to last, the tiles given by number; every
// other tile of the range is empty (0 by 0, attribute word 0).
inline std::vector<uint8_t> archive_bytes(int32_t first, int32_t last, int32_t tile_count_word,
                                          const std::map<int, ArchiveTile>& tiles = {},
                                          int32_t version                         = 1) {
    auto tile = [&](int t) {
        auto it = tiles.find(t);
        return it == tiles.end() ? ArchiveTile{} : it->second;
    };
    Bytes b;
    b.i32(version).i32(tile_count_word).i32(first).i32(last);
    for (int t = first; t <= last; ++t) {
        b.i16(static_cast<int16_t>(tile(t).width));
    }
    for (int t = first; t <= last; ++t) {
        b.i16(static_cast<int16_t>(tile(t).height));
    }
    for (int t = first; t <= last; ++t) {
        b.u32(tile(t).attribute);
    }
    for (int t = first; t <= last; ++t) {
        b.append(tile(t).columns);
    }
    return b.data;
}

} // namespace test
