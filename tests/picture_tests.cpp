// The picture readers and the colour map. Fixtures are built byte by byte
// here from the file formats; a second set comes from ImageMagick's encoder.

#include "editor_fixture.h"
#include "import/memory_file.h"
#include "import/picture.h"
#include "platform/headless_platform.h"
#include "support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using tessery::Editor;
using tessery::HeadlessPlatform;
using test::Bytes;

using Palette = std::array<uint8_t, 768>;

// The surface pixel straight from the planes: plane x mod 4, byte
// (x + 1024 y) / 4.
uint8_t surface_at(const Editor& ed, int x, int y) {
    uint32_t offset = static_cast<uint32_t>(x) + 1024u * static_cast<uint32_t>(y);
    return ed.vga.plane(offset & 3)[offset >> 2];
}

Palette dac_of(Editor& ed) {
    Palette p{};
    ed.vga.read_palette(p.data());
    return p;
}

// An 8-bit file palette whose components differ in their top six bits, so
// that a missing shift, a swapped component or an entry read at the wrong
// offset shows.
Palette file_palette(int seed) {
    Palette p{};
    for (int k = 0; k < 256; ++k) {
        p[3 * k]     = static_cast<uint8_t>(k + seed);
        p[3 * k + 1] = static_cast<uint8_t>(255 - k);
        p[3 * k + 2] = static_cast<uint8_t>(k * 7 + 3 + seed);
    }
    return p;
}

Palette shifted_down(const Palette& p) {
    Palette out{};
    for (int i = 0; i < 768; ++i) {
        out[i] = p[i] >> 2;
    }
    return out;
}

// What the DAC should hold when the first `entries` entries of `file` were
// written over `before`.
Palette dac_after(const Palette& before, const std::vector<uint8_t>& file_rgb) {
    Palette out = before;
    for (size_t i = 0; i < file_rgb.size(); ++i) {
        out[i] = file_rgb[i] >> 2;
    }
    return out;
}

class PictureTest : public ::testing::Test, public test::EditorFixture {
  protected:
    void SetUp() override {
        // A DAC of known contents to tell untouched entries from written ones,
        // a surface full of 0x77 to see that a load clears it, and a picture
        // size that a load without a header must keep.
        for (int i = 0; i < 768; ++i) {
            before[i] = static_cast<uint8_t>((i * 5 + 1) % 64);
        }
        ed.vga.load_palette(before.data());
        for (int p = 0; p < 4; ++p) {
            std::fill_n(ed.vga.plane(p), tessery::Vga::k_plane_bytes, uint8_t{0x77});
        }
        ed.import.picture_width  = 77;
        ed.import.picture_height = 55;
    }

    bool load(const std::string& name, const std::vector<uint8_t>& bytes) {
        test::write_file(dir / name, bytes);
        std::string n = name;
        return tessery::load_picture(ed, n);
    }

    void expect_surface(const std::function<int(int, int)>& expected) {
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 1024; ++x) {
                if (surface_at(ed, x, y) != expected(x, y)) {
                    ADD_FAILURE() << "surface (" << x << ", " << y << ") is "
                                  << int(surface_at(ed, x, y)) << ", expected " << expected(x, y);
                    return;
                }
            }
        }
    }

    void expect_size(int width, int height) {
        EXPECT_EQ(ed.import.picture_width, width);
        EXPECT_EQ(ed.import.picture_height, height);
    }

    Palette before{};
};

// ---------------------------------------------------------------- BMP

int bmp_pixel(int x, int y) {
    return (x * 7 + y * 11 + (x >> 5)) & 0xFF;
}

std::vector<uint8_t> bmp_rows(const std::function<int(int, int)>& pixel, int rows = 200) {
    Bytes b;
    for (int i = 0; i < rows; ++i) {
        for (int x = 0; x < 320; ++x) {
            b.u8(static_cast<uint8_t>(pixel(x, 199 - i)));
        }
    }
    return b.data;
}

// File header, 40-byte information header, 1024-byte palette (blue, green,
// red, reserved).
Bytes bmp_info_header(const Palette& rgb, int32_t width = 320, int32_t height = 200) {
    Bytes b;
    b.text("BM").u32(54 + 1024 + 64000).u16(0).u16(0).u32(54 + 1024);
    b.u32(40).i32(width).i32(height).u16(1).u16(8).u32(0).u32(64000).i32(2835).i32(2835);
    b.u32(256).u32(0);
    for (int k = 0; k < 256; ++k) {
        b.u8(rgb[3 * k + 2]).u8(rgb[3 * k + 1]).u8(rgb[3 * k]).u8(0xEE);
    }
    return b;
}

// File header, 12-byte core header, 768-byte palette (blue, green, red).
// `size_field` is the file size as the file header states it.
Bytes bmp_core_header(const Palette& rgb, uint32_t size_field, uint32_t header_length = 12) {
    Bytes b;
    b.text("BM").u32(size_field).u16(0).u16(0).u32(26 + 768);
    b.u32(header_length).u16(320).u16(200).u16(1).u16(8);
    for (int k = 0; k < 256; ++k) {
        b.u8(rgb[3 * k + 2]).u8(rgb[3 * k + 1]).u8(rgb[3 * k]);
    }
    return b;
}

TEST_F(PictureTest, BmpWithInformationHeaderLoadsUprightWithItsColours) {
    Palette rgb = file_palette(0);
    ASSERT_TRUE(load("wall.bmp", bmp_info_header(rgb).append(bmp_rows(bmp_pixel)).data));
    expect_size(320, 200);
    expect_surface([](int x, int y) { return x < 320 && y < 200 ? bmp_pixel(x, y) : 0; });
    EXPECT_EQ(dac_of(ed), shifted_down(rgb));
}

TEST_F(PictureTest, BmpWithCoreHeaderTakesA768BytePalette) {
    // The two ways a file with the 26-byte header is known: its first four
    // bytes 42 4D 5A 22, or a core header length of 12 (a header length of
    // 40 with those four bytes still means the short header).
    struct Case {
        const char* what;
        uint32_t size_field;
        uint32_t header_length;
    };
    for (Case c : {Case{"signature", 0x225A, 40}, Case{"header length", 64794, 12}}) {
        SCOPED_TRACE(c.what);
        Palette rgb = file_palette(9);
        ASSERT_TRUE(load(
            "core.bmp",
            bmp_core_header(rgb, c.size_field, c.header_length).append(bmp_rows(bmp_pixel)).data));
        expect_size(320, 200);
        expect_surface([](int x, int y) { return x < 320 && y < 200 ? bmp_pixel(x, y) : 0; });
        EXPECT_EQ(dac_of(ed), shifted_down(rgb));
    }
}

TEST_F(PictureTest, BmpOfAnotherSizeIsReadAs320By200AfterThePalette) {
    // A 16 by 8 picture: its 128 bytes become the start of surface row 199,
    // and the file ends there.
    Bytes b = bmp_info_header(file_palette(0), 16, 8);
    for (int i = 0; i < 128; ++i) {
        b.u8(static_cast<uint8_t>(i + 1));
    }
    ASSERT_TRUE(load("small.bmp", b.data));
    expect_size(320, 200);
    expect_surface([](int x, int y) { return y == 199 && x < 128 ? x + 1 : 0; });
}

TEST_F(PictureTest, BmpThatEndsEarlyKeepsWhatWasDrawn) {
    // 100 whole rows (the bottom half) and 5 bytes of the next.
    Bytes b = bmp_info_header(file_palette(0)).append(bmp_rows(bmp_pixel, 100));
    for (int x = 0; x < 5; ++x) {
        b.u8(static_cast<uint8_t>(bmp_pixel(x, 99)));
    }
    ASSERT_TRUE(load("cut.bmp", b.data));
    expect_surface([](int x, int y) {
        return (y >= 100 && y < 200 && x < 320) || (y == 99 && x < 5) ? bmp_pixel(x, y) : 0;
    });
}

TEST_F(PictureTest, BmpEndingInsideItsPaletteOrHeader) {
    // Cut inside the palette: the header was read, so the size is set, but
    // the partial palette is not taken and nothing is drawn.
    std::vector<uint8_t> whole = bmp_info_header(file_palette(0)).data;
    std::vector<uint8_t> in_palette(whole.begin(), whole.begin() + 54 + 500);
    ASSERT_TRUE(load("a.bmp", in_palette));
    expect_size(320, 200);
    EXPECT_EQ(dac_of(ed), before);
    expect_surface([](int, int) { return 0; });

    // Cut inside the header: no picture, the size stays.
    ed.import.picture_width  = 77;
    ed.import.picture_height = 55;
    std::vector<uint8_t> in_header(whole.begin(), whole.begin() + 40);
    EXPECT_FALSE(load("b.bmp", in_header));
    expect_size(77, 55);
    EXPECT_EQ(dac_of(ed), before);
}

// ---------------------------------------------------------------- PCX

// A 128-byte header with the size in the two resolution fields and a
// window that may say something else.
Bytes pcx_header(uint16_t width, uint16_t height, uint16_t xmax, uint16_t ymax) {
    Bytes b;
    b.u8(0x0A).u8(5).u8(1).u8(8).u16(0).u16(0).u16(xmax).u16(ymax).u16(width).u16(height);
    b.repeat(0, 48).u8(0).u8(1).u16(width).u16(1).repeat(0, 58);
    return b;
}

Bytes& pcx_palette(Bytes& b, const Palette& rgb) {
    b.u8(0x0C);
    for (uint8_t v : rgb) {
        b.u8(v);
    }
    return b;
}

// Runs of up to 63 over the whole pixel stream, ignoring rows; single
// bytes below 0xC0 are written alone.
std::vector<uint8_t> pcx_runs_across_rows(const std::vector<uint8_t>& stream) {
    Bytes b;
    size_t i = 0;
    while (i < stream.size()) {
        size_t n = 1;
        while (i + n < stream.size() && stream[i + n] == stream[i] && n < 63) {
            ++n;
        }
        if (n > 1 || stream[i] >= 0xC0) {
            b.u8(static_cast<uint8_t>(0xC0 + n));
        }
        b.u8(stream[i]);
        i += n;
    }
    return b.data;
}

TEST_F(PictureTest, PcxSizeComesFromTheResolutionFieldsAndRunsCrossRows) {
    // Runs of 37 pixels, which 320-pixel rows cut anywhere; the window says
    // 9 by 9.
    auto value = [](int x, int y) { return ((x + 320 * y) / 37) % 150 + 1; };
    std::vector<uint8_t> stream;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            stream.push_back(static_cast<uint8_t>(value(x, y)));
        }
    }
    Palette rgb = file_palette(4);
    Bytes b     = pcx_header(320, 200, 8, 8).append(pcx_runs_across_rows(stream));
    ASSERT_TRUE(load("runs.pcx", pcx_palette(b, rgb).data));
    expect_size(320, 200);
    expect_surface([&](int x, int y) { return x < 320 && y < 200 ? value(x, y) : 0; });
    EXPECT_EQ(dac_of(ed), shifted_down(rgb));
}

TEST_F(PictureTest, PcxRowsAndColumnsBeyondTheSurfaceAreDecodedButNotDrawn) {
    // 1030 by 300: columns 1024 to 1029 must not wrap into the next row, rows
    // 256 to 299 must not wrap onto the top, and the palette after them is
    // still found.
    auto value = [](int x, int y) { return (x * 3 + y * 50) % 191; };
    Bytes b    = pcx_header(1030, 300, 1029, 299);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 1030; ++x) {
            b.u8(static_cast<uint8_t>(value(x, y)));
        }
    }
    Palette rgb = file_palette(2);
    ASSERT_TRUE(load("big.pcx", pcx_palette(b, rgb).data));
    expect_size(1030, 300);
    expect_surface(value);
    EXPECT_EQ(dac_of(ed), shifted_down(rgb));
}

TEST_F(PictureTest, Pcx640By480IsDecoded640PixelsWide) {
    auto value = [](int x, int y) { return (x + y) % 97; };
    Bytes b    = pcx_header(640, 480, 0, 0);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            b.u8(static_cast<uint8_t>(value(x, y)));
        }
    }
    ASSERT_TRUE(load("vga.pcx", b.data));
    expect_size(640, 480);
    expect_surface([&](int x, int y) { return x < 640 ? value(x, y) : 0; });
}

TEST_F(PictureTest, PcxRunBytes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        std::vector<uint8_t> row; // the 6 pixels of the picture's only row
    };
    const Case cases[] = {
        {"0xC0 emits nothing and consumes its value",
         {0x05, 0xC0, 0x33, 0x06, 0xC4, 0x21},
         {5, 6, 0x21, 0x21, 0x21, 0x21}},
        {"a run of one",
         {0xC1, 0xC8, 0xC1, 0x02, 0x01, 0x02, 0xC2, 0xFF},
         {0xC8, 2, 1, 2, 0xFF, 0xFF}},
        {"single bytes up to 0xBF",
         {0x00, 0x3F, 0x40, 0x7F, 0x80, 0xBF},
         {0, 0x3F, 0x40, 0x7F, 0x80, 0xBF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Palette rgb = file_palette(1);
        Bytes b     = pcx_header(6, 1, 5, 0).append(c.data);
        ASSERT_TRUE(load("run.pcx", pcx_palette(b, rgb).data));
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(surface_at(ed, x, 0), c.row[x]) << "column " << x;
        }
        EXPECT_EQ(surface_at(ed, 6, 0), 0);
        EXPECT_EQ(dac_of(ed), shifted_down(rgb));
    }
}

TEST_F(PictureTest, PcxLastRunSpillsPastTheLastRowAndThePaletteFollowsIt) {
    // 3 by 2 and one run of 8: the last two pixels land in row 2.
    Palette rgb = file_palette(3);
    Bytes b     = pcx_header(3, 2, 2, 1).u8(0xC8).u8(0x07);
    ASSERT_TRUE(load("spill.pcx", pcx_palette(b, rgb).data));
    expect_surface([](int x, int y) { return (y < 2 && x < 3) || (y == 2 && x < 2) ? 7 : 0; });
    EXPECT_EQ(dac_of(ed), shifted_down(rgb));
}

TEST_F(PictureTest, PcxWithoutAWholePaletteKeepsTheHardwarePalette) {
    struct Case {
        const char* what;
        std::vector<uint8_t> trailer;
    };
    Bytes other;
    other.u8(0x0D).repeat(0x80, 768);
    Bytes cut;
    cut.u8(0x0C).repeat(0x80, 700);
    for (const Case& c : {Case{"no trailer", {}}, Case{"another marker", other.data},
                          Case{"palette cut short", cut.data}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load("np.pcx", pcx_header(2, 1, 1, 0).u8(9).u8(8).append(c.trailer).data));
        EXPECT_EQ(dac_of(ed), before);
        EXPECT_EQ(surface_at(ed, 0, 0), 9);
        EXPECT_EQ(surface_at(ed, 1, 0), 8);
    }
}

TEST_F(PictureTest, PcxThatEndsEarlyKeepsWhatWasDrawn) {
    // 4 by 4; one and a half rows, and a run byte whose value is missing.
    ASSERT_TRUE(
        load("cut.pcx", pcx_header(4, 4, 3, 3).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(0xC9).data));
    expect_size(4, 4);
    expect_surface([](int x, int y) {
        return y == 0 && x < 4 ? x + 1 : y == 1 && x < 2 ? x + 5 : 0;
    });
    EXPECT_EQ(dac_of(ed), before);
}

TEST_F(PictureTest, PcxShortHeaderIsNoPicture) {
    std::vector<uint8_t> header = pcx_header(4, 4, 3, 3).data;
    header.resize(100);
    EXPECT_FALSE(load("short.pcx", header));
    expect_size(77, 55);
}

TEST_F(PictureTest, PcxOfNoWidthHasNoImageData) {
    // The empty tile's capture: 0 by 0 with the palette right after the
    // header; a width of 0 with rows has no pixels either.
    for (uint16_t height : {0, 5}) {
        SCOPED_TRACE(height);
        Palette rgb = file_palette(height);
        Bytes b     = pcx_header(0, height, 0xFFFF, 0xFFFF);
        ASSERT_TRUE(load("empty.pcx", pcx_palette(b, rgb).data));
        expect_size(0, height);
        EXPECT_EQ(dac_of(ed), shifted_down(rgb));
        expect_surface([](int, int) { return 0; });
    }
}

// ---------------------------------------------------------------- GIF

// LZW codes packed least significant bit first.
class CodePacker {
  public:
    void put(int code, int width) {
        bits_ |= static_cast<uint32_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes.push_back(static_cast<uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    std::vector<uint8_t> finish() {
        if (count_ > 0) {
            bytes.push_back(static_cast<uint8_t>(bits_ & 0xFF));
        }
        count_ = 0;
        return bytes;
    }
    std::vector<uint8_t> bytes;

  private:
    uint32_t bits_ = 0;
    int count_     = 0;
};

std::vector<uint8_t> pack(const std::vector<std::pair<int, int>>& codes) {
    CodePacker p;
    for (auto [code, width] : codes) {
        p.put(code, width);
    }
    return p.finish();
}

struct Encoded {
    std::vector<uint8_t> bytes;
    bool table_filled = false;
};

// A plain GIF LZW encoder: a clear code first, the width grown when the
// next entry would not fit, an end code last. When the table is full it
// sends a clear code, or (clear_when_full false) goes on at width 12
// without adding entries.
Encoded lzw_encode(const std::vector<uint8_t>& pixels, int root_bits, bool clear_when_full) {
    const int clear = 1 << root_bits;
    const int end   = clear + 1;
    std::map<std::pair<int, int>, int> table;
    int next  = clear + 2;
    int width = root_bits + 1;
    Encoded result;
    CodePacker out;
    auto put = [&](int code) {
        out.put(code, width);
        if (next >= (1 << width) && width < 12) {
            ++width;
        }
    };
    out.put(clear, width);
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        int pixel = pixels[i];
        auto it   = table.find({prefix, pixel});
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[{prefix, pixel}] = next++;
        } else {
            result.table_filled = true;
            if (clear_when_full) {
                out.put(clear, width);
                table.clear();
                next  = clear + 2;
                width = root_bits + 1;
            }
        }
        prefix = pixel;
    }
    put(prefix);
    out.put(end, width);
    result.bytes = out.finish();
    return result;
}

std::vector<uint8_t> sub_blocks(const std::vector<uint8_t>& data, size_t block = 255) {
    Bytes b;
    for (size_t i = 0; i < data.size(); i += block) {
        size_t n = std::min(block, data.size() - i);
        b.u8(static_cast<uint8_t>(n));
        b.data.insert(b.data.end(), data.begin() + i, data.begin() + i + n);
    }
    b.u8(0);
    return b.data;
}

int table_size_bits(size_t entries) {
    int bits = 0;
    while ((2u << bits) < entries) {
        ++bits;
    }
    return bits;
}

struct Gif {
    uint16_t width  = 0;
    uint16_t height = 0;
    std::vector<uint8_t> global; // red, green, blue per entry; none when empty
    std::vector<uint8_t> local;
    bool interlace = false;
    uint8_t aspect = 0;
    std::vector<std::vector<uint8_t>> extensions;
    int min_code_size = 8;
    std::vector<uint8_t> data; // the packed codes
    size_t block = 255;

    std::vector<uint8_t> bytes() const {
        Bytes b;
        b.text("GIF89a").u16(width).u16(height);
        b.u8(global.empty() ? 0 : static_cast<uint8_t>(0xF0 | table_size_bits(global.size() / 3)));
        b.u8(0).u8(aspect).append(global);
        for (const auto& e : extensions) {
            b.append(e);
        }
        b.u8(0x2C).u16(3).u16(4).u16(width).u16(height);
        uint8_t packed = interlace ? 0x40 : 0;
        if (!local.empty()) {
            packed |= static_cast<uint8_t>(0x80 | table_size_bits(local.size() / 3));
        }
        b.u8(packed).append(local).u8(static_cast<uint8_t>(min_code_size));
        b.append(sub_blocks(data, block)).u8(0x3B);
        return b.data;
    }
};

std::vector<uint8_t> gif_table(int entries, int seed) {
    std::vector<uint8_t> t;
    for (int k = 0; k < entries; ++k) {
        t.push_back(static_cast<uint8_t>(k * 16 + seed));
        t.push_back(static_cast<uint8_t>(250 - k * 9 - seed));
        t.push_back(static_cast<uint8_t>(k * 40 + 3 * seed));
    }
    return t;
}

std::vector<uint8_t> comment_extension() {
    return Bytes().u8(0x21).u8(0xFE).u8(2).text("hi").u8(0).data;
}
std::vector<uint8_t> graphic_control_extension() {
    return Bytes().u8(0x21).u8(0xF9).u8(4).u8(1).u16(10).u8(0xFF).u8(0).data;
}

// A picture of distinct neighbours.
std::vector<uint8_t> gif_pixels(int width, int height, int colours) {
    std::vector<uint8_t> p;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.push_back(static_cast<uint8_t>((x * 3 + y * 5 + x * y) % colours));
        }
    }
    return p;
}

std::function<int(int, int)> picture_at(const std::vector<uint8_t>& pixels, int width, int height) {
    return [=](int x, int y) { return x < width && y < height ? pixels[y * width + x] : 0; };
}

TEST_F(PictureTest, GifWithExtensionsBeforeTheImageLoads) {
    Gif g;
    g.width         = 5;
    g.height        = 3;
    g.global        = gif_table(8, 0);
    g.extensions    = {comment_extension(), graphic_control_extension()};
    g.min_code_size = 3;
    auto pixels     = gif_pixels(5, 3, 8);
    g.data          = lzw_encode(pixels, 3, true).bytes;
    ASSERT_TRUE(load("ext.gif", g.bytes()));
    expect_size(5, 3);
    expect_surface(picture_at(pixels, 5, 3));
    EXPECT_EQ(dac_of(ed), dac_after(before, g.global));
}

TEST_F(PictureTest, GifLocalTableReplacesTheGlobalOne) {
    // The same size as the global table, and a different one (a 2-entry
    // global table and a 16-entry local table with 4-bit codes).
    struct Case {
        int global_entries;
        int local_entries;
    };
    for (Case c : {Case{16, 16}, Case{2, 16}}) {
        SCOPED_TRACE(c.global_entries);
        Gif g;
        g.width         = 9;
        g.height        = 4;
        g.global        = gif_table(c.global_entries, 1);
        g.local         = gif_table(c.local_entries, 5);
        g.min_code_size = 4;
        auto pixels     = gif_pixels(9, 4, 16);
        g.data          = lzw_encode(pixels, 4, true).bytes;
        ASSERT_TRUE(load("local.gif", g.bytes()));
        expect_surface(picture_at(pixels, 9, 4));
        EXPECT_EQ(dac_of(ed), dac_after(before, g.local));
    }
}

TEST_F(PictureTest, GifWithoutColourTablesLeavesThePalette) {
    Gif g;
    g.width         = 4;
    g.height        = 2;
    g.min_code_size = 2;
    auto pixels     = gif_pixels(4, 2, 4);
    g.data          = lzw_encode(pixels, 2, true).bytes;
    ASSERT_TRUE(load("bare.gif", g.bytes()));
    expect_surface(picture_at(pixels, 4, 2));
    EXPECT_EQ(dac_of(ed), before);
}

TEST_F(PictureTest, InterlacedGifIsDrawnWithItsRowsInStoredOrder) {
    Gif g;
    g.width                     = 2;
    g.height                    = 5;
    g.global                    = gif_table(16, 0);
    g.interlace                 = true;
    g.min_code_size             = 4;
    std::vector<uint8_t> stored = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    g.data                      = lzw_encode(stored, 4, true).bytes;
    ASSERT_TRUE(load("inter.gif", g.bytes()));
    expect_surface(picture_at(stored, 2, 5));
}

struct CodeCase {
    const char* what;
    int width;
    std::vector<std::pair<int, int>> codes; // code, bit width
    std::vector<uint8_t> row;               // what the decoder draws
};

TEST_F(PictureTest, GifLzwCodeSequences) {
    // 2-bit roots: clear 4, end 5, first entry 6; codes start 3 bits wide
    // and widen after the code that is read with entry 8 next.
    const CodeCase cases[] = {
        // 1, 2, "12", then 8 names the entry being completed ("121").
        {"repeated pattern",
         7,
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}, {5, 4}},
         {1, 2, 1, 2, 1, 2, 1}},
        {"one colour repeated", 6, {{4, 3}, {0, 3}, {6, 3}, {7, 3}, {5, 4}}, {0, 0, 0, 0, 0, 0}},
        // A clear code resets the width (it comes at 4 bits, the codes after
        // it at 3) and the table.
        {"clear code mid-stream",
         8,
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {4, 4}, {3, 3}, {3, 3}, {6, 3}, {5, 4}},
         {1, 2, 1, 2, 3, 3, 3, 3}},
        {"no clear code at the start", 3, {{2, 3}, {0, 3}, {6, 3}}, {2, 0, 2}},
        // Entry 7 was "21" before the clear; after it, it is not defined.
        {"entry from before a clear",
         8,
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {4, 4}, {3, 3}, {7, 3}, {3, 3}},
         {1, 2, 1, 2, 3, 0, 0, 0}},
        {"entry not yet defined", 4, {{4, 3}, {1, 3}, {7, 3}, {1, 3}}, {1, 0, 0, 0}},
        {"first code after a clear names an entry", 4, {{4, 3}, {6, 3}, {1, 3}}, {0, 0, 0, 0}},
        {"end code before the last pixel", 4, {{4, 3}, {1, 3}, {5, 3}, {2, 3}}, {1, 0, 0, 0}},
        // Sixteen bits exactly, so no padding bits follow the last code.
        {"data ends before the last pixel",
         6,
         {{4, 3}, {3, 3}, {2, 3}, {1, 3}, {3, 4}},
         {3, 2, 1, 3, 0, 0}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Gif g;
        g.width         = static_cast<uint16_t>(c.width);
        g.height        = 1;
        g.global        = gif_table(4, 2);
        g.min_code_size = 2;
        g.data          = pack(c.codes);
        ASSERT_TRUE(load("codes.gif", g.bytes()));
        for (int x = 0; x < c.width; ++x) {
            EXPECT_EQ(surface_at(ed, x, 0), c.row[x]) << "column " << x;
        }
        EXPECT_EQ(surface_at(ed, c.width, 0), 0);
        EXPECT_EQ(surface_at(ed, 0, 1), 0);
    }
}

TEST_F(PictureTest, GifTableThatFillsGoesOnAtWidth12) {
    // Noise makes many short strings, so the 4096 entries fill; one stream
    // sends a clear code then, the other goes on without one.
    std::vector<uint8_t> pixels;
    uint32_t state = 12345;
    for (int i = 0; i < 1000 * 20; ++i) {
        state = state * 1103515245u + 12345u;
        pixels.push_back(static_cast<uint8_t>((state >> 16) % 200));
    }
    for (bool clear_when_full : {true, false}) {
        SCOPED_TRACE(clear_when_full);
        Encoded e = lzw_encode(pixels, 8, clear_when_full);
        ASSERT_TRUE(e.table_filled);
        Gif g;
        g.width  = 1000;
        g.height = 20;
        g.global = gif_table(256, 0);
        g.data   = e.bytes;
        ASSERT_TRUE(load("noise.gif", g.bytes()));
        expect_surface(picture_at(pixels, 1000, 20));
    }
}

TEST_F(PictureTest, GifSubBlocksOfAnyLengthJoin) {
    auto pixels = gif_pixels(40, 7, 256);
    for (size_t block : {1, 2, 3, 254}) {
        SCOPED_TRACE(block);
        Gif g;
        g.width  = 40;
        g.height = 7;
        g.global = gif_table(256, 0);
        g.data   = lzw_encode(pixels, 8, true).bytes;
        g.block  = block;
        ASSERT_TRUE(load("blocks.gif", g.bytes()));
        expect_surface(picture_at(pixels, 40, 7));
    }
}

TEST_F(PictureTest, GifWiderThanTheSurfaceDrawsOnlyItsFirst1024Columns) {
    auto pixels = gif_pixels(1030, 3, 251);
    Gif g;
    g.width  = 1030;
    g.height = 3;
    g.global = gif_table(256, 0);
    g.data   = lzw_encode(pixels, 8, true).bytes;
    ASSERT_TRUE(load("wide.gif", g.bytes()));
    expect_size(1030, 3);
    expect_surface(picture_at(pixels, 1030, 3));
}

TEST_F(PictureTest, GifThatEndsEarlyKeepsWhatWasDrawn) {
    auto pixels = gif_pixels(60, 10, 256);
    Gif g;
    g.width                    = 60;
    g.height                   = 10;
    g.global                   = gif_table(256, 0);
    g.data                     = lzw_encode(pixels, 8, true).bytes;
    std::vector<uint8_t> bytes = g.bytes();
    bytes.resize(13 + 768 + 10 + 1 + 1 + 200);
    ASSERT_TRUE(load("cut.gif", bytes));
    expect_size(60, 10);
    // A run of correct pixels, then nothing.
    int correct = 0;
    while (correct < 600 && surface_at(ed, correct % 60, correct / 60) == pixels[correct]) {
        ++correct;
    }
    EXPECT_GT(correct, 100);
    for (int i = correct; i < 600; ++i) {
        ASSERT_EQ(surface_at(ed, i % 60, i / 60), 0) << "pixel " << i;
    }
    EXPECT_EQ(dac_of(ed), dac_after(before, g.global));
}

TEST_F(PictureTest, GifsThatAreRefused) {
    // Nothing is drawn, the hardware palette and the picture size stay.
    auto pixels = gif_pixels(4, 4, 4);
    auto good   = [&] {
        Gif g;
        g.width         = 4;
        g.height        = 4;
        g.global        = gif_table(4, 0);
        g.min_code_size = 2;
        g.data          = lzw_encode(pixels, 2, true).bytes;
        return g;
    };
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
    };
    const Case cases[] = {
        {"not GIF",
         [&] {
             auto b = good().bytes();
             b[0]   = 'J';
             return b;
         }},
        {"aspect byte set",
         [&] {
             auto g   = good();
             g.aspect = 49;
             return g.bytes();
         }},
        {"minimum code size 0",
         [&] {
             auto g          = good();
             g.min_code_size = 0;
             return g.bytes();
         }},
        {"minimum code size 9",
         [&] {
             auto g          = good();
             g.min_code_size = 9;
             return g.bytes();
         }},
        {"minimum code size 12",
         [&] {
             auto g          = good();
             g.min_code_size = 12;
             return g.bytes();
         }},
        {"trailer before any image",
         [&] {
             auto g       = good();
             g.extensions = {comment_extension(), {0x3B}};
             return g.bytes();
         }},
        {"ends in an extension",
         [&] {
             auto b = good().bytes();
             b.resize(13 + 12);
             return Bytes().append(b).u8(0x21).u8(0xFE).u8(9).text("abc").data;
         }},
        {"ends in the screen descriptor",
         [&] {
             auto b = good().bytes();
             b.resize(12);
             return b;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int p = 0; p < 4; ++p) {
            std::fill_n(ed.vga.plane(p), tessery::Vga::k_plane_bytes, uint8_t{0x77});
        }
        EXPECT_FALSE(load("refused.gif", c.bytes()));
        expect_size(77, 55);
        EXPECT_EQ(dac_of(ed), before);
        expect_surface([](int, int) { return 0; });
    }
}

TEST_F(PictureTest, GifNameGetsGifAppendedWhenItHasNone) {
    Gif g;
    g.width         = 2;
    g.height        = 1;
    g.global        = gif_table(4, 0);
    g.min_code_size = 2;
    g.data          = lzw_encode({3, 1}, 2, true).bytes;
    test::write_file(dir / "frame.g.gif", g.bytes());
    test::write_file(dir / "SHOT.GIF", g.bytes());

    std::string name = "frame.g";
    EXPECT_TRUE(tessery::load_picture(ed, name));
    EXPECT_EQ(name, "frame.g.gif");
    EXPECT_EQ(surface_at(ed, 0, 0), 3);

    // ".gif" in any case counts; the name opens without regard to case.
    for (std::string as : {"shot.gif", "Shot.Gif", "SHOT.GIF"}) {
        std::string n = as;
        EXPECT_TRUE(tessery::load_picture(ed, n)) << as;
        EXPECT_EQ(n, as);
    }
}

TEST_F(PictureTest, ReadersTakeBytesFromMemoryToo) {
    // The fuzz harnesses feed the readers this way.
    auto pixels = gif_pixels(6, 2, 4);
    Gif g;
    g.width                    = 6;
    g.height                   = 2;
    g.global                   = gif_table(4, 0);
    g.min_code_size            = 2;
    g.data                     = lzw_encode(pixels, 2, true).bytes;
    std::vector<uint8_t> bytes = g.bytes();
    tessery::MemoryFile file(bytes);
    ASSERT_TRUE(tessery::read_gif(ed, file));
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(surface_at(ed, i % 6, i / 6), pixels[i]);
    }
}

// ---------------------------------------------------------------- load picture

TEST_F(PictureTest, ReaderIsChosenByTheLetterAfterTheLastDot) {
    std::filesystem::create_directories(dir / "old.pcx");
    const std::vector<uint8_t> pcx = pcx_header(1, 1, 0, 0).u8(0x2A).data;
    struct Case {
        const char* name;
        bool read;
    };
    const Case cases[] = {
        {"one.pcx", true},      {"TWO.PCX", true}, {"three.Pcx", true},
        {"x.y.pcx", true},      {"four.p", true},  {"old.pcx/five", false},
        {"six.pcx.txt", false}, {"seven", false},  {"eight.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int p = 0; p < 4; ++p) {
            std::fill_n(ed.vga.plane(p), tessery::Vga::k_plane_bytes, uint8_t{0x77});
        }
        EXPECT_EQ(load(c.name, pcx), c.read);
        EXPECT_EQ(surface_at(ed, 0, 0), c.read ? 0x2A : 0);
        EXPECT_EQ(surface_at(ed, 1, 0), 0);
    }
}

TEST_F(PictureTest, FailedLoadClearsTheSurfaceAndKeepsTheSize) {
    std::filesystem::create_directories(dir / "folder.gif");
    for (std::string name : {"missing.bmp", "folder.gif"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(tessery::load_picture(ed, name));
        expect_surface([](int, int) { return 0; });
        expect_size(77, 55);
        EXPECT_EQ(ed.import.picture_palette, before);
    }
}

TEST_F(PictureTest, LoadReadsThePicturePaletteBackAndMapsItsColours) {
    // The editor's palette: well separated colours. The picture's colour c
    // is the editor's colour 7c mod 255, so the map is that permutation.
    Palette editor{};
    for (int k = 0; k < 256; ++k) {
        editor[3 * k]     = static_cast<uint8_t>(k % 8 * 8 + 3);
        editor[3 * k + 1] = static_cast<uint8_t>(k / 8 % 8 * 8 + 2);
        editor[3 * k + 2] = static_cast<uint8_t>(k / 64 * 16 + 5);
    }
    ed.palette.rgb = editor;
    Palette rgb{};
    auto source = [](int c) { return c == 255 ? 255 : c * 7 % 255; };
    for (int c = 0; c < 256; ++c) {
        for (int i = 0; i < 3; ++i) {
            rgb[3 * c + i] = static_cast<uint8_t>(editor[3 * source(c) + i] << 2 | 3);
        }
    }
    Bytes b = pcx_header(1, 1, 0, 0).u8(0x05);
    ASSERT_TRUE(load("map.pcx", pcx_palette(b, rgb).data));
    EXPECT_EQ(ed.import.picture_palette, shifted_down(rgb));
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(ed.import.colour_map[c], source(c)) << "colour " << c;
    }
}

TEST_F(PictureTest, WriteProtectedPictureLoads) {
    Bytes b = pcx_header(1, 1, 0, 0).u8(0x11);
    test::write_file(dir / "locked.pcx", b.data);
    std::filesystem::permissions(dir / "locked.pcx", std::filesystem::perms::owner_read);
    std::string name = "locked.pcx";
    EXPECT_TRUE(tessery::load_picture(ed, name));
    EXPECT_EQ(surface_at(ed, 0, 0), 0x11);
}

// ---------------------------------------------------------------- ImageMagick

constexpr const char* k_convert = "/usr/bin/convert";

// A picture whose 256 colours all differ in their top six bits, as a PPM,
// and the colour number a decoder must give each pixel through its DAC.
struct Source {
    int width;
    int height;
    int colours;
    std::vector<std::array<uint8_t, 3>> rgb; // per pixel, 8-bit

    static std::array<uint8_t, 3> colour(int i) {
        return {static_cast<uint8_t>((i & 63) << 2), static_cast<uint8_t>((i >> 6) << 4 | 8),
                static_cast<uint8_t>(((255 - i) & 63) << 2)};
    }

    Source(int w, int h, int n) : width(w), height(h), colours(n) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                rgb.push_back(colour((x * 5 + y * 3 + x / 7) % n));
            }
        }
    }

    void write_ppm(const std::filesystem::path& path) const {
        Bytes b;
        b.text("P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n");
        for (auto c : rgb) {
            b.u8(c[0]).u8(c[1]).u8(c[2]);
        }
        test::write_file(path, b.data);
    }
};

TEST_F(PictureTest, PicturesWrittenByImageMagickDecodePixelForPixel) {
    if (!std::filesystem::exists(k_convert)) {
        GTEST_SKIP() << "ImageMagick is not installed";
    }
    struct Case {
        const char* file;
        const char* options;
        Source source;
    };
    const Case cases[] = {
        {"info.bmp", "-type Palette -compress None BMP3:", Source(320, 200, 256)},
        {"core.bmp", "-type Palette BMP2:", Source(320, 200, 256)},
        {"big.pcx",
         "-type Palette -density 400x260 -units PixelsPerInch PCX:", Source(400, 260, 256)},
        {"full.gif", "GIF:", Source(300, 200, 256)},
        {"sixteen.gif", "GIF:", Source(33, 17, 16)},
        {"two.gif", "GIF:", Source(41, 9, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        c.source.write_ppm(dir / "source.ppm");
        std::string command = std::string(k_convert) + " '" + (dir / "source.ppm").string() + "' " +
                              c.options + "'" + (dir / c.file).string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string name = c.file;
        ASSERT_TRUE(tessery::load_picture(ed, name));
        const Source& s = c.source;
        expect_size(s.width, s.height);
        Palette dac = dac_of(ed);
        int wrong   = 0;
        for (int y = 0; y < std::min(s.height, 256); ++y) {
            for (int x = 0; x < s.width; ++x) {
                uint8_t v = surface_at(ed, x, y);
                auto want = s.rgb[y * s.width + x];
                for (int i = 0; i < 3; ++i) {
                    if (dac[3 * v + i] != want[i] >> 2 && ++wrong < 5) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") colour " << int(v);
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// ---------------------------------------------------------------- colour map

Palette distinct_palette() {
    Palette p{};
    for (int k = 0; k < 256; ++k) {
        p[3 * k]     = static_cast<uint8_t>(k % 8 * 7 + 4);
        p[3 * k + 1] = static_cast<uint8_t>(k / 8 % 8 * 7 + 4);
        p[3 * k + 2] = static_cast<uint8_t>(k / 64 * 14 + 4);
    }
    return p;
}

std::array<uint8_t, 256> colour_map(const Palette& palette, const Palette& picture) {
    std::array<uint8_t, 256> map{};
    tessery::compute_colour_map(palette.data(), picture.data(), map.data());
    return map;
}

TEST(ColourMap, IdenticalPaletteMapsEveryColourToItself) {
    Palette p = distinct_palette();
    auto map  = colour_map(p, p);
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(map[c], c);
    }
}

TEST(ColourMap, DuplicateColoursMapToTheLowerIndex) {
    Palette p = distinct_palette();
    // Colours 40 and 200 repeat colour 10; 255 repeats colour 3.
    for (int i = 0; i < 3; ++i) {
        p[3 * 40 + i]  = p[3 * 10 + i];
        p[3 * 200 + i] = p[3 * 10 + i];
        p[3 * 255 + i] = p[3 * 3 + i];
    }
    auto map = colour_map(p, p);
    EXPECT_EQ(map[10], 10);
    EXPECT_EQ(map[40], 10);
    EXPECT_EQ(map[200], 10);
    EXPECT_EQ(map[3], 3);
    EXPECT_EQ(map[255], 255);
    EXPECT_EQ(map[41], 41);
}

TEST(ColourMap, BrighterPictureMapsAsThePaletteItself) {
    // Every component 4 brighter: the offset is -4 and the map is the
    // identity, where without it colours would land on their brighter
    // neighbours.
    Palette p        = distinct_palette();
    Palette brighter = p;
    for (auto& v : brighter) {
        v = static_cast<uint8_t>(v + 4);
    }
    auto map = colour_map(p, brighter);
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(map[c], c);
    }
}

TEST(ColourMap, BrightnessOffsetTruncatesTowardZero) {
    // Palette: greys 0 to 63 in entries 0 to 63. The picture has the same
    // greys and 1000 more in all (in entries 200 to 205): the offset is
    // -1000 / 768 = -1 (not -2), so grey 20 maps to entry 19.
    Palette palette{};
    for (int k = 0; k < 64; ++k) {
        palette[3 * k] = palette[3 * k + 1] = palette[3 * k + 2] = static_cast<uint8_t>(k);
    }
    Palette picture = palette;
    int extra       = 1000;
    for (int i = 600; extra > 0; ++i) {
        picture[i] = static_cast<uint8_t>(std::min(extra, 63));
        extra -= picture[i];
    }
    auto map = colour_map(palette, picture);
    EXPECT_EQ(map[20], 19);
    EXPECT_EQ(map[1], 0);
    // The other way round the offset is +1.
    auto back = colour_map(picture, palette);
    EXPECT_EQ(back[20], 21);
}

TEST(ColourMap, ColoursFurtherThanTheStartingDistanceMapToZero) {
    // Entry 5 is the nearest to white, but at 30*62^2 + 59*62^2 + 11*62^2 it
    // is no nearer than the starting distance of 65536.
    Palette palette{};
    palette[15] = palette[16] = palette[17] = 1;
    Palette picture{};
    picture[30] = picture[31] = picture[32] = 63;
    auto map                                = colour_map(palette, picture);
    EXPECT_EQ(map[10], 0);
    // Distance 30 * 46^2 + 59 * 0 + 11 * 0 = 63480 is below it.
    Palette near{};
    near[15] = 17;
    Palette red{};
    red[30] = 63;
    EXPECT_EQ(colour_map(near, red)[10], 5);
}

TEST(ColourMap, Entry255IsACandidateAndAlwaysMapsToItself) {
    Palette palette = distinct_palette();
    Palette picture = distinct_palette();
    // Only palette entry 255 holds picture colour 7's colour, and picture
    // colour 255 is a colour found at palette entry 0.
    for (int i = 0; i < 3; ++i) {
        palette[3 * 255 + i] = 62;
        picture[3 * 7 + i]   = 62;
        picture[3 * 255 + i] = palette[i];
    }
    auto map = colour_map(palette, picture);
    EXPECT_EQ(map[7], 255);
    EXPECT_EQ(map[255], 255);
}

TEST(ColourMap, WeightsAreThirtyFiftyNineEleven) {
    // Picture colour 1 is 10 steps of red from entry 2 (30 * 100 = 3000), 7
    // steps of green from entry 3 (59 * 49 = 2891) and 15 steps of blue from
    // entry 4 (11 * 225 = 2475).
    Palette palette{};
    auto set = [](Palette& p, int k, int r, int g, int b) {
        p[3 * k]     = static_cast<uint8_t>(r);
        p[3 * k + 1] = static_cast<uint8_t>(g);
        p[3 * k + 2] = static_cast<uint8_t>(b);
    };
    set(palette, 2, 40, 30, 30);
    set(palette, 3, 30, 37, 30);
    set(palette, 4, 30, 30, 45);
    Palette picture{};
    set(picture, 1, 30, 30, 30);
    EXPECT_EQ(colour_map(palette, picture)[1], 4);
    set(palette, 4, 30, 30, 48);
    EXPECT_EQ(colour_map(palette, picture)[1], 3);
    set(palette, 3, 30, 38, 30);
    EXPECT_EQ(colour_map(palette, picture)[1], 2);
}

} // namespace
