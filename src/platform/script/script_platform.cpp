#include "platform/script/script_platform.h"

#include "platform/end_signal.h"
#include "platform/keys.h"
#include "platform/script/script_parser.h"
#include "platform/vga.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

// How the script meets the editor's loops.
//
// The head of the script is the first item not yet consumed. Key polls and
// key reads work through the items before the next key:
// - a shot is written and consumed;
// - a wait starts when a poll (or read) first reaches it; polls then report no
//   key, each moving the clock by 1 ms, until the clock has passed the wait's
//   end; a retrace wait moves the clock to the next frame boundary meanwhile;
//   a blocking read lets the rest of the wait pass at once;
// - a mouse report stops polls (no key) until the mouse motion is read, which
//   takes every mouse report at the head; a blocking read takes them as well.
// So key_waiting() is true exactly when the head is a key (or the second byte
// of an extended key whose 0 was read).
//
// Every poll that reports no key is 1 ms of virtual time, whatever holds the
// key back: the clock models a program spinning in its loop.
//
// The script is exhausted when no item is left at all, after the polls or
// reads have consumed the trailing shots, waits and mouse reports. A poll
// (key_waiting) or read (read_key) that finds it exhausted ends the program
// with "script ended", status 3: the editor wanted a key the script does not
// have. Mouse, timer and shift-state reads never end it.

namespace tessery {

namespace {

constexpr uint64_t k_clock_hz        = 21000;
constexpr uint64_t k_poll_units      = k_clock_hz / 1000;
constexpr uint64_t k_frame_units     = k_clock_hz / 70;
constexpr uint64_t k_wait_tick_units = k_clock_hz / 120;
static_assert(k_poll_units * 1000 == k_clock_hz && k_frame_units * 70 == k_clock_hz &&
              k_wait_tick_units * 120 == k_clock_hz);

constexpr int k_stall_polls = 100000;

using Item = ScriptPlatform::Item;

} // namespace

ScriptPlatform::ScriptPlatform(std::string_view script, std::string shots_directory)
    : items_(parse_script(script)), shots_directory_(std::move(shots_directory)) {}

ScriptPlatform::~ScriptPlatform() = default;

size_t ScriptPlatform::items_left() const {
    return items_.size() - next_;
}

bool ScriptPlatform::takes_shots() const {
    return std::any_of(items_.begin(), items_.end(),
                       [](const Item& item) { return item.kind == Item::Kind::shot; });
}

void ScriptPlatform::attach_display(const Vga& vga) {
    vga_ = &vga;
}

void ScriptPlatform::report(std::string_view message) {
    if (error_sink_) {
        error_sink_(message);
        return;
    }
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void ScriptPlatform::end_of_script() {
    report("script ended");
    throw ProgramExit{3};
}

void ScriptPlatform::write_message(std::string_view line) {
    report("tessery: " + std::string(line));
}

void ScriptPlatform::take_shot(const Item& item) {
    if (!vga_) {
        write_message("shot " + item.name + ": there is no screen to take");
        shot_failed_ = true;
        return;
    }
    Frame frame;
    vga_->compose(frame);
    const std::string path =
        (std::filesystem::path(shots_directory_) / (item.name + ".png")).string();
    std::string reason;
    if (!write_indexed_png(path, frame, reason)) {
        write_message("cannot write shot " + path + ": " + reason);
        shot_failed_ = true;
    }
}

void ScriptPlatform::take_mouse_report(const Item& item) {
    motion_x_ += item.dx;
    motion_y_ += item.dy;
    buttons_ = item.buttons;
}

uint64_t ScriptPlatform::wait_end(const Item& item) {
    if (!wait_started_) {
        wait_started_ = true;
        wait_end_     = clock_ + uint64_t{item.ticks} * k_wait_tick_units;
    }
    return wait_end_;
}

bool ScriptPlatform::key_waiting() {
    throw_if_end_signal();
    if (scan_code_next_) {
        stalled_polls_ = 0;
        return true;
    }
    for (;;) {
        if (next_ == items_.size()) {
            end_of_script();
        }
        const Item& item = items_[next_];
        switch (item.kind) {
            case Item::Kind::key:
            case Item::Kind::extended_key:
                stalled_polls_ = 0;
                return true;
            case Item::Kind::shot:
                take_shot(item);
                ++next_;
                break;
            case Item::Kind::wait:
                if (clock_ >= wait_end(item)) {
                    wait_started_ = false;
                    ++next_;
                    break;
                }
                stalled_polls_ = 0;
                clock_ += k_poll_units;
                return false;
            case Item::Kind::mouse:
                if (++stalled_polls_ >= k_stall_polls) {
                    report("script stalled");
                    throw ProgramExit{3};
                }
                clock_ += k_poll_units;
                return false;
        }
    }
}

uint8_t ScriptPlatform::read_key() {
    throw_if_end_signal();
    stalled_polls_ = 0;
    if (scan_code_next_) {
        scan_code_next_ = false;
        return items_[next_++].code;
    }
    for (;;) {
        if (next_ == items_.size()) {
            end_of_script();
        }
        const Item& item = items_[next_];
        switch (item.kind) {
            case Item::Kind::key:
                shift_ = item.shift;
                ++next_;
                return item.code;
            case Item::Kind::extended_key:
                shift_          = item.shift;
                scan_code_next_ = true;
                return key::k_extended;
            case Item::Kind::shot:
                take_shot(item);
                ++next_;
                break;
            case Item::Kind::wait:
                clock_        = std::max(clock_, wait_end(item));
                wait_started_ = false;
                ++next_;
                break;
            case Item::Kind::mouse:
                take_mouse_report(item);
                ++next_;
                break;
        }
    }
}

uint8_t ScriptPlatform::shift_state() {
    return shift_;
}

void ScriptPlatform::mouse_reset() {
    // The driver's reset clears its motion counters; the buttons are what the
    // last report says is held.
    motion_x_ = 0;
    motion_y_ = 0;
}

MouseMotion ScriptPlatform::mouse_motion() {
    while (!scan_code_next_ && next_ < items_.size() && items_[next_].kind == Item::Kind::mouse) {
        take_mouse_report(items_[next_]);
        ++next_;
    }
    stalled_polls_ = 0;
    return take_mouse_motion(motion_x_, motion_y_);
}

uint16_t ScriptPlatform::mouse_buttons() {
    return buttons_;
}

void ScriptPlatform::port_out(uint16_t port, uint8_t value) {
    speaker_.out(port, value);
    timer_.out(port, value, timer_clock());
}

uint8_t ScriptPlatform::port_in(uint16_t port) {
    return speaker_.in(port);
}

uint64_t ScriptPlatform::timer_clock() const {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(clock_) *
                                 IntervalTimer::k_input_hz / k_clock_hz);
}

uint32_t ScriptPlatform::timer_ticks() {
    // The interrupts channel 0 would have given by now; the counter is 32
    // bits wide.
    return static_cast<uint32_t>(timer_.ticks(timer_clock()));
}

void ScriptPlatform::wait_retrace() {
    // The next retrace starts at the next frame boundary, strictly later: a
    // loop of retrace waits always moves on.
    clock_ = (clock_ / k_frame_units + 1) * k_frame_units;
}

void ScriptPlatform::write_stdout(std::string_view text) {
    stdout_text_.append(text);
    if (echo_stdout_) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

MemoryBlock ScriptPlatform::allocate(size_t size_bytes) {
    if (size_bytes > largest_block_) {
        return nullptr;
    }
    return allocate_zeroed(size_bytes);
}

} // namespace tessery
