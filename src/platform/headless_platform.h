#pragma once

// A platform with no devices at all: keys come from a queue the caller fills,
// the mouse from reports the caller queues, time passes only when told, and
// standard output is collected. Unit tests and the fuzz harnesses run the
// editor on it. Reading a key from an empty queue ends the program with
// status 3, as an exhausted script does.

#include "platform/platform.h"
#include "platform/speaker.h"
#include "platform/window_title.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessery {

class HeadlessPlatform : public Platform {
  public:
    // Ordinary keys by code; extended ones as 0 then the scan code.
    void push_key(uint8_t code) { keys_.push_back(code); }
    void push_keys(std::initializer_list<uint8_t> codes);
    void push_text(std::string_view text);
    void push_extended(uint8_t scan) { push_key(0), push_key(scan); }
    // Once the keys queued before it are read, the signal arrives: every key
    // poll and read from then on throws EndSignal.
    void push_end_signal(int signal) { keys_.push_back(-signal); }
    size_t keys_left() const { return keys_.size(); }

    void add_mouse_motion(int dx, int dy) { motion_x_ += dx, motion_y_ += dy; }
    void set_buttons(uint16_t buttons) { buttons_ = buttons; }
    void set_shift(uint8_t flags) { shift_ = flags; }
    void advance_ticks(uint32_t ticks) { ticks_ += ticks; }
    // Time that passes with each retrace wait, in timer ticks (none unless
    // set), so that a modal loop paced by retraces sees the ticks go on.
    void set_ticks_per_retrace(uint32_t ticks) { ticks_per_retrace_ = ticks; }
    void set_largest_block(size_t bytes) { largest_block_ = bytes; }

    const std::string& stdout_text() const { return stdout_text_; }
    // Every message, each as its line on standard error would read.
    const std::string& messages() const { return messages_; }
    // The facts last told for the title, none before the first.
    const std::optional<KeptTitleFacts>& title_facts() const { return title_facts_; }
    int title_calls() const { return title_calls_; }
    const Speaker& speaker() const { return speaker_; }
    int retrace_waits() const { return retrace_waits_; }
    struct PortWrite {
        uint16_t port                           = 0;
        uint8_t value                           = 0;
        bool operator==(const PortWrite&) const = default;
    };
    // Every port write, in order, unless told not to keep them (as the
    // benchmarks do, measuring what the real front ends do).
    const std::vector<PortWrite>& port_writes() const { return port_writes_; }
    void keep_port_writes(bool keep) { keep_port_writes_ = keep; }

    void attach_display(const Vga&) override {}
    bool key_waiting() override;
    uint8_t read_key() override;
    uint8_t shift_state() override { return shift_; }
    void mouse_reset() override {}
    MouseMotion mouse_motion() override;
    uint16_t mouse_buttons() override { return buttons_; }
    void port_out(uint16_t port, uint8_t value) override {
        speaker_.out(port, value);
        if (keep_port_writes_) {
            keep_port_write(port, value);
        }
    }
    uint8_t port_in(uint16_t port) override { return speaker_.in(port); }
    uint32_t timer_ticks() override { return ticks_; }
    void wait_retrace() override {
        ++retrace_waits_;
        ticks_ += ticks_per_retrace_;
    }
    void write_stdout(std::string_view text) override { stdout_text_.append(text); }
    MemoryBlock allocate(size_t size_bytes) override;
    void show_title_facts(const TitleFacts& facts) override;
    void write_message(std::string_view line) override;

  private:
    void throw_if_signalled() const;

    // Key codes; a negative entry is the signal of that number.
    std::deque<int> keys_;
    int32_t motion_x_     = 0;
    int32_t motion_y_     = 0;
    uint16_t buttons_     = 0;
    uint8_t shift_        = 0;
    uint32_t ticks_       = 0;
    size_t largest_block_ = SIZE_MAX;
    std::string stdout_text_;
    Speaker speaker_;
    int retrace_waits_          = 0;
    uint32_t ticks_per_retrace_ = 0;
    // Out of the way of port_out, which a capture calls a million times.
    [[gnu::noinline]] void keep_port_write(uint16_t port, uint8_t value) {
        port_writes_.push_back({port, value});
    }

    std::vector<PortWrite> port_writes_;
    bool keep_port_writes_ = true;
    std::string messages_;
    std::optional<KeptTitleFacts> title_facts_;
    int title_calls_ = 0;
};

} // namespace tessery
