#pragma once

// Key codes as the BIOS keyboard service gives them. An ordinary key reads
// as its character code; an extended key reads as 0 and then its scan code.

#include <cstdint>

namespace tessery::key {

constexpr uint8_t k_extended = 0;

constexpr uint8_t k_backspace = 8;
constexpr uint8_t k_tab       = 9;
constexpr uint8_t k_enter     = 13;
constexpr uint8_t k_esc       = 27;
constexpr uint8_t k_space     = 32;
// Ctrl with a letter gives the letter's place in the alphabet: Ctrl-A 1 to
// Ctrl-Z 26.
constexpr uint8_t k_ctrl_a = 1;
constexpr uint8_t k_ctrl_z = 26;

// Scan codes of the extended keys the editor dispatches on.
constexpr uint8_t k_alt_r  = 0x13;
constexpr uint8_t k_alt_u  = 0x16;
constexpr uint8_t k_alt_d  = 0x20;
constexpr uint8_t k_f1     = 0x3B; // not a key of the editor's table: the help screen
constexpr uint8_t k_up     = 0x48;
constexpr uint8_t k_pgup   = 0x49;
constexpr uint8_t k_left   = 0x4B;
constexpr uint8_t k_right  = 0x4D;
constexpr uint8_t k_down   = 0x50;
constexpr uint8_t k_pgdn   = 0x51;
constexpr uint8_t k_insert = 0x52;
constexpr uint8_t k_delete = 0x53;
constexpr uint8_t k_alt_2  = 0x79;
constexpr uint8_t k_f12    = 0x86;

// Bits of the keyboard flags byte.
constexpr uint8_t k_right_shift = 0x01;
constexpr uint8_t k_left_shift  = 0x02;

} // namespace tessery::key
