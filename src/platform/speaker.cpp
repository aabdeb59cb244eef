#include "platform/speaker.h"

namespace tessery {

void Speaker::timer_out(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x43:
            // Control word: bits 6-7 select the channel, bits 4-5 the access
            // mode. Access mode 0 is the counter latch command, which leaves
            // the channel's programming as it was.
            if ((value >> 6) == 2 && ((value >> 4) & 3) != 0) {
                access_mode_   = (value >> 4) & 3;
                low_byte_next_ = true;
            }
            break;
        case 0x42:
            if (access_mode_ == 1) {
                divisor_ = value;
            } else if (access_mode_ == 2) {
                divisor_ = static_cast<uint16_t>(value << 8);
            } else if (low_byte_next_) {
                latch_         = value;
                low_byte_next_ = false;
            } else {
                divisor_       = static_cast<uint16_t>(latch_ | value << 8);
                low_byte_next_ = true;
            }
            break;
        default:
            break;
    }
}

uint8_t Speaker::in(uint16_t port) const {
    return port == 0x61 ? port61_ : 0;
}

} // namespace tessery
