/*
 * Maps keys to editing commands through one constant table, which is also handed out read-only. A
 * dispatch walks the rows from top to bottom and compares each with the key held in the editor, so
 * the commands and the walk share that key and row order matters.
 */
#include "shell/key_dispatch.h"

#include "edit/flood_fill.h"
#include "edit/region.h"
#include "edit/shade_filters.h"
#include "platform/keys.h"
#include "shell/navigation.h"

namespace tessery {

namespace {

// Leaves ed.key untouched, so Esc is still there after the walk.
void quit_marker(Editor&) {
    // Esc is answered by the main loop's quit question at the end of the
    // pass, after the mouse poll.
}

// clang-format off
constexpr KeyBinding k_table[] = {
    // Extended keys.
    {"PgUp",   true,  {key::k_pgup},  1, previous_tile},
    {"PgDn",   true,  {key::k_pgdn},  1, next_tile},
    // Ordinary keys.
    {"]",      false, {']'},          1, smooth_ramp},
    {"[",      false, {'['},          1, random_smooth_ramp},
    {"'",      false, {'\''},        1, edge_shade_ramp},
    {";",      false, {';'},          1, reverse_edge_shade_ramp},
    {"R, r",   false, {'R', 'r'},     2, rotate_tile},
    {"C, c",   false, {'C', 'c'},     2, colour_replace},
    {"1",      false, {'1'},          1, set_first_point},
    {"2",      false, {'2'},          1, copy_region},
    {"3",      false, {'3'},          1, paste_region},
    {"4",      false, {'4'},          1, flip_copied_region_x},
    {"5",      false, {'5'},          1, flip_copied_region_y},
    {"6",      false, {'6'},          1, swap_copied_region_xy},
    {"8",      false, {'8'},          1, blended_paste},
    {"/",      false, {'/'},          1, halve_copied_region},
    {"*",      false, {'*'},          1, double_copied_region},
    {"F, f",   false, {'F', 'f'},     2, flood_fill},
    {"g, G",   false, {'g', 'G'},     2, go_to_tile},
    {"Esc",    false, {key::k_esc},   1, quit_marker},
};
// clang-format on

} // namespace

std::span<const KeyBinding> key_dispatch_table() { return k_table; }

void dispatch_key(Editor& ed, bool extended) {
    // The walk goes on after a match and rereads ed.key at each row: a command that puts another
    // key there can set off a later row, while `extended` stays fixed.
    for (const KeyBinding& binding : k_table) {
        // Without the flag test, Home (scan code 71) would pass for "G".
        if (binding.extended == extended && binding.matches(ed.key)) {
            binding.run(ed);
        }
    }
}

} // namespace tessery
