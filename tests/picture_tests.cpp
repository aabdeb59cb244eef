// Loading pictures onto the picture surface and into the hardware palette,
// and the colour map. The decoders' details are tested on bytes in
// bmp_tests.cpp, pcx_tests.cpp and gif_tests.cpp; here the files go through
// the disk and the surface, the palette and the picture kept for the grab
// are checked. Fixtures are built byte by byte from the file formats
// (picture_files.h); a second set comes from ImageMagick's encoder.

#include "editor_fixture.h"
#include "import/picture.h"
#include "picture_files.h"
#include "platform/headless_platform.h"
#include "png_files.h"
#include "support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace picture_files;
using tessery::Editor;
using tessery::HeadlessPlatform;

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

// What the DAC should hold when the entries of `file_rgb` (8-bit red, green,
// blue) were written over `before`.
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
        ed.import.picture.width  = 77;
        ed.import.picture.height = 55;
    }

    bool load(const std::string& name, const std::vector<uint8_t>& bytes) {
        test::write_file(dir / name, bytes);
        std::string n = name;
        return tessery::load_picture(ed, n);
    }

    // The planes hold `expected`, and the picture kept for the grab says
    // the same at every pixel.
    void expect_surface(const std::function<int(int, int)>& expected) {
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 1024; ++x) {
                if (surface_at(ed, x, y) != expected(x, y)) {
                    ADD_FAILURE() << "surface (" << x << ", " << y << ") is "
                                  << int(surface_at(ed, x, y)) << ", expected " << expected(x, y);
                    return;
                }
                if (tessery::surface_pixel(ed, x, y) != expected(x, y)) {
                    ADD_FAILURE() << "kept picture (" << x << ", " << y << ") is "
                                  << int(tessery::surface_pixel(ed, x, y)) << ", expected "
                                  << expected(x, y);
                    return;
                }
            }
        }
    }

    void expect_size(int width, int height) {
        EXPECT_EQ(ed.import.picture.width, width);
        EXPECT_EQ(ed.import.picture.height, height);
    }

    Palette before{};
};

// ---------------------------------------------------------------- BMP

TEST_F(PictureTest, BmpWithInformationHeaderLoadsUprightWithItsColours) {
    Palette rgb = file_palette(0);
    ASSERT_TRUE(load("wall.bmp", bmp_info_header(rgb).append(bmp_rows(bmp_pixel)).data));
    expect_size(320, 200);
    expect_surface([](int x, int y) { return x < 320 && y < 200 ? bmp_pixel(x, y) : 0; });
    EXPECT_EQ(dac_of(ed), shifted_down(rgb));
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
    ed.import.picture.width  = 77;
    ed.import.picture.height = 55;
    std::vector<uint8_t> in_header(whole.begin(), whole.begin() + 40);
    EXPECT_FALSE(load("b.bmp", in_header));
    expect_size(77, 55);
    EXPECT_EQ(dac_of(ed), before);
}

// ---------------------------------------------------------------- PCX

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

TEST_F(PictureTest, GifsThatAreRefused) {
    // Nothing is drawn, the hardware palette and the picture size stay.
    for (const RefusedFile& c : refused_gifs()) {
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

// The surface as a pixel-by-pixel drawing gives it, for pictures of every
// width the drawing tells apart: fewer than 16 groups of four, a whole number
// of 16 groups and more, a last group short of pixels, and the widest; of
// fewer rows than the surface and of all of them.
TEST_F(PictureTest, EveryWidthIsDrawnAsPixelByPixel) {
    std::mt19937 random(99);
    for (const int width : {1, 3, 4, 17, 63, 64, 65, 67, 100, 255, 256, 399, 400, 1021, 1024}) {
        for (const int height : {1, 37, 256}) {
            SCOPED_TRACE(std::to_string(width) + " by " + std::to_string(height));
            for (int p = 0; p < 4; ++p) {
                std::fill_n(ed.vga.plane(p), tessery::Vga::k_plane_bytes, uint8_t{0x77});
            }
            tessery::Picture picture;
            picture.width        = width;
            picture.height       = height;
            picture.shown_width  = width;
            picture.shown_height = height;
            picture.pixels.resize(static_cast<size_t>(width) * height);
            for (uint8_t& pixel : picture.pixels) {
                pixel = static_cast<uint8_t>(1 + random() % 255);
            }
            const auto expected = [&](int x, int y) {
                return x < width && y < height ? picture.pixels[static_cast<size_t>(y) * width + x]
                                               : uint8_t{0};
            };
            // As this processor draws it, and as one without AVX2 does.
            tessery::show_picture(ed, picture);
            expect_surface(expected);
            for (int p = 0; p < 4; ++p) {
                std::fill_n(ed.vga.plane(p), tessery::Vga::k_plane_bytes, uint8_t{0x77});
            }
            tessery::picture_drawing::draw_without_avx2(ed.vga, picture);
            expect_surface(expected);
        }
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

TEST_F(PictureTest, DecodedPictureIsKeptForTheGrab) {
    // A 5 by 3 PCX: the picture kept holds its size, pixels and colours; a
    // load that decodes nothing after it keeps only the size.
    Palette rgb = file_palette(7);
    Bytes b     = pcx_header(5, 3, 4, 2);
    for (int i = 0; i < 15; ++i) {
        b.u8(static_cast<uint8_t>(10 + i));
    }
    ASSERT_TRUE(load("kept.pcx", pcx_palette(b, rgb).data));
    const tessery::Picture& kept = ed.import.picture;
    EXPECT_EQ(kept.width, 5);
    EXPECT_EQ(kept.height, 3);
    EXPECT_EQ(kept.shown_width, 5);
    EXPECT_EQ(kept.shown_height, 3);
    std::vector<uint8_t> want;
    for (int i = 0; i < 15; ++i) {
        want.push_back(static_cast<uint8_t>(10 + i));
    }
    EXPECT_EQ(kept.pixels, want);
    EXPECT_EQ(kept.defined_entries, 256);
    EXPECT_EQ(defined_palette(kept), shifted_down(rgb));
    EXPECT_TRUE(kept.complete);

    EXPECT_FALSE(load("nothing.gif", {'n', 'o'}));
    EXPECT_EQ(kept.width, 5);
    EXPECT_EQ(kept.height, 3);
    EXPECT_TRUE(kept.pixels.empty());
    EXPECT_EQ(kept.defined_entries, 0);
    expect_surface([](int, int) { return 0; });
}

TEST_F(PictureTest, LoadLeavesAllFourPlanesEnabled) {
    ed.vga.set_plane_mask(0x02);
    ASSERT_TRUE(load("one.pcx", pcx_header(1, 1, 0, 0).u8(0x2A).data));
    EXPECT_EQ(ed.vga.sequencer(tessery::vga_reg::k_map_mask), 0x0F);
    ed.vga.set_plane_mask(0x04);
    EXPECT_FALSE(load("none.txt", {1}));
    EXPECT_EQ(ed.vga.sequencer(tessery::vga_reg::k_map_mask), 0x0F);
}

TEST_F(PictureTest, LargestPictureSizeIsDrawnCutToTheSurface) {
    // A GIF of 65535 by 65535 whose data ends after its first 7 pixels.
    Gif g;
    g.width         = 65535;
    g.height        = 65535;
    g.global        = gif_table(4, 3);
    g.min_code_size = 2;
    g.data          = pack({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}});
    ASSERT_TRUE(load("huge.gif", g.bytes()));
    expect_size(65535, 65535);
    const std::vector<uint8_t> row = {1, 2, 1, 2, 1, 2, 1};
    expect_surface([&](int x, int y) { return y == 0 && x < 7 ? row[x] : 0; });
    EXPECT_EQ(dac_of(ed), dac_after(before, g.global));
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

// ---------------------------------------------------------------- PNG

// PNG files written by ImageMagick (png_files.h) through the disk and the
// surface. The decoder's details are in png_tests.cpp.
class PngPictureTest : public PictureTest {
  protected:
    void SetUp() override {
        if (!png_files::have_convert()) {
            GTEST_SKIP() << "ImageMagick is not installed";
        }
        PictureTest::SetUp();
    }

    // A 4-bit indexed PNG of 16 colours whose six top bits all differ.
    std::vector<uint8_t> indexed_png() {
        const png_files::Raster source(13, 11, 3, 255, [](int x, int y) {
            const auto c = Source::colour((x * 5 + y * 3) % 16 * 9);
            return png_files::Raster::Samples{c[0], c[1], c[2], 0};
        });
        return png_files::encode(
            dir.path(), source,
            "-define png:exclude-chunk=bKGD -define png:bit-depth=4 -define png:color-type=3 PNG:");
    }
};

TEST_F(PngPictureTest, PngIsReadAsPngWhateverItsName) {
    // "p" means PCX and "b" BMP, "g" GIF (whose name would get ".gif"
    // appended), and other letters or none mean no picture: the signature
    // decides first, and the name stays as it was.
    const std::vector<uint8_t> png = indexed_png();
    const png_files::Chunks chunks = png_files::chunks_of(png);
    ASSERT_EQ(chunks.plte.size(), 16u);
    std::vector<uint8_t> plte;
    for (const auto& entry : chunks.plte) {
        plte.insert(plte.end(), entry.begin(), entry.end());
    }
    for (const char* name :
         {"wall.png", "WALL.PNG", "wall.pcx", "wall.bmp", "frame.g", "title.xyz", "plain"}) {
        SCOPED_TRACE(name);
        ed.vga.load_palette(before.data());
        std::string n = name;
        test::write_file(dir / n, png);
        ASSERT_TRUE(tessery::load_picture(ed, n));
        EXPECT_EQ(n, name);
        expect_size(13, 11);
        EXPECT_TRUE(ed.import.picture.complete);
        EXPECT_EQ(dac_of(ed), dac_after(before, plte));
        Palette dac = dac_of(ed);
        expect_surface([&](int x, int y) {
            if (x >= 13 || y >= 11) {
                return 0;
            }
            // The index whose colour is the source pixel's.
            const auto want = Source::colour((x * 5 + y * 3) % 16 * 9);
            for (int k = 0; k < 16; ++k) {
                if (dac[3 * k] == want[0] >> 2 && dac[3 * k + 1] == want[1] >> 2 &&
                    dac[3 * k + 2] == want[2] >> 2) {
                    return k;
                }
            }
            return -1;
        });
    }
}

TEST_F(PngPictureTest, PngNameWithoutTheSignatureIsNoPicture) {
    // A PCX under a ".png" name is taken for a damaged PNG, not read as the
    // "p" would have it; other names with "p" still read it as PCX.
    const std::vector<uint8_t> pcx = pcx_header(1, 1, 0, 0).u8(0x2A).data;
    for (const char* name : {"shot.png", "SHOT.Png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(load(name, pcx));
        expect_size(77, 55);
        expect_surface([](int, int) { return 0; });
    }
    for (const char* name : {"shot.pn", "shot.pngx", "shot.png.pcx"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(load(name, pcx));
        EXPECT_EQ(surface_at(ed, 0, 0), 0x2A);
    }
}

TEST_F(PngPictureTest, TruecolourPngIsDrawnInThePalettesOwnIndices) {
    // The editor's palette repeats entries 1 to 7 at 248 to 254: searching
    // the palette for its own colours would map those to 1 to 7, yet the
    // map is the identity, so a grab copies the matched indices unchanged,
    // and the picture's palette is the editor's.
    const auto editor = png_files::matching_palette();
    ed.palette.rgb    = editor;
    auto component    = [](int x, int y, int i) { return (x * 29 + y * 53 + i * 97) % 256; };
    const png_files::Raster source(31, 7, 4, 255, [&](int x, int y) {
        return png_files::Raster::Samples{
            static_cast<uint16_t>(component(x, y, 0)), static_cast<uint16_t>(component(x, y, 1)),
            static_cast<uint16_t>(component(x, y, 2)), static_cast<uint16_t>(x == 3 ? 0 : 255)};
    });
    std::vector<uint8_t> png = png_files::encode(dir.path(), source, "PNG32:");
    ASSERT_EQ(png_files::chunks_of(png).colour_type, 6);
    ASSERT_TRUE(load("photo.png", png));
    EXPECT_TRUE(ed.import.picture.palette_indices);
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(ed.import.colour_map[c], c) << "colour " << c;
    }
    EXPECT_EQ(dac_of(ed), editor);
    EXPECT_EQ(ed.import.picture_palette, editor);
    expect_surface([&](int x, int y) {
        if (x >= 31 || y >= 7) {
            return 0;
        }
        if (x == 3) {
            return 255;
        }
        return png_files::nearest_in(editor, component(x, y, 0) >> 2, component(x, y, 1) >> 2,
                                     component(x, y, 2) >> 2);
    });

    // An indexed picture loaded next is mapped through its colours again.
    ASSERT_TRUE(load("wall.pcx", indexed_png()));
    EXPECT_FALSE(ed.import.picture.palette_indices);
    std::array<uint8_t, 256> map{};
    tessery::compute_colour_map(editor.data(), ed.import.picture_palette.data(), map.data());
    EXPECT_EQ(ed.import.colour_map, map);
}

TEST_F(PngPictureTest, CutPngLoadsWhatCameBeforeTheCut) {
    std::vector<uint8_t> png  = indexed_png();
    const png_files::Chunks c = png_files::chunks_of(png);
    png.resize(c.first_idat + 8 + 4);
    ASSERT_TRUE(load("cut.png", png));
    expect_size(13, 11);
    EXPECT_FALSE(ed.import.picture.complete);
    expect_surface([](int, int) { return 0; });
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

// The map worked out the long way: every entry scored, the first of the
// smallest score below 65,536 taken.
std::array<uint8_t, 256> reference_colour_map(const Palette& palette, const Palette& picture) {
    int palette_sum = 0;
    int picture_sum = 0;
    for (int i = 0; i < 768; ++i) {
        palette_sum += palette[i];
        picture_sum += picture[i];
    }
    const int offset = (palette_sum - picture_sum) / 768;
    std::array<uint8_t, 256> map{};
    for (int c = 0; c < 255; ++c) {
        int64_t best = 65536;
        for (int k = 0; k < 256; ++k) {
            const int64_t dr = picture[3 * c] + offset - palette[3 * k];
            const int64_t dg = picture[3 * c + 1] + offset - palette[3 * k + 1];
            const int64_t db = picture[3 * c + 2] + offset - palette[3 * k + 2];
            const int64_t d  = 30 * dr * dr + 59 * dg * dg + 11 * db * db;
            if (d < best) {
                best   = d;
                map[c] = static_cast<uint8_t>(k);
            }
        }
    }
    map[255] = 255;
    return map;
}

// Random palettes against random pictures: 6-bit and 8-bit palette files,
// palettes of one or two greens (the search by green can leave nothing
// out), few distinct colours (many equal scores), and pictures far from the
// palette (most colours beyond the starting distance).
TEST(ColourMap, AgreesWithTheLongWayOnRandomPalettes) {
    struct Case {
        const char* name;
        int palette_limit;  // palette components from 0 to this - 1
        int palette_greens; // green components from so many values, 0: any
        int picture_limit;  // picture components from 0 to this - 1
        int picture_floor;  // added to every picture component
    };
    const Case cases[] = {
        {"6-bit", 64, 0, 64, 0},     {"8-bit palette", 256, 0, 64, 0},
        {"one green", 64, 1, 64, 0}, {"two greens", 256, 2, 64, 0},
        {"few colours", 3, 0, 3, 0}, {"far apart", 8, 0, 8, 55},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            std::mt19937 engine(seed);
            Palette palette{};
            Palette picture{};
            for (int i = 0; i < 768; ++i) {
                const bool green = i % 3 == 1;
                palette[i]       = static_cast<uint8_t>(green && c.palette_greens > 0
                                                            ? engine() % c.palette_greens * 50
                                                            : engine() % c.palette_limit);
                picture[i] = static_cast<uint8_t>(engine() % c.picture_limit + c.picture_floor);
            }
            EXPECT_EQ(colour_map(palette, picture), reference_colour_map(palette, picture))
                << c.name << ", seed " << seed;
        }
    }
}

// The memo answers for the palettes it is given now: each call below
// changes a single component of one palette from the call before, at
// either end or in the middle.
TEST(ColourMap, MemoFollowsEveryChangeOfEitherPalette) {
    tessery::ColourMapMemo memo;
    // The picture's colours are the palette's own, each mapped to itself, so
    // that moving one component of either moves that colour's entry.
    const Palette palette = distinct_palette();
    const Palette picture = palette;
    const auto expect_map = [&](const Palette& p, const Palette& q, const char* what, int at) {
        const std::array<uint8_t, 256> expected = colour_map(p, q);
        EXPECT_EQ(memo.map(p, q), expected) << what << " byte " << at;
    };
    expect_map(palette, picture, "first", 0);
    for (int at : {0, 385, 764}) {
        Palette changed = palette;
        changed[at] ^= 0x21;
        ASSERT_NE(colour_map(changed, picture), colour_map(palette, picture)) << at;
        expect_map(changed, picture, "palette", at);
        expect_map(palette, picture, "palette back", at);

        changed = picture;
        changed[at] ^= 0x21;
        ASSERT_NE(colour_map(palette, changed), colour_map(palette, picture)) << at;
        expect_map(palette, changed, "picture", at);
        expect_map(palette, picture, "picture back", at);
    }
}

} // namespace
