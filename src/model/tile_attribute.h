#pragma once

// The fields of a tile's attribute word, as the archive stores it and the
// game reads it.
//
// The word (32 bits per tile):
//   bits 0-5    frame count: the number of further frames, 0 to 63
//   bits 6-7    kind: 0 none, 1 forward then back, 2 forward, 3 backward
//   bits 8-15   x centre offset, a signed byte; positive moves the picture left
//   bits 16-23  y centre offset, a signed byte; positive moves it up
//   bits 24-27  speed: one frame every 2 to the power speed ticks
//   bits 28-31  not the animation's; every command that sets the fields
//               keeps them

#include <cstdint>

namespace tessery {

constexpr int k_max_frame_count = 63;
constexpr int k_max_speed       = 15;

enum class AnimationKind : uint8_t { none = 0, oscillating = 1, forward = 2, backward = 3 };

inline int frame_count(uint32_t attribute) {
    return static_cast<int>(attribute & 63);
}
inline AnimationKind animation_kind(uint32_t attribute) {
    return static_cast<AnimationKind>((attribute >> 6) & 3);
}
inline int animation_speed(uint32_t attribute) {
    return static_cast<int>((attribute >> 24) & 15);
}
inline int x_centre_offset(uint32_t attribute) {
    return static_cast<int8_t>((attribute >> 8) & 0xFF);
}
inline int y_centre_offset(uint32_t attribute) {
    return static_cast<int8_t>((attribute >> 16) & 0xFF);
}

} // namespace tessery
