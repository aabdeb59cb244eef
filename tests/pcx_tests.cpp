// The PCX decoder and encoder on bytes: the size fields, runs across rows
// and past the last one, pictures larger than the surface, the palette
// trailer, files that end early; and the capture's encoding read back.

#include "../fuzz/pcx_reference.h"
#include "formats/pcx.h"
#include "formats/pcx_blocks.h"
#include "picture_files.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace picture_files;
using tessery::decode_pcx;
using tessery::encode_pcx;
using tessery::Picture;

TEST(Pcx, SizeComesFromTheResolutionFieldsAndRunsCrossRows) {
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
    auto p      = decode_pcx(pcx_palette(b, rgb).data);
    ASSERT_TRUE(p);
    expect_size(*p, 320, 200, 320, 200);
    expect_pixels(*p, [&](int x, int y) { return x < 320 && y < 200 ? value(x, y) : 0; });
    EXPECT_EQ(p->defined_entries, 256);
    EXPECT_EQ(defined_palette(*p), shifted_down(rgb));
    EXPECT_TRUE(p->complete);
}

TEST(Pcx, RowsAndColumnsBeyondTheSurfaceAreDecodedButNotKept) {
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
    auto p      = decode_pcx(pcx_palette(b, rgb).data);
    ASSERT_TRUE(p);
    expect_size(*p, 1030, 300, 1024, 256);
    expect_pixels(*p, value);
    EXPECT_EQ(defined_palette(*p), shifted_down(rgb));
    EXPECT_TRUE(p->complete);
}

TEST(Pcx, RunsBelowTheSurfaceAreCountedToThePalette) {
    // 10 by 300 in runs of 63 that cross rows, below row 256 too: only an
    // exact count of the pixels there finds the palette byte after them.
    auto value = [](int x, int y) { return ((x + 10 * y) / 63) % 180 + 1; };
    std::vector<uint8_t> stream;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 10; ++x) {
            stream.push_back(static_cast<uint8_t>(value(x, y)));
        }
    }
    Palette rgb = file_palette(6);
    Bytes b     = pcx_header(10, 300, 9, 299).append(pcx_runs_across_rows(stream));
    auto p      = decode_pcx(pcx_palette(b, rgb).data);
    ASSERT_TRUE(p);
    expect_size(*p, 10, 300, 10, 256);
    expect_pixels(*p, [&](int x, int y) { return x < 10 ? value(x, y) : 0; });
    EXPECT_EQ(defined_palette(*p), shifted_down(rgb));
    EXPECT_TRUE(p->complete);
}

TEST(Pcx, Of640By480IsDecoded640PixelsWide) {
    auto value = [](int x, int y) { return (x + y) % 97; };
    Bytes b    = pcx_header(640, 480, 0, 0);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            b.u8(static_cast<uint8_t>(value(x, y)));
        }
    }
    auto p = decode_pcx(b.data);
    ASSERT_TRUE(p);
    expect_size(*p, 640, 480, 640, 256);
    expect_pixels(*p, [&](int x, int y) { return x < 640 ? value(x, y) : 0; });
    EXPECT_EQ(p->defined_entries, 0);
    EXPECT_TRUE(p->complete);
}

TEST(Pcx, LargestSizeTheFieldsHoldIsCutToTheSurface) {
    // 65535 by 65535 and a run of 40 then two single pixels: all in row 0.
    auto p = decode_pcx(pcx_header(65535, 65535, 0, 0).u8(0xE8).u8(0x31).u8(7).u8(8).data);
    ASSERT_TRUE(p);
    expect_size(*p, 65535, 65535, 1024, 256);
    expect_pixels(*p, [](int x, int y) {
        return y > 0 ? 0 : x < 40 ? 0x31 : x == 40 ? 7 : x == 41 ? 8 : 0;
    });
    EXPECT_FALSE(p->complete);
}

TEST(Pcx, RunBytes) {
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
        auto p      = decode_pcx(pcx_palette(b, rgb).data);
        ASSERT_TRUE(p);
        expect_size(*p, 6, 1, 6, 1);
        expect_pixels(*p, [&](int x, int y) { return y == 0 && x < 6 ? c.row[x] : 0; });
        EXPECT_EQ(defined_palette(*p), shifted_down(rgb));
    }
}

TEST(Pcx, LastRunSpillsPastTheLastRowAndThePaletteFollowsIt) {
    // 3 by 2 and one run of 8: the last two pixels land in row 2, which the
    // shown part takes in.
    Palette rgb = file_palette(3);
    Bytes b     = pcx_header(3, 2, 2, 1).u8(0xC8).u8(0x07);
    auto p      = decode_pcx(pcx_palette(b, rgb).data);
    ASSERT_TRUE(p);
    expect_size(*p, 3, 2, 3, 3);
    expect_pixels(*p, [](int x, int y) { return (y < 2 && x < 3) || (y == 2 && x < 2) ? 7 : 0; });
    EXPECT_EQ(defined_palette(*p), shifted_down(rgb));
}

TEST(Pcx, SpillOverRowsOfOnePixelStopsAtTheSurface) {
    // 1 by 250 and runs of 63: the fourth run brings 252 pixels, the last
    // two past the last row. A spill that goes on past the surface's last
    // row is kept up to that row.
    Bytes b = pcx_header(1, 250, 0, 249);
    for (int i = 0; i < 4; ++i) {
        b.u8(0xFF).u8(static_cast<uint8_t>(i + 1));
    }
    auto p = decode_pcx(b.data);
    ASSERT_TRUE(p);
    expect_size(*p, 1, 250, 1, 252);
    expect_pixels(*p, [](int x, int y) { return x == 0 && y < 252 ? y / 63 + 1 : 0; });

    Bytes tall = pcx_header(1, 255, 0, 254);
    for (int i = 0; i < 5; ++i) {
        tall.u8(0xFF).u8(static_cast<uint8_t>(i + 1));
    }
    p = decode_pcx(tall.data);
    ASSERT_TRUE(p);
    expect_size(*p, 1, 255, 1, 256);
    expect_pixels(*p, [](int x, int y) { return x == 0 ? y / 63 + 1 : 0; });
}

TEST(Pcx, WithoutAWholePaletteTakesNone) {
    struct Case {
        const char* what;
        std::vector<uint8_t> trailer;
        bool complete;
    };
    Bytes other;
    other.u8(0x0D).repeat(0x80, 768);
    Bytes cut;
    cut.u8(0x0C).repeat(0x80, 700);
    for (const Case& c : {Case{"no trailer", {}, true}, Case{"another marker", other.data, true},
                          Case{"palette cut short", cut.data, false}}) {
        SCOPED_TRACE(c.what);
        auto p = decode_pcx(pcx_header(2, 1, 1, 0).u8(9).u8(8).append(c.trailer).data);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->defined_entries, 0);
        expect_pixels(*p, [](int x, int y) {
            return y == 0 && x == 0 ? 9 : y == 0 && x == 1 ? 8 : 0;
        });
        EXPECT_EQ(p->complete, c.complete);
    }
}

TEST(Pcx, ThatEndsEarlyKeepsWhatWasDecoded) {
    // 4 by 4; one and a half rows, and a run byte whose value is missing.
    auto p = decode_pcx(pcx_header(4, 4, 3, 3).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(0xC9).data);
    ASSERT_TRUE(p);
    expect_size(*p, 4, 4, 4, 4);
    expect_pixels(*p, [](int x, int y) {
        return y == 0 && x < 4 ? x + 1 : y == 1 && x < 2 ? x + 5 : 0;
    });
    EXPECT_EQ(p->defined_entries, 0);
    EXPECT_FALSE(p->complete);
}

// Random mixes of the token kinds the decoder takes apart in bulk: long and
// short stretches of single pixels (some across several blocks of 64
// bytes), stretches of one-pixel runs, runs of every length from 0 to 63,
// colours from 0xC0 on (so that count and colour bytes of 0xC0 and above
// follow one another in stretches of either parity), read token by token
// here; at widths kept whole, wider than the surface and cut at its edge,
// and with files that end anywhere.
TEST(Pcx, MixesOfRunsAndSinglePixelsDecodeAsTokenByToken) {
    std::mt19937 random(2026);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    struct Shape {
        uint16_t width;
        uint16_t height;
    };
    for (int trial = 0; trial < 60; ++trial) {
        const Shape shape     = std::array{Shape{400, 300}, Shape{1024, 40}, Shape{1030, 30},
                                       Shape{64, 700}, Shape{7, 9}}[trial % 5];
        const uint64_t wanted = uint64_t{shape.width} * shape.height;
        std::vector<uint8_t> tokens;
        std::vector<uint8_t> pixels; // as a token-by-token reader gives them
        auto colour = [&] {
            return static_cast<uint8_t>(below(3) == 0 ? 0xC0 + below(64) : below(256));
        };
        while (pixels.size() < wanted) {
            const int kind = below(20);
            if (kind == 0) {
                // A stretch of one-pixel runs, as the capture writes colours
                // from 0xC0 on, or of short runs of 0xC1 (which read from
                // the byte before as one-pixel runs), starting at either
                // parity of the bytes.
                const bool captured = below(2) == 0;
                const int runs      = 16 + below(70);
                for (int i = 0; i < runs && pixels.size() < wanted; ++i) {
                    const int count  = captured ? 1 : 1 + below(3);
                    const auto value = static_cast<uint8_t>(captured ? 0xC0 + below(64) : 0xC1);
                    tokens.push_back(static_cast<uint8_t>(0xC0 | count));
                    tokens.push_back(value);
                    pixels.insert(pixels.end(), static_cast<size_t>(count), value);
                }
            } else if (kind < 10) {
                const int singles =
                    below(8) == 0 ? 17 + below(below(4) == 0 ? 400 : 100) : below(6);
                for (int i = 0; i < singles && pixels.size() < wanted; ++i) {
                    const auto single = static_cast<uint8_t>(below(0xC0));
                    tokens.push_back(single);
                    pixels.push_back(single);
                }
            } else {
                const int count     = below(6) == 0 ? below(64) : below(4);
                const uint8_t value = colour();
                tokens.push_back(static_cast<uint8_t>(0xC0 | count));
                tokens.push_back(value);
                pixels.insert(pixels.end(), static_cast<size_t>(count), value);
            }
        }
        // Every third file ends somewhere in its pixel data.
        const bool whole = trial % 3 != 0;
        if (!whole) {
            const size_t kept = static_cast<size_t>(below(static_cast<int>(tokens.size())));
            // What the kept bytes give, a run whose colour is cut off giving
            // nothing.
            pixels.clear();
            for (size_t at = 0; at < kept; ++at) {
                if ((tokens[at] & 0xC0) != 0xC0) {
                    pixels.push_back(tokens[at]);
                } else if (at + 1 < kept) {
                    pixels.insert(pixels.end(), tokens[at] & 0x3Fu, tokens[at + 1]);
                    ++at;
                }
            }
            tokens.resize(kept);
        }
        SCOPED_TRACE("trial " + std::to_string(trial));
        Bytes b = pcx_header(shape.width, shape.height, shape.width - 1, shape.height - 1);
        b.data.insert(b.data.end(), tokens.begin(), tokens.end());
        if (whole) {
            pcx_palette(b, file_palette(trial));
        }
        auto p = decode_pcx(b.data);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->complete, whole);
        // The palette is found only where the runs below the surface were
        // counted to their end.
        EXPECT_EQ(p->defined_entries, whole ? 256 : 0);
        const int shown_width = std::min<int>(shape.width, tessery::k_surface_columns);
        expect_pixels(*p, [&](int x, int y) {
            const uint64_t n =
                uint64_t{shape.width} * static_cast<uint64_t>(y) + static_cast<uint64_t>(x);
            return x < shown_width && n < pixels.size() ? pixels[n] : 0;
        });
    }
}

// The block masks as this processor builds them agree with the plain
// versions built for processors without SSE2, on blocks of every mix of
// marked bytes, equal bytes and run lengths.
TEST(Pcx, BlockMasksAgreeWithThePlainVersions) {
    namespace blocks = tessery::pcx_blocks;
    std::mt19937 engine(17);
    for (int trial = 0; trial < 2000; ++trial) {
        std::array<uint8_t, blocks::k_block_bytes> block{};
        const uint32_t marked_share = engine() % 5; // of 4: none to all
        for (uint8_t& byte : block) {
            byte = static_cast<uint8_t>(engine() % 4 < marked_share ? 0xC0 | engine() % 64
                                                                    : engine() % 0xC0);
        }
        SCOPED_TRACE(trial);
        EXPECT_EQ(blocks::marked_bytes(block.data()), blocks::plain::marked_bytes(block.data()));
        const uint8_t value = block[engine() % block.size()];
        EXPECT_EQ(blocks::bytes_equal(block.data(), value),
                  blocks::plain::bytes_equal(block.data(), value));
        const uint64_t counts = static_cast<uint64_t>(engine()) << 32 | engine();
        EXPECT_EQ(blocks::run_lengths(block.data(), counts),
                  blocks::plain::run_lengths(block.data(), counts));
        std::array<uint8_t, 32> odd{};
        std::array<uint8_t, 32> plain_odd{};
        blocks::take_odd_bytes(block.data(), odd.data());
        blocks::plain::take_odd_bytes(block.data(), plain_odd.data());
        EXPECT_EQ(odd, plain_odd);
    }
}

void expect_same_picture(const std::optional<Picture>& got, const std::optional<Picture>& wanted) {
    ASSERT_EQ(got.has_value(), wanted.has_value());
    if (!wanted) {
        return;
    }
    EXPECT_EQ(got->width, wanted->width);
    EXPECT_EQ(got->height, wanted->height);
    EXPECT_EQ(got->shown_width, wanted->shown_width);
    EXPECT_EQ(got->shown_height, wanted->shown_height);
    EXPECT_TRUE(got->pixels == wanted->pixels);
    EXPECT_EQ(got->defined_entries, wanted->defined_entries);
    EXPECT_EQ(defined_palette(*got), defined_palette(*wanted));
    EXPECT_EQ(got->complete, wanted->complete);
}

// Files of every mix the fast paths tell apart, against the token-by-token
// reader, as the processor decodes them and as one without AVX2 does: runs of
// two pixels whose count or colour is 0xC2 (or both), 0xC2 in a block's last
// byte, runs of none and of 63, stretches of single pixels longer than a
// block, blocks of one-pixel runs at either parity, bytes at random, pictures
// wider than the surface and taller, and files cut anywhere. Where the data
// ends with the picture's last pixel (or a run spilling past it), the
// palette after it is found only if the pixels below the surface were
// counted exactly.
TEST(Pcx, EveryPathDecodesAsTokenByToken) {
    std::mt19937 random(4711);
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    struct Shape {
        uint16_t width;
        uint16_t height;
    };
    const Shape shapes[] = {{400, 300}, {1024, 70}, {1025, 40}, {2000, 30}, {1, 700},
                            {7, 9},     {64, 300},  {1023, 5},  {0, 10},    {33, 256}};
    for (int trial = 0; trial < 400; ++trial) {
        const Shape shape      = shapes[trial % std::size(shapes)];
        std::vector<uint8_t> b = pcx_header(shape.width, shape.height, 0, 0).data;
        // Somewhat more pixels than the picture has, or fewer, or as many.
        const bool exact = below(3) == 0;
        const uint64_t wanted =
            exact ? uint64_t{shape.width} * shape.height
                  : uint64_t{shape.width} * shape.height * (1 + below(4)) / 2 + below(300);
        const uint32_t style = below(6);
        uint64_t pixels      = 0;
        while (pixels < wanted) {
            const uint32_t kind = style == 0 ? 99 : below(24);
            if (kind == 99) {
                b.push_back(static_cast<uint8_t>(below(256)));
                pixels += 1;
            } else if (kind < 7) {
                uint32_t singles = below(10) == 0 ? 20 + below(150) : below(6);
                if (exact) {
                    singles = static_cast<uint32_t>(std::min<uint64_t>(singles, wanted - pixels));
                }
                for (uint32_t i = 0; i < singles; ++i) {
                    b.push_back(static_cast<uint8_t>(below(0xC0)));
                }
                pixels += singles;
            } else if (kind < 13) {
                const uint32_t colour_kind = below(4);
                b.push_back(0xC2);
                b.push_back(static_cast<uint8_t>(colour_kind == 0   ? 0xC2
                                                 : colour_kind == 1 ? 0xC0 + below(64)
                                                                    : below(256)));
                pixels += 2;
            } else if (kind < 15) {
                uint32_t runs = 16 + below(60);
                if (exact) {
                    runs = static_cast<uint32_t>(std::min<uint64_t>(runs, wanted - pixels));
                }
                for (uint32_t i = 0; i < runs; ++i) {
                    b.push_back(0xC1);
                    b.push_back(static_cast<uint8_t>(0xC0 + below(64)));
                }
                pixels += runs;
            } else if (kind < 16) {
                b.push_back(below(2) == 0 ? 0xC0 : 0xFF);
                b.push_back(static_cast<uint8_t>(below(256)));
                pixels += b[b.size() - 2] & 0x3F;
            } else {
                const uint32_t count = below(3) == 0 ? below(64) : 1 + below(5);
                b.push_back(static_cast<uint8_t>(0xC0 | count));
                b.push_back(static_cast<uint8_t>(below(3) == 0 ? 0xC0 + below(64) : below(256)));
                pixels += count;
            }
        }
        switch (below(4)) {
            case 0: // a palette
                b.push_back(0x0C);
                for (int i = 0; i < 768; ++i) {
                    b.push_back(static_cast<uint8_t>(below(256)));
                }
                break;
            case 1: // one the file cuts short
                b.push_back(0x0C);
                b.resize(b.size() + below(768), 0x55);
                break;
            default:
                break;
        }
        if (below(4) == 0) {
            b.resize(128 + below(static_cast<uint32_t>(b.size() - 127)));
        }
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::optional<Picture> wanted_picture = pcx_token_by_token(b);
        expect_same_picture(decode_pcx(b), wanted_picture);
        expect_same_picture(tessery::pcx_decoding::decode_without_avx2(b), wanted_picture);
    }
}

// Found by fuzzing: a chunk of blocks that ended less than 32 bytes before
// the end of the data read past it (shown under the sanitizers).
TEST(Pcx, FuzzFoundChunkAtTheEndOfTheData) {
    const auto bytes =
        test::read_file(std::string(TESSERY_TEST_DATA) + "/pcx-chunk-at-the-end-of-the-data.pcx");
    expect_same_picture(decode_pcx(bytes), pcx_token_by_token(bytes));
}

TEST(Pcx, ShortHeaderIsNoPicture) {
    std::vector<uint8_t> header = pcx_header(4, 4, 3, 3).data;
    for (size_t length : {0, 1, 100, 127}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(decode_pcx(std::vector<uint8_t>(header.begin(), header.begin() + length)));
    }
    auto p = decode_pcx(header);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->complete);
}

TEST(Pcx, OfNoWidthHasNoImageData) {
    // The empty tile's capture: 0 by 0 with the palette right after the
    // header; a width of 0 with rows has no pixels either, nor has a height
    // of 0.
    struct Case {
        uint16_t width;
        uint16_t height;
    };
    for (Case c : {Case{0, 0}, Case{0, 5}, Case{5, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        Palette rgb = file_palette(c.height);
        Bytes b     = pcx_header(c.width, c.height, 0xFFFF, 0xFFFF);
        auto p      = decode_pcx(pcx_palette(b, rgb).data);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->height, c.height);
        EXPECT_EQ(defined_palette(*p), shifted_down(rgb));
        expect_pixels(*p, [](int, int) { return 0; });
        EXPECT_TRUE(p->complete);
    }
}

// ---------------------------------------------------------------- encoder

tessery::Rgb666Palette entry_palette() {
    tessery::Rgb666Palette palette{};
    for (int k = 0; k < 256; ++k) {
        palette[k] = {static_cast<uint8_t>(k % 64), static_cast<uint8_t>((k * 5 + 1) % 64),
                      static_cast<uint8_t>(63 - k % 64)};
    }
    return palette;
}

TEST(PcxEncoder, RowsAreTakenAtTheStrideAndTheFileReadsBack) {
    // A 5 by 3 picture in a buffer 8 bytes to the row; the bytes between
    // rows (0xEE) must not reach the file.
    std::vector<uint8_t> buffer(8 * 3, 0xEE);
    const std::vector<uint8_t> rows = {1, 1, 1, 0xC7, 2, 3, 4, 4, 4, 4, 0xD0, 0xD0, 5, 6, 7};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            buffer[8 * y + x] = rows[5 * y + x];
        }
    }
    const tessery::Rgb666Palette palette = entry_palette();
    std::vector<uint8_t> file            = encode_pcx(buffer, 5, 3, 8, palette);

    Bytes want;
    want.u8(0x0A).u8(5).u8(1).u8(8).u16(0).u16(0).u16(4).u16(2).u16(5).u16(3);
    for (int k = 0; k < 16; ++k) {
        want.u8(8 * k).u8(8 * k).u8(8 * k);
    }
    want.u8(0).u8(1).u16(5).u16(0).repeat(0, 58);
    want.u8(0xC3).u8(1).u8(0xC1).u8(0xC7).u8(2);
    want.u8(3).u8(0xC4).u8(4);
    want.u8(0xC2).u8(0xD0).u8(5).u8(6).u8(7);
    want.u8(0x0C);
    for (const tessery::Rgb666& e : palette) {
        want.u8(static_cast<uint8_t>(e.r << 2)).u8(static_cast<uint8_t>(e.g << 2));
        want.u8(static_cast<uint8_t>(e.b << 2));
    }
    EXPECT_EQ(file, want.data);

    auto p = decode_pcx(file);
    ASSERT_TRUE(p);
    expect_size(*p, 5, 3, 5, 3);
    expect_pixels(*p, [&](int x, int y) { return x < 5 && y < 3 ? rows[5 * y + x] : 0; });
    EXPECT_EQ(p->defined_entries, 256);
    EXPECT_EQ(p->palette, palette);
    EXPECT_TRUE(p->complete);
}

TEST(PcxEncoder, TellsTheStartAndEndOfEachRunsScan) {
    // Three runs in row 0, two in row 1, none in an empty picture.
    const std::vector<uint8_t> pixels = {1, 1, 2, 3, 6, 6, 6, 7};
    std::string told;
    encode_pcx(pixels, 4, 2, 4, entry_palette(),
               [&](bool scanning) { told += scanning ? '(' : ')'; });
    EXPECT_EQ(told, "()()()()()");
    told.clear();
    encode_pcx({}, 0, 0, 4, entry_palette(), [&](bool scanning) { told += scanning ? '(' : ')'; });
    EXPECT_EQ(told, "");
}

} // namespace
