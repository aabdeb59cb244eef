// The map files of the home directory: finding them, counting tile uses, the
// renumbering table built from the tile origin table, and the exit dialogue
// that rewrites every map whole.

#include "archive/map_renumbering.h"
#include "formats/map_file.h"
#include "map_fixtures.h"
#include "platform/headless_platform.h"
#include "support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace tessery;
using test::one_block_map;
using test::small_map;

namespace {

struct MapsFixture : testing::Test {
    test::TempDir dir;
    HeadlessPlatform platform;
    std::unique_ptr<Editor> editor = std::make_unique<Editor>(platform, dir.str());
    Editor& ed                     = *editor;

    MapsFixture() {
        for (int t = 0; t < k_tile_count; ++t) {
            ed.tiles.origin[t] = static_cast<int16_t>(t);
        }
    }
    void swap_origins(int p, int q) { std::swap(ed.tiles.origin[p], ed.tiles.origin[q]); }
    const std::string& out() const { return platform.stdout_text(); }
};

TEST_F(MapsFixture, MapFilesAreFoundWithoutRegardToCase) {
    test::write_file(dir / "ONE.MAP", {});
    test::write_file(dir / "two.map", {});
    test::write_file(dir / "Three.Map", {});
    test::write_file(dir / "four.mapx", {});
    test::write_file(dir / "five.map.bak", {});
    std::filesystem::create_directory(dir / "DIR.MAP");
    std::filesystem::create_directory(dir / "sub");
    test::write_file(dir / "sub" / "SIX.MAP", {});
    ed.fs.change_directory("sub");
    std::vector<std::string> names = find_map_files(ed);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ONE.MAP", "Three.Map", "two.map"}));
    EXPECT_EQ(ed.fs.current(), ed.fs.home());
}

TEST_F(MapsFixture, UseCountsAddUpOverEveryMap) {
    test::write_file(dir / "A.MAP", small_map(10, 20, 10, 30, 40));
    test::write_file(dir / "b.map", one_block_map(10, 40, 50));
    test::write_file(dir / "C.MAP", {9, 9, 9, 9, 9, 9});
    ed.tiles.use_count.fill(77);
    count_tile_uses(ed);
    EXPECT_EQ(ed.tiles.use_count[10], 2 + 4095);
    EXPECT_EQ(ed.tiles.use_count[20], 1);
    EXPECT_EQ(ed.tiles.use_count[30], 1);
    EXPECT_EQ(ed.tiles.use_count[40], 2);
    EXPECT_EQ(ed.tiles.use_count[50], 1);
    EXPECT_EQ(ed.tiles.use_count[0], 0);
    EXPECT_EQ(ed.tiles.use_count[6143], 0);
}

TEST_F(MapsFixture, AMapReachedByTwoNamesIsCountedOnce) {
    // LINK.MAP and HARD.MAP are A.MAP under other names; COPY.MAP holds the
    // same bytes but is a map of its own.
    const auto map = small_map(10, 20, 10, 30, 40);
    test::write_file(dir / "A.MAP", map);
    std::filesystem::create_symlink("A.MAP", dir / "LINK.MAP");
    std::filesystem::create_hard_link(dir / "A.MAP", dir / "HARD.MAP");
    test::write_file(dir / "COPY.MAP", map);
    count_tile_uses(ed);
    EXPECT_EQ(ed.tiles.use_count[10], 4);
    EXPECT_EQ(ed.tiles.use_count[20], 2);
    EXPECT_EQ(ed.tiles.use_count[30], 2);
    EXPECT_EQ(ed.tiles.use_count[40], 2);
    EXPECT_EQ(ed.tiles.use_count[0], 0);
}

TEST(RenumberingTable, FollowsSwapsInsertionsAndDeletions) {
    TileTables tiles;
    auto identity = [&] {
        for (int t = 0; t < k_tile_count; ++t) {
            tiles.origin[t] = static_cast<int16_t>(t);
        }
    };
    identity();
    EXPECT_FALSE(tiles_moved(tiles));
    RenumberingTable table = renumbering_table(tiles);
    for (int t = 0; t < k_tile_count; ++t) {
        ASSERT_EQ(table[t], t);
    }

    std::swap(tiles.origin[10], tiles.origin[20]);
    EXPECT_TRUE(tiles_moved(tiles));
    table = renumbering_table(tiles);
    EXPECT_EQ(table[10], 20);
    EXPECT_EQ(table[20], 10);
    EXPECT_EQ(table[11], 11);

    // An insertion at 5 in an archive of 0 to 255: origins 5 to 254 move
    // up one place and 5 stays, so it is there twice; the higher wins.
    // 255 is carried by no tile any longer.
    identity();
    for (int t = 255; t > 5; --t) {
        tiles.origin[t] = tiles.origin[t - 1];
    }
    table = renumbering_table(tiles);
    EXPECT_EQ(table[4], 4);
    EXPECT_EQ(table[5], 6);
    EXPECT_EQ(table[254], 255);
    EXPECT_EQ(table[255], k_no_new_number);
    EXPECT_EQ(table[256], 256);

    // A deletion at 7 in an archive of 0 to 255: origins 8 to 255 move down
    // one place and tile 255 takes the origin of the tile after it, 256,
    // which tile 256 itself carries and wins. 7 is carried no longer.
    identity();
    for (int t = 7; t < 255; ++t) {
        tiles.origin[t] = tiles.origin[t + 1];
    }
    tiles.origin[255] = tiles.origin[256];
    table             = renumbering_table(tiles);
    EXPECT_EQ(table[7], k_no_new_number);
    EXPECT_EQ(table[8], 7);
    EXPECT_EQ(table[255], 254);
    EXPECT_EQ(table[256], 256);

    // Origins outside the tile numbers are no one's.
    identity();
    tiles.origin[6143] = -1;
    table              = renumbering_table(tiles);
    EXPECT_EQ(table[6143], k_no_new_number);
    EXPECT_EQ(table[6142], 6142);
}

TEST_F(MapsFixture, NothingMovedAsksNothing) {
    const auto map = small_map(10, 20, 30, 40, 50);
    test::write_file(dir / "A.MAP", map);
    offer_map_renumbering(ed);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(test::read_file(dir / "A.MAP"), map);
    // Swapped twice is as good as never.
    swap_origins(10, 20);
    swap_origins(10, 20);
    offer_map_renumbering(ed);
    EXPECT_EQ(out(), "");
}

TEST_F(MapsFixture, AnythingButYesLeavesTheMaps) {
    const auto map = small_map(10, 20, 30, 40, 50);
    test::write_file(dir / "A.MAP", map);
    swap_origins(10, 20);
    // Other keys are ignored, Alt-2 (whose scan code is "y") among them.
    for (const auto& keys : {std::vector<uint8_t>{27}, std::vector<uint8_t>{'x', 0, 0x79, 'n'},
                             std::vector<uint8_t>{'N'}}) {
        HeadlessPlatform own;
        for (uint8_t k : keys) {
            own.push_key(k);
        }
        auto e          = std::make_unique<Editor>(own, dir.str());
        e->tiles.origin = ed.tiles.origin;
        offer_map_renumbering(*e);
        EXPECT_EQ(own.stdout_text(), "Some tiles have been moved around.\n"
                                     "Update tilenum's to *.MAP? (Y/N)\n"
                                     "MAPS NOT UPDATED.\n");
        EXPECT_EQ(own.keys_left(), 0u);
        EXPECT_EQ(test::read_file(dir / "A.MAP"), map);
    }
}

TEST_F(MapsFixture, YesRenumbersEveryMapWhole) {
    test::write_file(dir / "A.MAP", small_map(10, 20, 11, 20, 6143));
    test::write_file(dir / "blocks.map", one_block_map(20, 10, 10));
    const std::vector<uint8_t> other = {1, 2, 3, 4, 10, 0, 20, 0};
    test::write_file(dir / "OTHER.MAP", other);
    swap_origins(10, 20);
    platform.push_text("Y");
    offer_map_renumbering(ed);

    EXPECT_EQ(test::read_file(dir / "A.MAP"), small_map(20, 10, 11, 10, 6143));
    EXPECT_EQ(test::read_file(dir / "blocks.map"), one_block_map(10, 20, 20));
    EXPECT_EQ(test::read_file(dir / "OTHER.MAP"), other);
    const std::string& text = out();
    EXPECT_EQ(text.rfind("Some tiles have been moved around.\n"
                         "Update tilenum's to *.MAP? (Y/N)\n",
                         0),
              0u);
    for (const char* name : {"A.MAP", "blocks.map", "OTHER.MAP"}) {
        EXPECT_NE(text.find(std::string("Updating ") + name + "...\n"), std::string::npos) << name;
    }
    const std::string ending =
        "MAPS UPDATED.\nDon't forget to recompile - NAMES.H may have changed!\n";
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
}

TEST_F(MapsFixture, NoMapFilesStillEndsWithTheReminder) {
    swap_origins(1, 2);
    platform.push_text("y");
    offer_map_renumbering(ed);
    EXPECT_EQ(out(), "Some tiles have been moved around.\n"
                     "Update tilenum's to *.MAP? (Y/N)\n"
                     "MAPS UPDATED.\n"
                     "Don't forget to recompile - NAMES.H may have changed!\n");
}

TEST_F(MapsFixture, AMapThatCannotBeWrittenIsReportedAndTheOthersGoOn) {
    // The file size limit stops any file beyond 4096 bytes, whoever runs the
    // test: the block map cannot be replaced, the small map can.
    test::write_file(dir / "A.MAP", small_map(10, 20, 11, 20, 6143));
    const auto blocks = one_block_map(20, 10, 10);
    test::write_file(dir / "BLOCKS.MAP", blocks);
    swap_origins(10, 20);
    platform.push_text("y");

    {
        const test::FileSizeLimit limit(4096);
        offer_map_renumbering(ed);
    }

    EXPECT_EQ(test::read_file(dir / "A.MAP"), small_map(20, 10, 11, 10, 6143));
    EXPECT_EQ(test::read_file(dir / "BLOCKS.MAP"), blocks);
    EXPECT_EQ(test::list_files(dir.path()), (std::vector<std::string>{"A.MAP", "BLOCKS.MAP"}));
    EXPECT_NE(out().find("Updating BLOCKS.MAP...\nCannot write BLOCKS.MAP: NOT UPDATED.\n"),
              std::string::npos);
    EXPECT_NE(out().find("SOME MAPS NOT UPDATED.\n"), std::string::npos);
    EXPECT_EQ(out().find("MAPS UPDATED."), std::string::npos);
}

// The program's address space as it stands, from its own accounting.
uint64_t address_space_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stoull(line.substr(7)) * 1024;
        }
    }
    return 0;
}

// A map that can be read but not renumbered beside itself in memory is one
// that cannot be read: said, and the others renumbered all the same.
TEST_F(MapsFixture, AMapTooLargeToRenumberInMemoryIsReportedAndTheOthersGoOn) {
    if (test::k_address_sanitizer) {
        GTEST_SKIP() << "AddressSanitizer ends the program on a failed allocation";
    }
    constexpr uint64_t k_big = uint64_t{256} << 20;
    if (!test::make_sparse_file(dir / "BIG.MAP", k_big)) {
        GTEST_SKIP() << "the file system under " << dir.str() << " keeps no sparse files";
    }
    test::write_file(dir / "A.MAP", small_map(10, 20, 11, 20, 6143));
    swap_origins(10, 20);
    platform.push_text("y");
    const uint64_t in_use = address_space_bytes();
    ASSERT_GT(in_use, 0u);
    {
        // Room for the map once, not twice.
        const test::AddressSpaceLimit limit(in_use + k_big + k_big / 2);
        offer_map_renumbering(ed);
    }
    EXPECT_EQ(test::read_file(dir / "A.MAP"), small_map(20, 10, 11, 10, 6143));
    EXPECT_NE(out().find("Updating BIG.MAP...\nCannot read BIG.MAP: NOT UPDATED.\n"),
              std::string::npos);
    EXPECT_NE(out().find("SOME MAPS NOT UPDATED.\n"), std::string::npos);
}

// A version-7 map with tiles p and q exchanged once, walked by the layout:
// three record lists from offset 20, each a 16-bit count and records of 40,
// 32 and 44 bytes; tile numbers at 16 and 24, at 16 (and at 18 when byte 14
// has a bit of 0x30 set), and at 14.
std::vector<uint8_t> version7_swapped(std::vector<uint8_t> map, int16_t p, int16_t q) {
    auto number_at = [&](size_t at) {
        return static_cast<int16_t>(map.at(at) | map.at(at + 1) << 8);
    };
    auto swap_at = [&](size_t at) {
        const int16_t tile = number_at(at);
        const int16_t now  = tile == p ? q : tile == q ? p : tile;
        map.at(at)         = static_cast<uint8_t>(now);
        map.at(at + 1)     = static_cast<uint8_t>(static_cast<uint16_t>(now) >> 8);
    };
    EXPECT_EQ(number_at(0), 7);
    EXPECT_EQ(number_at(2), 0);
    size_t at = 20;
    for (const size_t record_bytes : {40, 32, 44}) {
        const int count = number_at(at);
        at += 2;
        for (int r = 0; r < count; ++r, at += record_bytes) {
            if (record_bytes == 40) {
                swap_at(at + 16);
                swap_at(at + 24);
            } else if (record_bytes == 32) {
                swap_at(at + 16);
                if ((map.at(at + 14) & 0x30) != 0) {
                    swap_at(at + 18);
                }
            } else {
                swap_at(at + 14);
            }
        }
    }
    return map;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The demo art with DEMO.MAP reached by a second name as well. Swapping tiles
// 10 and 20 in the browser and answering "y" at the map question must swap
// them in the map once. A symbolic link stays a link to the one map, which
// is renumbered under whichever name the search gives first; a hard link is
// broken by the map's replacement, as by every save, and each name is left
// holding the renumbered map.
TEST(MapRenumberingScenario, AMapReachedByTwoNamesIsRenumberedOnce) {
    struct Case {
        const char* what;
        bool symbolic;
    };
    for (const Case& c : {Case{"symbolic link", true}, Case{"hard link", false}}) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::make_demo_art(dir.path());
        const std::vector<uint8_t> original = test::read_file(dir / "DEMO.MAP");
        if (c.symbolic) {
            std::filesystem::create_symlink("DEMO.MAP", dir / "LINK.MAP");
        } else {
            std::filesystem::create_hard_link(dir / "DEMO.MAP", dir / "LINK.MAP");
        }
        const std::vector<uint8_t> expected = version7_swapped(original, 10, 20);
        ASSERT_NE(expected, original);

        // Opens the browser on tile 0 (ten tiles a row), picks 10, swaps it
        // with 20 and edits tile 20; then quits and answers the map question.
        const auto r =
            test::run_script(dir.path(), "Space \"v\" Down Space Down Space Enter Esc \"y\" \"y\"");
        ASSERT_EQ(r.status, 0) << r.err;

        EXPECT_EQ(test::read_file(dir / "DEMO.MAP"), expected);
        EXPECT_EQ(test::read_file(dir / "LINK.MAP"), expected);
        const size_t updates = occurrences(r.out, "Updating DEMO.MAP...\n") +
                               occurrences(r.out, "Updating LINK.MAP...\n");
        if (c.symbolic) {
            EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK.MAP"));
            EXPECT_EQ(updates, 1u) << r.out;
        } else {
            EXPECT_EQ(updates, 2u) << r.out;
        }
        EXPECT_NE(r.out.find("MAPS UPDATED.\n"), std::string::npos) << r.out;
    }
}

} // namespace
