#include "platform/interval_timer.h"

namespace tessery {

void IntervalTimer::out(uint16_t port, uint8_t value, uint64_t now) {
    if (port == k_control_port) {
        // Bits 6-7 select the channel, bits 4-5 the access mode; access mode
        // 0 is the counter latch command, which leaves the programming alone.
        if ((value >> 6) == 0 && ((value >> 4) & 3) != 0) {
            access_mode_   = (value >> 4) & 3;
            low_byte_next_ = true;
        }
        return;
    }
    if (port != k_channel0_port) {
        return;
    }
    if (access_mode_ == 1) {
        load(value, now);
    } else if (access_mode_ == 2) {
        load(static_cast<uint16_t>(value << 8), now);
    } else if (low_byte_next_) {
        latch_         = value;
        low_byte_next_ = false;
    } else {
        load(static_cast<uint16_t>(latch_ | value << 8), now);
        low_byte_next_ = true;
    }
}

void IntervalTimer::load(uint16_t value, uint64_t now) {
    ticks_before_ = ticks(now);
    since_        = now;
    divisor_      = value == 0 ? 65536 : value;
}

uint64_t IntervalTimer::ticks(uint64_t now) const {
    // A clock read back from before the last load (which a front end never
    // gives) counts no interrupts of the new divisor yet.
    return ticks_before_ + (now > since_ ? (now - since_) / divisor_ : 0);
}

uint64_t IntervalTimer::next_tick(uint64_t now) const {
    if (now < since_) {
        return since_ + divisor_;
    }
    return since_ + ((now - since_) / divisor_ + 1) * divisor_;
}

} // namespace tessery
