/*
 * Plays queued keys, signals and mouse motion to the editor and collects what it writes. Keys and
 * signals share one queue, so they arrive in order. A signal is never popped, so it stays in
 * force.
 */
#include "platform/headless_platform.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tessery {

void HeadlessPlatform::push_keys(std::initializer_list<uint8_t> codes) {
    keys_.insert(keys_.end(), codes.begin(), codes.end());
}

void HeadlessPlatform::push_text(std::string_view text) {
    // Unsigned codes keep a byte such as 0xE9 at 233, since negative entries mean signals.
    for (char c : text) {
        push_key(static_cast<uint8_t>(c));
    }
}

void HeadlessPlatform::throw_if_signalled() const {
    if (!keys_.empty() && keys_.front() < 0) {
        throw EndSignal{-keys_.front()};
    }
}

bool HeadlessPlatform::key_waiting() {
    throw_if_signalled();
    return !keys_.empty();
}

uint8_t HeadlessPlatform::read_key() {
    // Must come before the cast below, which would turn a signal into a key code.
    throw_if_signalled();
    if (keys_.empty()) {
        throw ProgramExit{3};
    }
    const auto code = static_cast<uint8_t>(keys_.front());
    keys_.pop_front();
    return code;
}

void HeadlessPlatform::show_title_facts(const TitleFacts& facts) {
    ++title_calls_;
    title_facts_.emplace(facts);
}

void HeadlessPlatform::write_message(std::string_view line) {
    messages_ += "tessery: ";
    messages_ += line;
    messages_ += '\n';
}

MouseMotion HeadlessPlatform::mouse_motion() {
    // The driver's counters are 16-bit; larger sums are reported in parts.
    MouseMotion m;
    // With 40000 queued, this call reports 32767 and the next one 7233.
    m.dx = static_cast<int16_t>(std::clamp<int32_t>(motion_x_, -32768, 32767));
    m.dy = static_cast<int16_t>(std::clamp<int32_t>(motion_y_, -32768, 32767));
    motion_x_ -= m.dx;
    motion_y_ -= m.dy;
    return m;
}

MemoryBlock HeadlessPlatform::allocate(size_t size_bytes) {
    if (size_bytes > largest_block_) {
        return nullptr;
    }
    return allocate_zeroed(size_bytes);
}

} // namespace tessery
