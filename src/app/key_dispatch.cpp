#include "app/key_dispatch.h"

#include "edit/flood_fill.h"
#include "edit/pixel_commands.h"
#include "edit/region.h"
#include "edit/shade_filters.h"
#include "edit/size_commands.h"
#include "import/tile_capture.h"
#include "platform/keys.h"
#include "app/navigation.h"
#include "browser/tile_browser.h"

namespace tessery {

namespace {

void quit_marker(Editor&) {
    // Esc is answered by the main loop's quit question at the end of the
    // pass, after the mouse poll.
}

// The rows are tested top to bottom. The paint of trail mode sits after the
// extended half (so an arrow has moved the cursor first), after the tile
// capture keys and t, and before every other command of the key.
// clang-format off
constexpr KeyBinding k_table[] = {
    // Extended keys.
    {"Left",   true,  {key::k_left},   1, arrow_left},
    {"Right",  true,  {key::k_right},  1, arrow_right},
    {"Up",     true,  {key::k_up},     1, arrow_up},
    {"Down",   true,  {key::k_down},   1, arrow_down},
    {"PgUp",   true,  {key::k_pgup},   1, previous_tile},
    {"PgDn",   true,  {key::k_pgdn},   1, next_tile},
    {"Delete", true,  {key::k_delete}, 1, empty_tile},
    {"Alt-2",  true,  {key::k_alt_2},  1, make_tile_32},
    {"F12",    true,  {key::k_f12},    1, capture_command},
    // Ordinary keys.
    {"b, B",   false, {'b', 'B'},      2, capture_command},
    {"t, T",   false, {'t', 'T'},      2, switch_trail_mode},
    {"Space, or any key in trail mode",
               false, {key::k_space},  1, paint_under_cursor, trail_mode_on},
    {"\\",     false, {'\\'},          1, cursor_to_centre},
    {"|",      false, {'|'},           1, report_coordinates},
    {"Backspace", false, {key::k_backspace}, 1, choose_transparent},
    {",",      false, {','},           1, shade_darker},
    {".",      false, {'.'},           1, shade_lighter},
    {"<",      false, {'<'},           1, ramp_before},
    {">",      false, {'>'},           1, ramp_after},
    {"M, m",   false, {'M', 'm'},      2, save_to_tile_memory},
    {"P, p",   false, {'P', 'p'},      2, restore_from_tile_memory},
    {"J, j",   false, {'J', 'j'},      2, speckle_command},
    {"]",      false, {']'},           1, smooth_ramp},
    {"[",      false, {'['},           1, random_smooth_ramp},
    {"'",      false, {'\''},          1, edge_shade_ramp},
    {";",      false, {';'},           1, reverse_edge_shade_ramp},
    {"R, r",   false, {'R', 'r'},      2, rotate_tile},
    {"C, c",   false, {'C', 'c'},      2, colour_replace},
    {"1",      false, {'1'},           1, set_first_point},
    {"2",      false, {'2'},           1, copy_region},
    {"3",      false, {'3'},           1, paste_region},
    {"4",      false, {'4'},           1, flip_copied_region_x},
    {"5",      false, {'5'},           1, flip_copied_region_y},
    {"6",      false, {'6'},           1, swap_copied_region_xy},
    {"8",      false, {'8'},           1, blended_paste},
    {"/",      false, {'/'},           1, halve_copied_region},
    {"*",      false, {'*'},           1, double_copied_region},
    {"F, f",   false, {'F', 'f'},      2, flood_fill},
    {"Tab",    false, {key::k_tab},    1, pick_colour},
    {"s, S",   false, {'s', 'S'},      2, set_tile_size},
    {"g, G",   false, {'g', 'G'},      2, go_to_tile},
    {"o, O",   false, {'o', 'O'},      2, trim_tile},
    {"v, V",   false, {'v', 'V'},      2, open_tile_browser},
    {"Esc",    false, {key::k_esc},    1, quit_marker},
};
// clang-format on

} // namespace

std::span<const KeyBinding> key_dispatch_table() {
    return k_table;
}

void dispatch_key(Editor& ed, bool extended) {
    for (const KeyBinding& binding : k_table) {
        if (binding.extended == extended && binding.fires(ed)) {
            binding.run(ed);
        }
    }
}

} // namespace tessery
