#include "platform/vga.h"

// What the monitor shows: the CRT controller's walk through display memory
// in the 256-colour mode, and the text screen in mode 3.

namespace tessery {

void Vga::compose(Frame& frame) const {
    if (mode_ == 0x13) {
        compose_graphics(frame);
    } else {
        compose_text(frame);
    }
    frame.palette = dac_;
}

Frame Vga::compose() const {
    Frame frame;
    compose(frame);
    return frame;
}

// Each scan line starts at the start address, advanced by the offset
// register (in units of two memory addresses) once per display row. The
// memory address counter steps once per four pixels; each step fetches one
// byte of each plane, plane 0 giving the leftmost pixel. The fine panning
// shifts the picture left by whole pixels into the next group. After the
// line compare scan line the counter restarts at 0, and with the attribute
// mode's pixel panning compatibility bit set the panning is off there.
//
// Byte addressing uses the counter as the plane address; word addressing
// shifts it left by one and doubleword (mode 0x13's chain-4 layout) by two.
void Vga::compose_graphics(Frame& frame) const {
    frame.width  = k_graphics_width;
    frame.height = k_scan_lines;
    frame.pixels.resize(static_cast<size_t>(k_graphics_width) * k_scan_lines);

    const uint8_t max_scan_line = crtc_[vga_reg::k_max_scan_line];
    const int rows              = ((max_scan_line & vga_reg::k_max_scan_line_rows) + 1) *
                     ((max_scan_line & vga_reg::k_max_scan_line_double) ? 2 : 1);
    const uint32_t stride = 2u * crtc_[vga_reg::k_offset];
    const int pan         = (attr_[vga_reg::k_horizontal_panning] & 0x0F) / 2;
    const bool pan_above_only =
        (attr_[vga_reg::k_attribute_mode] & vga_reg::k_attribute_mode_pan_split) != 0;

    int shift         = 0;
    bool word_wrap_15 = false;
    if (crtc_[vga_reg::k_underline_location] & vga_reg::k_underline_doubleword) {
        shift = 2;
    } else if (!(crtc_[vga_reg::k_mode_control] & vga_reg::k_mode_control_byte)) {
        shift        = 1;
        word_wrap_15 = (crtc_[vga_reg::k_mode_control] & vga_reg::k_mode_control_address_wrap) != 0;
    }
    const auto plane_address = [shift, word_wrap_15](uint32_t counter) -> uint32_t {
        counter &= 0xFFFF;
        if (shift == 1) {
            // Word mode brings address bit 13 (or 15) round into bit 0.
            const uint32_t wrapped = (counter >> (word_wrap_15 ? 15 : 13)) & 1;
            return ((counter << 1) | wrapped) & 0xFFFF;
        }
        return (counter << shift) & 0xFFFF;
    };

    const int lc = line_compare_;
    for (int s = 0; s < k_scan_lines; ++s) {
        uint32_t base;
        int row;
        int line_pan = pan;
        if (s <= lc) {
            base = start_address();
            row  = s / rows;
        } else {
            base = 0;
            row  = (s - lc - 1) / rows;
            if (pan_above_only) {
                line_pan = 0;
            }
        }
        const uint32_t line = base + static_cast<uint32_t>(row) * stride;
        uint8_t* out        = frame.pixels.data() + static_cast<size_t>(s) * k_graphics_width;
        for (int x = 0; x < k_graphics_width; ++x) {
            const int q = x + line_pan;
            out[x] =
                memory_[(q & 3) * k_plane_bytes + plane_address(line + (q >> 2))] & dac_pel_mask_;
        }
    }
}

// 80 by 25 cells of 8 by 8 glyphs, each glyph row on two scan lines. The
// attribute's low nibble is the foreground, its high nibble the background
// (bits 4 to 6 only while blinking is enabled; blinking characters are shown
// steadily), both through the attribute palette into the DAC. The cursor is
// drawn steadily in the foreground colour on the cell's scan lines from
// cursor start to cursor end.
void Vga::compose_text(Frame& frame) const {
    frame.width  = k_text_width;
    frame.height = k_scan_lines;
    frame.pixels.resize(static_cast<size_t>(k_text_width) * k_scan_lines);

    const uint8_t mode            = attr_[vga_reg::k_attribute_mode];
    const uint8_t background_bits = (mode & vga_reg::k_attribute_mode_blink) ? 0x07 : 0x0F;
    const uint8_t colour_select   = attr_[vga_reg::k_colour_select];
    const auto dac_index          = [&](uint8_t colour) -> uint8_t {
        uint8_t index = attr_[colour & 0x0F] & 0x3F;
        if (mode & vga_reg::k_attribute_mode_p54) {
            index = (index & 0x0F) | ((colour_select & 0x03) << 4);
        }
        return (index | ((colour_select & 0x0C) << 4)) & dac_pel_mask_;
    };

    const bool cursor_on   = !(crtc_[vga_reg::k_cursor_start] & vga_reg::k_cursor_disable);
    const int cursor_first = crtc_[vga_reg::k_cursor_start] & 0x1F;
    const int cursor_last  = crtc_[vga_reg::k_cursor_end] & 0x1F;
    const int cursor_cell  = crtc_[vga_reg::k_cursor_high] << 8 | crtc_[vga_reg::k_cursor_low];

    constexpr int k_cell_scan_lines = 16;
    for (int row = 0; row < k_text_rows; ++row) {
        for (int column = 0; column < k_text_columns; ++column) {
            const int cell           = row * k_text_columns + column;
            const uint8_t character  = text_cells_[cell] & 0xFF;
            const uint8_t attribute  = text_cells_[cell] >> 8;
            const uint8_t foreground = dac_index(attribute & 0x0F);
            const uint8_t background = dac_index((attribute >> 4) & background_bits);
            for (int line = 0; line < k_cell_scan_lines; ++line) {
                uint8_t bits = character < 128 ? text_font_[character * 8 + line / 2] : 0;
                if (cursor_on && cell == cursor_cell && line >= cursor_first &&
                    line <= cursor_last) {
                    bits = 0xFF;
                }
                uint8_t* out = frame.pixels.data() +
                               static_cast<size_t>(row * k_cell_scan_lines + line) * k_text_width +
                               column * 8;
                for (int i = 0; i < 8; ++i) {
                    out[i] = (bits & (0x80 >> i)) ? foreground : background;
                }
            }
        }
    }
}

} // namespace tessery
