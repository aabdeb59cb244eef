#pragma once

// The engine's map files, as far as the editor reads them: the tile numbers
// they hold. Two kinds are known by their first four bytes; any other file
// is left alone. All numbers are little-endian, tile numbers signed 16-bit.
//
// Version-7 map:
//   0     version, signed 32-bit, 7
//   4     16 bytes the editor never reads
//   20    count of the first list, then its 40-byte records
//         (tile numbers at record offsets 16 and 24)
//   ...   count of the second list, then its 32-byte records (a tile
//         number at 16, and one at 18 that counts only when the record's
//         byte 14 has a bit of 0x30 set)
//   ...   count of the third list, then its 44-byte records (a tile
//         number at 14)
//   Nothing after the third list is read.
//
// Block map (bytes 2 and 3 hold the 16-bit value 1; bytes 0 and 1 any):
//   4     block count N, signed 16-bit, at most 64
//   6     64 record counts R, one per block, signed 16-bit
//   134   the blocks one after another, each 8206 + 18 R bytes: 14 bytes
//         never read, a 64 by 64 grid of tile numbers, then R records of
//         18 bytes with a tile number at record offset 14.
//
// Maps come from outside and are read as hostile: a negative count counts
// as none, a block map names at most 64 blocks, and only fields that lie
// wholly inside the file are read or written, so a map shorter than its
// counts is taken as far as it goes and never extended.

#include "model/tiles.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessery {

enum class MapKind { version7, block_map, other };

MapKind map_kind(std::span<const uint8_t> map);

// The byte offsets of every tile number field the map holds, in file order;
// none for a file of another kind. Each offset has two bytes of the map
// after it.
std::vector<size_t> map_tile_fields(std::span<const uint8_t> map);

// Adds one to uses[n] for every reference the map holds to a tile number n
// of 0 to 6143. A count stops at 32767, the most it can hold.
void count_map_tile_uses(std::span<const uint8_t> map, std::span<int16_t, k_tile_count> uses);

// The renumbering table's entry for an old tile number that no tile carries
// any longer: references to it are left as they are.
constexpr int16_t k_no_new_number = -1;

// A copy of the map in which every tile number n of 0 to 6143 whose entry
// renumbering[n] is not k_no_new_number is replaced by that entry. Every
// other byte, numbers outside 0 to 6143 among them, stays as it was.
std::vector<uint8_t> renumber_map(std::span<const uint8_t> map,
                                  std::span<const int16_t, k_tile_count> renumbering);

} // namespace tessery
