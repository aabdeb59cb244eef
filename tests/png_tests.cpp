// The PNG decoder on bytes: files of every colour type and bit depth,
// interlaced and not, written by ImageMagick's encoder from source pictures
// described here sample by sample, decode pixel for pixel; truecolour
// pixels are held against nearest colours found here; pictures larger than
// the surface are cut to it; damaged files keep what came before the damage;
// headers that are not a PNG's give nothing.

#include "formats/png.h"
#include "png_files.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace png_files;
using tessery::decode_png;
using tessery::Picture;
using tessery::Rgb666;
using Samples = Raster::Samples;

const std::array<uint8_t, 768> k_palette = matching_palette();

std::optional<Picture> decode(const std::vector<uint8_t>& bytes) {
    return decode_png(bytes, k_palette);
}

// A colour whose six top bits differ from those of every other i below 256.
std::array<uint8_t, 3> distinct_colour(int i) {
    return {static_cast<uint8_t>((i & 63) << 2 | 2), static_cast<uint8_t>((i >> 6) << 4 | 9),
            static_cast<uint8_t>(((255 - i) & 63) << 2 | 1)};
}

int pattern(int x, int y) {
    return x * 5 + y * 3 + x / 7;
}

// An 8-bit value that changes from pixel to pixel and row to row.
int busy(int x, int y, int seed) {
    return (x * 37 + y * 11 + x * y * 3 + seed * 71) % 256;
}

// A 16-bit sample that narrows to the 8-bit v: a little off v * 257 (above
// it for the lower half of the levels, below it for the upper), so that a
// decoder which takes the low byte, or reads the samples at the wrong width,
// shows.
uint16_t wide(int v, int x, int y) {
    const int off = (x * 3 + y) % 100;
    return static_cast<uint16_t>(v < 128 ? v * 257 + off : v * 257 - off);
}

// Alpha that runs through many values, with 127 at (0, 0) and 128 at (1, 0)
// on either side of the threshold.
int alpha_at(int x, int y) {
    if (y == 0 && x < 2) {
        return 127 + x;
    }
    return (x * 23 + y * 41) % 256;
}

class PngTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have_convert()) {
            GTEST_SKIP() << "ImageMagick is not installed";
        }
    }

    // The encoded file, after checking that the encoder wrote the colour
    // type, bit depth and interlace method the case is about.
    std::vector<uint8_t> encoded(const Raster& raster, const std::string& options, int depth,
                                 int colour_type, bool interlaced) {
        std::vector<uint8_t> png = encode(dir.path(), raster, options);
        const Chunks c           = chunks_of(png);
        EXPECT_EQ(c.depth, depth) << options;
        EXPECT_EQ(c.colour_type, colour_type) << options;
        EXPECT_EQ(c.interlace, interlaced ? 1 : 0) << options;
        return png;
    }

    test::TempDir dir;
};

void expect_shown(const Picture& p, int width, int height) {
    EXPECT_EQ(p.width, width);
    EXPECT_EQ(p.height, height);
    EXPECT_EQ(p.shown_width, std::min(width, 1024));
    EXPECT_EQ(p.shown_height, std::min(height, 256));
    EXPECT_EQ(p.pixels.size(), static_cast<size_t>(p.shown_width) * p.shown_height);
}

// Every shown pixel is what `want` says; the first few that are not are
// reported.
template <typename Want>
void expect_pixels(const Picture& p, Want want) {
    int wrong = 0;
    for (int y = 0; y < p.shown_height; ++y) {
        for (int x = 0; x < p.shown_width; ++x) {
            const int w = want(x, y);
            if (p.at(x, y) != w && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(p.at(x, y))
                              << ", expected " << w;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

Rgb666 six_bit(const std::array<uint8_t, 3>& c) {
    return Rgb666{static_cast<uint8_t>(c[0] >> 2), static_cast<uint8_t>(c[1] >> 2),
                  static_cast<uint8_t>(c[2] >> 2)};
}

// ---------------------------------------------------------------- indexed

TEST_F(PngTest, IndexedPicturesGiveTheirIndicesAndPlte) {
    struct Case {
        int depth;
        int colours;
        bool interlaced;
        int width;
        int height;
    };
    const Case cases[] = {
        {1, 2, false, 13, 11},   {2, 4, false, 13, 11}, {4, 16, false, 13, 11},
        {8, 256, false, 40, 20}, {1, 2, true, 13, 11},  {4, 16, true, 13, 11},
        {8, 256, true, 37, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + "-bit" + (c.interlaced ? " interlaced" : ""));
        const Raster source(c.width, c.height, 3, 255, [&](int x, int y) {
            auto colour = distinct_colour(pattern(x, y) % c.colours);
            return Samples{colour[0], colour[1], colour[2], 0};
        });
        const std::string options =
            std::string(c.interlaced ? "-interlace PNG " : "") +
            "-define png:exclude-chunk=bKGD -define png:bit-depth=" + std::to_string(c.depth) +
            " -define png:color-type=3 PNG:";
        const std::vector<uint8_t> png = encoded(source, options, c.depth, 3, c.interlaced);
        const Chunks chunks            = chunks_of(png);
        ASSERT_FALSE(chunks.plte.empty());

        auto p = decode(png);
        ASSERT_TRUE(p);
        expect_shown(*p, c.width, c.height);
        EXPECT_TRUE(p->complete);
        EXPECT_FALSE(p->palette_indices);
        ASSERT_EQ(p->defined_entries, static_cast<int>(chunks.plte.size()));
        for (size_t k = 0; k < chunks.plte.size(); ++k) {
            EXPECT_EQ(p->palette[k], six_bit(chunks.plte[k])) << "entry " << k;
        }
        // The index of each pixel is the PLTE entry holding its colour.
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint8_t v = p->at(x, y);
                const auto& s   = source.at(x, y);
                const bool right =
                    v < chunks.plte.size() &&
                    chunks.plte[v] == std::array<uint8_t, 3>{static_cast<uint8_t>(s[0]),
                                                             static_cast<uint8_t>(s[1]),
                                                             static_cast<uint8_t>(s[2])};
                if (!right && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is index " << int(v);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(PngTest, TransparentPaletteEntriesBecome255) {
    // The first colour is made transparent through a tRNS chunk; its pixels
    // become 255, the others keep their indices.
    const Raster source(13, 11, 3, 255, [](int x, int y) {
        auto colour = distinct_colour(pattern(x, y) % 16);
        return Samples{colour[0], colour[1], colour[2], 0};
    });
    const auto clear = distinct_colour(0);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", clear[0], clear[1], clear[2]);
    const std::vector<uint8_t> png = encoded(
        source, std::string("-transparent '#") + hex + "' -define png:exclude-chunk=bKGD PNG8:", 8,
        3, false);
    const Chunks chunks = chunks_of(png);
    ASSERT_FALSE(chunks.trns.empty());
    auto p = decode(png);
    ASSERT_TRUE(p);
    expect_pixels(*p, [&](int x, int y) {
        if (pattern(x, y) % 16 == 0) {
            return 255;
        }
        const auto& s = source.at(x, y);
        for (size_t k = 0; k < chunks.plte.size(); ++k) {
            if (chunks.plte[k] == std::array<uint8_t, 3>{static_cast<uint8_t>(s[0]),
                                                         static_cast<uint8_t>(s[1]),
                                                         static_cast<uint8_t>(s[2])}) {
                return static_cast<int>(k);
            }
        }
        return -1;
    });
}

// ---------------------------------------------------------------- greyscale

TEST_F(PngTest, GreyPicturesGiveTheirLevelsInEightBits) {
    struct Case {
        int depth;
        bool interlaced;
        int width;
        int height;
    };
    const Case cases[] = {
        {1, false, 13, 11},  {2, false, 13, 11}, {4, false, 13, 11}, {8, false, 40, 20},
        {16, false, 40, 20}, {1, true, 13, 11},  {8, true, 37, 23},  {16, true, 13, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + "-bit" + (c.interlaced ? " interlaced" : ""));
        // The 8-bit level each pixel must decode to: one of the depth's
        // levels spread over 0 to 255 (85 apart at 2 bits, 17 at 4).
        auto level = [&](int x, int y) {
            if (c.depth >= 8) {
                return busy(x, y, c.depth);
            }
            const int top = (1 << c.depth) - 1;
            return pattern(x, y) % (top + 1) * 255 / top;
        };
        const int maxval = c.depth == 16 ? 65535 : 255;
        const Raster source(c.width, c.height, 1, maxval, [&](int x, int y) {
            const int v = level(x, y);
            return Samples{c.depth == 16 ? wide(v, x, y) : static_cast<uint16_t>(v), 0, 0, 0};
        });
        const std::string options = std::string(c.interlaced ? "-interlace PNG " : "") +
                                    "-define png:bit-depth=" + std::to_string(c.depth) +
                                    " -define png:color-type=0 PNG:";
        auto p = decode(encoded(source, options, c.depth, 0, c.interlaced));
        ASSERT_TRUE(p);
        expect_shown(*p, c.width, c.height);
        EXPECT_TRUE(p->complete);
        EXPECT_FALSE(p->palette_indices);
        expect_pixels(*p, level);
        // The palette is the ramp of 256 greys.
        EXPECT_EQ(p->defined_entries, 256);
        for (int k = 0; k < 256; ++k) {
            const auto g = static_cast<uint8_t>(k >> 2);
            EXPECT_EQ(p->palette[k], (Rgb666{g, g, g})) << "entry " << k;
        }
    }
}

TEST_F(PngTest, GreyWithAlphaIsTransparentBelowHalf) {
    struct Case {
        int depth;
        bool interlaced;
    };
    for (Case c : {Case{8, false}, Case{16, false}, Case{8, true}}) {
        SCOPED_TRACE(std::to_string(c.depth) + "-bit" + (c.interlaced ? " interlaced" : ""));
        const int maxval = c.depth == 16 ? 65535 : 255;
        const Raster source(29, 17, 2, maxval, [&](int x, int y) {
            const int v = busy(x, y, 3);
            const int a = alpha_at(x, y);
            if (c.depth == 16) {
                return Samples{wide(v, x, y), wide(a, x, y), 0, 0};
            }
            return Samples{static_cast<uint16_t>(v), static_cast<uint16_t>(a), 0, 0};
        });
        const std::string options = std::string(c.interlaced ? "-interlace PNG " : "") +
                                    "-define png:bit-depth=" + std::to_string(c.depth) +
                                    " -define png:color-type=4 PNG:";
        auto p = decode(encoded(source, options, c.depth, 4, c.interlaced));
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->complete);
        EXPECT_EQ(p->at(0, 0), 255);
        EXPECT_EQ(p->at(1, 0), busy(1, 0, 3));
        expect_pixels(*p, [](int x, int y) { return alpha_at(x, y) < 128 ? 255 : busy(x, y, 3); });
    }
}

TEST_F(PngTest, GreyLevelNamedByTrnsIsTransparent) {
    const Raster source(13, 11, 1, 255, [](int x, int y) {
        return Samples{static_cast<uint16_t>(pattern(x, y) % 6 * 20), 0, 0, 0};
    });
    const std::vector<uint8_t> png = encoded(
        source, "-transparent 'gray(40)' -define png:bit-depth=8 -define png:color-type=0 PNG:", 8,
        0, false);
    ASSERT_EQ(chunks_of(png).trns.size(), 2u);
    auto p = decode(png);
    ASSERT_TRUE(p);
    expect_pixels(*p, [](int x, int y) {
        const int v = pattern(x, y) % 6 * 20;
        return v == 40 ? 255 : v;
    });
}

// ---------------------------------------------------------------- truecolour

TEST_F(PngTest, TruecolourPixelsBecomeTheNearestPaletteColours) {
    struct Case {
        const char* options;
        int channels;
        int depth;
        int colour_type;
        bool interlaced;
    };
    const Case cases[] = {
        {"PNG24:", 3, 8, 2, false},
        {"-define png:bit-depth=16 -define png:color-type=2 PNG:", 3, 16, 2, false},
        {"PNG32:", 4, 8, 6, false},
        {"PNG64:", 4, 16, 6, false},
        {"-interlace PNG PNG24:", 3, 8, 2, true},
        {"-interlace PNG PNG64:", 4, 16, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const int maxval = c.depth == 16 ? 65535 : 255;
        const Raster source(37, 23, c.channels, maxval, [&](int x, int y) {
            Samples s{};
            const int v[4] = {busy(x, y, 0), busy(y, x, 1), (x * 41 + y * 19) % 256,
                              alpha_at(x, y)};
            for (int i = 0; i < 4; ++i) {
                s[i] = c.depth == 16 ? wide(v[i], x, y) : static_cast<uint16_t>(v[i]);
            }
            return s;
        });
        auto p = decode(encoded(source, c.options, c.depth, c.colour_type, c.interlaced));
        ASSERT_TRUE(p);
        expect_shown(*p, 37, 23);
        EXPECT_TRUE(p->complete);
        EXPECT_TRUE(p->palette_indices);
        expect_pixels(*p, [&](int x, int y) {
            if (c.channels == 4 && alpha_at(x, y) < 128) {
                return 255;
            }
            return nearest_in(k_palette, busy(x, y, 0) >> 2, busy(y, x, 1) >> 2,
                              (x * 41 + y * 19) % 256 >> 2);
        });
        // The picture's palette is the editor's.
        EXPECT_EQ(p->defined_entries, 256);
        for (int k = 0; k < 256; ++k) {
            EXPECT_EQ(p->palette[k],
                      (Rgb666{k_palette[3 * k], k_palette[3 * k + 1], k_palette[3 * k + 2]}))
                << "entry " << k;
        }
    }
}

TEST_F(PngTest, TruecolourMatchingUsesEveryEntryAndKeepsTheLowerOfEquals) {
    // Each colour of the palette, as 8-bit components, comes out as its
    // lowest index: entries 248 to 254 repeat 1 to 7 and are never chosen,
    // and 255, a colour of its own, is.
    const Raster source(256, 1, 3, 255, [](int x, int) {
        return Samples{static_cast<uint16_t>(k_palette[3 * x] << 2 | 1),
                       static_cast<uint16_t>(k_palette[3 * x + 1] << 2 | 2),
                       static_cast<uint16_t>(k_palette[3 * x + 2] << 2 | 3), 0};
    });
    auto p = decode(encoded(source, "PNG24:", 8, 2, false));
    ASSERT_TRUE(p);
    expect_pixels(*p, [](int x, int) { return x >= 248 && x <= 254 ? x - 247 : x; });
}

TEST_F(PngTest, TruecolourNamedByTrnsIsTransparent) {
    const Raster source(13, 11, 3, 255, [](int x, int y) {
        const auto v = static_cast<uint16_t>(pattern(x, y) % 5 * 60);
        return Samples{v, static_cast<uint16_t>(255 - v), 90, 0};
    });
    const std::vector<uint8_t> png = encoded(
        source, "-transparent 'rgb(120,135,90)' -define png:color-type=2 PNG:", 8, 2, false);
    ASSERT_EQ(chunks_of(png).trns.size(), 6u);
    auto p = decode(png);
    ASSERT_TRUE(p);
    expect_pixels(*p, [](int x, int y) {
        const int v = pattern(x, y) % 5 * 60;
        return v == 120 ? 255 : nearest_in(k_palette, v >> 2, (255 - v) >> 2, 90 >> 2);
    });
}

// ---------------------------------------------------------------- size

TEST_F(PngTest, PicturesLargerThanTheSurfaceAreCutToIt) {
    // 1030 by 300: columns from 1024 and rows from 256 are not kept, and the
    // part kept is whole, interlaced or not.
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        const Raster source(1030, 300, 1, 255, [](int x, int y) {
            return Samples{static_cast<uint16_t>(busy(x, y, 5)), 0, 0, 0};
        });
        const std::string options = std::string(interlaced ? "-interlace PNG " : "") +
                                    "-define png:bit-depth=8 -define png:color-type=0 PNG:";
        auto p = decode(encoded(source, options, 8, 0, interlaced));
        ASSERT_TRUE(p);
        expect_shown(*p, 1030, 300);
        EXPECT_TRUE(p->complete);
        expect_pixels(*p, [](int x, int y) { return busy(x, y, 5); });
    }
}

TEST_F(PngTest, SmallInterlacedPicturesWithEmptyPasses) {
    // Pictures so small that some of the seven passes hold no pixel.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 2}, {3, 5}, {5, 3}, {9, 9}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " by " + std::to_string(height));
        const Raster source(width, height, 1, 255, [](int x, int y) {
            return Samples{static_cast<uint16_t>(10 + x * 16 + y), 0, 0, 0};
        });
        auto p = decode(encoded(
            source, "-interlace PNG -define png:bit-depth=8 -define png:color-type=0 PNG:", 8, 0,
            true));
        ASSERT_TRUE(p);
        expect_shown(*p, width, height);
        EXPECT_TRUE(p->complete);
        expect_pixels(*p, [](int x, int y) { return 10 + x * 16 + y; });
    }
}

// ---------------------------------------------------------------- damage

// Grey levels from 1 to 255 that compress badly, so the image data is long
// and a cut lands among the rows; 0 is never a level, so a pixel that was
// not decoded shows.
int noise(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 1 + static_cast<int>(h % 255);
}

class DamagedPngTest : public PngTest {
  protected:
    std::vector<uint8_t> noisy(bool interlaced) {
        const Raster source(200, 120, 1, 255, [](int x, int y) {
            return Samples{static_cast<uint16_t>(noise(x, y)), 0, 0, 0};
        });
        const std::string options = std::string(interlaced ? "-interlace PNG " : "") +
                                    "-define png:bit-depth=8 -define png:color-type=0 PNG:";
        return encoded(source, options, 8, 0, interlaced);
    }
};

std::vector<uint8_t> first(const std::vector<uint8_t>& bytes, size_t count) {
    return {bytes.begin(), bytes.begin() + static_cast<long>(std::min(count, bytes.size()))};
}

TEST_F(DamagedPngTest, CutInsideTheImageDataKeepsTheRowsBeforeTheCut) {
    const std::vector<uint8_t> png = noisy(false);
    const Chunks c                 = chunks_of(png);
    ASSERT_GT(c.idat_data_end, c.first_idat);
    auto p = decode(first(png, c.first_idat + (c.idat_data_end - c.first_idat) / 2));
    ASSERT_TRUE(p);
    expect_shown(*p, 200, 120);
    EXPECT_FALSE(p->complete);
    // Whole rows, then nothing.
    int decoded = 0;
    while (decoded < 120 && p->at(0, decoded) != 0) {
        ++decoded;
    }
    EXPECT_GT(decoded, 10);
    EXPECT_LT(decoded, 110);
    expect_pixels(*p, [&](int x, int y) { return y < decoded ? noise(x, y) : 0; });
}

TEST_F(DamagedPngTest, CutInterlacedPictureKeepsItsEarlierPasses) {
    const std::vector<uint8_t> png = noisy(true);
    const Chunks c                 = chunks_of(png);
    auto p = decode(first(png, c.first_idat + (c.idat_data_end - c.first_idat) * 7 / 10));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->complete);
    // The first pass, every eighth pixel of every eighth row, is whole; every
    // pixel is right or not decoded, and some are not.
    int missing = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (p->at(x, y) == 0) {
                ++missing;
                EXPECT_FALSE(x % 8 == 0 && y % 8 == 0) << x << ", " << y;
            } else {
                EXPECT_EQ(p->at(x, y), noise(x, y)) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(missing, 0);
}

TEST_F(DamagedPngTest, CutAfterThePixelDataKeepsEveryPixel) {
    // Without the last chunk's CRC and the end chunk, or without the end
    // chunk alone, every row has come: the picture is whole.
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        const std::vector<uint8_t> png = noisy(interlaced);
        const Chunks c                 = chunks_of(png);
        for (size_t cut : {c.idat_data_end, c.iend}) {
            SCOPED_TRACE(cut);
            auto p = decode(first(png, cut));
            ASSERT_TRUE(p);
            EXPECT_TRUE(p->complete);
            expect_pixels(*p, noise);
        }
    }
}

TEST_F(DamagedPngTest, CutBeforeTheImageDataHasTheSizeAndPaletteOnly) {
    const Raster source(13, 11, 3, 255, [](int x, int y) {
        auto colour = distinct_colour(pattern(x, y) % 16);
        return Samples{colour[0], colour[1], colour[2], 0};
    });
    const std::vector<uint8_t> png = encoded(
        source,
        "-define png:exclude-chunk=bKGD -define png:bit-depth=4 -define png:color-type=3 PNG:", 4,
        3, false);
    const Chunks c = chunks_of(png);
    for (size_t cut : {c.first_idat, c.first_idat + 10}) {
        SCOPED_TRACE(cut);
        auto p = decode(first(png, cut));
        ASSERT_TRUE(p);
        expect_shown(*p, 13, 11);
        EXPECT_FALSE(p->complete);
        EXPECT_EQ(p->defined_entries, static_cast<int>(c.plte.size()));
        expect_pixels(*p, [](int, int) { return 0; });
    }
}

// ---------------------------------------------------------------- headers

TEST(PngHeader, FilesThatAreNotPngsOrHaveNoValidHeaderGiveNothing) {
    auto file = [](const std::vector<uint8_t>& ihdr) {
        std::vector<uint8_t> b = k_signature;
        for (const auto& part : {chunk("IHDR", ihdr), chunk("IEND", {})}) {
            b.insert(b.end(), part.begin(), part.end());
        }
        return b;
    };
    const std::vector<uint8_t> good = file(ihdr_data(7, 5, 8, 0));
    auto changed                    = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at]                  = value;
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"signature only", k_signature},
        {"signature changed", changed(1, 'Q')},
        {"cut inside the header chunk", first(good, 20)},
        {"header CRC wrong", changed(8 + 8 + 13, good[8 + 8 + 13] ^ 1)},
        {"width 0", file(ihdr_data(0, 5, 8, 0))},
        {"height 0", file(ihdr_data(7, 0, 8, 0))},
        {"wider than 1,000,000", file(ihdr_data(1'000'001, 5, 8, 0))},
        {"taller than 1,000,000", file(ihdr_data(7, 1'000'001, 8, 0))},
        {"grey of 3 bits", file(ihdr_data(7, 5, 3, 0))},
        {"indexed of 16 bits", file(ihdr_data(7, 5, 16, 3))},
        {"truecolour of 4 bits", file(ihdr_data(7, 5, 4, 2))},
        {"colour type 5", file(ihdr_data(7, 5, 8, 5))},
        {"interlace method 2", file(ihdr_data(7, 5, 8, 0, 2))},
        {"other chunk first",
         [] {
             std::vector<uint8_t> b = k_signature;
             auto g                 = chunk("gAMA", {0, 0, 0xB1, 0x8F});
             b.insert(b.end(), g.begin(), g.end());
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decode(c.bytes));
    }
    // The largest size a header may give is taken; with no image data the
    // picture has that size and nothing in it.
    for (auto [width, height] : {std::pair<uint32_t, uint32_t>{7, 5}, {1'000'000, 1'000'000}}) {
        auto p = decode(file(ihdr_data(width, height, 8, 0)));
        ASSERT_TRUE(p);
        expect_shown(*p, static_cast<int>(width), static_cast<int>(height));
        EXPECT_FALSE(p->complete);
        expect_pixels(*p, [](int, int) { return 0; });
    }
}

TEST(PngHeader, SignatureIsTheFirstEightBytes) {
    std::vector<uint8_t> b = k_signature;
    EXPECT_TRUE(tessery::is_png(b));
    b.push_back(0);
    EXPECT_TRUE(tessery::is_png(b));
    EXPECT_FALSE(tessery::is_png(first(k_signature, 7)));
    for (size_t i = 0; i < 8; ++i) {
        std::vector<uint8_t> other = k_signature;
        other[i] ^= 0x20;
        EXPECT_FALSE(tessery::is_png(other)) << i;
    }
}

} // namespace
