#include "platform/vga.h"

#include <algorithm>
#include <cstring>

// The adapter as a whole: the BIOS mode set and the CPU's 64 KB window onto
// the four planes. The register groups, the DAC, the monitor picture and the
// text screen live in the vga_*.cpp files beside this one.

namespace tessery {

namespace {

// The register values the BIOS programs for the two modes the editor uses.
struct StandardRegisters {
    uint8_t misc_output;
    std::array<uint8_t, 5> sequencer;
    std::array<uint8_t, 25> crtc;
    std::array<uint8_t, 9> graphics;
    std::array<uint8_t, 21> attribute;
};

// Mode 0x13: chain-4, doubleword addressing, offset 0x28 (320 bytes a row),
// every row shown on two scan lines, line compare 0x3FF (no split).
constexpr StandardRegisters k_mode_13{
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

// Mode 3: 80 by 25 text in 16-line cells, cursor on lines 13 and 14, the
// EGA-compatible attribute palette (colour 6 is brown, 8 to 15 the bright
// half of the 64-entry DAC), blinking enabled.
constexpr StandardRegisters k_mode_3{
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

} // namespace

Vga::Vga() {
    memory_.assign(4 * k_plane_bytes, 0);
    text_cells_.assign(k_text_columns * k_text_rows, 0x0720);
    set_mode(3);
}

void Vga::set_mode(uint8_t mode) {
    if (mode != 0x13 && mode != 3) {
        return;
    }
    ++changes_;
    mode_ = mode;
    load_standard_registers(mode);
    load_standard_dac(mode);
    if (mode == 0x13) {
        std::fill(memory_.begin(), memory_.end(), 0);
    } else {
        text_cells_.assign(k_text_columns * k_text_rows, 0x0720);
        text_cursor_column_ = 0;
        text_cursor_row_    = 0;
        text_sync_cursor();
    }
}

void Vga::load_standard_registers(uint8_t mode) {
    const StandardRegisters& r = mode == 0x13 ? k_mode_13 : k_mode_3;
    misc_output_               = r.misc_output;
    seq_.fill(0);
    gc_.fill(0);
    crtc_.fill(0);
    attr_.fill(0);
    std::copy(r.sequencer.begin(), r.sequencer.end(), seq_.begin());
    std::copy(r.crtc.begin(), r.crtc.end(), crtc_.begin());
    std::copy(r.graphics.begin(), r.graphics.end(), gc_.begin());
    std::copy(r.attribute.begin(), r.attribute.end(), attr_.begin());
    seq_index_ = gc_index_ = crtc_index_ = 0;
    // The BIOS leaves the attribute controller showing the palette, with the
    // flip-flop expecting an index.
    attr_index_          = vga_reg::k_palette_address_source;
    attr_flip_flop_data_ = false;
    dac_pel_mask_        = 0xFF;
    crtc_write(vga_reg::k_line_compare, crtc_[vga_reg::k_line_compare]);
}

// In chain-4 mode the low two address bits pick the plane and the plane
// address keeps them cleared, as the adapter's memory sequencer does; the map
// mask still gates the write.
void Vga::write_byte_chain4(uint32_t offset, uint8_t value) {
    offset &= k_plane_bytes - 1;
    const uint8_t mask = seq_[vga_reg::k_map_mask] & (1u << (offset & 3));
    offset &= ~3u;
    for (int p = 0; p < 4; ++p) {
        if (mask & (1u << p)) {
            plane(p)[offset] = value;
        }
    }
}

void Vga::write_word32(uint32_t offset, uint32_t value) {
    if (!chain4() && (offset & (k_plane_bytes - 1)) <= k_plane_bytes - 4) {
        offset &= k_plane_bytes - 1;
        const uint8_t mask     = seq_[vga_reg::k_map_mask] & 0x0F;
        const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16),
                                  static_cast<uint8_t>(value >> 24)};
        for (int p = 0; p < 4; ++p) {
            if (mask & (1u << p)) {
                std::memcpy(plane(p) + offset, bytes, 4);
            }
        }
        return;
    }
    for (int i = 0; i < 4; ++i) {
        write_byte(offset + i, static_cast<uint8_t>(value >> (8 * i)));
    }
}

void Vga::fill(uint32_t offset, uint8_t value, uint32_t count) {
    if (chain4()) {
        for (uint32_t i = 0; i < count; ++i) {
            write_byte(offset + i, value);
        }
        return;
    }
    const uint8_t mask = seq_[vga_reg::k_map_mask] & 0x0F;
    // More than the whole plane only writes it again.
    if (count > static_cast<uint32_t>(k_plane_bytes)) {
        count = k_plane_bytes;
    }
    offset &= k_plane_bytes - 1;
    const uint32_t first = std::min<uint32_t>(count, k_plane_bytes - offset);
    for (int p = 0; p < 4; ++p) {
        if (mask & (1u << p)) {
            std::memset(plane(p) + offset, value, first);
            std::memset(plane(p), value, count - first);
        }
    }
}

uint32_t Vga::start_address() const {
    return static_cast<uint32_t>(crtc_[vga_reg::k_start_high]) << 8 | crtc_[vga_reg::k_start_low];
}

} // namespace tessery
