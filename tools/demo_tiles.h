#pragma once

// The demo tiles 0 to 511 and the two tile archives that hold them.

#include "demo_canvas.h"

#include <cstdint>
#include <vector>

namespace tessery::demo {

constexpr int k_tiles_per_archive = 256;
constexpr int k_demo_archives     = 2;
constexpr int k_demo_tiles        = k_tiles_per_archive * k_demo_archives;

// Bits 6 and 7 of the tile attribute word.
enum class AnimationKind : uint32_t {
    none      = 0,
    oscillate = 1, // forward, then back
    forward   = 2,
    backward  = 3,
};

constexpr uint32_t k_pay_mark = 0x80000000u;

// The tile attribute word: frame count in bits 0 to 5, kind in 6 and 7, the
// signed x and y centre offsets in bits 8 to 15 and 16 to 23, the speed in
// 24 to 27.
uint32_t attribute_word(int frame_count, AnimationKind kind, int speed, int x_offset = 0,
                        int y_offset = 0);

struct Tile {
    Canvas image; // 0 by 0 for an empty tile; 0 by 5 and 5 by 0 exist too
    uint32_t attribute = 0;
};

// Tile numbers the rest of the demo set (names, maps, tests) refers to.
namespace demo_tile {
constexpr int welcome                 = 0;
constexpr int brick_wall              = 1;
constexpr int blue_ball               = 2;
constexpr int checker                 = 3;
constexpr int single_pixel            = 4;
constexpr int propeller               = 5; // four frames, 5 to 8, played forward
constexpr int no_columns              = 9;
constexpr int no_rows                 = 10;
constexpr int ring                    = 11;
constexpr int landscape               = 12;
constexpr int arrow                   = 13;
constexpr int pillar                  = 14;
constexpr int palette_chart           = 15;
constexpr int mosaic                  = 16;
constexpr int odd_size                = 17;
constexpr int see_through             = 18;
constexpr int heart                   = 19;
constexpr int pulse                   = 20; // four frames, 20 to 23, oscillating
constexpr int thin_column             = 24;
constexpr int thin_row                = 25;
constexpr int wide_banner             = 26;
constexpr int rings                   = 27;
constexpr int two_by_two              = 28;
constexpr int one_by_two              = 29;
constexpr int target                  = 30;
constexpr int button                  = 31;
constexpr int planks                  = 40;
constexpr int grass                   = 41;
constexpr int water                   = 42;
constexpr int stone                   = 43; // carries the pay mark
constexpr int font_sheet              = 44;
constexpr int last_of_first_archive   = 255;
constexpr int first_of_second_archive = 256;
constexpr int countdown_first         = 257; // four frames, 257 to 260, played backward from 260
constexpr int countdown               = 260;
constexpr int world_map               = 300;
constexpr int widest_row              = 303;
constexpr int tallest_column          = 304;
constexpr int stone_bricks            = 400;
constexpr int last                    = 511;
} // namespace demo_tile

// All 512 tiles; those not listed above are empty.
std::vector<Tile> make_demo_tiles();

// The 320 by 200 valley scene, tile 12 and the BMP picture alike.
Canvas valley_scene();

// One more than the highest tile number from 0 to 4095 whose width or height
// is at least 2; 1 when there is none.
int32_t tile_count_word(const std::vector<Tile>& tiles);

// A tile archive of tiles first to last: version word 1, the tile count
// word, first and last, the widths, the heights, the attribute words, then
// each tile's pixels column by column.
std::vector<uint8_t> archive_file(const std::vector<Tile>& tiles, int first, int last,
                                  int32_t count_word);

} // namespace tessery::demo
