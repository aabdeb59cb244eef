// Delete, Alt-2, the size prompts and the trim of transparent borders.

#include "app/key_dispatch.h"
#include "archive_builder.h"
#include "edit/pixel_commands.h"
#include "edit/size_commands.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessery;
using test::EditorFixture;

namespace {

constexpr uint8_t T = k_transparent;

struct Size {
    int width;
    int height;
    friend bool operator==(Size, Size) = default;
};

template <typename P>
Size size_of(const test::BasicEditorFixture<P>& p) {
    return {p.ed.edit.width, p.ed.edit.height};
}
Point cursor_of(const EditorFixture& p) {
    return {p.ed.view.cursor_x, p.ed.view.cursor_y};
}

// Puts rows of pixels (rows[y][x]) into the edit buffer as the tile.
void set_tile(EditorFixture& p, const std::vector<std::vector<uint8_t>>& rows) {
    p.ed.edit.height = static_cast<int>(rows.size());
    p.ed.edit.width  = static_cast<int>(rows[0].size());
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            p.pixel(static_cast<int>(x), static_cast<int>(y)) = rows[y][x];
        }
    }
}

std::vector<std::vector<uint8_t>> tile_rows(EditorFixture& p) {
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(p.ed.edit.height));
    for (int y = 0; y < p.ed.edit.height; ++y) {
        for (int x = 0; x < p.ed.edit.width; ++x) {
            rows[y].push_back(p.pixel(x, y));
        }
    }
    return rows;
}

uint32_t offsets(int x, int y) {
    return static_cast<uint32_t>(x & 0xFF) << 8 | static_cast<uint32_t>(y & 0xFF) << 16;
}

TEST(EmptyAndAlt2, SetTheSizeAndKeepThePixels) {
    struct Case {
        uint8_t scan;
        Size size;
        Point cursor;
    };
    const Case cases[] = {{key::k_delete, {0, 0}, {0, 0}}, {key::k_alt_2, {32, 32}, {16, 16}}};
    for (const Case& c : cases) {
        EditorFixture p(5, 3);
        const std::vector<uint8_t> before = p.ed.edit.pixels;
        p.keys({0, c.scan});
        EXPECT_EQ(size_of(p), c.size);
        EXPECT_EQ(cursor_of(p), c.cursor);
        EXPECT_EQ(p.ed.edit.state, EditState::edited);
        EXPECT_EQ(p.ed.edit.pixels, before);
    }
}

TEST(EmptyAndAlt2, Alt2ScanCodeIsNotAnAnswer) {
    // Alt-2's scan code 0x79 is the code of "y": it must not be taken as a
    // character by any ordinary command.
    EditorFixture p(5, 3);
    EXPECT_FALSE(p.keys({0, key::k_alt_2}));
    EXPECT_EQ(size_of(p), (Size{32, 32}));
}

TEST(SizePrompts, DigitsBackspaceAndLimits) {
    struct Case {
        const char* typed; // after "s", both prompts
        Size size;
    };
    // The tile starts 32 by 20; typing starts from the present value.
    const Case cases[] = {
        {"59\b\b\r\r", {3, 20}}, // 325, 9 ignored (3259), then 32, 3
        {"\b\b1024\r\b\b512\r", {1024, 512}},
        {"\b\b1025\r\b\b513\r", {102, 51}}, // the last digit would exceed
        {"\b\b\b0\r\b\b\b\r", {0, 0}},
        {"\r7\r", {32, 207}},
        {"x\t \r\r", {32, 20}}, // other keys do nothing
    };
    for (const Case& c : cases) {
        EditorFixture p(32, 20);
        p.platform.push_text(c.typed);
        EXPECT_EQ(dispatch_key(p.ed, KeyPress{false, 's'}), KeyUse::consumed) << c.typed;
        EXPECT_EQ(p.platform.keys_left(), 0u) << c.typed;
        EXPECT_EQ(size_of(p), c.size) << c.typed;
        EXPECT_EQ(cursor_of(p), (Point{c.size.width / 2, c.size.height / 2})) << c.typed;
        EXPECT_EQ(p.ed.edit.state, EditState::edited);
    }
}

// Keeps what the status line shows each time a key is read.
struct WatchingPlatform : HeadlessPlatform {
    Editor* ed = nullptr;
    std::vector<std::vector<uint8_t>> seen;
    uint8_t read_key() override {
        if (ed != nullptr) {
            seen.push_back(test::status_line_pixels(*ed));
        }
        return HeadlessPlatform::read_key();
    }
};

TEST(SizePrompts, ShowTheValueBeingTypedWithAnUnderscore) {
    test::BasicEditorFixture<WatchingPlatform> p(32, 20);
    p.platform.push_keys({'s', '\b', '7', '\r', '5', '\r'});
    p.platform.ed = &p.ed;
    p.keys({});
    // The first read is the main loop's, of "s".
    const std::vector<const char*> prompts = {"Xdim: 32_ ", "Xdim: 3_ ", "Xdim: 37_ ", "Ydim: 20_ ",
                                              "Ydim: 205_ "};
    ASSERT_EQ(p.platform.seen.size(), prompts.size() + 1);
    for (size_t i = 0; i < prompts.size(); ++i) {
        EXPECT_EQ(p.platform.seen[i + 1], test::status_line_showing(p.ed, prompts[i]))
            << prompts[i];
    }
    EXPECT_EQ(size_of(p), (Size{37, 205}));
}

TEST(SizePrompts, EscCancelsEitherPromptAndRestoresTheSize) {
    const char* const typed[] = {"\b\b9\x1b", "\b\b9\r\b\b4\x1b", "\x1b"};
    for (const char* t : typed) {
        EditorFixture p(32, 20);
        p.ed.tiles.name[0] = {'D', 'O', 'O', 'R'};
        p.platform.push_key('s');
        p.platform.push_text(t);
        // Were the Esc handed on, the quit question would take this "y".
        EXPECT_FALSE(p.keys({'y'})) << t;
        EXPECT_EQ(size_of(p), (Size{32, 20})) << t;
        EXPECT_EQ(cursor_of(p), (Point{16, 10})) << t;
        EXPECT_EQ(p.ed.edit.state, EditState::clean) << t;
        // The view is redrawn and the status line cleared, the tile's name
        // not shown.
        EXPECT_STATUS(p.ed, "");
    }
}

TEST(SizePrompts, ExtendedKeysAreNotDigits) {
    // Scan code 0x31 (Alt-N) is the code of "1", 0x0D (Alt-=) of Enter.
    EditorFixture p(32, 20);
    p.keys({'s', '\b', '\b', 0, 0x31, '4', 0, 0x0D, '\r', '\r'});
    EXPECT_EQ(size_of(p), (Size{4, 20}));
}

TEST(SizePrompts, DeleteThenTheOldSizeShowsTheOldPixels) {
    EditorFixture p(5, 3);
    const std::vector<uint8_t> before = p.ed.edit.pixels;
    p.keys({0, key::k_delete});
    p.platform.push_text("s5\r3\r");
    p.keys({});
    EXPECT_EQ(size_of(p), (Size{5, 3}));
    EXPECT_EQ(p.ed.edit.pixels, before);
    EXPECT_EQ(cursor_of(p), (Point{2, 1}));
    // And the view shows them: pixel (4, 2) is 15.
    const TileOrigin o = tile_origin(p.ed, 0);
    EXPECT_EQ(get_pixel(p.ed, o.ox + 4, 16 + o.oy + 2), 15);
}

TEST(Trim, RemovesTransparentBordersAndMovesThePictureToTheCorner) {
    EditorFixture p(1, 1);
    set_tile(p, {
                    {T, T, T, T, T, T},
                    {T, 1, 2, T, T, T},
                    {T, 3, T, 4, T, T},
                    {T, T, T, T, T, T},
                    {T, T, T, T, T, T},
                });
    const TrimResult r = trim_transparent_borders(p.ed.edit);
    EXPECT_EQ(size_of(p), (Size{3, 2}));
    EXPECT_EQ(tile_rows(p), (std::vector<std::vector<uint8_t>>{{1, 2, T}, {3, T, 4}}));
    EXPECT_EQ(r.net_left, 1 - 2);
    EXPECT_EQ(r.net_top, 1 - 2);
    // What moved round from the left and top lies transparent just beyond.
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 5; ++y) {
            if (x >= 3 || y >= 2) {
                EXPECT_EQ(p.pixel(x, y), T) << x << "," << y;
            }
        }
    }
}

TEST(Trim, SidesAndTheirCounts) {
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> rows;
        Size size;
        int net_left;
        int net_top;
    };
    const Case cases[] = {
        {"all transparent", {{T, T, T}, {T, T, T}}, {0, 0}, 3, 2},
        {"one left, three right", {{T, 5, T, T, T}, {T, 6, T, T, T}}, {1, 2}, 1 - 3, 0},
        {"no border", {{1, 2}, {3, 4}}, {2, 2}, 0, 0},
        {"ramp 7 stops the trim", {{254, T}, {T, 224}}, {2, 2}, 0, 0},
        {"top only", {{T, T}, {T, T}, {7, 8}}, {2, 1}, 0, 2},
        {"bottom only", {{7, 8}, {T, T}, {T, T}}, {2, 1}, 0, -2},
    };
    for (const Case& c : cases) {
        EditorFixture p(1, 1);
        set_tile(p, c.rows);
        const TrimResult r = trim_transparent_borders(p.ed.edit);
        EXPECT_EQ(size_of(p), c.size) << c.what;
        EXPECT_EQ(r.net_left, c.net_left) << c.what;
        EXPECT_EQ(r.net_top, c.net_top) << c.what;
    }
}

TEST(Trim, CentreOffsetsKeepThePicturesPlace) {
    struct Case {
        int x_offset;
        int net_left;
        int corrected;
    };
    const Case cases[] = {
        {0, 2, -1},      {0, -2, 1},     {10, 3, 9},       {0, -3, 2}, // -3 halves to -2
        {127, -10, 127}, {127, 10, 122}, {-128, 10, -128}, {-120, 20, -128},
        {5, 1, 5},       {5, -1, 6},     {0, 1024, -128},  {0, 0, 0},
    };
    for (const Case& c : cases) {
        // The same correction on both offsets; the other bits stay.
        const uint32_t others    = 0x8F00003Fu | 0x00000080u;
        const uint32_t attribute = others | offsets(c.x_offset, -c.x_offset / 3);
        const uint32_t result    = correct_centre_offsets(attribute, c.net_left, 0);
        EXPECT_EQ(result, others | offsets(c.corrected, -c.x_offset / 3))
            << c.x_offset << " " << c.net_left;
        const uint32_t vertical =
            correct_centre_offsets(others | offsets(7, c.x_offset), 0, c.net_left);
        EXPECT_EQ(vertical, others | offsets(7, c.corrected)) << c.x_offset << " " << c.net_left;
    }
}

TEST(Trim, KeyCorrectsTheCurrentTilesOffsetsAndCentresTheCursor) {
    EditorFixture p(1, 1);
    p.ed.current_tile       = 0;
    p.ed.tiles.attribute[0] = 0x12000005u | offsets(20, -4);
    set_tile(p, {
                    {T, T, T, T, T, T, T},
                    {T, T, T, 9, 9, T, T},
                    {T, T, T, 9, 9, T, T},
                    {T, T, T, T, T, T, T},
                });
    p.cursor(0, 0);
    EXPECT_EQ(dispatch_key(p.ed, KeyPress{false, 'o'}), KeyUse::consumed);
    // Three columns off the left, two off the right: net left 1, x offset
    // 20 - 0; one row off the top and one off the bottom: net top 0.
    EXPECT_EQ(size_of(p), (Size{2, 2}));
    EXPECT_EQ(p.ed.tiles.attribute[0], 0x12000005u | offsets(20, -4));
    EXPECT_EQ(cursor_of(p), (Point{1, 1}));
    EXPECT_EQ(p.ed.edit.state, EditState::edited);

    set_tile(p, {{T, T, T, T, T, 6}, {T, T, T, T, T, T}});
    p.keys({'O'});
    // Five columns off the left, one row off the bottom.
    EXPECT_EQ(size_of(p), (Size{1, 1}));
    EXPECT_EQ(p.pixel(0, 0), 6);
    EXPECT_EQ(p.ed.tiles.attribute[0], 0x12000005u | offsets(18, -4 + 1));
}

TEST(Trim, FullyTransparentTileLosesHalfItsSizeFromTheOffsets) {
    EditorFixture p(1, 1);
    p.ed.tiles.attribute[0] = offsets(-100, 100);
    set_tile(p, std::vector<std::vector<uint8_t>>(40, std::vector<uint8_t>(90, T)));
    p.keys({'o'});
    EXPECT_EQ(size_of(p), (Size{0, 0}));
    EXPECT_EQ(cursor_of(p), (Point{0, 0}));
    EXPECT_EQ(p.ed.tiles.attribute[0], offsets(-128, 80));
}

TEST(Trim, NoBorderStillCentresAndMarksEdited) {
    EditorFixture p(5, 3);
    p.cursor(0, 0);
    p.keys({'o'});
    EXPECT_EQ(size_of(p), (Size{5, 3}));
    EXPECT_EQ(cursor_of(p), (Point{2, 1}));
    EXPECT_EQ(p.ed.edit.state, EditState::edited);
    EXPECT_EQ(p.ed.tiles.attribute[0], 0u);
}

TEST(Trim, EmptyTileIsLeftAlone) {
    EditorFixture p(0, 0);
    p.cursor(-1, -1);
    p.ed.tiles.attribute[0] = offsets(3, 3);
    p.keys({'o'});
    EXPECT_EQ(size_of(p), (Size{0, 0}));
    EXPECT_EQ(cursor_of(p), (Point{-1, -1}));
    EXPECT_EQ(p.ed.edit.state, EditState::clean);
    EXPECT_EQ(p.ed.tiles.attribute[0], offsets(3, 3));
}

// ---- Through the real program -------------------------------------------

TEST(SizeScenario, TrimmedTileIsStoredWithItsNewSizeAndOffsets) {
    test::TempDir dir;
    // Tile 0 is 6 by 4, frame count 3, x offset 5, y offset -2; column 0,
    // row 0 and the last two columns are transparent. Tile 1 (2 by 1)
    // follows it in the pixel area.
    std::vector<uint8_t> columns;
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 4; ++y) {
            const bool inside = x >= 1 && x <= 3 && y >= 1;
            columns.push_back(inside ? static_cast<uint8_t>(10 * x + y) : T);
        }
    }
    const uint32_t attribute = 3 | offsets(5, -2);
    test::write_file(
        dir / "tiles000.art",
        test::archive_bytes(0, 1, 2, {{0, {6, 4, attribute, columns}}, {1, {2, 1, 9, {1, 2}}}}));
    const auto r = test::run_script(dir.path(), R"(
        Enter "o" PgDn "y" Esc "y"
    )");
    ASSERT_EQ(r.status, 0) << r.err;
    // Net left 1 - 2 = -1 moves the x offset by -(-1 >> 1) = +1; net top 1
    // moves the y offset by 0.
    EXPECT_EQ(
        test::read_file(dir / "tiles000.art"),
        test::archive_bytes(0, 1, 2,
                            {{0, {3, 3, 3 | offsets(6, -2), {11, 12, 13, 21, 22, 23, 31, 32, 33}}},
                             {1, {2, 1, 9, {1, 2}}}}));
}

TEST(SizeScenario, CorrectedOffsetsAreSavedWhenTheTrimmedTileIsNot) {
    test::TempDir dir;
    // Tile 0 is 4 by 1, x offset 5, y offset -2, its first three columns
    // transparent.
    const uint32_t attribute = 3 | offsets(5, -2);
    struct Case {
        const char* script;
        const char* what;
    };
    const Case cases[] = {
        {R"(Enter "o" PgDn "n" Esc "y")", "declined when leaving the tile"},
        {R"(Enter "o" Esc "y" "n")", "declined when quitting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_file(
            dir / "tiles000.art",
            test::archive_bytes(0, 1, 2,
                                {{0, {4, 1, attribute, {T, T, T, 7}}}, {1, {2, 1, 9, {1, 2}}}}));
        const auto r = test::run_script(dir.path(), c.script);
        ASSERT_EQ(r.status, 0) << r.err;
        // The pixels stay as they were; net left 3 moves the x offset by
        // -(3 >> 1) = -1, as the info line showed it.
        EXPECT_EQ(
            test::read_file(dir / "tiles000.art"),
            test::archive_bytes(
                0, 1, 2, {{0, {4, 1, 3 | offsets(4, -2), {T, T, T, 7}}}, {1, {2, 1, 9, {1, 2}}}}));
    }
}

TEST(SizeScenario, PromptedSizeGrowsTheTileWithTransparency) {
    test::TempDir dir;
    test::write_file(dir / "tiles000.art",
                     test::archive_bytes(0, 1, 1, {{0, {2, 1, 0, {7, 8}}}, {1, {1, 1, 0, {9}}}}));
    // Width 2 becomes 3 and height 1 becomes 2, each typed after clearing
    // the value with Backspace; tile 1 is emptied with Delete.
    const auto r = test::run_script(dir.path(), R"(
        Enter
        "s" Backspace "3" Enter Backspace "2" Enter
        "s" "9" Esc                       # cancelled: stays 3 by 2
        PgDn "y"
        Delete Esc "y" "y"                # the second "y" stores tile 1
    )");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::read_file(dir / "tiles000.art"),
              test::archive_bytes(0, 1, 1, {{0, {3, 2, 0, {7, T, 8, T, T, T}}}}));
}

} // namespace
