#pragma once

// The PC speaker as the ports drive it: interval timer channel 2 makes a
// square wave of 1,193,182 / divisor Hz, and bits 0 (timer gate) and 1
// (speaker data) of port 0x61 let it through. Both front ends keep one of
// these; the SDL one turns it into sound.

#include <cstdint>

namespace tessery {

class Speaker {
  public:
    static constexpr double k_timer_hz = 1193182.0;

    // Port writes of the timer (0x42, 0x43) and the gate (0x61); other ports
    // are ignored here. The gate is taken here, since a capture writes it
    // twice for every run.
    void out(uint16_t port, uint8_t value) {
        if (port == 0x61) {
            port61_ = value;
        } else {
            timer_out(port, value);
        }
    }
    uint8_t in(uint16_t port) const;

    bool sounding() const { return (port61_ & 3) == 3 && divisor() != 0; }
    uint32_t divisor() const { return divisor_ == 0 ? 65536 : divisor_; }
    double frequency_hz() const { return k_timer_hz / divisor(); }

  private:
    void timer_out(uint16_t port, uint8_t value);

    uint8_t port61_      = 0;
    uint16_t divisor_    = 0;
    uint16_t latch_      = 0;
    bool low_byte_next_  = true;
    uint8_t access_mode_ = 3; // 1 low byte only, 2 high byte only, 3 low then high
};

} // namespace tessery
