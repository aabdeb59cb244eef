// The capture list in the home directory: the lookup, recording a grab into
// an existing list, a list that cannot be read or written, the commands'
// rows in the key table, "u" in a directory without pictures, what "u" says
// of a damaged picture, and the selector after a recorded picture that is
// gone.

#include "app/key_dispatch.h"
#include "editor_fixture.h"
#include "import/capture_list.h"
#include "picture_files.h"
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs  = std::filesystem;
namespace key = tessery::key;
using tessery::CaptureRecord;
using tessery::KeyPress;

std::string text_of(const fs::path& path) {
    const auto bytes = test::read_file(path);
    return {bytes.begin(), bytes.end()};
}

// A 320 by 200 BMP whose file stops after `rows` of its rows (stored bottom
// row first): fewer than 200 leave the picture damaged.
void write_picture(const fs::path& path, int rows = 200) {
    namespace pf    = picture_files;
    test::Bytes bmp = pf::bmp_info_header(pf::file_palette(5));
    bmp.append(pf::bmp_rows(pf::bmp_pixel, rows));
    test::write_file(path, bmp.data);
}

TEST(CaptureListFile, LookUpAndRecordInTheHomeDirectory) {
    test::EditorFixture f;
    tessery::Editor& ed = f.ed;
    fs::create_directory(f.dir / "pics");
    ASSERT_TRUE(ed.fs.change_directory("pics"));
    // No list yet: nothing found, and the first grab creates it.
    EXPECT_FALSE(tessery::look_up_capture_record(ed, 5));
    EXPECT_EQ(ed.fs.current(), ed.fs.home());
    ASSERT_TRUE(ed.fs.change_directory("pics"));
    EXPECT_TRUE(tessery::record_capture(ed, {5, "/a b/c.pcx", 1, 2, 3, 4}));
    EXPECT_EQ(ed.fs.current(), ed.fs.home());
    EXPECT_EQ(text_of(f.dir / "capfil.txt"), "5,/a%20b/c.pcx,1,2,3,4\r\n");

    // A list written by hand: the new record goes in its place, the rest
    // as it was.
    test::write_text(f.dir / "CAPFIL.TXT", "2,C:\\ART\\X.PCX,0,0,0,0\n9,/z.gif,1,1,1,1\n");
    fs::remove(f.dir / "capfil.txt");
    EXPECT_TRUE(tessery::record_capture(ed, {5, "/n.bmp", 6, 7, 8, 9}));
    EXPECT_EQ(text_of(f.dir / "CAPFIL.TXT"),
              "2,C:\\ART\\X.PCX,0,0,0,0\n5,/n.bmp,6,7,8,9\r\n9,/z.gif,1,1,1,1\n");
    const auto found = tessery::look_up_capture_record(ed, 2);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (CaptureRecord{2, "C:\\ART\\X.PCX", 0, 0, 0, 0}));
    EXPECT_EQ(tessery::read_capture_list(ed).size(), 3u);
}

TEST(CaptureListFile, AListThatCannotBeReadIsNeverWrittenOver) {
    test::EditorFixture f;
    tessery::Editor& ed = f.ed;
    fs::create_directory(f.dir / "capfil.txt");
    test::write_text(f.dir / "capfil.txt" / "inside", "x");
    EXPECT_FALSE(tessery::look_up_capture_record(ed, 1));
    EXPECT_FALSE(tessery::record_capture(ed, {1, "/a.pcx", 0, 0, 1, 1}));
    EXPECT_TRUE(fs::is_directory(f.dir / "capfil.txt"));
    EXPECT_EQ(test::list_files(f.dir / "capfil.txt"), std::vector<std::string>{"inside"});
    EXPECT_TRUE(tessery::read_capture_list(ed).empty());
}

TEST(CaptureListFile, RecordRectangles) {
    EXPECT_EQ(tessery::record_rectangle({1, "", 10, 20, 30, 40}), (tessery::Rect{10, 20, 40, 60}));
    EXPECT_EQ(tessery::record_rectangle({1, "", 40, 30, 0, 0}), (tessery::Rect{40, 30, 40, 30}));
    EXPECT_EQ(tessery::record_rectangle({1, "", 2147483600, -2147483600, 100, -100}),
              (tessery::Rect{2147483600, -2147483600, 2147483647, -2147483647 - 1}));
}

TEST(CaptureListCommands, RowsOfTheKeyTable) {
    const auto table = tessery::key_dispatch_table();
    auto row_of      = [&](tessery::Command run) {
        return std::find_if(table.begin(), table.end(),
                                 [&](const tessery::KeyCommand& b) { return b.run == run; });
    };
    auto index_of = [&](const char* keys) {
        return std::find_if(
                   table.begin(), table.end(),
                   [&](const tessery::KeyCommand& b) { return std::string(b.keys) == keys; }) -
               table.begin();
    };
    const auto u = row_of(tessery::grab_command);
    ASSERT_NE(u, table.end());
    EXPECT_TRUE(u->codes.matches(KeyPress{false, 'u'}));
    EXPECT_TRUE(u->codes.matches(KeyPress{false, 'U'}));
    EXPECT_FALSE(u->codes.matches(KeyPress{true, 'u'}));
    EXPECT_FALSE(u->codes.matches(KeyPress{false, tessery::key::k_alt_u}));
    EXPECT_EQ(u->codes.count, 2);
    EXPECT_GT(u - table.begin(), index_of("o, O"));
    EXPECT_LT(u - table.begin(), index_of("Esc"));

    const auto alt_u = row_of(tessery::re_grab_command);
    ASSERT_NE(alt_u, table.end());
    EXPECT_TRUE(alt_u->codes.matches(KeyPress{true, 0x16}));
    EXPECT_FALSE(alt_u->codes.matches(KeyPress{false, 0x16}));
    EXPECT_EQ(alt_u->codes.count, 1);
    EXPECT_GT(alt_u - table.begin(), index_of("Alt-2"));
    EXPECT_LT(alt_u - table.begin(), index_of("F12"));
}

TEST(CaptureListCommands, EscInTheSelectorEndsUWithoutAQuitQuestion) {
    test::EditorFixture f{3, 2};
    tessery::Editor& ed = f.ed;
    fs::create_directory(f.dir / "pics");
    ed.import.picture_directory = (f.dir / "pics").string();
    // The Esc that leaves the selector is consumed: no quit question reads
    // a key after it (there is none to read).
    EXPECT_FALSE(f.keys({'u', tessery::key::k_esc}));
    EXPECT_STATUS(ed, "");
    EXPECT_EQ(ed.fs.current(), ed.fs.home());
    // The view is drawn again, the cursor on it.
    tessery::hide_cursor(ed);
    EXPECT_TRUE(f.view_shows_tile());
    EXPECT_EQ(ed.edit.state, tessery::EditState::clean);
    EXPECT_FALSE(fs::exists(f.dir / "capfil.txt"));
}

TEST(CaptureListCommands, TheDamageNoteIsSaidOnlyOfThePictureGrabbed) {
    // The selector lists "..", CUT.BMP (50 of its rows) and WHOLE.BMP; a
    // grab from the selector takes the 8 by 6 rectangle centred on the
    // picture. Down is the extended key 0, 0x50; Up 0, 0x48.
    const std::string damaged = "Picture damaged: part shown";
    struct Case {
        const char* route;
        bool recorded; // tile 0 has a record of CUT.BMP
        std::vector<uint8_t> keys;
        std::string status;
        std::string grabbed;
    };
    const Case cases[] = {
        {"CUT.BMP, Esc, WHOLE.BMP grabbed",
         false,
         {'u', 0, key::k_down, '\r', key::k_esc, 0, key::k_down, '\r', '\r'},
         "",
         "WHOLE.BMP"},
        {"WHOLE.BMP, Esc, CUT.BMP grabbed",
         false,
         {'u', 0, key::k_down, 0, key::k_down, '\r', key::k_esc, 0, key::k_up, '\r', '\r'},
         damaged,
         "CUT.BMP"},
        {"recorded CUT.BMP, Esc, WHOLE.BMP grabbed",
         true,
         {'u', key::k_esc, 0, key::k_down, 0, key::k_down, '\r', '\r'},
         "",
         "WHOLE.BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        test::EditorFixture f{8, 6};
        tessery::Editor& ed = f.ed;
        write_picture(f.dir / "CUT.BMP", 50);
        write_picture(f.dir / "WHOLE.BMP");
        if (c.recorded) {
            test::write_text(f.dir / "capfil.txt", "0," + ed.fs.home() + "/CUT.BMP,10,20,8,6\r\n");
        }
        for (uint8_t code : c.keys) {
            f.platform.push_key(code);
        }
        while (f.platform.keys_left() > 0) {
            tessery::main_loop_pass(ed);
        }
        EXPECT_STATUS(ed, c.status);
        EXPECT_EQ(text_of(f.dir / "capfil.txt"),
                  "0," + ed.fs.home() + "/" + c.grabbed + ",156,97,8,6\r\n");
        EXPECT_EQ(ed.edit.state, tessery::EditState::edited);
        EXPECT_EQ(ed.fs.current(), ed.fs.home());
    }
}

TEST(CaptureListCommands, ARecordedPictureThatIsGoneOpensTheSelectorOnItsFirstEntry) {
    test::EditorFixture f{8, 6};
    tessery::Editor& ed = f.ed;
    fs::create_directory(f.dir / "pics");
    for (const char* name : {"A.BMP", "B.BMP", "C.BMP"}) {
        write_picture(f.dir / "pics" / name);
    }
    test::write_text(f.dir / "capfil.txt", "0," + ed.fs.home() + "/pics/GONE.BMP,1,2,8,6\r\n");
    // The entry chosen last in another directory.
    ed.import.remembered_selection = 2;
    // pics lists "..", A.BMP, B.BMP and C.BMP: the selection starts on
    // "..", Down selects A.BMP, Enter opens it and Enter grabs.
    EXPECT_FALSE(f.keys({'u', 0, key::k_down, '\r', '\r'}));
    EXPECT_EQ(text_of(f.dir / "capfil.txt"), "0," + ed.fs.home() + "/pics/A.BMP,156,97,8,6\r\n");
    EXPECT_EQ(ed.import.remembered_selection, 1);
    EXPECT_EQ(ed.import.picture_directory, ed.fs.home() + "/pics");
    EXPECT_STATUS(ed, "");
    EXPECT_EQ(ed.fs.current(), ed.fs.home());
}

} // namespace
