#pragma once

// Reading whole keys: the BIOS gives an extended key as two reads, 0 and the
// scan code; questions that wait for one particular answer read both so that
// a scan code is never mistaken for a character (Alt-2's scan code is the
// code of "y").

#include "screen/editor.h"

#include <cstdint>

namespace tessery {

struct KeyPress {
    bool extended = false;
    uint8_t code  = 0;
    bool is(uint8_t character) const { return !extended && code == character; }
};

inline KeyPress read_key_press(Editor& ed) {
    KeyPress k;
    k.code = ed.platform.read_key();
    if (k.code == 0) {
        k.extended = true;
        k.code     = ed.platform.read_key();
    }
    return k;
}

} // namespace tessery
