// The browser's moves: swap, range swap, insert, delete, emptying in place,
// the pay mark and the mass deletion. Each is checked against a model of the
// archive (a list of tiles rearranged the obvious way): pixels in the pool,
// sizes, attribute words, names, origins, the pool's layout, the archive file
// written at once, and, when that save fails, memory as it was before.

#include "archive/map_renumbering.h"
#include "archive/tile_archive.h"
#include "browser/tile_moves.h"
#include "platform/headless_platform.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace tessery;
using test::Bytes;

namespace {

// Everything a tile carries.
struct ModelTile {
    int width          = 0;
    int height         = 0;
    uint32_t attribute = 0;
    std::vector<uint8_t> pixels; // column by column
    std::string name;
    int origin                              = 0;
    bool operator==(const ModelTile&) const = default;
};

// Tile t of the fixture: sizes that differ from tile to tile (every fourth
// tile empty), pixels that differ from pixel to pixel and tile to tile.
ModelTile fixture_tile(int t) {
    ModelTile m;
    m.origin = t;
    if (t % 4 == 3) {
        return m;
    }
    m.width     = 1 + t % 5;
    m.height    = 2 + t % 3;
    m.attribute = 0x01020300u * static_cast<uint32_t>(t + 1) + static_cast<uint32_t>(t);
    for (int x = 0; x < m.width; ++x) {
        for (int y = 0; y < m.height; ++y) {
            m.pixels.push_back(static_cast<uint8_t>(t * 11 + x * 5 + y * 3 + 1));
        }
    }
    m.name = "TILE" + std::to_string(t);
    return m;
}

std::vector<uint8_t> archive_bytes(int first, int32_t count_word,
                                   const std::vector<ModelTile>& tiles) {
    Bytes b;
    b.i32(1).i32(count_word).i32(first).i32(first + static_cast<int>(tiles.size()) - 1);
    for (const auto& t : tiles) {
        b.i16(static_cast<int16_t>(t.width));
    }
    for (const auto& t : tiles) {
        b.i16(static_cast<int16_t>(t.height));
    }
    for (const auto& t : tiles) {
        b.u32(t.attribute);
    }
    for (const auto& t : tiles) {
        b.append(t.pixels);
    }
    return b.data;
}

// Two archives: tiles 0 to 15 and 16 to 31. The editor starts on archive 0
// with the names of the model in its tables.
struct MovesFixture : testing::Test {
    test::TempDir dir;
    HeadlessPlatform platform;
    std::unique_ptr<Editor> editor;
    std::vector<ModelTile> model;
    int archive_size = 16;
    // The archives loaded so far, whose sizes the tile count word sees.
    std::vector<int> loaded = {0};

    void SetUp() override { start(2, 16); }

    void start(int archives, int size) {
        archive_size = size;
        model.clear();
        for (int t = 0; t < archives * size; ++t) {
            model.push_back(fixture_tile(t));
        }
        for (int a = 0; a < archives; ++a) {
            test::write_file(dir / archive_name(a), archive_bytes(a * size, 1, slice(a)));
        }
        platform.set_largest_block(4 * 1048576);
        editor    = std::make_unique<Editor>(platform, dir.str());
        Editor& e = ed();
        ASSERT_TRUE(size_tile_pool(e));
        clear_tile_tables(e);
        for (size_t t = 0; t < model.size(); ++t) {
            std::strncpy(e.tiles.name[t].data(), model[t].name.c_str(), 16);
        }
        scan_archives(e);
        load_archive_of_tile(e, 0);
    }

    Editor& ed() { return *editor; }
    static std::string archive_name(int a) { return "tiles00" + std::to_string(a) + ".art"; }
    std::vector<ModelTile> slice(int a) const {
        return {model.begin() + a * archive_size, model.begin() + (a + 1) * archive_size};
    }

    // What the editor holds for tile t.
    ModelTile held(int t) {
        Editor& e = ed();
        ModelTile m;
        m.width     = e.tiles.width[t];
        m.height    = e.tiles.height[t];
        m.attribute = e.tiles.attribute[t];
        m.name      = std::string(e.tiles.name[t].data());
        m.origin    = e.tiles.origin[t];
        const size_t bytes =
            m.width > 0 && m.height > 0 ? static_cast<size_t>(m.width) * m.height : 0;
        const uint8_t* start = e.pool.start() + e.tiles.pixel_position[t];
        m.pixels.assign(start, start + bytes);
        return m;
    }

    // The current archive agrees with the model, its pool is laid out
    // without gaps, and the whole model's names and origins are in the
    // tables.
    void expect_holds_model() {
        Editor& e       = ed();
        const int a     = e.archives.current;
        uint32_t offset = 0;
        for (int t = e.archives.first[a]; t <= e.archives.last[a]; ++t) {
            EXPECT_EQ(e.tiles.pixel_position[t], offset) << "tile " << t;
            EXPECT_EQ(held(t), model[t]) << "tile " << t;
            offset += static_cast<uint32_t>(model[t].pixels.size());
        }
        EXPECT_EQ(e.pool.used, offset);
        for (size_t t = 0; t < model.size(); ++t) {
            EXPECT_EQ(std::string(e.tiles.name[t].data()), model[t].name) << t;
            EXPECT_EQ(e.tiles.origin[t], model[t].origin) << t;
        }
    }

    // The tile count word: one more than the highest tile of the archives
    // loaded so far that is 2 pixels wide or high.
    int32_t count_word() const {
        for (int t = static_cast<int>(model.size()) - 1; t >= 0; --t) {
            const bool seen =
                std::find(loaded.begin(), loaded.end(), t / archive_size) != loaded.end();
            if (seen && (model[t].width >= 2 || model[t].height >= 2)) {
                return t + 1;
            }
        }
        return 1;
    }
    void expect_archive_written(int a) {
        EXPECT_EQ(test::read_file(dir / archive_name(a)),
                  archive_bytes(a * archive_size, count_word(), slice(a)));
    }

    // Makes every save of archive 0 fail: its name is taken by a directory.
    void block_saves() {
        std::filesystem::rename(dir / archive_name(0), dir / "kept");
        std::filesystem::create_directory(dir / archive_name(0));
    }
    std::vector<uint8_t> pool_bytes() {
        return {ed().pool.start(), ed().pool.start() + ed().pool.used};
    }
};

TEST_F(MovesFixture, SwapExchangesEverythingATileCarries) {
    // Both orders of sizes: the lower tile larger, and the higher one.
    struct Case {
        int p, q;
    };
    for (const Case c : {Case{4, 9}, Case{9, 4}, Case{1, 13}, Case{2, 3}, Case{0, 15}}) {
        SCOPED_TRACE(testing::Message() << c.p << " with " << c.q);
        ed().tiles.use_count[c.p] = 5;
        EXPECT_EQ(swap_tiles(ed(), c.p, c.q), MoveOutcome::moved);
        std::swap(model[c.p], model[c.q]);
        expect_holds_model();
        EXPECT_EQ(ed().tiles.use_count[c.p], 5);
        EXPECT_EQ(ed().tiles.use_count[c.q], 0);
        EXPECT_TRUE(ed().names_changed);
        EXPECT_FALSE(ed().archive_changed);
        EXPECT_FALSE(ed().header_refresh);
        expect_archive_written(0);
        ed().tiles.use_count[c.p] = 0;
    }
}

TEST_F(MovesFixture, SwappingTwiceRestoresTheArchive) {
    const std::vector<uint8_t> pool = pool_bytes();
    const auto before               = std::vector<ModelTile>(model);
    EXPECT_EQ(swap_tiles(ed(), 5, 12), MoveOutcome::moved);
    EXPECT_NE(pool_bytes(), pool);
    EXPECT_EQ(swap_tiles(ed(), 12, 5), MoveOutcome::moved);
    EXPECT_EQ(pool_bytes(), pool);
    expect_holds_model();
    EXPECT_FALSE(tiles_moved(ed().tiles));
    expect_archive_written(0);
}

TEST_F(MovesFixture, SwapSoundsWhilePixelsMove) {
    EXPECT_EQ(swap_tiles(ed(), 1, 2), MoveOutcome::moved);
    const Speaker& s = platform.speaker();
    EXPECT_EQ(s.divisor(), 0x1010u);
    EXPECT_FALSE(s.sounding());
}

TEST_F(MovesFixture, SwapWithItselfOrAcrossArchivesChangesNothing) {
    const auto file = test::read_file(dir / archive_name(0));
    EXPECT_EQ(swap_tiles(ed(), 6, 6), MoveOutcome::unchanged);
    EXPECT_EQ(swap_tiles(ed(), 6, 20), MoveOutcome::two_archives);
    EXPECT_EQ(swap_tiles(ed(), 20, 6), MoveOutcome::two_archives);
    EXPECT_EQ(ed().archives.current, 0);
    expect_holds_model();
    EXPECT_FALSE(ed().names_changed);
    EXPECT_EQ(test::read_file(dir / archive_name(0)), file);
}

TEST_F(MovesFixture, SwapInAnotherArchiveLoadsIt) {
    EXPECT_EQ(swap_tiles(ed(), 30, 17), MoveOutcome::moved);
    EXPECT_EQ(ed().archives.current, 1);
    loaded.push_back(1);
    std::swap(model[17], model[30]);
    expect_holds_model();
    expect_archive_written(1);
}

// The range swap is a sequence of swaps; the model does the same swaps.
TEST_F(MovesFixture, RangeSwapIsTheSequenceOfSwaps) {
    struct Case {
        int first, second, d;
    };
    for (const Case c : {Case{10, 12, 1}, Case{2, 0, 8}, Case{1, 4, 3}, Case{4, 1, 2},
                         Case{0, 15, 0}, Case{5, 5, 9}}) {
        SCOPED_TRACE(testing::Message() << c.first << "-" << c.second << " at " << c.d);
        const int lo = std::min(c.first, c.second);
        const int n  = std::max(c.first, c.second) - lo;
        for (int k = 0; k <= n; ++k) {
            std::swap(model[lo + k], model[c.d + k]);
        }
        const MoveOutcome outcome = swap_ranges(ed(), c.first, c.second, c.d);
        EXPECT_EQ(outcome, lo == c.d ? MoveOutcome::unchanged : MoveOutcome::moved);
        expect_holds_model();
        expect_archive_written(0);
    }
}

TEST_F(MovesFixture, RangeSwapStaysInsideOneArchiveAndTheTileNumbers) {
    const auto file = test::read_file(dir / archive_name(0));
    EXPECT_EQ(swap_ranges(ed(), 14, 17, 2), MoveOutcome::two_archives);
    EXPECT_EQ(swap_ranges(ed(), 0, 2, 14), MoveOutcome::two_archives);
    EXPECT_EQ(swap_ranges(ed(), 0, 2, 6142), MoveOutcome::past_last_tile);
    EXPECT_EQ(ed().archives.current, 0);
    expect_holds_model();
    EXPECT_EQ(test::read_file(dir / archive_name(0)), file);
}

TEST_F(MovesFixture, InsertMovesTheRestOfTheArchiveUp) {
    for (const int d : {5, 15, 0}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(insert_tile(ed(), d), MoveOutcome::moved);
        // The archive's last tile is lost; d is empty but keeps its origin.
        const int origin = model[d].origin;
        model.erase(model.begin() + 15);
        model.insert(model.begin() + d, ModelTile{});
        model[d].origin = origin;
        expect_holds_model();
        EXPECT_TRUE(ed().names_changed);
        EXPECT_FALSE(ed().archive_changed);
        expect_archive_written(0);
    }
}

TEST_F(MovesFixture, InsertRewritesTheOtherArchivesHeader) {
    // Tile 14 moves up to 15, the highest tile of two pixels or more: the
    // tile count word becomes 16, and archive 1's header takes it too.
    const auto other = test::read_file(dir / archive_name(1));
    EXPECT_EQ(insert_tile(ed(), 0), MoveOutcome::moved);
    EXPECT_FALSE(ed().header_refresh);
    auto expected = other;
    expected[4]   = 16;
    EXPECT_EQ(test::read_file(dir / archive_name(1)), expected);
}

TEST_F(MovesFixture, InsertAtFiveMapsTheOldFiveToSix) {
    EXPECT_EQ(insert_tile(ed(), 5), MoveOutcome::moved);
    EXPECT_EQ(ed().tiles.origin[5], 5);
    EXPECT_EQ(ed().tiles.origin[6], 5);
    EXPECT_EQ(std::string(ed().tiles.name[6].data()), "TILE5");
    EXPECT_EQ(std::string(ed().tiles.name[5].data()), "");
    const RenumberingTable table = renumbering_table(ed().tiles);
    EXPECT_EQ(table[5], 6);
    EXPECT_EQ(table[14], 15);
    EXPECT_EQ(table[15], k_no_new_number);
    EXPECT_EQ(table[16], 16);
}

TEST_F(MovesFixture, DeleteMovesTheRestOfTheArchiveDown) {
    for (const int d : {5, 15, 0}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(delete_tile(ed(), d), MoveOutcome::moved);
        // The emptied last tile takes the origin of the tile after it.
        model.erase(model.begin() + d);
        model.insert(model.begin() + 15, ModelTile{});
        model[15].origin = model[16].origin;
        expect_holds_model();
        EXPECT_TRUE(ed().names_changed);
        expect_archive_written(0);
    }
    // That origin is tile 16's too, and the higher tile wins.
    const RenumberingTable table = renumbering_table(ed().tiles);
    EXPECT_EQ(table[16], 16);
    EXPECT_EQ(table[6], 4);
    EXPECT_EQ(table[0], k_no_new_number);
}

// The undo histories of the edit view are kept by tile number: each goes
// with its tile, and the history of a tile a move drops goes with it. Each
// tile of archive 0 and the first of archive 1 get a history of one step,
// marked with the tile's number.
TEST_F(MovesFixture, EachUndoHistoryGoesWithItsTile) {
    UndoHistories& undo = ed().undo;
    for (const int t : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
        TileHistory& history = undo.tiles[t];
        history.digest       = 1000 + static_cast<uint64_t>(t);
        history.steps.emplace_back();
        history.steps.back().tile.pixels.resize(static_cast<size_t>(t) + 1);
        history.done = 1;
        undo.bytes += history.steps.back().bytes();
    }
    // whose[t]: the tile whose history tile t should have now, -1 for none.
    std::vector<int> whose(17);
    for (int t = 0; t < 17; ++t) {
        whose[static_cast<size_t>(t)] = t;
    }
    ASSERT_EQ(swap_tiles(ed(), 9, 2), MoveOutcome::moved);
    std::swap(whose[2], whose[9]);
    ASSERT_EQ(swap_ranges(ed(), 1, 0, 5), MoveOutcome::moved);
    std::swap(whose[0], whose[5]);
    std::swap(whose[1], whose[6]);
    ASSERT_EQ(insert_tile(ed(), 4), MoveOutcome::moved);
    whose.insert(whose.begin() + 4, -1);
    whose.erase(whose.begin() + 16);
    ASSERT_EQ(delete_tile(ed(), 1), MoveOutcome::moved);
    whose.erase(whose.begin() + 1);
    whose.insert(whose.begin() + 15, -1);
    // A move that cannot be saved is undone, and the histories stay.
    const std::vector<int> before_failed = whose;
    block_saves();
    ASSERT_EQ(swap_tiles(ed(), 3, 12), MoveOutcome::undone);
    ASSERT_EQ(insert_tile(ed(), 0), MoveOutcome::undone);
    ASSERT_EQ(whose, before_failed);

    size_t bytes = 0;
    for (int t = 0; t < 17; ++t) {
        SCOPED_TRACE(t);
        const auto found = undo.tiles.find(t);
        if (whose[static_cast<size_t>(t)] < 0) {
            EXPECT_EQ(found, undo.tiles.end());
            continue;
        }
        ASSERT_NE(found, undo.tiles.end());
        EXPECT_EQ(found->second.digest, 1000 + static_cast<uint64_t>(whose[static_cast<size_t>(t)]));
        bytes += found->second.steps.front().bytes();
    }
    EXPECT_EQ(undo.tiles.size(), 15u);
    EXPECT_EQ(undo.bytes, bytes);
}

// Each tile's record in capfil.txt goes with it, so that Alt-U never grabs
// over a tile that moved onto a recorded number; a move that is undone
// leaves the list alone, and one whose list cannot be written says so.
TEST_F(MovesFixture, CaptureRecordsGoWithTheirTiles) {
    const auto line = [](int tile, const char* picture) {
        return std::to_string(tile) + ",/pics/" + picture + ",1,2,3,4\r\n";
    };
    test::write_text(dir / "capfil.txt", line(1, "A.PCX") + line(3, "B.PCX") + line(15, "C.PCX"));
    const auto list = [&] {
        const auto bytes = test::read_file(dir / "capfil.txt");
        return std::string(bytes.begin(), bytes.end());
    };

    ASSERT_EQ(swap_tiles(ed(), 3, 1), MoveOutcome::moved);
    EXPECT_EQ(list(), line(1, "B.PCX") + line(3, "A.PCX") + line(15, "C.PCX"));
    // Insert at 2: 3 moves to 4, and 15, the archive's last tile, is lost.
    ASSERT_EQ(insert_tile(ed(), 2), MoveOutcome::moved);
    EXPECT_EQ(list(), line(1, "B.PCX") + line(4, "A.PCX"));
    // Delete 1: its record goes, 4 comes down to 3.
    ASSERT_EQ(delete_tile(ed(), 1), MoveOutcome::moved);
    EXPECT_EQ(list(), line(3, "A.PCX"));
    ASSERT_EQ(swap_ranges(ed(), 2, 3, 6), MoveOutcome::moved);
    EXPECT_EQ(list(), line(7, "A.PCX"));

    const std::string before = list();
    block_saves();
    ASSERT_EQ(swap_tiles(ed(), 7, 9), MoveOutcome::undone);
    EXPECT_EQ(list(), before);
}

TEST_F(MovesFixture, AListThatCannotBeWrittenIsSaid) {
    std::filesystem::create_directory(dir / "capfil.txt");
    EXPECT_EQ(swap_tiles(ed(), 3, 1), MoveOutcome::list_kept);
    // The move itself is made and written.
    std::swap(model[1], model[3]);
    expect_holds_model();
    expect_archive_written(0);
}

TEST_F(MovesFixture, ToggledPayMarksAreDeletedTogether) {
    EXPECT_EQ(toggle_pay_mark(ed(), 20), MoveOutcome::moved);
    EXPECT_EQ(ed().archives.current, 1);
    loaded.push_back(1);
    EXPECT_EQ(toggle_pay_mark(ed(), 2), MoveOutcome::moved);
    EXPECT_EQ(toggle_pay_mark(ed(), 9), MoveOutcome::moved);
    EXPECT_EQ(toggle_pay_mark(ed(), 9), MoveOutcome::moved);
    EXPECT_EQ(toggle_pay_mark(ed(), 3), MoveOutcome::moved);
    EXPECT_EQ(ed().tiles.attribute[2], model[2].attribute | k_pay_mark);
    EXPECT_EQ(ed().tiles.attribute[9], model[9].attribute);

    EXPECT_EQ(delete_pay_marked_tiles(ed()), MoveOutcome::moved);
    for (const int t : {2, 3, 20}) {
        model[t].width = model[t].height = 0;
        model[t].pixels.clear();
        model[t].attribute = 0;
    }
    expect_holds_model();
    EXPECT_FALSE(ed().names_changed);
    expect_archive_written(0);
    expect_archive_written(1);
}

TEST_F(MovesFixture, EmptyingInPlaceMovesNothing) {
    EXPECT_EQ(toggle_pay_mark(ed(), 6), MoveOutcome::moved);
    EXPECT_EQ(empty_tile_in_place(ed(), 6), MoveOutcome::moved);
    model[6].width = model[6].height = 0;
    model[6].pixels.clear();
    model[6].attribute = 0;
    expect_holds_model();
    EXPECT_FALSE(ed().names_changed);
    EXPECT_FALSE(tiles_moved(ed().tiles));
    expect_archive_written(0);
}

// A move whose save fails is undone: memory as before, the file as before,
// the flags as before, and the other archive's file as before (an insert or
// delete has had its header written with the move's tile count word, and
// written back).
TEST_F(MovesFixture, AMoveThatCannotBeWrittenIsUndone) {
    struct Case {
        const char* what;
        MoveOutcome (*move)(Editor&);
        bool refreshes;
    };
    const Case cases[] = {
        {"swap", [](Editor& e) { return swap_tiles(e, 2, 13); }, false},
        {"range swap", [](Editor& e) { return swap_ranges(e, 0, 4, 9); }, false},
        {"insert", [](Editor& e) { return insert_tile(e, 4); }, true},
        {"insert at the last tile", [](Editor& e) { return insert_tile(e, 15); }, true},
        {"delete", [](Editor& e) { return delete_tile(e, 1); }, true},
        {"delete the last tile", [](Editor& e) { return delete_tile(e, 15); }, true},
        {"empty in place", [](Editor& e) { return empty_tile_in_place(e, 8); }, false},
    };
    block_saves();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> pool  = pool_bytes();
        const std::vector<uint8_t> other = test::read_file(dir / archive_name(1));
        ed().header_refresh              = false;
        EXPECT_EQ(c.move(ed()), MoveOutcome::undone);
        EXPECT_EQ(pool_bytes(), pool);
        expect_holds_model();
        EXPECT_FALSE(ed().names_changed);
        EXPECT_FALSE(ed().archive_changed);
        EXPECT_FALSE(ed().header_refresh);
        EXPECT_FALSE(tiles_moved(ed().tiles));
        EXPECT_EQ(test::read_file(dir / archive_name(1)), other);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / archive_name(0)));
}

TEST_F(MovesFixture, AnArchiveThatCannotBeLeftRefusesTheMove) {
    // Archive 0 holds a change that cannot be written: no move may take the
    // pool to archive 1.
    block_saves();
    ed().archive_changed = true;
    EXPECT_EQ(swap_tiles(ed(), 17, 18), MoveOutcome::archive_kept);
    EXPECT_EQ(insert_tile(ed(), 20), MoveOutcome::archive_kept);
    EXPECT_EQ(delete_tile(ed(), 20), MoveOutcome::archive_kept);
    EXPECT_EQ(toggle_pay_mark(ed(), 20), MoveOutcome::archive_kept);
    EXPECT_EQ(ed().archives.current, 0);
    EXPECT_TRUE(ed().archive_changed);
    expect_holds_model();
}

// An archive that runs to the last tile number: deleting there leaves the
// emptied last tile an origin no tile has.
TEST(MovesAtTheEnd, DeletingAtTheLastTileOfAllGivesItNoOrigin) {
    test::TempDir dir;
    std::vector<ModelTile> model;
    for (int t = 0; t < k_tile_count; ++t) {
        model.push_back(t >= 6140 ? fixture_tile(t - 6140) : ModelTile{});
        model.back().origin = t;
    }
    test::write_file(dir / "tiles000.art", archive_bytes(0, 1, model));
    HeadlessPlatform platform;
    platform.set_largest_block(4 * 1048576);
    auto ed = std::make_unique<Editor>(platform, dir.str());
    ASSERT_TRUE(size_tile_pool(*ed));
    clear_tile_tables(*ed);
    scan_archives(*ed);
    load_archive_of_tile(*ed, 0);

    EXPECT_EQ(delete_tile(*ed, 6141), MoveOutcome::moved);
    EXPECT_EQ(ed->tiles.origin[6141], 6142);
    EXPECT_EQ(ed->tiles.origin[6142], 6143);
    EXPECT_EQ(ed->tiles.origin[6143], -1);
    EXPECT_EQ(ed->tiles.width[6143], 0);
    const RenumberingTable table = renumbering_table(ed->tiles);
    EXPECT_EQ(table[6143], 6142);
    EXPECT_EQ(table[6141], k_no_new_number);
    for (int n = 0; n < k_tile_count; ++n) {
        ASSERT_NE(table[n], 6143) << n;
    }
}

} // namespace
