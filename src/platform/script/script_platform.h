#pragma once

// The headless front end: keys, mouse reports and the passing of time come
// from a script, and `shot` items write the screen as indexed PNG files.
// Time is virtual, so the same script always gives the same screens and
// files. Unit tests drive a fresh Editor through it as well.

#include "platform/platform.h"
#include "platform/speaker.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
    std::unique_ptr<uint8_t[]> allocate(size_t size_bytes) override;

    // For tests: the largest block allocate gives (default: any size), whether
    // standard output is also echoed to the real one, and what was written.
    void set_largest_block(size_t bytes) { largest_block_ = bytes; }
    void set_echo_stdout(bool echo) { echo_stdout_ = echo; }
    const std::string& stdout_text() const { return stdout_text_; }
    // Items not yet consumed (tests check that a command read what it should).
    size_t items_left() const;
    const Speaker& speaker() const { return speaker_; }

    struct Item;

private:
    std::vector<Item> items_;
    size_t next_ = 0;
    std::string shots_directory_;
    const Vga* vga_ = nullptr;
    Speaker speaker_;
    size_t largest_block_ = SIZE_MAX;
    bool echo_stdout_ = true;
    std::string stdout_text_;
    // Virtual clock in microseconds.
    uint64_t clock_us_ = 0;
    uint64_t wait_until_us_ = 0;
    bool waiting_ = false;
    int32_t motion_x_ = 0;
    int32_t motion_y_ = 0;
    uint16_t buttons_ = 0;
    uint8_t shift_ = 0;
    int pending_scan_ = -1;
    uint8_t pending_shift_ = 0;
    int stalled_polls_ = 0;
};

// Writes a frame as an 8-bit indexed PNG with the DAC as its palette (each
// 6-bit value v as (v << 2) | (v >> 4)). False when the file cannot be written.
bool write_indexed_png(const std::string& path, const struct Frame& frame);

} // namespace tessery
