// Start-up, the main loop's quit question and shutdown, on a fresh editor and
// through the real executable.

#include "app/startup.h"
#include "archive/tile_archive.h"
#include "archive_builder.h"
#include "art_set.h"
#include "editor_fixture.h"
#include "platform/font.h"
#include "platform/headless_platform.h"
#include "platform/vga.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

using namespace tessery;
using test::Bytes;

namespace {

// How many pixels of the status line (display rows 8 to 15, columns 0 to
// 223, shown on scan lines 384 to 399) have the colour.
int status_pixels(const test::Shot& shot, uint8_t colour) {
    int n = 0;
    for (int y = 384; y < 400; ++y) {
        for (int x = 0; x < 224; ++x) {
            n += shot.at(x, y) == colour;
        }
    }
    return n;
}

TEST(StartUp, NoticeThenQuitInAnEmptyDirectoryWritesNothing) {
    test::TempDir dir;
    auto r = test::run_script(dir.path(), "Enter Esc \"y\"");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string(78, '-')), std::string::npos);
    EXPECT_TRUE(test::list_files(dir.path()).empty());
}

TEST(StartUp, QuitQuestionIgnoresOtherKeysAndGoesOn) {
    test::TempDir dir;
    test::write_file(dir / "palette.dm1", test::interface_palette());
    test::write_file(dir / "tables.dm1", test::block_font_tables());
    auto r =
        test::run_script(dir.path(), "Space Esc shot:asked \"x\" Alt-2 shot:still \"n\" shot:after "
                                     "Esc Esc shot:again Esc \"Y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    auto asked = test::read_shot(dir / "shots" / "asked.png");
    auto still = test::read_shot(dir / "shots" / "still.png");
    auto after = test::read_shot(dir / "shots" / "after.png");
    auto again = test::read_shot(dir / "shots" / "again.png");
    // "Quit? (Y/N)" is 11 characters of 8 by 8 pixels, one of them a space.
    EXPECT_EQ(status_pixels(asked, 3), 10 * 64 * 2);
    EXPECT_EQ(status_pixels(still, 3), 10 * 64 * 2);
    EXPECT_EQ(status_pixels(after, 3), 0);
    EXPECT_EQ(status_pixels(after, 5), 224 * 16);
    EXPECT_EQ(status_pixels(again, 5), 224 * 16);
}

TEST(StartUp, WrongArtVersionStopsBeforeTheEditScreen) {
    test::TempDir dir;
    auto archive = test::archive_bytes(0, 0, 1, {{0, {1, 1, 0, {9}}}}, 2);
    test::write_file(dir / "tiles000.art", archive);
    auto r = test::run_script(dir.path(), "Enter");
    // A refusal, which a calling script must be able to tell from a quit.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("Wrong art version"), std::string::npos);
    EXPECT_NE(r.err.find("tessery: tiles000.art is not an archive of version 1"),
              std::string::npos);
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), archive);
    EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"tiles000.art"});
}

TEST(StartUp, ExhaustedScriptSavesNothing) {
    test::TempDir dir;
    auto r = test::run_script(dir.path(), "Enter");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("script ended"), std::string::npos);
    EXPECT_TRUE(test::list_files(dir.path()).empty());
}

TEST(StartUp, ReadsThePaletteAndTileZero) {
    test::EditorFixture f;
    test::write_file(f.dir / "palette.dm1", test::interface_palette());
    auto archive = test::archive_bytes(0, 1, 1, {{0, {3, 2, 0, std::vector<uint8_t>(6, 7)}}});
    test::write_file(f.dir / "tiles000.art", archive);
    f.platform.push_key(' ');
    Editor& ed = f.ed;
    start_up(ed, std::nullopt);
    EXPECT_EQ(ed.colours.background, 1);
    EXPECT_EQ(ed.colours.text, 2);
    EXPECT_EQ(ed.colours.status_text, 3);
    EXPECT_EQ(ed.colours.status_background, 5);
    EXPECT_EQ(ed.colours.directory, 6);
    EXPECT_EQ(ed.palette.translation[7], 7);
    EXPECT_EQ(ed.edit.width, 3);
    EXPECT_EQ(ed.view.cursor_x, 1);
    EXPECT_EQ(ed.view.cursor_y, 1);
    EXPECT_EQ(ed.vga.dac()[5], (Rgb666{32, 16, 12}));
}

// Every colour black, but each still shown as itself, so that a palette
// adopted later shows the tiles in its colours.
TEST(StartUp, NoPaletteLeavesEverythingBlack) {
    test::EditorFixture f;
    f.platform.push_key(' ');
    Editor& ed = f.ed;
    start_up(ed, std::nullopt);
    EXPECT_EQ(ed.colours.text, 0);
    EXPECT_EQ(ed.palette.translation[7], 7);
    EXPECT_EQ(ed.palette.translation[254], 254);
    EXPECT_EQ(ed.vga.dac()[15], (Rgb666{0, 0, 0}));
}

// A palette.dm1 and a tables.dm1 far larger than memory: start-up reads
// the palette, the shade table and the font, and nothing after them.
TEST(StartUp, HugePaletteAndTablesFilesAreReadOnlyAsFarAsTheirTables) {
    if (test::k_address_sanitizer) {
        GTEST_SKIP() << "AddressSanitizer ends the program on a failed allocation";
    }
    test::EditorFixture f;
    // 1 TiB of hole each: the palette, the shade table and the font all
    // read as zero.
    for (const char* name : {"palette.dm1", "tables.dm1"}) {
        if (!test::make_sparse_file(f.dir / name, uint64_t{1} << 40)) {
            GTEST_SKIP() << "the file system under " << f.dir.str() << " keeps no sparse files";
        }
    }
    f.platform.push_key(' ');
    Editor& ed = f.ed;
    {
        const test::AddressSpaceLimit limit(uint64_t{4} << 30);
        start_up(ed, std::nullopt);
    }
    EXPECT_EQ(ed.palette.rgb, (std::array<uint8_t, 768>{}));
    EXPECT_EQ(ed.palette.translation[7], 7);
    EXPECT_EQ(ed.display.font, (std::array<uint8_t, 1024>{}));
}

TEST(StartUp, PoolThatCannotBeHadEndsWithAMessage) {
    test::TempDir dir;
    HeadlessPlatform p;
    p.push_key(' ');
    p.set_largest_block(4095);
    EXPECT_EQ(run_editor(p, dir.str(), std::nullopt), 1);
    EXPECT_NE(p.stdout_text().find("Not enough memory for the tile pool.\n"), std::string::npos);
}

TEST(MainLoop, ExtendedKeysNeverReachOrdinaryCommands) {
    // Scan code 0x47 (Home) is the code of "G": it must not open the goto
    // prompt, which would take the Esc and leave the "y" unread.
    test::TempDir dir;
    HeadlessPlatform p;
    p.push_keys({' ', 0, 0x47, 27, 'y'});
    EXPECT_EQ(run_editor(p, dir.str(), std::nullopt), 0);
    EXPECT_EQ(p.keys_left(), 0u);
}

TEST(MainLoop, ShutdownStoresAndSavesTheTile) {
    test::EditorFixture f;
    auto archive = test::archive_bytes(0, 0, 1, {{0, {1, 2, 0, {4, 5}}}});
    test::write_file(f.dir / "tiles000.art", archive);
    f.platform.push_keys({' ', 27, 'y', 'y'});
    Editor& ed = f.ed;
    start_up(ed, std::nullopt);
    ed.edit.at(0, 1) = 66;
    ed.edit.state    = EditState::edited;
    main_loop(ed);
    EXPECT_TRUE(finish_editing(ed));
    shut_down(ed);
    EXPECT_EQ(f.platform.keys_left(), 0u);
    auto expected = archive;
    // The tile count word stays 1: tile 0 is the highest tile of 2 pixels.
    expected.back() = 66;
    EXPECT_EQ(test::read_file(f.dir / "tiles000.art"), expected);
    EXPECT_EQ(ed.vga.mode(), 3);
}

} // namespace

namespace {

TEST(StartUp, DamagedArchiveIsReportedOnTheEditScreen) {
    test::TempDir dir;
    test::write_file(dir / "palette.dm1", test::interface_palette());
    test::write_file(dir / "tables.dm1", test::block_font_tables());
    // Tile 0 is 2 by 2 but the pixel area holds one byte.
    const auto archive = test::archive_bytes(0, 1, 1, {{0, {2, 2, 0, {9}}}});
    test::write_file(dir / "tiles000.art", archive);
    auto r = test::run_script(dir.path(),
                              "Space shot:start PgDn shot:paged Alt-2 Esc \"y\" \"y\" Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    // "Damaged file tiles000.art": 25 characters, two of them spaces.
    EXPECT_EQ(status_pixels(test::read_shot(dir / "shots" / "start.png"), 3), 23 * 64 * 2);
    EXPECT_EQ(status_pixels(test::read_shot(dir / "shots" / "paged.png"), 3), 23 * 64 * 2);
    // The edit could not be kept: quitting warned once, then quit.
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), archive);
}

TEST(Shutdown, FailedSaveGoesBackToEditingOnce) {
    test::TempDir dir;
    test::write_file(dir / "palette.dm1", test::interface_palette());
    test::write_file(dir / "tables.dm1", test::block_font_tables());
    // A directory where the archive would go: the scan finds no archive and
    // the save cannot replace it.
    std::filesystem::create_directory(dir / "tiles000.art");
    test::write_file(dir / "tiles000.art" / "keep", {1});
    auto r = test::run_script(dir.path(), "Space Alt-2 Esc \"y\" \"y\" shot:warned Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("SAVE UNSUCCESSFUL!\n"), std::string::npos);
    // "Not saved! Esc Y to quit": 24 characters, five of them spaces.
    EXPECT_EQ(status_pixels(test::read_shot(dir / "shots" / "warned.png"), 3), 19 * 64 * 2);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "tiles000.art"));
}

// ------------------------------------------ damaged palette.dm1, tables.dm1

// The DAC's 6-bit value as the screenshot's palette gives it.
uint8_t widened(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

TEST(StartUp, ADamagedPaletteOrFontFallsBackAndIsSaid) {
    const std::vector<uint8_t> palette = test::interface_palette();
    const std::vector<uint8_t> font    = test::art_font_tables();
    const std::vector<uint8_t> all_ff(8960, 0xFF);
    const std::vector<uint8_t> short_palette(palette.begin(), palette.begin() + 300);
    const std::vector<uint8_t> short_font(font.begin(), font.begin() + 6000);

    struct Case {
        const char* what;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> font;
        size_t own_colour_bytes; // of the DAC, from the file
        bool own_font;           // the file's font, or the editor's
        const char* status;
        std::vector<const char*> said;
    };
    const Case cases[] = {
        {"empty palette",
         {},
         font,
         0,
         true,
         "Damaged file palette.dm1",
         {"tessery: palette.dm1 is cut short, 0 of its 8960 bytes"}},
        {"short palette",
         short_palette,
         font,
         300,
         true,
         "Damaged file palette.dm1",
         {"tessery: palette.dm1 is cut short, 300 of its 8960 bytes"}},
        {"all 0xFF",
         all_ff,
         font,
         0,
         true,
         "Damaged file palette.dm1",
         {"tessery: palette.dm1 holds values above 63"}},
        {"empty font",
         palette,
         {},
         768,
         false,
         "Damaged file tables.dm1",
         {"tessery: tables.dm1 holds 0 of the 1024 bytes of its font"}},
        {"short font",
         palette,
         short_font,
         768,
         false,
         "Damaged file tables.dm1",
         {"tessery: tables.dm1 holds 624 of the 1024 bytes of its font"}},
        {"both",
         all_ff,
         short_font,
         0,
         false,
         "Damaged files: palette, font",
         {"tessery: palette.dm1 holds values above 63",
          "tessery: tables.dm1 holds 624 of the 1024 bytes of its font"}},
    };
    std::array<uint8_t, 768> adapter{};
    std::memcpy(adapter.data(), mode_13_palette().data(), adapter.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::TempDir shots;
        test::write_file(dir / "palette.dm1", c.palette);
        test::write_file(dir / "tables.dm1", c.font);
        auto r =
            test::run_script(dir.path(), "Space shot:start Esc \"y\"", {"--shots", shots.str()});
        EXPECT_EQ(r.status, 0) << r.err;
        for (const char* line : c.said) {
            EXPECT_NE(r.err.find(line), std::string::npos) << line << " in " << r.err;
        }

        const test::Shot shot = test::read_shot(shots / "start.png");
        for (size_t i = 0; i < 768; ++i) {
            ASSERT_EQ(shot.palette_rgb[i],
                      widened(i < c.own_colour_bytes ? c.palette[i] : adapter[i]))
                << i;
        }
        // The status line shows the message in two colours that differ, in
        // the font the editor has: past the text is its background.
        const std::vector<uint8_t> line = test::shot_status_line(shot);
        const uint8_t background        = line[223];
        const auto text =
            std::find_if(line.begin(), line.end(), [&](uint8_t p) { return p != background; });
        ASSERT_NE(text, line.end()) << "no text to be seen";
        EXPECT_EQ(line,
                  test::status_line_of(c.status, c.own_font ? test::art_font() : tessery::k_font8x8,
                                       *text, background));
        EXPECT_EQ(test::read_file(dir / "palette.dm1"), c.palette);
        EXPECT_EQ(test::read_file(dir / "tables.dm1"), c.font);
        EXPECT_EQ(test::list_files(dir.path()),
                  (std::vector<std::string>{"palette.dm1", "tables.dm1"}));
    }
}

} // namespace
