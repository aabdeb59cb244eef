#pragma once

// The one tone the editor sounds while it works through pixels (grabbing,
// moving tiles, writing a capture): interval timer channel 2 as a square wave
// of divisor 0x1010, about 290 Hz, let through to the speaker by bits 0 (timer
// gate) and 1 (speaker data) of port 0x61.

#include "platform/platform.h"

#include <cstdint>

namespace tessery {

namespace speaker_port {
constexpr uint16_t k_timer_control   = 0x43;
constexpr uint16_t k_timer_channel_2 = 0x42;
constexpr uint16_t k_gate            = 0x61;
} // namespace speaker_port

// Channel 2, low byte then high byte, mode 3 (square wave), binary.
constexpr uint8_t k_channel_2_square_wave = 0xB6;
constexpr uint8_t k_tone_divisor_byte     = 0x10;
constexpr uint8_t k_speaker_gate_bits     = 0x03;

// Channel 2 programmed for the tone; the speaker stays as it was.
inline void program_speaker_tone(Platform& p) {
    p.port_out(speaker_port::k_timer_control, k_channel_2_square_wave);
    p.port_out(speaker_port::k_timer_channel_2, k_tone_divisor_byte);
    p.port_out(speaker_port::k_timer_channel_2, k_tone_divisor_byte);
}

// Port 0x61 with the two gate bits set or cleared, its other bits kept.
constexpr uint8_t speaker_gate(uint8_t port_61, bool on) {
    return on ? static_cast<uint8_t>(port_61 | k_speaker_gate_bits)
              : static_cast<uint8_t>(port_61 & ~k_speaker_gate_bits);
}

// The speaker switched on or off, reading port 0x61 first.
inline void switch_speaker(Platform& p, bool on) {
    p.port_out(speaker_port::k_gate, speaker_gate(p.port_in(speaker_port::k_gate), on));
}

} // namespace tessery
