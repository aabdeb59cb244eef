// PgUp, PgDn and the goto prompt.

#include "app/startup.h"
#include "archive_builder.h"
#include "browser/tile_moves.h"
#include "editor_fixture.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace tessery;

namespace {

// Runs the editor on the keys (after the notice key) up to the quit question,
// which the keys must answer.
struct Session : test::EditorFixture {
    void run(std::initializer_list<uint8_t> keys, const std::string& text = "") {
        platform.push_key(' ');
        platform.push_keys(keys);
        platform.push_text(text);
        start_up(ed, std::nullopt);
        main_loop(ed);
    }
};

TEST(Goto, DigitsAppendWithinTheTileRange) {
    struct Case {
        const char* typed;
        int from;
        int tile;
    };
    const Case cases[] = {
        {"3\r", 12, 123},  {"9999\r", 0, 999},  {"\b\b7\r", 0, 7},   {"\b\b\r", 0, 0},
        {"\b4\r", 61, 64}, {"6143\r", 0, 6143}, {"61449\r", 0, 614},
    };
    for (const Case& c : cases) {
        Session s;
        std::string keys = "g";
        if (c.from != 0) {
            keys += std::to_string(c.from) + "\rg";
            // The first prompt starts from 0: typing the number gives it.
        }
        keys += c.typed;
        keys += "\x1by";
        s.run({}, keys);
        EXPECT_EQ(s.ed.current_tile, c.tile) << c.typed << " from " << c.from;
        EXPECT_EQ(s.platform.keys_left(), 0u) << c.typed;
    }
}

TEST(Goto, EscCancelsWithoutAQuitQuestion) {
    Session s;
    // Were the Esc also a quit key, "y" would end the loop and "g5\r" would
    // be left unread.
    s.run({'g', '4', 27, 'y', 'g', '5', '\r', 27, 'y'});
    EXPECT_EQ(s.ed.current_tile, 5);
    EXPECT_EQ(s.platform.keys_left(), 0u);
}

TEST(Goto, ExtendedKeysAreNotTyped) {
    Session s;
    // Alt-N's scan code 0x31 is the code of "1".
    s.run({'g', 0, 0x31, '2', '\r', 27, 'y'});
    EXPECT_EQ(s.ed.current_tile, 2);
}

TEST(Paging, StopsAtBothEnds) {
    Session s;
    s.run({0, key::k_pgup, 27, 'y'});
    EXPECT_EQ(s.ed.current_tile, 0);

    Session t;
    t.run({'g', '6', '1', '4', '3', '\r', 0, key::k_pgdn, 0, key::k_pgup, 0, key::k_pgup, 27, 'y'});
    EXPECT_EQ(t.ed.current_tile, 6141);
}

TEST(Paging, LoadsTheArchiveOfTheNextTile) {
    Session s;
    test::write_file(s.dir / "tiles000.art",
                     test::archive_bytes(0, 1, 1, {{1, {2, 3, 7, std::vector<uint8_t>(6, 5)}}}));
    test::write_file(s.dir / "tiles001.art", test::archive_bytes(2, 2, 1, {{2, {1, 1, 9, {4}}}}));
    s.run({0, key::k_pgdn, 0, key::k_pgdn, 27, 'y'});
    EXPECT_EQ(s.ed.current_tile, 2);
    EXPECT_EQ(s.ed.archives.current, 1);
    EXPECT_EQ(s.ed.edit.width, 1);
    EXPECT_EQ(s.ed.edit.at(0, 0), 4);
    EXPECT_EQ(s.ed.tiles.attribute[1], 7u);
}

} // namespace

namespace {

TEST(Paging, StaysWhenTheArchiveCannotBeWritten) {
    test::EditorFixture f;
    const auto first = test::archive_bytes(0, 1, 1, {{1, {1, 1, 0, {5}}}});
    test::write_file(f.dir / "tiles000.art", first);
    test::write_file(f.dir / "tiles001.art", test::archive_bytes(2, 2, 1, {{2, {1, 1, 0, {4}}}}));
    f.platform.push_keys({' ', 0, key::k_pgdn, 0, key::k_alt_2});
    Editor& ed = f.ed;
    start_up(ed, std::nullopt);
    while (f.platform.keys_left() > 0) {
        main_loop_pass(ed);
    }
    ASSERT_EQ(ed.current_tile, 1);
    ASSERT_EQ(ed.edit.width, 32);

    // The archive's file cannot be replaced: PgDn stores the tile, fails to
    // write the archive and stays on the tile with its work.
    std::filesystem::rename(f.dir / "tiles000.art", f.dir / "kept.art");
    std::filesystem::create_directory(f.dir / "tiles000.art");
    test::write_file(f.dir / "tiles000.art" / "x", {1});
    f.platform.push_keys({0, key::k_pgdn, 'y'});
    while (f.platform.keys_left() > 0) {
        main_loop_pass(ed);
    }
    EXPECT_EQ(ed.current_tile, 1);
    EXPECT_EQ(ed.archives.current, 0);
    EXPECT_EQ(ed.edit.width, 32);
    EXPECT_EQ(ed.edit.state, EditState::clean);
    EXPECT_TRUE(ed.archive_changed);

    // Once it can be written, the same PgDn writes it and moves on.
    std::filesystem::remove_all(f.dir / "tiles000.art");
    std::filesystem::rename(f.dir / "kept.art", f.dir / "tiles000.art");
    f.platform.push_keys({0, key::k_pgdn});
    while (f.platform.keys_left() > 0) {
        main_loop_pass(ed);
    }
    EXPECT_EQ(ed.current_tile, 2);
    EXPECT_EQ(ed.archives.current, 1);
    const auto saved = test::read_file(f.dir / "tiles000.art");
    ASSERT_EQ(saved.size(), 16u + 16u + 32u * 32u);
    EXPECT_EQ(saved[16 + 2], 32); // tile 1's width
}

// Archive 0 may start past tile 0, and the tiles below it are in no
// archive: they are shown empty and cannot be stored or moved, and the
// editor says so when it comes to them and when it refuses.
TEST(Paging, TilesBelowTheFirstArchiveAreInNoArchive) {
    test::EditorFixture f;
    const auto archive = test::archive_bytes(3, 4, 1, {{3, {1, 1, 0, {5}}}});
    test::write_file(f.dir / "tiles000.art", archive);
    Editor& ed = f.ed;
    f.platform.push_key(' ');
    start_up(ed, std::nullopt);
    EXPECT_EQ(ed.current_tile, 0);
    EXPECT_TRUE(f.status_is("Tile 0 is in no archive"));

    f.keys({0, key::k_alt_2, 0, key::k_pgdn, 'y'});
    EXPECT_TRUE(f.status_is("Tile 0 is in no archive"));
    EXPECT_EQ(ed.current_tile, 0);
    EXPECT_EQ(ed.edit.width, 32) << "the work stays in the edit buffer";

    // The go-to prompt moves all the same, and the tile arrived at says so.
    f.keys({'g', '2', '\r', 'y'});
    EXPECT_EQ(ed.current_tile, 2);
    EXPECT_EQ(ed.edit.width, 0);
    EXPECT_TRUE(f.status_is("Tile 2 is in no archive"));
    f.keys({0, key::k_pgdn});
    EXPECT_EQ(ed.current_tile, 3);
    EXPECT_EQ(ed.edit.width, 1);
    EXPECT_TRUE(f.status_is(""));

    EXPECT_EQ(insert_tile(ed, 1), MoveOutcome::archive_kept);
    EXPECT_EQ(ed.archives.refusal, "Tile 1 is in no archive");
    EXPECT_EQ(swap_tiles(ed, 0, 3), MoveOutcome::archive_kept);
    EXPECT_EQ(ed.archives.refusal, "Tile 0 is in no archive");
    EXPECT_EQ(test::read_file(f.dir / "tiles000.art"), archive);
}

} // namespace
