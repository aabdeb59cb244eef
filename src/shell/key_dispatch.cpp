#include "shell/key_dispatch.h"

#include "platform/keys.h"
#include "shell/navigation.h"

namespace tessery {

namespace {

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
    {"g, G",   false, {'g', 'G'},     2, go_to_tile},
    {"Esc",    false, {key::k_esc},   1, quit_marker},
};
// clang-format on

} // namespace

std::span<const KeyBinding> key_dispatch_table() { return k_table; }

void dispatch_key(Editor& ed, bool extended) {
    for (const KeyBinding& binding : k_table) {
        if (binding.extended == extended && binding.matches(ed.key)) {
            binding.run(ed);
        }
    }
}

} // namespace tessery
