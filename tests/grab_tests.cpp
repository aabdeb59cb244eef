// The grab into the edit buffer from the kept picture, the grab tone, and the
// re-grab of recorded tiles from their pictures on disk.

#include "archive/tile_archive.h"
#include "archive_builder.h"
#include "editor_fixture.h"
#include "import/capture_list.h"
#include "import/grab.h"
#include "picture_files.h"
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using tessery::Editor;
using tessery::HeadlessPlatform;
using tessery::Picture;
using tessery::Rect;
using test::Bytes;

using Rows = std::vector<std::vector<int>>;

// A picture kept as a load keeps it, its pixels from `pixel(x, y)`.
Picture picture_of(int width, int height, const std::function<int(int, int)>& pixel) {
    Picture p;
    p.width        = width;
    p.height       = height;
    p.shown_width  = std::min(width, 1024);
    p.shown_height = std::min(height, 256);
    for (int y = 0; y < p.shown_height; ++y) {
        for (int x = 0; x < p.shown_width; ++x) {
            p.pixels.push_back(static_cast<uint8_t>(pixel(x, y)));
        }
    }
    return p;
}

// A colour map that no identity hides: c to c + 100 (mod 255), 255 to 255.
void shifting_colour_map(Editor& ed) {
    for (int c = 0; c < 255; ++c) {
        ed.import.colour_map[c] = static_cast<uint8_t>((c + 100) % 255);
    }
    ed.import.colour_map[255] = 255;
}

int shifted(int c) {
    return c == 255 ? 255 : (c + 100) % 255;
}

struct GrabTest : ::testing::Test {
    test::EditorFixture f{test::Setup::screen};
    Editor& ed = f.ed;
    void SetUp() override { shifting_colour_map(ed); }
};

TEST_F(GrabTest, ARectangleGoesThroughTheColourMap) {
    ed.import.picture = picture_of(40, 30, [](int x, int y) { return x + 50 * (y % 3); });
    f.tile(6, 6, [](int, int) { return 9; });
    ed.edit.at(20, 20) = 77;
    ASSERT_TRUE(tessery::grab_into_edit_buffer(ed, Rect{10, 4, 13, 6}));
    EXPECT_EQ(f.rows(), (Rows{{shifted(60), shifted(61), shifted(62)},
                              {shifted(110), shifted(111), shifted(112)}}));
    EXPECT_EQ(ed.edit.state, tessery::EditState::edited);
    EXPECT_EQ(ed.view.cursor_x, 1);
    EXPECT_EQ(ed.view.cursor_y, 1);
    // The rest of the edit buffer is not cleared.
    EXPECT_EQ(ed.edit.at(20, 20), 77);
    EXPECT_EQ(ed.edit.at(4, 4), 9);
}

TEST_F(GrabTest, APointOnOnePixelGivesTwoByTwo) {
    ed.import.picture = picture_of(20, 20, [](int x, int y) { return x == 8 && y == 5 ? 7 : 255; });
    ASSERT_TRUE(tessery::grab_into_edit_buffer(ed, Rect{8, 5, 8, 5}));
    EXPECT_EQ(f.rows(), (Rows{{shifted(7), 255}, {255, 255}}));
    EXPECT_EQ(ed.view.cursor_x, 1);
    EXPECT_EQ(ed.view.cursor_y, 1);
}

TEST_F(GrabTest, APointGrowsOverItsObject) {
    // A 3 by 2 object of colours 1 to 6 on 255.
    ed.import.picture = picture_of(30, 20, [](int x, int y) {
        return x >= 10 && x < 13 && y >= 7 && y < 9 ? 1 + (x - 10) + 3 * (y - 7) : 255;
    });
    ASSERT_TRUE(tessery::grab_into_edit_buffer(ed, Rect{11, 7, 11, 7}));
    EXPECT_EQ(f.rows(),
              (Rows{{shifted(1), shifted(2), shifted(3)}, {shifted(4), shifted(5), shifted(6)}}));
}

TEST_F(GrabTest, TheSurfaceBeyondThePictureIsColourZero) {
    ed.import.picture = picture_of(4, 3, [](int x, int y) { return 10 + x + 4 * y; });
    ASSERT_TRUE(tessery::grab_into_edit_buffer(ed, Rect{2, 1, 6, 4}));
    const int z = shifted(0);
    EXPECT_EQ(
        f.rows(),
        (Rows{{shifted(16), shifted(17), z, z}, {shifted(20), shifted(21), z, z}, {z, z, z, z}}));
    // A point on the last column takes the column beyond it as well (and
    // grows up to row 0).
    ed.import.picture = picture_of(4, 3, [](int x, int) { return x == 3 ? 5 : 255; });
    ASSERT_TRUE(tessery::grab_into_edit_buffer(ed, Rect{3, 1, 3, 1}));
    EXPECT_EQ(f.rows(), (Rows{{shifted(5), z}, {shifted(5), z}, {shifted(5), z}}));
}

TEST_F(GrabTest, NothingIsGrabbedFromOffTheSurface) {
    ed.import.picture = picture_of(1500, 300, [](int x, int y) { return (x + y) % 200; });
    // Clipped to the surface's 1024 by 256.
    ASSERT_TRUE(tessery::grab_into_edit_buffer(ed, Rect{1020, 250, 1100, 400}));
    EXPECT_EQ(ed.edit.width, 4);
    EXPECT_EQ(ed.edit.height, 6);
    EXPECT_EQ(ed.edit.at(3, 5), shifted((1023 + 255) % 200));

    f.tile(3, 2, [](int x, int y) { return x + y; });
    ed.edit.state = tessery::EditState::clean;
    for (const Rect& r : {Rect{1100, 10, 1200, 20}, Rect{-50, -50, -1, -1}, Rect{5000, 9, 5000, 9},
                          Rect{-7, -7, -7, -7}}) {
        EXPECT_FALSE(tessery::grab_into_edit_buffer(ed, r));
        EXPECT_EQ(f.rows(), (Rows{{0, 1, 2}, {1, 2, 3}}));
        EXPECT_EQ(ed.edit.state, tessery::EditState::clean);
    }
}

TEST(GrabTone, ChannelTwoAtAbout290Hertz) {
    HeadlessPlatform platform;
    Editor ed(platform, "/tmp");
    tessery::start_grab_tone(ed);
    EXPECT_TRUE(platform.speaker().sounding());
    EXPECT_EQ(platform.speaker().divisor(), 0x1010u);
    tessery::stop_grab_tone(ed);
    EXPECT_FALSE(platform.speaker().sounding());
    EXPECT_EQ(platform.port_in(0x61) & 3, 0);
}

// ---------------------------------------------------------------- re-grab

// A PCX picture of the given pixels with the palette given in 6-bit
// components, which it stores shifted up to 8 bits.
std::vector<uint8_t> pcx_file(int width, int height, const std::function<int(int, int)>& pixel,
                              const std::array<uint8_t, 768>& palette) {
    Bytes b = picture_files::pcx_header(static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                        static_cast<uint16_t>(width - 1),
                                        static_cast<uint16_t>(height - 1));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto v = static_cast<uint8_t>(pixel(x, y));
            if (v >= 0xC0) {
                b.u8(0xC1);
            }
            b.u8(v);
        }
    }
    std::array<uint8_t, 768> stored{};
    for (int i = 0; i < 768; ++i) {
        stored[i] = static_cast<uint8_t>(palette[i] << 2);
    }
    picture_files::pcx_palette(b, stored);
    return b.data;
}

// Distinct colours, so that every colour maps to itself.
std::array<uint8_t, 768> distinct_palette() {
    std::array<uint8_t, 768> p{};
    for (int c = 0; c < 256; ++c) {
        p[3 * c]     = static_cast<uint8_t>(c % 64);
        p[3 * c + 1] = static_cast<uint8_t>(c / 64 * 16 + 3);
        p[3 * c + 2] = static_cast<uint8_t>((c * 5) % 64);
    }
    return p;
}

struct ReGrab : ::testing::Test {
    test::TempDir dir;
    HeadlessPlatform platform;
    std::unique_ptr<Editor> editor;
    std::string home;
    std::array<uint8_t, 768> palette = distinct_palette();

    static int picture_a(int x, int y) { return (x * 3 + y * 17) % 250; }
    static int picture_b(int x, int y) {
        return x >= 5 && x < 8 && y >= 3 && y < 5 ? 200 + x + y : 255;
    }

    void SetUp() override {
        home = std::filesystem::canonical(dir.path()).string();
        std::filesystem::create_directory(dir / "pics");
        test::write_file(dir / "pics" / "A.PCX", pcx_file(16, 12, picture_a, palette));
        test::write_file(dir / "pics" / "B.PCX", pcx_file(12, 10, picture_b, palette));
        // Tiles 0 to 3 of archive 0, tiles 4 to 7 of archive 1.
        test::write_file(dir / "tiles000.art", test::archive_bytes(0, 3, 4,
                                                                   {{0, {2, 2, 0, {1, 2, 3, 4}}},
                                                                    {1, {1, 1, 0, {5}}},
                                                                    {2, {2, 1, 0, {6, 7}}},
                                                                    {3, {1, 2, 0, {8, 9}}}}));
        test::write_file(
            dir / "tiles001.art",
            test::archive_bytes(4, 7, 4, {{4, {1, 1, 0, {10}}}, {5, {1, 1, 0, {11}}}}));
        editor         = std::make_unique<Editor>(platform, home);
        Editor& ed     = *editor;
        ed.palette.rgb = palette;
        ASSERT_TRUE(tessery::size_tile_pool(ed));
        tessery::clear_tile_tables(ed);
        tessery::scan_archives(ed);
        tessery::load_archive_of_tile(ed, 0);
        tessery::fill_edit_buffer(ed, 0);
        tessery::graphics_setup(ed);
    }

    // The tile's rows as the archive in memory holds them.
    Rows tile_rows(int tile) {
        Editor& ed = *editor;
        tessery::load_archive_of_tile(ed, tile);
        tessery::fill_edit_buffer(ed, tile);
        Rows rows;
        for (int y = 0; y < ed.edit.height; ++y) {
            rows.emplace_back();
            for (int x = 0; x < ed.edit.width; ++x) {
                rows.back().push_back(ed.edit.at(x, y));
            }
        }
        return rows;
    }

    static Rows rows_of(int left, int top, int width, int height, int (*pixel)(int, int)) {
        Rows rows;
        for (int y = top; y < top + height; ++y) {
            rows.emplace_back();
            for (int x = left; x < left + width; ++x) {
                rows.back().push_back(pixel(x, y));
            }
        }
        return rows;
    }
};

TEST_F(ReGrab, EveryRecordInRangeIsGrabbedAgainAndAnUnloadableOneSkipped) {
    test::write_text(dir / "capfil.txt", "1," + home +
                                             "/pics/A.PCX,2,3,4,5\r\n"
                                             "2," +
                                             home +
                                             "/pics/B.PCX,6,4,0,0\r\n"
                                             "3," +
                                             home +
                                             "/pics/MISSING.PCX,0,0,2,2\r\n"
                                             "5," +
                                             home +
                                             "/pics/A.PCX,0,0,3,1\r\n"
                                             "6," +
                                             home +
                                             "/nowhere/A.PCX,0,0,3,1\r\n"
                                             "7," +
                                             home + "/pics/A.PCX,1,1,1,1\r\n");
    Editor& ed                         = *editor;
    const tessery::ReGrabReport report = tessery::re_grab_tiles(ed, 1, 6);
    EXPECT_EQ(report.grabbed, 3);
    EXPECT_EQ(report.not_loaded, 2);
    EXPECT_EQ(report.first_not_loaded, "MISSING.PCX");
    EXPECT_EQ(report.not_stored, 0);
    EXPECT_EQ(tessery::re_grab_message(report), "Cannot load 2 pictures");
    EXPECT_EQ(ed.fs.current(), home);
    EXPECT_FALSE(platform.speaker().sounding());

    EXPECT_EQ(tile_rows(1), rows_of(2, 3, 4, 5, picture_a));
    // The point (6, 4) grows over the object from (5, 3) to (7, 4); its
    // start box takes the row below it as well.
    EXPECT_EQ(tile_rows(2), rows_of(5, 3, 3, 3, picture_b));
    EXPECT_EQ(tile_rows(3), (Rows{{8}, {9}}));
    EXPECT_EQ(tile_rows(5), rows_of(0, 0, 3, 1, picture_a));
    // Tile 6's picture directory does not exist; tile 7 lies outside the
    // range.
    EXPECT_EQ(tile_rows(6), Rows{});
    EXPECT_EQ(tile_rows(7), Rows{});
    EXPECT_EQ(tile_rows(0), (Rows{{1, 3}, {2, 4}}));
}

// A record whose rectangle lies wholly off its picture leaves its tile as
// it was, and the status line names the tile, not a picture that loaded.
TEST_F(ReGrab, ARectangleOffItsPictureIsSaidOfTheTile) {
    struct Case {
        std::vector<int> off; // tiles recorded far off A.PCX
        const char* said;
    };
    for (const Case& c : {Case{{3}, "Off picture: tile 3"}, Case{{3, 6}, "Off picture: 2 tiles"}}) {
        SCOPED_TRACE(c.said);
        std::string list = "1," + home + "/pics/A.PCX,0,0,2,2\r\n";
        for (int tile : c.off) {
            list += std::to_string(tile) + "," + home + "/pics/A.PCX,2000,300,2,2\r\n";
        }
        test::write_text(dir / "capfil.txt", list);
        Editor& ed                         = *editor;
        const tessery::ReGrabReport report = tessery::re_grab_tiles(ed, 0, 6143);
        EXPECT_EQ(report.grabbed, 1);
        EXPECT_EQ(report.not_loaded, 0);
        EXPECT_EQ(tessery::re_grab_message(report), c.said);
        EXPECT_EQ(tile_rows(1), rows_of(0, 0, 2, 2, picture_a));
        EXPECT_EQ(tile_rows(3), (Rows{{8}, {9}}));
    }
}

TEST_F(ReGrab, AnArchiveThatCannotBeLeftKeepsItsWorkAndSkipsTheOthersTiles) {
    test::write_text(dir / "capfil.txt", "1," + home +
                                             "/pics/A.PCX,0,0,2,2\r\n"
                                             "5," +
                                             home +
                                             "/pics/A.PCX,4,4,3,3\r\n"
                                             "2," +
                                             home + "/pics/A.PCX,1,1,1,1\r\n");
    // Archive 0 cannot be written: tile 1's grab stays in the pool and the
    // re-grab does not leave it for tile 5.
    std::filesystem::rename(dir / "tiles000.art", dir / "kept.art");
    std::filesystem::create_directory(dir / "tiles000.art");
    Editor& ed                         = *editor;
    const tessery::ReGrabReport report = tessery::re_grab_tiles(ed, 0, 6143);
    EXPECT_EQ(report.grabbed, 2);
    EXPECT_EQ(report.not_stored, 1);
    EXPECT_EQ(tessery::re_grab_message(report), "SAVE UNSUCCESSFUL!");
    EXPECT_EQ(ed.archives.current, 0);
    EXPECT_TRUE(ed.archive_changed);
    EXPECT_EQ(tile_rows(1), rows_of(0, 0, 2, 2, picture_a));
    EXPECT_EQ(tile_rows(2), rows_of(1, 1, 1, 1, picture_a));
    // Once the file can be written, the work reaches it and tile 5 is as
    // it was.
    std::filesystem::remove(dir / "tiles000.art");
    std::filesystem::rename(dir / "kept.art", dir / "tiles000.art");
    EXPECT_EQ(tile_rows(5), (Rows{{11}}));
    EXPECT_EQ(test::read_file(dir / "tiles000.art")[16 + 2], 2) << "tile 1 is 2 wide";
}

// Archive 0 from tile 1 on: tile 0 is in no archive, and the re-grab says
// so rather than a stale refusal or none.
TEST_F(ReGrab, ATileInNoArchiveIsSaidToBe) {
    const auto archive = test::archive_bytes(1, 3, 4, {{1, {1, 1, 0, {5}}}});
    test::write_file(dir / "tiles000.art", archive);
    Editor& ed = *editor;
    tessery::clear_tile_tables(ed);
    tessery::scan_archives(ed);
    tessery::load_archive_of_tile(ed, 1);
    ed.archives.refusal = "Too many archives!";
    test::write_text(dir / "capfil.txt", "0," + home + "/pics/A.PCX,0,0,2,2\r\n");
    const tessery::ReGrabReport report = tessery::re_grab_tiles(ed, 0, 6143);
    EXPECT_EQ(report.grabbed, 0);
    EXPECT_EQ(report.not_stored, 1);
    EXPECT_EQ(tessery::re_grab_message(report), "Tile 0 is in no archive");
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), archive);
}

TEST_F(ReGrab, ArchivesAreReadFromHomeWhateverThePicturesDirectory) {
    // Archive 0 has no changes to save when the re-grab moves to archive 1
    // from the pictures' directory: archive 1 is still read from home, its
    // tile 4 kept.
    test::write_text(dir / "capfil.txt", "5," + home + "/pics/A.PCX,4,4,3,3\r\n");
    Editor& ed = *editor;
    EXPECT_EQ(tessery::re_grab_tiles(ed, 0, 6143).grabbed, 1);
    EXPECT_EQ(tile_rows(4), (Rows{{10}}));
    EXPECT_EQ(tile_rows(5), rows_of(4, 4, 3, 3, picture_a));
}

TEST_F(ReGrab, NoListChangesNothing) {
    Editor& ed                         = *editor;
    const tessery::ReGrabReport report = tessery::re_grab_tiles(ed, 0, 6143);
    EXPECT_EQ(report.grabbed, 0);
    EXPECT_EQ(tessery::re_grab_message(report), "");
    EXPECT_FALSE(ed.archive_changed);
}

TEST_F(ReGrab, APictureWiderThanTheSurfaceIsLoweredToIt) {
    // A point grab on a picture 1100 wide grows no further than the
    // surface's column 1023.
    auto wide = [](int x, int y) { return x >= 1000 && y < 2 ? 40 : 255; };
    test::write_file(dir / "pics" / "WIDE.PCX", pcx_file(1100, 4, wide, palette));
    test::write_text(dir / "capfil.txt", "1," + home + "/pics/WIDE.PCX,1010,0,0,0\r\n");
    Editor& ed = *editor;
    EXPECT_EQ(tessery::re_grab_tiles(ed, 0, 6143).grabbed, 1);
    EXPECT_EQ(ed.import.picture.width, 1024);
    EXPECT_EQ(tile_rows(1), Rows(2, std::vector<int>(24, 40)));
}

} // namespace
