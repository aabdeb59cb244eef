/*
 * Checks an emulated VGA adapter from the outside: tests write registers, the DAC, display memory
 * or text, then compare the values read back or the pixels of the composed frame. Most tests build
 * their own adapter, so state seldom carries from one to the next. The picture tests share an
 * unchained 256-colour setup and a computed byte pattern, so an expected pixel is named by the
 * plane and address it must come from. Order matters in the register writes: after a mode set,
 * CRTC registers 0 to 7 stay guarded until bit 7 of register 0x11 is cleared. The last groups
 * cover the box around the pixels that differ between two frames, and the text screen.
 */
#include "platform/frame_changes.h"
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace tessery;

namespace {

// Goes through the ordinary register write, so the guard on registers 0 to 7 applies here too.
// Tests that need all of register 0x07 clear 0x11 first.
void crtc(Vga& vga, uint8_t index, uint8_t value) {
    vga.write_register(vga_port::k_crtc_index, index, value);
}

// Mode 0x13 reprogrammed as the editor runs it: unchained planes, byte
// addressing, 256 bytes per plane row.
Vga unchained_vga() {
    Vga vga;
    vga.set_mode(0x13);
    // The mode set leaves 0x0E here. Writing 0x06 drops the chain-4 bit, 0x08, so that an offset
    // addresses the same byte in whichever planes the mask selects.
    vga.write_register(vga_port::k_sequencer_index, vga_reg::k_memory_mode, 0x06);
    // Both addressing registers must change: 0x14 loses its doubleword bit, 0x40, and 0x17 gains
    // its byte bit, 0x40, going from 0xA3 to 0xE3. Otherwise the start address and the row length
    // would be scaled by 4 or by 2.
    crtc(vga, vga_reg::k_underline_location, 0x00);
    crtc(vga, vga_reg::k_mode_control, 0xE3);
    // The register counts in units of two bytes here, so 128 gives 256 bytes a row, against 80
    // bytes for the mode set's 0x28.
    crtc(vga, vga_reg::k_offset, 128);
    return vga;
}

// Every byte of every plane different from its neighbours and from the same
// byte of the other planes.
void fill_pattern(Vga& vga) {
    for (int p = 0; p < 4; ++p) {
        for (int o = 0; o < Vga::k_plane_bytes; ++o) {
            // The term with o >> 8 keeps rows apart: 256 * 7 is 0 modulo 256, so without it bytes
            // one 256-byte row apart would be equal and a wrong row would go unseen. At o = 0x123
            // plane 0 holds 2037 + 13 + 1 = 2051, which is 3 as a byte, and plane 1 holds 67.
            vga.plane(p)[o] = static_cast<uint8_t>(o * 7 + (o >> 8) * 13 + p * 64 + 1);
        }
    }
}

// Must stay the same formula as in fill_pattern. The mask lets a test pass an address that runs
// past the plane: 0xFFFE + 256 stands for the byte at 0x00FE.
uint8_t pattern(int p, uint32_t o) {
    o &= 0xFFFF;
    return static_cast<uint8_t>(o * 7 + (o >> 8) * 13 + p * 64 + 1);
}

// Takes a scan line, not a picture row: with two scan lines to a row, row y is at s = 2y and 2y +
// 1. The caller keeps x and s inside the frame.
uint8_t at(const Frame& f, int x, int s) {
    return f.pixels[static_cast<size_t>(s) * f.width + x];
}

} // namespace

// The CRTC cases use registers above 7, which the write protection does not cover.
TEST(VgaRegisters, IndexedGroupsReadBackWhatWasWritten) {
    Vga vga;
    struct Case {
        uint16_t port;
        uint8_t index;
        uint8_t value;
    };
    for (const Case& c :
         {Case{vga_port::k_sequencer_index, 2, 0x05}, Case{vga_port::k_sequencer_index, 4, 0x06},
          Case{vga_port::k_graphics_index, 4, 0x03}, Case{vga_port::k_crtc_index, 0x13, 0x80},
          Case{vga_port::k_crtc_index, 0x15, 0x8E}, Case{vga_port::k_crtc_index, 0x18, 0x6F}}) {
        vga.write_register(c.port, c.index, c.value);
        EXPECT_EQ(vga.read_register(c.port, c.index), c.value)
            << std::hex << c.port << " " << +c.index;
        // The same through the raw ports.
        vga.out(c.port, c.index);
        // Only the index went out just before, so this reads the value that write_register stored,
        // at the data port one above the index port.
        EXPECT_EQ(vga.in(c.port + 1), c.value);
    }
    // One adapter serves all the cases, so these reads also show that later writes left the
    // earlier registers alone: index 4 holds 0x06 in the sequencer and 0x03 in the graphics group.
    EXPECT_EQ(vga.sequencer(2), 0x05);
    EXPECT_EQ(vga.graphics(4), 0x03);
    EXPECT_EQ(vga.crtc(0x15), 0x8E);
}

TEST(VgaRegisters, ProtectBitGuardsRegistersZeroToSevenExceptLineCompareBit8) {
    Vga vga;
    vga.set_mode(0x13); // register 0x11 = 0x8E: protected
    ASSERT_TRUE(vga.crtc(0x11) & 0x80);
    crtc(vga, 0x00, 0x12);
    crtc(vga, 0x06, 0x34);
    crtc(vga, 0x07, 0x00);
    EXPECT_EQ(vga.crtc(0x00), 0x5F);
    EXPECT_EQ(vga.crtc(0x06), 0xBF);
    // The mode set left 0x1F. Writing 0x00 under protection clears bit 4 alone, because that bit
    // is bit 8 of the line compare, giving 0x0F.
    EXPECT_EQ(vga.crtc(0x07), 0x0F) << "only bit 4 may change";

    // Register 0x11 lies outside the range it guards, so it can still be written to lift its own
    // protection.
    crtc(vga, 0x11, vga.crtc(0x11) & 0x7F);
    crtc(vga, 0x00, 0x12);
    crtc(vga, 0x07, 0x00);
    EXPECT_EQ(vga.crtc(0x00), 0x12);
    EXPECT_EQ(vga.crtc(0x07), 0x00);
}

TEST(VgaRegisters, LineCompareGathersItsThreeParts) {
    struct Case {
        uint8_t low, overflow, max_scan;
        int expected;
    };
    // Register 0x18 gives bits 0 to 7, bit 4 of 0x07 gives bit 8 and bit 6 of 0x09 gives bit 9. So
    // 0x6F with 0x10 and 0x01 makes 0x16F, and 0x05 with 0x00 and 0x40 makes 0x205. The last case
    // sets the unrelated bits of 0x07 and 0x09 as well, and only bit 9 may come through: 0x200.
    for (const Case& c : {Case{0x6F, 0x10, 0x01, 0x16F}, Case{0x90, 0x1F, 0x01, 0x190},
                          Case{0xFF, 0x1F, 0x41, 0x3FF}, Case{0x05, 0x00, 0x40, 0x205},
                          Case{0x00, 0xEF, 0x5F, 0x200}}) {
        Vga vga;
        // Clears the protection bit, so that the write to 0x07 takes effect whatever the register
        // held.
        crtc(vga, 0x11, 0x00);
        crtc(vga, 0x18, c.low);
        crtc(vga, 0x07, c.overflow);
        crtc(vga, 0x09, c.max_scan);
        EXPECT_EQ(vga.line_compare(), c.expected) << std::hex << +c.low;
    }
}

// Index and data share one port, and a flip-flop decides which of them the next byte is. The low
// five bits of an index byte select the register and 0x20 is the source bit, so 0x33 selects 0x13.
TEST(VgaAttribute, FlipFlopAlternatesIndexAndDataAndInputStatusResetsIt) {
    Vga vga;
    vga.reset_attribute_flip_flop();
    vga.out(vga_port::k_attribute, 0x33); // index 0x13 with the source bit
    vga.out(vga_port::k_attribute, 0x04); // data
    vga.out(vga_port::k_attribute, 0x30); // index 0x10
    vga.out(vga_port::k_attribute, 0x71);
    EXPECT_EQ(vga.attribute(0x13), 0x04);
    EXPECT_EQ(vga.attribute(0x10), 0x71);
    EXPECT_EQ(vga.in(vga_port::k_attribute), 0x30) << "index byte reads back with its source bit";
    EXPECT_FALSE(vga.attribute_expects_data());

    // Half-way through a pair: the read of 0x3DA makes the next byte an index.
    vga.out(vga_port::k_attribute, 0x13);
    EXPECT_TRUE(vga.attribute_expects_data());
    // Without this read the 0x33 that follows would be stored as data in register 0x13, and the
    // 0x06 after it would be taken for an index.
    vga.in(vga_port::k_input_status);
    vga.out(vga_port::k_attribute, 0x33);
    vga.out(vga_port::k_attribute, 0x06);
    EXPECT_EQ(vga.attribute(0x13), 0x06);
    EXPECT_EQ(vga.attribute(0x33 & 0x1F), 0x06);
    EXPECT_EQ(vga.in(vga_port::k_attribute_read), 0x06);
    EXPECT_EQ(vga.attribute_index(), 0x33);
}

TEST(VgaAttribute, WriteRegisterStartsWithAFreshIndexWhateverTheFlipFlop) {
    Vga vga;
    vga.reset_attribute_flip_flop();
    vga.out(vga_port::k_attribute, 0x12); // left expecting data
    // Were the flip-flop not reset first, 0x33 would land as data in register 0x12, which must
    // still hold its starting 0x0F.
    vga.write_register(vga_port::k_attribute, 0x33, 0x02);
    EXPECT_EQ(vga.attribute(0x13), 0x02);
    EXPECT_EQ(vga.attribute(0x12), 0x0F) << "untouched";
    EXPECT_EQ(vga.read_register(vga_port::k_attribute, 0x33), 0x02);
}

// Programs wait for the retrace by polling bit 3 until it changes. It has to change through the
// reads themselves, or such a loop would not end.
TEST(VgaStatus, RetraceBitChangesFromReadToRead) {
    Vga vga;
    const uint8_t a = vga.in(vga_port::k_input_status);
    const uint8_t b = vga.in(vga_port::k_input_status);
    EXPECT_NE(a & 0x08, b & 0x08);
}

TEST(VgaDac, WriteIndexAutoIncrementsAndWraps) {
    Vga vga;
    vga.out(vga_port::k_dac_write_index, 254);
    // Three components fill an entry, so nine bytes fill entries 254, 255 and, after the wrap, 0.
    // The index then stands at 1.
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        vga.out(vga_port::k_dac_data, v);
    }
    EXPECT_EQ(vga.dac()[254], (Rgb666{1, 2, 3}));
    EXPECT_EQ(vga.dac()[255], (Rgb666{4, 5, 6}));
    EXPECT_EQ(vga.dac()[0], (Rgb666{7, 8, 9}));
    EXPECT_EQ(vga.in(vga_port::k_dac_write_index), 1);
}

TEST(VgaDac, ComponentsAreSixBitsAndAnEntryChangesOnlyWhenComplete) {
    Vga vga;
    const Rgb666 before = vga.dac()[10];
    vga.out(vga_port::k_dac_write_index, 10);
    // The low six bits count: 0xFF becomes 63, 0x41 becomes 1 and 0x80 becomes 0. Red and green
    // wait until blue arrives, so a check in between still sees the old entry.
    vga.out(vga_port::k_dac_data, 0xFF);
    vga.out(vga_port::k_dac_data, 0x41);
    EXPECT_EQ(vga.dac()[10], before);
    vga.out(vga_port::k_dac_data, 0x80);
    EXPECT_EQ(vga.dac()[10], (Rgb666{63, 1, 0}));
    // A new index starts a new entry at its red component.
    vga.out(vga_port::k_dac_write_index, 11);
    // This lone red is given up when the index is written again; entry 12 below starts from 6, not
    // from 5.
    vga.out(vga_port::k_dac_data, 5);
    vga.out(vga_port::k_dac_write_index, 12);
    vga.out(vga_port::k_dac_data, 6);
    vga.out(vga_port::k_dac_data, 7);
    vga.out(vga_port::k_dac_data, 8);
    EXPECT_EQ(vga.dac()[12], (Rgb666{6, 7, 8}));
}

TEST(VgaDac, ReadIndexAutoIncrementsAndLoadReadRoundTrip) {
    Vga vga;
    std::array<uint8_t, 768> rgb{};
    for (int i = 0; i < 768; ++i) {
        // Masked to six bits, since the DAC would drop the upper two and the comparison with what
        // is read back would fail.
        rgb[i] = static_cast<uint8_t>((i * 5 + i / 3) & 63);
    }
    vga.load_palette(rgb.data());
    vga.out(vga_port::k_dac_read_index, 3);
    // The 3 is the DAC's state, not the index written just before, although the two are equal
    // here. After a write index the same port gives 0.
    EXPECT_EQ(vga.in(vga_port::k_dac_read_index), 3) << "DAC state: reading";
    std::vector<uint8_t> got;
    for (int i = 0; i < 6; ++i) {
        got.push_back(vga.in(vga_port::k_dac_data));
    }
    // Entry 3 starts at byte 9, so six reads give entries 3 and 4, bytes 9 to 14.
    EXPECT_EQ(got, std::vector<uint8_t>(rgb.begin() + 9, rgb.begin() + 15));

    std::array<uint8_t, 768> back{};
    vga.read_palette(back.data());
    EXPECT_EQ(back, rgb);
    EXPECT_EQ(vga.compose().palette, vga.dac()) << "the frame carries the DAC";
}

// A whole-palette load or read leaves the DAC where 768 port transfers from
// index 0 leave it: a half-written entry after it completes with the last
// entry's latched components, and the next read or write starts at entry 0.
TEST(VgaDac, WholePaletteTransfersLeaveTheDacAsPortTransfersDo) {
    std::array<uint8_t, 768> rgb{};
    for (int i = 0; i < 768; ++i) {
        rgb[i] = static_cast<uint8_t>(i * 7 + 0xC1); // top bits set: masked to 6 bits
    }
    auto by_ports = [&](Vga& vga) {
        vga.out(vga_port::k_dac_write_index, 0);
        for (uint8_t v : rgb) {
            vga.out(vga_port::k_dac_data, v);
        }
    };
    Vga whole;
    Vga ports;
    // Both adapters start from an index other than 0, so the palette load matches the port writes
    // only if it starts at entry 0 by itself.
    whole.out(vga_port::k_dac_write_index, 40);
    ports.out(vga_port::k_dac_write_index, 40);
    whole.load_palette(rgb.data());
    by_ports(ports);
    EXPECT_EQ(whole.dac(), ports.dac());
    for (Vga* vga : {&whole, &ports}) {
        EXPECT_EQ(vga->in(vga_port::k_dac_write_index), 0);
        EXPECT_EQ(vga->in(vga_port::k_dac_read_index), 0) << "DAC state: writing";
        // One component written: the entry takes the latched green and blue.
        vga->out(vga_port::k_dac_data, 9);
    }
    EXPECT_EQ(whole.dac(), ports.dac());

    std::array<uint8_t, 768> read_whole{};
    // Index 77 must not matter to the whole read, which starts at entry 0. After 768 components
    // the index has wrapped, so the two reads at the end give the red and the green of entry 0.
    whole.out(vga_port::k_dac_read_index, 77);
    whole.read_palette(read_whole.data());
    ports.out(vga_port::k_dac_read_index, 0);
    std::array<uint8_t, 768> read_ports{};
    for (uint8_t& v : read_ports) {
        v = ports.in(vga_port::k_dac_data);
    }
    EXPECT_EQ(read_whole, read_ports);
    EXPECT_EQ(whole.in(vga_port::k_dac_read_index), 3) << "DAC state: reading";
    EXPECT_EQ(whole.in(vga_port::k_dac_data), ports.in(vga_port::k_dac_data));
    EXPECT_EQ(whole.in(vga_port::k_dac_data), ports.in(vga_port::k_dac_data));
}

// The change count moves with everything that can alter the composed
// picture and stands still for what only reads, so that a front end that
// skips composing while it stands still never shows a stale picture.
TEST(VgaChanges, EveryWriteMovesTheCountAndReadsDoNot) {
    std::array<uint8_t, 768> rgb{};
    std::array<uint8_t, 1024> font{};
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer. Each case
        // gets the palette and the font, whether it uses them or not.
        void (*change)(Vga&, std::array<uint8_t, 768>&, std::array<uint8_t, 1024>&);
    };
    const Case cases[] = {
        {"mode set", [](Vga& v, auto&, auto&) { v.set_mode(0x13); }},
        {"byte", [](Vga& v, auto&, auto&) { v.write_byte(10, 7); }},
        {"word", [](Vga& v, auto&, auto&) { v.write_word32(10, 0x01020304); }},
        {"fill", [](Vga& v, auto&, auto&) { v.fill(0, 9, 100); }},
        {"plane", [](Vga& v, auto&, auto&) { v.plane(2)[5] = 1; }},
        {"port", [](Vga& v, auto&, auto&) { v.out(vga_port::k_dac_pel_mask, 0x0F); }},
        {"register",
         [](Vga& v, auto&, auto&) { v.write_register(vga_port::k_crtc_index, 0x0C, 0x10); }},
        {"palette", [](Vga& v, auto& p, auto&) { v.load_palette(p.data()); }},
        {"teletype", [](Vga& v, auto&, auto&) { v.teletype("x"); }},
        {"text cell", [](Vga& v, auto&, auto&) { v.write_text_cell(1, 1, 'a', 7); }},
        {"font", [](Vga& v, auto&, auto& f) { v.set_text_font(f.data()); }},
    };
    for (const Case& c : cases) {
        // A fresh adapter for each case, so that the count can only have moved through that one
        // change. The test asks that it differs, not by how much.
        Vga vga;
        const uint64_t before = vga.changes();
        c.change(vga, rgb, font);
        EXPECT_NE(vga.changes(), before) << c.name;
    }

    Vga vga;
    vga.set_mode(0x13);
    const uint64_t before = vga.changes();
    const Frame frame     = vga.compose();
    vga.read_byte(10);
    vga.in(vga_port::k_input_status);
    // This read moves the DAC's read index, which the composed picture does not show, so the count
    // must stand still.
    vga.in(vga_port::k_dac_data);
    vga.read_palette(rgb.data());
    // The cast selects read-only access; the "plane" case above goes through a non-const adapter,
    // where the count has to move.
    static_cast<const Vga&>(vga).plane(1);
    EXPECT_EQ(vga.changes(), before);
    EXPECT_EQ(vga.compose().pixels, frame.pixels);
}

TEST(VgaModes, Mode13LoadsTheStandardRegistersAndStartUpPalette) {
    Vga vga;
    // Leaves a byte behind for the mode set to clear; memory that was zero already would prove
    // nothing.
    vga.plane(2)[100] = 9;
    vga.set_mode(0x13);
    EXPECT_EQ(vga.mode(), 0x13);
    EXPECT_EQ(vga.sequencer(4), 0x0E) << "chain-4";
    EXPECT_EQ(vga.sequencer(2), 0x0F);
    EXPECT_EQ(vga.crtc(0x13), 0x28);
    EXPECT_EQ(vga.crtc(0x09), 0x41);
    EXPECT_EQ(vga.crtc(0x14), 0x40);
    EXPECT_EQ(vga.crtc(0x17), 0xA3);
    EXPECT_EQ(vga.line_compare(), 0x3FF);
    EXPECT_EQ(vga.attribute(0x10), 0x41);
    EXPECT_EQ(vga.attribute(0x13), 0x00);
    EXPECT_EQ(vga.attribute_index() & 0x20, 0x20);
    EXPECT_EQ(vga.plane(2)[100], 0) << "the mode set clears display memory";

    const auto& dac                                    = vga.dac();
    // The samples sit at the seams of the palette: 16 basic colours, 16 greys from 16, then three
    // blocks of 72 from 32, 104 and 176, each darker than the last, and black from 248. Within a
    // block the saturation falls every 24 entries, which is why 56, 80, 128, 152, 200 and 224 are
    // here.
    const std::vector<std::pair<int, Rgb666>> expected = {
        {0, {0, 0, 0}},     {1, {0, 0, 42}},     {4, {42, 0, 0}},     {6, {42, 21, 0}},
        {7, {42, 42, 42}},  {8, {21, 21, 21}},   {14, {63, 63, 21}},  {15, {63, 63, 63}},
        {16, {0, 0, 0}},    {17, {5, 5, 5}},     {23, {24, 24, 24}},  {31, {63, 63, 63}},
        {32, {0, 0, 63}},   {33, {16, 0, 63}},   {36, {63, 0, 63}},   {37, {63, 0, 47}},
        {40, {63, 0, 0}},   {43, {63, 47, 0}},   {44, {63, 63, 0}},   {47, {16, 63, 0}},
        {48, {0, 63, 0}},   {52, {0, 63, 63}},   {55, {0, 16, 63}},   {56, {31, 31, 63}},
        {57, {39, 31, 63}}, {80, {45, 45, 63}},  {81, {49, 45, 63}},  {104, {0, 0, 28}},
        {105, {7, 0, 28}},  {128, {14, 14, 28}}, {152, {20, 20, 28}}, {175, {20, 22, 28}},
        {176, {0, 0, 16}},  {200, {8, 8, 16}},   {224, {11, 11, 16}}, {247, {11, 12, 16}},
        {248, {0, 0, 0}},   {255, {0, 0, 0}},
    };
    for (const auto& [index, rgb] : expected) {
        EXPECT_EQ(dac[index], rgb) << "entry " << index;
    }
}

TEST(VgaModes, Mode3ClearsTheTextScreenAndLoadsTheTextDac) {
    Vga vga;
    vga.teletype("hello");
    vga.set_mode(3);
    EXPECT_EQ(vga.mode(), 3);
    EXPECT_EQ(vga.text_char(0, 0), ' ');
    EXPECT_EQ(vga.text_attribute(0, 0), 0x07);
    EXPECT_EQ(vga.text_attribute(79, 24), 0x07);
    EXPECT_EQ(vga.text_cursor_column(), 0);
    EXPECT_EQ(vga.text_cursor_row(), 0);
    EXPECT_EQ(vga.dac()[7], (Rgb666{42, 42, 42}));
    // Text colours reach the DAC through the attribute palette: brown, colour 6, is entry 0x14,
    // and the bright colours 8 to 15 are entries 0x38 to 0x3F.
    EXPECT_EQ(vga.dac()[0x14], (Rgb666{42, 21, 0}));
    EXPECT_EQ(vga.dac()[0x38], (Rgb666{21, 21, 21}));
    EXPECT_EQ(vga.dac()[0x3F], (Rgb666{63, 63, 63}));
    EXPECT_EQ(vga.dac()[0x3E], (Rgb666{63, 63, 21}));

    vga.set_mode(0x12); // not a mode the adapter emulates
    // The unsupported mode is ignored and the adapter stays in mode 3.
    EXPECT_EQ(vga.mode(), 3);
}

TEST(VgaWindow, WritesReachTheMaskedPlanesAndReadsTheSelectedOne) {
    Vga vga = unchained_vga();
    // One bit for each plane: 0x05 selects planes 0 and 2.
    vga.set_plane_mask(0x05);
    vga.write_byte(0x1234, 0xAB);
    EXPECT_EQ(vga.plane(0)[0x1234], 0xAB);
    EXPECT_EQ(vga.plane(1)[0x1234], 0x00);
    EXPECT_EQ(vga.plane(2)[0x1234], 0xAB);
    EXPECT_EQ(vga.plane(3)[0x1234], 0x00);

    vga.set_plane_mask(0x08);
    // The lowest byte goes to the lowest offset, and each byte's offset wraps separately: 0x11 and
    // 0x22 end the plane, 0x33 and 0x44 begin it.
    vga.write_word32(0xFFFE, 0x44332211);
    EXPECT_EQ(vga.plane(3)[0xFFFE], 0x11);
    EXPECT_EQ(vga.plane(3)[0xFFFF], 0x22);
    EXPECT_EQ(vga.plane(3)[0x0000], 0x33) << "offsets wrap at 65,536";
    EXPECT_EQ(vga.plane(3)[0x0001], 0x44);
    EXPECT_EQ(vga.plane(2)[0xFFFE], 0x00);

    vga.set_plane_mask(0x02);
    // 0x20 bytes from 0xFFF0 are 16 up to the end of the plane and 16 from its start, so 0x000F is
    // the last one filled and 0x0010 stays 0.
    vga.fill(0xFFF0, 0x5A, 0x20);
    EXPECT_EQ(vga.plane(1)[0xFFEF], 0x00);
    EXPECT_EQ(vga.plane(1)[0xFFF0], 0x5A);
    EXPECT_EQ(vga.plane(1)[0x000F], 0x5A);
    EXPECT_EQ(vga.plane(1)[0x0010], 0x00);
    EXPECT_EQ(vga.plane(0)[0xFFF0], 0x00);

    for (uint8_t p = 0; p < 4; ++p) {
        vga.select_read_plane(p);
        // Reads keep the low 16 bits of the offset, so 0x10FFF0 reads 0xFFF0. They follow the
        // selected read plane, not the write mask.
        EXPECT_EQ(vga.read_byte(0x10FFF0), vga.plane(p)[0xFFF0]);
    }
}

TEST(VgaWindow, ChainFourSpreadsLinearBytesOverThePlanes) {
    Vga vga;
    vga.set_mode(0x13);
    // The low two bits of the address choose the plane and the rest stays the offset: 321 goes to
    // plane 1 at 320, and 6 to plane 2 at 4.
    vga.write_byte(321, 7); // pixel (1, 1)
    vga.write_byte(6, 8);   // pixel (6, 0)
    EXPECT_EQ(vga.plane(1)[320], 7);
    EXPECT_EQ(vga.plane(2)[4], 8);
    EXPECT_EQ(vga.read_byte(321), 7);

    const Frame f = vga.compose();
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 400);
    EXPECT_EQ(at(f, 1, 2), 7);
    EXPECT_EQ(at(f, 1, 3), 7);
    EXPECT_EQ(at(f, 6, 0), 8);
    EXPECT_EQ(at(f, 6, 1), 8);
    EXPECT_EQ(at(f, 5, 0), 0);
}

TEST(VgaCompose, StartAddressOffsetAndRowDoubling) {
    Vga vga = unchained_vga();
    fill_pattern(vga);
    crtc(vga, 0x0C, 0x01);
    crtc(vga, 0x0D, 0x23);
    ASSERT_EQ(vga.start_address(), 0x123u);
    Frame f = vga.compose();
    for (int s : {0, 1}) {
        // Each address gives four pixels, one from each plane: pixel x comes from plane x % 4 at
        // the start address plus x / 4. Pixel 319 is therefore plane 3 at 79 bytes in.
        EXPECT_EQ(at(f, 0, s), pattern(0, 0x123));
        EXPECT_EQ(at(f, 1, s), pattern(1, 0x123));
        EXPECT_EQ(at(f, 2, s), pattern(2, 0x123));
        EXPECT_EQ(at(f, 3, s), pattern(3, 0x123));
        EXPECT_EQ(at(f, 4, s), pattern(0, 0x124));
        EXPECT_EQ(at(f, 319, s), pattern(3, 0x123 + 79));
    }
    EXPECT_EQ(at(f, 0, 2), pattern(0, 0x123 + 256)) << "offset 128: 256 bytes a row";
    EXPECT_EQ(at(f, 5, 399), pattern(1, 0x123 + 199 * 256 + 1));

    crtc(vga, 0x13, 0x28);
    crtc(vga, 0x09, 0x43); // four scan lines per row
    f = vga.compose();
    EXPECT_EQ(at(f, 0, 3), pattern(0, 0x123));
    EXPECT_EQ(at(f, 0, 4), pattern(0, 0x123 + 80));
    EXPECT_EQ(at(f, 0, 399), pattern(0, 0x123 + 99 * 80));

    // Bit 7 shows each scan line twice. Bit 6 is now clear, which lowers the line compare from
    // 0x3FF to 0x1FF, still below the 400 visible lines.
    crtc(vga, 0x09, 0x80); // one scan line per row, then scan doubling
    f = vga.compose();
    EXPECT_EQ(at(f, 0, 1), pattern(0, 0x123));
    EXPECT_EQ(at(f, 0, 2), pattern(0, 0x123 + 80));
}

TEST(VgaCompose, StartAddressWrapsAroundThePlane) {
    Vga vga = unchained_vga();
    fill_pattern(vga);
    crtc(vga, 0x0C, 0xFF);
    crtc(vga, 0x0D, 0xFE);
    const Frame f = vga.compose();
    // Pixel 4 is one address past 0xFFFE, the last byte of the plane; pixel 8 is two past it and
    // comes from address 0.
    EXPECT_EQ(at(f, 4, 0), pattern(0, 0xFFFF));
    EXPECT_EQ(at(f, 8, 0), pattern(0, 0x0000));
    EXPECT_EQ(at(f, 0, 2), pattern(0, 0xFFFE + 256));
}

TEST(VgaCompose, LineCompareRestartsAtOffsetZero) {
    Vga vga = unchained_vga();
    fill_pattern(vga);
    // A start address of 0x1000 makes the part above the split differ from the part below, which
    // starts at 0.
    crtc(vga, 0x0C, 0x10);
    crtc(vga, 0x11, 0x00);
    crtc(vga, 0x18, 100);
    // Bits 8 and 9 of the line compare are both set after the mode set. This clears bit 8 and the
    // next write clears bit 9, leaving the 100 from register 0x18.
    crtc(vga, 0x07, vga.crtc(0x07) & ~0x10);
    crtc(vga, 0x09, 0x01);
    ASSERT_EQ(vga.line_compare(), 100);
    const Frame f = vga.compose();
    EXPECT_EQ(at(f, 0, 100), pattern(0, 0x1000 + 50 * 256)) << "the compare line itself is above";
    EXPECT_EQ(at(f, 0, 101), pattern(0, 0));
    EXPECT_EQ(at(f, 0, 102), pattern(0, 0));
    EXPECT_EQ(at(f, 0, 103), pattern(0, 256));
    EXPECT_EQ(at(f, 7, 399), pattern(3, 149 * 256 + 1));
}

TEST(VgaCompose, PanningShiftsByPixelsAndStopsBelowTheSplitWithModeBit5) {
    struct Case {
        uint8_t attribute_mode;
        bool panned_below;
    };
    // Bit 5 of the attribute mode is set in 0x71 and clear in 0x41; when set, the part below the
    // split is not panned.
    for (const Case& c : {Case{0x71, false}, Case{0x41, true}}) {
        Vga vga = unchained_vga();
        fill_pattern(vga);
        crtc(vga, 0x0D, 0x40);
        crtc(vga, 0x11, 0x00);
        crtc(vga, 0x18, 0x6F);
        crtc(vga, 0x07, vga.crtc(0x07) | 0x10);
        crtc(vga, 0x09, 0x01);
        vga.write_register(vga_port::k_attribute, 0x30, c.attribute_mode);
        // In 256 colours the panning register counts two for each pixel, so 6 moves the picture by
        // three. Pixel 0 then comes from plane 3, and pixel 319 is the 322nd from the start
        // address: plane 2, 80 bytes in.
        vga.write_register(vga_port::k_attribute, 0x33, 6); // three pixels
        const Frame f = vga.compose();
        EXPECT_EQ(at(f, 0, 0), pattern(3, 0x40));
        EXPECT_EQ(at(f, 1, 0), pattern(0, 0x41));
        EXPECT_EQ(at(f, 319, 367), pattern(2, 0x40 + 183 * 256 + 80));
        if (c.panned_below) {
            EXPECT_EQ(at(f, 0, 368), pattern(3, 0));
        } else {
            EXPECT_EQ(at(f, 0, 368), pattern(0, 0));
            EXPECT_EQ(at(f, 319, 399), pattern(3, 15 * 256 + 79));
        }
    }
}

TEST(VgaCompose, AddressingModesScaleTheMemoryAddress) {
    struct Case {
        uint8_t underline, mode_control;
        uint32_t start;
        uint32_t plane_address;
    };
    // Byte addressing leaves 0x2001 as it is and doubleword addressing makes it 0x8004. Word
    // addressing doubles it and fills bit 0 from address bit 13, or from bit 15 when 0x20 is set
    // in 0x17: 0x83 gives 0x4003 and 0xA3 gives 0x4002. In the last case 0x8001 doubles to
    // 0x10002, wraps to 0x0002 and takes bit 15 as its bit 0, giving 0x0003.
    for (const Case& c : {Case{0x00, 0xE3, 0x2001, 0x2001}, Case{0x40, 0xA3, 0x2001, 0x8004},
                          Case{0x00, 0x83, 0x2001, 0x4003}, Case{0x00, 0xA3, 0x2001, 0x4002},
                          Case{0x00, 0xA3, 0x8001, 0x0003}}) {
        Vga vga = unchained_vga();
        fill_pattern(vga);
        crtc(vga, 0x14, c.underline);
        crtc(vga, 0x17, c.mode_control);
        crtc(vga, 0x0C, static_cast<uint8_t>(c.start >> 8));
        crtc(vga, 0x0D, static_cast<uint8_t>(c.start));
        const Frame f = vga.compose();
        EXPECT_EQ(at(f, 0, 0), pattern(0, c.plane_address)) << std::hex << +c.mode_control;
    }
}

// A front end converts and sends again only the part of the picture that
// changed: the box around every changed pixel, on the scan lines that show
// it, and nothing for a write that leaves a pixel as it was.
TEST(VgaChangedArea, BoundsEveryChangedPixelAndNothingElse) {
    Vga vga;
    vga.set_mode(0x13);
    fill_pattern(vga);
    const Frame before = vga.compose();
    EXPECT_EQ(changed_area(before, before), Rect{});

    // Offsets are linear under chain-4, 320 to a row, so this is pixel (7, 60) written with its
    // own value.
    vga.write_byte(7 + 320 * 60, vga.read_byte(7 + 320 * 60));
    EXPECT_EQ(changed_area(before, vga.compose()), Rect{});

    // The right edge comes from the upper pixel, the left from the lower.
    vga.write_byte(200 + 320 * 10, vga.read_byte(200 + 320 * 10) ^ 0x40);
    EXPECT_EQ(changed_area(before, vga.compose()), (Rect{200, 20, 201, 22}));
    vga.write_byte(40 + 320 * 50, vga.read_byte(40 + 320 * 50) ^ 0x01);
    EXPECT_EQ(changed_area(before, vga.compose()), (Rect{40, 20, 201, 102}));

    vga.write_byte(319 + 320 * 199, vga.read_byte(319 + 320 * 199) ^ 0x80);
    EXPECT_EQ(changed_area(before, vga.compose()), (Rect{40, 20, 320, 400}));
    vga.write_byte(0, vga.read_byte(0) ^ 0x02);
    EXPECT_EQ(changed_area(before, vga.compose()), (Rect{0, 0, 320, 400}));
}

// Every pixel takes its colour from the DAC, and a frame of another size has
// nothing in common with the one before.
TEST(VgaChangedArea, AnotherPaletteOrSizeChangesTheWholePicture) {
    Vga vga;
    vga.set_mode(0x13);
    const Frame graphics = vga.compose();
    std::array<uint8_t, 768> rgb{};
    vga.read_palette(rgb.data());
    // Changes one bit in the blue of entry 255. The cleared screen shows colour 0 alone, yet the
    // whole picture counts as changed, because palettes are compared without asking which entries
    // are in use.
    rgb[3 * 255 + 2] ^= 1;
    vga.load_palette(rgb.data());
    EXPECT_EQ(changed_area(graphics, vga.compose()), (Rect{0, 0, 320, 400}));

    vga.set_mode(3);
    const Frame text = vga.compose();
    // The box takes the size of the second frame, the one to be shown. An empty first frame
    // therefore yields the whole picture too.
    EXPECT_EQ(changed_area(graphics, text), (Rect{0, 0, 640, 400}));
    EXPECT_EQ(changed_area(text, graphics), (Rect{0, 0, 320, 400}));
    EXPECT_EQ(changed_area(Frame{}, graphics), (Rect{0, 0, 320, 400}));
}

TEST(VgaText, TeletypeHandlesControlCharactersWrapAndScroll) {
    Vga vga;
    // The carriage return goes back to column 0 without erasing, so "c" replaces "a" and "b"
    // stays.
    vga.teletype("ab\rc");
    EXPECT_EQ(vga.text_char(0, 0), 'c');
    EXPECT_EQ(vga.text_char(1, 0), 'b');
    vga.teletype("d\ne"); // a line feed keeps the column
    EXPECT_EQ(vga.text_char(2, 1), 'e');
    // Backspace moves the cursor and erases nothing: from column 3 it goes back to 1, "Q" replaces
    // "y" and "z" remains.
    vga.teletype("\r\nxyz\b\bQ");
    EXPECT_EQ(std::string({char(vga.text_char(0, 2)), char(vga.text_char(1, 2)),
                           char(vga.text_char(2, 2))}),
              "xQz");
    EXPECT_EQ(vga.text_cursor_column(), 2);
    // Backspaces in column 0 stay there. Tabs go on to the next multiple of 8: from 0 to 8, and
    // from 9, after "T", to 16.
    vga.teletype("\r\b\b\tT\tU");
    EXPECT_EQ(vga.text_cursor_row(), 2);
    EXPECT_EQ(vga.text_char(8, 2), 'T');
    EXPECT_EQ(vga.text_char(16, 2), 'U');
    EXPECT_EQ(vga.text_char(1, 2), ' ') << "a tab writes spaces";

    vga.teletype("\a"); // the bell leaves the screen alone
    EXPECT_EQ(vga.text_cursor_column(), 17);
    EXPECT_EQ(vga.text_char(17, 2), ' ');

    vga.teletype("\r\n");
    vga.teletype(std::string(80, '-') + "+");
    EXPECT_EQ(vga.text_char(79, 3), '-');
    EXPECT_EQ(vga.text_char(0, 4), '+');
    EXPECT_EQ(vga.text_cursor_column(), 1);
    EXPECT_EQ(vga.crtc(0x0E) << 8 | vga.crtc(0x0F), 4 * 80 + 1) << "hardware cursor follows";
}

TEST(VgaText, LineFeedOnTheLastRowScrollsUp) {
    Vga vga;
    for (int i = 0; i < 25; ++i) {
        vga.teletype("L" + std::to_string(i) + "\r\n");
    }
    // The 25th line feed comes on the last row and scrolls once, so "L1" is at the top, "L24" on
    // row 23 and row 24 is blank.
    EXPECT_EQ(vga.text_char(0, 0), 'L');
    EXPECT_EQ(vga.text_char(1, 0), '1');
    EXPECT_EQ(vga.text_char(1, 23), '2');
    EXPECT_EQ(vga.text_char(2, 23), '4');
    EXPECT_EQ(vga.text_char(0, 24), ' ');
    EXPECT_EQ(vga.text_attribute(0, 24), 0x07);
    EXPECT_EQ(vga.text_cursor_row(), 24);
    EXPECT_EQ(vga.text_cursor_column(), 0);
    // Wrapping off the last cell scrolls as well.
    vga.teletype(std::string(80, 'w'));
    // The wrap happens as soon as column 79 is written, without waiting for another character, so
    // the full row has already moved up to 23 and "L24" to 22.
    EXPECT_EQ(vga.text_char(79, 23), 'w');
    EXPECT_EQ(vga.text_char(0, 24), ' ');
    EXPECT_EQ(vga.text_char(1, 22), '2');
}

TEST(VgaText, ComposeDrawsGlyphRowsTwiceInAttributeColours) {
    Vga vga;
    std::array<uint8_t, 1024> font{};
    const std::array<uint8_t, 8> glyph{0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
    // Eight bytes to a glyph, top row first, placed at the character code times 8; bit 7 is the
    // leftmost pixel.
    std::copy(glyph.begin(), glyph.end(), font.begin() + 'A' * 8);
    vga.set_text_font(font.data());
    vga.teletype("A");
    vga.write_text_cell(3, 2, 'A', 0x1E); // yellow on blue
    vga.write_text_cell(4, 2, 'A', 0x6C); // bright red on brown
    const Frame f = vga.compose();
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 400);
    EXPECT_EQ(f.palette, vga.dac());
    for (int row = 0; row < 8; ++row) {
        for (int i = 0; i < 8; ++i) {
            const bool set = glyph[row] & (0x80 >> i);
            for (int d = 0; d < 2; ++d) {
                const int s = row * 2 + d;
                EXPECT_EQ(at(f, i, s), set ? 7 : 0) << i << "," << s;
                EXPECT_EQ(at(f, 24 + i, 32 + s), set ? 0x3E : 0x01);
                EXPECT_EQ(at(f, 32 + i, 32 + s), set ? 0x3C : 0x14);
            }
        }
    }
    // The cursor after "A": cell (1, 0), scan lines 13 and 14 of the cell.
    for (int s = 0; s < 16; ++s) {
        // Writing cells directly did not move the cursor, so it still stands where the teletype
        // output left it.
        EXPECT_EQ(at(f, 8, s), (s == 13 || s == 14) ? 7 : 0) << s;
    }
    EXPECT_EQ(at(f, 639, 399), 0);
}
