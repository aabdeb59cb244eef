// The map codec: which files are maps, which of their bytes are tile numbers,
// counting them and renumbering a copy, on maps built here byte by byte;
// and hostile maps that claim more than they hold.

#include "formats/map_file.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

using namespace tessery;
using test::Bytes;

namespace {

// The bytes a map holds where the editor reads nothing: a pattern that
// differs from one offset to the next, so that any stray write shows.
uint8_t filler(size_t offset) {
    return static_cast<uint8_t>(offset * 29 + 7);
}

void fill_to(Bytes& b, size_t size) {
    while (b.data.size() < size) {
        b.u8(filler(b.data.size()));
    }
}

void put_i16(std::vector<uint8_t>& bytes, size_t offset, int16_t v) {
    bytes[offset]     = static_cast<uint8_t>(v);
    bytes[offset + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

int16_t get_i16(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<int16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// A version-7 map and the offsets of its tile number fields.
struct BuiltMap {
    std::vector<uint8_t> bytes;
    std::vector<size_t> fields;
};

struct SecondRecord {
    int16_t tile;
    int16_t second;
    uint8_t flags;
};

BuiltMap version7(const std::vector<std::array<int16_t, 2>>& first,
                  const std::vector<SecondRecord>& second, const std::vector<int16_t>& third,
                  size_t trailing = 6) {
    Bytes b;
    std::vector<size_t> fields;
    b.i32(7);
    fill_to(b, 20);
    b.i16(static_cast<int16_t>(first.size()));
    for (const auto& record : first) {
        const size_t start = b.data.size();
        fill_to(b, start + 40);
        put_i16(b.data, start + 16, record[0]);
        put_i16(b.data, start + 24, record[1]);
        fields.push_back(start + 16);
        fields.push_back(start + 24);
    }
    b.i16(static_cast<int16_t>(second.size()));
    for (const auto& record : second) {
        const size_t start = b.data.size();
        fill_to(b, start + 32);
        b.data[start + 14] = record.flags;
        put_i16(b.data, start + 16, record.tile);
        put_i16(b.data, start + 18, record.second);
        fields.push_back(start + 16);
        if (record.flags & 0x30) {
            fields.push_back(start + 18);
        }
    }
    b.i16(static_cast<int16_t>(third.size()));
    for (const int16_t tile : third) {
        const size_t start = b.data.size();
        fill_to(b, start + 44);
        put_i16(b.data, start + 14, tile);
        fields.push_back(start + 14);
    }
    fill_to(b, b.data.size() + trailing);
    return {b.data, fields};
}

// A block map whose block j has records.size() records; grid cell i of block
// j holds grid(j, i), record r the tile records[j][r].
template <typename Grid>
BuiltMap block_map(const std::vector<std::vector<int16_t>>& records, Grid grid,
                   uint16_t kind_low = 0x1234) {
    Bytes b;
    std::vector<size_t> fields;
    b.u16(kind_low).u16(1);
    b.i16(static_cast<int16_t>(records.size()));
    for (size_t j = 0; j < 64; ++j) {
        b.i16(static_cast<int16_t>(j < records.size() ? records[j].size() : 0));
    }
    for (size_t j = 0; j < records.size(); ++j) {
        fill_to(b, b.data.size() + 14);
        for (int i = 0; i < 4096; ++i) {
            fields.push_back(b.data.size());
            b.i16(grid(static_cast<int>(j), i));
        }
        for (const int16_t tile : records[j]) {
            const size_t start = b.data.size();
            fill_to(b, start + 18);
            put_i16(b.data, start + 14, tile);
            fields.push_back(start + 14);
        }
    }
    return {b.data, fields};
}

// Renumbering that sends n to 6143 - n for every n, so that every
// renumbered field changes.
std::array<int16_t, k_tile_count> mirrored() {
    std::array<int16_t, k_tile_count> table{};
    for (int n = 0; n < k_tile_count; ++n) {
        table[n] = static_cast<int16_t>(k_tile_count - 1 - n);
    }
    return table;
}

std::array<int16_t, k_tile_count> uses_of(const std::vector<uint8_t>& map) {
    std::array<int16_t, k_tile_count> uses{};
    count_map_tile_uses(map, uses);
    return uses;
}

// Renumbered with `table`, the fields hold their new numbers and every other
// byte is unchanged.
void expect_renumbered(const BuiltMap& map, const std::array<int16_t, k_tile_count>& table) {
    const std::vector<uint8_t> out = renumber_map(map.bytes, table);
    ASSERT_EQ(out.size(), map.bytes.size());
    const std::set<size_t> fields(map.fields.begin(), map.fields.end());
    for (size_t i = 0; i < out.size(); ++i) {
        if (fields.count(i) != 0) {
            const int16_t old_number = get_i16(map.bytes, i);
            int16_t expected         = old_number;
            if (old_number >= 0 && old_number < k_tile_count &&
                table[old_number] != k_no_new_number) {
                expected = table[old_number];
            }
            EXPECT_EQ(get_i16(out, i), expected) << "field at " << i;
            ++i;
        } else {
            EXPECT_EQ(out[i], map.bytes[i]) << "byte " << i;
        }
    }
}

TEST(MapKind, TheFirstFourBytesTell) {
    struct Case {
        std::vector<uint8_t> start;
        MapKind kind;
    };
    const Case cases[] = {
        {{7, 0, 0, 0}, MapKind::version7},
        {{0, 0, 1, 0}, MapKind::block_map},
        {{0xFF, 0xEE, 1, 0}, MapKind::block_map},
        {{7, 0, 1, 0}, MapKind::block_map},
        {{7, 0, 0, 1}, MapKind::other},
        {{6, 0, 0, 0}, MapKind::other},
        {{0, 0, 2, 0}, MapKind::other},
        {{0, 0, 1, 0x80}, MapKind::other},
        {{7, 0, 0}, MapKind::other},
        {{}, MapKind::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map_kind(c.start), c.kind) << testing::PrintToString(c.start);
    }
}

TEST(MapFields, Version7ListsAndTheSecondTilesFlag) {
    const BuiltMap map = version7({{10, 20}, {30, 40}},
                                  {{50, 51, 0x10},
                                   {52, 53, 0x0F},
                                   {54, 55, 0x20},
                                   {56, 57, 0x30},
                                   {58, 59, 0x00},
                                   {60, 61, 0xCF}},
                                  {70, 71, 72});
    EXPECT_EQ(map_tile_fields(map.bytes), map.fields);
    // Byte 14 of 0x10, 0x20 and 0x30 makes the second tile count; 0x0F, 0
    // and 0xCF do not.
    const auto uses = uses_of(map.bytes);
    for (int t : {10, 20, 30, 40, 50, 51, 52, 54, 55, 56, 57, 58, 60, 70, 71, 72}) {
        EXPECT_EQ(uses[t], 1) << t;
    }
    for (int t : {53, 59, 61}) {
        EXPECT_EQ(uses[t], 0) << t;
    }
    expect_renumbered(map, mirrored());
}

TEST(MapFields, BlockMapGridsAndRecords) {
    const BuiltMap map = block_map({{100, 101, 102}, {}, {103}}, [](int j, int i) {
        return static_cast<int16_t>(j * 1000 + i % 700);
    });
    EXPECT_EQ(map_tile_fields(map.bytes), map.fields);
    const auto uses = uses_of(map.bytes);
    // Cells 0 to 4095 of each grid hold i mod 700: 0 to 595 six times, the
    // rest five times.
    EXPECT_EQ(uses[0], 6);
    EXPECT_EQ(uses[595], 6);
    EXPECT_EQ(uses[596], 5);
    EXPECT_EQ(uses[1000], 6);
    EXPECT_EQ(uses[2699], 5);
    EXPECT_EQ(uses[100], 6 + 1);
    EXPECT_EQ(uses[103], 6 + 1);
    expect_renumbered(map, mirrored());
}

TEST(MapRenumber, OnlyNumbersWithANewNumberChange) {
    std::array<int16_t, k_tile_count> table{};
    table.fill(k_no_new_number);
    table[10] = 20;
    table[20] = 10;
    table[5]  = 6;
    table[0]  = 0;
    // Numbers outside 0 to 6143 are outside the tables and stay.
    const BuiltMap map = version7({{10, 20}, {-1, 6144}}, {{5, 20, 0x30}, {7, 10, 0x00}},
                                  {static_cast<int16_t>(-32768), 32767, 0, 6143});
    expect_renumbered(map, table);
    const auto out = renumber_map(map.bytes, table);
    EXPECT_EQ(get_i16(out, map.fields[0]), 20);
    EXPECT_EQ(get_i16(out, map.fields[1]), 10);
    EXPECT_EQ(get_i16(out, map.fields[2]), -1);
    EXPECT_EQ(get_i16(out, map.fields[3]), 6144);
}

TEST(MapRenumber, TheBytesEveryMapKeepsStayUnchanged) {
    // Offsets 4 to 19 of a version-7 map, the first 14 bytes of every block
    // and the bytes after the last list.
    const BuiltMap v7 = version7({{1, 2}}, {{3, 4, 0x10}}, {5}, 40);
    auto out          = renumber_map(v7.bytes, mirrored());
    EXPECT_TRUE(std::equal(v7.bytes.begin(), v7.bytes.begin() + 22, out.begin()));
    EXPECT_TRUE(std::equal(v7.bytes.end() - 40, v7.bytes.end(), out.end() - 40));

    const BuiltMap blocks =
        block_map({{1}, {2, 3}}, [](int, int i) { return static_cast<int16_t>(i); });
    out = renumber_map(blocks.bytes, mirrored());
    EXPECT_TRUE(std::equal(blocks.bytes.begin(), blocks.bytes.begin() + 134 + 14, out.begin()));
    const size_t second_block = 134 + 8206 + 18;
    EXPECT_TRUE(std::equal(blocks.bytes.begin() + second_block,
                           blocks.bytes.begin() + second_block + 14, out.begin() + second_block));
}

TEST(MapRenumber, AFileOfAnotherKindIsLeftAlone) {
    BuiltMap map = version7({{1, 2}}, {}, {});
    map.bytes[0] = 8;
    EXPECT_TRUE(map_tile_fields(map.bytes).empty());
    EXPECT_EQ(renumber_map(map.bytes, mirrored()), map.bytes);
    EXPECT_EQ(uses_of(map.bytes), (std::array<int16_t, k_tile_count>{}));
}

TEST(MapHostile, CountsBeyondTheFileStopAtItsEnd) {
    // The first list claims 30,000 records and the file ends inside the
    // second: the fields that lie wholly inside the file are taken, nothing
    // is read or written past its end, and the copy is no longer.
    BuiltMap map = version7({{11, 12}, {13, 14}}, {}, {});
    put_i16(map.bytes, 20, 30000);
    map.bytes.resize(22 + 40 + 25);
    const std::vector<size_t> expected = {22 + 16, 22 + 24, 62 + 16};
    EXPECT_EQ(map_tile_fields(map.bytes), expected);
    map.fields = expected;
    expect_renumbered(map, mirrored());

    // A record cut after its first byte of a tile number: that number is
    // not taken.
    map.bytes.resize(22 + 40 + 17);
    EXPECT_EQ(map_tile_fields(map.bytes), (std::vector<size_t>{22 + 16, 22 + 24}));
}

TEST(MapHostile, NegativeCountsCountAsNone) {
    BuiltMap map = version7({}, {{1, 2, 0x10}}, {3});
    // The first count says -5: the second list still follows at offset 22.
    map.bytes[20] = 0xFB;
    map.bytes[21] = 0xFF;
    EXPECT_EQ(map_tile_fields(map.bytes), map.fields);

    // A block of -3 records is 8206 bytes long, as one of none.
    BuiltMap blocks = block_map({{}, {5}}, [](int j, int) { return static_cast<int16_t>(j + 40); });
    blocks.bytes[6] = 0xFD;
    blocks.bytes[7] = 0xFF;
    EXPECT_EQ(map_tile_fields(blocks.bytes), blocks.fields);
    EXPECT_EQ(uses_of(blocks.bytes)[40], 4096);
    EXPECT_EQ(uses_of(blocks.bytes)[41], 4096);
}

TEST(MapHostile, ABlockMapNamesAtMostSixtyFourBlocks) {
    // 65 blocks of no records and a 66th byte run: only 64 grids are read.
    std::vector<std::vector<int16_t>> records(64);
    BuiltMap map = block_map(records, [](int, int) { return static_cast<int16_t>(9); });
    Bytes more;
    more.data = map.bytes;
    fill_to(more, more.data.size() + 8206);
    map.bytes    = more.data;
    map.bytes[4] = 65;
    map.bytes[5] = 0;
    EXPECT_EQ(map_tile_fields(map.bytes), map.fields);
    EXPECT_EQ(uses_of(map.bytes)[9], 32767);
}

TEST(MapHostile, UseCountsStopAtTheLargestCount) {
    const BuiltMap map =
        block_map(std::vector<std::vector<int16_t>>(9), [](int, int) { return int16_t{0}; });
    std::array<int16_t, k_tile_count> uses{};
    uses[0] = 100;
    count_map_tile_uses(map.bytes, uses);
    EXPECT_EQ(uses[0], 32767);
}

TEST(MapHostile, ShortAndEmptyFiles) {
    for (size_t size : {0, 1, 3, 4, 20, 21, 22, 133, 134, 147, 148, 149}) {
        for (const auto& whole : {version7({{1, 2}}, {}, {}).bytes,
                                  block_map({{3}}, [](int, int) { return int16_t{4}; }).bytes}) {
            std::vector<uint8_t> cut(whole.begin(),
                                     whole.begin() +
                                         static_cast<std::ptrdiff_t>(std::min(size, whole.size())));
            for (const size_t field : map_tile_fields(cut)) {
                EXPECT_LE(field + 2, cut.size()) << size;
            }
            EXPECT_EQ(renumber_map(cut, mirrored()).size(), cut.size());
        }
    }
    // A block map cut inside its grid: the cells it holds are taken.
    const auto whole = block_map({{3}}, [](int, int) { return int16_t{4}; }).bytes;
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 148 + 7);
    EXPECT_EQ(uses_of(cut)[4], 3);
}

} // namespace
