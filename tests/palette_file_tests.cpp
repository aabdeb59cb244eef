// The palette.dm1 codec, and the editor's palette read from the file.

#include "editor_fixture.h"
#include "formats/palette_file.h"
#include "platform/vga.h"
#include "screen/palette_file.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>

using namespace tessery;
using test::Bytes;

namespace {

// Entries and shades that all differ from their neighbours, so that a
// swapped component or a shifted byte shows.
Rgb666 entry(int i) {
    return {static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i * 5 + 1) % 64),
            static_cast<uint8_t>((255 - i) % 64)};
}
uint8_t shade(size_t at) {
    return static_cast<uint8_t>(at * 7 + at / 256);
}

// palette.dm1 built from the format: red, green, blue of each entry, then
// the shade table row by row.
std::vector<uint8_t> palette_bytes() {
    Bytes b;
    for (int i = 0; i < 256; ++i) {
        b.u8(entry(i).r).u8(entry(i).g).u8(entry(i).b);
    }
    for (size_t at = 0; at < 8192; ++at) {
        b.u8(shade(at));
    }
    return b.data;
}

TEST(PaletteFile, ReadsThePaletteThenTheShadeTable) {
    const PaletteFile file = parse_palette_file(palette_bytes());
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(file.palette[i], entry(i)) << i;
    }
    for (size_t at = 0; at < 8192; ++at) {
        EXPECT_EQ(file.shade_table[at], shade(at)) << at;
    }
    EXPECT_TRUE(file.trailing.empty());
}

TEST(PaletteFile, RoundTripKeepsTrailingBytes) {
    test::TempDir dir;
    test::make_demo_art(dir.path());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"whole", palette_bytes()},
        {"with trailing bytes", Bytes().append(palette_bytes()).text("more").u8(0).u8(255).data},
        {"the demo art's", test::read_file(dir / "palette.dm1")},
    };
    for (const Case& c : cases) {
        const PaletteFile file = parse_palette_file(c.bytes);
        EXPECT_EQ(file.trailing.size(), c.bytes.size() - 8960) << c.what;
        EXPECT_EQ(serialize_palette_file(file), c.bytes) << c.what;
    }
    for (const auto& seed :
         std::filesystem::directory_iterator(std::string(TESSERY_FUZZ_CORPUS) + "/palette")) {
        const auto bytes = test::read_file(seed.path());
        if (bytes.size() >= 8960) {
            EXPECT_EQ(serialize_palette_file(parse_palette_file(bytes)), bytes) << seed.path();
        }
    }
}

TEST(PaletteFile, WhatAShortFileLacksReadsAsZero) {
    auto bytes = palette_bytes();
    // Entry 233 keeps its red only; the shade table is missing.
    bytes.resize(3 * 233 + 1);
    const PaletteFile file = parse_palette_file(bytes);
    EXPECT_EQ(file.palette[232], entry(232));
    EXPECT_EQ(file.palette[233], (Rgb666{entry(233).r, 0, 0}));
    EXPECT_EQ(file.palette[234], (Rgb666{}));
    EXPECT_EQ(file.shade_table[0], 0);
    EXPECT_TRUE(file.trailing.empty());
    // Written back, the file is whole.
    auto whole = bytes;
    whole.resize(8960, 0);
    EXPECT_EQ(serialize_palette_file(file), whole);
}

TEST(PaletteFile, CountsTheBytesItHoldsAndTellsA6BitPalette) {
    for (size_t size : {0, 5, 767, 768, 5000, 8959, 8960, 9000}) {
        std::vector<uint8_t> bytes = palette_bytes();
        bytes.resize(size, 1);
        EXPECT_EQ(parse_palette_file(bytes).held, std::min<size_t>(size, 8960)) << size;
    }
    // Only the palette's bytes are DAC values; shades are palette indices.
    struct Case {
        size_t at;
        uint8_t value;
        size_t size;
        bool six_bit;
    };
    const Case cases[] = {
        {0, 63, 8960, true},    {0, 64, 8960, false},   {767, 64, 8960, false},
        {768, 255, 8960, true}, {300, 200, 301, false}, {300, 200, 300, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = palette_bytes();
        bytes[c.at]                = c.value;
        bytes.resize(c.size);
        EXPECT_EQ(holds_six_bit_palette(parse_palette_file(bytes)), c.six_bit)
            << c.at << " " << int(c.value) << " " << c.size;
    }
}

// A file that is there but cut short, or not of 6-bit values, still leaves
// a palette whose interface colours differ, so that every text can be read;
// the adapter's own colours stand in for what the file cannot give.
TEST(PaletteFile, DamagedFilesTakeTheAdaptersPaletteForWhatTheyLack) {
    std::array<uint8_t, 768> adapter{};
    std::memcpy(adapter.data(), mode_13_palette().data(), adapter.size());
    const std::vector<uint8_t> good = palette_bytes();
    std::vector<uint8_t> one_above  = good;
    one_above[500]                  = 64;

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        PaletteReading::Kind kind;
        size_t own_colour_bytes; // bytes of the palette that come from the file
    };
    const Case cases[] = {
        {"empty", {}, PaletteReading::Kind::cut_short, 0},
        {"within an entry", std::vector<uint8_t>(good.begin(), good.begin() + 100),
         PaletteReading::Kind::cut_short, 100},
        {"within the shades", std::vector<uint8_t>(good.begin(), good.begin() + 5000),
         PaletteReading::Kind::cut_short, 768},
        {"all 0xFF", std::vector<uint8_t>(8960, 0xFF), PaletteReading::Kind::not_six_bit, 0},
        {"one value above 63", one_above, PaletteReading::Kind::not_six_bit, 0},
        {"short and above 63", std::vector<uint8_t>(50, 0xFF), PaletteReading::Kind::not_six_bit,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::EditorFixture f;
        Editor& ed = f.ed;
        test::write_file(f.dir / "palette.dm1", c.file);
        const PaletteReading read = read_palette_file(ed);
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.held, std::min<size_t>(c.file.size(), 8960));
        for (size_t i = 0; i < 768; ++i) {
            ASSERT_EQ(ed.palette.rgb[i], i < c.own_colour_bytes ? c.file[i] : adapter[i]) << i;
        }
        // The shade table is the file's as far as it goes, 0 after.
        for (size_t at = 0; at < 8192; ++at) {
            const size_t in_file = 768 + at;
            ASSERT_EQ(ed.palette.shade_table[at], in_file < c.file.size() ? c.file[in_file] : 0)
                << at;
        }
        EXPECT_NE(ed.colours.text, ed.colours.background);
        EXPECT_NE(ed.colours.status_text, ed.colours.status_background);
        EXPECT_EQ(ed.palette.translation[254], 254);
        EXPECT_EQ(test::read_file(f.dir / "palette.dm1"), c.file) << "the file is left alone";
    }
}

// The editor's side: the palette, the shade table, the interface colours
// and the colour translation come from the file.
TEST(PaletteFile, ReadIntoTheEditor) {
    test::EditorFixture f;
    Editor& ed                  = f.ed;
    ed.palette.rgb[0]           = 9;
    ed.palette.translation[7]   = 3;
    ed.palette.translation[255] = 4;
    EXPECT_EQ(read_palette_file(ed).kind, PaletteReading::Kind::missing);
    // No file: the palette stays as it was, but every colour is shown as
    // itself.
    EXPECT_EQ(ed.palette.rgb[0], 9);
    EXPECT_EQ(ed.palette.translation[7], 7);
    ed.palette.translation[7] = 3;

    // Entry 41 is the only black, so the background role finds it.
    Bytes b;
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = i == 41 ? 0 : static_cast<uint8_t>(20 + i % 20);
        b.u8(v).u8(i == 41 ? 0 : static_cast<uint8_t>(i % 64)).u8(v);
    }
    b.repeat(6, 8192).text("ignored");
    test::write_file(f.dir / "PALETTE.DM1", b.data);
    EXPECT_EQ(read_palette_file(ed).kind, PaletteReading::Kind::whole);
    EXPECT_TRUE(std::equal(ed.palette.rgb.begin(), ed.palette.rgb.end(), b.data.begin()));
    EXPECT_EQ(std::count(ed.palette.shade_table.begin(), ed.palette.shade_table.end(), 6), 8192);
    EXPECT_EQ(ed.colours.background, 41);
    EXPECT_EQ(ed.palette.translation[7], 7);
    EXPECT_EQ(ed.palette.translation[254], 254);
    // Entry 255 belongs to the tile drawing.
    EXPECT_EQ(ed.palette.translation[255], 4);
}

} // namespace
