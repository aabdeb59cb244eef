#include "platform/vga.h"

// The DAC: 256 colour registers of 6-bit red, green and blue, loaded and read
// back through one auto-incrementing index per direction, three components
// per entry; and the colours the BIOS loads into it at a mode set.

namespace tessery {

namespace {

// DAC state as a read of 0x3C7 reports it: the last index written was the
// read index (3) or the write index (0).
constexpr uint8_t k_dac_state_reading = 0x03;
constexpr uint8_t k_dac_state_writing = 0x00;

// The 16 colours of the colour graphics adapter, first in the mode 0x13 DAC.
constexpr std::array<Rgb666, 16> k_cga_colours{{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

// Then 16 greys from black to white.
constexpr std::array<uint8_t, 16> k_grey_levels{0,  5,  8,  11, 14, 17, 20, 24,
                                                28, 32, 36, 40, 45, 50, 56, 63};

// Then nine hue ramps of 24 entries: three brightnesses (peak 63, 28, 16),
// each in three saturations. A ramp walks the colour wheel from blue through
// magenta, red, yellow, green and cyan; the five levels are the component
// values from the ramp's floor to its peak.
constexpr std::array<std::array<uint8_t, 5>, 9> k_ramp_levels{{
    {0, 16, 31, 47, 63},
    {31, 39, 47, 55, 63},
    {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},
    {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},
    {8, 10, 12, 14, 16},
    {11, 12, 13, 15, 16},
}};

void load_mode_13_dac(std::array<Rgb666, 256>& dac) {
    dac.fill(Rgb666{});
    for (int i = 0; i < 16; ++i) {
        dac[i]      = k_cga_colours[i];
        dac[16 + i] = Rgb666{k_grey_levels[i], k_grey_levels[i], k_grey_levels[i]};
    }
    int entry = 32;
    for (const auto& level : k_ramp_levels) {
        const uint8_t lo = level[0];
        const uint8_t hi = level[4];
        // Six legs of four steps; in each, one component moves while the
        // other two stay at the floor or the peak.
        for (int step = 0; step < 4; ++step) {
            dac[entry + step]      = {level[step], lo, hi};     // red rises: blue to magenta
            dac[entry + 4 + step]  = {hi, lo, level[4 - step]}; // blue falls: to red
            dac[entry + 8 + step]  = {hi, level[step], lo};     // green rises: to yellow
            dac[entry + 12 + step] = {level[4 - step], hi, lo}; // red falls: to green
            dac[entry + 16 + step] = {lo, hi, level[step]};     // blue rises: to cyan
            dac[entry + 20 + step] = {lo, level[4 - step], hi}; // green falls: to blue
        }
        entry += 24;
    }
    // Entries 248 to 255 stay black.
}

// The text modes' 64 entries: each index is a colour in the EGA's rgbRGB
// form, the upper-case bits worth 42 and the lower-case ones 21.
void load_text_dac(std::array<Rgb666, 256>& dac) {
    dac.fill(Rgb666{});
    for (int i = 0; i < 64; ++i) {
        const auto component = [i](int high_bit, int low_bit) {
            return static_cast<uint8_t>(((i >> high_bit) & 1) * 42 + ((i >> low_bit) & 1) * 21);
        };
        dac[i] = {component(2, 5), component(1, 4), component(0, 3)};
    }
}

} // namespace

Rgb666Palette mode_13_palette() {
    Rgb666Palette palette;
    load_mode_13_dac(palette);
    return palette;
}

void Vga::load_standard_dac(uint8_t mode) {
    if (mode == 0x13) {
        load_mode_13_dac(dac_);
    } else {
        load_text_dac(dac_);
    }
    dac_write_index_ = dac_read_index_ = 0;
    dac_write_component_ = dac_read_component_ = 0;
    dac_reading_                               = false;
}

void Vga::dac_port_out(uint16_t port, uint8_t value) {
    switch (port) {
        case vga_port::k_dac_read_index:
            dac_read_index_     = value;
            dac_read_component_ = 0;
            dac_reading_        = true;
            break;
        case vga_port::k_dac_write_index:
            dac_write_index_     = value;
            dac_write_component_ = 0;
            dac_reading_         = false;
            break;
        case vga_port::k_dac_data:
            // The three components are gathered and the entry changes when
            // the blue one arrives; then the index moves on.
            dac_latch_[dac_write_component_] = value & 0x3F;
            if (++dac_write_component_ == 3) {
                dac_[dac_write_index_] = {dac_latch_[0], dac_latch_[1], dac_latch_[2]};
                dac_write_component_   = 0;
                ++dac_write_index_;
            }
            break;
        default:
            break;
    }
}

uint8_t Vga::dac_port_in(uint16_t port) {
    switch (port) {
        case vga_port::k_dac_read_index:
            return dac_reading_ ? k_dac_state_reading : k_dac_state_writing;
        case vga_port::k_dac_write_index:
            return dac_write_index_;
        case vga_port::k_dac_data: {
            const Rgb666& entry = dac_[dac_read_index_];
            const uint8_t value = dac_read_component_ == 0   ? entry.r
                                  : dac_read_component_ == 1 ? entry.g
                                                             : entry.b;
            if (++dac_read_component_ == 3) {
                dac_read_component_ = 0;
                ++dac_read_index_;
            }
            return value;
        }
        default:
            return 0xFF;
    }
}

// The whole palette at once, leaving the DAC as the 768 port transfers from
// index 0 would: the index back at 0 after wrapping round, no component
// pending, and for a load the last entry's components in the latch.
void Vga::load_palette(const uint8_t* rgb768) {
    ++changes_;
    for (int k = 0; k < 256; ++k) {
        dac_[k] = {static_cast<uint8_t>(rgb768[3 * k] & 0x3F),
                   static_cast<uint8_t>(rgb768[3 * k + 1] & 0x3F),
                   static_cast<uint8_t>(rgb768[3 * k + 2] & 0x3F)};
    }
    dac_latch_           = {dac_[255].r, dac_[255].g, dac_[255].b};
    dac_write_index_     = 0;
    dac_write_component_ = 0;
    dac_reading_         = false;
}

void Vga::read_palette(uint8_t* rgb768) {
    for (int k = 0; k < 256; ++k) {
        rgb768[3 * k]     = dac_[k].r;
        rgb768[3 * k + 1] = dac_[k].g;
        rgb768[3 * k + 2] = dac_[k].b;
    }
    dac_read_index_     = 0;
    dac_read_component_ = 0;
    dac_reading_        = true;
}

} // namespace tessery
