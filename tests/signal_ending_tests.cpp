// Ending by a signal: what is kept, where, and what is said, on a fresh
// editor (the signal queued among the keys) and through the real executable
// (a real SIGTERM).

#include "app/signal_ending.h"
#include "app/startup.h"
#include "archive/tile_archive.h"
#include "archive_builder.h"
#include "import/tile_capture.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"
#include "support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace tessery;
using test::Bytes;

namespace {

// Tile 0 is 3 by 2, tile 1 is 2 by 3; pixels column by column, all distinct.
const std::vector<uint8_t> k_tile0 = {11, 12, 13, 14, 15, 16};
const std::vector<uint8_t> k_tile1 = {21, 22, 23, 24, 25, 26};
// Where the cursor's pixel (1, 1) lies in each: column 1, row 1.
constexpr size_t k_cursor_in_tile0 = 1 * 2 + 1;
constexpr size_t k_cursor_in_tile1 = 1 * 3 + 1;

std::vector<uint8_t> archive_with(const std::vector<uint8_t>& tile0,
                                  const std::vector<uint8_t>& tile1, uint32_t attribute0 = 0) {
    // Both tiles are 2 pixels or more, so the tile count word is 2.
    return Bytes()
        .i32(1)
        .i32(2)
        .i32(0)
        .i32(1)
        .i16(3)
        .i16(2)
        .i16(2)
        .i16(3)
        .u32(attribute0)
        .u32(0)
        .append(tile0)
        .append(tile1)
        .data;
}

// A palette whose entries all differ, and its shade table.
std::vector<uint8_t> palette_file() {
    Bytes b;
    for (int i = 0; i < 768; ++i) {
        b.u8(static_cast<uint8_t>((i * 5 + 3) % 64));
    }
    b.repeat(0, 8192);
    return b.data;
}

// The rows of a tile given column by column.
std::vector<std::vector<uint8_t>> rows_of(const std::vector<uint8_t>& columns, int width,
                                          int height) {
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rows[static_cast<size_t>(y)].push_back(columns[static_cast<size_t>(x * height + y)]);
        }
    }
    return rows;
}

// The pixel rows of a 256-colour PCX file, run-length decoded here from the
// format's description, and its palette trailer.
struct Pcx {
    int width  = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> trailer;
};

Pcx decode_pcx(const std::vector<uint8_t>& file) {
    Pcx pcx;
    if (file.size() < 128 + 769) {
        return pcx;
    }
    pcx.width  = (file[8] | file[9] << 8) + 1;
    pcx.height = (file[10] | file[11] << 8) + 1;
    size_t at  = 128;
    for (int y = 0; y < pcx.height; ++y) {
        std::vector<uint8_t> row;
        while (static_cast<int>(row.size()) < pcx.width && at < file.size() - 769) {
            const uint8_t b = file[at++];
            if ((b & 0xC0) == 0xC0) {
                row.insert(row.end(), b & 0x3F, file[at++]);
            } else {
                row.push_back(b);
            }
        }
        pcx.rows.push_back(row);
    }
    pcx.trailer.assign(file.end() - 769, file.end());
    return pcx;
}

// A 256-colour PCX file as the format lays it out: the 128-byte header, the
// rows run-length encoded (a run of 2 to 63, or a single pixel of 0xC0 or
// more, as a count byte and the pixel), then 0x0C and the palette's entries
// widened to 8 bits.
std::vector<uint8_t> pcx_file(const std::vector<std::vector<uint8_t>>& rows,
                              const std::vector<uint8_t>& palette) {
    const auto width  = static_cast<uint16_t>(rows[0].size());
    const auto height = static_cast<uint16_t>(rows.size());
    Bytes b;
    b.u8(0x0A).u8(5).u8(1).u8(8).u16(0).u16(0);
    b.u16(static_cast<uint16_t>(width - 1)).u16(static_cast<uint16_t>(height - 1));
    b.u16(width).u16(height);
    for (int k = 0; k < 16; ++k) {
        b.repeat(static_cast<uint8_t>(8 * k), 3);
    }
    b.u8(0).u8(1).u16(width).u16(0).repeat(0, 58);
    for (const std::vector<uint8_t>& row : rows) {
        size_t x = 0;
        while (x < row.size()) {
            size_t n = 1;
            while (x + n < row.size() && n < 63 && row[x + n] == row[x]) {
                ++n;
            }
            if (n > 1 || row[x] >= 0xC0) {
                b.u8(static_cast<uint8_t>(0xC0 + n));
            }
            b.u8(row[x]);
            x += n;
        }
    }
    b.u8(0x0C);
    for (size_t i = 0; i < 768; ++i) {
        b.u8(static_cast<uint8_t>(palette[i] << 2));
    }
    return b.data;
}

struct Art {
    test::TempDir dir;
    HeadlessPlatform platform;
    std::unique_ptr<Editor> ed = std::make_unique<Editor>(platform, dir.str());

    Art() {
        test::write_file(dir / "tiles000.art", archive_with(k_tile0, k_tile1));
        test::write_file(dir / "palette.dm1", palette_file());
        test::write_file(dir / "tables.dm1", std::vector<uint8_t>(6400, 0));
    }
    // Runs the program on the queued keys; the signal it ended by.
    int run() {
        try {
            run_editor(platform, dir.str(), std::nullopt);
        } catch (const EndSignal& e) {
            return e.signal;
        }
        return 0;
    }
    std::vector<uint8_t> read(const std::string& name) { return test::read_file(dir / name); }
    std::vector<std::string> files() { return test::list_files(dir.path()); }
};

std::string first_line(std::string_view signal) {
    return "tessery: ended by " + std::string(signal) +
           ": keeping the work as a quit would, without asking\n";
}

TEST(SignalEnding, AStoredChangeIsWrittenAndAnUnstoredOneKeptAsACapture) {
    Art art;
    // Past the notice, paint tile 0, store it on the way to tile 1, paint
    // tile 1, and then the signal.
    art.platform.push_keys({' ', ' '});
    art.platform.push_extended(key::k_pgdn);
    art.platform.push_keys({'y', ' '});
    art.platform.push_end_signal(SIGTERM);
    EXPECT_EQ(art.run(), SIGTERM);

    auto tile0               = k_tile0;
    tile0[k_cursor_in_tile0] = 0; // the current colour
    EXPECT_EQ(art.read("tiles000.art"), archive_with(tile0, k_tile1));

    auto tile1               = k_tile1;
    tile1[k_cursor_in_tile1] = 0;
    const Pcx capture        = decode_pcx(art.read("capt0000.pcx"));
    EXPECT_EQ(capture.width, 2);
    EXPECT_EQ(capture.height, 3);
    EXPECT_EQ(capture.rows, rows_of(tile1, 2, 3));
    // The tile's own palette, whatever the adapter showed at the signal.
    const auto palette = palette_file();
    ASSERT_EQ(capture.trailer.size(), 769u);
    EXPECT_EQ(capture.trailer[0], 0x0C);
    for (size_t i = 0; i < 768; ++i) {
        ASSERT_EQ(capture.trailer[1 + i], static_cast<uint8_t>(palette[i] << 2)) << i;
    }

    const std::string home = art.dir.str();
    EXPECT_EQ(art.platform.messages(),
              first_line("a termination signal (SIGTERM)") +
                  "tessery: tile 1 had changes that were not stored: they are kept as "
                  "capt0000.pcx in " +
                  home + ", the tile itself is as last stored\n" +
                  "tessery: wrote tiles000.art in " + home + "\n");
}

TEST(SignalEnding, ARenamedTileWritesTheNamesHeaderAndSaysSo) {
    Art art;
    art.platform.push_key(' ');
    art.platform.push_text("nWALL\r");
    art.platform.push_end_signal(SIGTERM);
    EXPECT_EQ(art.run(), SIGTERM);
    const auto header = art.read("names.h");
    EXPECT_EQ(std::string(header.begin(), header.end()),
              "//Be careful when changing this file - it is parsed by Tessery and Vantor.\r\n"
              "#define WALL 0\r\n");
    EXPECT_EQ(art.platform.messages(), first_line("a termination signal (SIGTERM)") +
                                           "tessery: wrote names.h in " + art.dir.str() + "\n");
}

TEST(SignalEnding, ANamesHeaderThatCannotBeWrittenIsSaidToBeLost) {
    Art art;
    std::filesystem::create_directory(art.dir / "names.h");
    art.platform.push_key(' ');
    art.platform.push_text("nWALL\r");
    art.platform.push_end_signal(SIGTERM);
    EXPECT_EQ(art.run(), SIGTERM);
    // A directory is no header that can be read, which the start-up says.
    EXPECT_EQ(art.platform.messages(),
              "tessery: names.h in " + art.dir.str() +
                  " cannot be read: the tiles start without names, and names given or moved in "
                  "this run are not saved; the file is left as it is\n" +
                  first_line("a termination signal (SIGTERM)") +
                  "tessery: could not write names.h in " + art.dir.str() +
                  ": the names are lost\n");
}

TEST(SignalEnding, AQuestionLeftUnansweredKeepsThePaintingAsACapture) {
    Art art;
    // The signal comes while "Save current tile?" waits for its answer.
    art.platform.push_keys({' ', ' '});
    art.platform.push_extended(key::k_pgdn);
    art.platform.push_end_signal(SIGHUP);
    EXPECT_EQ(art.run(), SIGHUP);
    EXPECT_EQ(art.read("tiles000.art"), archive_with(k_tile0, k_tile1));
    auto tile0               = k_tile0;
    tile0[k_cursor_in_tile0] = 0;
    EXPECT_EQ(decode_pcx(art.read("capt0000.pcx")).rows, rows_of(tile0, 3, 2));
    EXPECT_NE(art.platform.messages().find("tile 0 had changes that were not stored"),
              std::string::npos)
        << art.platform.messages();
}

// The ending has no second chance: where F12 would refuse, the painting is
// kept under the first free capture number, and nothing is written over.
TEST(SignalEnding, ThePaintingIsKeptUnderAFreeCaptureNumber) {
    struct Case {
        const char* what;
        std::vector<int> files;       // captNNNN.pcx files there before
        std::vector<int> directories; // directories of capture names
        int kept;
    };
    std::vector<int> first_256;
    for (int n = 0; n < 256; ++n) {
        first_256.push_back(n);
    }
    const Case cases[] = {
        {"capt9999.pcx there", {9999}, {}, 0},
        {"capt9999.pcx and capt0000.pcx there", {0, 9999}, {}, 1},
        {"256 captures there", first_256, {}, 256},
        {"a directory of the next name", {0}, {1}, 2},
        {"a directory of the only capture name", {}, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Art art;
        const std::vector<uint8_t> old_capture = {1, 2, 3};
        for (int n : c.files) {
            test::write_file(art.dir / capture_file_name(n), old_capture);
        }
        for (int n : c.directories) {
            std::filesystem::create_directory(art.dir / capture_file_name(n));
        }
        art.platform.push_keys({' ', ' '});
        art.platform.push_end_signal(SIGTERM);
        EXPECT_EQ(art.run(), SIGTERM);

        auto tile0               = k_tile0;
        tile0[k_cursor_in_tile0] = 0;
        const std::string name   = capture_file_name(c.kept);
        const bool kept          = std::filesystem::is_regular_file(art.dir / name);
        EXPECT_TRUE(kept) << name;
        if (kept) {
            EXPECT_EQ(art.read(name), pcx_file(rows_of(tile0, 3, 2), palette_file()));
        }
        for (int n : c.files) {
            EXPECT_EQ(art.read(capture_file_name(n)), old_capture) << n;
        }
        EXPECT_EQ(art.files().size(), 3 + c.files.size() + c.directories.size() + 1);
        EXPECT_EQ(art.platform.messages(),
                  first_line("a termination signal (SIGTERM)") +
                      "tessery: tile 0 had changes that were not stored: they are kept as " + name +
                      " in " + art.dir.str() + ", the tile itself is as last stored\n");
    }
}

TEST(SignalEnding, EveryCaptureNameTakenIsSaid) {
    Art art;
    for (int n = 0; n <= 9999; ++n) {
        test::write_file(art.dir / capture_file_name(n), {});
    }
    art.platform.push_keys({' ', ' '});
    art.platform.push_end_signal(SIGTERM);
    EXPECT_EQ(art.run(), SIGTERM);
    EXPECT_EQ(art.files().size(), 3u + 10000u);
    EXPECT_EQ(art.platform.messages(),
              first_line("a termination signal (SIGTERM)") +
                  "tessery: tile 0 had changes that were not stored, and they are lost: every "
                  "captNNNN.pcx name is taken in " +
                  art.dir.str() + "\n");
}

// A change of the attribute word alone is in the tile table, which the
// archive is written with: no capture of the unchanged pixels.
TEST(SignalEnding, AnAttributeChangeAloneKeepsNoCapture) {
    Art art;
    art.platform.push_keys({' ', '+'});
    art.platform.push_end_signal(SIGTERM);
    EXPECT_EQ(art.run(), SIGTERM);
    EXPECT_EQ(art.read("tiles000.art"), archive_with(k_tile0, k_tile1, 1));
    EXPECT_EQ(art.files(), (std::vector<std::string>{"palette.dm1", "tables.dm1", "tiles000.art"}));
    EXPECT_EQ(art.platform.messages(), first_line("a termination signal (SIGTERM)") +
                                           "tessery: wrote tiles000.art in " + art.dir.str() +
                                           "\n");
}

// A quit whose names header cannot be written goes on editing ("Not
// saved!"): what its "Save current tile?" declined stays declined at a
// signal, and only painting after it is kept.
TEST(SignalEnding, WhatTheQuitDeclinedStaysDeclined) {
    for (const bool painted_after : {false, true}) {
        SCOPED_TRACE(painted_after ? "painted after the quit" : "nothing done after the quit");
        Art art;
        std::filesystem::create_directory(art.dir / "names.h");
        art.platform.push_key(' ');
        art.platform.push_text("nWALL\r");
        // Paint, quit, decline the tile: the names header fails.
        art.platform.push_keys({' ', key::k_esc, 'y', 'n'});
        if (painted_after) {
            art.platform.push_extended(key::k_right);
            art.platform.push_key(' ');
        }
        art.platform.push_end_signal(SIGTERM);
        EXPECT_EQ(art.run(), SIGTERM);

        const std::string home = art.dir.str();
        std::string said       = "tessery: names.h in " + home +
                           " cannot be read: the tiles start without names, and names given or "
                           "moved in this run are not saved; the file is left as it is\n" +
                           first_line("a termination signal (SIGTERM)");
        std::vector<std::string> files = {"names.h", "palette.dm1", "tables.dm1", "tiles000.art"};
        if (painted_after) {
            auto tile0                   = k_tile0;
            tile0[k_cursor_in_tile0]     = 0;
            tile0[k_cursor_in_tile0 + 2] = 0; // column 2, row 1
            EXPECT_EQ(art.read("capt0000.pcx"), pcx_file(rows_of(tile0, 3, 2), palette_file()));
            files.insert(files.begin(), "capt0000.pcx");
            said += "tessery: tile 0 had changes that were not stored: they are kept as "
                    "capt0000.pcx in " +
                    home + ", the tile itself is as last stored\n";
        }
        said += "tessery: could not write names.h in " + home + ": the names are lost\n";
        EXPECT_EQ(art.files(), files);
        EXPECT_EQ(art.read("tiles000.art"), archive_with(k_tile0, k_tile1));
        EXPECT_EQ(art.platform.messages(), said);
    }
}

// The size prompts type into the tile's size as they go: a signal while they
// wait ends the program as if Esc had left them first, and the tile is kept
// at the size it had.
TEST(SignalEnding, ASignalDuringTheSizePromptsKeepsTheTileAtItsOldSize) {
    struct Case {
        const char* what;
        bool painted;
        std::vector<uint8_t> typed; // after "s"
    };
    const Case cases[] = {
        {"the width cleared", true, {key::k_backspace}},
        {"the width made 31", true, {'1'}},
        {"the width accepted, the height cleared", true, {key::k_enter, key::k_backspace}},
        {"the width made 31, the height 24", true, {'1', key::k_enter, '4'}},
        {"the width cleared, nothing painted", false, {key::k_backspace}},
        {"the height made 24, nothing painted", false, {key::k_enter, '4'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Art art;
        art.platform.push_key(' ');
        if (c.painted) {
            art.platform.push_key(' ');
        }
        art.platform.push_key('s');
        for (uint8_t k : c.typed) {
            art.platform.push_key(k);
        }
        art.platform.push_end_signal(SIGTERM);
        EXPECT_EQ(art.run(), SIGTERM);

        EXPECT_EQ(art.read("tiles000.art"), archive_with(k_tile0, k_tile1));
        std::string said = first_line("a termination signal (SIGTERM)");
        if (c.painted) {
            auto tile0               = k_tile0;
            tile0[k_cursor_in_tile0] = 0;
            // Read only once found, so that each case tells how it failed.
            const bool kept = std::filesystem::exists(art.dir / "capt0000.pcx");
            EXPECT_TRUE(kept);
            if (kept) {
                EXPECT_EQ(art.read("capt0000.pcx"), pcx_file(rows_of(tile0, 3, 2), palette_file()));
            }
            said += "tessery: tile 0 had changes that were not stored: they are kept as "
                    "capt0000.pcx in " +
                    art.dir.str() + ", the tile itself is as last stored\n";
        } else {
            EXPECT_EQ(art.files(),
                      (std::vector<std::string>{"palette.dm1", "tables.dm1", "tiles000.art"}));
        }
        EXPECT_EQ(art.platform.messages(), said);
    }
}

// The centre offset mode moves the tile's attribute word as the arrows go:
// a signal in it puts the word back as Esc would, and the archive written
// for an earlier change holds the offsets the tile had.
TEST(SignalEnding, ASignalInTheCentreModeWritesTheOffsetsTheTileHad) {
    Art art;
    // Paint tile 0 and store it on the way to tile 1, then move tile 1's
    // picture in the centre mode.
    art.platform.push_keys({' ', ' '});
    art.platform.push_extended(key::k_pgdn);
    art.platform.push_keys({'y', '`'});
    art.platform.push_extended(key::k_left);
    art.platform.push_extended(key::k_left);
    art.platform.push_extended(key::k_up);
    art.platform.push_end_signal(SIGHUP);
    EXPECT_EQ(art.run(), SIGHUP);

    auto tile0               = k_tile0;
    tile0[k_cursor_in_tile0] = 0;
    EXPECT_EQ(art.read("tiles000.art"), archive_with(tile0, k_tile1));
    EXPECT_EQ(art.files(), (std::vector<std::string>{"palette.dm1", "tables.dm1", "tiles000.art"}));
    EXPECT_EQ(art.platform.messages(), first_line("a hang-up (SIGHUP)") +
                                           "tessery: wrote tiles000.art in " + art.dir.str() +
                                           "\n");
}

TEST(SignalEnding, NothingChangedWritesNothing) {
    for (int signal : {SIGINT, SIGHUP, SIGTERM}) {
        Art art;
        art.platform.push_key(' ');
        art.platform.push_extended(key::k_pgdn); // a move that stores nothing
        art.platform.push_end_signal(signal);
        EXPECT_EQ(art.run(), signal);
        EXPECT_EQ(art.files(),
                  (std::vector<std::string>{"palette.dm1", "tables.dm1", "tiles000.art"}));
        EXPECT_EQ(art.read("tiles000.art"), archive_with(k_tile0, k_tile1));
        const std::string said = art.platform.messages();
        EXPECT_NE(said.find("tessery: ended by "), std::string::npos) << signal;
        EXPECT_EQ(said.find("wrote"), std::string::npos) << said;
        EXPECT_EQ(said.find("capt"), std::string::npos) << said;
    }
}

// The tile browser's moves and the animation preview use the edit buffer as
// scratch space once the tile is stored: what it holds then is no work of
// the user's, and a signal there keeps no capture of it.
TEST(SignalEnding, TheEditBufferLentToTheBrowserOrThePreviewIsNoWork) {
    struct Case {
        const char* what;
        uint32_t attribute0; // tile 0's attribute word
        std::function<void(HeadlessPlatform&)> keys;
    };
    const Case cases[] = {
        {"the browser, after swapping tiles 0 and 1", 0,
         [](HeadlessPlatform& p) {
             p.push_key('v');
             p.push_key(' ');
             p.push_extended(key::k_right);
             p.push_key(' ');
         }},
        {"the preview of a forward animation", 0x81,
         [](HeadlessPlatform& p) {
             p.set_ticks_per_retrace(1);
             p.push_key('a');
             p.push_key('+');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Art art;
        test::write_file(
            art.dir / "tiles000.art",
            test::archive_bytes(0, 255, 2,
                                {{0, {3, 2, c.attribute0, k_tile0}}, {1, {2, 3, 0, k_tile1}}}));
        art.platform.push_key(' ');
        c.keys(art.platform);
        art.platform.push_end_signal(SIGTERM);
        EXPECT_EQ(art.run(), SIGTERM);
        const std::string said = art.platform.messages();
        EXPECT_EQ(said.find("capt"), std::string::npos) << said;
        for (const std::string& name : art.files()) {
            EXPECT_NE(name.rfind("capt", 0), 0u) << name;
        }
    }
}

TEST(SignalEnding, BeforeTheEditScreenNothingIsKeptOrSaid) {
    Art art;
    art.platform.push_end_signal(SIGTERM); // at the notice
    EXPECT_EQ(art.run(), SIGTERM);
    EXPECT_EQ(art.files(), (std::vector<std::string>{"palette.dm1", "tables.dm1", "tiles000.art"}));
    EXPECT_EQ(art.platform.messages().find("ended by"), std::string::npos);
}

// The parts that no key leads to on a fresh editor: a grab, moved tiles.
struct Started : Art {
    Started() {
        platform.push_key(' ');
        start_up(*ed, std::nullopt);
    }
};

TEST(SignalEnding, AGrabIsStoredWithoutAskingAndMovedTilesAreLeftToTheMaps) {
    Started art;
    art.ed->edit.at(0, 1) = 77; // column 0, row 1 of tile 0
    art.ed->edit.state    = EditState::grabbed;
    std::swap(art.ed->tiles.origin[0], art.ed->tiles.origin[1]);
    const size_t keys_before = art.platform.keys_left();
    keep_work_on_end_signal(*art.ed, SIGINT);
    EXPECT_EQ(art.platform.keys_left(), keys_before); // nothing was asked

    auto tile0 = k_tile0;
    tile0[1]   = 77;
    EXPECT_EQ(art.read("tiles000.art"), archive_with(tile0, k_tile1));
    EXPECT_EQ(art.files(), (std::vector<std::string>{"palette.dm1", "tables.dm1", "tiles000.art"}));
    const std::string said = art.platform.messages();
    EXPECT_NE(said.find(first_line("an interrupt (SIGINT)")), std::string::npos) << said;
    EXPECT_NE(said.find("tessery: tiles were moved, but the map files were not renumbered"),
              std::string::npos)
        << said;
}

TEST(SignalEnding, UnstoredChangesAreWhatTheTileDoesNotHold) {
    struct Case {
        const char* what;
        void (*change)(Editor&);
        bool unstored;
    };
    const Case cases[] = {
        {"nothing", [](Editor&) {}, false},
        {"edited, the pixels as stored", [](Editor& ed) { ed.edit.state = EditState::edited; },
         false},
        {"grabbed, the pixels as stored", [](Editor& ed) { ed.edit.state = EditState::grabbed; },
         false},
        {"edited, a pixel",
         [](Editor& ed) {
             ed.edit.state    = EditState::edited;
             ed.edit.at(0, 0) = 99;
         },
         true},
        {"a pixel, state clean", [](Editor& ed) { ed.edit.at(2, 1) = 99; }, true},
        {"a pixel outside the tile", [](Editor& ed) { ed.edit.at(3, 0) = 99; }, false},
        {"one column more", [](Editor& ed) { ed.edit.width = 4; }, true},
        {"one row less", [](Editor& ed) { ed.edit.height = 1; }, true},
        {"emptied", [](Editor& ed) { ed.edit.width = 0; }, true},
    };
    for (const Case& c : cases) {
        Started art;
        c.change(*art.ed);
        EXPECT_EQ(edit_buffer_has_unstored_changes(*art.ed), c.unstored) << c.what;
    }
}

TEST(SignalEnding, AfterTheQuitDealtWithTheEditBufferItIsLeftAlone) {
    // The quit asked "Save current tile?" and was answered n: a signal while
    // the rest of the shutdown runs keeps nothing of what was declined.
    Started art;
    art.ed->edit.at(0, 0) = 99;
    keep_work_on_end_signal(*art.ed, SIGTERM, false);
    EXPECT_EQ(art.files(), (std::vector<std::string>{"palette.dm1", "tables.dm1", "tiles000.art"}));
    EXPECT_EQ(art.read("tiles000.art"), archive_with(k_tile0, k_tile1));
    EXPECT_EQ(art.platform.messages(), first_line("a termination signal (SIGTERM)"));
}

TEST(SignalEnding, AnEmptiedTileIsSaidAndNotCaptured) {
    Started art;
    art.ed->edit.width = 0;
    art.ed->edit.state = EditState::edited;
    keep_work_on_end_signal(*art.ed, SIGTERM);
    EXPECT_EQ(art.files(), (std::vector<std::string>{"palette.dm1", "tables.dm1", "tiles000.art"}));
    EXPECT_NE(art.platform.messages().find("tile 0 was emptied, which was not stored"),
              std::string::npos);
}

// ---------------------------------------------------------------- a real signal

TEST(SignalEnding, TheProgramKeepsTheWorkAndEndsByTheSignal) {
    test::TempDir dir;
    test::write_file(dir / "tiles000.art", archive_with(k_tile0, k_tile1));
    test::TempDir side;
    // Paint tile 0, store it on the way to tile 1, paint there; then a
    // hundred hours of script time with no key (seconds of real time), which
    // the signal cuts short.
    std::string script = "Space Space PgDn \"y\" Space shot:ready";
    for (int i = 0; i < 100; ++i) {
        script += " wait:432000";
    }
    script += " Esc \"y\"";
    test::write_text(side / "keys.txt", script);
    const std::string err = (side / "err.txt").string();

    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.str().c_str()) != 0 || !freopen("/dev/null", "w", stdout) ||
            !freopen(err.c_str(), "w", stderr)) {
            _exit(127);
        }
        execl(TESSERY_EXE, TESSERY_EXE, "--script", (side / "keys.txt").c_str(), "--shots",
              side.str().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(30);
    while (!std::filesystem::exists(side / "ready.png") && steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(side / "ready.png"));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);

    auto tile0               = k_tile0;
    tile0[k_cursor_in_tile0] = 0;
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), archive_with(tile0, k_tile1));
    auto tile1               = k_tile1;
    tile1[k_cursor_in_tile1] = 0;
    EXPECT_EQ(decode_pcx(test::read_file(dir / "capt0000.pcx")).rows, rows_of(tile1, 2, 3));
    const std::vector<uint8_t> said = test::read_file(err);
    const std::string text(said.begin(), said.end());
    EXPECT_NE(text.find("tessery: ended by a termination signal (SIGTERM)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("kept as capt0000.pcx"), std::string::npos) << text;
    EXPECT_NE(text.find("tessery: wrote tiles000.art"), std::string::npos) << text;
}

} // namespace
