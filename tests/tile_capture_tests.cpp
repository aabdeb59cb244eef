// Saving the edited tile as the next captNNNN.pcx: the file byte for byte,
// the numbering, the refusals, and reading the file back.

#include "archive_builder.h"
#include "editor_fixture.h"
#include "import/picture.h"
#include "import/tile_capture.h"
#include "platform/headless_platform.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "status_line.h"
#include "support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using tessery::Editor;
using tessery::HeadlessPlatform;
using test::Bytes;

using Palette = std::array<uint8_t, 768>;

// Keeps every value written to the speaker gate.
class GateLog : public HeadlessPlatform {
  public:
    void port_out(uint16_t port, uint8_t value) override {
        if (port == 0x61) {
            gate_writes.push_back(value);
        }
        // The base class still gets the write after it is logged, so its speaker state follows the
        // gate and a test can ask whether it is sounding.
        HeadlessPlatform::port_out(port, value);
    }
    std::vector<uint8_t> gate_writes;
};

// The bytes status_line_pixels gives back when nothing is shown: 8 * 224 = 1792 zeros.
const std::vector<uint8_t> k_blank_status(8 * 224, 0);

// The 128-byte header as the format lays it out.
std::vector<uint8_t> header(int width, int height) {
    Bytes b;
    b.u8(0x0A).u8(5).u8(1).u8(8).u16(0).u16(0);
    // The window holds the last column and row, not the size, so a 64 wide tile gives 63. A side
    // of 0 becomes -1 and the cast turns that into 0xFFFF, stored as FF FF.
    b.u16(static_cast<uint16_t>(width - 1)).u16(static_cast<uint16_t>(height - 1));
    b.u16(static_cast<uint16_t>(width)).u16(static_cast<uint16_t>(height));
    // A grey ramp of 16 RGB triples, 0, 8, 16 up to 120, independent of the tile's own palette. It
    // fills bytes 16 to 63.
    for (int k = 0; k < 16; ++k) {
        b.u8(static_cast<uint8_t>(8 * k))
            .u8(static_cast<uint8_t>(8 * k))
            .u8(static_cast<uint8_t>(8 * k));
    }
    // Bytes per row is the plain width, odd widths included, so a 37 wide tile says 37. The 58
    // zeros bring the block to exactly 128 bytes: 64 before this line, 6 from the fields here,
    // then the filler.
    b.u8(0).u8(1).u16(static_cast<uint16_t>(width)).u16(0).repeat(0, 58);
    return b.data;
}

// The 769 bytes after the image data: the marker 0x0C, then 256 RGB triples. DAC values have 6
// bits and the file wants 8, so each is shifted up by two and 63 is stored as 252.
std::vector<uint8_t> trailer(const Palette& dac) {
    Bytes b;
    b.u8(0x0C);
    for (uint8_t v : dac) {
        b.u8(static_cast<uint8_t>(v << 2));
    }
    return b.data;
}

// Runs the editor on a platform that logs the speaker gate. Most tests here set a tile, capture it
// and compare the file in dir with bytes built by header() and trailer() from the same size and
// the same dac.
class TileCaptureTest : public ::testing::Test, public test::BasicEditorFixture<GateLog> {
  protected:
    void SetUp() override {
        test::give_status_line(ed);
        // Values stay in the DAC's range of 0 to 63. Because 11 and 64 share no factor, any 64
        // entries in a row differ (7, 18, 29 and so on), so swapped channels or a shifted palette
        // show up in a comparison.
        for (int i = 0; i < 768; ++i) {
            dac[i] = static_cast<uint8_t>((i * 11 + 7) % 64);
        }
        ed.vga.load_palette(dac.data());
    }

    // Gives the edited tile its size and then its colours, asking pixel for x and y row by row.
    // The result is cut to a byte, so a test that compares with pixel's own result must keep it
    // within 0 to 255.
    void set_tile(int width, int height, const std::function<int(int, int)>& pixel) {
        ed.edit.width  = width;
        ed.edit.height = height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ed.edit.at(x, y) = static_cast<uint8_t>(pixel(x, y));
            }
        }
    }

    // The image data of the only capture written.
    std::vector<uint8_t> captured_data(const std::string& name = "capt0000.pcx") {
        std::vector<uint8_t> file = test::read_file(dir / name);
        EXPECT_GE(file.size(), 128u + 769u);
        // Cuts 128 bytes from the front and 769 from the back, so a file of 901 bytes leaves 4
        // bytes of run data.
        return std::vector<uint8_t>(file.begin() + 128, file.end() - 769);
    }

    // The single byte 0x55 marks a file as not written by a capture, so a later read tells whether
    // it was replaced.
    void touch(const std::string& name) { test::write_file(dir / name, {0x55}); }

    Palette dac{};
};

TEST_F(TileCaptureTest, WholeFileOf64By64Tile) {
    // Rows of short runs, long runs and single colours above 0xC0.
    auto pixel = [](int x, int y) {
        // The upper half has runs of ten: row 0 is ten 0s, ten 9s and so on, ending with four 54s.
        // The lower half starts each row at 0xC3 and steps by y, which gives lone colours on both
        // sides of 0xC0.
        return y < 32 ? (x / 10 + y) * 9 % 256 : (x * y + 0xC3) % 256;
    };
    set_tile(64, 64, pixel);
    ASSERT_TRUE(tessery::tile_capture(ed));

    Bytes want;
    want.append(header(64, 64));
    for (int y = 0; y < 64; ++y) {
        int x = 0;
        // A second encoder, written apart from the one under test. A run ends at a colour change,
        // at the row's end or at 63, the most that fits in the six bits below the two marker bits.
        // Row 0 therefore begins CA 00 CA 09.
        while (x < 64) {
            int n = 1;
            while (x + n < 64 && n < 63 && pixel(x + n, y) == pixel(x, y)) {
                ++n;
            }
            // A byte of 0xC0 or more would be read as a count, so a lone colour in that range
            // still needs the count byte 0xC1 before it. A lower lone colour stands for itself.
            if (n > 1 || pixel(x, y) >= 0xC0) {
                want.u8(static_cast<uint8_t>(0xC0 + n));
            }
            want.u8(static_cast<uint8_t>(pixel(x, y)));
            x += n;
        }
    }
    want.append(trailer(dac));
    EXPECT_EQ(test::read_file(dir / "capt0000.pcx"), want.data);
    // A successful capture leaves no message on the status line.
    EXPECT_EQ(test::status_line_pixels(ed), k_blank_status);
}

TEST_F(TileCaptureTest, RunBytes) {
    struct Case {
        const char* what;
        int width;
        int height;
        std::vector<uint8_t> pixels; // row by row
        std::vector<uint8_t> data;
    };
    auto repeat        = [](uint8_t v, int n) { return std::vector<uint8_t>(n, v); };
    // The count byte is 0xC0 plus the run length. A run of 100 splits into 63 and 37, giving FF 05
    // E5 05; a run of 64 leaves one pixel over, and since 7 is below 0xC0 it is written bare.
    const Case cases[] = {
        {"100 pixels of one colour", 100, 1, repeat(5, 100), {0xFF, 0x05, 0xE5, 0x05}},
        {"a single 200", 3, 1, {1, 200, 2}, {0x01, 0xC1, 0xC8, 0x02}},
        {"a single 191", 3, 1, {1, 191, 2}, {0x01, 0xBF, 0x02}},
        {"a single 192 and a single 255", 2, 1, {192, 255}, {0xC1, 0xC0, 0xC1, 0xFF}},
        {"a run stops at the end of its row", 10, 2, repeat(9, 20), {0xCA, 0x09, 0xCA, 0x09}},
        {"63 and one more", 64, 1, repeat(7, 64), {0xFF, 0x07, 0x07}},
        {"two runs of 63", 126, 1, repeat(0xD0, 126), {0xFF, 0xD0, 0xFF, 0xD0}},
        {"a pair above 0xC0", 2, 1, {0xC5, 0xC5}, {0xC2, 0xC5}},
        {"odd width, one column", 1, 3, {4, 4, 0xC9}, {0x04, 0x04, 0xC1, 0xC9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the next capture would take number 1 and the checks below would read the
        // previous case's file again. Removing a file that is not there is no error, so the first
        // pass is fine.
        std::filesystem::remove(dir / "capt0000.pcx");
        set_tile(c.width, c.height, [&](int x, int y) { return c.pixels[y * c.width + x]; });
        ASSERT_TRUE(tessery::tile_capture(ed));
        std::vector<uint8_t> file = test::read_file(dir / "capt0000.pcx");
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 128),
                  header(c.width, c.height));
        EXPECT_EQ(captured_data(), c.data);
    }
}

TEST_F(TileCaptureTest, EmptyTileHasHeaderAndPaletteOnly) {
    set_tile(0, 0, [](int, int) { return 0; });
    ASSERT_TRUE(tessery::tile_capture(ed));
    std::vector<uint8_t> file = test::read_file(dir / "capt0000.pcx");
    // With no pixels the file is 128 + 769 = 897 bytes.
    Bytes want;
    want.append(header(0, 0)).append(trailer(dac));
    EXPECT_EQ(file, want.data);
    // Xmax and Ymax of an empty tile.
    EXPECT_EQ(file[8], 0xFF);
    EXPECT_EQ(file[9], 0xFF);
    EXPECT_EQ(file[10], 0xFF);
    EXPECT_EQ(file[11], 0xFF);
}

TEST_F(TileCaptureTest, TileWithNoColumnsOrNoRowsHasNoImageData) {
    // A tile 0 wide has rows without pixels and one 0 high has no rows: the
    // window's other side is still the tile's, and the file reads back as a
    // picture of that size with nothing to draw.
    struct Case {
        int width;
        int height;
        uint8_t xmax_low, xmax_high, ymax_low, ymax_high;
    };
    for (Case c : {Case{0, 5, 0xFF, 0xFF, 4, 0}, Case{5, 0, 4, 0, 0xFF, 0xFF}}) {
        SCOPED_TRACE(c.width);
        std::filesystem::remove(dir / "capt0000.pcx");
        // The colour does not matter: with one side 0 the loops in set_tile do not reach a pixel.
        set_tile(c.width, c.height, [](int, int) { return 0x21; });
        ASSERT_TRUE(tessery::tile_capture(ed));
        std::vector<uint8_t> file = test::read_file(dir / "capt0000.pcx");
        Bytes want;
        want.append(header(c.width, c.height)).append(trailer(dac));
        EXPECT_EQ(file, want.data);
        // Checked against literal bytes as well, because want comes from header() and would share
        // a mistake made there.
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 12),
                  (std::vector<uint8_t>{c.xmax_low, c.xmax_high, c.ymax_low, c.ymax_high}));

        std::string name = "capt0000.pcx";
        ASSERT_TRUE(tessery::load_picture(ed, name));
        EXPECT_EQ(ed.import.picture.width, c.width);
        EXPECT_EQ(ed.import.picture.height, c.height);
        EXPECT_EQ(tessery::surface_pixel(ed, 0, 0), 0);
        // The file holds the values shifted up by two; the reader has to bring them back to 6 bits
        // for this to match.
        EXPECT_EQ(ed.import.picture_palette, dac);
    }
}

TEST_F(TileCaptureTest, NextNumberIsOneMoreThanTheHighestCapture) {
    struct Case {
        const char* what;
        std::vector<std::string> present;
        const char* next;
    };
    // Gaps are not filled: with 7 alone present the next is 8, not 0. Letter case is ignored when
    // numbers are read, so Capt0010.Pcx counts as 10 and leads to 11.
    const Case cases[] = {
        {"none", {}, "capt0000.pcx"},
        {"0 to 4",
         {"CAPT0000.PCX", "CAPT0001.PCX", "CAPT0002.PCX", "CAPT0003.PCX", "CAPT0004.PCX"},
         "capt0005.pcx"},
        {"only 7", {"CAPT0007.PCX"}, "capt0008.pcx"},
        {"any case", {"capt0003.pcx", "Capt0010.Pcx", "CAPT0009.PCX"}, "capt0011.pcx"},
        // Names the pattern matches that are not four digits are no captures.
        {"not captures",
         {"CAPTURES.PCX", "captABCD.pcx", "CAPT0002.PCX", "capt12.pcx", "CAPT001.PCX"},
         "capt0003.pcx"},
        {"other names", {"CAPT0009.BMP", "xcapt0005.pcx", "capt0006.pcx.bak"}, "capt0000.pcx"},
        {"9998", {"CAPT9998.PCX"}, "capt9999.pcx"},
    };
    set_tile(2, 1, [](int x, int) { return x + 1; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each case keeps the files of one from raising the number in the
        // next. The tile set before the loop is kept by the editor throughout.
        test::TempDir here;
        ASSERT_TRUE(ed.fs.change_directory(here.str()));
        for (const std::string& name : c.present) {
            test::write_file(here / name, {0x55});
        }
        ASSERT_TRUE(tessery::tile_capture(ed));
        std::vector<std::string> want = c.present;
        want.push_back(c.next);
        // The listing is compared in byte order, where upper case names come before lower case
        // ones.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(test::list_files(here.path()), want);
        for (const std::string& name : c.present) {
            EXPECT_EQ(test::read_file(here / name), std::vector<uint8_t>{0x55}) << name;
        }
        // Colours 1 and 2 differ and lie below 0xC0, so the image data is one byte for each.
        EXPECT_EQ(test::read_file(here / c.next).size(), 128u + 2u + 769u);
    }
}

// The directory is listed once and kept between captures; what another
// program does in it meanwhile counts all the same, and no capture is ever
// written over.
TEST_F(TileCaptureTest, ChangesBetweenCapturesCount) {
    set_tile(2, 1, [](int x, int) { return x + 1; });
    ASSERT_TRUE(tessery::tile_capture(ed));
    touch("CAPT0001.PCX");
    // The file put there since the first capture holds number 1, so this one has to go to 2.
    ASSERT_TRUE(tessery::tile_capture(ed));
    EXPECT_EQ(test::read_file(dir / "CAPT0001.PCX"), std::vector<uint8_t>{0x55});
    std::filesystem::rename(dir / "capt0002.pcx", dir / "Capt0007.pcx");
    // Capture 2 has become 7, so this one is 8.
    ASSERT_TRUE(tessery::tile_capture(ed));
    std::filesystem::remove(dir / "Capt0007.pcx");
    std::filesystem::remove(dir / "capt0008.pcx");
    // With 7 and 8 gone the highest is 1 again, so number 2 is used a second time.
    ASSERT_TRUE(tessery::tile_capture(ed));
    EXPECT_EQ(test::list_files(dir.path()),
              (std::vector<std::string>{"CAPT0001.PCX", "capt0000.pcx", "capt0002.pcx"}));
}

TEST_F(TileCaptureTest, CapturesGoToTheCurrentDirectory) {
    std::filesystem::create_directories(dir / "art");
    // This would make the next number 5 if the parent directory were the one listed; art is empty
    // and starts at 0.
    touch("CAPT0004.PCX");
    ASSERT_TRUE(ed.fs.change_directory("art"));
    set_tile(1, 1, [](int, int) { return 3; });
    ASSERT_TRUE(tessery::tile_capture(ed));
    EXPECT_TRUE(std::filesystem::exists(dir / "art" / "capt0000.pcx"));
    EXPECT_FALSE(std::filesystem::exists(dir / "capt0005.pcx"));
}

TEST_F(TileCaptureTest, Refusals) {
    struct Case {
        const char* what;
        std::function<void(const test::TempDir&)> prepare;
        std::string message;
    };
    auto captures = [](int count) {
        // The count is captured by value because the returned function runs after captures() has
        // ended.
        return [count](const test::TempDir& d) {
            for (int i = 0; i < count; ++i) {
                test::write_file(d / tessery::capture_file_name(i), {0x55});
            }
        };
    };
    // 9999 is refused because 10000 has no four-digit name. The directory is found although its
    // name differs in case from capt0001.pcx. With 256 captures, numbers 0 to 255, the next number
    // would still fit, so it is the count that refuses.
    const Case cases[] = {
        {"9999 taken", [](const test::TempDir& d) { test::write_file(d / "CAPT9999.PCX", {0x55}); },
         "Capture numbers used up!"},
        // A directory is not listed as a capture but must not be written over.
        {"next name is a directory",
         [](const test::TempDir& d) {
             test::write_file(d / "CAPT0000.PCX", {0x55});
             std::filesystem::create_directories(d / "Capt0001.pcx");
         },
         "capt0001.pcx already exists"},
        {"256 captures", captures(256), "MAXIMUM FILES is 256!"},
        {"300 captures", captures(300), "MAXIMUM FILES is 256!"},
    };
    set_tile(2, 2, [](int x, int y) { return x + y; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir here;
        ASSERT_TRUE(ed.fs.change_directory(here.str()));
        c.prepare(here);
        std::vector<std::string> before = test::list_files(here.path());
        // Clears the message of the previous case, so that the text checked below must come from
        // this capture.
        tessery::show_status(ed, "");
        EXPECT_FALSE(tessery::tile_capture(ed));
        EXPECT_EQ(test::list_files(here.path()), before);
        // Proves that the message draws something other than a blank line; otherwise the next
        // check could pass with nothing shown.
        ASSERT_NE(test::status_showing(c.message), test::status_showing(""));
        EXPECT_EQ(test::status_line_pixels(ed), test::status_showing(c.message));
    }
}

TEST_F(TileCaptureTest, FailedWriteIsReported) {
    // The current directory is gone by the time the capture is written.
    std::filesystem::create_directories(dir / "gone");
    ASSERT_TRUE(ed.fs.change_directory("gone"));
    std::filesystem::remove(dir / "gone");
    set_tile(1, 1, [](int, int) { return 3; });
    EXPECT_FALSE(tessery::tile_capture(ed));
    EXPECT_EQ(test::status_line_pixels(ed), test::status_showing("Cannot write capt0000.pcx"));
}

TEST_F(TileCaptureTest, SpeakerSoundsWhileEachRunIsScanned) {
    // Bits of port 0x61 other than the gate bits are kept.
    platform.port_out(0x61, 0x30);
    // Drops the write just made to set up the port, leaving the log to the capture alone.
    platform.gate_writes.clear();
    // Three runs in row 0, two in row 1.
    set_tile(4, 2, [](int x, int y) { return y == 0 ? (x < 2 ? 1 : x) : (x < 3 ? 6 : 7); });
    ASSERT_TRUE(tessery::tile_capture(ed));
    std::vector<uint8_t> want;
    for (int run = 0; run < 5; ++run) {
        // 0x33 is the kept 0x30 with the two gate bits set, and 0x30 is the same with them
        // cleared. Five runs make ten writes, the last of them switching the sound off.
        want.push_back(0x33);
        want.push_back(0x30);
    }
    EXPECT_EQ(platform.gate_writes, want);
    EXPECT_FALSE(platform.speaker().sounding());
}

TEST_F(TileCaptureTest, CaptureReadsBackThroughThePcxReader) {
    // The first 20 columns are a run of a colour from 0xC0 to 0xF1, which needs a count byte;
    // after that the colour changes at every column.
    auto pixel = [](int x, int y) { return x < 20 ? 0xC0 + y % 50 : (x * 7 + y) % 256; };
    for (auto [width, height] : {std::pair{64, 64}, std::pair{37, 23}, std::pair{1024, 3}}) {
        SCOPED_TRACE(width);
        std::filesystem::remove(dir / "capt0000.pcx");
        set_tile(width, height, pixel);
        ASSERT_TRUE(tessery::tile_capture(ed));

        // Another palette in the DAC until the load puts the captured one back.
        Palette other{};
        // The next pass captures with the palette the load has left in the DAC, so its comparison
        // with dac also depends on this load having restored it.
        ed.vga.load_palette(other.data());
        std::string name = "capt0000.pcx";
        ASSERT_TRUE(tessery::load_picture(ed, name));
        EXPECT_EQ(ed.import.picture.width, width);
        EXPECT_EQ(ed.import.picture.height, height);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 1024; ++x) {
                // The whole 1024 by 256 surface is compared, not just the picture, so pixels left
                // from a larger picture fail: 37 by 23 is loaded after 64 by 64.
                int want = x < width && y < height ? pixel(x, y) : 0;
                ASSERT_EQ(tessery::surface_pixel(ed, x, y), want) << x << ", " << y;
            }
        }
        EXPECT_EQ(ed.import.picture_palette, dac);
    }
}

TEST_F(TileCaptureTest, ImageMagickReadsTheCaptureWithItsPixelsAndPalette) {
    constexpr const char* convert = "/usr/bin/convert";
    if (!std::filesystem::exists(convert)) {
        GTEST_SKIP() << "ImageMagick is not installed";
    }
    for (auto [width, height] : {std::pair{64, 64}, std::pair{37, 23}}) {
        SCOPED_TRACE(width);
        std::filesystem::remove(dir / "capt0000.pcx");
        auto pixel = [](int x, int y) { return x < 9 ? 0xC7 : (x * 5 + y * 17) % 256; };
        set_tile(width, height, pixel);
        ASSERT_TRUE(tessery::tile_capture(ed));
        // The rgb: prefix asks for raw interleaved samples without a header, and the depth of 8
        // makes each one byte. The quotes keep a path with spaces in one piece for the shell.
        std::string command = std::string(convert) + " '" + (dir / "capt0000.pcx").string() +
                              "' -depth 8 'rgb:" + (dir / "out.rgb").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::vector<uint8_t> rgb = test::read_file(dir / "out.rgb");
        // Has to hold before the loops index rgb; a 64 by 64 tile gives 12288 bytes.
        ASSERT_EQ(rgb.size(), static_cast<size_t>(3 * width * height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int i = 0; i < 3; ++i) {
                    ASSERT_EQ(rgb[3 * (y * width + x) + i], dac[3 * pixel(x, y) + i] << 2)
                        << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(TileCaptureTest, CommandHidesTheCursorOnlyWhileCapturing) {
    set_tile(3, 2, [](int x, int y) { return 40 + x + 3 * y; });
    // The cursor is put over the pixel of colour 44, whose byte must reach the file unchanged.
    ed.view.cursor_x = 1;
    ed.view.cursor_y = 1;
    tessery::show_cursor(ed);
    // A copy of all four planes with the cursor drawn. The same bytes after the command show that
    // the cursor was put back and nothing else on the screen changed.
    std::array<std::vector<uint8_t>, 4> shown;
    for (int p = 0; p < 4; ++p) {
        shown[p].assign(ed.vga.plane(p), ed.vga.plane(p) + tessery::Vga::k_plane_bytes);
    }
    tessery::capture_command(ed);
    Bytes want;
    want.append(header(3, 2)).u8(40).u8(41).u8(42).u8(43).u8(44).u8(45).append(trailer(dac));
    EXPECT_EQ(test::read_file(dir / "capt0000.pcx"), want.data);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(
            std::vector<uint8_t>(ed.vga.plane(p), ed.vga.plane(p) + tessery::Vga::k_plane_bytes),
            shown[p]);
    }
}

TEST(CaptureFileName, FourDigits) {
    EXPECT_EQ(tessery::capture_file_name(0), "capt0000.pcx");
    EXPECT_EQ(tessery::capture_file_name(42), "capt0042.pcx");
    EXPECT_EQ(tessery::capture_file_name(9999), "capt9999.pcx");
}

} // namespace

namespace {

// F12 and "b" through the real executable: two numbered files, each the tile
// as the PCX layout describes it, with the palette the screen shows.
TEST(CaptureScenario, F12AndBWriteNumberedPictures) {
    test::TempDir dir;
    test::Bytes palette;
    for (int c = 0; c < 256; ++c) {
        // Three different multipliers keep the channels apart: colour 100 is 36, 44, 60.
        palette.u8(static_cast<uint8_t>(c % 64))
            .u8(static_cast<uint8_t>(c * 3 % 64))
            .u8(static_cast<uint8_t>(c * 7 % 64));
    }
    palette.repeat(0, 8192);
    test::write_file(dir / "palette.dm1", palette.data);
    // Tile 0: 3 by 2, column by column.
    test::write_file(dir / "tiles000.art",
                     test::archive_bytes(0, 0, 1, {{0, {3, 2, 0, {1, 2, 3, 3, 200, 4}}}}));
    // Makes the numbering start at 8, so the two captures must be 8 and 9.
    test::write_file(dir / "capt0007.pcx", {1});
    auto r = test::run_script(dir.path(), "Space F12 \"b\" Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;

    test::Bytes expected;
    // The header is spelled out in numbers for a 3 by 2 tile: last column 2, last row 1, then the
    // size itself.
    expected.u8(0x0A).u8(5).u8(1).u8(8).u16(0).u16(0).u16(2).u16(1).u16(3).u16(2);
    for (int k = 0; k < 16; ++k) {
        expected.u8(8 * k).u8(8 * k).u8(8 * k);
    }
    expected.u8(0).u8(1).u16(3).u16(0).repeat(0, 58);
    // Row 0: 1, 3, 200 (a colour of 0xC0 or more goes as a run of one);
    // row 1: 2, 3, 4.
    expected.u8(1).u8(3).u8(0xC1).u8(200).u8(2).u8(3).u8(4);
    expected.u8(0x0C);
    for (size_t i = 0; i < 768; ++i) {
        expected.u8(static_cast<uint8_t>(palette.data[i] << 2));
    }
    EXPECT_EQ(test::read_file(dir / "capt0008.pcx"), expected.data);
    // Both keys save the same unchanged tile, so the two files are equal byte for byte.
    EXPECT_EQ(test::read_file(dir / "capt0009.pcx"), expected.data);
    EXPECT_FALSE(std::filesystem::exists(dir / "capt0010.pcx"));
}

} // namespace
