#include "app/animation.h"

#include <algorithm>

namespace tessery {

namespace {

constexpr uint32_t k_frame_bits = 0x3Fu;
constexpr uint32_t k_kind_bits  = 0xC0u;
constexpr uint32_t k_speed_bits = 0x0F000000u;
constexpr uint32_t k_x_bits     = 0x0000FF00u;
constexpr uint32_t k_y_bits     = 0x00FF0000u;
constexpr int k_kind_shift      = 6;
constexpr int k_x_shift         = 8;
constexpr int k_y_shift         = 16;
constexpr int k_speed_shift     = 24;
constexpr int k_offset_low      = -128;
constexpr int k_offset_high     = 127;

uint32_t with_offsets(uint32_t attribute, int x, int y) {
    return (attribute & ~(k_x_bits | k_y_bits)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(x)) << k_x_shift) |
           (static_cast<uint32_t>(static_cast<uint8_t>(y)) << k_y_shift);
}

} // namespace

uint32_t with_one_frame_more(uint32_t attribute) {
    const int n = frame_count(attribute);
    if (n >= k_max_frame_count) {
        return attribute;
    }
    return (attribute & ~k_frame_bits) | static_cast<uint32_t>(n + 1);
}

uint32_t with_one_frame_less(uint32_t attribute) {
    const int n = frame_count(attribute);
    if (n > 0) {
        return (attribute & ~k_frame_bits) | static_cast<uint32_t>(n - 1);
    }
    const uint32_t kind = (static_cast<uint32_t>(animation_kind(attribute)) + 1) & 3;
    return (attribute & ~k_kind_bits) | kind << k_kind_shift;
}

bool has_animation(uint32_t attribute) {
    return animation_kind(attribute) != AnimationKind::none && frame_count(attribute) > 0;
}

int animation_frame(int base, uint32_t attribute, uint32_t steps) {
    const uint32_t n = static_cast<uint32_t>(frame_count(attribute));
    switch (animation_kind(attribute)) {
        case AnimationKind::forward:
            return base + static_cast<int>(steps % (n + 1));
        case AnimationKind::backward:
            return base - static_cast<int>(steps % (n + 1));
        case AnimationKind::oscillating: {
            if (n == 0) {
                return base;
            }
            const uint32_t r = steps % (2 * n);
            return r < n ? base + static_cast<int>(r) : base + static_cast<int>(2 * n - r);
        }
        case AnimationKind::none:
            break;
    }
    return base;
}

int faster(int speed) {
    return speed > 0 ? speed - 1 : 0;
}

int slower(int speed) {
    return speed < k_max_speed ? speed + 1 : k_max_speed;
}

uint32_t with_speed(uint32_t attribute, int speed) {
    return (attribute & ~k_speed_bits) |
           (static_cast<uint32_t>(std::clamp(speed, 0, k_max_speed)) << k_speed_shift);
}

uint32_t with_offsets_stepped(uint32_t attribute, int dx, int dy) {
    // The byte wraps: the sum is taken modulo 256 when it is put back.
    return with_offsets(attribute, x_centre_offset(attribute) + dx,
                        y_centre_offset(attribute) + dy);
}

uint32_t with_offsets_followed(uint32_t attribute, int half_dx, int half_dy) {
    return with_offsets(
        attribute, std::clamp(x_centre_offset(attribute) - half_dx, k_offset_low, k_offset_high),
        std::clamp(y_centre_offset(attribute) - half_dy, k_offset_low, k_offset_high));
}

uint32_t with_offsets_cleared(uint32_t attribute) {
    return attribute & ~(k_x_bits | k_y_bits);
}

} // namespace tessery
