#pragma once

#include <array>
#include <cstdint>

namespace tessery {

// One palette entry as the VGA DAC holds it: red, green and blue, each 0 to
// 63.
struct Rgb666 {
    uint8_t r                                            = 0;
    uint8_t g                                            = 0;
    uint8_t b                                            = 0;
    friend bool operator==(const Rgb666&, const Rgb666&) = default;
};

// 256 entries, laid out as the 768 bytes of a palette file.
using Rgb666Palette = std::array<Rgb666, 256>;
static_assert(sizeof(Rgb666Palette) == 768);

} // namespace tessery
