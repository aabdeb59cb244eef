/*
 * Makes one pass over the 256 palette entries with a running best distance for each role. A role's
 * colour is written through its member pointer as soon as a nearer entry turns up, so
 * ed.palette.rgb has to be filled in before the call.
 */
#include "screen/interface_colours.h"

#include <array>
#include <cstdint>
#include <limits>

namespace tessery {

namespace {

struct Role {
    uint8_t InterfaceColours::*colour;
    Rgb666 target;
};

// Targets in the DAC's 6-bit components.
constexpr std::array<Role, 5> k_roles{{
    {&InterfaceColours::background, {0, 0, 0}},
    {&InterfaceColours::text, {48, 48, 48}},
    {&InterfaceColours::status_background, {32, 16, 12}},
    {&InterfaceColours::status_text, {48, 48, 50}},
    {&InterfaceColours::directory, {32, 63, 32}},
}};

// An entry of (42, 42, 42) is 3 * 36 = 108 from the text target.
int32_t squared_distance(const uint8_t* rgb, const Rgb666& target) {
    const int32_t dr = rgb[0] - target.r;
    const int32_t dg = rgb[1] - target.g;
    const int32_t db = rgb[2] - target.b;
    return dr * dr + dg * dg + db * db;
}

} // namespace

void choose_interface_colours(Editor& ed) {
    std::array<int32_t, k_roles.size()> best;
    // Starting at the maximum lets entry 0 win every role, so each role gets a colour whatever the
    // palette holds.
    best.fill(std::numeric_limits<int32_t>::max());
    for (int i = 0; i < 256; ++i) {
        const uint8_t* rgb = ed.palette.rgb.data() + 3 * i;
        for (size_t r = 0; r < k_roles.size(); ++r) {
            const int32_t distance = squared_distance(rgb, k_roles[r].target);
            if (distance < best[r]) {
                best[r]                       = distance;
                ed.colours.*k_roles[r].colour = static_cast<uint8_t>(i);
            }
        }
    }
}

} // namespace tessery
