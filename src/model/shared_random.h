#pragma once

#include <cstdint>

namespace tessery {

// The one pseudo-random source that the browser, the speckle, the random
// smooth and the grab all draw from, so that their draws interleave.
struct SharedRandom {
    uint32_t state = 1;
    int next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

} // namespace tessery
