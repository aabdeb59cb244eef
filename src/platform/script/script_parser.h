#pragma once

// The items of a script as the parser reads them from its text. A quoted
// text becomes one key item per character; every other token is one item.

#include "platform/script/script_platform.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessery {

struct ScriptPlatform::Item {
    enum class Kind : uint8_t {
        key,          // an ordinary key: one read gives `code`
        extended_key, // two reads: 0, then the scan code `code`
        mouse,        // a mouse report
        wait,         // `ticks` of 1/120 s with no key
        shot,         // a screenshot to shots_directory/`name`.png
    };
    Kind kind    = Kind::key;
    uint8_t code = 0;
    // The keyboard flags byte from the moment this key's first byte is read
    // until the next key's is: 2 (left Shift) for the Shift-arrows, else 0.
    uint8_t shift    = 0;
    int16_t dx       = 0;
    int16_t dy       = 0;
    uint16_t buttons = 0;
    uint32_t ticks   = 0;
    std::string name;
    int line = 0;
};

// The longest wait item, in ticks: an hour of virtual time. Every poll of a
// wait moves the clock by only 1 ms, so a longer one would keep the program
// busy for a long real time, and a script must never be able to hang it.
constexpr uint32_t k_longest_wait_ticks = 120 * 3600;

// Reads a whole script; throws ScriptError (with the 1-based line of the
// offending token) on the first syntax error.
std::vector<ScriptPlatform::Item> parse_script(std::string_view text);

} // namespace tessery
