#pragma once

// The headless front end: keys, mouse reports and the passing of time come
// from a script, and `shot` items write the screen as indexed PNG files.
// Time is virtual, so the same script always gives the same screens and
// files. Unit tests drive a fresh Editor through it as well.

#include "platform/interval_timer.h"
#include "platform/platform.h"
#include "platform/speaker.h"
#include "platform/window_title.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessery {

// A syntax error in a script, with its 1-based line number.
struct ScriptError {
    int line = 0;
    std::string message;
};

class ScriptPlatform : public Platform {
  public:
    // Parses the whole script first; throws ScriptError on a syntax error.
    // Shots are written to shots_directory/NAME.png.
    ScriptPlatform(std::string_view script, std::string shots_directory);
    ~ScriptPlatform() override;

    void attach_display(const Vga& vga) override;
    bool key_waiting() override;
    uint8_t read_key() override;
    uint8_t shift_state() override;
    void mouse_reset() override;
    MouseMotion mouse_motion() override;
    uint16_t mouse_buttons() override;
    void port_out(uint16_t port, uint8_t value) override;
    uint8_t port_in(uint16_t port) override;
    uint32_t timer_ticks() override;
    void wait_retrace() override;
    void write_stdout(std::string_view text) override;
    MemoryBlock allocate(size_t size_bytes) override;
    // There is no window: the facts are only kept (for tests).
    void show_title_facts(const TitleFacts& facts) override {
        if (!title_facts_ || title_facts_->facts() != facts) {
            title_facts_.emplace(facts);
        }
    }
    // Through the error sink, after "tessery: ".
    void write_message(std::string_view line) override;

    // Whether a shot could not be written; the program then ends with
    // status 1 however the editor ends.
    bool shot_failed() const { return shot_failed_; }
    // Whether the script has any shot to write.
    bool takes_shots() const;
    const std::optional<KeptTitleFacts>& title_facts() const { return title_facts_; }

    // For tests: the largest block allocate gives (default: any size), whether
    // standard output is also echoed to the real one, and what was written.
    void set_largest_block(size_t bytes) { largest_block_ = bytes; }
    void set_echo_stdout(bool echo) { echo_stdout_ = echo; }
    const std::string& stdout_text() const { return stdout_text_; }
    // Items not yet consumed (tests check that a command read what it should).
    size_t items_left() const;
    const Speaker& speaker() const { return speaker_; }
    const IntervalTimer& timer() const { return timer_; }
    // Where "script ended", "script stalled", failed shots and the
    // program's messages are reported, one line per call without its
    // newline (default: standard error).
    void set_error_sink(std::function<void(std::string_view)> sink) {
        error_sink_ = std::move(sink);
    }

    struct Item;

  private:
    void report(std::string_view message);
    [[noreturn]] void end_of_script();
    void take_shot(const Item& item);
    void take_mouse_report(const Item& item);
    uint64_t wait_end(const Item& item);
    // The virtual clock in cycles of the interval timer's input clock.
    uint64_t timer_clock() const;

    std::vector<Item> items_;
    // The item at the head of the script. An extended key stays the head
    // until its scan code is read, the second of its two bytes.
    size_t next_         = 0;
    bool scan_code_next_ = false;
    std::string shots_directory_;
    const Vga* vga_ = nullptr;
    Speaker speaker_;
    IntervalTimer timer_;
    size_t largest_block_ = SIZE_MAX;
    bool echo_stdout_     = true;
    std::string stdout_text_;
    std::function<void(std::string_view)> error_sink_;
    // The virtual clock, in units of 1/21000 s so that a poll (1 ms), a frame
    // (1/70 s) and a wait tick (1/120 s) are all whole numbers of units.
    uint64_t clock_ = 0;
    // The end of the wait at the head of the script, once a poll reached it.
    bool wait_started_ = false;
    uint64_t wait_end_ = 0;
    // The driver's motion counters, wider than the 16 bits they are read as.
    int64_t motion_x_ = 0;
    int64_t motion_y_ = 0;
    uint16_t buttons_ = 0;
    uint8_t shift_    = 0;
    // Polls in a row that found no key because a mouse report waits to be read.
    int stalled_polls_ = 0;
    bool shot_failed_  = false;
    std::optional<KeptTitleFacts> title_facts_;
};

// Writes a frame as an 8-bit indexed PNG with the DAC as its palette (each
// 6-bit value v as (v << 2) | (v >> 4)). False when the file cannot be
// written, with the reason in `reason`.
bool write_indexed_png(const std::string& path, const struct Frame& frame, std::string& reason);
bool write_indexed_png(const std::string& path, const struct Frame& frame);

} // namespace tessery
