/*
 * Sets up small palettes in which the nearest entry to a role's colour is known beforehand, then
 * checks which index choose_interface_colours stores for that role. Each test fills the whole
 * palette first, overwrites a few entries, runs the choice and reads the result from the editor's
 * colours. Nearness is a sum of squared component differences, and equal distances go to the
 * lowest index.
 */
#include "screen/interface_colours.h"

#include "editor_fixture.h"
#include "platform/headless_platform.h"

#include <gtest/gtest.h>

using namespace tessery;

namespace {

struct Fixture : test::EditorFixture {

    // The palette is one flat run of bytes, three per entry, so entry 7 fills bytes 21 to 23.
    void entry(int i, uint8_t r, uint8_t g, uint8_t b) {
        ed.palette.rgb[3 * i]     = r;
        ed.palette.rgb[3 * i + 1] = g;
        ed.palette.rgb[3 * i + 2] = b;
    }
    // Overwrites every entry, so it has to come before the entry() calls of a test.
    void all(uint8_t r, uint8_t g, uint8_t b) {
        for (int i = 0; i < 256; ++i) {
            entry(i, r, g, b);
        }
    }
};

} // namespace

TEST(InterfaceColours, AllEntriesEqualGiveIndexZeroForEveryRole) {
    for (uint8_t v : {0, 30, 63}) {
        Fixture f;
        // Starts at 9 so that a role left unwritten fails the checks for 0.
        f.ed.colours = {9, 9, 9, 9, 9};
        f.all(v, v, 63 - v);
        choose_interface_colours(f.ed);
        EXPECT_EQ(f.ed.colours.background, 0);
        EXPECT_EQ(f.ed.colours.text, 0);
        EXPECT_EQ(f.ed.colours.status_background, 0);
        EXPECT_EQ(f.ed.colours.status_text, 0);
        EXPECT_EQ(f.ed.colours.directory, 0);
    }
}

TEST(InterfaceColours, EachRoleTakesItsNearestEntryLowestIndexOnTies) {
    Fixture f;
    f.all(63, 0, 63); // magenta, far from every target
    f.entry(7, 48, 48, 48);
    // Same grey as entry 7, so text must settle on the lower index.
    f.entry(200, 48, 48, 48);
    f.entry(30, 1, 0, 0);
    f.entry(20, 0, 1, 0); // same distance from black as 30: the lower index wins
    f.entry(150, 32, 16, 13);
    // Differs from 150 only in blue; winning from the higher index shows that it is strictly
    // nearer and no tie.
    f.entry(151, 32, 16, 12);
    f.entry(90, 48, 48, 51);
    f.entry(250, 32, 62, 32);
    choose_interface_colours(f.ed);
    EXPECT_EQ(f.ed.colours.text, 7);
    EXPECT_EQ(f.ed.colours.background, 20);
    EXPECT_EQ(f.ed.colours.status_background, 151);
    EXPECT_EQ(f.ed.colours.status_text, 90);
    EXPECT_EQ(f.ed.colours.directory, 250);
}

TEST(InterfaceColours, RolesMayShareOneEntry) {
    Fixture f;
    f.all(0, 0, 63);
    f.entry(12, 47, 47, 47); // the only grey: text and status text both take it
    choose_interface_colours(f.ed);
    EXPECT_EQ(f.ed.colours.text, 12);
    EXPECT_EQ(f.ed.colours.status_text, 12);
}

TEST(InterfaceColours, WithoutADarkEntryTheBackgroundIsTheLeastBright) {
    Fixture f;
    f.all(50, 50, 50);
    // Squared distance 63² + 63² = 7938, farther from black than even the fill at 3 × 50² = 7500.
    f.entry(3, 0, 63, 63);    // one component at 0, but 7938 from black
    f.entry(60, 30, 50, 50);  // 5900
    f.entry(177, 41, 40, 40); // 4881
    f.entry(178, 40, 40, 41); // 4881 as well, but later
    choose_interface_colours(f.ed);
    EXPECT_EQ(f.ed.colours.background, 177);
}
