// names.h: the reader's byte rules on small headers, the writer's bytes, the
// part of a header the reader stops before kept through a round trip, and
// reading and writing the file at start-up and exit.

#include "archive/names_header.h"
#include "art_set.h"
#include "formats/names_header.h"
#include "platform/headless_platform.h"
#include "support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace tessery;

namespace {

std::vector<uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// The named tiles of a table, for readable comparisons.
std::map<int, std::string> named(const TileNameTable& names) {
    std::map<int, std::string> out;
    for (int t = 0; t < k_tile_count; ++t) {
        if (names[t][0] != '\0') {
            out[t] = std::string(names[t].data(), strnlen(names[t].data(), names[t].size()));
        }
    }
    return out;
}

const std::string k_comment =
    "//Be careful when changing this file - it is parsed by Tessery and Vantor.\r\n";

TEST(NamesReader, ByteRules) {
    struct Case {
        std::string_view what;
        std::string header;
        std::map<int, std::string> names;
        std::string tail; // the part from the line where reading stopped
    };
    const Case cases[] = {
        {"the written form",
         k_comment + "#define DOOR1 5\r\n#define WATERFALL 120\r\n",
         {{5, "DOOR1"}, {120, "WATERFALL"}},
         ""},
        {"the later line wins",
         k_comment + "#define WALL 12\r\n#define WALL2 12\r\n",
         {{12, "WALL2"}},
         ""},
        {"two blanks give an empty name", k_comment + "#define  WALL 12\r\n", {}, ""},
        {"an empty name empties the slot",
         k_comment + "#define WALL 12\r\n#define  WALL 12\r\n",
         {},
         ""},
        {"a minus sign is ignored", k_comment + "#define WALL -12\r\n", {{12, "WALL"}}, ""},
        {"leading zeros", k_comment + "#define Z 007\r\n", {{7, "Z"}}, ""},
        {"digits anywhere after the name",
         k_comment + "#define A 1 2 // tile 3\r\n",
         {{123, "A"}},
         ""},
        {"a blank line stops reading",
         k_comment + "#define A 1\r\n\r\n#define B 2\r\n",
         {{1, "A"}},
         "\r\n#define B 2\r\n"},
        {"a line of another form stops reading",
         k_comment + "#define A 1\r\nint tiles;\r\n#define B 2\r\n",
         {{1, "A"}},
         "int tiles;\r\n#define B 2\r\n"},
        {"a line starting with a space stops reading",
         k_comment + "#define A 1\r\n #define B 2\r\n",
         {{1, "A"}},
         " #define B 2\r\n"},
        {"LF-only line ends", "//comment\n#define A 1\n#define B 2\n", {{1, "A"}, {2, "B"}}, ""},
        {"a blank LF-only line stops reading",
         "//comment\n#define A 1\n\n#define B 2\n",
         {{1, "A"}},
         "\n#define B 2\n"},
        {"a bare LF after CR LF lines",
         k_comment + "#define A 1\r\n\n#define B 2",
         {{1, "A"}},
         "\n#define B 2"},
        {"a lone CR ends a line", "#define A 1\r#define B 2\r", {{1, "A"}, {2, "B"}}, ""},
        {"names longer than 16 are cut",
         k_comment + "#define ABCDEFGHIJKLMNOPQRS 7\r\n#define ABCDEFGHIJKLMNOP 8\r\n",
         {{7, "ABCDEFGHIJKLMNOP"}, {8, "ABCDEFGHIJKLMNOP"}},
         ""},
        {"numbers above 6143 name nothing",
         k_comment + "#define TOP 6143\r\n#define OVER 6144\r\n#define HUGE 99999999999999999\r\n"
                     "#define C 3\r\n",
         {{6143, "TOP"}, {3, "C"}},
         ""},
        {"a line starting with / is a definition",
         k_comment + "#define A 1\r\n// note 9 here\r\n",
         {{1, "A"}, {9, "note"}},
         ""},
        {"several lines before the first #",
         "junk\r\n\r\nmore junk\r\n#define A 1\r\n",
         {{1, "A"}},
         ""},
        {"no # at all", "just text\r\n", {}, ""},
        {"an empty file", "", {}, ""},
        {"tabs and bytes above 127",
         k_comment + "#define\t\xC4r\xE9\t4\r\n",
         {{4, "\xC4r\xE9"}},
         ""},
        // The name's CR is its separator: the digits run on to the next CR.
        {"a line without a number",
         k_comment + "#define A\r\n#define B 5\r\n#define C 6\r\n",
         {{5, "A"}, {6, "C"}},
         ""},
        {"a last line without CR",
         k_comment + "#define A 1\r\n#define B 2",
         {{1, "A"}, {2, "B"}},
         ""},
        {"a file ending inside a name",
         k_comment + "#define A 1\r\n#define BO",
         {{1, "A"}, {0, "BO"}},
         ""},
    };
    for (const Case& c : cases) {
        auto names           = std::make_unique<TileNameTable>();
        (*names)[40]         = {'O', 'L', 'D'};
        const auto header    = bytes_of(c.header);
        const size_t stopped = parse_names_header(header, *names);
        EXPECT_EQ(named(*names), c.names) << c.what;
        ASSERT_LE(stopped, header.size()) << c.what;
        EXPECT_EQ(c.header.substr(stopped), c.tail) << c.what;
    }
}

TEST(NamesWriter, CommentLineThenNamesInTileOrder) {
    auto names     = std::make_unique<TileNameTable>();
    (*names)[120]  = {'W', 'A', 'T', 'E', 'R', 'F', 'A', 'L', 'L'};
    (*names)[5]    = {'D', 'O', 'O', 'R', '1'};
    (*names)[0]    = {'Z'};
    (*names)[4000] = {'\xC4', 'r'};
    // A slot of 17 bytes without a zero holds 16 characters.
    (*names)[6143].fill('Q');
    const std::string expected =
        "//Be careful when changing this file - it is parsed by Tessery and "
        "Vantor.\r\n"
        "#define Z 0\r\n"
        "#define DOOR1 5\r\n"
        "#define WATERFALL 120\r\n"
        "#define \xC4r 4000\r\n"
        "#define QQQQQQQQQQQQQQQQ 6143\r\n";
    EXPECT_EQ(serialize_names_header(*names), bytes_of(expected));

    const std::string tail = "\r\n// by hand\r\n#define EXTRA 9";
    EXPECT_EQ(serialize_names_header(*names, bytes_of(tail)), bytes_of(expected + tail));
}

TEST(NamesWriter, NoNamesIsTheCommentLineAlone) {
    auto names = std::make_unique<TileNameTable>();
    EXPECT_EQ(serialize_names_header(*names),
              bytes_of("//Be careful when changing this file - it is parsed by Tessery and "
                       "Vantor.\r\n"));
}

TEST(NamesHeader, WrittenHeadersReadBackWithTheirTail) {
    std::mt19937 engine(11);
    auto random_below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); };
    const std::string tails[] = {"", "\r\n#define LATER 3\r\n", "int x;", "\n\n", " x 5\r\n"};
    for (int round = 0; round < 20; ++round) {
        auto names = std::make_unique<TileNameTable>();
        for (int i = random_below(300); i > 0; --i) {
            TileName& slot   = (*names)[random_below(k_tile_count)];
            const int length = 1 + random_below(k_name_characters);
            slot             = {};
            for (int k = 0; k < length; ++k) {
                slot[k] = static_cast<char>(33 + random_below(223));
            }
        }
        const std::string& tail = tails[round % std::size(tails)];
        const auto header       = serialize_names_header(*names, bytes_of(tail));
        auto back               = std::make_unique<TileNameTable>();
        const size_t stopped    = parse_names_header(header, *back);
        EXPECT_EQ(named(*back), named(*names)) << round;
        EXPECT_EQ(std::string(header.begin() + static_cast<std::ptrdiff_t>(stopped), header.end()),
                  tail)
            << round;
    }
}

// ---------------------------------------------------------------- the file

struct NamesFile {
    test::TempDir dir;
    HeadlessPlatform platform;
    std::unique_ptr<Editor> ed = std::make_unique<Editor>(platform, dir.str());
};

TEST(NamesFile, ReadAtStartUpWithTheTailKept) {
    NamesFile f;
    test::write_text(f.dir / "NAMES.H", k_comment + "#define A 1\r\n\r\nrest");
    read_names_header(*f.ed);
    EXPECT_EQ(named(f.ed->tiles.name), (std::map<int, std::string>{{1, "A"}}));
    EXPECT_EQ(f.ed->names_header.kept_tail, bytes_of("\r\nrest"));
}

TEST(NamesFile, MissingHeaderGivesNoNames) {
    NamesFile f;
    read_names_header(*f.ed);
    EXPECT_TRUE(named(f.ed->tiles.name).empty());
    EXPECT_TRUE(f.ed->names_header.kept_tail.empty());
}

TEST(NamesFile, WriteProtectedHeaderGivesNoNames) {
    NamesFile f;
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    test::write_text(f.dir / "names.h", "#define A 1\r\n");
    chmod((f.dir / "names.h").c_str(), 0444);
    read_names_header(*f.ed);
    EXPECT_TRUE(named(f.ed->tiles.name).empty());
}

TEST(NamesFile, WrittenOnlyWhenTheNamesChanged) {
    NamesFile f;
    const std::string old = "#define OLD 2\r\n\r\nkept\r\n";
    test::write_text(f.dir / "names.h", old);
    read_names_header(*f.ed);
    f.ed->tiles.name[7] = {'N', 'E', 'W'};
    EXPECT_TRUE(write_names_header(*f.ed));
    EXPECT_EQ(test::read_file(f.dir / "names.h"), bytes_of(old));

    f.ed->names_changed = true;
    f.ed->fs.change_directory("/");
    EXPECT_TRUE(write_names_header(*f.ed));
    EXPECT_FALSE(f.ed->names_changed);
    EXPECT_EQ(test::read_file(f.dir / "names.h"),
              bytes_of(k_comment + "#define OLD 2\r\n#define NEW 7\r\n\r\nkept\r\n"));
    EXPECT_EQ(f.ed->fs.current(), f.ed->fs.home());
}

TEST(NamesFile, AFailedWriteKeepsTheOldFileAndTheFlag) {
    NamesFile f;
    // A directory where the header would go: it cannot be replaced.
    std::filesystem::create_directory(f.dir / "names.h");
    f.ed->tiles.name[3] = {'X'};
    f.ed->names_changed = true;
    EXPECT_FALSE(write_names_header(*f.ed));
    EXPECT_TRUE(f.ed->names_changed);
    EXPECT_TRUE(std::filesystem::is_directory(f.dir / "names.h"));
}

} // namespace

// ---------------------------------------------------------------- the name editor

namespace {

// Status text pixels (colour 3) of the status line (display rows 8 to 15,
// columns 0 to 223, scan lines 384 to 399): 128 for every character but a
// space.
int status_text_pixels(const test::Shot& shot) {
    int n = 0;
    for (int y = 384; y < 400; ++y) {
        for (int x = 0; x < 224; ++x) {
            n += shot.at(x, y) == 3;
        }
    }
    return n;
}

struct NamesScenario {
    test::TempDir dir;
    NamesScenario() {
        test::write_file(dir / "palette.dm1", test::interface_palette());
        test::write_file(dir / "tables.dm1", test::block_font_tables());
    }
    test::RunResult run(std::string_view script) { return test::run_script(dir.path(), script); }
    std::string header() {
        const auto bytes = test::read_file(dir / "names.h");
        return {bytes.begin(), bytes.end()};
    }
    test::Shot shot(std::string_view name) {
        return test::read_shot(dir / "shots" / (std::string(name) + ".png"));
    }
};

TEST(NameEditor, SeventeenCharactersKeepSixteen) {
    NamesScenario s;
    const auto r = s.run("Space \"n\" shot:asked \"ABCDEFGHIJKLMNOPQ\" shot:typed Enter shot:named "
                         "Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(s.header(), k_comment + "#define ABCDEFGHIJKLMNOP 0\r\n");
    // "Name: _", "Name: " with the 16 characters and "_", then "Name: " and
    // the name without it.
    EXPECT_EQ(status_text_pixels(s.shot("asked")), 6 * 128);
    EXPECT_EQ(status_text_pixels(s.shot("typed")), (5 + 16 + 1) * 128);
    EXPECT_EQ(status_text_pixels(s.shot("named")), (5 + 16) * 128);
}

TEST(NameEditor, KeysOfTheLine) {
    struct Case {
        std::string_view what;
        std::string_view keys; // after "n" on tile 0
        std::string header;
    };
    const Case cases[] = {
        // The 0 of an extended key is ignored, its scan code (0x48, "H")
        // appended like a character.
        {"Up appends H", "\"AB\" Up Enter", k_comment + "#define ABH 0\r\n"},
        // Scan codes 0x13 and 0x20 are not above 32; 27 is no Esc here.
        {"Alt-R, Alt-D and ext:27 are ignored", "\"A\" Alt-R Alt-D ext:27 \"B\" Enter",
         k_comment + "#define AB 0\r\n"},
        {"space and control keys are ignored", "\"A B\" Tab code:3 code:127 Enter",
         k_comment + "#define AB\x7F 0\r\n"},
        {"Backspace removes the last character", "\"ABC\" Backspace \"D\" Enter",
         k_comment + "#define ABD 0\r\n"},
        {"Backspace on an empty line", "Backspace Backspace \"Q\" Enter",
         k_comment + "#define Q 0\r\n"},
        {"bytes above 127", "code:196 code:255 Enter", k_comment + "#define \xC4\xFF 0\r\n"},
    };
    for (const Case& c : cases) {
        NamesScenario s;
        const auto r = s.run("Space \"n\" " + std::string(c.keys) + " Esc \"y\"");
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(s.header(), c.header) << c.what;
    }
}

TEST(NameEditor, AnEmptyNameRemovesTheLine) {
    NamesScenario s;
    test::write_text(s.dir / "names.h", k_comment + "#define OLD 0\r\n#define KEEP 1\r\n");
    // Esc after the names are written would leave the quit question
    // unanswered and the script would end: Enter and Esc in the editor are
    // consumed.
    const auto r = s.run("Space \"n\" Backspace Backspace Backspace shot:emptied Enter "
                         "shot:unnamed Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(s.header(), k_comment + "#define KEEP 1\r\n");
    EXPECT_EQ(status_text_pixels(s.shot("emptied")), 6 * 128);
    // No name: the status line is cleared.
    EXPECT_EQ(status_text_pixels(s.shot("unnamed")), 0);
}

TEST(NameEditor, EscKeepsTheOldNameAndTheFileUntouched) {
    NamesScenario s;
    // Not in the written form: a rewrite would show.
    const std::string old = "#define   OLD 0\r\n#define DOOR 1\r\n";
    test::write_text(s.dir / "names.h", old);
    const auto r = s.run("Space PgDn \"n\" Backspace \"X\" Esc shot:kept Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(s.header(), old);
    // "Name: DOOR" shows again after the cancel.
    EXPECT_EQ(status_text_pixels(s.shot("kept")), (5 + 4) * 128);
}

TEST(NameEditor, NamesSurviveARestartWithTheUnreadTail) {
    NamesScenario s;
    const std::string tail = "\r\n// by hand\r\n#define LATER 7\r\n";
    test::write_text(s.dir / "names.h", "#define WALL 1\r\n" + tail);
    auto r = s.run("Space \"g3\" Enter \"nDOOR\" Enter Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(s.header(), k_comment + "#define WALL 1\r\n#define DOOR 3\r\n" + tail);
    // The goto prompt starts from the current tile's number.
    r = s.run("Space shot:tile0 PgDn shot:tile1 \"g\" Backspace \"3\" Enter shot:tile3 Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    // Tile 0 has no name; tile 1 shows "WALL", tile 3 "DOOR". The header
    // was not changed, so it was not written again.
    EXPECT_EQ(status_text_pixels(s.shot("tile0")), 0);
    EXPECT_EQ(status_text_pixels(s.shot("tile1")), 4 * 128);
    EXPECT_EQ(status_text_pixels(s.shot("tile3")), 4 * 128);
    EXPECT_EQ(s.header(), k_comment + "#define WALL 1\r\n#define DOOR 3\r\n" + tail);
}

// What names.h is, to compare before and after a run: its kind, its
// permission bits and what it holds.
std::string describe_header(const std::filesystem::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return "missing";
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (S_ISDIR(st.st_mode)) {
        std::string held;
        for (const std::string& name : test::list_files(path)) {
            const auto bytes = test::read_file(path / name);
            held += " " + name + "=" + std::string(bytes.begin(), bytes.end());
        }
        return "directory " + std::string(mode) + " holding" + held;
    }
    if (S_ISFIFO(st.st_mode)) {
        return "fifo " + std::string(mode);
    }
    // Made readable for a moment, as the test may not read it otherwise.
    chmod(path.c_str(), 0600);
    const auto bytes = test::read_file(path);
    chmod(path.c_str(), st.st_mode & 07777);
    return "file " + std::string(mode) + ": " + std::string(bytes.begin(), bytes.end());
}

enum class HeaderKind { missing, directory, fifo, write_only, write_protected };

struct HeaderCase {
    const char* what;
    HeaderKind kind;
    bool said; // at start-up, on standard error and the status line
};

// Starts the editor with names.h of that kind, names tile 1 GATE and quits:
// a header that is there is left as it was, one that is not is written.
void name_a_tile_beside(const HeaderCase& c) {
    SCOPED_TRACE(c.what);
    NamesScenario s;
    test::write_file(s.dir / "tables.dm1", test::art_font_tables());
    const std::filesystem::path header = s.dir / "names.h";
    const std::string text             = k_comment + "#define DOOR 0\r\n#define WALL 1\r\n";
    switch (c.kind) {
        case HeaderKind::missing:
            break;
        case HeaderKind::directory:
            std::filesystem::create_directory(header);
            test::write_text(header / "keep", text);
            break;
        case HeaderKind::fifo:
            ASSERT_EQ(mkfifo(header.c_str(), 0644), 0);
            break;
        case HeaderKind::write_only:
        case HeaderKind::write_protected:
            test::write_text(header, text);
            chmod(header.c_str(), c.kind == HeaderKind::write_only ? 0200 : 0444);
            break;
    }
    const std::string before = describe_header(header);

    // A header that cannot be written makes the quit ask once more.
    const bool written = c.kind == HeaderKind::missing;
    const auto r       = s.run(std::string("Space shot:start PgDn \"nGATE\" Enter Esc \"y\"") +
                               (written ? "" : " shot:warned Esc \"y\""));
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string message = "tessery: names.h in " + s.dir.str() +
                                " cannot be read: the tiles start without names, and names "
                                "given or moved in this run are not saved; the file is left "
                                "as it is\n";
    const size_t at = r.err.find(message);
    EXPECT_EQ(at != std::string::npos, c.said) << r.err;
    if (at != std::string::npos) {
        EXPECT_EQ(r.err.find(message, at + 1), std::string::npos) << "said twice: " << r.err;
    }
    EXPECT_EQ(test::shot_status_line(s.shot("start")),
              test::art_status_line_of(c.said ? "Unread file names.h" : ""));
    if (written) {
        EXPECT_EQ(s.header(), k_comment + "#define GATE 1\r\n");
        return;
    }
    EXPECT_EQ(describe_header(header), before);
    EXPECT_EQ(test::shot_status_line(s.shot("warned")),
              test::art_status_line_of("Not saved! Esc Y to quit"));
}

TEST(NameEditor, AHeaderThatCannotBeReadIsSaidAndNeverWrittenOver) {
    const HeaderCase cases[] = {
        {"missing", HeaderKind::missing, false},
        {"a directory", HeaderKind::directory, true},
        {"a FIFO", HeaderKind::fifo, true},
    };
    for (const HeaderCase& c : cases) {
        name_a_tile_beside(c);
    }
}

TEST(NameEditor, PermissionBitsOfTheHeader) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads and writes any file";
    }
    const HeaderCase cases[] = {
        {"no read permission", HeaderKind::write_only, true},
        // Not read, as it could not be written back, but nothing is said
        // until the quit cannot write it.
        {"write-protected", HeaderKind::write_protected, false},
    };
    for (const HeaderCase& c : cases) {
        name_a_tile_beside(c);
    }
}

TEST(NameEditor, AHeaderThatCannotBeWrittenAsksOnceMore) {
    NamesScenario s;
    // A directory where names.h would go: it is not read and cannot be
    // replaced.
    std::filesystem::create_directory(s.dir / "names.h");
    test::write_file(s.dir / "names.h" / "keep", {1});
    const auto r = s.run("Space \"nWALL\" Enter Esc \"y\" shot:warned Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    // "Not saved! Esc Y to quit": 24 characters, five of them spaces.
    EXPECT_EQ(status_text_pixels(s.shot("warned")), 19 * 128);
    EXPECT_TRUE(std::filesystem::is_directory(s.dir / "names.h"));
}

} // namespace
