// The attribute word's animation and centre offsets: "+" and "-", the frames
// of the three kinds, the preview's speed limits and the offsets' bytes.

#include "app/animation.h"
#include "archive_builder.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace tessery;

namespace {

// Bits outside the field each test looks at, all different, so that a
// field written over its neighbours shows.
constexpr uint32_t k_other_bits = 0xA5C3E700u;

uint32_t word(int frames, AnimationKind kind, uint32_t rest = k_other_bits) {
    return (rest & ~0xFFu) | static_cast<uint32_t>(kind) << 6 | static_cast<uint32_t>(frames);
}

TEST(FrameKeys, PlusAddsAFrameUpTo63) {
    EXPECT_EQ(with_one_frame_more(word(0, AnimationKind::forward)),
              word(1, AnimationKind::forward));
    EXPECT_EQ(with_one_frame_more(word(62, AnimationKind::oscillating)),
              word(63, AnimationKind::oscillating));
    EXPECT_EQ(with_one_frame_more(word(63, AnimationKind::backward)),
              word(63, AnimationKind::backward));
}

TEST(FrameKeys, MinusTakesAFrameAwayThenStepsTheKind) {
    EXPECT_EQ(with_one_frame_less(word(5, AnimationKind::forward)),
              word(4, AnimationKind::forward));
    EXPECT_EQ(with_one_frame_less(word(1, AnimationKind::oscillating)),
              word(0, AnimationKind::oscillating));
    // At frame count 0 the kind goes round: none, oscillating, forward,
    // backward and none again.
    const AnimationKind cycle[] = {AnimationKind::none, AnimationKind::oscillating,
                                   AnimationKind::forward, AnimationKind::backward,
                                   AnimationKind::none};
    uint32_t w                  = word(0, AnimationKind::none);
    for (size_t i = 1; i < std::size(cycle); ++i) {
        w = with_one_frame_less(w);
        EXPECT_EQ(w, word(0, cycle[i])) << i;
    }
}

TEST(AnimationFrames, ThePreviewNeedsAKindAndAFrame) {
    EXPECT_FALSE(has_animation(word(5, AnimationKind::none)));
    EXPECT_FALSE(has_animation(word(0, AnimationKind::forward)));
    EXPECT_TRUE(has_animation(word(1, AnimationKind::oscillating)));
}

TEST(AnimationFrames, SequencesOfTheThreeKindsFromTicks) {
    struct Case {
        std::string_view what;
        int base;
        uint32_t attribute;
        std::vector<int> frames; // at ticks 0, 4, 8, ... (speed 2: one step every 4 ticks)
    };
    const Case cases[] = {
        {"forward",
         100,
         word(3, AnimationKind::forward),
         {100, 101, 102, 103, 100, 101, 102, 103, 100}},
        {"backward",
         100,
         word(3, AnimationKind::backward),
         {100, 99, 98, 97, 100, 99, 98, 97, 100}},
        {"oscillating",
         100,
         word(3, AnimationKind::oscillating),
         {100, 101, 102, 103, 102, 101, 100, 101, 102}},
        {"oscillating over one frame",
         7,
         word(1, AnimationKind::oscillating),
         {7, 8, 7, 8, 7, 8, 7, 8, 7}},
        {"forward from 6142",
         6142,
         word(3, AnimationKind::forward),
         {6142, 6143, 6144, 6145, 6142, 6143, 6144, 6145, 6142}},
        {"backward from 1", 1, word(2, AnimationKind::backward), {1, 0, -1, 1, 0, -1, 1, 0, -1}},
    };
    constexpr int k_speed = 2;
    for (const Case& c : cases) {
        std::vector<int> frames;
        for (uint32_t ticks = 0; ticks < 36; ticks += 4) {
            // A tick that is not a step's first shows that step's frame too.
            EXPECT_EQ(animation_frame(c.base, c.attribute, (ticks + 3) >> k_speed),
                      animation_frame(c.base, c.attribute, ticks >> k_speed))
                << c.what;
            frames.push_back(animation_frame(c.base, c.attribute, ticks >> k_speed));
        }
        EXPECT_EQ(frames, c.frames) << c.what;
    }
    // The last steps before the 32-bit counter wraps: 2^32 - 1 is 3 mod 4
    // and 3 mod 6.
    EXPECT_EQ(animation_frame(10, word(3, AnimationKind::forward), 0xFFFFFFFFu), 13);
    EXPECT_EQ(animation_frame(10, word(3, AnimationKind::oscillating), 0xFFFFFFFFu), 13);
    EXPECT_EQ(animation_frame(10, word(3, AnimationKind::oscillating), 0xFFFFFFFEu), 12);
}

TEST(PreviewSpeed, KeysStopAtTheirLimits) {
    EXPECT_EQ(faster(0), 0);
    EXPECT_EQ(faster(5), 4);
    EXPECT_EQ(slower(15), 15);
    EXPECT_EQ(slower(14), 15);
    EXPECT_EQ(with_speed(0xF0FFFFFFu, 9), 0xF9FFFFFFu);
    EXPECT_EQ(with_speed(0x0F000000u, 0), 0u);
    EXPECT_EQ(animation_speed(with_speed(k_other_bits, 11)), 11);
}

TEST(CentreOffsets, ArrowsWrapWithinTheByte) {
    struct Case {
        int x, y, dx, dy;
        int new_x, new_y;
    };
    const Case cases[] = {
        {0, 0, 5, 0, 5, 0},      {127, 0, 1, 0, -128, 0},  {-128, 3, -1, 0, 127, 3},
        {0, 127, 0, 1, 0, -128}, {9, -128, 0, -1, 9, 127}, {-1, -1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const uint32_t before = with_offsets_stepped(k_other_bits & ~0x00FFFF00u, c.x, c.y);
        ASSERT_EQ(x_centre_offset(before), c.x);
        ASSERT_EQ(y_centre_offset(before), c.y);
        const uint32_t after = with_offsets_stepped(before, c.dx, c.dy);
        EXPECT_EQ(x_centre_offset(after), c.new_x) << c.x << "+" << c.dx;
        EXPECT_EQ(y_centre_offset(after), c.new_y) << c.y << "+" << c.dy;
        EXPECT_EQ(after & ~0x00FFFF00u, k_other_bits & ~0x00FFFF00u);
    }
}

TEST(CentreOffsets, TheMouseIsHeldWithinTheByte) {
    struct Case {
        int x, y, half_dx, half_dy;
        int new_x, new_y;
    };
    const Case cases[] = {
        {0, 0, 3, -2, -3, 2},
        {120, -120, -10, 10, 127, -128},
        {-128, 127, 1, -1, -128, 127},
        {5, 5, -1000, 1000, 127, -128},
        {-100, 100, 28, -27, -128, 127},
    };
    for (const Case& c : cases) {
        const uint32_t before = with_offsets_stepped(k_other_bits & ~0x00FFFF00u, c.x, c.y);
        const uint32_t after  = with_offsets_followed(before, c.half_dx, c.half_dy);
        EXPECT_EQ(x_centre_offset(after), c.new_x) << c.x << "-" << c.half_dx;
        EXPECT_EQ(y_centre_offset(after), c.new_y) << c.y << "-" << c.half_dy;
        EXPECT_EQ(after & ~0x00FFFF00u, k_other_bits & ~0x00FFFF00u);
    }
}

TEST(CentreOffsets, SlashClearsBothAndKeepsTheRest) {
    EXPECT_EQ(with_offsets_cleared(0xFFFFFFFFu), 0xFF0000FFu);
    EXPECT_EQ(with_offsets_cleared(k_other_bits), k_other_bits & 0xFF0000FFu);
}

} // namespace

// ---------------------------------------------------------------- the commands

namespace {

using test::ArchiveTile;

// A solid tile of one colour.
ArchiveTile solid(int width, int height, uint8_t colour, uint32_t attribute) {
    ArchiveTile t;
    t.width     = width;
    t.height    = height;
    t.attribute = attribute;
    t.columns.assign(static_cast<size_t>(width) * height, colour);
    return t;
}

// An editor on the headless platform with tiles000.art holding the given
// tiles from 0 on, showing tile 0 on the edit screen.
struct Animated : test::EditorFixture {
    explicit Animated(const std::vector<ArchiveTile>& tiles) {
        std::map<int, ArchiveTile> numbered;
        for (size_t t = 0; t < tiles.size(); ++t) {
            numbered[static_cast<int>(t)] = tiles[t];
        }
        test::write_file(
            dir / "tiles000.art",
            test::archive_bytes(0, static_cast<int32_t>(tiles.size()) - 1, 1, numbered));
        show_screen();
        open_archives();
        fill_edit_buffer(ed, 0);
        set_up_edit_screen(ed);
    }
    uint32_t& attribute() { return ed.tiles.attribute[ed.current_tile]; }
    // Whether the info line shows the text at column x, as a second editor
    // with the same font and colours draws it.
    bool info_shows(int x, std::string_view text) {
        HeadlessPlatform other_platform;
        Editor other(other_platform, "/");
        graphics_setup(other);
        other.display.font = ed.display.font;
        other.colours      = ed.colours;
        draw_text(other, x, 0, other.colours.text, other.colours.background, text);
        for (int y = 0; y < 8; ++y) {
            for (int column = x; column < x + 8 * static_cast<int>(text.size()); ++column) {
                if (get_pixel(ed, column, y) != get_pixel(other, column, y)) {
                    return false;
                }
            }
        }
        return true;
    }
    // What the view band shows at pixel (x, y) of the 320 by 200 screen.
    uint8_t screen(int x, int y) { return get_pixel(ed, x, 16 + y - ed.view.band_base); }
};

constexpr uint32_t k_speed_5 = 5u << 24;

TEST(FrameKeyCommands, SetEditedRedrawAndTheInfoLineFollows) {
    Animated a({solid(4, 4, 20, 62), solid(4, 4, 21, 0)});
    a.keys({'+'});
    EXPECT_EQ(a.attribute(), 63u);
    EXPECT_EQ(a.ed.edit.state, EditState::edited);
    EXPECT_TRUE(a.info_shows(200, "63"));
    // At 63 the word stays as it is, yet the tile counts as edited.
    a.ed.edit.state = EditState::clean;
    a.keys({'+'});
    EXPECT_EQ(a.attribute(), 63u);
    EXPECT_EQ(a.ed.edit.state, EditState::edited);

    // "-" down to 0, then through the kinds.
    a.attribute() = 1;
    a.keys({'-'});
    EXPECT_EQ(a.attribute(), 0u);
    EXPECT_TRUE(a.info_shows(152, "NoAnm:"));
    EXPECT_TRUE(a.info_shows(200, "0 "));
    const std::string_view kinds[] = {"Oscil:", "AnmFD:", "AnmBK:", "NoAnm:"};
    for (std::string_view kind : kinds) {
        a.keys({'-'});
        EXPECT_TRUE(a.info_shows(152, kind)) << kind;
    }
}

TEST(FrameKeyCommands, AChangedWordMarksTheArchiveChanged) {
    // The word lives in the tile tables, not in the edit buffer: it is
    // written with the archive whatever "Save current tile?" is answered.
    Animated a({solid(4, 4, 20, 0)});
    a.keys({'+'});
    EXPECT_TRUE(a.ed.archive_changed);
    a.ed.archive_changed = false;
    a.attribute()        = 63;
    a.keys({'+'});
    EXPECT_FALSE(a.ed.archive_changed);
}

TEST(Preview, OnlyAnAnimatedTilePlays) {
    for (uint32_t attribute : {5u, 2u << 6, k_speed_5 | 1u << 6 | 0u}) {
        Animated a({solid(4, 4, 20, attribute), solid(4, 4, 21, 0)});
        a.keys({'a', 'x'});
        EXPECT_TRUE(a.platform.port_writes().empty()) << attribute;
        EXPECT_EQ(a.attribute(), attribute);
        EXPECT_EQ(a.ed.edit.state, EditState::clean);
    }
}

TEST(Preview, ProgramsTheTickAndPutsTheTimerBack) {
    Animated a({solid(4, 4, 20, k_speed_5 | 2u << 6 | 1), solid(4, 4, 21, 0)});
    a.keys({'A', key::k_esc});
    using W                                                 = HeadlessPlatform::PortWrite;
    const std::vector<HeadlessPlatform::PortWrite> expected = {
        W{0x43, 0x36}, W{0x40, 0xD6}, W{0x40, 0x26}, W{0x43, 0x36}, W{0x40, 0xFF}, W{0x40, 0xFF}};
    EXPECT_EQ(a.platform.port_writes(), expected);
}

TEST(Preview, SpeedKeysEnterAndEsc) {
    struct Case {
        std::string_view what;
        uint32_t speed;
        std::vector<uint8_t> keys; // after "a"
        uint32_t new_speed;
        bool edited;
    };
    const Case cases[] = {
        {"+ is faster", 5, {'+', '+', key::k_enter}, 3, true},
        {"- is slower", 5, {'-', key::k_enter}, 6, true},
        {"0 stays 0", 0, {'+', key::k_enter}, 0, true},
        {"15 stays 15", 15, {'-', '-', key::k_enter}, 15, true},
        {"other keys do nothing", 5, {'x', 0, key::k_right, '0', key::k_enter}, 5, true},
        {"Esc keeps the speed", 5, {'+', '+', key::k_esc}, 5, false},
    };
    for (const Case& c : cases) {
        // Bits 28 to 31 and every other field are kept.
        const uint32_t word = 0xB0000000u | c.speed << 24 | 0x00FD0300u | 1u << 6 | 3;
        Animated a(
            {solid(4, 4, 20, word), solid(4, 4, 21, 0), solid(4, 4, 22, 0), solid(4, 4, 23, 0)});
        a.platform.push_key('a');
        for (uint8_t k : c.keys) {
            a.platform.push_key(k);
        }
        a.keys({});
        EXPECT_EQ(a.attribute(), (word & ~0x0F000000u) | c.new_speed << 24) << c.what;
        EXPECT_EQ(a.ed.edit.state == EditState::edited, c.edited) << c.what;
        EXPECT_EQ(a.ed.archive_changed, c.new_speed != c.speed) << c.what;
        // The current tile is back in the edit buffer.
        EXPECT_EQ(a.ed.edit.width, 4) << c.what;
        EXPECT_EQ(a.ed.edit.at(1, 1), 20) << c.what;
    }
}

TEST(Preview, WaitsForARetraceEveryPass) {
    Animated a({solid(4, 4, 20, 2u << 6 | 1), solid(4, 4, 21, 0)});
    a.keys({'a', 'x', 'x', 'x', key::k_esc});
    // One pass for each of the four keys read, and a retrace between each
    // two of them.
    EXPECT_EQ(a.platform.retrace_waits(), 3);
}

TEST(Preview, UnstoredChangesAreAskedForFirst) {
    for (uint8_t answer : {'y', 'n'}) {
        Animated a({solid(4, 4, 20, 2u << 6 | 1), solid(4, 4, 21, 0)});
        a.ed.edit.at(2, 2) = 99;
        a.ed.edit.state    = EditState::edited;
        a.keys({'a', answer, key::k_esc});
        EXPECT_EQ(a.ed.edit.at(2, 2), answer == 'y' ? 99 : 20) << answer;
        EXPECT_EQ(a.ed.edit.state, EditState::clean) << answer;
    }
}

TEST(Preview, TheCursorStaysWhereItWas) {
    // A frame smaller than the tile would have pulled the cursor inside it.
    Animated a({solid(8, 8, 20, 2u << 6 | 1), solid(2, 2, 21, 0)});
    a.cursor(6, 5);
    a.platform.set_ticks_per_retrace(1);
    a.keys({'a', 'x', 'x', 'x', key::k_esc});
    EXPECT_EQ(a.ed.view.cursor_x, 6);
    EXPECT_EQ(a.ed.view.cursor_y, 5);
}

TEST(Preview, AStoreThatFailsKeepsTheChanges) {
    Animated a({solid(4, 4, 20, 2u << 6 | 1), solid(4, 4, 21, 0)});
    // No room in the pool for a larger tile: the store cannot be made.
    a.ed.pool.size     = a.ed.pool.used;
    a.ed.edit.width    = 5;
    a.ed.edit.at(4, 0) = 99;
    a.ed.edit.state    = EditState::edited;
    a.keys({'a', 'y', 'x'});
    EXPECT_TRUE(a.platform.port_writes().empty());
    EXPECT_EQ(a.ed.edit.state, EditState::edited);
    EXPECT_EQ(a.ed.edit.width, 5);
    EXPECT_EQ(a.ed.edit.at(4, 0), 99);
}

// ---------------------------------------------------------------- centre offsets

// Offsets as the attribute word holds them.
uint32_t offsets(int x, int y) {
    return static_cast<uint32_t>(x & 0xFF) << 8 | static_cast<uint32_t>(y & 0xFF) << 16;
}

TEST(CentreMode, ArrowsMoveThePictureTheWayTheyPoint) {
    Animated a({solid(4, 4, 20, 0xC0000005u)});
    // The cursor stands on the tile's pixel (0, 0).
    ASSERT_EQ(a.screen(159, 99), 20);
    a.keys({'`', 0, key::k_left, 0, key::k_left, 0, key::k_left, 0, key::k_left, 0, key::k_left,
            key::k_enter});
    EXPECT_EQ(a.attribute(), 0xC0000005u | offsets(5, 0));
    EXPECT_EQ(a.ed.edit.state, EditState::edited);
    EXPECT_TRUE(a.ed.archive_changed);
    // Five pixels further left.
    EXPECT_EQ(a.screen(152, 98), a.ed.colours.background);
    EXPECT_EQ(a.screen(153, 98), 20);
    EXPECT_EQ(a.screen(156, 101), 20);
    EXPECT_EQ(a.screen(157, 98), a.ed.colours.background);

    a.keys({'~', 0, key::k_up, 0, key::k_right, 0, key::k_down, 0, key::k_down, '~'});
    EXPECT_EQ(a.attribute(), 0xC0000005u | offsets(4, -1));
}

TEST(CentreMode, ArrowsWrapTheByte) {
    Animated a({solid(4, 4, 20, offsets(127, -128))});
    a.keys({'`', 0, key::k_left, 0, key::k_down, key::k_enter});
    EXPECT_EQ(a.attribute(), offsets(-128, 127));
}

TEST(CentreMode, TheMouseIsFollowedAndHeldWithinTheByte) {
    struct Case {
        int dx, dy;
        uint32_t before, after;
    };
    const Case cases[] = {
        {-20, 6, offsets(0, 0), offsets(10, -3)},
        // One count halves to 0, minus one stays minus one.
        {1, -1, offsets(0, 0), offsets(0, 1)},
        {-1000, 1000, offsets(100, -100), offsets(127, -128)},
        {600, -600, offsets(-1, 1), offsets(-128, 127)},
    };
    for (const Case& c : cases) {
        Animated a({solid(4, 4, 20, c.before)});
        a.platform.push_keys({'`', key::k_enter});
        a.platform.add_mouse_motion(c.dx, c.dy);
        // The motion is read in the pass that reads Enter, before the mode ends.
        a.keys({});
        EXPECT_EQ(a.attribute(), c.after) << c.dx << "," << c.dy;
    }
}

TEST(CentreMode, SlashZeroesBothOffsets) {
    for (uint8_t slash : {'/', '?'}) {
        Animated a({solid(4, 4, 20, 0x9A000000u | offsets(-7, 12) | 0xC5)});
        a.keys({'`', slash, key::k_enter});
        EXPECT_EQ(a.attribute(), 0x9A0000C5u) << slash;
    }
}

TEST(CentreMode, EscPutsTheWordBack) {
    const uint32_t word = 0x12000000u | offsets(3, -4) | 0x41;
    Animated a({solid(4, 4, 20, word)});
    a.platform.push_keys({'`', 0, key::k_left, '/', 0, key::k_up});
    a.platform.add_mouse_motion(40, 40);
    a.keys({key::k_esc});
    EXPECT_EQ(a.attribute(), word);
    EXPECT_EQ(a.ed.edit.state, EditState::clean);
    EXPECT_FALSE(a.ed.archive_changed);
    EXPECT_EQ(a.screen(158 - 3, 98 + 4), 20);
}

TEST(CentreMode, OnlyTilesThatFitTheScreen) {
    struct Case {
        int16_t width, height;
        bool opens;
    };
    for (const Case& c : {Case{320, 200, true}, Case{321, 4, false}, Case{4, 201, false}}) {
        Animated a({solid(c.width, c.height, 20, 0)});
        a.keys({'`', 0, key::k_left, key::k_enter});
        EXPECT_EQ(a.attribute(), c.opens ? offsets(1, 0) : 0u) << c.width << "x" << c.height;
    }
}

} // namespace

// ---------------------------------------------------------------- through the executable

namespace {

constexpr uint8_t k_background = 1;
constexpr uint8_t k_text       = 2;

// One archive of all 6144 tiles: tiles 100 to 103 solid 4 by 4 in colours
// 20 to 23, tile 100 oscillating and tile 103 backward over 3 frames,
// tile 6142 solid 4 by 4 in colour 10 forward over 3 frames, tile 6143 6 by
// 2 in colour 11; speed 5 (a frame every 32 ticks, about a quarter second).
struct AnimatedArt {
    test::TempDir dir;
    std::map<int, ArchiveTile> tiles;
    std::vector<uint8_t> archive;

    AnimatedArt() {
        for (int i = 0; i < 4; ++i) {
            tiles[100 + i] = solid(4, 4, static_cast<uint8_t>(20 + i), 0);
        }
        tiles[100].attribute = 0x30000000u | k_speed_5 | 1u << 6 | 3;
        tiles[103].attribute = k_speed_5 | 3u << 6 | 3;
        tiles[6142]          = solid(4, 4, 10, k_speed_5 | 2u << 6 | 3);
        tiles[6143]          = solid(6, 2, 11, 0);
        // One more than the highest tile below 4096 of 2 pixels or more.
        archive = test::archive_bytes(0, k_tile_count - 1, 104, tiles);
        test::write_file(dir / "tiles000.art", archive);
        test::write_file(dir / "palette.dm1", test::interface_palette());
    }
    test::RunResult run(std::string_view script) { return test::run_script(dir.path(), script); }
    test::Shot shot(std::string_view name) {
        return test::read_shot(dir / "shots" / (std::string(name) + ".png"));
    }
    // What the shot shows at pixel (x, y) of the 320 by 200 screen.
    uint8_t at(const test::Shot& s, int x, int y) { return s.at(x, 2 * y); }
    // The archive as it should be with tile t's attribute word changed.
    std::vector<uint8_t> archive_with(int t, uint32_t attribute) {
        auto changed         = tiles;
        changed[t].attribute = attribute;
        return test::archive_bytes(0, k_tile_count - 1, 104, changed);
    }
};

// Shots a quarter step into each step of 32 ticks, then Esc.
std::string preview_shots(int steps) {
    std::string script = "\"a\" wait:8 shot:step0";
    for (int i = 1; i < steps; ++i) {
        script += " wait:32 shot:step" + std::to_string(i);
    }
    return script + " Esc";
}

TEST(PreviewScenario, FramesOfTheThreeKinds) {
    struct Case {
        std::string_view what;
        int tile;
        std::vector<uint8_t> colours; // at the screen's centre, step by step
    };
    const Case cases[] = {
        {"oscillating", 100, {20, 21, 22, 23, 22, 21, 20, 21}},
        {"backward", 103, {23, 22, 21, 20, 23, 22}},
        // 6144 and 6145 are not loaded: tile 6143 stays shown.
        {"forward from 6142", 6142, {10, 11, 11, 11, 10, 11}},
    };
    for (const Case& c : cases) {
        AnimatedArt art;
        const int steps = static_cast<int>(c.colours.size());
        const auto r    = art.run("Space \"g" + std::to_string(c.tile) + "\" Enter " +
                                  preview_shots(steps) + " shot:after Esc \"y\"");
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        for (int i = 0; i < steps; ++i) {
            const auto s = art.shot("step" + std::to_string(i));
            EXPECT_EQ(art.at(s, 160, 100), c.colours[i]) << c.what << " step " << i;
        }
        // Back on the tile itself, and nothing was written.
        EXPECT_EQ(art.at(art.shot("after"), 160, 100), c.colours[0]) << c.what;
        EXPECT_EQ(test::read_file(art.dir / "tiles000.art"), art.archive) << c.what;
    }
}

TEST(PreviewScenario, FramesSitAtTheirOwnPlaceOnTheBackground) {
    AnimatedArt art;
    const auto r = art.run("Space \"g6142\" Enter " + preview_shots(3) + " Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    // 6142: 4 by 4 from (158, 98). Then 6143: 6 by 2 from (157, 99), the
    // band cleared around it; at step 2 (frame 6144) still 6143.
    const auto first = art.shot("step0");
    EXPECT_EQ(art.at(first, 158, 98), 10);
    EXPECT_EQ(art.at(first, 157, 99), k_background);
    for (std::string_view step : {"step1", "step2"}) {
        const auto s = art.shot(step);
        EXPECT_EQ(art.at(s, 158, 98), k_background) << step;
        EXPECT_EQ(art.at(s, 157, 99), 11) << step;
        EXPECT_EQ(art.at(s, 162, 100), 11) << step;
        EXPECT_EQ(art.at(s, 163, 100), k_background) << step;
    }
}

TEST(PreviewScenario, EnterWritesTheSpeedEscKeepsIt) {
    {
        AnimatedArt art;
        // Faster twice, slower once: speed 4. Leaving asks to save the tile.
        const auto r = art.run("Space \"g100\" Enter \"a++-\" Enter Esc \"y\" \"y\"");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(test::read_file(art.dir / "tiles000.art"),
                  art.archive_with(100, 0x30000000u | 4u << 24 | 1u << 6 | 3));
    }
    {
        AnimatedArt art;
        // No question at the quit: the tile is as it was.
        const auto r = art.run("Space \"g100\" Enter \"a--\" Esc Esc \"y\"");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(test::read_file(art.dir / "tiles000.art"), art.archive);
    }
}

TEST(PreviewScenario, TheSpeedSetsTheRate) {
    AnimatedArt art;
    // Speed 3 after two "+": a frame every 8 ticks. The wait starts two
    // passes (2 to 3.5 ticks) after the preview, so the shot comes 34 to 38
    // ticks in: 4 steps on, at 102.
    const auto r = art.run("Space \"g100\" Enter \"a++\" wait:32 shot:fast Esc Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(art.at(art.shot("fast"), 160, 100), 22);
}

TEST(CentreScenario, ArrowsAndTheMouseMoveThePictureAndAreSaved) {
    AnimatedArt art;
    // Five Left arrows, then the mouse 20 counts left and 6 down: x offset
    // 5 + 10, y offset -3.
    const auto r = art.run("Space \"g101\" Enter \"`\" Left Left Left Left Left shot:arrows "
                           "mouse:-20,6 wait:1 shot:mouse Enter shot:after Esc \"y\" \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto arrows = art.shot("arrows");
    EXPECT_EQ(art.at(arrows, 153, 98), 21);
    EXPECT_EQ(art.at(arrows, 157, 98), k_background);
    const auto mouse = art.shot("mouse");
    EXPECT_EQ(art.at(mouse, 143, 101), 21);
    EXPECT_EQ(art.at(mouse, 143, 104), 21);
    EXPECT_EQ(art.at(mouse, 153, 98), k_background);
    // After Enter the cross is gone.
    const auto after = art.shot("after");
    EXPECT_EQ(art.at(after, 0, 100), k_background);
    EXPECT_EQ(test::read_file(art.dir / "tiles000.art"), art.archive_with(101, offsets(15, -3)));
}

TEST(CentreScenario, TheCrossBlinks) {
    AnimatedArt art;
    // From the second shot on each wait:1 is one pass of the mode.
    const auto r =
        art.run("Space \"g101\" Enter \"`\" shot:c1 wait:1 shot:c2 wait:1 shot:c3 wait:1 shot:c4 "
                "Esc Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto c1 = art.shot("c1");
    const auto c2 = art.shot("c2");
    const auto c3 = art.shot("c3");
    const auto c4 = art.shot("c4");
    // Before the first pass: no cross.
    EXPECT_EQ(art.at(c1, 5, 100), k_background);
    EXPECT_EQ(art.at(c1, 158, 100), 21);
    // Row 100 from column 0 to 319 and the four columns from 160 from row 0
    // down (one byte with all planes enabled), in the text colour and the
    // background colour in turn, over the tile too.
    const uint8_t lit  = art.at(c2, 5, 100) == k_text ? k_text : k_background;
    const uint8_t dark = lit == k_text ? k_background : k_text;
    for (const auto& [s, colour] :
         {std::pair{&c2, lit}, std::pair{&c3, dark}, std::pair{&c4, lit}}) {
        for (int x : {0, 158, 319}) {
            EXPECT_EQ(art.at(*s, x, 100), colour) << x;
        }
        for (int y : {0, 99, 183}) {
            for (int x = 160; x < 164; ++x) {
                EXPECT_EQ(art.at(*s, x, y), colour) << x << ", " << y;
            }
        }
        EXPECT_EQ(art.at(*s, 159, 99), 21);
        EXPECT_EQ(art.at(*s, 164, 99), art.at(c1, 164, 99));
        EXPECT_EQ(art.at(*s, 159, 90), k_background);
    }
    // Esc put the word back: nothing to save.
    EXPECT_EQ(test::read_file(art.dir / "tiles000.art"), art.archive);
}

} // namespace
