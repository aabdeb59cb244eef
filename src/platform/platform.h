#pragma once

// What the editor needs of the machine besides the display adapter: the BIOS
// keyboard, the mouse driver, the interval timer and speaker ports, the
// retrace wait, standard output and memory, and of the desktop around it:
// the window's title and the program's own messages. The logic calls only
// this (and dosfs for files); the script and SDL front ends provide it.

#include "model/memory_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tessery {

class Vga;

// Thrown to end the program with an exit status from anywhere inside it; the
// entry point catches it. The editor itself always ends with status 0.
struct ProgramExit {
    int status = 0;
};

// Thrown by a key poll or key read once the program has been asked to end by
// a signal (interrupt, hang-up, termination): wherever the editor waits for
// a key, it stops waiting, and the entry point keeps what can be kept.
struct EndSignal {
    int signal = 0;
};

// What the window's title tells about the editing: the art directory, the
// tile shown, and whether anything is not on disk yet. The directory is only
// looked at during the call.
struct TitleFacts {
    std::string_view art_directory;
    int tile     = 0;
    bool unsaved = false;

    bool operator==(const TitleFacts&) const = default;
};

// Mouse motion counts since the previous read, signed 16-bit as the driver
// reports them.
struct MouseMotion {
    int16_t dx = 0;
    int16_t dy = 0;
};

// A read of counters that add up motion as it comes: each is read as 16
// bits, and what a larger sum holds beyond that is left in it for the next
// read rather than wrapped around.
inline MouseMotion take_mouse_motion(int64_t& total_x, int64_t& total_y) {
    auto take = [](int64_t& total) {
        const auto part = static_cast<int16_t>(std::clamp<int64_t>(total, -32768, 32767));
        total -= part;
        return part;
    };
    MouseMotion m;
    m.dx = take(total_x);
    m.dy = take(total_y);
    return m;
}

class Platform {
  public:
    virtual ~Platform() = default;

    // The adapter whose picture this front end shows.
    virtual void attach_display(const Vga& vga) = 0;

    // Keyboard. read_key waits; an extended key reads as 0, then its scan code.
    // Both throw EndSignal once a signal asked the program to end.
    virtual bool key_waiting() = 0;
    virtual uint8_t read_key() = 0;
    // Keyboard flags byte: bit 0 right Shift, bit 1 left Shift.
    virtual uint8_t shift_state() = 0;

    // Mouse driver: reset (function 0), motion since the last read (0x0B),
    // buttons held now (0x05) as a bit mask.
    virtual void mouse_reset()         = 0;
    virtual MouseMotion mouse_motion() = 0;
    virtual uint16_t mouse_buttons()   = 0;

    // I/O ports of the interval timer (0x40 to 0x43) and the speaker gate
    // (0x61).
    virtual void port_out(uint16_t port, uint8_t value) = 0;
    virtual uint8_t port_in(uint16_t port)              = 0;

    // Timer interrupts since the program started: channel 0 of the interval
    // timer as the program last programmed it through ports 0x43 and 0x40,
    // 1,193,182 / 65536 Hz (about 18.2 Hz) until then, 1,193,182 / 9942 Hz
    // (about 120.01 Hz) with the animation preview's divisor. The count is
    // 32 bits wide and wraps.
    virtual uint32_t timer_ticks() = 0;

    // Shows the composed frame and waits for the start of the next vertical
    // retrace (70 Hz).
    virtual void wait_retrace() = 0;

    // Standard output. The caller also puts the text on the adapter's text
    // screen; this writes it to the real standard output.
    virtual void write_stdout(std::string_view text) = 0;

    // One block of memory of exactly size_bytes, zeroed, or null when the
    // machine cannot give that much. Its pages cost nothing until written.
    virtual MemoryBlock allocate(size_t size_bytes) = 0;

    // The facts the window's title shows. Called on every pass of the main
    // loop: a front end changes its title only when they differ from the
    // last ones.
    virtual void show_title_facts(const TitleFacts& facts) = 0;

    // A message of the program itself, as opposed to the DOS program's own
    // texts: one line, without its newline, for standard error, where the
    // front end writes it after "tessery: ".
    virtual void write_message(std::string_view line) = 0;
};

} // namespace tessery
