#pragma once

// The key dispatch table: every key the editor acts on and the command that
// owns it, in the order the main loop offers the key to them. Extended keys
// (read as 0 and a scan code) are offered only to the extended half, which
// comes first; ordinary keys by their character code to the ordinary half.

#include "screen/editor.h"

#include <array>
#include <cstdint>
#include <span>

namespace tessery {

using Command = void (*)(Editor&);

struct KeyBinding {
    const char* keys;             // the key as the user knows it
    bool extended;                // scan code of an extended key
    std::array<uint8_t, 2> codes; // the codes it fires on
    int code_count;
    Command run;
    // A state in which the command fires whatever the key variable holds
    // (trail mode paints on every key); none for most commands.
    bool (*fires_on_any_key)(const Editor&) = nullptr;

    bool matches(uint8_t key) const {
        for (int i = 0; i < code_count; ++i) {
            if (codes[i] == key) {
                return true;
            }
        }
        return false;
    }
    bool fires(const Editor& ed) const {
        return matches(ed.key) || (fires_on_any_key != nullptr && fires_on_any_key(ed));
    }
};

std::span<const KeyBinding> key_dispatch_table();

// Offers the key variable to each command of one half of the table in turn;
// a command that fires may set the key variable to key::k_consumed so that
// no later one matches.
void dispatch_key(Editor& ed, bool extended);

} // namespace tessery
