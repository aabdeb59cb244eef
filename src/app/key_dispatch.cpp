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

} // namespace

std::span<const KeyCommand> key_dispatch_table() {
    return k_table;
}

KeyUse dispatch_key(Editor& ed, KeyPress key) {
    KeyUse extended_use = KeyUse::passed;
    if (key.extended) {
        extended_use = dispatch_key(k_table, ed, key);
        key          = KeyPress{};
    }
    const KeyUse use = dispatch_key(k_table, ed, key);
    return extended_use == KeyUse::finished ? KeyUse::finished : use;
}

} // namespace tessery
