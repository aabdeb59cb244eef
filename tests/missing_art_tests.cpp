// What start-up says about the art files it does not find.

#include "app/missing_art.h"
#include "app/startup.h"
#include "platform/headless_platform.h"
#include "screen/display.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace tessery;

namespace {

// The lines as they read for a directory, from the editor's own words.
std::string line_for(const std::string& file, const std::string& directory, bool unreadable) {
    // An unreadable file and an absent one differ only in this opening; what follows the colon is
    // the same for both.
    const std::string fact = unreadable ? file + " in " + directory + " cannot be read"
                                        : "no " + file + " in " + directory;
    if (file == "palette.dm1") {
        return "tessery: " + fact +
               ": every colour is black until a grab adopts a picture's palette\n";
    }
    if (file == "tables.dm1") {
        return "tessery: " + fact + ": the edit screen's texts show no letters\n";
    }
    // Any name other than the two above is taken for a tile archive, so a case can pass whatever
    // archive name it likes.
    return "tessery: " + fact +
           ": the tiles start empty, and stored tiles go into a new archive of that name\n";
}

const std::string k_demo_line =
    "tessery: demo art to start from: make-demo-art DIR writes a whole art set into DIR "
    "(it is built beside tessery; make run starts the editor on one)\n";

// Each case fills a fresh directory, runs the report in it and compares the whole message text, so
// a missing, extra or reordered line fails.
TEST(MissingArt, SaysWhichFilesAreMissingAndWhatIsUsedInstead) {
    struct Case {
        std::vector<std::string> present;
        std::vector<std::string> unreadable; // directories of that name
        std::string_view archive;
        // File names in the order they are reported; a leading "!" marks one that is there but
        // cannot be read.
        std::vector<std::string> said;
    };
    // The third row finds PALETTE.DM1 in capitals, so the search disregards case.
    const Case cases[] = {
        {{"palette.dm1", "tables.dm1", "tiles000.art"}, {}, "tiles000.art", {}},
        {{}, {}, "tiles000.art", {"palette.dm1", "tables.dm1", "tiles000.art"}},
        {{"PALETTE.DM1", "tables.dm1"}, {}, "tiles000.art", {"tiles000.art"}},
        {{"tiles000.art", "tables.dm1"}, {"palette.dm1"}, "tiles000.art", {"!palette.dm1"}},
        // Another base name: its archive 0 is what counts.
        {{"palette.dm1", "tables.dm1", "tiles000.art"}, {}, "ab___000.art", {"ab___000.art"}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        for (const std::string& name : c.present) {
            // Three arbitrary bytes are enough: the report does not complain about the contents of
            // a file it can read.
            test::write_file(dir / name, {1, 2, 3});
        }
        // A directory has the right name but cannot be read as a file, even by a user whom
        // permission bits would not stop.
        for (const std::string& name : c.unreadable) {
            std::filesystem::create_directory(dir / name);
        }
        HeadlessPlatform p;
        Editor ed(p, dir.str());
        text_mode_setup(ed);
        report_missing_art(ed, c.archive);
        std::string expected;
        for (const std::string& s : c.said) {
            const bool unreadable = s.front() == '!';
            expected += line_for(unreadable ? s.substr(1) : s, dir.str(), unreadable);
        }
        // The hint comes once, after all the file lines, and not at all when nothing is missing.
        if (!c.said.empty()) {
            expected += k_demo_line;
        }
        EXPECT_EQ(p.messages(), expected) << c.archive;
        // Said on the text screen too, without the program's name.
        if (!c.said.empty()) {
            std::string first_row;
            for (int column = 0; column < 20; ++column) {
                first_row += static_cast<char>(ed.vga.text_char(column, 0));
            }
            // "tessery: " is 9 characters, so the comparison starts after it. With the palette
            // absent, the 20 columns hold "no palette.dm1 in " and the directory's first two
            // characters.
            EXPECT_EQ(first_row, expected.substr(9, 20));
        }
        EXPECT_TRUE(p.stdout_text().empty());
    }
}

// Runs the whole program in an empty directory: missing art must not change the exit status.
TEST(MissingArt, TheEditorStartsAllTheSameAndTheReportIsWhereTheNoticeIs) {
    test::TempDir dir;
    test::RunResult r = test::run_script(dir.path(), "shot:notice Enter shot:edit Esc \"y\"");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, test::missing_art_report(dir.str()));
    EXPECT_EQ(test::read_shot(dir / "shots" / "notice.png").width, 640);
    EXPECT_EQ(test::read_shot(dir / "shots" / "edit.png").width, 320);
    // Standard output holds the notice alone, as the DOS program printed it.
    EXPECT_EQ(r.out.find("tessery:"), std::string::npos);
    // Searching backwards from position 0 can match only there, so this checks that the output
    // begins with 78 dashes.
    EXPECT_EQ(r.out.rfind(std::string(78, '-'), 0), 0u);
}

} // namespace
