// The attribute word's animation and centre offsets: "+" and "-", the frames
// of the three kinds, the preview's speed limits and the offsets' bytes.

#include "app/animation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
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
