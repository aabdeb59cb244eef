// Undo and redo: every undoable command of the edit view undone and redone
// byte for byte, mouse strokes as single steps, the histories' limit, and
// histories that outlive paging away from a tile.

#include "archive/tile_archive.h"
#include "archive_builder.h"
#include "edit/undo.h"
#include "editor_fixture.h"
#include "picture_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tessery;
using test::EditorFixture;

namespace {

constexpr uint8_t k_undo = key::k_ctrl_z;
constexpr uint8_t k_redo = key::k_ctrl_y;

// Everything a step may change, for byte-for-byte comparison.
struct TileState {
    std::vector<uint8_t> pixels;
    int width          = 0;
    int height         = 0;
    uint32_t attribute = 0;
    int cursor_x       = 0;
    int cursor_y       = 0;
    std::vector<uint8_t> memory;
    int region_width                                           = 0;
    int region_height                                          = 0;
    friend bool operator==(const TileState&, const TileState&) = default;
};

TileState state_of(EditorFixture& f) {
    const Editor& ed = f.ed;
    TileState s;
    s.pixels    = ed.edit.pixels;
    s.width     = ed.edit.width;
    s.height    = ed.edit.height;
    s.attribute = ed.tiles.attribute[ed.current_tile];
    s.cursor_x  = ed.view.cursor_x;
    s.cursor_y  = ed.view.cursor_y;
    if (f.memory() != nullptr) {
        s.memory.assign(f.memory(), f.memory() + k_tile_memory_bytes);
    }
    s.region_width  = ed.tools.region_width;
    s.region_height = ed.tools.region_height;
    return s;
}

// A 12 by 9 tile of the painter's pattern (every pixel its own colour) with
// bytes beyond it that are not transparent, a distinct attribute word, the
// first point at (2, 1), the cursor at (6, 4), colour 200, and a 3 by 2
// region in tile memory.
void standard_setup(EditorFixture& f) {
    for (int y = 0; y < 20; ++y) {
        for (int x = 12; x < 16; ++x) {
            f.pixel(x, y) = static_cast<uint8_t>(90 + x + y);
        }
    }
    f.ed.tiles.attribute[f.ed.current_tile] = 0x00030504u;
    f.ed.tools.first_x                      = 2;
    f.ed.tools.first_y                      = 1;
    f.ed.current_colour                     = 200;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            f.memory()[test::grid_at(x, y)] = static_cast<uint8_t>(150 + 3 * y + x);
        }
    }
    f.ed.tools.region_width  = 3;
    f.ed.tools.region_height = 2;
}

struct CommandCase {
    const char* name; // the status line's word after "Undo: "
    std::vector<uint8_t> keys;
    std::function<void(EditorFixture&)> setup = nullptr;
};

TEST(Undo, EveryCommandUndoesAndRedoesByteForByte) {
    auto uniform = [](EditorFixture& f) {
        // Most of the tile in the cursor's colour, so that speckle draws.
        f.tile(12, 9, [](int x, int y) { return (x + y) % 5 == 0 ? 40 : 37; });
        f.cursor(6, 5);
    };
    auto bordered = [](EditorFixture& f) {
        f.tile(12, 9, [](int x, int y) {
            return x < 2 || y < 3 || x > 9 || y > 7 ? 255 : 1 + x + 12 * y;
        });
    };
    auto shaded = [](EditorFixture& f) {
        // Shades of ramp 2 (64 to 95) beside a block of ramp 3, for the
        // smoothing and edge filters; the cursor on ramp 2.
        f.tile(12, 9, [](int x, int y) { return x < 8 ? 64 + (x * 7 + y * 3) % 32 : 100; });
        f.cursor(3, 4);
    };
    auto trail = [](EditorFixture& f) { f.ed.trail_mode = true; };
    // A tile with no columns, whose size changes show or hide no pixel.
    auto no_columns = [](EditorFixture& f) {
        f.ed.edit.width  = 0;
        f.ed.edit.height = 5;
    };
    auto nothing = [](EditorFixture& f) {
        f.ed.edit.width  = 0;
        f.ed.edit.height = 0;
    };
    const CommandCase cases[] = {
        {"Paint", {' '}},
        {"Paint", {'t'}},
        {"Paint", {'q'}, trail},
        {"Shade darker", {','}},
        {"Shade lighter", {'.'}},
        {"Ramp back", {'<'}},
        {"Ramp on", {'>'}},
        {"Speckle", {'j'}, uniform},
        {"Smooth", {']'}, shaded},
        {"Random smooth", {'['}, shaded},
        {"Edge shading", {'\''}, shaded},
        {"Reverse edge shading", {';'}, shaded},
        {"Rotate", {'r', 0, key::k_left}},
        {"Rotate", {'R', 0, key::k_down}},
        {"Replace", {'c'}},
        {"Paste", {'3'}},
        {"Blended paste", {'8'}},
        {"Flip x-wise", {'4'}},
        {"Flip y-wise", {'5'}},
        {"Transpose", {'6'}},
        {"Halve", {'/'}},
        {"Double", {'*'}},
        {"Fill", {'f'}},
        {"Tile from memory", {'p'}},
        {"Clear", {0, key::k_delete}},
        {"Size 32 by 32", {0, key::k_alt_2}},
        {"Size", {'s', 8, 8, '2', '0', '\r', 8, '3', '\r'}},
        {"Size", {'s', '\r', '3', '\r'}, nothing},
        {"Clear", {0, key::k_delete}, no_columns},
        {"Trim", {'o'}, bordered},
        {"One frame more", {'+'}},
        {"One frame less", {'-'}},
        {"Centre offsets", {'`', 0, key::k_right, 0, key::k_up, '\r'}},
        {"Centre offsets", {'~', '/', '\r'}},
    };
    for (const CommandCase& c : cases) {
        const std::string label = std::string(c.name) + " (" + std::to_string(c.keys[0]) + ")";
        EditorFixture f{12, 9};
        standard_setup(f);
        if (c.setup) {
            c.setup(f);
        }
        set_up_edit_screen(f.ed);
        const TileState before = state_of(f);
        for (uint8_t k : c.keys) {
            f.platform.push_key(k);
        }
        while (f.platform.keys_left() > 0) {
            main_loop_pass(f.ed);
        }
        const TileState after = state_of(f);
        if (after == before) {
            ADD_FAILURE() << label << " changed nothing";
            continue;
        }

        f.ed.edit.state = EditState::clean;
        f.keys({k_undo});
        EXPECT_TRUE(state_of(f) == before) << label;
        EXPECT_TRUE(f.status_is(std::string("Undo: ") + c.name)) << label;
        EXPECT_EQ(f.ed.edit.state, EditState::edited) << label;
        hide_cursor(f.ed);
        EXPECT_TRUE(f.view_shows_tile()) << label;
        show_cursor(f.ed);

        f.keys({k_redo});
        EXPECT_TRUE(state_of(f) == after) << label;
        EXPECT_TRUE(f.status_is(std::string("Redo: ") + c.name)) << label;

        // Ctrl+Shift+Z redoes too.
        f.keys({k_undo});
        f.platform.set_shift(key::k_left_shift);
        f.keys({k_undo});
        f.platform.set_shift(0);
        EXPECT_TRUE(state_of(f) == after) << label;

        f.keys({k_redo});
        EXPECT_TRUE(f.status_is("Nothing to redo")) << label;
        f.keys({k_undo, k_undo});
        EXPECT_TRUE(state_of(f) == before) << label;
        EXPECT_TRUE(f.status_is("Nothing to undo")) << label;
    }
}

TEST(Undo, CommandsThatChangeNothingAreNoStep) {
    EditorFixture f{12, 9};
    standard_setup(f);
    f.keys({' '});
    // The arrows, a second paint of the same pixel in the same colour, the
    // colour choices and the copy change no tile.
    f.keys({0, key::k_right, ' ', ' ', '\t', 8, '1', '2', 0, key::k_left});
    f.ed.current_colour = 200;
    f.keys({' '});
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: Paint"));
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: Paint"));
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Nothing to undo"));
}

TEST(Undo, ANewStepDropsTheStepsToRedo) {
    EditorFixture f{12, 9};
    standard_setup(f);
    f.keys({' ', 0, key::k_right, ' ', k_undo});
    const TileState undone = state_of(f);
    f.keys({0, key::k_down, ' '});
    f.keys({k_redo});
    EXPECT_TRUE(f.status_is("Nothing to redo"));
    f.keys({k_undo});
    TileState expected = undone;
    expected.cursor_y += 1;
    EXPECT_TRUE(state_of(f) == expected);
}

TEST(Undo, AMouseStrokeFromPressToReleaseIsOneStep) {
    EditorFixture f{12, 9};
    standard_setup(f);
    set_up_edit_screen(f.ed);
    const TileState start = state_of(f);
    auto stroke           = [&](int dx, int dy) {
        f.platform.set_buttons(1);
        for (int i = 0; i < 3; ++i) {
            f.platform.add_mouse_motion(dx, dy);
            main_loop_pass(f.ed);
        }
        f.platform.set_buttons(0);
        main_loop_pass(f.ed);
    };
    stroke(2, 0); // three pixels to the right
    const TileState first = state_of(f);
    ASSERT_NE(first.pixels, start.pixels);
    stroke(0, -2);
    ASSERT_NE(state_of(f).pixels, first.pixels);

    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: Mouse stroke"));
    EXPECT_TRUE(state_of(f) == first);
    f.keys({k_undo});
    EXPECT_TRUE(state_of(f) == start);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Nothing to undo"));
}

TEST(Undo, AKeyDuringAStrokeEndsItsStep) {
    EditorFixture f{12, 9};
    standard_setup(f);
    f.platform.set_buttons(1);
    f.platform.add_mouse_motion(4, 0);
    main_loop_pass(f.ed);
    const TileState painted = state_of(f);
    f.keys({'c'}); // the replace, with the button still held
    f.platform.add_mouse_motion(0, 4);
    main_loop_pass(f.ed);
    f.platform.set_buttons(0);
    main_loop_pass(f.ed);
    f.keys({k_undo, k_undo});
    EXPECT_TRUE(f.status_is("Undo: Replace"));
    EXPECT_TRUE(state_of(f) == painted);
}

TEST(Undo, TheLimitDropsTheOldestStepsOfAllTiles) {
    // Each replace on a tile of one colour changes all of it: 1024 by 512
    // bytes a step, so 64 MiB hold 127 of them.
    EditorFixture f{1024, 512};
    f.tile(1024, 512, [](int, int) { return 0; });
    constexpr int k_steps = 130;
    for (int i = 1; i <= k_steps; ++i) {
        f.ed.current_colour = static_cast<uint8_t>(i);
        f.keys({'c'});
    }
    EXPECT_LE(f.ed.undo.bytes, k_undo_limit_bytes);
    int undone = 0;
    for (;;) {
        f.keys({k_undo});
        if (f.status_is("Nothing to undo")) {
            break;
        }
        ++undone;
    }
    EXPECT_EQ(undone, 127);
    // What is left is the tile after the third replace.
    EXPECT_EQ(f.pixel(0, 0), k_steps - 127);
    EXPECT_EQ(f.pixel(1023, 511), k_steps - 127);
}

TEST(Undo, TheLimitTakesTheOldestStepWhicheverTileItIsOn) {
    test::EditorFixture f;
    test::write_file(
        f.dir / "tiles000.art",
        test::archive_bytes(
            0, 1, 2, {{0, test::patterned_tile(8, 8, 3)}, {1, test::patterned_tile(8, 8, 5)}}));
    f.show_screen();
    ASSERT_TRUE(f.open_archives());
    fill_edit_buffer(f.ed, 0);
    set_up_edit_screen(f.ed);
    f.cursor(1, 1);
    f.ed.current_colour = 200;
    f.keys({' '}); // tile 0's one step, the oldest
    f.keys({0, key::k_pgdn, 'y'});
    f.keys({' ', 0, key::k_right, ' '});
    // Room for two steps only.
    f.ed.undo.limit_bytes = f.ed.undo.bytes - 1;
    f.keys({0, key::k_right, ' '});
    f.keys({k_undo, k_undo});
    EXPECT_TRUE(f.status_is("Undo: Paint"));
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Nothing to undo"));
    f.keys({0, key::k_pgup, 'y'});
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Nothing to undo"));
}

struct PagingFixture : EditorFixture {
    PagingFixture() {
        test::write_file(dir / "tiles000.art",
                         test::archive_bytes(0, 1, 2,
                                             {{0, test::patterned_tile(10, 6, 3, 0x00000201u)},
                                              {1, test::patterned_tile(4, 4, 5)}}));
        show_screen();
        open_archives();
        fill_edit_buffer(ed, 0);
        cursor(4, 2);
        set_up_edit_screen(ed);
        ed.current_colour = 200;
    }
};

TEST(Undo, AfterPagingAwayAndBack) {
    PagingFixture f;
    const TileState loaded = state_of(f);
    f.keys({' '});
    const TileState painted = state_of(f);
    f.keys({0, key::k_alt_2});
    const TileState sized = state_of(f);

    // Away to tile 1 and back, saving the tile each way.
    f.keys({0, key::k_pgdn, 'y', ' ', 0, key::k_pgup, 'y'});
    EXPECT_EQ(f.ed.current_tile, 0);
    EXPECT_EQ(f.ed.edit.width, 32);
    f.cursor(16, 16);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: Size 32 by 32"));
    // The pixels the size change hid beyond 32 by 32 come back with it.
    TileState expected = painted;
    EXPECT_EQ(state_of(f).width, 10);
    EXPECT_EQ(std::vector<uint8_t>(f.ed.edit.pixels.begin(), f.ed.edit.pixels.begin() + 6 * 1024),
              std::vector<uint8_t>(expected.pixels.begin(), expected.pixels.begin() + 6 * 1024));
    EXPECT_EQ(f.ed.edit.height, 6);
    EXPECT_EQ(f.ed.view.cursor_x, 4);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: Paint"));
    EXPECT_EQ(f.pixel(4, 2), loaded.pixels[test::grid_at(4, 2)]);
    EXPECT_EQ(f.ed.edit.state, EditState::edited);
    f.keys({k_redo, k_redo});
    EXPECT_EQ(f.ed.edit.width, sized.width);
    EXPECT_EQ(f.pixel(4, 2), 200);

    // Tile 1's own history: its one paint.
    f.keys({0, key::k_pgdn, 'y', k_undo});
    EXPECT_TRUE(f.status_is("Undo: Paint"));
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Nothing to undo"));
}

TEST(Undo, ATileWhoseChangesWereNotSavedStartsAgain) {
    PagingFixture f;
    f.keys({' '});
    f.keys({0, key::k_pgdn, 'n', 0, key::k_pgup});
    EXPECT_NE(f.pixel(4, 2), 200);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Nothing to undo"));
    // A new step on the tile as it was stored.
    f.keys({0, key::k_right, ' ', k_undo});
    EXPECT_TRUE(f.status_is("Undo: Paint"));
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Nothing to undo"));
}

TEST(Undo, ARegionCopiedSinceStaysInTileMemory) {
    EditorFixture f{12, 9};
    standard_setup(f);
    f.keys({'4', ']'});
    const TileState smoothed_first = state_of(f);
    // Another region copied: the flip's and the smoothing's tile memory no
    // longer is what tile memory holds.
    f.ed.tools.first_x = 0;
    f.ed.tools.first_y = 0;
    f.keys({'2'});
    const TileState copied = state_of(f);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: Smooth"));
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: Flip x-wise"));
    EXPECT_EQ(state_of(f).memory, copied.memory);
    EXPECT_EQ(f.ed.tools.region_width, copied.region_width);
    f.keys({k_redo, k_redo});
    TileState expected     = smoothed_first;
    expected.memory        = copied.memory;
    expected.region_width  = copied.region_width;
    expected.region_height = copied.region_height;
    EXPECT_TRUE(state_of(f) == expected);
}

TEST(Undo, ThePreviewsSpeedIsOneStep) {
    test::EditorFixture f;
    // Forward animation of three frames at speed 5.
    const uint32_t word = 5u << 24 | 1u << 6 | 3;
    test::write_file(f.dir / "tiles000.art",
                     test::archive_bytes(0, 3, 1,
                                         {{0, test::patterned_tile(4, 4, 3, word)},
                                          {1, test::patterned_tile(4, 4, 7)},
                                          {2, test::patterned_tile(4, 4, 9)},
                                          {3, test::patterned_tile(4, 4, 11)}}));
    f.show_screen();
    ASSERT_TRUE(f.open_archives());
    fill_edit_buffer(f.ed, 0);
    set_up_edit_screen(f.ed);
    const TileState before = state_of(f);
    f.keys({'a', '+', '+', '\r'});
    const TileState after = state_of(f);
    ASSERT_EQ(after.attribute, 3u << 24 | 1u << 6 | 3);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: Animation speed"));
    EXPECT_TRUE(state_of(f) == before);
    f.keys({k_redo});
    EXPECT_TRUE(state_of(f) == after);
}

// An animated tile and a plain one, the editor on the first.
struct AnimatedFixture : test::EditorFixture {
    static constexpr uint32_t k_word = 5u << 24 | 1u << 6 | 3;
    AnimatedFixture() {
        test::write_file(dir / "tiles000.art",
                         test::archive_bytes(0, 3, 1,
                                             {{0, test::patterned_tile(4, 4, 3, k_word)},
                                              {1, test::patterned_tile(4, 4, 7)},
                                              {2, test::patterned_tile(4, 4, 9)},
                                              {3, test::patterned_tile(4, 4, 11)}}));
        show_screen();
        open_archives();
        fill_edit_buffer(ed, 0);
        set_up_edit_screen(ed);
    }
};

// An undo that puts the attribute word back changes the tile table, which
// the archive's save writes: the archive is changed again.
TEST(Undo, AnUndoneAttributeWordIsTheArchivesChange) {
    AnimatedFixture f;
    f.keys({'+'});
    ASSERT_EQ(f.ed.tiles.attribute[0], AnimatedFixture::k_word + 1);
    ASSERT_EQ(save_current_archive(f.ed), 0);
    ASSERT_FALSE(f.ed.archive_changed);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: One frame more"));
    EXPECT_EQ(f.ed.tiles.attribute[0], AnimatedFixture::k_word);
    EXPECT_TRUE(f.ed.archive_changed);
}

// Storing an emptied tile clears its animation; the emptying is still undone
// after paging away and back, and brings the word back with the pixels.
TEST(Undo, AnEmptiedAnimatedTileIsUndoneAfterPagingAwayAndBack) {
    AnimatedFixture f;
    const TileState animated = state_of(f);
    f.keys({0, key::k_delete});
    f.keys({0, key::k_pgdn, 'y', 0, key::k_pgup});
    ASSERT_EQ(f.ed.current_tile, 0);
    ASSERT_EQ(f.ed.tiles.attribute[0], 0u);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: Clear"));
    EXPECT_TRUE(state_of(f) == animated);
    f.keys({k_redo});
    EXPECT_EQ(f.ed.edit.width, 0);
    // Stored again and back: still the same history.
    f.keys({0, key::k_pgdn, 'y', 0, key::k_pgup, k_undo});
    EXPECT_TRUE(state_of(f) == animated);
}

// The preview stores the tile first; changes its question drops are no step
// to bring back.
TEST(Undo, ChangesThePreviewsStoreDroppedDoNotComeBack) {
    AnimatedFixture f;
    const TileState stored = state_of(f);
    f.keys({' '}); // a paint, then "n" to the store's question
    f.keys({'a', 'n', 27});
    EXPECT_TRUE(state_of(f) == stored);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Nothing to undo"));
    EXPECT_TRUE(state_of(f) == stored);
}

TEST(Undo, AGrabIsOneStep) {
    EditorFixture f{12, 9};
    standard_setup(f);
    set_up_edit_screen(f.ed);
    namespace pf          = picture_files;
    const pf::Palette rgb = pf::file_palette(3);
    test::Bytes bmp       = pf::bmp_info_header(rgb);
    bmp.append(pf::bmp_rows(pf::bmp_pixel));
    test::write_file(f.dir / "PIC.BMP", bmp.data);
    const TileState before = state_of(f);
    // The selector's picture below "..", then the grab of the frame of the tile's
    // size in its middle.
    f.keys({'u', 0, key::k_down, '\r', '\r'});
    const TileState after = state_of(f);
    ASSERT_NE(after.pixels, before.pixels);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: Grab"));
    EXPECT_TRUE(state_of(f) == before);
    f.keys({k_redo});
    EXPECT_TRUE(state_of(f) == after);
}

// Adopting a picture's palette rewrites every tile in other colour numbers:
// no step from before it is left to put the old numbers back, and the grab
// that follows in the same command is one step from the rewritten tile.
TEST(Undo, AnAdoptedPaletteLeavesNoStepInTheOldColours) {
    EditorFixture f{12, 9};
    standard_setup(f);
    // Every entry its own colour; the picture's palette holds the same
    // colours with entries 0 to 254 in reverse, so that adopting it takes
    // each colour c below 255 to 254 - c.
    for (int k = 0; k < 256; ++k) {
        f.ed.palette.rgb[3 * k]     = static_cast<uint8_t>(k % 64);
        f.ed.palette.rgb[3 * k + 1] = static_cast<uint8_t>(k / 64);
        f.ed.palette.rgb[3 * k + 2] = 0;
    }
    set_up_edit_screen(f.ed);
    f.keys({' '}); // a step in the old colours
    namespace pf = picture_files;
    pf::Palette rgb{};
    for (int k = 0; k < 256; ++k) {
        const int from = k == 255 ? 255 : 254 - k;
        rgb[3 * k]     = static_cast<uint8_t>(from % 64 << 2);
        rgb[3 * k + 1] = static_cast<uint8_t>(from / 64 << 2);
    }
    test::Bytes bmp = pf::bmp_info_header(rgb);
    bmp.append(pf::bmp_rows(pf::bmp_pixel));
    test::write_file(f.dir / "PIC.BMP", bmp.data);
    TileState adopted = state_of(f);
    for (uint8_t& p : adopted.pixels) {
        p = p == 255 ? 255 : static_cast<uint8_t>(254 - p);
    }
    // Tile memory goes over to the new colours with the tiles.
    for (uint8_t& p : adopted.memory) {
        p = p == 255 ? 255 : static_cast<uint8_t>(254 - p);
    }

    // The selector's picture, "p" and "y", then the grab.
    f.keys({'u', 0, key::k_down, '\r', 'p', 'y', '\r'});
    const TileState grabbed = state_of(f);
    ASSERT_NE(grabbed.pixels, adopted.pixels);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Undo: Grab"));
    EXPECT_TRUE(state_of(f) == adopted);
    f.keys({k_undo});
    EXPECT_TRUE(f.status_is("Nothing to undo"));
    EXPECT_TRUE(state_of(f) == adopted);
    f.keys({k_redo});
    EXPECT_TRUE(state_of(f) == grabbed);
}

TEST(Undo, TrailModeDoesNotPaintOnTheUndoKeys) {
    EditorFixture f{12, 9};
    standard_setup(f);
    f.keys({'t'}); // paints, trail mode on
    f.ed.current_colour = 201;
    f.keys({0, key::k_right}); // moves and paints
    const TileState painted = state_of(f);
    f.keys({k_undo, k_redo});
    EXPECT_TRUE(state_of(f) == painted);
    EXPECT_TRUE(f.ed.trail_mode);
}

} // namespace

namespace {

TEST(UndoScenario, ScriptedUndoRedoAndPagingSaveTheRightTile) {
    test::TempDir dir;
    const test::ArchiveTile second = test::patterned_tile(2, 2, 40, 0x00000102u);
    // Tile 0's rows are 11 12 and 13 14; the cursor starts on (1, 1), the
    // colour is 0.
    test::write_file(dir / "tiles000.art",
                     test::archive_bytes(0, 1, 2, {{0, {2, 2, 7, {11, 13, 12, 14}}}, {1, second}}));
    const auto r = test::run_script(dir.path(), R"(
        Space                 # the notice
        Space Left Space      # (1, 1) and (0, 1) painted
        Ctrl-Z Ctrl-Z Ctrl-Y  # both undone, (1, 1) painted again
        Ctrl-Z Ctrl-Shift-Z   # undone and redone
        Left Space            # (0, 1) painted again
        PgDn "y" PgUp         # the tile saved, tile 1 and back
        Ctrl-Z                # (0, 1) undone after the paging
        Esc "y" "y"           # quit, saving the tile
    )");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::read_file(dir / "tiles000.art"),
              test::archive_bytes(0, 1, 2, {{0, {2, 2, 7, {11, 13, 12, 0}}}, {1, second}}));
}

} // namespace
