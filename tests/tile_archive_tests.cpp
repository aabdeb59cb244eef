// The archive files, the tile pool and the edit buffer transfer.

#include "app/navigation.h"
#include "app/startup.h"
#include "archive/tile_archive.h"
#include "archive_builder.h"
#include "art_set.h"
#include "editor_fixture.h"
#include "platform/headless_platform.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tessery;
using test::archive_bytes;
using test::ArchiveTile;
using test::patterned_tile;

namespace {

// A fresh editor in a directory, started as far as the archive of tile 0.
struct Art : test::EditorFixture {
    void start(size_t largest_block = SIZE_MAX) {
        platform.set_largest_block(largest_block);
        ASSERT_TRUE(open_archives());
        fill_edit_buffer(ed, 0);
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        test::write_file(dir / name, bytes);
    }
    std::vector<uint8_t> read(const std::string& name) { return test::read_file(dir / name); }
    bool exists(const std::string& name) { return std::filesystem::exists(dir / name); }
    // Tile t edited to 1 by 2 pixels, 5 above 6, and stored with "y".
    void store_one_by_two(int t) {
        ed.current_tile = t;
        fill_edit_buffer(ed, t);
        ed.edit.width    = 1;
        ed.edit.height   = 2;
        ed.edit.at(0, 0) = 5;
        ed.edit.at(0, 1) = 6;
        ed.edit.state    = EditState::edited;
        platform.push_text("y");
        ASSERT_EQ(store_edit_buffer(ed, t), 0);
    }
};

TEST(BaseName, ArgumentRules) {
    EXPECT_EQ(archive_base_name(std::nullopt), "tiles000.art");
    EXPECT_EQ(archive_base_name("ab"), "ab___000.art");
    EXPECT_EQ(archive_base_name("sprites"), "sprit000.art");
    EXPECT_EQ(archive_base_name("Walls"), "Walls000.art");
    EXPECT_EQ(archive_base_name(""), "_____000.art");
    // A character of several bytes is not cut at the fifth byte; bytes that
    // are not UTF-8 are taken as they stand.
    const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x99\x82";
    const std::pair<std::string, std::string> cases[] = {
        {e_acute + e_acute + e_acute, e_acute + e_acute + "_000.art"},
        {"ab" + euro, "ab" + euro + "000.art"},
        {"abc" + euro + "d", "abc__000.art"},
        {"abcd" + smile, "abcd_000.art"},
        {"\xE9t\xE9s\xE9t\xE9", "\xE9t\xE9s\xE9" + std::string("000.art")},
        {"abcd\xA9\xA9", "abcd\xA9" + std::string("000.art")},
    };
    for (const auto& [argument, file] : cases) {
        EXPECT_EQ(archive_base_name(argument), file);
    }
}

TEST(BaseName, DigitsNameTheArchive) {
    test::EditorFixture f;
    Editor& ed   = f.ed;
    ed.base_name = archive_base_name("ab");
    EXPECT_EQ(archive_file_name(ed, 0), "ab___000.art");
    EXPECT_EQ(archive_file_name(ed, 7), "ab___007.art");
    EXPECT_EQ(archive_file_name(ed, 123), "ab___123.art");
}

TEST(TilePool, Sizing) {
    struct Case {
        size_t largest_block;
        size_t pool;
        bool tile_memory;
    };
    const Case cases[] = {
        {SIZE_MAX, 16252928, true},
        {1048576, 1048576, false},
        {1048576 + 4096, 1048576 + 4096 - 524288, true},
        {1048575, 1044480, false}, // the next 4 KB step below
        {4096, 4096, false},
    };
    for (const Case& c : cases) {
        test::EditorFixture f;
        f.platform.set_largest_block(c.largest_block);
        Editor& ed = f.ed;
        ASSERT_TRUE(size_tile_pool(ed)) << c.largest_block;
        EXPECT_EQ(ed.pool.size, c.pool) << c.largest_block;
        EXPECT_EQ(ed.pool.has_tile_memory, c.tile_memory) << c.largest_block;
        EXPECT_EQ(ed.pool.used, 0u);
    }
    test::EditorFixture f;
    f.platform.set_largest_block(4095);
    Editor& ed = f.ed;
    EXPECT_FALSE(size_tile_pool(ed));
}

TEST(ArchiveScan, StopsAtTheFirstMissingNumber) {
    Art art;
    art.write("tiles000.art", archive_bytes(0, 3, 1, {}));
    art.write("tiles001.art", archive_bytes(4, 9, 1, {}));
    art.write("tiles003.art", archive_bytes(10, 12, 1, {}));
    art.start();
    EXPECT_EQ(art.ed.archives.count, 2);
    EXPECT_EQ(art.ed.archives.first[1], 4);
    EXPECT_EQ(art.ed.archives.last[1], 9);
    EXPECT_EQ(art.ed.archives.first[2], -1);
}

TEST(ArchiveScan, FindsNamesInAnyCase) {
    Art art;
    art.write("TILES000.ART", archive_bytes(0, 3, 1, {{1, patterned_tile(2, 3, 9)}}));
    art.start();
    EXPECT_EQ(art.ed.archives.count, 1);
    EXPECT_EQ(art.ed.tiles.width[1], 2);
}

TEST(ArchiveScan, WrongVersionEndsTheProgram) {
    for (int32_t version : {2, 0, -1}) {
        Art art;
        art.write("tiles000.art", archive_bytes(0, 3, 1, {}, version));
        try {
            art.start();
            FAIL() << "no exit for version " << version;
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_EQ(art.platform.stdout_text(), "Wrong art version");
    }
    // A file too short to hold a version word is refused the same way.
    Art art;
    art.write("tiles000.art", {1, 0, 0});
    EXPECT_THROW(art.start(), ProgramExit);
}

TEST(ArchiveScan, HeaderCutShortAfterTheVersionWordIsDamaged) {
    Art art;
    const std::vector<uint8_t> bytes{1, 0, 0, 0, 9, 0};
    art.write("tiles000.art", bytes);
    art.start();
    Editor& ed = art.ed;
    EXPECT_EQ(art.platform.stdout_text(), "");
    EXPECT_EQ(ed.archives.count, 1);
    EXPECT_EQ(ed.archives.first[0], 0);
    EXPECT_TRUE(ed.archives.damaged[0]);
    EXPECT_EQ(ed.edit.width, 0);
    ed.edit.width  = 2;
    ed.edit.height = 2;
    ed.edit.state  = EditState::edited;
    art.platform.push_text("y");
    store_edit_buffer(ed, 0);
    EXPECT_EQ(save_current_archive(ed), -1);
    EXPECT_EQ(art.read("tiles000.art"), bytes);
}

TEST(ArchiveLoad, TablesPositionsAndEditBuffer) {
    Art art;
    const ArchiveTile a = patterned_tile(3, 5, 1, 0x80000047);
    const ArchiveTile b = patterned_tile(4, 2, 100, 0x0102FF05);
    art.write("tiles000.art",
              archive_bytes(
                  0, 5, 6, {{0, a}, {1, {0, 7, 0x11, {}}}, {2, b}, {4, patterned_tile(1, 1, 50)}}));
    art.start();
    Editor& ed = art.ed;
    EXPECT_EQ(ed.tiles.width[0], 3);
    EXPECT_EQ(ed.tiles.height[0], 5);
    EXPECT_EQ(ed.tiles.attribute[0], 0x80000047u);
    EXPECT_EQ(ed.tiles.height[1], 7);
    EXPECT_EQ(ed.tiles.attribute[2], 0x0102FF05u);
    // The empty tile has no bytes: its neighbours follow each other.
    EXPECT_EQ(ed.tiles.pixel_position[1], 15u);
    EXPECT_EQ(ed.tiles.pixel_position[2], 15u);
    EXPECT_EQ(ed.tiles.pixel_position[3], 23u);
    EXPECT_EQ(ed.tiles.pixel_position[4], 23u);
    EXPECT_EQ(ed.pool.used, 24u);

    // Pixel (x, y) of the tile is byte x * height + y of its pixels.
    EXPECT_EQ(ed.edit.width, 3);
    EXPECT_EQ(ed.edit.height, 5);
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(ed.edit.at(x, y), a.columns[x * 5 + y]) << x << "," << y;
        }
    }
    EXPECT_EQ(ed.edit.at(3, 0), k_transparent);
    EXPECT_EQ(ed.edit.at(0, 5), k_transparent);
    EXPECT_EQ(ed.edit.state, EditState::clean);

    fill_edit_buffer(ed, 2);
    EXPECT_EQ(ed.edit.at(3, 1), b.columns[3 * 2 + 1]);
}

TEST(ArchiveLoad, CursorKeptInsideTheTile) {
    Art art;
    art.write("tiles000.art",
              archive_bytes(0, 3, 1, {{0, patterned_tile(8, 8, 1)}, {1, patterned_tile(3, 2, 1)}}));
    art.start();
    Editor& ed       = art.ed;
    ed.view.cursor_x = 7;
    ed.view.cursor_y = -4;
    fill_edit_buffer(ed, 1);
    EXPECT_EQ(ed.view.cursor_x, 2);
    EXPECT_EQ(ed.view.cursor_y, 0);
    fill_edit_buffer(ed, 2);
    EXPECT_EQ(ed.view.cursor_x, -1);
    EXPECT_EQ(ed.view.cursor_y, -1);
}

TEST(ArchiveSave, StoreThenSaveWritesTheArchiveByteExact) {
    Art art;
    const ArchiveTile a = patterned_tile(3, 5, 1, 0x47);
    const ArchiveTile c = patterned_tile(2, 2, 200, 0x8000FF00);
    art.write("tiles000.art", archive_bytes(0, 3, 3, {{0, a}, {2, c}}));
    art.start();
    Editor& ed = art.ed;

    ed.edit.at(1, 4) = 77;
    ed.edit.state    = EditState::edited;
    art.platform.push_text("y");
    ASSERT_EQ(store_edit_buffer(ed, 0), 0);
    EXPECT_TRUE(ed.archive_changed);
    ASSERT_EQ(save_current_archive(ed), 0);
    EXPECT_FALSE(ed.archive_changed);

    ArchiveTile edited        = a;
    edited.columns[1 * 5 + 4] = 77;
    EXPECT_EQ(art.read("tiles000.art"), archive_bytes(0, 3, 3, {{0, edited}, {2, c}}));
}

TEST(ArchiveSave, ResizedTileMovesItsNeighbours) {
    Art art;
    const ArchiveTile a = patterned_tile(2, 2, 1);
    const ArchiveTile b = patterned_tile(3, 1, 60);
    const ArchiveTile c = patterned_tile(1, 4, 120, 0x33);
    art.write("tiles000.art", archive_bytes(0, 2, 3, {{0, a}, {1, b}, {2, c}}));
    art.start();
    Editor& ed      = art.ed;
    ed.current_tile = 1;
    fill_edit_buffer(ed, 1);

    // Grow tile 1 to 4 by 2: its new pixels are what the edit buffer holds.
    ed.edit.width    = 4;
    ed.edit.height   = 2;
    ed.edit.at(3, 0) = 9;
    ed.edit.at(0, 1) = 8;
    ed.edit.state    = EditState::edited;
    art.platform.push_text("Y");
    ASSERT_EQ(store_edit_buffer(ed, 1), 0);
    EXPECT_EQ(ed.tiles.pixel_position[2], 4u + 8u);
    ASSERT_EQ(save_current_archive(ed), 0);

    ArchiveTile grown{4, 2, 0, {}};
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 2; ++y) {
            grown.columns.push_back(x < 3 && y == 0 ? b.columns[x] : 255);
        }
    }
    grown.columns[3 * 2 + 0] = 9;
    grown.columns[0 * 2 + 1] = 8;
    EXPECT_EQ(art.read("tiles000.art"), archive_bytes(0, 2, 3, {{0, a}, {1, grown}, {2, c}}));

    // Shrinking to 0 by 0 empties it and clears its attribute word; 0 by 5
    // keeps the word.
    ed.current_tile = 2;
    fill_edit_buffer(ed, 2);
    ed.edit.width  = 0;
    ed.edit.height = 5;
    ed.edit.state  = EditState::edited;
    art.platform.push_text("y");
    ASSERT_EQ(store_edit_buffer(ed, 2), 0);
    EXPECT_EQ(ed.tiles.attribute[2], 0x33u);
    EXPECT_EQ(ed.pool.used, 4u + 8u);

    ed.current_tile = 0;
    fill_edit_buffer(ed, 0);
    ed.edit.width         = 0;
    ed.edit.height        = 0;
    ed.edit.state         = EditState::edited;
    ed.tiles.attribute[0] = 0x99;
    art.platform.push_text("y");
    ASSERT_EQ(store_edit_buffer(ed, 0), 0);
    EXPECT_EQ(ed.tiles.attribute[0], 0u);
    EXPECT_EQ(ed.tiles.pixel_position[1], 0u);
    EXPECT_EQ(ed.pool.used, 8u);
    ASSERT_EQ(save_current_archive(ed), 0);
    EXPECT_EQ(art.read("tiles000.art"),
              archive_bytes(0, 2, 3, {{1, grown}, {2, ArchiveTile{0, 5, 0x33, {}}}}));
}

TEST(ArchiveSave, QuestionIgnoresOtherKeysAndNoDropsTheEdit) {
    Art art;
    art.write("tiles000.art", archive_bytes(0, 1, 1, {{0, patterned_tile(2, 2, 5)}}));
    art.start();
    Editor& ed       = art.ed;
    ed.edit.at(0, 0) = 1;
    ed.edit.state    = EditState::edited;
    // Esc, a letter and Alt-2 (whose scan code is the code of "y") are all
    // ignored; "n" drops the edit.
    art.platform.push_keys({27, 'x', 0, 0x79, 'n'});
    EXPECT_EQ(store_edit_buffer(ed, 0), 0);
    EXPECT_EQ(art.platform.keys_left(), 0u);
    EXPECT_EQ(ed.edit.state, EditState::clean);
    EXPECT_FALSE(ed.archive_changed);
    EXPECT_EQ(ed.pool.start()[0], patterned_tile(2, 2, 5).columns[0]);

    // A clean buffer is stored without a question; a grabbed one without one
    // too, and stays grabbed.
    EXPECT_EQ(store_edit_buffer(ed, 0), 0);
    EXPECT_FALSE(ed.archive_changed);
    ed.edit.at(0, 0) = 3;
    ed.edit.state    = EditState::grabbed;
    EXPECT_EQ(store_edit_buffer(ed, 0), 0);
    EXPECT_EQ(ed.edit.state, EditState::grabbed);
    EXPECT_EQ(ed.pool.start()[0], 3);
}

TEST(ArchiveSave, TileCountWordRules) {
    test::EditorFixture f;
    Editor& ed = f.ed;
    EXPECT_EQ(compute_tile_count_word(ed), 1);
    for (int t = 0; t <= 10; ++t) {
        ed.tiles.width[t]  = 1;
        ed.tiles.height[t] = 1;
    }
    EXPECT_EQ(compute_tile_count_word(ed), 1);
    ed.tiles.width[11]  = 1;
    ed.tiles.height[11] = 2;
    EXPECT_EQ(compute_tile_count_word(ed), 12);
    ed.tiles.width[4095]  = 0;
    ed.tiles.height[4095] = 5;
    EXPECT_EQ(compute_tile_count_word(ed), 4096);
    ed.tiles.width[4096]  = 64;
    ed.tiles.height[4096] = 64;
    EXPECT_EQ(compute_tile_count_word(ed), 4096);
}

TEST(ArchivePool, RoomLimits) {
    // A 1 MB pool: growing a tile so that the pool is exactly full is
    // accepted, one byte more is not.
    Art art;
    art.write("tiles000.art", archive_bytes(0, 2, 1,
                                            {{0, patterned_tile(1024, 512, 3)},
                                             {1, patterned_tile(1024, 511, 4)},
                                             {2, patterned_tile(1, 1, 5)}}));
    art.start(1048576);
    Editor& ed = art.ed;
    ASSERT_EQ(ed.pool.size, 1048576u);
    ASSERT_EQ(ed.pool.used, 1048576u - 1023u);
    EXPECT_EQ(resize_tile_room(ed, 2, 1, 1, 1, 1025), -1);
    EXPECT_EQ(ed.pool.used, 1048576u - 1023u);
    ASSERT_EQ(resize_tile_room(ed, 2, 1, 1, 1, 1024), 0);
    EXPECT_EQ(ed.pool.used, 1048576u);
    ASSERT_EQ(resize_tile_room(ed, 2, 1, 1024, 1, 1), 0);

    // A store that cannot get its room keeps the tile and the edit.
    ed.current_tile = 1;
    fill_edit_buffer(ed, 1);
    ed.edit.height     = 512;
    ed.edit.at(0, 511) = 1;
    ed.edit.state      = EditState::edited;
    art.platform.push_text("y");
    EXPECT_EQ(store_edit_buffer(ed, 1), -1);
    EXPECT_EQ(ed.edit.state, EditState::edited);
    EXPECT_EQ(ed.tiles.height[1], 511);
    EXPECT_EQ(ed.pool.used, 1048576u - 1023u);
}

// Pixel data that fills the pool exactly is loaded, since a tile may grow
// until it does and the archive saved then must open again; one byte more
// is not.
TEST(ArchivePool, PixelDataThatFillsThePoolLoadsAndOneByteMoreDoesNot) {
    Art full;
    full.write("tiles000.art", archive_bytes(0, 1, 1,
                                             {{0, patterned_tile(1024, 512, 3)},
                                              {1, patterned_tile(1024, 512, 4)}}));
    full.start(1048576);
    EXPECT_EQ(full.ed.pool.used, 1048576u);
    EXPECT_EQ(full.ed.pool.size, 1048576u);
    fill_edit_buffer(full.ed, 1);
    EXPECT_EQ(full.ed.edit.at(1023, 511), patterned_tile(1024, 512, 4).columns.back());

    Art over;
    over.write("tiles000.art", archive_bytes(0, 2, 1,
                                             {{0, patterned_tile(1024, 512, 3)},
                                              {1, patterned_tile(1024, 512, 4)},
                                              {2, patterned_tile(1, 1, 5)}}));
    try {
        over.start(1048576);
        FAIL() << "loaded more than the pool holds";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_NE(over.platform.stdout_text().find("Not enough memory to fit artwork data.\n"),
              std::string::npos);
}

TEST(ArchivePool, TileMemoryGivenUpWhenAnArchiveDoesNotFit) {
    // A block of 1 MB and 4 KB: 528 KB of pool and a tile memory. An
    // archive of 600 KB takes the tile memory back.
    Art art;
    art.write("tiles000.art",
              archive_bytes(0, 1, 1,
                            {{0, patterned_tile(1024, 512, 3)}, {1, patterned_tile(1024, 80, 4)}}));
    art.start(1048576 + 4096);
    EXPECT_FALSE(art.ed.pool.has_tile_memory);
    EXPECT_EQ(art.ed.pool.size, 1048576u + 4096u);
}

TEST(ArchiveAppend, PagingPastTheLastArchive) {
    Art art;
    art.write("tiles000.art", archive_bytes(0, 3, 1, {{3, patterned_tile(2, 2, 1)}}));
    art.write("tiles001.art", archive_bytes(4, 5, 1, {{5, patterned_tile(1, 3, 2)}}));
    art.start();
    Editor& ed = art.ed;
    load_archive_of_tile(ed, 6);
    EXPECT_EQ(ed.archives.count, 3);
    EXPECT_EQ(ed.archives.current, 2);
    EXPECT_EQ(ed.archives.first[2], 6);
    EXPECT_EQ(ed.archives.last[2], 9); // as many tiles as archive 0
    EXPECT_EQ(ed.pool.used, 0u);
    fill_edit_buffer(ed, 6);
    EXPECT_EQ(ed.edit.width, 0);

    // Paging away without storing writes no file; paging back finds it empty.
    load_archive_of_tile(ed, 5);
    EXPECT_FALSE(art.exists("tiles002.art"));
    EXPECT_EQ(ed.tiles.height[5], 3);
    load_archive_of_tile(ed, 7);
    EXPECT_EQ(ed.archives.count, 3);
    EXPECT_EQ(ed.tiles.width[7], 0);
}

// Paging on through two new archives and storing only into the second: the
// first is written too, empty, or the next start-up would stop before the
// second and never show what was stored there.
TEST(ArchiveAppend, ArchivesOnlyInMemoryBeforeASavedOneAreWrittenEmpty) {
    Art art;
    art.write("tiles000.art", archive_bytes(0, 3, 4, {{3, patterned_tile(2, 2, 1)}}));
    art.start();
    Editor& ed = art.ed;
    load_archive_of_tile(ed, 4);
    load_archive_of_tile(ed, 8);
    EXPECT_FALSE(art.exists("tiles001.art"));
    art.store_one_by_two(9);
    ASSERT_EQ(save_current_archive(ed), 0);
    EXPECT_EQ(art.read("tiles001.art"), archive_bytes(4, 7, 10));
    EXPECT_EQ(art.read("tiles002.art"),
              archive_bytes(8, 11, 10, {{9, ArchiveTile{1, 2, 0, {5, 6}}}}));
    EXPECT_EQ(art.read("tiles000.art"), archive_bytes(0, 3, 4, {{3, patterned_tile(2, 2, 1)}}))
        << "an archive with a file is left to its own save";

    // The next start-up reaches the stored tile.
    HeadlessPlatform platform;
    Editor next(platform, art.dir.str());
    ASSERT_TRUE(size_tile_pool(next));
    clear_tile_tables(next);
    scan_archives(next);
    EXPECT_EQ(next.archives.count, 3);
    load_archive_of_tile(next, 9);
    EXPECT_EQ(next.tiles.height[9], 2);
}

TEST(ArchiveAppend, AppendedArchiveEndsAtTheLastTile) {
    Art art;
    art.write("tiles000.art", archive_bytes(0, 4095, 1, {}));
    art.write("tiles001.art", archive_bytes(4096, 6000, 1, {}));
    art.start();
    load_archive_of_tile(art.ed, 6001);
    EXPECT_EQ(art.ed.archives.first[2], 6001);
    EXPECT_EQ(art.ed.archives.last[2], 6143);
}

TEST(ArchiveAppend, JumpFarAheadStretchesTheNewArchive) {
    Art art;
    art.start();
    Editor& ed = art.ed;
    load_archive_of_tile(ed, 6143);
    EXPECT_EQ(ed.archives.count, 2);
    EXPECT_EQ(ed.archives.first[1], 256);
    EXPECT_EQ(ed.archives.last[1], 6143);
    art.store_one_by_two(6143);
    ASSERT_EQ(save_current_archive(ed), 0);
    // Tiles from 4096 on never raise the tile count word.
    EXPECT_EQ(art.read("tiles001.art"),
              archive_bytes(256, 6143, 1, {{6143, ArchiveTile{1, 2, 0, {5, 6}}}}));
}

TEST(ArchiveEmpty, NoArchiveGivesAnEmptyArchiveZero) {
    Art art;
    art.start();
    Editor& ed = art.ed;
    EXPECT_EQ(ed.archives.count, 1);
    EXPECT_EQ(ed.archives.first[0], 0);
    EXPECT_EQ(ed.archives.last[0], 255);
    EXPECT_EQ(ed.edit.width, 0);

    ed.edit.width    = 2;
    ed.edit.height   = 3;
    ed.edit.at(1, 2) = 42;
    ed.edit.at(0, 0) = 7;
    ed.edit.state    = EditState::edited;
    art.platform.push_text("y");
    ASSERT_EQ(store_edit_buffer(ed, 0), 0);
    ASSERT_EQ(save_current_archive(ed), 0);
    ArchiveTile t{2, 3, 0, {7, 255, 255, 255, 255, 42}};
    EXPECT_EQ(art.read("tiles000.art"), archive_bytes(0, 255, 1, {{0, t}}));
}

TEST(ArchiveSave, HeaderRefreshRewritesOnlyTheOtherHeaders) {
    Art art;
    const auto second = archive_bytes(4, 5, 1, {{5, patterned_tile(3, 3, 2)}});
    art.write("tiles000.art", archive_bytes(0, 3, 1, {{3, patterned_tile(2, 2, 1)}}));
    art.write("tiles001.art", second);
    art.start();
    Editor& ed         = art.ed;
    ed.tiles.width[2]  = 4;
    ed.tiles.height[2] = 0;
    ed.archive_changed = true;
    ed.header_refresh  = true;
    ASSERT_EQ(save_current_archive(ed), 0);
    EXPECT_FALSE(ed.header_refresh);
    auto expected = second;
    // The new tile count word; everything else as it was.
    expected[4] = 4;
    EXPECT_EQ(art.read("tiles001.art"), expected);
}

TEST(ArchiveSave, FailedSaveKeepsTheOldFileAndTheChange) {
    Art art;
    const auto original = archive_bytes(0, 1, 1, {{0, patterned_tile(2, 2, 1)}});
    art.write("tiles000.art", original);
    art.start();
    Editor& ed       = art.ed;
    ed.edit.at(0, 0) = 99;
    ed.edit.state    = EditState::edited;
    art.platform.push_text("y");
    ASSERT_EQ(store_edit_buffer(ed, 0), 0);

    // A directory in the archive's place cannot be replaced.
    std::filesystem::rename(art.dir / "tiles000.art", art.dir / "kept.art");
    std::filesystem::create_directory(art.dir / "tiles000.art");
    test::write_file(art.dir / "tiles000.art" / "x", {1});
    EXPECT_EQ(save_current_archive(ed), -1);
    EXPECT_TRUE(ed.archive_changed);
    EXPECT_NE(art.platform.stdout_text().find("SAVE UNSUCCESSFUL!\n"), std::string::npos);

    std::filesystem::remove_all(art.dir / "tiles000.art");
    std::filesystem::rename(art.dir / "kept.art", art.dir / "tiles000.art");
    ASSERT_EQ(save_current_archive(ed), 0);
    auto expected        = original;
    expected[16 + 8 * 2] = 99;
    EXPECT_EQ(art.read("tiles000.art"), expected);
}

TEST(ArchiveDamage, DamagedArchivesAreNeverWrittenOver) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto short_pixels = archive_bytes(0, 1, 1, {{0, patterned_tile(4, 4, 1)}});
    short_pixels.resize(short_pixels.size() - 3);
    const Case cases[] = {
        {"negative width", archive_bytes(0, 1, 1, {{0, ArchiveTile{-3, 4, 0, {}}}})},
        {"oversized tile", archive_bytes(0, 1, 1, {{0, ArchiveTile{1025, 1, 0, {}}}})},
        {"short pixel area", short_pixels},
        {"tables cut short", std::vector<uint8_t>(short_pixels.begin(), short_pixels.begin() + 20)},
    };
    for (const Case& c : cases) {
        Art art;
        art.write("tiles000.art", c.bytes);
        art.start();
        Editor& ed = art.ed;
        EXPECT_TRUE(ed.archives.damaged[0]) << c.what;
        ed.edit.width  = 1;
        ed.edit.height = 1;
        ed.edit.state  = EditState::edited;
        art.platform.push_text("y");
        store_edit_buffer(ed, 0);
        EXPECT_EQ(save_current_archive(ed), -1) << c.what;
        EXPECT_EQ(art.read("tiles000.art"), c.bytes) << c.what;
    }
}

TEST(ArchiveDamage, ShortPixelAreaShowsWhatIsThereAndTransparencyForTheRest) {
    Art art;
    art.write("tiles000.art", archive_bytes(0, 3, 1, {{0, patterned_tile(4, 4, 1)}}));
    const ArchiveTile tile = patterned_tile(4, 4, 50);
    auto cut               = archive_bytes(4, 7, 1, {{4, tile}});
    cut.resize(cut.size() - 3);
    art.write("tiles001.art", cut);
    art.start();
    Editor& ed = art.ed;
    // The pool held archive 0's pixels where the missing bytes would go.
    load_archive_of_tile(ed, 4);
    EXPECT_TRUE(ed.archives.damaged[1]);
    fill_edit_buffer(ed, 4);
    ASSERT_EQ(ed.edit.width, 4);
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            const size_t at = static_cast<size_t>(x * 4 + y);
            EXPECT_EQ(ed.edit.at(x, y), at < 13 ? tile.columns[at] : k_transparent)
                << x << "," << y;
        }
    }
}

TEST(ArchiveDamage, RangeThatDisagreesWithTheScan) {
    Art art;
    art.write("tiles000.art", archive_bytes(0, 3, 1, {}));
    art.write("tiles001.art", archive_bytes(4, 7, 1, {{4, patterned_tile(2, 2, 1)}}));
    art.start();
    // The file changes under the running editor.
    const auto changed = archive_bytes(4, 9, 1, {{4, patterned_tile(2, 2, 1)}});
    art.write("tiles001.art", changed);
    load_archive_of_tile(art.ed, 4);
    EXPECT_TRUE(art.ed.archives.damaged[1]);
    EXPECT_EQ(art.ed.tiles.width[4], 0);
    art.ed.archive_changed = true;
    EXPECT_EQ(save_current_archive(art.ed), -1);
    EXPECT_EQ(art.read("tiles001.art"), changed);
}

TEST(ArchiveDamage, LaterWrongVersionLeavesNothingToWrite) {
    Art art;
    art.write("tiles000.art", archive_bytes(0, 3, 1, {{0, patterned_tile(2, 2, 1)}}));
    art.write("tiles001.art", archive_bytes(4, 7, 1, {}));
    art.start();
    const auto refused = archive_bytes(4, 7, 1, {}, 2);
    art.write("tiles001.art", refused);
    EXPECT_EQ(load_archive_of_tile(art.ed, 5), -1);
    EXPECT_EQ(art.ed.pool.used, 0u);
    art.ed.archive_changed = true;
    save_current_archive(art.ed);
    EXPECT_EQ(art.read("tiles001.art"), refused);
}

// Changes that could not be written leave with the archive's pixels; the
// archive loaded next is not taken for changed, so its file is not written
// again at the next save.
TEST(ArchiveSave, UnsavedChangesDoNotMarkTheNextArchive) {
    struct Case {
        const char* what;
        bool damaged;
    };
    for (const Case& c : {Case{"damaged", true}, Case{"cannot be replaced", false}}) {
        Art art;
        auto first = archive_bytes(0, 3, 9, {{0, patterned_tile(2, 2, 1)}});
        if (c.damaged) {
            first.resize(first.size() - 1);
        }
        const auto second = archive_bytes(4, 7, 9, {{5, patterned_tile(3, 2, 50)}});
        art.write("tiles000.art", first);
        art.write("tiles001.art", second);
        art.start();
        Editor& ed       = art.ed;
        ed.edit.width    = 2;
        ed.edit.height   = 2;
        ed.edit.at(1, 1) = 77;
        ed.edit.state    = EditState::edited;
        art.platform.push_text("y");
        ASSERT_EQ(store_edit_buffer(ed, 0), 0) << c.what;
        if (!c.damaged) {
            std::filesystem::rename(art.dir / "tiles000.art", art.dir / "kept.art");
            std::filesystem::create_directory(art.dir / "tiles000.art");
            test::write_file(art.dir / "tiles000.art" / "x", {1});
        }
        if (!c.damaged) {
            // An archive that cannot be written is not left: its changes
            // would go with it.
            EXPECT_EQ(load_archive_of_tile(ed, 4), k_archive_kept);
            EXPECT_EQ(ed.archives.current, 0);
            EXPECT_TRUE(ed.archive_changed);
            EXPECT_EQ(ed.archives.refusal, "SAVE UNSUCCESSFUL!");
            std::filesystem::remove_all(art.dir / "tiles000.art");
            std::filesystem::rename(art.dir / "kept.art", art.dir / "tiles000.art");
        }
        load_archive_of_tile(ed, 4);
        EXPECT_EQ(ed.archives.current, 1) << c.what;
        EXPECT_FALSE(ed.archive_changed) << c.what;
        EXPECT_EQ(save_current_archive(ed), 0) << c.what;
        EXPECT_EQ(art.read("tiles001.art"), second) << c.what;
        if (!c.damaged) {
            auto kept            = first;
            kept[4]              = 1; // the tile count word: tile 0 is the highest tile known
            kept[16 + 8 * 4 + 3] = 77;
            EXPECT_EQ(art.read("tiles000.art"), kept);
        }
    }
}

TEST(ArchiveSave, KeepsPermissionBits) {
    Art art;
    art.write("tiles000.art", archive_bytes(0, 1, 1, {}));
    chmod((art.dir / "tiles000.art").c_str(), 0640);
    art.start();
    art.ed.archive_changed = true;
    ASSERT_EQ(save_current_archive(art.ed), 0);
    struct stat st {};
    stat((art.dir / "tiles000.art").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

} // namespace

namespace {

TEST(ArchiveScan, RangesThatDoNotFollowOnAreKeptSaneAndNeverWritten) {
    struct Case {
        const char* what;
        int32_t first;
        int32_t last;
    };
    const Case cases[] = {
        {"gap after archive 0", 6, 9},   {"overlap", 2, 9},
        {"last before first", 4, 3},     {"negative", -5, -1},
        {"past the last tile", 4, 6144},
    };
    for (const Case& c : cases) {
        Art art;
        art.write("tiles000.art", archive_bytes(0, 3, 1, {}));
        const auto second = archive_bytes(c.first, std::max(c.first, c.last), 1, {});
        auto bytes        = second;
        for (int i = 0; i < 4; ++i) {
            bytes[12 + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.last) >> (8 * i));
        }
        art.write("tiles001.art", bytes);
        art.start();
        Editor& ed = art.ed;
        EXPECT_EQ(ed.archives.count, 2) << c.what;
        EXPECT_EQ(ed.archives.first[1], 4) << c.what;
        EXPECT_GE(ed.archives.last[1], 4) << c.what;
        EXPECT_TRUE(ed.archives.damaged[1]) << c.what;
        load_archive_of_tile(ed, 4);
        ed.archive_changed = true;
        EXPECT_EQ(save_current_archive(ed), -1) << c.what;
        EXPECT_EQ(art.read("tiles001.art"), bytes) << c.what;
    }
}

// An archive file whose header gives the range F to L while its tables are
// those of tiles 256 to 511.
std::vector<uint8_t> misnumbered_archive(int32_t first, int32_t last) {
    auto bytes = archive_bytes(256, 511, 1, {{256, patterned_tile(2, 2, 9)}});
    for (int i = 0; i < 4; ++i) {
        bytes[8 + i]  = static_cast<uint8_t>(static_cast<uint32_t>(first) >> (8 * i));
        bytes[12 + i] = static_cast<uint8_t>(static_cast<uint32_t>(last) >> (8 * i));
    }
    return bytes;
}

// A damaged archive's own range cannot be trusted: it takes the tiles up to
// the next archive, which keeps the range of its own header, loads whole and
// is not taken for damaged.
TEST(ArchiveScan, AnIntactArchiveAfterADamagedOneKeepsItsOwnRange) {
    struct Range {
        int32_t first;
        int32_t last;
        bool damaged;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> damaged_files;
        std::vector<Range> ranges;
    };
    const std::vector<Range> one_damaged = {{0, 255, false}, {256, 511, true}, {512, 767, false}};

    const Case cases[] = {
        {"last before first", {misnumbered_archive(256, 100)}, one_damaged},
        {"last far beyond the last tile", {misnumbered_archive(256, 70000)}, one_damaged},
        {"overlapping the archive before", {misnumbered_archive(100, 400)}, one_damaged},
        {"a gap before it", {misnumbered_archive(300, 511)}, one_damaged},
        {"header cut short", {{1, 0, 0, 0, 9, 0}}, one_damaged},
        {"two in a row",
         {misnumbered_archive(256, 100), misnumbered_archive(200, 400)},
         {{0, 255, false}, {256, 256, true}, {257, 511, true}, {512, 767, false}}},
    };
    const ArchiveTile tile = patterned_tile(40, 40, 3);
    const auto intact      = archive_bytes(512, 767, 601, {{600, tile}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Art art;
        art.write("tiles000.art", archive_bytes(0, 255, 1, {{0, patterned_tile(3, 2, 5)}}));
        int n = 1;
        for (const auto& bytes : c.damaged_files) {
            art.write(archive_file_name(art.ed, n++), bytes);
        }
        const std::string intact_name = archive_file_name(art.ed, n);
        art.write(intact_name, intact);
        art.start();
        Editor& ed = art.ed;
        test::give_status_line(ed);
        EXPECT_EQ(ed.archives.count, static_cast<int>(c.ranges.size()));
        for (int a = 0; a < static_cast<int>(c.ranges.size()); ++a) {
            EXPECT_EQ(ed.archives.first[a], c.ranges[a].first) << "archive " << a;
            EXPECT_EQ(ed.archives.last[a], c.ranges[a].last) << "archive " << a;
            EXPECT_EQ(ed.archives.damaged[a], c.ranges[a].damaged) << "archive " << a;
        }

        // Each damaged archive is reached and said to be damaged, and the
        // walk from it finds tile 600 in the intact archive after it.
        for (int a = 1; a < n; ++a) {
            EXPECT_EQ(load_archive_of_tile(ed, ed.archives.first[a]), 0);
            EXPECT_EQ(ed.archives.current, a);
            EXPECT_EQ(test::status_line_pixels(ed),
                      test::status_showing("Damaged file " + archive_file_name(ed, a)));
            EXPECT_EQ(load_archive_of_tile(ed, 600), 0);
            EXPECT_EQ(ed.archives.current, n);
            EXPECT_FALSE(ed.archives.damaged[n]);
            fill_edit_buffer(ed, 600);
            EXPECT_EQ(ed.edit.width, 40);
            EXPECT_EQ(ed.edit.height, 40);
            std::vector<uint8_t> columns;
            for (int x = 0; x < 40; ++x) {
                for (int y = 0; y < 40; ++y) {
                    columns.push_back(ed.edit.at(x, y));
                }
            }
            EXPECT_EQ(columns, tile.columns);
        }
        // The intact archive is written back as it was read.
        ed.archive_changed = true;
        EXPECT_EQ(save_current_archive(ed), 0);
        EXPECT_EQ(art.read(intact_name), intact);
    }
}

// Found by the fuzz harness: last tile numbers far below the first and far
// beyond the last tile.
TEST(ArchiveScan, FuzzFoundRanges) {
    for (const char* name : {"archive-negative-last.art", "archive-huge-last.art"}) {
        Art art;
        const auto bytes = test::read_file(std::string(TESSERY_TEST_DATA) + "/" + name);
        art.write("tiles000.art", bytes);
        art.platform.push_text("y");
        art.start();
        Editor& ed = art.ed;
        EXPECT_EQ(ed.archives.first[0], 0) << name;
        EXPECT_LT(ed.archives.last[0], k_tile_count) << name;
        EXPECT_TRUE(ed.archives.damaged[0]) << name;
        ed.edit.width  = 3;
        ed.edit.height = 2;
        ed.edit.state  = EditState::edited;
        store_edit_buffer(ed, 0);
        save_current_archive(ed);
        load_archive_of_tile(ed, ed.archives.last[0] + 1);
        EXPECT_EQ(art.read("tiles000.art"), bytes) << name;
    }
}

// ------------------------------------------------ archives made in memory

TEST(ArchiveAppend, ANewArchiveNeverTakesTheNameOfAFileThatWasNotRead) {
    // No tiles000.art: the scan stops before tiles001.art, so the archive
    // appended for tile 256 has its name and the file's tiles unread.
    Art art;
    const auto unread = archive_bytes(256, 511, 257, {{256, patterned_tile(4, 3, 50)}});
    art.write("tiles001.art", unread);
    art.start();
    Editor& ed = art.ed;
    test::give_status_line(ed);
    ASSERT_EQ(ed.archives.count, 1);
    EXPECT_FALSE(ed.archives.damaged[0]);

    EXPECT_EQ(load_archive_of_tile(ed, 256), 0);
    EXPECT_EQ(ed.archives.current, 1);
    EXPECT_TRUE(ed.archives.damaged[1]);
    EXPECT_TRUE(ed.archives.unread[1]);
    report_damaged_archive(ed);
    EXPECT_EQ(test::status_line_pixels(ed),
              test::status_line_showing(ed, "Unread file tiles001.art"));

    ed.current_tile = 256;
    fill_edit_buffer(ed, 256);
    ed.edit.width  = 2;
    ed.edit.height = 2;
    ed.edit.state  = EditState::edited;
    art.platform.push_text("y");
    ASSERT_EQ(store_edit_buffer(ed, 256), 0);
    EXPECT_EQ(save_current_archive(ed), -1);
    EXPECT_TRUE(ed.archive_changed);
    EXPECT_EQ(art.read("tiles001.art"), unread);
    // Leaving it drops the change, as its status line warned; the file stays.
    EXPECT_EQ(load_archive_of_tile(ed, 0), 0);
    EXPECT_EQ(art.read("tiles001.art"), unread);
    EXPECT_EQ(test::list_files(art.dir.path()), std::vector<std::string>{"tiles001.art"});
}

// -------------------------------------------- bytes after the pixel area

TEST(ArchiveSave, BytesAfterThePixelAreaFollowTheNewOne) {
    Art art;
    std::vector<uint8_t> after(100000);
    for (size_t i = 0; i < after.size(); ++i) {
        after[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    const ArchiveTile first = patterned_tile(3, 5, 10);
    const ArchiveTile next  = patterned_tile(2, 4, 90);
    test::Bytes file;
    file.append(archive_bytes(0, 3, 2, {{0, first}, {1, next}})).append(after);
    art.write("tiles000.art", file.data);
    art.start();
    Editor& ed = art.ed;
    EXPECT_FALSE(ed.archives.damaged[0]);

    // Tile 0 grows to 4 by 5, so the pixel area after it moves.
    ed.edit.width    = 4;
    ed.edit.height   = 5;
    ed.edit.at(3, 4) = 77;
    ed.edit.state    = EditState::edited;
    art.platform.push_text("y");
    ASSERT_EQ(store_edit_buffer(ed, 0), 0);
    ASSERT_EQ(save_current_archive(ed), 0);

    ArchiveTile grown = first;
    grown.width       = 4;
    grown.columns.insert(grown.columns.end(), {255, 255, 255, 255, 77});
    test::Bytes expected;
    expected.append(archive_bytes(0, 3, 2, {{0, grown}, {1, next}})).append(after);
    EXPECT_EQ(art.read("tiles000.art"), expected.data);
}

TEST(ArchiveSave, EachArchiveKeepsItsOwnTrailingBytes) {
    // Archive 1 has none: what the others hold after their pixels must not
    // follow its pixels.
    Art art;
    test::Bytes zero_file;
    zero_file.append(archive_bytes(0, 3, 1, {{0, patterned_tile(2, 2, 1)}})).text("after zero");
    const auto one_file = archive_bytes(4, 7, 1, {{4, patterned_tile(3, 1, 2)}});
    test::Bytes two_file;
    two_file.append(archive_bytes(8, 9, 1, {{9, patterned_tile(1, 2, 3)}})).text("two");
    art.write("tiles000.art", zero_file.data);
    art.write("tiles001.art", one_file);
    art.write("tiles002.art", two_file.data);
    art.start();
    Editor& ed = art.ed;
    for (int tile : {0, 4, 8, 5, 1}) {
        SCOPED_TRACE(tile);
        load_archive_of_tile(ed, tile);
        fill_edit_buffer(ed, tile);
        ed.edit.width    = 1;
        ed.edit.height   = 1;
        ed.edit.at(0, 0) = static_cast<uint8_t>(tile + 20);
        ed.edit.state    = EditState::edited;
        art.platform.push_text("y");
        ASSERT_EQ(store_edit_buffer(ed, tile), 0);
    }
    ASSERT_EQ(save_current_archive(ed), 0);
    // Tile 9, 1 by 2, sets every tile count word written after archive 2 was
    // read: each archive is written again after that.
    const auto one_pixel = [](int tile) {
        return ArchiveTile{1, 1, 0, {static_cast<uint8_t>(tile + 20)}};
    };
    test::Bytes zero;
    zero.append(archive_bytes(0, 3, 10, {{0, one_pixel(0)}, {1, one_pixel(1)}})).text("after zero");
    test::Bytes two;
    two.append(archive_bytes(8, 9, 10, {{8, one_pixel(8)}, {9, patterned_tile(1, 2, 3)}}))
        .text("two");
    EXPECT_EQ(art.read("tiles000.art"), zero.data);
    EXPECT_EQ(art.read("tiles001.art"),
              archive_bytes(4, 7, 10, {{4, one_pixel(4)}, {5, one_pixel(5)}}));
    EXPECT_EQ(art.read("tiles002.art"), two.data);
}

// AddressSanitizer ends the program when an allocation fails, where a plain
// build throws std::bad_alloc.
#if defined(__SANITIZE_ADDRESS__)
#define TESSERY_TESTS_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSERY_TESTS_ADDRESS_SANITIZER
#endif
#endif

// While it lives, the process can map no more than `bytes` of address
// space (or the hard limit, when that is lower).
class AddressSpaceLimit {
  public:
    explicit AddressSpaceLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_AS, &before_);
        struct rlimit limited = before_;
        limited.rlim_cur      = std::min(before_.rlim_max, bytes);
        ::setrlimit(RLIMIT_AS, &limited);
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &before_); }
    AddressSpaceLimit(const AddressSpaceLimit&)            = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  private:
    struct rlimit before_ = {};
};

// Archive 0 (tiles 0 to 3) and archive 1 (tiles 4 to 7), whose pixel area is
// cut short, as the given bytes; the editor started with a status line, then
// on tile 4 after tile 5 was loaded and, with `change`, edited and stored.
struct DamagedSecondArchive {
    Art art;
    std::vector<uint8_t> first  = archive_bytes(0, 3, 3, {{0, patterned_tile(3, 2, 5)}});
    std::vector<uint8_t> second = archive_bytes(4, 7, 7, {{5, patterned_tile(4, 3, 60)}});

    explicit DamagedSecondArchive(bool first_cut_too) {
        if (first_cut_too) {
            first.resize(first.size() - 1);
        }
        second.resize(second.size() - 2);
        art.write("tiles000.art", first);
        art.write("tiles001.art", second);
        art.start();
        test::give_status_line(art.ed);
        set_up_edit_screen(art.ed);
    }
    void on_tile_4_after_tile_5(bool change) {
        Editor& ed      = art.ed;
        ed.current_tile = 5;
        ASSERT_EQ(load_archive_of_tile(ed, 5), 0);
        ASSERT_TRUE(ed.archives.damaged[1]);
        fill_edit_buffer(ed, 5);
        if (change) {
            ed.edit.at(1, 1) = 77;
            ed.edit.state    = EditState::edited;
            art.platform.push_text("y");
            ASSERT_EQ(store_edit_buffer(ed, 5), 0);
        }
        ed.current_tile = 4;
        fill_edit_buffer(ed, 4);
    }
};

// Changes stored into a damaged archive go when the editor moves to a tile
// of another archive, and the status line of the new tile says so.
TEST(ArchiveDamage, LeavingADamagedArchiveWithChangesSaysTheyWereNotSaved) {
    DamagedSecondArchive d(false);
    Editor& ed = d.art.ed;
    struct Case {
        const char* what;
        bool changed;
        const char* said; // on the status line of tile 3
    };
    for (const Case& c :
         {Case{"stored", true, "Not saved: tiles001.art"}, Case{"untouched", false, ""}}) {
        SCOPED_TRACE(c.what);
        d.on_tile_4_after_tile_5(c.changed);
        previous_tile(ed);
        EXPECT_EQ(ed.current_tile, 3);
        EXPECT_EQ(ed.archives.current, 0);
        EXPECT_EQ(test::status_line_pixels(ed), test::status_showing(c.said));
        EXPECT_EQ(d.art.read("tiles001.art"), d.second);
    }
}

// Leaving a damaged archive with changes for another found damaged as it is
// read: the dropped changes are said first, for long enough to be read, and
// the damage of the archive arrived in has the last word.
TEST(ArchiveDamage, DroppedChangesAreSaidBeforeTheDamageOfTheArchiveArrivedIn) {
    DamagedSecondArchive d(true);
    Editor& ed = d.art.ed;
    d.on_tile_4_after_tile_5(true);
    const int waits_before = d.art.platform.retrace_waits();
    previous_tile(ed);
    EXPECT_EQ(ed.current_tile, 3);
    EXPECT_TRUE(ed.archives.damaged[0]);
    EXPECT_GE(d.art.platform.retrace_waits() - waits_before, 70);
    EXPECT_EQ(test::status_line_pixels(ed), test::status_showing("Damaged file tiles000.art"));
    EXPECT_EQ(d.art.read("tiles000.art"), d.first);
    EXPECT_EQ(d.art.read("tiles001.art"), d.second);
}

// Bytes after the pixel area far beyond any memory: a sparse file of 1 TiB,
// with the address space held below that so that no system's overcommit
// lets the allocation through. The archive is loaded and shown, said to be
// damaged, and never written over.
TEST(ArchiveDamage, BytesAfterThePixelAreaThatCannotBeHeldInMemory) {
#ifdef TESSERY_TESTS_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer ends the program when an allocation fails";
#endif
    constexpr off_t k_file_bytes = off_t{1} << 40;
    Art art;
    art.write("tiles000.art", archive_bytes(0, 3, 1, {{0, patterned_tile(3, 2, 5)}}));
    const ArchiveTile tile = patterned_tile(4, 3, 60);
    const auto bytes       = archive_bytes(4, 7, 5, {{5, tile}});
    art.write("tiles001.art", bytes);
    if (::truncate((art.dir / "tiles001.art").c_str(), k_file_bytes) != 0) {
        GTEST_SKIP() << "the file system cannot hold a sparse file of 1 TiB";
    }
    art.start();
    Editor& ed = art.ed;
    test::give_status_line(ed);

    {
        const AddressSpaceLimit limit(k_file_bytes / 2);
        EXPECT_EQ(load_archive_of_tile(ed, 5), 0);
    }
    EXPECT_EQ(ed.archives.current, 1);
    EXPECT_TRUE(ed.archives.damaged[1]);
    EXPECT_TRUE(ed.archives.trailing.empty());
    EXPECT_EQ(test::status_line_pixels(ed), test::status_showing("Damaged file tiles001.art"));
    fill_edit_buffer(ed, 5);
    ASSERT_EQ(ed.edit.width, 4);
    ASSERT_EQ(ed.edit.height, 3);
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(ed.edit.at(x, y), tile.columns[static_cast<size_t>(x) * 3 + y])
                << x << "," << y;
        }
    }

    ed.edit.at(1, 1) = 77;
    ed.edit.state    = EditState::edited;
    art.platform.push_text("y");
    ASSERT_EQ(store_edit_buffer(ed, 5), 0);
    EXPECT_EQ(save_current_archive(ed), -1);
    EXPECT_EQ(std::filesystem::file_size(art.dir / "tiles001.art"),
              static_cast<uintmax_t>(k_file_bytes));
    std::vector<uint8_t> start(bytes.size());
    {
        std::ifstream in(art.dir / "tiles001.art", std::ios::binary);
        in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    }
    EXPECT_EQ(start, bytes);
}

// --------------------------------------- an archive too large for the pool

TEST(ArchivePool, MovingIntoAnArchiveThatDoesNotFitIsRefused) {
    // 1 MB and 4 KB: a pool of 528 KB and a tile memory of 512 KB. Archive
    // 1's pixels need a little more than both together.
    Art art;
    art.write("tiles000.art", archive_bytes(0, 3, 1, {{0, patterned_tile(3, 2, 5)}}));
    const auto big = archive_bytes(4, 7, 1,
                                   {{4, patterned_tile(1024, 512, 3)},
                                    {5, patterned_tile(1024, 512, 4)},
                                    {6, patterned_tile(1024, 4, 5)},
                                    {7, patterned_tile(1, 1, 6)}});
    art.write("tiles001.art", big);
    art.start(1048576 + 4096);
    Editor& ed         = art.ed;
    ed.archive_changed = true;
    const size_t used  = ed.pool.used;

    EXPECT_EQ(load_archive_of_tile(ed, 5), k_archive_kept);
    EXPECT_EQ(ed.archives.refusal, "tiles001.art does not fit");
    EXPECT_EQ(ed.archives.current, 0);
    EXPECT_TRUE(ed.archive_changed) << "the archive stays, with its changes";
    EXPECT_EQ(ed.pool.used, used);
    EXPECT_TRUE(ed.pool.has_tile_memory) << "nothing is given up for a load that is refused";
    EXPECT_EQ(ed.tiles.width[4], 0);
    EXPECT_EQ(ed.tiles.width[0], 3);
    EXPECT_EQ(art.read("tiles001.art"), big);
}

// ------------------------------------------------------ through --script

// Shots of the edit view: the art set's palette and font beside the
// archives, so that the status line can be read back.
void write_art_set(const std::filesystem::path& dir) {
    test::write_file(dir / "palette.dm1", test::interface_palette());
    test::write_file(dir / "tables.dm1", test::art_font_tables());
}

void make_entry(const std::filesystem::path& at, const std::string& kind) {
    if (kind == "directory") {
        std::filesystem::create_directory(at);
    } else if (kind == "FIFO") {
        ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    } else if (kind == "dangling link") {
        std::filesystem::create_symlink("nowhere.art", at);
    }
}

TEST(ArchiveScenario, AnArchiveAfterAGapIsNeverWritten) {
    struct Case {
        std::string tiles000; // "file", "missing", or an entry of another kind
        std::string goes;     // the keys that reach the archive after the gap
        std::string unread;   // its name
    };
    const Case cases[] = {
        {"missing", "\"g256\" Enter", "tiles001.art"},
        {"directory", "\"g256\" Enter", "tiles001.art"},
        {"FIFO", "\"g256\" Enter", "tiles001.art"},
        {"dangling link", "\"g256\" Enter", "tiles001.art"},
        // tiles001.art missing: 256 goes into a new archive of that name,
        // 512 into one named like the file after the gap.
        {"file", "\"g256\" Enter \"g512\" Enter", "tiles002.art"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles000 + ", " + c.unread);
        test::TempDir dir;
        write_art_set(dir.path());
        const auto zero = archive_bytes(0, 255, 1, {{0, patterned_tile(4, 4, 1)}});
        if (c.tiles000 == "file") {
            test::write_file(dir / "tiles000.art", zero);
        } else {
            make_entry(dir / "tiles000.art", c.tiles000);
        }
        const int first  = c.unread == "tiles001.art" ? 256 : 512;
        const auto after = archive_bytes(
            first, first + 255, first + 1,
            {{first, patterned_tile(16, 8, 60)}, {first + 1, patterned_tile(5, 5, 70)}});
        test::write_file(dir / c.unread, after);
        const std::vector<std::string> before = test::list_files(dir.path());

        // Go there, make the tile 32 by 32 and quit, keeping the tile; the
        // save is refused, and quitting again quits.
        test::TempDir shots;
        auto r = test::run_script(dir.path(),
                                  "Space " + c.goes + " shot:there Alt-2 Esc \"y\" \"y\" Esc \"y\"",
                                  {"--shots", shots.str()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(test::read_file(dir / c.unread), after);
        EXPECT_EQ(test::list_files(dir.path()), before);
        if (c.tiles000 == "file") {
            EXPECT_EQ(test::read_file(dir / "tiles000.art"), zero);
        }
        EXPECT_EQ(test::shot_status_line(test::read_shot(shots / "there.png")),
                  test::art_status_line_of("Unread file " + c.unread));
    }
}

// One bad header leaves the archives after it as they are: tile 600 of the
// intact tiles002.art is edited and saved into it.
TEST(ArchiveScenario, AnIntactArchiveAfterADamagedOneIsEditedAndSaved) {
    for (const int32_t damaged_last : {100, 70000}) {
        SCOPED_TRACE(damaged_last);
        test::TempDir dir;
        write_art_set(dir.path());
        const auto zero        = archive_bytes(0, 255, 1, {{0, patterned_tile(3, 2, 30)}});
        const auto damaged     = misnumbered_archive(256, damaged_last);
        const ArchiveTile tile = patterned_tile(40, 40, 3);
        test::write_file(dir / "tiles000.art", zero);
        test::write_file(dir / "tiles001.art", damaged);
        test::write_file(dir / "tiles002.art", archive_bytes(512, 767, 513, {{600, tile}}));

        // Go to tile 600, make it 32 by 32 and quit, keeping the tile.
        auto r =
            test::run_script(dir.path(), "Space \"g600\" Enter shot:there Alt-2 Esc \"y\" \"y\"");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(test::shot_status_line(test::read_shot(dir / "shots" / "there.png")),
                  test::art_status_line_of(""));
        ArchiveTile cut{32, 32, 0, {}};
        for (int x = 0; x < 32; ++x) {
            for (int y = 0; y < 32; ++y) {
                cut.columns.push_back(tile.columns[static_cast<size_t>(x) * 40 + y]);
            }
        }
        EXPECT_EQ(test::read_file(dir / "tiles002.art"),
                  archive_bytes(512, 767, 601, {{600, cut}}));
        EXPECT_EQ(test::read_file(dir / "tiles000.art"), zero);
        EXPECT_EQ(test::read_file(dir / "tiles001.art"), damaged);
    }
}

TEST(ArchiveScenario, BytesAfterThePixelAreaAreWrittenBackInEachArchive) {
    test::TempDir dir;
    std::vector<uint8_t> after_zero(100000);
    for (size_t i = 0; i < after_zero.size(); ++i) {
        after_zero[i] = static_cast<uint8_t>(i * 13 + i / 509);
    }
    const std::vector<uint8_t> after_one = {9, 8, 7, 6, 5};
    const ArchiveTile zero               = patterned_tile(5, 3, 40);
    const ArchiveTile one                = patterned_tile(2, 6, 80);
    test::write_file(
        dir / "tiles000.art",
        test::Bytes().append(archive_bytes(0, 255, 1, {{0, zero}})).append(after_zero).data);
    test::write_file(
        dir / "tiles001.art",
        test::Bytes().append(archive_bytes(256, 511, 257, {{256, one}})).append(after_one).data);

    // Tile 0 and tile 256 each become 32 by 32; the goto stores tile 0.
    auto r = test::run_script(dir.path(), "Space Alt-2 \"g256\" Enter \"y\" Alt-2 Esc \"y\" \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;

    // What the tiles held stays at their top-left; the rest is transparent.
    const auto grown = [](const ArchiveTile& t) {
        ArchiveTile g{32, 32, t.attribute, std::vector<uint8_t>(32 * 32, 255)};
        for (int x = 0; x < t.width; ++x) {
            for (int y = 0; y < t.height; ++y) {
                g.columns[static_cast<size_t>(x) * 32 + y] =
                    t.columns[static_cast<size_t>(x) * t.height + y];
            }
        }
        return g;
    };
    EXPECT_EQ(
        test::read_file(dir / "tiles000.art"),
        test::Bytes().append(archive_bytes(0, 255, 1, {{0, grown(zero)}})).append(after_zero).data);
    EXPECT_EQ(test::read_file(dir / "tiles001.art"),
              test::Bytes()
                  .append(archive_bytes(256, 511, 257, {{256, grown(one)}}))
                  .append(after_one)
                  .data);
}

// 32 tiles of 1024 by 512 and one of a pixel: one byte more than the 16 MiB
// the largest pool holds.
std::vector<uint8_t> archive_beyond_the_pool(int first) {
    std::map<int, ArchiveTile> tiles;
    for (int t = 0; t < 32; ++t) {
        tiles[first + t] = patterned_tile(1024, 512, static_cast<uint8_t>(t));
    }
    tiles[first + 32] = patterned_tile(1, 1, 32);
    return archive_bytes(first, first + 255, first + 32, tiles);
}

TEST(ArchiveScenario, AnArchiveTooLargeForThePoolIsRefusedAndEditingGoesOn) {
    test::TempDir dir;
    write_art_set(dir.path());
    const ArchiveTile zero = patterned_tile(3, 2, 30);
    test::write_file(dir / "tiles000.art", archive_bytes(0, 255, 1, {{0, zero}}));
    const auto big = archive_beyond_the_pool(256);
    test::write_file(dir / "tiles001.art", big);

    // The goto is refused: the editor stays on tile 0, which then becomes
    // 32 by 32 and is saved at the quit.
    auto r =
        test::run_script(dir.path(), "Space \"g300\" Enter shot:refused Alt-2 Esc \"y\" \"y\"");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Not enough memory to fit artwork data."), std::string::npos);
    EXPECT_EQ(test::shot_status_line(test::read_shot(dir / "shots" / "refused.png")),
              test::art_status_line_of("tiles001.art does not fit"));
    ArchiveTile grown{32, 32, 0, std::vector<uint8_t>(32 * 32, 255)};
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 2; ++y) {
            grown.columns[static_cast<size_t>(x) * 32 + y] =
                zero.columns[static_cast<size_t>(x) * 2 + y];
        }
    }
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), archive_bytes(0, 255, 1, {{0, grown}}));
    EXPECT_EQ(test::read_file(dir / "tiles001.art"), big);
}

TEST(ArchiveScenario, AnArchiveTooLargeForThePoolAtStartUpEndsWithStatusOne) {
    test::TempDir dir;
    const auto big = archive_beyond_the_pool(0);
    test::write_file(dir / "tiles000.art", big);
    auto r = test::run_script(dir.path(), "Space Esc \"y\"");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("Not enough memory to fit artwork data.\n"), std::string::npos);
    EXPECT_NE(r.err.find("tessery: tiles000.art holds 16777217 bytes of pixels"),
              std::string::npos);
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), big);
    EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"tiles000.art"});
}

} // namespace
