#include "app/key_dispatch.h"

#include "app/animation.h"
#include "app/navigation.h"
#include "archive/names_header.h"
#include "browser/tile_browser.h"
#include "edit/flood_fill.h"
#include "edit/pixel_commands.h"
#include "edit/region.h"
#include "edit/shade_filters.h"
#include "edit/size_commands.h"
#include "edit/undo.h"
#include "import/capture_list.h"
#include "import/tile_capture.h"
#include "platform/keys.h"

namespace tessery {

namespace {

KeyUse ask_to_quit(Editor&) {
    // Esc is answered by the main loop's quit question at the end of the
    // pass, after the mouse poll.
    return KeyUse::finished;
}

// The rows are tested top to bottom. The paint of trail mode sits after the
// extended half (so an arrow has moved the cursor first), after the tile
// capture keys and t, and before every other command of the key.
// clang-format off
constexpr KeyCommand k_table[] = {
    // Extended keys.
    {"Left",   extended_keys({key::k_left}),   arrow_left},
    {"Right",  extended_keys({key::k_right}),  arrow_right},
    {"Up",     extended_keys({key::k_up}),     arrow_up},
    {"Down",   extended_keys({key::k_down}),   arrow_down},
    {"PgUp",   extended_keys({key::k_pgup}),   previous_tile},
    {"PgDn",   extended_keys({key::k_pgdn}),   next_tile},
    {"Delete", extended_keys({key::k_delete}), empty_tile},
    {"Alt-2",  extended_keys({key::k_alt_2}),  make_tile_32},
    {"Alt-U",  extended_keys({key::k_alt_u}),  re_grab_command},
    {"F12",    extended_keys({key::k_f12}),    capture_command},
    // Ordinary keys.
    {"b, B",   ordinary_keys({'b', 'B'}),      capture_command},
    {"t, T",   ordinary_keys({'t', 'T'}),      switch_trail_mode},
    {"Space, or any key in trail mode",
               ordinary_keys({key::k_space}),  paint_under_cursor, trail_mode_on},
    {"\\",     ordinary_keys({'\\'}),          cursor_to_centre},
    {"|",      ordinary_keys({'|'}),           report_coordinates},
    {"Backspace", ordinary_keys({key::k_backspace}), choose_transparent},
    {",",      ordinary_keys({','}),           shade_darker},
    {".",      ordinary_keys({'.'}),           shade_lighter},
    {"<",      ordinary_keys({'<'}),           ramp_before},
    {">",      ordinary_keys({'>'}),           ramp_after},
    {"M, m",   ordinary_keys({'M', 'm'}),      save_to_tile_memory},
    {"P, p",   ordinary_keys({'P', 'p'}),      restore_from_tile_memory},
    {"J, j",   ordinary_keys({'J', 'j'}),      speckle_command},
    {"]",      ordinary_keys({']'}),           smooth_ramp},
    {"[",      ordinary_keys({'['}),           random_smooth_ramp},
    {"'",      ordinary_keys({'\''}),          edge_shade_ramp},
    {";",      ordinary_keys({';'}),           reverse_edge_shade_ramp},
    {"R, r",   ordinary_keys({'R', 'r'}),      rotate_tile},
    {"C, c",   ordinary_keys({'C', 'c'}),      colour_replace},
    {"1",      ordinary_keys({'1'}),           set_first_point},
    {"2",      ordinary_keys({'2'}),           copy_region},
    {"3",      ordinary_keys({'3'}),           paste_region},
    {"4",      ordinary_keys({'4'}),           flip_copied_region_x},
    {"5",      ordinary_keys({'5'}),           flip_copied_region_y},
    {"6",      ordinary_keys({'6'}),           swap_copied_region_xy},
    {"8",      ordinary_keys({'8'}),           blended_paste},
    {"/",      ordinary_keys({'/'}),           halve_copied_region},
    {"*",      ordinary_keys({'*'}),           double_copied_region},
    {"F, f",   ordinary_keys({'F', 'f'}),      flood_fill},
    {"Tab",    ordinary_keys({key::k_tab}),    pick_colour},
    {"+",      ordinary_keys({'+'}),           one_frame_more},
    {"-",      ordinary_keys({'-'}),           one_frame_less},
    {"s, S",   ordinary_keys({'s', 'S'}),      set_tile_size},
    {"g, G",   ordinary_keys({'g', 'G'}),      go_to_tile},
    {"o, O",   ordinary_keys({'o', 'O'}),      trim_tile},
    {"u, U",   ordinary_keys({'u', 'U'}),      grab_command},
    {"v, V",   ordinary_keys({'v', 'V'}),      open_tile_browser},
    {"a, A",   ordinary_keys({'a', 'A'}),      animation_preview},
    {"`, ~",   ordinary_keys({'`', '~'}),      centre_offsets},
    {"n, N",   ordinary_keys({'n', 'N'}),      name_tile},
    {"Esc",    ordinary_keys({key::k_esc}),    ask_to_quit},
};
// clang-format on

// The commands of the table that change the tile, with the name an undo
// gives them. Each run of one is one step of the tile's history. Those
// marked change tile memory as well: the region commands the copied region,
// the smoothing filters by using it as their scratch grid.
struct UndoableCommand {
    Command run;
    const char* name;
    bool region = false;
};

// clang-format off
constexpr UndoableCommand k_undoable[] = {
    {empty_tile,               "Clear"},
    {make_tile_32,             "Size 32 by 32"},
    {switch_trail_mode,        "Paint"},
    {paint_under_cursor,       "Paint"},
    {shade_darker,             "Shade darker"},
    {shade_lighter,            "Shade lighter"},
    {ramp_before,              "Ramp back"},
    {ramp_after,               "Ramp on"},
    {restore_from_tile_memory, "Tile from memory"},
    {speckle_command,          "Speckle"},
    {smooth_ramp,              "Smooth", true},
    {random_smooth_ramp,       "Random smooth", true},
    {edge_shade_ramp,          "Edge shading"},
    {reverse_edge_shade_ramp,  "Reverse edge shading"},
    {rotate_tile,              "Rotate"},
    {colour_replace,           "Replace"},
    {paste_region,             "Paste"},
    {flip_copied_region_x,     "Flip x-wise", true},
    {flip_copied_region_y,     "Flip y-wise", true},
    {swap_copied_region_xy,    "Transpose", true},
    {blended_paste,            "Blended paste"},
    {halve_copied_region,      "Halve", true},
    {double_copied_region,     "Double", true},
    {flood_fill,               "Fill"},
    {one_frame_more,           "One frame more"},
    {one_frame_less,           "One frame less"},
    {set_tile_size,            "Size"},
    {trim_tile,                "Trim"},
    {grab_command,             "Grab"},
    {animation_preview,        "Animation speed"},
    {centre_offsets,           "Centre offsets"},
};
// clang-format on

const UndoableCommand* undoable(Command run) {
    for (const UndoableCommand& command : k_undoable) {
        if (command.run == run) {
            return &command;
        }
    }
    return nullptr;
}

// The table's dispatch (screen/key_bindings.h), with a step recorded around
// each undoable command. A step still open, a stroke of the mouse, ends
// before any command runs.
KeyUse dispatch_recorded(Editor& ed, KeyPress key) {
    for (const KeyCommand& binding : k_table) {
        if (!binding.fires(ed, key)) {
            continue;
        }
        end_undo_step(ed);
        const UndoableCommand* command = undoable(binding.run);
        if (command != nullptr) {
            begin_undo_step(ed, command->name, command->region);
        }
        const KeyUse use = binding.run(ed);
        end_undo_step(ed);
        if (use != KeyUse::passed) {
            return use;
        }
    }
    return KeyUse::passed;
}

} // namespace

const char* undo_name(Command run) {
    const UndoableCommand* command = undoable(run);
    return command != nullptr ? command->name : nullptr;
}

std::span<const KeyCommand> key_dispatch_table() {
    return k_table;
}

KeyUse dispatch_key(Editor& ed, KeyPress key) {
    KeyUse extended_use = KeyUse::passed;
    if (key.extended) {
        extended_use = dispatch_recorded(ed, key);
        key          = KeyPress{};
    }
    const KeyUse use = dispatch_recorded(ed, key);
    return extended_use == KeyUse::finished ? KeyUse::finished : use;
}

} // namespace tessery
