#pragma once

// The emulated VGA adapter: four 64 KB planes, the registers the editor
// programs, the DAC, and the composition of what the monitor would show.
// The editor owns one Vga; the front ends only read it to present frames.

#include "model/rgb666.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tessery {

// What the monitor shows: one palette index per pixel and the DAC that turns
// indices into colours. 320 by 400 in mode 0x13 (each scan line composed on
// its own), 640 by 400 in text mode.
struct Frame {
    int width  = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::array<Rgb666, 256> palette{};
};

// I/O ports of the adapter.
namespace vga_port {
constexpr uint16_t k_attribute         = 0x3C0; // index and data written alternately
constexpr uint16_t k_attribute_read    = 0x3C1;
constexpr uint16_t k_misc_output_write = 0x3C2;
constexpr uint16_t k_sequencer_index   = 0x3C4;
constexpr uint16_t k_sequencer_data    = 0x3C5;
constexpr uint16_t k_dac_pel_mask      = 0x3C6;
constexpr uint16_t k_dac_read_index    = 0x3C7; // reading it gives the DAC state
constexpr uint16_t k_dac_write_index   = 0x3C8;
constexpr uint16_t k_dac_data          = 0x3C9;
constexpr uint16_t k_misc_output_read  = 0x3CC;
constexpr uint16_t k_graphics_index    = 0x3CE;
constexpr uint16_t k_graphics_data     = 0x3CF;
constexpr uint16_t k_crtc_index        = 0x3D4;
constexpr uint16_t k_crtc_data         = 0x3D5;
constexpr uint16_t k_input_status      = 0x3DA; // a read resets the attribute flip-flop
} // namespace vga_port

// Register indices within their groups, and the bits of them that matter.
namespace vga_reg {
// Sequencer.
constexpr uint8_t k_map_mask           = 0x02;
constexpr uint8_t k_memory_mode        = 0x04;
constexpr uint8_t k_memory_mode_chain4 = 0x08; // CPU address bits 0-1 pick the plane

// Graphics controller.
constexpr uint8_t k_read_map_select = 0x04;

// CRT controller.
constexpr uint8_t k_overflow                  = 0x07;
constexpr uint8_t k_overflow_line_compare_8   = 0x10;
constexpr uint8_t k_max_scan_line             = 0x09;
constexpr uint8_t k_max_scan_line_rows        = 0x1F; // scan lines per display row, minus 1
constexpr uint8_t k_max_scan_line_compare_9   = 0x40;
constexpr uint8_t k_max_scan_line_double      = 0x80; // every scan line shown twice
constexpr uint8_t k_cursor_start              = 0x0A;
constexpr uint8_t k_cursor_disable            = 0x20;
constexpr uint8_t k_cursor_end                = 0x0B;
constexpr uint8_t k_start_high                = 0x0C;
constexpr uint8_t k_start_low                 = 0x0D;
constexpr uint8_t k_cursor_high               = 0x0E;
constexpr uint8_t k_cursor_low                = 0x0F;
constexpr uint8_t k_vertical_retrace_end      = 0x11;
constexpr uint8_t k_protect                   = 0x80; // registers 0 to 7 read-only
constexpr uint8_t k_offset                    = 0x13;
constexpr uint8_t k_underline_location        = 0x14;
constexpr uint8_t k_underline_doubleword      = 0x40;
constexpr uint8_t k_start_vertical_blank      = 0x15;
constexpr uint8_t k_mode_control              = 0x17;
constexpr uint8_t k_mode_control_byte         = 0x40; // byte (not word) addressing
constexpr uint8_t k_mode_control_address_wrap = 0x20; // word mode wraps address bit 15, not 13
constexpr uint8_t k_line_compare              = 0x18;

// Attribute controller. The index byte carries the palette address source
// bit: clear while the CPU loads the palette registers, set while the
// display reads them.
constexpr uint8_t k_attribute_index          = 0x1F;
constexpr uint8_t k_palette_address_source   = 0x20;
constexpr uint8_t k_attribute_mode           = 0x10;
constexpr uint8_t k_attribute_mode_blink     = 0x08;
constexpr uint8_t k_attribute_mode_pan_split = 0x20; // no panning below the line compare
constexpr uint8_t k_attribute_mode_p54       = 0x80; // colour select supplies bits 4 and 5
constexpr uint8_t k_horizontal_panning       = 0x13;
constexpr uint8_t k_colour_select            = 0x14;
} // namespace vga_reg

// The colours the BIOS loads into the DAC when it sets mode 0x13: the
// adapter's default palette.
Rgb666Palette mode_13_palette();

class Vga {
  public:
    static constexpr int k_plane_bytes    = 65536;
    static constexpr int k_text_columns   = 80;
    static constexpr int k_text_rows      = 25;
    static constexpr int k_graphics_width = 320;
    static constexpr int k_scan_lines     = 400;
    static constexpr int k_text_width     = 640;

    Vga();

    // BIOS set video mode: 0x13 (320 by 200, 256 colours) or 3 (80 by 25 text).
    // Both load the adapter's standard registers and start-up DAC. Mode 0x13
    // clears the planes, mode 3 the text cells. Other modes are ignored.
    void set_mode(uint8_t mode);
    uint8_t mode() const { return mode_; }

    // Raw port access, as the editor's register writes do it.
    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port);

    // Indexed register access: port is the index port of the group (0x3C4,
    // 0x3CE, 0x3D4) or 0x3C0 for the attribute controller, where `index` is
    // the whole index byte (with the palette address source bit 0x20 as the
    // caller wants it). The attribute write resets the flip-flop first.
    void write_register(uint16_t port, uint8_t index, uint8_t value);
    uint8_t read_register(uint16_t port, uint8_t index);
    void reset_attribute_flip_flop() { in(vga_port::k_input_status); }

    // Sequencer map mask and graphics controller read map select, with the
    // index registers left pointing at them as the port writes leave them.
    void set_plane_mask(uint8_t mask) {
        seq_index_                = vga_reg::k_map_mask;
        seq_[vga_reg::k_map_mask] = mask;
    }
    void select_read_plane(uint8_t plane) {
        gc_index_                       = vga_reg::k_read_map_select;
        gc_[vga_reg::k_read_map_select] = plane;
    }

    // The 64 KB window: writes reach every plane enabled in the map mask,
    // reads come from the selected read plane. Offsets wrap at 65,536.
    void write_byte(uint32_t offset, uint8_t value) {
        ++changes_;
        if (chain4()) {
            write_byte_chain4(offset, value);
            return;
        }
        // Every plane is stored, the disabled ones with their own byte, so
        // that the varying masks of text drawing cost no mispredicted jumps.
        uint8_t* byte      = memory_.data() + (offset & (k_plane_bytes - 1));
        const uint8_t mask = seq_[vga_reg::k_map_mask];
        for (int p = 0; p < 4; ++p) {
            uint8_t& b = byte[p * k_plane_bytes];
            b          = (mask & (1u << p)) ? value : b;
        }
    }
    void write_word32(uint32_t offset, uint32_t value); // bytes offset to offset + 3, little-endian
    void fill(uint32_t offset, uint8_t value, uint32_t count); // count bytes, enabled planes
    uint8_t read_byte(uint32_t offset) const {
        offset &= k_plane_bytes - 1;
        if (chain4()) {
            return memory_[(offset & 3) * k_plane_bytes + (offset & ~3u)];
        }
        return memory_[(gc_[vga_reg::k_read_map_select] & 3) * k_plane_bytes + offset];
    }

    // DAC: 768 bytes, 6-bit red, green, blue of entry 0 to 255, through the
    // auto-incrementing DAC index as the BIOS loads it.
    void load_palette(const uint8_t* rgb768);
    void read_palette(uint8_t* rgb768);
    const std::array<Rgb666, 256>& dac() const { return dac_; }

    // What the monitor shows now.
    void compose(Frame& frame) const;
    Frame compose() const;

    // A count that moves on with every change that may alter what compose()
    // shows: memory written, a register or the DAC written, a mode set, text
    // put on the text screen. While it stands still the picture does too,
    // so a front end need neither compose nor show it again.
    uint64_t changes() const { return changes_; }

    // Direct access for tests and for whole-plane operations. Taking a plane
    // to write counts as a change.
    const uint8_t* plane(int p) const { return memory_.data() + p * k_plane_bytes; }
    uint8_t* plane(int p) {
        ++changes_;
        return memory_.data() + p * k_plane_bytes;
    }

    // Decoded registers (read-only views).
    uint8_t sequencer(uint8_t index) const { return seq_[index & 7]; }
    uint8_t graphics(uint8_t index) const { return gc_[index & 15]; }
    uint8_t crtc(uint8_t index) const { return crtc_[index & 31]; }
    uint8_t attribute(uint8_t index) const { return attr_[index & 31]; }
    // The attribute controller's index byte as a read of 0x3C0 gives it, and
    // whether the next write to 0x3C0 is taken as data.
    uint8_t attribute_index() const { return attr_index_; }
    bool attribute_expects_data() const { return attr_flip_flop_data_; }
    uint32_t start_address() const;
    int line_compare() const { return line_compare_; }

    // Text mode: the BIOS teletype output that standard output goes through
    // while the text screen shows (character and attribute cells, cursor,
    // scrolling). Bytes other than CR, LF, BS, TAB and BEL are shown as glyphs;
    // a tab moves on to the next multiple of eight columns with spaces.
    void teletype(std::string_view text);
    // The BIOS write of a character and attribute at a cell, cursor unmoved;
    // cells outside the screen are ignored.
    void write_text_cell(int column, int row, uint8_t character, uint8_t attribute);
    uint8_t text_char(int column, int row) const;
    uint8_t text_attribute(int column, int row) const;
    int text_cursor_column() const { return text_cursor_column_; }
    int text_cursor_row() const { return text_cursor_row_; }
    // The 8 by 8 glyphs of codes 0 to 127 used to draw the text screen, each
    // glyph row shown on two scan lines.
    void set_text_font(const uint8_t* font1024);

  private:
    void write_byte_chain4(uint32_t offset, uint8_t value);
    void load_standard_registers(uint8_t mode);
    void load_standard_dac(uint8_t mode);
    void crtc_write(uint8_t index, uint8_t value);
    void attribute_write(uint8_t value);
    void dac_port_out(uint16_t port, uint8_t value);
    uint8_t dac_port_in(uint16_t port);
    void compose_graphics(Frame& frame) const;
    void compose_text(Frame& frame) const;
    void text_put(uint8_t character);
    void text_new_line();
    void text_sync_cursor();
    bool chain4() const {
        return (seq_[vga_reg::k_memory_mode] & vga_reg::k_memory_mode_chain4) != 0;
    }

    // The four planes one after the other.
    std::vector<uint8_t> memory_;
    std::array<uint8_t, 8> seq_{};
    std::array<uint8_t, 16> gc_{};
    std::array<uint8_t, 32> crtc_{};
    std::array<uint8_t, 32> attr_{};
    std::array<Rgb666, 256> dac_{};
    uint8_t mode_             = 3;
    uint8_t misc_output_      = 0;
    uint8_t seq_index_        = 0;
    uint8_t gc_index_         = 0;
    uint8_t crtc_index_       = 0;
    uint8_t attr_index_       = 0; // the whole index byte, palette address source included
    bool attr_flip_flop_data_ = false;
    // Line compare gathered from CRTC 0x18, bit 4 of 0x07 and bit 6 of 0x09
    // whenever one of them is written.
    int line_compare_            = 0x3FF;
    uint8_t input_status_        = 0;
    uint8_t dac_pel_mask_        = 0xFF;
    uint8_t dac_write_index_     = 0;
    uint8_t dac_write_component_ = 0;
    uint8_t dac_read_index_      = 0;
    uint8_t dac_read_component_  = 0;
    bool dac_reading_            = false;
    std::array<uint8_t, 3> dac_latch_{}; // a write takes effect once all three components are in
    std::vector<uint16_t> text_cells_;   // character | attribute << 8, 80 by 25
    int text_cursor_column_ = 0;
    int text_cursor_row_    = 0;
    std::array<uint8_t, 1024> text_font_{};
    uint64_t changes_ = 0;
};

} // namespace tessery
