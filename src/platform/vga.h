#pragma once

// The emulated VGA adapter: four 64 KB planes, the registers the editor
// programs, the DAC, and the composition of what the monitor would show.
// The editor owns one Vga; the front ends only read it to present frames.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tessery {

// One DAC entry: red, green and blue, each 0 to 63.
struct Rgb666 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend bool operator==(const Rgb666&, const Rgb666&) = default;
};

// What the monitor shows: one palette index per pixel and the DAC that turns
// indices into colours. 320 by 400 in mode 0x13 (each scan line composed on
// its own), 640 by 400 in text mode.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::array<Rgb666, 256> palette{};
};

// I/O ports of the adapter.
namespace vga_port {
constexpr uint16_t k_attribute = 0x3C0;       // index and data written alternately
constexpr uint16_t k_attribute_read = 0x3C1;
constexpr uint16_t k_sequencer_index = 0x3C4;
constexpr uint16_t k_sequencer_data = 0x3C5;
constexpr uint16_t k_dac_read_index = 0x3C7;
constexpr uint16_t k_dac_write_index = 0x3C8;
constexpr uint16_t k_dac_data = 0x3C9;
constexpr uint16_t k_graphics_index = 0x3CE;
constexpr uint16_t k_graphics_data = 0x3CF;
constexpr uint16_t k_crtc_index = 0x3D4;
constexpr uint16_t k_crtc_data = 0x3D5;
constexpr uint16_t k_input_status = 0x3DA;    // a read resets the attribute flip-flop
} // namespace vga_port

class Vga {
public:
    static constexpr int k_plane_bytes = 65536;
    static constexpr int k_text_columns = 80;
    static constexpr int k_text_rows = 25;

    Vga();

    // BIOS set video mode: 0x13 (320 by 200, 256 colours) or 3 (80 by 25 text).
    // Both load the adapter's standard registers and start-up DAC.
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

    void set_plane_mask(uint8_t mask);
    void select_read_plane(uint8_t plane);

    // The 64 KB window: writes reach every plane enabled in the map mask,
    // reads come from the selected read plane. Offsets wrap at 65,536.
    void write_byte(uint32_t offset, uint8_t value);
    void write_word32(uint32_t offset, uint32_t value);  // bytes offset to offset + 3, little-endian
    void fill(uint32_t offset, uint8_t value, uint32_t count);  // count bytes, enabled planes
    uint8_t read_byte(uint32_t offset) const;

    // DAC: 768 bytes, 6-bit red, green, blue of entry 0 to 255, through the
    // auto-incrementing DAC index as the BIOS loads it.
    void load_palette(const uint8_t* rgb768);
    void read_palette(uint8_t* rgb768);
    const std::array<Rgb666, 256>& dac() const { return dac_; }

    // What the monitor shows now.
    void compose(Frame& frame) const;
    Frame compose() const;

    // Direct access for tests and for whole-plane operations.
    const uint8_t* plane(int p) const { return planes_[p].data(); }
    uint8_t* plane(int p) { return planes_[p].data(); }

    // Decoded registers (read-only views).
    uint8_t sequencer(uint8_t index) const { return seq_[index & 7]; }
    uint8_t graphics(uint8_t index) const { return gc_[index & 15]; }
    uint8_t crtc(uint8_t index) const { return crtc_[index & 31]; }
    uint8_t attribute(uint8_t index) const { return attr_[index & 31]; }
    uint32_t start_address() const;
    int line_compare() const;

    // Text mode: the BIOS teletype output that standard output goes through
    // while the text screen shows (character and attribute cells, cursor,
    // scrolling). Bytes other than CR, LF, BS and TAB are shown as glyphs.
    void teletype(std::string_view text);
    uint8_t text_char(int column, int row) const;
    // The 8 by 8 glyphs of codes 0 to 127 used to draw the text screen, each
    // glyph row shown on two scan lines.
    void set_text_font(const uint8_t* font1024);

private:
    std::array<std::vector<uint8_t>, 4> planes_;
    std::array<uint8_t, 8> seq_{};
    std::array<uint8_t, 16> gc_{};
    std::array<uint8_t, 32> crtc_{};
    std::array<uint8_t, 32> attr_{};
    std::array<Rgb666, 256> dac_{};
    uint8_t mode_ = 3;
    uint8_t seq_index_ = 0;
    uint8_t gc_index_ = 0;
    uint8_t crtc_index_ = 0;
    uint8_t attr_index_ = 0;
    bool attr_flip_flop_data_ = false;
    uint8_t dac_write_index_ = 0;
    uint8_t dac_write_component_ = 0;
    uint8_t dac_read_index_ = 0;
    uint8_t dac_read_component_ = 0;
    std::vector<uint16_t> text_cells_;  // character | attribute << 8, 80 by 25
    int text_cursor_column_ = 0;
    int text_cursor_row_ = 0;
    std::array<uint8_t, 1024> text_font_{};
};

} // namespace tessery
