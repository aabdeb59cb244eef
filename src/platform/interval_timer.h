#pragma once

// Channel 0 of the interval timer, whose output is the timer interrupt. The
// BIOS leaves it dividing the 1,193,182 Hz input clock by 65536 (about 18.2
// interrupts a second); a program reprograms it through the control port
// 0x43 and the channel's data port 0x40. Here there are no interrupts: the
// count of them is derived from the time that has passed, at the rate each
// divisor gave while it was in force. Both front ends keep one of these;
// channel 2 (the tone) is the speaker's.

#include <cstdint>

namespace tessery {

class IntervalTimer {
  public:
    static constexpr uint64_t k_input_hz      = 1193182;
    static constexpr uint16_t k_channel0_port = 0x40;
    static constexpr uint16_t k_control_port  = 0x43;

    // Whether a write to the port can reach this timer, and so needs the
    // moment it is made.
    static constexpr bool takes(uint16_t port) {
        return port == k_channel0_port || port == k_control_port;
    }

    // A port write at `now`, counted in input clock cycles since the program
    // started. Control words for channel 0 and its divisor bytes are taken;
    // other ports and channels are ignored here. A divisor counts from the
    // moment its last byte is written.
    void out(uint16_t port, uint8_t value, uint64_t now);

    // Interrupts from the start up to `now`.
    uint64_t ticks(uint64_t now) const;

    // When the first interrupt after `now` comes, in the same cycles.
    uint64_t next_tick(uint64_t now) const;

    // 1 to 65536; a divisor written as 0 counts 65536.
    uint32_t divisor() const { return divisor_; }

  private:
    void load(uint16_t value, uint64_t now);

    // Interrupts counted under the divisors before the current one.
    uint64_t ticks_before_ = 0;
    // When the current divisor was loaded.
    uint64_t since_      = 0;
    uint32_t divisor_    = 65536;
    uint8_t latch_       = 0;
    bool low_byte_next_  = true;
    uint8_t access_mode_ = 3; // 1 low byte only, 2 high byte only, 3 low then high
};

} // namespace tessery
