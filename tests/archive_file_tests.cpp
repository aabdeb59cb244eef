// The tile archive codec: the header, the tables and the pixel area read
// into plain values, the damage a read finds, and the bytes written back.

#include "archive_builder.h"
#include "formats/archive_file.h"
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tessery;
using test::archive_bytes;
using test::ArchiveTile;
using test::Bytes;
using test::patterned_tile;

namespace {

// Runs the archive codec both ways: parse_archive turns bytes into values and serialize_archive
// turns values into bytes. The read tests build a file with archive_bytes, some cut it with
// prefix, and compare the values and the damage flags with ones written out by hand. Damage is
// reported beside the values that could still be read, so the tests look at both. The round trips
// go through expect_round_trip, which demands an undamaged read.
std::vector<uint8_t> prefix(const std::vector<uint8_t>& bytes, size_t count) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The pixel area expected for these tiles: their columns end to end, with nothing between tiles.
// Give them in ascending tile number, the order archive_bytes writes them in; an empty tile adds
// nothing and may be left out.
std::vector<uint8_t> joined(const std::vector<ArchiveTile>& tiles) {
    std::vector<uint8_t> out;
    for (const ArchiveTile& t : tiles) {
        out.insert(out.end(), t.columns.begin(), t.columns.end());
    }
    return out;
}

// A damaged read cannot be expected to give the same bytes back: a tile of a bad size, for one, is
// read as 0 by 0. So damage fails the check as well.
void expect_round_trip(const std::vector<uint8_t>& bytes, const std::string& what) {
    const ParsedArchive parsed = parse_archive(bytes);
    EXPECT_FALSE(parsed.damage.any()) << what;
    EXPECT_EQ(serialize_archive(contents_of(parsed.file)), bytes) << what;
}

TEST(ArchiveFile, ReadsTheHeaderTablesAndPixelArea) {
    const ArchiveTile a = patterned_tile(3, 5, 1, 0x80000047);
    const ArchiveTile b = patterned_tile(4, 2, 100, 0x0102FF05);
    const ArchiveTile c = patterned_tile(1, 1, 50);
    const auto bytes    = archive_bytes(
           10, 15, 6, {{10, a}, {11, {0, 7, 0x11, {}}}, {12, b}, {14, c}, {15, {5, 0, 0, {}}}});
    const ParsedArchive parsed = parse_archive(bytes);
    const ArchiveFile& file    = parsed.file;
    EXPECT_FALSE(parsed.damage.any());
    EXPECT_EQ(file.header, (ArchiveHeader{1, 6, 10, 15}));
    // One side of 0 is not damage and the other side is kept: tile 11 stays 0 by 7 and tile 15
    // stays 5 by 0.
    EXPECT_EQ(file.tables.width, (std::vector<int16_t>{3, 0, 4, 0, 1, 5}));
    EXPECT_EQ(file.tables.height, (std::vector<int16_t>{5, 7, 2, 0, 1, 0}));
    EXPECT_EQ(file.tables.attribute,
              (std::vector<uint32_t>{0x80000047, 0x11, 0x0102FF05, 0, 0, 0}));
    // Tiles 0 wide or 0 high have no bytes: their neighbours follow on.
    EXPECT_EQ(file.pixels, joined({a, b, c}));
    EXPECT_EQ(pixel_area_bytes(file.tables), 15u + 8u + 1u);
    EXPECT_TRUE(file.trailing.empty());
}

// The version is judged first: a file of three bytes has no whole version word and counts as a
// wrong version, not as a header cut short, though its version field reads 1. Fields that were
// there are kept even when the read stops, as the range 0 to 3 in the version 2 row shows.
TEST(ArchiveFile, HeaderDamage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool wrong_version;
        bool header_cut_short;
        bool bad_range;
        ArchiveHeader header;
    };
    // Cut to 13 bytes, this header keeps only the low byte of its last tile number. As 3 fits in
    // that byte, the field still reads 3 and only the flag tells of the cut.
    const auto whole   = archive_bytes(2, 3, 7, {{3, patterned_tile(2, 2, 1)}});
    const Case cases[] = {
        {"no bytes", {}, true, false, false, {0, 0, 0, 0}},
        {"no whole version word", {1, 0, 0}, true, false, false, {1, 0, 0, 0}},
        {"version 2", archive_bytes(0, 3, 1, {}, 2), true, false, false, {2, 1, 0, 3}},
        {"version 0", archive_bytes(0, 3, 1, {}, 0), true, false, false, {0, 1, 0, 3}},
        {"version -1", archive_bytes(0, 3, 1, {}, -1), true, false, false, {-1, 1, 0, 3}},
        // What a header cut short lacks reads as 0.
        {"cut after the version word", {1, 0, 0, 0, 9, 0}, false, true, false, {1, 9, 0, 0}},
        {"cut inside L", prefix(whole, 13), false, true, false, {1, 7, 2, 3}},
        {"F below 0", archive_bytes(-5, -1, 1), false, false, true, {1, 1, -5, -1}},
        {"F above L", archive_bytes(4, 3, 1), false, false, true, {1, 1, 4, 3}},
        {"L past the last tile",
         archive_bytes(6140, 6144, 1),
         false,
         false,
         true,
         {1, 1, 6140, 6144}},
        {"whole, at the limits", archive_bytes(0, 6143, 1), false, false, false, {1, 1, 0, 6143}},
        {"whole", whole, false, false, false, {1, 7, 2, 3}},
    };
    for (const Case& c : cases) {
        const ParsedArchiveHeader header = parse_archive_header(c.bytes);
        const ParsedArchive archive      = parse_archive(c.bytes);
        for (const ArchiveDamage& damage : {header.damage, archive.damage}) {
            EXPECT_EQ(damage.wrong_version, c.wrong_version) << c.what;
            EXPECT_EQ(damage.header_cut_short, c.header_cut_short) << c.what;
            EXPECT_EQ(damage.bad_range, c.bad_range) << c.what;
        }
        EXPECT_EQ(header.header, c.header) << c.what;
        EXPECT_EQ(archive.file.header, c.header) << c.what;
        // Nothing is read past a header that stops the read.
        if (c.wrong_version || c.header_cut_short || c.bad_range) {
            EXPECT_TRUE(archive.damage.header_unusable()) << c.what;
            EXPECT_TRUE(archive.file.tables.width.empty()) << c.what;
            EXPECT_TRUE(archive.file.pixels.empty()) << c.what;
            EXPECT_TRUE(archive.file.trailing.empty()) << c.what;
        } else {
            // One entry for each tile, both ends counted: 2 to 3 gives 2 entries, 0 to 6143 gives
            // 6144. The tile count word plays no part; it is 1 in the second case.
            EXPECT_EQ(archive.file.tables.width.size(),
                      static_cast<size_t>(c.header.last - c.header.first + 1))
                << c.what;
        }
    }
}

TEST(ArchiveFile, TablesCutShortReadAsZero) {
    // Tiles 5 and 6; the file ends after the widths and the low byte of the
    // first height (300 = 0x012C), so that height reads as 0x2C.
    const auto whole = archive_bytes(
        5, 6, 1, {{5, patterned_tile(2, 300, 1, 0xAABBCCDD)}, {6, patterned_tile(3, 1, 9, 0x77)}});
    // The cut leaves 16 header bytes, 4 bytes of widths and 1 of the heights. Tile 5 then reads as
    // 2 by 44 and asks for 88 pixel bytes that are not there, so the pixel flag is set too. A
    // height of 44 is within the limits, so no tile is listed as of a bad size.
    const ParsedArchive parsed = parse_archive(prefix(whole, 16 + 4 + 1));
    EXPECT_TRUE(parsed.damage.tables_cut_short);
    EXPECT_TRUE(parsed.damage.pixels_cut_short);
    EXPECT_TRUE(parsed.damage.bad_size_tiles.empty());
    EXPECT_EQ(parsed.file.tables.width, (std::vector<int16_t>{2, 3}));
    EXPECT_EQ(parsed.file.tables.height, (std::vector<int16_t>{0x2C, 0}));
    EXPECT_EQ(parsed.file.tables.attribute, (std::vector<uint32_t>{0, 0}));
    EXPECT_TRUE(parsed.file.pixels.empty());
    // The tables read on their own, from the bytes after the header, are the
    // same.
    const ArchiveHeader header = {1, 1, 5, 6};
    // Two tiles at 2 + 2 + 4 bytes. The size follows from the first and last tile, not from the
    // tile count word, which is 1 here.
    EXPECT_EQ(archive_tables_bytes(header), 16u);
    const std::vector<uint8_t> after_header(whole.begin() + 16, whole.begin() + 16 + 4 + 1);
    const ParsedArchiveTables tables = parse_archive_tables(header, after_header);
    EXPECT_TRUE(tables.damage.tables_cut_short);
    EXPECT_EQ(tables.tables.width, parsed.file.tables.width);
    EXPECT_EQ(tables.tables.height, parsed.file.tables.height);
    EXPECT_EQ(tables.tables.attribute, parsed.file.tables.attribute);

    // Ending right after the tables: the tables are whole, the pixels are
    // missing.
    const ParsedArchive no_pixels = parse_archive(prefix(whole, 16 + 16));
    EXPECT_FALSE(no_pixels.damage.tables_cut_short);
    EXPECT_TRUE(no_pixels.damage.pixels_cut_short);
    EXPECT_EQ(no_pixels.file.tables.attribute, (std::vector<uint32_t>{0xAABBCCDD, 0x77}));
    EXPECT_TRUE(no_pixels.file.pixels.empty());
}

// A side below 0, a width above 1024 or a height above 512 makes a size bad; 1024 and 512
// themselves pass, as tiles 9 and 10 show. A bad tile counts for no pixel bytes, so the pixels of
// tile 9 begin the area.
TEST(ArchiveFile, TilesOfABadSizeAreTakenAsEmpty) {
    const ArchiveTile widest   = patterned_tile(1024, 1, 3);
    const ArchiveTile tallest  = patterned_tile(1, 512, 4);
    const auto bytes           = archive_bytes(5, 10, 1,
                                               {{5, {-3, 4, 0x51, {}}},
                                                {6, {4, -1, 0x61, {}}},
                                                {7, {1025, 1, 0x71, {}}},
                                                {8, {1, 513, 0x81, {}}},
                                                {9, widest},
                                                {10, tallest}});
    const ParsedArchive parsed = parse_archive(bytes);
    // These are tile numbers, not places in the tables: the range starts at 5, so table entry 0 is
    // tile 5.
    EXPECT_EQ(parsed.damage.bad_size_tiles, (std::vector<int32_t>{5, 6, 7, 8}));
    EXPECT_FALSE(parsed.damage.tables_cut_short);
    EXPECT_FALSE(parsed.damage.pixels_cut_short);
    EXPECT_TRUE(parsed.damage.any());
    // Both sides become 0 even when only one was bad: tile 5 loses its height of 4 and tile 8 its
    // width of 1.
    EXPECT_EQ(parsed.file.tables.width, (std::vector<int16_t>{0, 0, 0, 0, 1024, 1}));
    EXPECT_EQ(parsed.file.tables.height, (std::vector<int16_t>{0, 0, 0, 0, 1, 512}));
    // Their attribute words are kept.
    EXPECT_EQ(parsed.file.tables.attribute, (std::vector<uint32_t>{0x51, 0x61, 0x71, 0x81, 0, 0}));
    EXPECT_EQ(parsed.file.pixels, joined({widest, tallest}));
}

// Tile 0 has 16 bytes and tile 1 none, so dropping 3 leaves 13. Unlike the tables, short pixels
// are not filled up with zeros, so the vector can be smaller than the tables ask for.
TEST(ArchiveFile, PixelAreaCutShortKeepsWhatIsThere) {
    const ArchiveTile tile     = patterned_tile(4, 4, 1);
    const auto whole           = archive_bytes(0, 1, 1, {{0, tile}});
    const ParsedArchive parsed = parse_archive(prefix(whole, whole.size() - 3));
    EXPECT_TRUE(parsed.damage.pixels_cut_short);
    EXPECT_FALSE(parsed.damage.tables_cut_short);
    EXPECT_EQ(parsed.file.pixels, prefix(tile.columns, 13));
    EXPECT_TRUE(parsed.file.trailing.empty());
}

// The tables say where the pixels end: one tile of 2 by 3 makes 6 bytes, and the 5 bytes behind
// them go to trailing. Extra bytes are not damage.
TEST(ArchiveFile, BytesAfterThePixelAreaAreKeptApart) {
    const auto archive         = archive_bytes(0, 2, 3, {{1, patterned_tile(2, 3, 8, 0x40)}});
    const auto bytes           = Bytes().append(archive).text("after").data;
    const ParsedArchive parsed = parse_archive(bytes);
    EXPECT_FALSE(parsed.damage.any());
    EXPECT_EQ(parsed.file.pixels, patterned_tile(2, 3, 8).columns);
    EXPECT_EQ(parsed.file.trailing, Bytes().text("after").data);
    // All of it goes back when it is given, none of it when it is not.
    EXPECT_EQ(serialize_archive(contents_of(parsed.file)), bytes);
    ArchiveContents without = contents_of(parsed.file);
    without.trailing        = {};
    EXPECT_EQ(serialize_archive(without), archive);
}

// The serializer does not correct what it is given: the tile count word -2 and the tile of -1 by
// 300, which parse_archive would take as empty, are written as they are. Matching tables, range
// and pixels is up to the caller.
TEST(ArchiveFile, SerializeWritesTheContentsAsGiven) {
    const int16_t width[]                   = {2, 0, -1};
    const int16_t height[]                  = {3, 5, 300};
    const uint32_t attribute[]              = {0x80000001, 0xFFFFFFFF, 7};
    const uint8_t pixels[]                  = {1, 2, 3, 4, 5, 6};
    const tessery::ArchiveContents contents = {
        .header    = {1, -2, 256, 258},
        .width     = width,
        .height    = height,
        .attribute = attribute,
        .pixels    = pixels,
        .trailing  = {},
    };
    const auto bytes = serialize_archive(contents);
    EXPECT_EQ(bytes, Bytes()
                         .i32(1)
                         .i32(-2)
                         .i32(256)
                         .i32(258)
                         .i16(2)
                         .i16(0)
                         .i16(-1)
                         .i16(3)
                         .i16(5)
                         .i16(300)
                         .u32(0x80000001)
                         .u32(0xFFFFFFFF)
                         .u32(7)
                         .append({1, 2, 3, 4, 5, 6})
                         .data);
    EXPECT_EQ(serialize_archive_header({1, 4096, 0, 6143}),
              Bytes().i32(1).i32(4096).i32(0).i32(6143).data);
    // The header and tables alone stop where the pixel area begins.
    const auto tables = serialize_archive_tables(contents);
    EXPECT_EQ(tables, std::vector<uint8_t>(bytes.begin(), bytes.end() - 6));
}

// Serializing what was parsed gives every byte back, for archives of every
// shape the tests use.
TEST(ArchiveFile, RoundTripOfTestArchives) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The tile count word need not match the range: 4 to 7 is four tiles but carries 9. The
    // largest tiles make a pixel area of 524288 + 523264 + 1 = 1047553 bytes.
    const Case cases[] = {
        {"one empty tile", archive_bytes(0, 0, 1)},
        {"empty tiles among full ones", archive_bytes(0, 5, 6,
                                                      {{0, patterned_tile(3, 5, 1, 0x80000047)},
                                                       {1, {0, 7, 0x11, {}}},
                                                       {2, patterned_tile(4, 2, 100, 0x0102FF05)},
                                                       {4, patterned_tile(1, 1, 50)}})},
        {"0 by 5 and 5 by 0",
         archive_bytes(
             0, 2, 3, {{0, {0, 5, 0x33, {}}}, {1, {5, 0, 0, {}}}, {2, patterned_tile(1, 4, 120)}})},
        {"the largest tiles", archive_bytes(0, 2, 1,
                                            {{0, patterned_tile(1024, 512, 3)},
                                             {1, patterned_tile(1024, 511, 4)},
                                             {2, patterned_tile(1, 1, 5)}})},
        {"a second archive", archive_bytes(4, 7, 9, {{5, patterned_tile(3, 2, 50)}})},
        {"a range to the last tile", archive_bytes(256, 6143, 1, {{6143, {1, 2, 0, {5, 6}}}})},
        {"tiles 0 to 4095, all empty", archive_bytes(0, 4095, 1)},
        {"a negative tile count word", archive_bytes(0, 1, -7, {{0, patterned_tile(2, 2, 9)}})},
    };
    for (const Case& c : cases) {
        expect_round_trip(c.bytes, c.what);
    }
}

TEST(ArchiveFile, RoundTripOfTheSeedCorpus) {
    // Counted because a loop over an empty directory would pass without checking a file.
    int seen = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TESSERY_FUZZ_CORPUS) + "/archive")) {
        expect_round_trip(test::read_file(entry.path()), entry.path().filename().string());
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

TEST(ArchiveFile, RoundTripOfTheDemoArt) {
    test::TempDir dir;
    test::make_demo_art(dir.path());
    for (const char* name : {"tiles000.art", "tiles001.art"}) {
        expect_round_trip(test::read_file(dir / name), name);
    }
}

// Found by fuzzing the editor's reader: last tile numbers far below the
// first and far beyond the last tile.
TEST(ArchiveFile, FuzzFoundRangesAreBadRanges) {
    for (const char* name : {"archive-negative-last.art", "archive-huge-last.art"}) {
        const auto bytes           = test::read_file(std::string(TESSERY_TEST_DATA) + "/" + name);
        const ParsedArchive parsed = parse_archive(bytes);
        // Such a range has to be turned down before tables are sized from it: last - first + 1
        // would be negative for the one file and huge for the other. The empty width table shows
        // that none was filled.
        EXPECT_TRUE(parsed.damage.bad_range) << name;
        EXPECT_TRUE(parsed.file.tables.width.empty()) << name;
    }
}

} // namespace
