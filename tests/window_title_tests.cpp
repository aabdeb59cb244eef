// The window's title: what the editor tells of its state, and how the title
// says it.

#include "app/startup.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"
#include "platform/window_title.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace tessery;
using test::Bytes;

namespace {

TEST(WindowTitle, SaysTheFactsAndTheMouseHint) {
    struct Case {
        std::optional<TitleFacts> facts;
        bool captured;
        std::string_view home;
        std::string_view title;
    };
    const Case cases[] = {
        {std::nullopt, false, "/home/ann", "Tessery"},
        {std::nullopt, true, "/home/ann", "Tessery - Ctrl+F10 releases the mouse"},
        {TitleFacts{"/srv/art", 0, false}, false, "/home/ann", "/srv/art - tile 0 - Tessery"},
        {TitleFacts{"/srv/art", 6143, true}, false, "/home/ann", "*/srv/art - tile 6143 - Tessery"},
        {TitleFacts{"/home/ann/game/art", 12, true}, true, "/home/ann",
         "*~/game/art - tile 12 - Tessery - Ctrl+F10 releases the mouse"},
        {TitleFacts{"/home/ann", 3, false}, false, "/home/ann/", "~ - tile 3 - Tessery"},
        // Only a whole directory of the path is the home directory.
        {TitleFacts{"/home/annex/art", 3, false}, false, "/home/ann",
         "/home/annex/art - tile 3 - Tessery"},
        // A home of "/" (or none) would make every path start with "~".
        {TitleFacts{"/art", 1, false}, false, "/", "/art - tile 1 - Tessery"},
        {TitleFacts{"/art", 1, false}, false, "", "/art - tile 1 - Tessery"},
    };
    for (const Case& c : cases) {
        const TitleFacts* facts = c.facts ? &*c.facts : nullptr;
        EXPECT_EQ(window_title(facts, c.captured, c.home), c.title);
    }
}

TEST(WindowTitle, TheMainLoopTellsTheTileAndWhetherAnythingIsUnsaved) {
    test::TempDir dir;
    // Tiles 0 and 1 of one pixel each.
    test::write_file(dir / "tiles000.art", Bytes()
                                               .i32(1)
                                               .i32(1)
                                               .i32(0)
                                               .i32(1)
                                               .i16(1)
                                               .i16(1)
                                               .i16(1)
                                               .i16(1)
                                               .u32(0)
                                               .u32(0)
                                               .u8(5)
                                               .u8(6)
                                               .data);
    HeadlessPlatform p;
    Editor ed(p, dir.str());
    p.push_key(' ');
    start_up(ed, std::nullopt);
    EXPECT_FALSE(p.title_facts()); // nothing is told before the main loop

    struct Step {
        std::vector<int> keys; // an extended key as 0 and its scan code
        int tile;
        bool unsaved;
    };
    const Step steps[] = {
        {{}, 0, false},
        {{' '}, 0, false}, // told at the start of the pass that paints
        {{}, 0, true},     // the paint is not stored
        {{0, key::k_pgdn, 'y'}, 0, true},
        {{}, 1, true}, // tile 0 stored, its archive not written yet
        {{0, key::k_pgup}, 1, true},
        {{}, 0, true},
    };
    for (const Step& step : steps) {
        for (int k : step.keys) {
            p.push_key(static_cast<uint8_t>(k));
        }
        main_loop_pass(ed);
        ASSERT_TRUE(p.title_facts());
        EXPECT_EQ(p.title_facts()->art_directory, dir.str());
        EXPECT_EQ(p.title_facts()->tile, step.tile);
        EXPECT_EQ(p.title_facts()->unsaved, step.unsaved);
    }
    ed.archive_changed = false;
    main_loop_pass(ed);
    EXPECT_FALSE(p.title_facts()->unsaved);
    ed.names_changed = true;
    main_loop_pass(ed);
    EXPECT_TRUE(p.title_facts()->unsaved);
    // Once the quit has written everything, the title says so while the
    // map question waits.
    ASSERT_TRUE(finish_editing(ed));
    ed.tiles.origin[0] = 1; // a tile moved: the map question is asked
    p.push_key('n');
    shut_down(ed);
    EXPECT_FALSE(p.title_facts()->unsaved);
}

} // namespace
