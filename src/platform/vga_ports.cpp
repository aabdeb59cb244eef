#include "platform/vga.h"

// The adapter's I/O ports: the indexed register groups (sequencer, graphics
// controller, CRT controller), the attribute controller with its index/data
// flip-flop, and the input status register. The DAC ports are in vga_dac.cpp.

namespace tessery {

namespace {

// Input status 1: bit 0 display disabled (in either blanking), bit 3 in
// vertical retrace.
constexpr uint8_t k_status_display_disabled = 0x01;
constexpr uint8_t k_status_vertical_retrace = 0x08;

// The attribute controller's registers: 16 palette entries, mode control,
// overscan, colour plane enable, horizontal panning, colour select.
constexpr uint8_t k_attribute_registers = 0x15;

} // namespace

void Vga::out(uint16_t port, uint8_t value) {
    // Not every port changes the picture (an index, the DAC's read index),
    // but counting them all keeps the count simple and never misses one.
    ++changes_;
    switch (port) {
        case vga_port::k_attribute:
            attribute_write(value);
            break;
        case vga_port::k_misc_output_write:
            misc_output_ = value;
            break;
        case vga_port::k_sequencer_index:
            seq_index_ = value;
            break;
        case vga_port::k_sequencer_data:
            seq_[seq_index_ & 7] = value;
            break;
        case vga_port::k_dac_pel_mask:
            dac_pel_mask_ = value;
            break;
        case vga_port::k_dac_read_index:
        case vga_port::k_dac_write_index:
        case vga_port::k_dac_data:
            dac_port_out(port, value);
            break;
        case vga_port::k_graphics_index:
            gc_index_ = value;
            break;
        case vga_port::k_graphics_data:
            gc_[gc_index_ & 15] = value;
            break;
        case vga_port::k_crtc_index:
            crtc_index_ = value;
            break;
        case vga_port::k_crtc_data:
            crtc_write(crtc_index_ & 31, value);
            break;
        default:
            break;
    }
}

uint8_t Vga::in(uint16_t port) {
    switch (port) {
        case vga_port::k_attribute:
            return attr_index_;
        case vga_port::k_attribute_read:
            return attr_[attr_index_ & vga_reg::k_attribute_index];
        case vga_port::k_sequencer_index:
            return seq_index_;
        case vga_port::k_sequencer_data:
            return seq_[seq_index_ & 7];
        case vga_port::k_dac_pel_mask:
            return dac_pel_mask_;
        case vga_port::k_dac_read_index:
        case vga_port::k_dac_write_index:
        case vga_port::k_dac_data:
            return dac_port_in(port);
        case vga_port::k_misc_output_read:
            return misc_output_;
        case vga_port::k_graphics_index:
            return gc_index_;
        case vga_port::k_graphics_data:
            return gc_[gc_index_ & 15];
        case vga_port::k_crtc_index:
            return crtc_index_;
        case vga_port::k_crtc_data:
            return crtc_[crtc_index_ & 31];
        case vga_port::k_input_status: {
            attr_flip_flop_data_ = false;
            // There is no beam to follow; the retrace and blanking bits change
            // on every read so that a program polling for either edge always
            // sees it. Presenting frames goes through the platform's retrace
            // wait instead.
            input_status_ ^= k_status_vertical_retrace | k_status_display_disabled;
            return input_status_;
        }
        default:
            return 0xFF;
    }
}

void Vga::write_register(uint16_t port, uint8_t index, uint8_t value) {
    if (port == vga_port::k_attribute) {
        reset_attribute_flip_flop();
        out(vga_port::k_attribute, index);
        out(vga_port::k_attribute, value);
        return;
    }
    out(port, index);
    out(port + 1, value);
}

uint8_t Vga::read_register(uint16_t port, uint8_t index) {
    if (port == vga_port::k_attribute) {
        reset_attribute_flip_flop();
        out(vga_port::k_attribute, index);
        return in(vga_port::k_attribute_read);
    }
    out(port, index);
    return in(port + 1);
}

// With the protect bit of register 0x11 set, registers 0 to 7 ignore writes,
// except the line compare's bit 8 in the overflow register, which stays
// writable so that a split screen can always be moved.
void Vga::crtc_write(uint8_t index, uint8_t value) {
    if (index <= vga_reg::k_overflow &&
        (crtc_[vga_reg::k_vertical_retrace_end] & vga_reg::k_protect)) {
        if (index != vga_reg::k_overflow) {
            return;
        }
        value = (crtc_[index] & ~vga_reg::k_overflow_line_compare_8) |
                (value & vga_reg::k_overflow_line_compare_8);
    }
    crtc_[index] = value;
    if (index == vga_reg::k_overflow || index == vga_reg::k_max_scan_line ||
        index == vga_reg::k_line_compare) {
        line_compare_ =
            crtc_[vga_reg::k_line_compare] |
            ((crtc_[vga_reg::k_overflow] & vga_reg::k_overflow_line_compare_8) ? 0x100 : 0) |
            ((crtc_[vga_reg::k_max_scan_line] & vga_reg::k_max_scan_line_compare_9) ? 0x200 : 0);
    }
}

// Port 0x3C0 takes an index byte and a data byte in turn; a read of 0x3DA
// makes the next byte an index again.
void Vga::attribute_write(uint8_t value) {
    if (!attr_flip_flop_data_) {
        attr_index_ = value & (vga_reg::k_attribute_index | vga_reg::k_palette_address_source);
    } else {
        const uint8_t index = attr_index_ & vga_reg::k_attribute_index;
        if (index < k_attribute_registers) {
            attr_[index] = value;
        }
    }
    attr_flip_flop_data_ = !attr_flip_flop_data_;
}

} // namespace tessery
