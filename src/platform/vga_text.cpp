#include "platform/vga.h"

#include <algorithm>

// The BIOS teletype on the text screen: characters written at the cursor in
// the cell's own attribute, the cursor moving on and wrapping at column 80,
// the screen scrolling up one line when the cursor leaves row 25.

namespace tessery {

namespace {
constexpr uint16_t k_blank_cell = 0x0720; // a space in light grey on black
constexpr int k_tab_width       = 8;
} // namespace

void Vga::teletype(std::string_view text) {
    ++changes_;
    for (char c : text) {
        const auto character = static_cast<uint8_t>(c);
        switch (character) {
            case '\r':
                text_cursor_column_ = 0;
                break;
            case '\n':
                text_new_line();
                break;
            case '\b':
                if (text_cursor_column_ > 0) {
                    --text_cursor_column_;
                }
                break;
            case '\t':
                // The console expands a tab to spaces up to the next multiple
                // of eight columns.
                do {
                    text_put(' ');
                } while (text_cursor_column_ % k_tab_width != 0);
                break;
            case '\a':
                // The bell sounds on the speaker, not on the screen.
                break;
            default:
                text_put(character);
                break;
        }
    }
    text_sync_cursor();
}

void Vga::text_put(uint8_t character) {
    uint16_t& cell = text_cells_[text_cursor_row_ * k_text_columns + text_cursor_column_];
    cell           = static_cast<uint16_t>((cell & 0xFF00) | character);
    if (++text_cursor_column_ == k_text_columns) {
        text_cursor_column_ = 0;
        text_new_line();
    }
}

void Vga::text_new_line() {
    if (text_cursor_row_ + 1 < k_text_rows) {
        ++text_cursor_row_;
        return;
    }
    std::copy(text_cells_.begin() + k_text_columns, text_cells_.end(), text_cells_.begin());
    std::fill(text_cells_.end() - k_text_columns, text_cells_.end(), k_blank_cell);
}

// The BIOS keeps the hardware cursor on the teletype position.
void Vga::text_sync_cursor() {
    const int location            = text_cursor_row_ * k_text_columns + text_cursor_column_;
    crtc_[vga_reg::k_cursor_high] = static_cast<uint8_t>(location >> 8);
    crtc_[vga_reg::k_cursor_low]  = static_cast<uint8_t>(location);
}

void Vga::write_text_cell(int column, int row, uint8_t character, uint8_t attribute) {
    ++changes_;
    if (column < 0 || column >= k_text_columns || row < 0 || row >= k_text_rows) {
        return;
    }
    text_cells_[row * k_text_columns + column] = static_cast<uint16_t>(character | attribute << 8);
}

uint8_t Vga::text_char(int column, int row) const {
    if (column < 0 || column >= k_text_columns || row < 0 || row >= k_text_rows) {
        return 0;
    }
    return text_cells_[row * k_text_columns + column] & 0xFF;
}

uint8_t Vga::text_attribute(int column, int row) const {
    if (column < 0 || column >= k_text_columns || row < 0 || row >= k_text_rows) {
        return 0;
    }
    return text_cells_[row * k_text_columns + column] >> 8;
}

void Vga::set_text_font(const uint8_t* font1024) {
    ++changes_;
    std::copy(font1024, font1024 + text_font_.size(), text_font_.begin());
}

} // namespace tessery
