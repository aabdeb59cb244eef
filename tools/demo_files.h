#pragma once

// The demo set's smaller files: tables.dm1, names.h and the map files.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessery::demo {

// tables.dm1, 6,400 bytes. The editor reads only the font at byte 5376; the
// bytes before it hold the tables the engine keeps beside it, generated
// here: at byte 0 a sine table of 2048 signed 16-bit values, sin(2 pi i /
// 2048) times 16384 rounded, a whole turn in 2048 steps; at byte 4096 an
// arctangent table of 640 signed 16-bit values, atan(i / 640) in the same
// angle units (2048 to a turn) rounded, 0 to 256 over the first eighth of a
// turn. Both are computed with exactly rounded arithmetic only, so every
// machine makes the same bytes.
std::vector<uint8_t> tables_file();

constexpr size_t k_font_offset = 5376;
constexpr size_t k_tables_size = 6400;

// names.h: the comment line, then "#define NAME NUMBER" for each named tile in
// increasing order, CR LF after every line.
std::string names_header(const std::vector<std::pair<int, std::string>>& names);

// The named tiles of the demo set.
std::vector<std::pair<int, std::string>> demo_tile_names();

// DEMO.MAP, a version-7 map. Its record lists refer to demo tiles: two
// 40-byte records with tile numbers at offsets 16 and 24; five 32-byte
// records with a tile number at offset 16 and another at 18, the second
// counting only when byte 14 has a bit of 0x30 set (byte 14 takes the values
// 0x10, 0x00, 0x20, 0x0F and 0x30); three 44-byte records with a tile number
// at offset 14; eight bytes after the lists. Every byte the editor does not
// read holds a fixed pattern, so that a change to one shows.
std::vector<uint8_t> version7_map();

// BLOCKS.MAP, a block map of two blocks (3 and 2 records), each a 64 by 64
// grid of demo tile numbers laid out as a walled floor.
std::vector<uint8_t> block_map();

} // namespace tessery::demo
