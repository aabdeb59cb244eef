// The capture list codec: cutting lines with any line ends, reading records
// field by field, the sorted update's insertion and replacement, the path
// encoding, and lists and lines of any size.

#include "formats/capture_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tessery::CaptureRecord;

// Runs the capture list codec on lists written as text: adding or replacing a record, renumbering
// tiles, reading records and encoding paths. Small helpers turn text into the codec's bytes and
// back, so whole lists are compared, line ends and untouched lines included. The path tests write
// a line and read it back, which ties the writer's encoding to the reader's decoding.
std::vector<uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string text_of(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::string updated(std::string_view list, const CaptureRecord& record) {
    return text_of(tessery::update_capture_list(bytes_of(list), record));
}

CaptureRecord record(int32_t tile, std::string path, int32_t left, int32_t top, int32_t width,
                     int32_t height) {
    return {tile, std::move(path), left, top, width, height};
}

// ---------------------------------------------------------------- the update

const std::string k_three_records = "5,/art/a.pcx,1,2,3,4\r\n"
                                    "12,/art/b.pcx,5,6,7,8\r\n"
                                    "40,/art/c.pcx,9,10,11,12\r\n";

// The six cases replace the first, the middle and the last record, and insert before, between and
// after them. Tile 20, for one, goes between 12 and 40.
TEST(CaptureListUpdate, RecordsGoInTileOrderReplacingTheTilesOwn) {
    struct Case {
        int32_t tile;
        std::string expected;
    };
    const std::string line5  = "5,/art/a.pcx,1,2,3,4\r\n";
    const std::string line12 = "12,/art/b.pcx,5,6,7,8\r\n";
    const std::string line40 = "40,/art/c.pcx,9,10,11,12\r\n";
    // Must agree with the record passed to updated in the loop below: a change to the path or the
    // four numbers has to be made in both places.
    auto fresh               = [](int32_t tile) {
        return std::to_string(tile) + ",/new/n.gif,100,200,30,40\r\n";
    };
    const Case cases[] = {
        {12, line5 + fresh(12) + line40},          {20, line5 + line12 + fresh(20) + line40},
        {50, line5 + line12 + line40 + fresh(50)}, {3, fresh(3) + line5 + line12 + line40},
        {5, fresh(5) + line12 + line40},           {40, line5 + line12 + fresh(40)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(updated(k_three_records, record(c.tile, "/new/n.gif", 100, 200, 30, 40)),
                  c.expected)
            << "tile " << c.tile;
    }
}

// Both lines of tile 12 go, and the new one stands where the first was. Replacing only the first
// would leave an outdated record behind it.
TEST(CaptureListUpdate, TwoRecordsOfOneTileBecomeTheOneNewLine) {
    const std::string list = "5,/a.pcx,1,1,1,1\r\n"
                             "12,/old1.pcx,2,2,2,2\r\n"
                             "12,/old2.pcx,3,3,3,3\r\n"
                             "40,/c.pcx,4,4,4,4\r\n";
    EXPECT_EQ(updated(list, record(12, "/n.pcx", 7, 8, 0, 0)), "5,/a.pcx,1,1,1,1\r\n"
                                                               "12,/n.pcx,7,8,0,0\r\n"
                                                               "40,/c.pcx,4,4,4,4\r\n");
}

// Only the tile's own lines go: lines after them numbered less (a list put
// out of order, a note, a record that starts with a blank, which the reader
// takes as tile 6) belong to others.
TEST(CaptureListUpdate, LinesNumberedLessAfterTheTilesOwnAreKept) {
    // For the update, the note and the line with the leading blank are numbered 0. Were lines
    // removed for as long as their number is 5 or less, those two and the line of tile 3 would be
    // lost with the old record.
    const std::string list = "5,/old.pcx,1,1,1,1\r\n"
                             "3,/three.pcx,2,2,2,2\r\n"
                             "# a note\r\n"
                             " 6,/six.pcx,3,3,3,3\r\n"
                             "9,/nine.pcx,4,4,4,4\r\n";
    EXPECT_EQ(updated(list, record(5, "/n.pcx", 7, 8, 0, 0)), "5,/n.pcx,7,8,0,0\r\n"
                                                              "3,/three.pcx,2,2,2,2\r\n"
                                                              "# a note\r\n"
                                                              " 6,/six.pcx,3,3,3,3\r\n"
                                                              "9,/nine.pcx,4,4,4,4\r\n");
}

TEST(CaptureListUpdate, LinesWithoutADigitCountAsTileZero) {
    // For tile 0 the three leading lines shrink to one, and the note is lost with them. Tile 3 is
    // greater than 0, so its record goes after those three and before tile 7.
    const std::string list = "# made by hand\r\n"
                             "0,/zero.pcx,1,1,1,1\r\n"
                             "x,/junk.pcx,2,2,2,2\r\n"
                             "7,/seven.pcx,3,3,3,3\r\n";
    // Tile 0 replaces every leading line numbered 0, the ones without a
    // digit among them.
    EXPECT_EQ(updated(list, record(0, "/z.bmp", 9, 9, 9, 9)), "0,/z.bmp,9,9,9,9\r\n"
                                                              "7,/seven.pcx,3,3,3,3\r\n");
    // Any other tile leaves them before it.
    EXPECT_EQ(updated(list, record(3, "/t.bmp", 9, 9, 9, 9)), "# made by hand\r\n"
                                                              "0,/zero.pcx,1,1,1,1\r\n"
                                                              "x,/junk.pcx,2,2,2,2\r\n"
                                                              "3,/t.bmp,9,9,9,9\r\n"
                                                              "7,/seven.pcx,3,3,3,3\r\n");
}

TEST(CaptureListUpdate, OtherLineEndsAndBlankLinesAreKeptAsTheyAre) {
    // Bare line feeds, a blank line and a lone carriage return between the
    // records; the update changes only the tile's own line.
    const std::string list = "5,/a.pcx,1,1,1,1\n\n"
                             "12,/b.pcx,2,2,2,2\r"
                             "40,/c.pcx,3,3,3,3\n";
    // The new line ends in a carriage return and line feed whatever the others end in, and the old
    // line's lone carriage return goes with it. The blank line belongs to no tile and stays behind
    // tile 5.
    EXPECT_EQ(updated(list, record(12, "/n.pcx", 0, 0, 8, 8)), "5,/a.pcx,1,1,1,1\n\n"
                                                               "12,/n.pcx,0,0,8,8\r\n"
                                                               "40,/c.pcx,3,3,3,3\n");
    EXPECT_EQ(updated(list, record(20, "/n.pcx", 0, 0, 8, 8)), "5,/a.pcx,1,1,1,1\n\n"
                                                               "12,/b.pcx,2,2,2,2\r"
                                                               "20,/n.pcx,0,0,8,8\r\n"
                                                               "40,/c.pcx,3,3,3,3\n");
}

TEST(CaptureListUpdate, ALastLineWithoutLineEndIsNotJoinedToTheNewRecord) {
    // Without the added line end the two would run together as 5,/a.pcx,1,1,1,19,/b.pcx,2,2,2,2:
    // tile 5 would read a height of 19 and the record of tile 9 would be gone.
    EXPECT_EQ(updated("5,/a.pcx,1,1,1,1", record(9, "/b.pcx", 2, 2, 2, 2)),
              "5,/a.pcx,1,1,1,1\r\n9,/b.pcx,2,2,2,2\r\n");
    // Replacing that last line leaves no line end behind.
    EXPECT_EQ(updated("5,/a.pcx,1,1,1,1\r\n9,/old.pcx,1,1,1,1", record(9, "/b.pcx", 2, 2, 2, 2)),
              "5,/a.pcx,1,1,1,1\r\n9,/b.pcx,2,2,2,2\r\n");
}

TEST(CaptureListUpdate, AnEmptyListGetsTheLineAlone) {
    EXPECT_EQ(updated("", record(300, "/art/walls.pcx", 10, 20, 64, 64)),
              "300,/art/walls.pcx,10,20,64,64\r\n");
    EXPECT_EQ(updated("\r\n\r\n", record(1, "/p.gif", 0, 0, 1, 1)), "\r\n\r\n1,/p.gif,0,0,1,1\r\n");
}

TEST(CaptureListUpdate, AListOfAnySizeIsRewrittenWhole) {
    // Far more than half a megabyte, with one line of 200,000 bytes inside.
    std::string list;
    // Only even tiles are listed, so 20001 and 30001 each have a free place between two records.
    for (int t = 0; t < 40000; t += 2) {
        list += std::to_string(t) + ",/art/pictures/tile_source_" + std::to_string(t) +
                ".pcx,1,2,3,4\r\n";
    }
    const std::string long_path = "/" + std::string(200000, 'p') + ".bmp";
    const std::string long_line = "20001," + long_path + ",0,0,0,0\r\n";
    // The line end in the search text makes it match only at the start of a line, and the + 2
    // steps over it, so the insert lands right before 20002. The search for 30002 below works the
    // same way.
    const size_t at             = list.find("\r\n20002,") + 2;
    list.insert(at, long_line);
    ASSERT_GT(list.size(), 1000000u);

    std::string expected   = list;
    const std::string line = "30001,/n.pcx,5,5,5,5\r\n";
    expected.insert(expected.find("\r\n30002,") + 2, line);
    EXPECT_EQ(updated(list, record(30001, "/n.pcx", 5, 5, 5, 5)), expected);

    const auto found = tessery::find_capture_record(bytes_of(list), 20001);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, long_path);
}

TEST(CaptureListUpdate, NumbersBeyondThirtyTwoBitsSortAfterEveryTile) {
    const std::string list = "99999999999999999999,/x.pcx,1,1,1,1\r\n";
    // The old line comes back digit for digit, not rewritten with a number that fits. Cut down to
    // its low 32 bits instead, such a number could come out small or negative and sort before real
    // tiles.
    EXPECT_EQ(updated(list, record(6143, "/n.pcx", 0, 0, 1, 1)), "6143,/n.pcx,0,0,1,1\r\n" + list);
}

// ---------------------------------------------------------------- reading

// ------------------------------------------------------- tiles that moved

std::string renumbered(std::string_view list, const std::function<int32_t(int32_t)>& to) {
    // The function gets a record's old tile number and returns the new one, or -1 for a tile whose
    // record is to go.
    return text_of(tessery::renumber_capture_list(bytes_of(list), to));
}

TEST(CaptureListRenumber, RecordsGoWithTheirTilesAndStayInOrder) {
    // Tiles 5 and 40 swapped, tile 12 gone: the records of 5 and 40 are
    // written anew under each other's number, in order; the note without a
    // digit, a line of tile 0, is kept as it is, first.
    const std::string list   = "note\n" + k_three_records;
    const auto swap_and_drop = [](int32_t t) {
        return t == 5 ? 40 : t == 40 ? 5 : t == 12 ? -1 : t;
    };
    // Once a record moves, the list is written anew: the note's bare line feed becomes a carriage
    // return and line feed. The old record of tile 40 now comes before that of tile 5, which keeps
    // the tile order that update_capture_list places new lines by.
    EXPECT_EQ(renumbered(list, swap_and_drop), "note\r\n"
                                               "5,/art/c.pcx,9,10,11,12\r\n"
                                               "40,/art/a.pcx,1,2,3,4\r\n");
    // Tiles 10 to 20 one on: 12 becomes 13 and keeps its place.
    EXPECT_EQ(renumbered(k_three_records, [](int32_t t) { return t >= 10 && t <= 20 ? t + 1 : t; }),
              "5,/art/a.pcx,1,2,3,4\r\n"
              "13,/art/b.pcx,5,6,7,8\r\n"
              "40,/art/c.pcx,9,10,11,12\r\n");
    // No record moved: the list as it was, its own line ends and all.
    const std::string untouched = "5,/art/a.pcx,1,2,3,4\n\n12,/art/b.pcx,5,6,7,8";
    EXPECT_EQ(renumbered(untouched, [](int32_t t) { return t == 7 ? 8 : t; }), untouched);
}

TEST(CaptureListRead, AnyLineEndsAndBlankLinesReadTheSame) {
    const std::vector<CaptureRecord> expected = {
        record(5, "/a.pcx", 1, 2, 3, 4),
        record(12, "/b b.pcx", 5, 6, 0, 0),
        record(40, "C:\\ART\\C.PCX", 9, 10, 11, 12),
    };
    const std::string lines[] = {"5,/a.pcx,1,2,3,4", "12,/b%20b.pcx,5,6,0,0",
                                 "40,C:\\ART\\C.PCX,9,10,11,12"};
    for (std::string_view ends : {"\r\n", "\n", "\r", "\n\n", "\r\n\r\n\r\n", "\n\r"}) {
        std::string list;
        for (const auto& line : lines) {
            list += line;
            list += ends;
        }
        // A line feed followed by a carriage return is two line ends, not one; the blank line
        // between them is skipped, so the records come out the same.
        EXPECT_EQ(tessery::read_capture_records(bytes_of(list)), expected)
            << "line ends " << testing::PrintToString(std::string(ends));
        // And with no line end after the last record, and blank lines first.
        list = std::string(ends) + std::string(ends) + list.substr(0, list.size() - ends.size());
        EXPECT_EQ(tessery::read_capture_records(bytes_of(list)), expected)
            << "line ends " << testing::PrintToString(std::string(ends));
    }
}

TEST(CaptureListRead, FieldsAreReadAsTheirFormSays) {
    struct Case {
        std::string_view line;
        std::optional<CaptureRecord> expected;
    };
    // A record needs five commas: four give none, and fields after the sixth are ignored. A number
    // may have blanks before it and stops at the first character that does not fit, so 5x is 5;
    // without digits it is 0. Numbers are held at the 32-bit limits, where 4294967297 would
    // otherwise wrap to 1. A path ends at its first blank, and %2C or %2c becomes a comma while
    // %41 and %zz stay as they are. The line with the zero byte gives its length, as the literal
    // would otherwise end at that byte.
    const Case cases[] = {
        {"7,C:\\ART\\X.PCX,40,30,0,0", record(7, "C:\\ART\\X.PCX", 40, 30, 0, 0)},
        {"  7 ,  /p.pcx tail,-3, +4,5x,6 junk", record(7, "/p.pcx", -3, 4, 5, 6)},
        {"8,/a%2Cb%25c%20d.gif,1,2,3,4", record(8, "/a,b%c d.gif", 1, 2, 3, 4)},
        {"8,/50%off%2c%zz%2.gif,1,2,3,4", record(8, "/50%off,%zz%2.gif", 1, 2, 3, 4)},
        {"8,/%41%09%0d%2F%2,1,2,3,4", record(8, "/%41\t\r%2F%2", 1, 2, 3, 4)},
        {"x,,,,,", record(0, "", 0, 0, 0, 0)},
        {"9,/a.pcx,1,2,3,4,5,6", record(9, "/a.pcx", 1, 2, 3, 4)},
        {"4294967297,/a.pcx,-4294967297,2147483648,-2147483648,2147483647",
         record(2147483647, "/a.pcx", -2147483648, 2147483647, -2147483648, 2147483647)},
        {std::string_view("9,/a\0b.pcx,1,2,3,4", 18), std::nullopt},
        {"9,/a.pcx,1,2,3", std::nullopt},
        {"", std::nullopt},
        {"12", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tessery::parse_capture_record(c.line), c.expected)
            << testing::PrintToString(std::string(c.line));
    }
}

TEST(CaptureListRead, TheFirstRecordOfTheTileIsFound) {
    const std::string list = "3,/three.pcx,0,0,1,1\r\n"
                             "nonsense\r\n"
                             "12,/first.pcx,1,1,2,2\r\n"
                             "12,/second.pcx,3,3,4,4\r\n";
    const auto found       = tessery::find_capture_record(bytes_of(list), 12);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, record(12, "/first.pcx", 1, 1, 2, 2));
    EXPECT_FALSE(tessery::find_capture_record(bytes_of(list), 4));
    EXPECT_FALSE(tessery::find_capture_record(bytes_of(""), 0));
}

TEST(CaptureListRead, LinesAreCutAtTheirFirstLineEnd) {
    using tessery::capture_list_lines;
    using V = std::vector<std::string_view>;
    // A carriage return and line feed together are one line end, and empty lines leave no entry,
    // so a place in the result is not a line number of the file.
    EXPECT_EQ(capture_list_lines("a\r\nb\n\nc\rd"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(capture_list_lines("\n\r\n\r"), V{});
    EXPECT_EQ(capture_list_lines(""), V{});
}

// ---------------------------------------------------------------- paths

TEST(CaptureListPaths, EveryPathSurvivesItsRecord) {
    const std::string paths[] = {"/home/ann/art/WALLS.PCX",
                                 "/my art/a,b/100% done.bmp",
                                 "/%20 literally.gif",
                                 "/",
                                 "/a%/b%2",
                                 "",
                                 "/tab\there/new\nline\r\v\f.pcx"};
    for (const std::string& path : paths) {
        const CaptureRecord written = record(17, path, 1, 2, 3, 4);
        const std::string line      = tessery::capture_record_line(written);
        // The reader ends a path at its first blank and cuts fields at commas, so both must be
        // encoded inside a path. The five commas left are the separators of the six fields.
        EXPECT_EQ(line.find(' '), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 5) << line;
        // Reading cuts the text into lines first, so the path with a line feed and a carriage
        // return in it would fall apart unless both were encoded. The percent sign needs it too,
        // or the %20 in "/%20 literally.gif" would come back as a blank.
        EXPECT_EQ(tessery::read_capture_records(bytes_of(line)),
                  std::vector<CaptureRecord>{written})
            << line;
    }
    EXPECT_EQ(tessery::capture_record_line(record(3, "/a b,c%.pcx", -1, 0, 0, 0)),
              "3,/a%20b%2Cc%25.pcx,-1,0,0,0\r\n");
}

TEST(CaptureListPaths, APathIsSplitAtItsLastSeparatorOfEitherKind) {
    struct Case {
        std::string_view path, directory, name;
    };
    // A file right below the root keeps the separator as its directory: /x.gif gives / while x.gif
    // gives an empty directory. Only the last separator cuts, so the backslash in /home/ann\old
    // stays. A path that ends in a separator has an empty name.
    const Case cases[] = {
        {"/home/ann/art/walls.pcx", "/home/ann/art", "walls.pcx"},
        {"C:\\ART\\WALLS.PCX", "C:\\ART", "WALLS.PCX"},
        {"/home/ann\\old/x.gif", "/home/ann\\old", "x.gif"},
        {"/x.gif", "/", "x.gif"},
        {"\\X.GIF", "\\", "X.GIF"},
        {"x.gif", "", "x.gif"},
        {"/art/", "/art", ""},
    };
    for (const Case& c : cases) {
        const auto parts = tessery::split_capture_path(c.path);
        EXPECT_EQ(parts.directory, c.directory) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
    }
}

} // namespace
