#pragma once

// Small map files built byte by byte, for the tests of the map renumbering
// and of the browser's moves seen through the maps.

#include "support.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace test {

// A version-7 map with one record in each list: tiles a, b in the first;
// c and d (d in use, byte 14 = 0x10) in the second; e in the third. The
// other bytes run through a pattern.
inline std::vector<uint8_t> small_map(int16_t a, int16_t b, int16_t c, int16_t d, int16_t e) {
    Bytes m;
    m.i32(7);
    while (m.data.size() < 20) {
        m.u8(static_cast<uint8_t>(m.data.size() * 3 + 1));
    }
    auto record = [&](size_t bytes, std::vector<std::pair<size_t, int16_t>> tiles, uint8_t byte14) {
        const size_t start = m.data.size();
        for (size_t i = 0; i < bytes; ++i) {
            m.u8(static_cast<uint8_t>(0xA0 + i));
        }
        m.data[start + 14] = byte14;
        for (auto [offset, tile] : tiles) {
            m.data[start + offset]     = static_cast<uint8_t>(tile);
            m.data[start + offset + 1] = static_cast<uint8_t>(static_cast<uint16_t>(tile) >> 8);
        }
    };
    m.i16(1);
    record(40, {{16, a}, {24, b}}, 0xAE);
    m.i16(1);
    record(32, {{16, c}, {18, d}}, 0x10);
    m.i16(1);
    record(44, {{14, e}}, 0);
    return m.data;
}

// A block map of one block, its grid all `grid` but cell 1 which holds
// `cell`, and one record for `record`.
inline std::vector<uint8_t> one_block_map(int16_t grid, int16_t cell, int16_t record) {
    Bytes m;
    m.u16(0x0505).u16(1).i16(1).i16(1).repeat(0, 126);
    m.repeat(0x33, 14);
    for (int i = 0; i < 4096; ++i) {
        m.i16(i == 1 ? cell : grid);
    }
    m.repeat(0x44, 14).i16(record).repeat(0x55, 2);
    return m.data;
}

} // namespace test
