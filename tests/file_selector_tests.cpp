// The file selector: what it lists and how it draws it, the window over a
// long list, the keys, walking into subdirectories and out again, and the
// directories that cannot be entered or read.

#include "editor_fixture.h"
#include "import/file_selector.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs  = std::filesystem;
namespace key = tessery::key;
using tessery::Editor;
using tessery::FileListEntry;
using tessery::HeadlessPlatform;

constexpr uint8_t k_background = 2;
constexpr uint8_t k_text       = 7;
constexpr uint8_t k_directory  = 9;
constexpr uint8_t k_status_bg  = 3;
constexpr uint8_t k_status_fg  = 14;
// What the view band holds before the selector runs.
constexpr uint8_t k_old_view  = 50;
constexpr uint8_t k_old_panel = 60;

constexpr int k_line_pixels = 24 * 8;

// A font in which neighbouring glyph rows differ, so that every text shows
// as its own pixels, and interface colours that all differ.
void give_look(Editor& ed) {
    for (int i = 0; i < 1024; ++i) {
        ed.display.font[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    ed.colours.background        = k_background;
    ed.colours.text              = k_text;
    ed.colours.directory         = k_directory;
    ed.colours.status_background = k_status_bg;
    ed.colours.status_text       = k_status_fg;
}

uint8_t display_pixel(const Editor& ed, int x, int y) {
    const uint32_t offset = static_cast<uint32_t>(x + 1024 * y);
    return ed.vga.plane(offset & 3)[offset >> 2];
}

void fill_rows(Editor& ed, int first_row, int rows, uint8_t colour) {
    for (int p = 0; p < 4; ++p) {
        for (int i = first_row * 256; i < (first_row + rows) * 256; ++i) {
            ed.vga.plane(p)[i] = colour;
        }
    }
}

// The cells of a text as the font draws them, opaque: bit 7 of a glyph row
// is its leftmost pixel, codes from 128 on have no glyph. Row by row.
std::vector<uint8_t> text_pixels(const Editor& ed, const std::string& text, uint8_t fg,
                                 uint8_t bg) {
    std::vector<uint8_t> out;
    for (int r = 0; r < 8; ++r) {
        for (unsigned char c : text) {
            const uint8_t bits = c < 128 ? ed.display.font[c * 8 + r] : 0;
            for (int b = 0; b < 8; ++b) {
                out.push_back((bits >> (7 - b)) & 1 ? fg : bg);
            }
        }
    }
    return out;
}

// Line k of the list as display memory holds it: 192 by 8 pixels from the
// top-left of the part of the view band on screen.
std::vector<uint8_t> line_pixels(const Editor& ed, int k, int width = k_line_pixels) {
    const int x0 = ed.view.sx;
    const int y0 = ed.view.sy - ed.view.band_base + 16 + 8 * k;
    std::vector<uint8_t> out;
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < width; ++x) {
            out.push_back(display_pixel(ed, x0 + x, y0 + r));
        }
    }
    return out;
}

// The 24 characters of a line, built here from its parts.
std::string line(const std::string& name, bool selected) {
    std::string text = (selected ? "-->" : "   ") + std::string(" ") + name;
    text.resize(24, ' ');
    return text;
}

std::vector<uint8_t> shows(const Editor& ed, const std::string& name, bool selected,
                           bool directory) {
    return text_pixels(ed, line(name, selected), directory ? k_directory : k_text, k_background);
}

std::vector<uint8_t> blank_line() {
    return std::vector<uint8_t>(k_line_pixels * 8, k_background);
}

std::vector<uint8_t> status_pixels(const Editor& ed) {
    std::vector<uint8_t> out;
    for (int y = 8; y < 16; ++y) {
        for (int x = 0; x < 224; ++x) {
            out.push_back(display_pixel(ed, x, y));
        }
    }
    return out;
}

// "Select with arrows&enter." in the status colours, the rest of the
// 224-pixel status line in its background.
std::vector<uint8_t> prompt_status(const Editor& ed) {
    const std::string prompt   = "Select with arrows&enter.";
    std::vector<uint8_t> cells = text_pixels(ed, prompt, k_status_fg, k_status_bg);
    const int width            = static_cast<int>(prompt.size()) * 8;
    std::vector<uint8_t> out;
    for (int r = 0; r < 8; ++r) {
        out.insert(out.end(), cells.begin() + r * width, cells.begin() + (r + 1) * width);
        out.insert(out.end(), 224 - width, k_status_bg);
    }
    return out;
}

std::vector<std::pair<std::string, bool>> entries(const Editor& ed) {
    std::vector<std::pair<std::string, bool>> out;
    for (const FileListEntry& e : ed.import.file_list) {
        out.emplace_back(e.name, e.directory);
    }
    return out;
}

// Runs a callback just before a given key read, to change the directories
// while the selector is waiting.
class HookedPlatform : public HeadlessPlatform {
  public:
    uint8_t read_key() override {
        if (++reads == hook_at && hook) {
            hook();
        }
        return HeadlessPlatform::read_key();
    }
    int reads   = 0;
    int hook_at = 0;
    std::function<void()> hook;
};

// The home directory holds "pics"; "pics" holds B.PCX, A.BMP (stored in
// that order), a text file the selector never lists, and the subdirectory
// ART with C.GIF in it.
class FileSelectorTest : public ::testing::Test, public test::BasicEditorFixture<HookedPlatform> {
  protected:
    void SetUp() override {
        give_look(ed);
        fs::create_directories(pics / "ART");
        test::write_file(pics / "B.PCX", {1});
        test::write_file(pics / "A.BMP", {2});
        test::write_file(pics / "NOTES.TXT", {3});
        test::write_file(pics / "ART" / "C.GIF", {4});
        ed.import.picture_directory = pics.string();
        fill_rows(ed, 0, 16, k_old_panel);
        fill_rows(ed, 16, 240, k_old_view);
    }

    void keys(std::initializer_list<uint8_t> codes) {
        for (uint8_t c : codes) {
            platform.push_key(c);
        }
    }
    void arrow(uint8_t scan) { platform.push_extended(scan); }

    std::vector<uint8_t> view_band() const {
        std::vector<uint8_t> out;
        for (int y = 16; y < 256; ++y) {
            for (int x = 0; x < 1024; ++x) {
                out.push_back(display_pixel(ed, x, y));
            }
        }
        return out;
    }

    fs::path pics = dir / "pics";
};

TEST_F(FileSelectorTest, ListsDirectoriesAndPicturesByNameInTheirColours) {
    arrow(key::k_down);
    keys({key::k_enter});
    EXPECT_EQ(tessery::file_selector(ed), 1);
    EXPECT_EQ(platform.keys_left(), 0u);

    const std::vector<std::pair<std::string, bool>> want = {
        {"..", true}, {"A.BMP", false}, {"ART", true}, {"B.PCX", false}};
    EXPECT_EQ(entries(ed), want);
    EXPECT_EQ(line_pixels(ed, 0), shows(ed, "..", false, true));
    EXPECT_EQ(line_pixels(ed, 1), shows(ed, "A.BMP", true, false));
    EXPECT_EQ(line_pixels(ed, 2), shows(ed, "ART", false, true));
    EXPECT_EQ(line_pixels(ed, 3), shows(ed, "B.PCX", false, false));
    EXPECT_EQ(line_pixels(ed, 4), blank_line());

    // Choosing a file leaves the list on screen, the rest of the band
    // cleared, the panel's other rows alone, and the directory entered.
    EXPECT_EQ(display_pixel(ed, k_line_pixels, 16), k_background);
    EXPECT_EQ(display_pixel(ed, 1023, 255), k_background);
    EXPECT_EQ(display_pixel(ed, 0, 0), k_old_panel);
    EXPECT_EQ(display_pixel(ed, 319, 15), k_old_panel);
    EXPECT_EQ(status_pixels(ed), prompt_status(ed));
    EXPECT_EQ(ed.import.remembered_selection, 1);
    EXPECT_EQ(ed.import.picture_directory, pics.string());
    EXPECT_EQ(ed.fs.current(), pics.string());
}

TEST_F(FileSelectorTest, ListsPngPicturesWhateverTheCaseOfTheirNames) {
    // Beside the other kinds, sorted among them; names that only hold
    // "png" elsewhere are not pictures.
    const fs::path shots = dir / "shots";
    fs::create_directories(shots);
    for (const char* name : {"d.png", "B.PNG", "c.Png", "A.GIF", "E.PNG.TXT", "FPNG", "G.PN"}) {
        test::write_file(shots / name, {5});
    }
    ed.import.picture_directory = shots.string();
    arrow(key::k_down);
    arrow(key::k_down);
    keys({key::k_enter});
    EXPECT_EQ(tessery::file_selector(ed), 2);
    const std::vector<std::pair<std::string, bool>> want = {
        {"..", true}, {"A.GIF", false}, {"B.PNG", false}, {"c.Png", false}, {"d.png", false}};
    EXPECT_EQ(entries(ed), want);
}

TEST_F(FileSelectorTest, DrawsAtTheTopLeftOfTheScrolledView) {
    tessery::graphics_setup(ed);
    tessery::split_screen_setup(ed);
    // A large tile scrolled to (100, 300) with the band from row 280.
    ed.view.sx        = 100;
    ed.view.sy        = 300;
    ed.view.band_base = 280;
    tessery::set_display_start(ed, 100 + 1024 * (300 - 280 + 16));
    ed.import.remembered_selection = 3;
    keys({key::k_enter});
    EXPECT_EQ(tessery::file_selector(ed), 3);

    EXPECT_EQ(line_pixels(ed, 0), shows(ed, "..", false, true));
    EXPECT_EQ(line_pixels(ed, 3), shows(ed, "B.PCX", true, false));
    // Display row 36 + 8k, from column 100: what the screen shows at its
    // top-left, each display row on two scan lines.
    const tessery::Frame frame = ed.vga.compose();
    for (int k = 0; k < 4; ++k) {
        const std::vector<uint8_t> want = line_pixels(ed, k);
        std::vector<uint8_t> seen;
        for (int r = 0; r < 8; ++r) {
            for (int x = 0; x < k_line_pixels; ++x) {
                seen.push_back(frame.pixels[static_cast<size_t>(2 * (8 * k + r)) * 320 + x]);
            }
        }
        EXPECT_EQ(seen, want) << "line " << k;
    }
}

TEST_F(FileSelectorTest, ArrowsWrapAndOtherKeysOnlyRedraw) {
    struct Case {
        const char* what;
        int remembered;
        std::vector<std::pair<bool, uint8_t>> presses; // extended?, code
        int chosen;
    };
    const bool ext                = true;
    const std::vector<Case> cases = {
        {"up on the first selects the last", 0, {{ext, key::k_up}}, 3},
        {"left on the first selects the last", 0, {{ext, key::k_left}}, 3},
        {"down on the last selects the first", 3, {{ext, key::k_down}, {ext, key::k_down}}, 1},
        {"right on the last selects the first", 3, {{ext, key::k_right}, {ext, key::k_right}}, 1},
        {"up and left step back", 3, {{ext, key::k_up}, {ext, key::k_left}}, 1},
        {"down and right step on", 1, {{ext, key::k_down}, {ext, key::k_right}}, 3},
        // The characters whose codes are the arrows' scan codes.
        {"H, K, M and P are not arrows",
         1,
         {{!ext, 'H'}, {!ext, 'K'}, {!ext, 'M'}, {!ext, 'P'}},
         1},
        // Scan codes equal to the codes of Enter and Esc.
        {"extended 13 and 27 are not Enter and Esc", 1, {{ext, 13}, {ext, 27}}, 1},
        {"other keys", 3, {{!ext, 'x'}, {!ext, ' '}, {ext, key::k_pgdn}}, 3},
    };
    for (const Case& c : cases) {
        HeadlessPlatform own;
        Editor fresh(own, dir.str());
        give_look(fresh);
        fresh.import.picture_directory    = pics.string();
        fresh.import.remembered_selection = c.remembered;
        for (const auto& [extended, code] : c.presses) {
            if (extended) {
                own.push_extended(code);
            } else {
                own.push_key(code);
            }
        }
        own.push_key(key::k_enter);
        EXPECT_EQ(tessery::file_selector(fresh), c.chosen) << c.what;
        EXPECT_EQ(own.keys_left(), 0u) << c.what;
        EXPECT_EQ(fresh.import.remembered_selection, c.chosen) << c.what;
    }
}

TEST_F(FileSelectorTest, RememberedSelectionIsClampedToTheList) {
    const std::vector<std::pair<int, int>> cases = {{10, 3}, {4, 3}, {3, 3}, {1, 1}};
    for (const auto& [remembered, chosen] : cases) {
        HeadlessPlatform own;
        Editor fresh(own, dir.str());
        fresh.import.picture_directory    = pics.string();
        fresh.import.remembered_selection = remembered;
        own.push_key(key::k_enter);
        EXPECT_EQ(tessery::file_selector(fresh), chosen) << remembered;
    }
    // Below 0 it starts on the first entry, "..": one step on is A.BMP.
    ed.import.remembered_selection = -5;
    arrow(key::k_down);
    keys({key::k_enter});
    EXPECT_EQ(tessery::file_selector(ed), 1);
}

TEST_F(FileSelectorTest, EnteringSubdirectoryAndParentWalksThePictureDirectory) {
    // ART, then C.GIF inside it.
    ed.import.remembered_selection = 2;
    keys({key::k_enter});
    arrow(key::k_down);
    keys({key::k_enter});
    EXPECT_EQ(tessery::file_selector(ed), 1);
    EXPECT_EQ(ed.import.picture_directory, (pics / "ART").string());
    EXPECT_EQ(ed.fs.current(), (pics / "ART").string());
    const std::vector<std::pair<std::string, bool>> in_art = {{"..", true}, {"C.GIF", false}};
    EXPECT_EQ(entries(ed), in_art);
    // The longer list of "pics" was cleared away when ART was entered.
    EXPECT_EQ(line_pixels(ed, 0), shows(ed, "..", false, true));
    EXPECT_EQ(line_pixels(ed, 1), shows(ed, "C.GIF", true, false));
    EXPECT_EQ(line_pixels(ed, 2), blank_line());
    EXPECT_EQ(line_pixels(ed, 3), blank_line());

    // The next time it opens in ART: up to "..", out to "pics" (where the
    // selection starts again at ".."), out again to the home directory.
    ed.fs.go_home();
    arrow(key::k_up);
    keys({key::k_enter, key::k_enter, key::k_esc});
    EXPECT_EQ(tessery::file_selector(ed), -1);
    EXPECT_EQ(ed.import.picture_directory, dir.str());
    EXPECT_EQ(ed.fs.current(), dir.str());
    const std::vector<std::pair<std::string, bool>> at_home = {{"..", true}, {"pics", true}};
    EXPECT_EQ(entries(ed), at_home);
    EXPECT_EQ(ed.import.remembered_selection, 1);
}

TEST_F(FileSelectorTest, EscClearsTheListAreaAndReturnsMinusOne) {
    ed.import.remembered_selection = 2;
    arrow(key::k_down);
    keys({key::k_esc});
    EXPECT_EQ(tessery::file_selector(ed), tessery::k_selector_cancelled);
    EXPECT_EQ(view_band(), std::vector<uint8_t>(1024 * 240, k_background));
    EXPECT_EQ(display_pixel(ed, 0, 0), k_old_panel);
    EXPECT_EQ(display_pixel(ed, 319, 15), k_old_panel);
    EXPECT_EQ(status_pixels(ed), prompt_status(ed));
    EXPECT_EQ(ed.import.remembered_selection, 2);
    EXPECT_EQ(ed.fs.current(), pics.string());
}

TEST_F(FileSelectorTest, LongNameIsCutToItsLine) {
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.PCX";
    fs::create_directories(dir / "long");
    test::write_file(dir / "long" / name, {5});
    ed.import.picture_directory    = (dir / "long").string();
    ed.import.remembered_selection = 1;
    keys({key::k_enter});
    ASSERT_EQ(tessery::file_selector(ed), 1);
    EXPECT_EQ(ed.import.file_list[1].name, name);
    EXPECT_EQ(line_pixels(ed, 1),
              text_pixels(ed, "--> ABCDEFGHIJKLMNOPQRST", k_text, k_background));
    // Nothing of the name beyond the 24th cell.
    const std::vector<uint8_t> wide = line_pixels(ed, 1, k_line_pixels + 80);
    for (int r = 0; r < 8; ++r) {
        for (int x = k_line_pixels; x < k_line_pixels + 80; ++x) {
            ASSERT_EQ(wide[static_cast<size_t>(r * (k_line_pixels + 80) + x)], k_background)
                << x << "," << r;
        }
    }
}

TEST_F(FileSelectorTest, WindowFollowsTheSelectionThroughALongList) {
    // ".." and 39 pictures: 40 entries.
    fs::create_directories(dir / "many");
    std::vector<std::string> names = {".."};
    for (int i = 0; i < 39; ++i) {
        std::string name = "F" + std::to_string(10 + i) + ".PCX";
        test::write_file(dir / "many" / name, {6});
        names.push_back(name);
    }
    // Selection, first entry shown.
    const std::vector<std::pair<int, int>> cases = {{29, 17}, {20, 9}, {2, 0}, {39, 17}, {11, 0}};
    for (const auto& [selection, first] : cases) {
        HeadlessPlatform own;
        Editor fresh(own, dir.str());
        give_look(fresh);
        fresh.import.picture_directory    = (dir / "many").string();
        fresh.import.remembered_selection = selection;
        own.push_key(key::k_enter);
        ASSERT_EQ(tessery::file_selector(fresh), selection);
        for (int k = 0; k < 23; ++k) {
            const int index = first + k;
            EXPECT_EQ(line_pixels(fresh, k),
                      shows(fresh, names[index], index == selection, index == 0))
                << "selection " << selection << " line " << k;
        }
        EXPECT_EQ(line_pixels(fresh, 23), blank_line()) << selection;
    }
}

TEST(FileWindow, FirstLineKeepsTheSelectionNearTheMiddle) {
    struct Case {
        int selection, count, first;
    };
    const std::vector<Case> cases = {
        {29, 40, 17},
        {20, 40, 9},
        {2, 40, 0},
        {39, 40, 17},
        {0, 40, 0},
        // Up to 22 entries fit and never move; from 23 on the window moves.
        {21, 22, 0},
        {22, 23, 0},
        {12, 24, 1},
        {23, 24, 1},
        {11, 24, 0},
        {255, 256, 233},
        {128, 256, 117},
        {0, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(tessery::file_window_first(c.selection, c.count), c.first)
            << c.selection << " of " << c.count;
    }
}

TEST(FileLine, MarkBlankNameAndPadding) {
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"A.BMP", false, "    A.BMP               "},
        {"A.BMP", true, "--> A.BMP               "},
        {"..", true, "--> ..                  "},
        {"", false, "                        "},
        {"TWENTYCHARACTERS.PCX", false, "    TWENTYCHARACTERS.PCX"},
        {"TWENTYONECHARACTERS.GIF", true, "--> TWENTYONECHARACTERS."},
    };
    for (const auto& [name, selected, text] : cases) {
        EXPECT_EQ(tessery::file_line_text(name, selected), text) << name;
    }
}

TEST(EnteredDirectory, AbsolutePathsWithTheRootAsSlash) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"/home/art/walls", "..", "/home/art"},
        {"/home/art", "..", "/home"},
        {"/home", "..", "/"},
        {"/", "..", "/"},
        {"/", "ART", "/ART"},
        {"/home/art", "Walls", "/home/art/Walls"},
        // ".." only as a whole name.
        {"/home", "..x", "/home/..x"},
    };
    for (const auto& [directory, entry, result] : cases) {
        EXPECT_EQ(tessery::entered_directory(directory, entry), result)
            << directory << " + " << entry;
    }
}

TEST(FileSelectorRoot, RootListsNoParentAndIsLeftForOnlyBySubdirectories) {
    test::EditorFixture f("/");
    Editor& ed                  = f.ed;
    ed.import.picture_directory = "/";
    f.platform.push_key(key::k_esc);
    ASSERT_EQ(tessery::file_selector(ed), -1);
    EXPECT_EQ(ed.import.picture_directory, "/");
    int subdirectory = -1;
    for (size_t i = 0; i < ed.import.file_list.size(); ++i) {
        EXPECT_NE(ed.import.file_list[i].name, "..");
        if (subdirectory < 0 && ed.import.file_list[i].directory) {
            subdirectory = static_cast<int>(i);
        }
    }
    ASSERT_GE(subdirectory, 0) << "the root holds no directory";
    const std::string name = ed.import.file_list[static_cast<size_t>(subdirectory)].name;

    // Into the subdirectory: "/name", without a doubled '/'.
    ed.import.remembered_selection = subdirectory;
    f.platform.push_keys({key::k_enter, key::k_esc});
    ASSERT_EQ(tessery::file_selector(ed), -1);
    EXPECT_EQ(ed.import.picture_directory, "/" + name);
    EXPECT_EQ(ed.fs.current(), "/" + name);
    ASSERT_EQ(ed.import.file_list.at(0).name, "..");

    // Its ".." leads back to "/".
    ed.import.remembered_selection = 0;
    f.platform.push_keys({key::k_enter, key::k_esc});
    ASSERT_EQ(tessery::file_selector(ed), -1);
    EXPECT_EQ(ed.import.picture_directory, "/");
    EXPECT_EQ(ed.fs.current(), "/");
}

TEST_F(FileSelectorTest, VanishedPictureDirectoryOpensInTheCurrentDirectory) {
    ed.import.picture_directory = (dir / "gone").string();
    keys({key::k_esc});
    EXPECT_EQ(tessery::file_selector(ed), -1);
    EXPECT_EQ(ed.import.picture_directory, dir.str());
    const std::vector<std::pair<std::string, bool>> at_home = {{"..", true}, {"pics", true}};
    EXPECT_EQ(entries(ed), at_home);

    // An empty or unusable name is no directory either.
    ed.import.picture_directory = "";
    ed.fs.go_home();
    keys({key::k_esc});
    EXPECT_EQ(tessery::file_selector(ed), -1);
    EXPECT_EQ(ed.import.picture_directory, dir.str());
}

TEST_F(FileSelectorTest, NothingToListReturnsMinusTwoAndLeavesTheScreen) {
    // The picture directory is gone, and so is the directory the selector
    // was called from: there is nowhere left to list.
    fs::create_directories(dir / "gone");
    ASSERT_TRUE(ed.fs.change_directory((dir / "gone").string()));
    ed.import.picture_directory = (dir / "gone").string();
    fs::remove(dir / "gone");
    EXPECT_EQ(tessery::file_selector(ed), tessery::k_selector_nothing_listed);
    EXPECT_TRUE(ed.import.file_list.empty());
    EXPECT_EQ(view_band(), std::vector<uint8_t>(1024 * 240, k_old_view));
    EXPECT_EQ(status_pixels(ed), prompt_status(ed));
}

TEST_F(FileSelectorTest, DirectoryThatCannotBeEnteredLeavesTheSelectorWhereItWas) {
    // ART is removed while the list shows it.
    ed.import.remembered_selection = 2;
    platform.hook_at               = 1;
    platform.hook                  = [this] { fs::remove_all(pics / "ART"); };
    keys({key::k_enter});
    arrow(key::k_down);
    keys({key::k_enter});
    EXPECT_EQ(tessery::file_selector(ed), 3);
    EXPECT_EQ(ed.import.picture_directory, pics.string());
    EXPECT_EQ(ed.fs.current(), pics.string());
    EXPECT_EQ(line_pixels(ed, 2), shows(ed, "ART", false, true));
    EXPECT_EQ(line_pixels(ed, 3), shows(ed, "B.PCX", true, false));
}

// A directory that may be entered but not read lists nothing, not even
// "..". The permission is not enforced for the superuser, so the check runs
// in a child process as an ordinary user.
TEST_F(FileSelectorTest, DirectoryThatCannotBeReadIsNotEntered) {
    fs::create_directories(pics / "LOCKED");
    for (const fs::path& p : {dir.path(), pics, pics / "ART"}) {
        ::chmod(p.c_str(), 0755);
    }
    ::chmod((pics / "LOCKED").c_str(), 0111);
    const std::string home     = dir.str();
    const std::string pictures = pics.string();
    auto run                   = [&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            std::exit(10);
        }
        HeadlessPlatform own;
        Editor child(own, home);
        // Entered from "pics": Enter on LOCKED does nothing, B.PCX above it
        // is chosen.
        child.import.picture_directory    = pictures;
        child.import.remembered_selection = 4;
        own.push_key(key::k_enter);
        own.push_extended(key::k_up);
        own.push_key(key::k_enter);
        if (tessery::file_selector(child) != 3) {
            std::exit(11);
        }
        if (child.import.picture_directory != pictures || child.fs.current() != pictures ||
            child.import.file_list.size() != 5) {
            std::exit(12);
        }
        // Opened in LOCKED itself: nothing to list.
        child.import.picture_directory = pictures + "/LOCKED";
        if (tessery::file_selector(child) != tessery::k_selector_nothing_listed) {
            std::exit(13);
        }
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    ::chmod((pics / "LOCKED").c_str(), 0755);
}

} // namespace
