/*
 * Builds the demo set's tables, tile names and two maps in memory and returns them, writing
 * nothing to disk. The map builders lay down a filler pattern for a whole record first and then
 * overwrite its tile fields, so that order matters. Tile numbers come from demo_tile, which keeps
 * the names and the maps in step.
 */
#include "demo_files.h"

#include "byte_writer.h"
#include "demo_tiles.h"
#include "platform/font.h"

#include <cmath>
#include <stdexcept>

namespace tessery::demo {

namespace {

constexpr double k_pi = 3.14159265358979323846;

// sin x for 0 <= x <= pi / 2 by its Taylor series, which has converged to
// the last bit well before its 20th term there.
double series_sine(double x) {
    double term = x;
    double sum  = x;
    for (int n = 1; n < 20; ++n) {
        // Each term comes from the one before, so no factorial is computed: n = 1 gives -x^3 / 6
        // and n = 2 gives x^5 / 120.
        term = -term * x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// atan x for 0 <= x <= 1: halve the angle twice (atan x = 2 atan(x / (1 +
// sqrt(1 + x^2)))), then the series, which then converges quickly.
double series_arctangent(double x) {
    for (int i = 0; i < 2; ++i) {
        // For x = 1 the two passes give about 0.4142 and then 0.1989, the tangent of a sixteenth
        // of pi.
        x = x / (1 + std::sqrt(1 + x * x));
    }
    double power = x;
    double sum   = x;
    for (int n = 1; n < 30; ++n) {
        power = -power * x * x;
        sum += power / (2 * n + 1);
    }
    // Times 4 undoes the two halvings of the angle.
    return 4 * sum;
}

int16_t rounded(double v) {
    // Halves round upwards for both signs: 2.5 gives 3 and -2.5 gives -2. The result must fit 16
    // signed bits.
    return static_cast<int16_t>(std::floor(v + 0.5));
}

// The pattern that fills what the editor never reads in a map file.
uint8_t filler(size_t offset) {
    // As 37 is odd, 256 offsets in a row give 256 different bytes before the pattern repeats;
    // offsets 0 and 1 give 11 and 48.
    return static_cast<uint8_t>((offset * 37 + 11) & 0xFF);
}

// The size is the total length to reach, not a count to add; if the data is already that long,
// nothing happens. The pattern follows the offset in the whole file, not in the record.
void fill_to(ByteWriter& out, size_t size) {
    while (out.data.size() < size) {
        out.u8(filler(out.data.size()));
    }
}

} // namespace

std::vector<uint8_t> tables_file() {
    ByteWriter out;
    for (int i = 0; i < 2048; ++i) {
        // Fold every angle into the first quarter turn, where the series is
        // taken, by the sine's symmetries.
        const int quarter      = i / 512;
        const int within       = i % 512;
        // Odd quarters run backwards: i = 600 is quarter 1, within 88, folded 424. At i = 512 the
        // fold gives 512, the full quarter turn, whose sine is 1 and is stored as 16384.
        const int folded       = (quarter % 2 == 0) ? within : 512 - within;
        const double magnitude = series_sine(k_pi / 2 * folded / 512);
        out.i16(rounded((quarter < 2 ? 1 : -1) * magnitude * 16384));
    }
    for (int i = 0; i < 640; ++i) {
        // Dividing by 2 pi turns radians into turns, and 2048 makes them table units: i = 320 is
        // atan 0.5, about 0.4636 radians, stored as 151.
        out.i16(rounded(series_arctangent(i / 640.0) * 2048 / (2 * k_pi)));
    }
    // 2048 and 640 values of two bytes make 4096 + 1280 = 5376. The font is read at that fixed
    // offset, so a table of another length must fail here and not shift it.
    if (out.data.size() != k_font_offset) {
        throw std::logic_error("the tables before the font fill 5376 bytes");
    }
    out.data.insert(out.data.end(), k_font8x8.begin(), k_font8x8.end());
    return out.data;
}

std::string names_header(const std::vector<std::pair<int, std::string>>& names) {
    std::string text =
        "//Be careful when changing this file - it is parsed by Tessery and Vantor.\r\n";
    // Starting below zero lets tile 0 come first; a repeated number fails the same test as a
    // falling one.
    int previous = -1;
    for (const auto& [tile, name] : names) {
        if (tile <= previous || name.empty() || name.size() > 16) {
            throw std::logic_error("names go in increasing tile order, 1 to 16 characters each");
        }
        // Taken as unsigned, bytes from 128 up count as large values and pass, where a signed char
        // would make them negative and have them rejected.
        for (unsigned char c : name) {
            if (c <= 32) {
                throw std::logic_error("a tile name has no blanks or control characters");
            }
        }
        text += "#define " + name + " " + std::to_string(tile) + "\r\n";
        previous = tile;
    }
    return text;
}

std::vector<std::pair<int, std::string>> demo_tile_names() {
    namespace t = demo_tile;
    // Entries must stay in increasing tile number, since names_header throws on a list that is
    // not.
    return {
        {t::welcome, "WELCOME"},
        {t::brick_wall, "BRICKWALL"},
        {t::blue_ball, "BLUEBALL"},
        {t::checker, "CHECKER"},
        {t::propeller, "PROPELLER"},
        {t::ring, "RING"},
        {t::landscape, "VALLEY"},
        {t::arrow, "ARROW"},
        {t::pillar, "PILLAR"},
        {t::palette_chart, "PALETTE_CHART"},
        {t::mosaic, "MOSAIC"},
        {t::pulse, "PULSE"},
        {t::target, "TARGET"},
        {t::button, "BUTTON_OK"},
        {t::planks, "PLANKS"},
        {t::grass, "GRASS"},
        {t::water, "WATER"},
        {t::stone, "COBBLES"},
        {t::font_sheet, "FONT_SHEET"},
        {t::countdown, "COUNTDOWN"},
        {t::world_map, "ISLAND_MAP_1024"},
        {t::stone_bricks, "STONEBRICKS"},
        {t::last, "LAST_TILE"},
    };
}

std::vector<uint8_t> version7_map() {
    namespace t = demo_tile;
    ByteWriter out;
    out.i32(7);
    // Filler takes bytes 4 to 19, so the first list's count stands at byte 20 and its first record
    // starts at byte 22.
    fill_to(out, 20);

    struct TwoTiles {
        int first, second;
    };
    static constexpr TwoTiles k_first_list[] = {{t::planks, t::stone}, {t::grass, t::water}};
    // The count comes from the array, so a row added there keeps count and records in agreement.
    out.i16(static_cast<int16_t>(std::size(k_first_list)));
    for (const TwoTiles& record : k_first_list) {
        const size_t start = out.data.size();
        fill_to(out, start + 40);
        out.put_u16_at(start + 16, static_cast<uint16_t>(record.first));
        out.put_u16_at(start + 24, static_cast<uint16_t>(record.second));
    }

    struct MaskedTiles {
        int tile, second_tile;
        uint8_t flags; // byte 14: bits 0x30 make the second tile count
    };
    // The 0x0F row has low bits set but none of 0x30, so its second tile does not count, just as
    // in the 0x00 row.
    static constexpr MaskedTiles k_second_list[] = {{t::brick_wall, t::ring, 0x10},
                                                    {t::brick_wall, t::stone_bricks, 0x00},
                                                    {t::stone_bricks, t::ring, 0x20},
                                                    {t::brick_wall, t::arrow, 0x0F},
                                                    {t::button, t::see_through, 0x30}};
    out.i16(static_cast<int16_t>(std::size(k_second_list)));
    for (const MaskedTiles& record : k_second_list) {
        const size_t start = out.data.size();
        // The filler must come before the fields: put_u16_at needs the bytes to exist, and filling
        // only appends.
        fill_to(out, start + 32);
        out.data[start + 14] = record.flags;
        out.put_u16_at(start + 16, static_cast<uint16_t>(record.tile));
        out.put_u16_at(start + 18, static_cast<uint16_t>(record.second_tile));
    }

    static constexpr int k_third_list[] = {t::propeller, t::pulse, t::countdown};
    out.i16(static_cast<int16_t>(std::size(k_third_list)));
    for (const int tile : k_third_list) {
        const size_t start = out.data.size();
        fill_to(out, start + 44);
        out.put_u16_at(start + 14, static_cast<uint16_t>(tile));
    }
    // With these eight bytes the map is 20 + 82 + 162 + 134 + 8 = 406 bytes long.
    fill_to(out, out.data.size() + 8);
    return out.data;
}

std::vector<uint8_t> block_map() {
    namespace t                            = demo_tile;
    // These counts bound the reading of k_records, so the 0 that pads its second row is not
    // written.
    static constexpr int k_block_records[] = {3, 2};
    static constexpr int k_records[2][3]   = {{t::propeller, t::pulse, t::blue_ball},
                                              {t::countdown, t::target, 0}};
    ByteWriter out;
    // Kind word: bytes 2 and 3 hold 1; bytes 0 and 1 are free, here 2.
    out.u16(2).u16(1);
    out.i16(static_cast<int16_t>(std::size(k_block_records)));
    // The table of record counts has 64 entries however few blocks there are; the unused ones are
    // 0. The first block therefore starts at byte 4 + 2 + 128 = 134.
    for (int j = 0; j < 64; ++j) {
        out.i16(static_cast<int16_t>(
            j < static_cast<int>(std::size(k_block_records)) ? k_block_records[j] : 0));
    }
    for (int block = 0; block < static_cast<int>(std::size(k_block_records)); ++block) {
        fill_to(out, out.data.size() + 14);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                int tile;
                // The wall test comes first and takes the outer ring; inside it, squares of 8 by 8
                // alternate. In block 0, (3, 3) gives 0 + 0, even, so planks, and (9, 3) gives 1 +
                // 0, odd, so grass.
                if (x == 0 || y == 0 || x == 63 || y == 63) {
                    tile = block == 0 ? t::brick_wall : t::stone_bricks;
                } else if ((x / 8 + y / 8) % 2 == 0) {
                    tile = block == 0 ? t::planks : t::stone;
                } else {
                    tile = block == 0 ? t::grass : t::water;
                }
                out.i16(static_cast<int16_t>(tile));
            }
        }
        // Records follow their own block's grid, so the first block takes 14 + 8192 + 3 * 18 =
        // 8260 bytes.
        for (int r = 0; r < k_block_records[block]; ++r) {
            const size_t start = out.data.size();
            fill_to(out, start + 18);
            out.put_u16_at(start + 14, static_cast<uint16_t>(k_records[block][r]));
        }
    }
    return out.data;
}

} // namespace tessery::demo
