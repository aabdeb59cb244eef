// Listing a directory into the file list, and sorting it.

#include "editor_fixture.h"
#include "import/file_list.h"
#include "platform/headless_platform.h"
#include "screen/display.h"
#include "status_line.h"
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using tessery::Editor;
using tessery::FileListEntry;
using tessery::HeadlessPlatform;

// Builds small directories on disk, lists them through an editor's file list and compares the
// result, as pairs of name and directory flag, with a literal expected list. Listing appends to
// the editor's shared list in whatever order the directory yields, so tests with several matches
// either sort before comparing or check only sizes and prefixes. The status line is read back as
// pixels to tell whether the "too many files" message was shown. The last test skips the disk and
// sorts entries it pushes itself.
std::vector<std::pair<std::string, bool>> entries(const Editor& ed) {
    std::vector<std::pair<std::string, bool>> out;
    for (const FileListEntry& e : ed.import.file_list) {
        out.emplace_back(e.name, e.directory);
    }
    return out;
}

// gtest constructs a new object for each test, so files, list entries and status text never carry
// over from one test to the next.
class FileListTest : public ::testing::Test, public test::EditorFixture {
  protected:
    void SetUp() override {
        test::give_status_line(ed);
        std::filesystem::create_directories(dir / "work");
        // The relative name resolves against the editor's home, the temporary directory. A failure
        // here is fatal in SetUp, so gtest skips the test body instead of listing the wrong
        // directory.
        ASSERT_TRUE(ed.fs.change_directory("work"));
    }

    // Three arbitrary bytes are enough even for picture names, because listing goes by the name
    // and not by the contents.
    void touch(const std::string& name) { test::write_file(dir / "work" / name, {1, 2, 3}); }
    void make_directory(const std::string& name) {
        std::filesystem::create_directories(dir / "work" / name);
    }
};

TEST_F(FileListTest, SubdirectoriesAndPicturesSortTogetherInDosOrder) {
    touch("b.pcx");
    touch("A.BMP");
    touch("notes.txt");
    touch("c.Gif");
    make_directory("Art");
    make_directory("X.BMP");
    // The four calls add to one list, which the sort then mingles: "A.BMP" precedes "Art" because
    // '.' (0x2E) is below 'R' (0x52) once both are upper-cased.
    for (const char* pattern : {"SUBD", "*.BMP", "*.PCX", "*.GIF"}) {
        tessery::list_files(ed, pattern);
    }
    tessery::sort_file_list(ed);
    // "." is never listed; a directory named like a picture is listed as a
    // directory only; names keep their case so that they open.
    const std::vector<std::pair<std::string, bool>> want = {{"..", true},     {"A.BMP", false},
                                                            {"Art", true},    {"b.pcx", false},
                                                            {"c.Gif", false}, {"X.BMP", true}};
    EXPECT_EQ(entries(ed), want);
    EXPECT_EQ(test::status_line_pixels(ed), std::vector<uint8_t>(8 * 224, 0));
}

TEST_F(FileListTest, FindingNothingReturnsFalseAndAppendsNothing) {
    touch("a.bmp");
    ed.import.file_list.push_back({"KEEP.PCX", false});
    EXPECT_FALSE(tessery::list_files(ed, "*.GIF"));
    EXPECT_TRUE(tessery::list_files(ed, "*.BMP"));
    // The subdirectory search finds the file, ".", "..": something, though
    // only ".." is a directory worth listing.
    EXPECT_TRUE(tessery::list_files(ed, "SUBD"));
    // Unsorted, so this is the order of appending: the entry already there, then the picture, then
    // the parent directory.
    const std::vector<std::pair<std::string, bool>> want = {
        {"KEEP.PCX", false}, {"a.bmp", false}, {"..", true}};
    EXPECT_EQ(entries(ed), want);
}

TEST_F(FileListTest, PatternsMatchWithoutRegardToCase) {
    touch("capt0001.pcx");
    touch("CAPT0002.PCX");
    touch("Capt0003.Pcx");
    touch("capt0004.pcx.bak");
    touch("xcapt0005.pcx");
    // The pattern must cover the whole name: "capt0004.pcx.bak" fails on its tail and
    // "xcapt0005.pcx" on its extra first letter.
    EXPECT_TRUE(tessery::list_files(ed, "CAPT????.PCX"));
    tessery::sort_file_list(ed);
    const std::vector<std::pair<std::string, bool>> want = {
        {"capt0001.pcx", false}, {"CAPT0002.PCX", false}, {"Capt0003.Pcx", false}};
    EXPECT_EQ(entries(ed), want);
}

TEST_F(FileListTest, ListHoldsAt256AndSaysSoForEveryEntryLeftOut) {
    for (int i = 0; i < 300; ++i) {
        touch("f" + std::to_string(1000 + i) + ".pcx");
    }
    // 44 of the 300 files find no room, yet the result is still true, since it tells whether
    // something was found and not whether everything fitted.
    EXPECT_TRUE(tessery::list_files(ed, "*.PCX"));
    EXPECT_EQ(ed.import.file_list.size(), 256u);
    EXPECT_EQ(test::status_line_pixels(ed), test::status_showing("Too many files! (max=256)"));

    // Entries already listed count against the limit.
    ed.import.file_list.assign(250, FileListEntry{"OLD.BMP", false});
    // Wipes the first call's message, so that the last check can pass only if the second call
    // shows it again.
    tessery::show_status(ed, "");
    ASSERT_NE(test::status_line_pixels(ed), test::status_showing("Too many files! (max=256)"));
    EXPECT_TRUE(tessery::list_files(ed, "*.PCX"));
    EXPECT_EQ(ed.import.file_list.size(), 256u);
    EXPECT_EQ(ed.import.file_list[249].name, "OLD.BMP");
    // Six places remain after the 250 old entries. Which files take them depends on directory
    // order, so only the common first letter is checked.
    EXPECT_EQ(ed.import.file_list[250].name.substr(0, 1), "f");
    EXPECT_EQ(test::status_line_pixels(ed), test::status_showing("Too many files! (max=256)"));
}

// The boundary of the limit: the 256th entry still fits, and the message belongs to an entry that
// is left out, not to a full list.
TEST_F(FileListTest, ExactlyFullListShowsNoMessage) {
    for (int i = 0; i < 256; ++i) {
        touch("f" + std::to_string(1000 + i) + ".gif");
    }
    EXPECT_TRUE(tessery::list_files(ed, "*.GIF"));
    EXPECT_EQ(ed.import.file_list.size(), 256u);
    EXPECT_EQ(test::status_line_pixels(ed), std::vector<uint8_t>(8 * 224, 0));
}

TEST_F(FileListTest, PictureDirectoryStartsAtHome) {
    // Declared before the editor that uses it, so it is destroyed after it.
    HeadlessPlatform other;
    Editor fresh(other, dir.str());
    EXPECT_EQ(fresh.import.picture_directory, dir.str());
    EXPECT_TRUE(fresh.import.file_list.empty());
    EXPECT_EQ(fresh.import.remembered_selection, 0);
}

TEST(FileListSort, ComparesUpperCasedNamesByteByByte) {
    test::EditorFixture f("/");
    Editor& ed = f.ed;
    // Stored in an order no sort leaves alone; flags travel with names.
    const std::vector<std::pair<std::string, bool>> given = {
        {"_X.PCX", false}, {"abc.bmp", false}, {"\xC9T\xC9.GIF", false},
        {"AB", true},      {"b.PCX", false},   {"..", true},
        {"a1.gif", false}, {"Z.BMP", false},   {"a.bmp", false},
        {"A.BMP", false},  {"~", true}};
    for (const auto& [name, directory] : given) {
        ed.import.file_list.push_back({name, directory});
    }
    tessery::sort_file_list(ed);
    // ".." (0x2E) first; "A.BMP" and "a.bmp" tie upper-cased and go by
    // their real names; "AB" before "ABC.BMP" as its beginning; digits before
    // letters before "_" (0x5F) before "~" (0x7E) before bytes from 0x80.
    const std::vector<std::pair<std::string, bool>> want = {
        {"..", true},      {"A.BMP", false},   {"a.bmp", false},        {"a1.gif", false},
        {"AB", true},      {"abc.bmp", false}, {"b.PCX", false},        {"Z.BMP", false},
        {"_X.PCX", false}, {"~", true},        {"\xC9T\xC9.GIF", false}};
    EXPECT_EQ(entries(ed), want);
}

} // namespace
