#include "platform/headless_platform.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tessery {

void HeadlessPlatform::push_keys(std::initializer_list<uint8_t> codes) {
    keys_.insert(keys_.end(), codes.begin(), codes.end());
}

void HeadlessPlatform::push_text(std::string_view text) {
    for (char c : text) {
        push_key(static_cast<uint8_t>(c));
    }
}

uint8_t HeadlessPlatform::read_key() {
    if (keys_.empty()) {
        throw ProgramExit{3};
    }
    uint8_t code = keys_.front();
    keys_.pop_front();
    return code;
}

MouseMotion HeadlessPlatform::mouse_motion() {
    // The driver's counters are 16-bit; larger sums are reported in parts.
    MouseMotion m;
    m.dx = static_cast<int16_t>(std::clamp<int32_t>(motion_x_, -32768, 32767));
    m.dy = static_cast<int16_t>(std::clamp<int32_t>(motion_y_, -32768, 32767));
    motion_x_ -= m.dx;
    motion_y_ -= m.dy;
    return m;
}

std::unique_ptr<uint8_t[]> HeadlessPlatform::allocate(size_t size_bytes) {
    if (size_bytes > largest_block_) {
        return nullptr;
    }
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_bytes]());
}

} // namespace tessery
