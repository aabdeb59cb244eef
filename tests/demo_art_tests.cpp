// The demo art set, read back with parsers of this file's own: every file in
// the exact layout the editor (and the engine beside it) reads.

#include "platform/font.h"
#include "support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using test::fs::path;

// Little-endian reads that refuse to run off the end of the bytes.
struct Reader {
    // Held by reference, so a Reader must not outlive the vector it was made from.
    const std::vector<uint8_t>& bytes;

    // A range that ends exactly at the last byte passes, and so does one of size 0 there.
    // read_archive and parse_gif also call this before they copy with iterators, which check
    // nothing themselves.
    void need(size_t at, size_t size) const {
        if (at + size > bytes.size()) {
            throw std::runtime_error("read past the end at " + std::to_string(at));
        }
    }
    uint8_t u8(size_t at) const {
        need(at, 1);
        return bytes[at];
    }
    // Low byte first: the bytes 0x5A 0x22 read as 0x225A.
    uint16_t u16(size_t at) const {
        need(at, 2);
        return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    // Takes the same 16 bits as signed, so 0xFFFF reads as -1.
    int16_t i16(size_t at) const { return static_cast<int16_t>(u16(at)); }
    // Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or
    // more shifted by 24 would not fit.
    uint32_t u32(size_t at) const {
        need(at, 4);
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 |
               static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
    int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
};

// One palette entry. The channels are int so that differences between two colours may go below 0,
// and the defaulted comparison gives both == and the ordering std::set needs.
struct Colour {
    int red, green, blue;
    auto operator<=>(const Colour&) const = default;
};

// The tiles of one archive file, each tile's pixels as stored (column by
// column).
struct Archive {
    int32_t version    = 0;
    int32_t count_word = 0;
    int32_t first      = 0;
    int32_t last       = 0;
    // The four vectors run in parallel, and index 0 is the tile numbered `first`.
    std::vector<int> widths;
    std::vector<int> heights;
    std::vector<uint32_t> attributes;
    std::vector<std::vector<uint8_t>> pixels;
    // Offset just past the last pixel. It is compared with the file size to show that nothing
    // follows.
    size_t pixel_area_end = 0;
};

// The layout is a 16-byte header, all widths, all heights, all attribute words, then the pixels of
// each tile in turn. With 256 tiles the heights start at 528, the attributes at 1040 and the
// pixels at 2064.
Archive read_archive(const std::vector<uint8_t>& bytes) {
    const Reader in{bytes};
    Archive a;
    a.version    = in.i32(0);
    a.count_word = in.i32(4);
    a.first      = in.i32(8);
    a.last       = in.i32(12);
    // Both ends are inclusive: 256 to 511 is 256 tiles.
    const int n  = a.last - a.first + 1;
    // Checked before the count is used for offsets, as a reversed range would turn into a huge
    // unsigned value in the line below.
    if (n <= 0 || n > 6144) {
        throw std::runtime_error("bad tile range");
    }
    size_t at = 16 + 8 * static_cast<size_t>(n);
    for (int i = 0; i < n; ++i) {
        a.widths.push_back(in.i16(16 + 2 * i));
        a.heights.push_back(in.i16(16 + 2 * n + 2 * i));
        a.attributes.push_back(in.u32(16 + 4 * n + 4 * i));
        const int w       = a.widths.back();
        const int h       = a.heights.back();
        // A tile with a side of 0, such as 0 by 5, keeps its sides in the lists but has no pixel
        // bytes. The test for positive sides also keeps a negative side from becoming a huge size.
        const size_t size = (w > 0 && h > 0) ? static_cast<size_t>(w) * h : 0;
        in.need(at, size);
        a.pixels.emplace_back(bytes.begin() + static_cast<long>(at),
                              bytes.begin() + static_cast<long>(at + size));
        at += size;
    }
    a.pixel_area_end = at;
    return a;
}

// The demo set is made once for all tests of this file; each test reads it.
class DemoArt : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite. The archives are appended in file order,
    // which archive_of relies on when it picks one by tile number.
    static void SetUpTestSuite() {
        directory_ = std::make_unique<test::TempDir>();
        test::make_demo_art(directory_->path());
        for (int i = 0; i < 2; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "tiles%03d.art", i);
            archives_.push_back(read_archive(test::read_file(directory_->path() / name)));
        }
    }
    // Releases the shared state at the end of the suite, so the TempDir object is destroyed here
    // and not during the teardown of static objects at program exit.
    static void TearDownTestSuite() {
        archives_.clear();
        directory_.reset();
    }

    static std::vector<uint8_t> file(const char* name) {
        return test::read_file(directory_->path() / name);
    }
    // Takes the first 768 bytes, three per entry in the order red, green, blue. The indexing is
    // unchecked; the two palette tests assert the file's size before they call this.
    static std::vector<Colour> palette() {
        const auto bytes = file("palette.dm1");
        std::vector<Colour> colours;
        for (int i = 0; i < 256; ++i) {
            colours.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
        }
        return colours;
    }
    // Tile t of the whole set: size, attribute word, pixels column by column.
    static int width(int t) { return archive_of(t).widths[t % 256]; }
    static int height(int t) { return archive_of(t).heights[t % 256]; }
    static uint32_t attribute(int t) { return archive_of(t).attributes[t % 256]; }
    static const std::vector<uint8_t>& pixels(int t) { return archive_of(t).pixels[t % 256]; }
    // Both sides must be above 0: a tile of 0 by 5 has a size but is not drawn.
    static bool drawn(int t) { return width(t) > 0 && height(t) > 0; }

    // Static because the suite's set-up is static and the framework builds a new fixture object
    // for each test; ordinary members would be lost between tests.
    static std::unique_ptr<test::TempDir> directory_;
    static std::vector<Archive> archives_;

  private:
    // Tile 260 is entry 4 of the second archive: 260 / 256 picks the archive and 260 % 256 the
    // entry. This holds only while file i starts at tile 256 * i, which
    // ArchivesHoldTiles0To511InTheArchiveLayout checks. A tile of 512 or more throws from at().
    static const Archive& archive_of(int t) { return archives_.at(t / 256); }
};

std::unique_ptr<test::TempDir> DemoArt::directory_;
std::vector<Archive> DemoArt::archives_;

// Tile numbers the demo set promises.
constexpr int k_propeller   = 5;
constexpr int k_valley      = 12;
constexpr int k_arrow       = 13;
constexpr int k_see_through = 18;
constexpr int k_pulse       = 20;
constexpr int k_target      = 30;
constexpr int k_cobbles     = 43;
// The highest tile of its animation, not the lowest: its frames are tiles 257 to 260. Being above
// 255, it is read from the second archive.
constexpr int k_countdown   = 260;
constexpr int k_world_map   = 300;

TEST_F(DemoArt, PaletteHoldsEightRampsOf256DistinctColoursDarkestFirst) {
    const auto bytes = file("palette.dm1");
    // 768 palette bytes and a shade table of 32 rows of 256 bytes: 768 + 8192 = 8960.
    ASSERT_EQ(bytes.size(), 8960u);
    const auto colours = palette();
    // A repeated colour would make the set smaller than 256.
    std::set<Colour> distinct(colours.begin(), colours.end());
    EXPECT_EQ(distinct.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        // The bytes are unsigned, so the upper limit is the only one to check; 63 is the largest
        // 6-bit value.
        EXPECT_LE(colours[i].red, 63) << i;
        EXPECT_LE(colours[i].green, 63) << i;
        EXPECT_LE(colours[i].blue, 63) << i;
    }
    // Shade 0 is the darkest of each ramp, shade 31 the brightest.
    for (int ramp = 0; ramp < 8; ++ramp) {
        for (int shade = 1; shade < 32; ++shade) {
            const Colour& darker  = colours[ramp * 32 + shade - 1];
            const Colour& lighter = colours[ramp * 32 + shade];
            // Brightness is the plain sum of the channels and has to rise strictly, so two equal
            // shades side by side fail. Ramp 3, shade 5 is entry 101.
            EXPECT_LT(darker.red + darker.green + darker.blue,
                      lighter.red + lighter.green + lighter.blue)
                << "ramp " << ramp << " shade " << shade;
        }
    }
    // The interface finds its black background and its grey text.
    EXPECT_EQ(colours[0], (Colour{0, 0, 0}));
}

TEST_F(DemoArt, ShadeTableIsTheNearestEntryToEachColourDarkened) {
    const auto bytes = file("palette.dm1");
    ASSERT_EQ(bytes.size(), 8960u);
    const auto colours = palette();
    for (int s = 0; s < 32; ++s) {
        for (int c = 0; c < 256; ++c) {
            // Multiplied before the division, which drops the remainder: 63 in row 0 gives 63 * 31
            // / 32 = 61. In row 31 the factor is 0, so every target is black.
            const Colour target{colours[c].red * (31 - s) / 32, colours[c].green * (31 - s) / 32,
                                colours[c].blue * (31 - s) / 32};
            int best          = 255;
            // Above any distance that 6-bit channels can give (3 * 63 * 63 = 11907), so entry 0
            // always replaces the starting values.
            int best_distance = 32767;
            for (int k = 0; k < 256; ++k) {
                const int dr = target.red - colours[k].red;
                const int dg = target.green - colours[k].green;
                const int db = target.blue - colours[k].blue;
                // Strictly less, so the lowest entry wins a tie. The table is compared by index
                // and has to settle ties the same way.
                if (dr * dr + dg * dg + db * db < best_distance) {
                    best_distance = dr * dr + dg * dg + db * db;
                    best          = k;
                }
            }
            // The table starts behind the palette, one row of 256 per shade: row 2, colour 10 is
            // byte 768 + 512 + 10 = 1290. ASSERT stops at the first difference instead of
            // reporting up to 8192 of them.
            ASSERT_EQ(bytes[768 + 256 * s + c], best) << "row " << s << " colour " << c;
        }
    }
    // Row 31 is black for every colour; row 0 of white is the entry nearest
    // to (61, 61, 61).
    for (int c = 0; c < 256; ++c) {
        // Only entry 0 will do, because the palette's colours are distinct and entry 0 is the
        // black one.
        EXPECT_EQ(bytes[768 + 256 * 31 + c], 0) << c;
    }
    // If there is no pure white, find returns the end and this becomes 256, which the next line
    // catches before it is used as an index.
    const int white = static_cast<int>(
        std::find(colours.begin(), colours.end(), Colour{63, 63, 63}) - colours.begin());
    ASSERT_LT(white, 256);
    auto distance_to_61 = [&](int k) {
        return (colours[k].red - 61) * (colours[k].red - 61) +
               (colours[k].green - 61) * (colours[k].green - 61) +
               (colours[k].blue - 61) * (colours[k].blue - 61);
    };
    // Starts from entry 0 and moves only to a strictly nearer one, the same tie rule as the full
    // search above.
    int nearest = 0;
    for (int k = 1; k < 256; ++k) {
        nearest = distance_to_61(k) < distance_to_61(nearest) ? k : nearest;
    }
    EXPECT_EQ(bytes[768 + white], nearest);
}

TEST_F(DemoArt, TablesFileCarriesTheFontAt5376AfterSineAndArctangentTables) {
    const auto bytes = file("tables.dm1");
    // 2048 sine words take 4096 bytes and 640 arctangent words 1280, which puts the font at 5376
    // and leaves 1024 bytes after that offset.
    ASSERT_EQ(bytes.size(), 6400u);
    EXPECT_TRUE(
        std::equal(tessery::k_font8x8.begin(), tessery::k_font8x8.end(), bytes.begin() + 5376));
    const Reader in{bytes};
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 2048; ++i) {
        // 2048 steps make a full turn and 16384 stands for 1.0. The tolerance of 1 accepts a table
        // that was rounded as well as one that was cut off.
        EXPECT_NEAR(in.i16(2 * i), 16384 * std::sin(2 * pi * i / 2048), 1.0) << i;
    }
    EXPECT_EQ(in.i16(0), 0);
    // The quarter turns have to be exact: step 512 is 90 degrees and step 1536 is 270.
    EXPECT_EQ(in.i16(2 * 512), 16384);
    EXPECT_EQ(in.i16(2 * 1536), -16384);
    for (int i = 0; i < 640; ++i) {
        // The angle of the slope i / 640, in units of 2048 to the turn. For i = 320 that is
        // atan(0.5), about 151.1, and the last entry stays just under 256, an eighth of a turn.
        EXPECT_NEAR(in.i16(4096 + 2 * i), std::atan(i / 640.0) * 2048 / (2 * pi), 1.0) << i;
    }
}

TEST_F(DemoArt, ArchivesHoldTiles0To511InTheArchiveLayout) {
    for (int i = 0; i < 2; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "tiles%03d.art", i);
        const Archive& a = archives_[i];
        EXPECT_EQ(a.version, 1) << name;
        EXPECT_EQ(a.first, 256 * i) << name;
        EXPECT_EQ(a.last, 256 * i + 255) << name;
        // Worked out again from the sides, so that the end read_archive reached is checked against
        // the layout and not only against itself.
        size_t sum = 0;
        for (int t = 0; t < 256; ++t) {
            EXPECT_GE(a.widths[t], 0) << name << " tile " << t;
            EXPECT_LE(a.widths[t], 1024) << name << " tile " << t;
            EXPECT_GE(a.heights[t], 0) << name << " tile " << t;
            EXPECT_LE(a.heights[t], 512) << name << " tile " << t;
            sum += static_cast<size_t>(a.widths[t]) * a.heights[t];
        }
        // Nothing follows the pixel area.
        EXPECT_EQ(a.pixel_area_end, 16 + 8 * 256 + sum) << name;
        EXPECT_EQ(file(name).size(), a.pixel_area_end) << name;
    }
}

TEST_F(DemoArt, TileCountWordIsOneMoreThanTheHighestTileOfTwoOrMorePixelsAcross) {
    int highest = -1;
    for (int t = 0; t < 512; ++t) {
        // Either side is enough. A line of 1 by 512 counts, and so does an undrawn tile of 0 by 5,
        // but a single pixel of 1 by 1 does not.
        if (width(t) >= 2 || height(t) >= 2) {
            highest = t;
        }
    }
    // The highest such tile has to lie in the second archive; otherwise the checks below could not
    // show that the first file carries the count of the whole set and not its own.
    ASSERT_GT(highest, 255);
    EXPECT_EQ(archives_[0].count_word, highest + 1);
    EXPECT_EQ(archives_[1].count_word, highest + 1);
}

TEST_F(DemoArt, TilesComeInManySizesUpToTheLargest) {
    std::set<std::pair<int, int>> sizes;
    int largest = 0;
    int empty   = 0;
    for (int t = 0; t < 512; ++t) {
        sizes.emplace(width(t), height(t));
        largest = std::max(largest, width(t) * height(t));
        // Adds 1 only when both sides are 0, so the 0 by 5 and 5 by 0 tiles are not counted as
        // empty.
        empty += width(t) == 0 && height(t) == 0;
    }
    for (const auto& size :
         {std::pair{1, 1}, std::pair{16, 16}, std::pair{32, 32}, std::pair{64, 32},
          std::pair{100, 37}, std::pair{320, 200}, std::pair{640, 400}, std::pair{1024, 512},
          std::pair{0, 5}, std::pair{5, 0}, std::pair{1024, 1}, std::pair{1, 512},
          std::pair{321, 40}}) {
        EXPECT_TRUE(sizes.count(size)) << size.first << " by " << size.second;
    }
    // Also asks for a tile of full screen height that is narrower than the 320 by 200 one.
    EXPECT_TRUE(std::any_of(sizes.begin(), sizes.end(),
                            [](auto s) { return s.second == 200 && s.first < 320; }));
    EXPECT_EQ(largest, 1024 * 512);
    EXPECT_EQ(width(k_world_map), 1024);
    EXPECT_EQ(height(k_world_map), 512);
    EXPECT_GT(empty, 400);
}

TEST_F(DemoArt, SomeTilesHaveTransparentPixelsAndOneIsNothingElse) {
    const auto& clear = pixels(k_see_through);
    // Needed first, because all_of is true for an empty range and would accept a tile without
    // pixels.
    ASSERT_FALSE(clear.empty());
    EXPECT_TRUE(std::all_of(clear.begin(), clear.end(), [](uint8_t p) { return p == 255; }));
    int mixed = 0;
    for (int t = 0; t < 512; ++t) {
        const auto& p    = pixels(t);
        const auto holes = std::count(p.begin(), p.end(), 255);
        // Counts tiles with both kinds of pixel. An undrawn tile has no holes and a fully
        // transparent one has as many holes as pixels, so neither is counted.
        mixed += holes > 0 && holes < static_cast<long>(p.size());
    }
    EXPECT_GE(mixed, 8);
}

TEST_F(DemoArt, AnimationsCarryFrameCountKindAndSpeedOnTheirFirstTile) {
    struct Expected {
        // `frames` is one less than the number of pictures: 3 means four tiles, starting at
        // first_frame.
        int tile, frames, kind, speed, first_frame;
    };
    for (const Expected& e :
         {Expected{k_propeller, 3, 2, 3, k_propeller}, Expected{k_pulse, 3, 1, 4, k_pulse},
          Expected{k_countdown, 3, 3, 6, k_countdown - 3}}) {
        // Bits 0 to 5 hold the frame count, 6 and 7 the kind, 24 to 27 the speed. The propeller's
        // 3, 2 and 3 make 0x03000083; the countdown's 3, 3 and 6 make 0x060000C3.
        const uint32_t word = attribute(e.tile);
        EXPECT_EQ(word & 0x3F, static_cast<uint32_t>(e.frames)) << e.tile;
        EXPECT_EQ((word >> 6) & 3, static_cast<uint32_t>(e.kind)) << e.tile;
        EXPECT_EQ((word >> 24) & 0x0F, static_cast<uint32_t>(e.speed)) << e.tile;
        // The two bytes in the middle are the centre offsets, which must stay 0 on these tiles.
        EXPECT_EQ(word & 0xFFFF00, 0u) << e.tile;
        // Every frame is drawn, all of one size, each a different picture.
        std::set<std::vector<uint8_t>> frames;
        for (int f = e.first_frame; f <= e.first_frame + e.frames; ++f) {
            EXPECT_TRUE(drawn(f)) << f;
            EXPECT_EQ(width(f), width(e.first_frame)) << f;
            EXPECT_EQ(height(f), height(e.first_frame)) << f;
            frames.insert(pixels(f));
        }
        // Equal pictures fall together in the set, so a repeated frame makes it too small.
        EXPECT_EQ(frames.size(), static_cast<size_t>(e.frames + 1)) << e.tile;
    }
}

TEST_F(DemoArt, CentreOffsetsAndThePayMarkSitInTheirBits) {
    auto offsets = [](uint32_t word) {
        // The cast keeps the lowest byte of the shifted word and takes it as signed: 0xFC is -4.
        // The arrow's offsets of 8 and -4 are stored as 0x00FC0800.
        return std::pair<int, int>{static_cast<int8_t>(word >> 8), static_cast<int8_t>(word >> 16)};
    };
    EXPECT_EQ(offsets(attribute(k_arrow)), (std::pair{8, -4}));
    EXPECT_EQ(offsets(attribute(k_target)), (std::pair{-10, 12}));
    EXPECT_EQ(attribute(k_arrow) & 0xFF0000FFu, 0u);
    // Compares the whole word, so the top bit has to be the only one set.
    EXPECT_EQ(attribute(k_cobbles), 0x80000000u);
}

TEST_F(DemoArt, NamesHeaderHasTheCommentLineThenOneDefinePerNamedTile) {
    const auto bytes = file("names.h");
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              "//Be careful when changing this file - it is parsed by Tessery and Vantor.");
    int previous = -1;
    std::set<std::string> names;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a test of the prefix.
        ASSERT_EQ(line.rfind("#define ", 0), 0u) << line;
        // "#define " is 8 characters long, so the name starts at 8. In "#define ARROW 13" the next
        // blank is at 13 and the number is all that follows it.
        const size_t blank = line.find(' ', 8);
        ASSERT_NE(blank, std::string::npos) << line;
        const std::string name   = line.substr(8, blank - 8);
        const std::string number = line.substr(blank + 1);
        EXPECT_GE(name.size(), 1u) << line;
        EXPECT_LE(name.size(), 16u) << line;
        // Unsigned, so that a byte of 0x80 or more does not turn negative and fail the comparison.
        // Blanks and control characters are what it rejects.
        for (unsigned char c : name) {
            EXPECT_GT(c, 32) << line;
        }
        ASSERT_FALSE(number.empty()) << line;
        // Digits only, to the very end of the line: a trailing blank or remark fails here, before
        // stoi could quietly ignore it.
        ASSERT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << line;
        EXPECT_TRUE(number == "0" || number[0] != '0') << line;
        const int tile = std::stoi(number);
        // Strictly rising, which also rules out two names for one tile.
        EXPECT_GT(tile, previous) << line;
        EXPECT_LT(tile, 512) << line;
        EXPECT_TRUE(drawn(tile)) << line;
        // insert reports false in `second` when the name was already there.
        EXPECT_TRUE(names.insert(name).second) << line;
        previous = tile;
    }
    // The first LF must belong to the first CR LF. A stray LF in a later line already fails above,
    // since names take no byte up to 32 and numbers take only digits.
    EXPECT_TRUE(text.find('\n') == text.find("\r\n") + 1);
}

TEST_F(DemoArt, Version7MapHasThreeRecordListsReferringToDrawnTiles) {
    const auto bytes = file("DEMO.MAP");
    const Reader in{bytes};
    EXPECT_EQ(in.i32(0), 7);
    // The first list's count word is at 20. Each list is a 16-bit count followed by records of a
    // fixed size, and each loop leaves `at` on the next count: with 3 records of 40 bytes the
    // second list starts at 22 + 120 = 142.
    size_t at         = 20;
    const int sectors = in.i16(at);
    at += 2;
    ASSERT_GT(sectors, 0);
    std::vector<int> tiles;
    for (int i = 0; i < sectors; ++i, at += 40) {
        tiles.push_back(in.i16(at + 16));
        tiles.push_back(in.i16(at + 24));
    }
    const int second = in.i16(at);
    at += 2;
    ASSERT_GT(second, 0);
    std::set<int> flags;
    for (int i = 0; i < second; ++i, at += 32) {
        tiles.push_back(in.i16(at + 16));
        flags.insert(in.u8(at + 14));
        // The word at 18 is a tile only when bit 0x10 or 0x20 is set. Otherwise it is not
        // collected, so its value is free.
        if (in.u8(at + 14) & 0x30) {
            tiles.push_back(in.i16(at + 18));
        }
    }
    // Both a record whose second tile counts and one whose does not.
    EXPECT_TRUE(flags.count(0x10));
    // 0x0F has neither of those two bits, which makes it the record whose second tile is ignored.
    EXPECT_TRUE(flags.count(0x0F));
    const int third = in.i16(at);
    at += 2;
    ASSERT_GT(third, 0);
    for (int i = 0; i < third; ++i, at += 44) {
        tiles.push_back(in.i16(at + 14));
    }
    // Eight bytes follow the lists, which no reader looks at.
    EXPECT_EQ(bytes.size(), at + 8);
    for (int tile : tiles) {
        // The range is tested first because drawn() indexes by tile number, and a signed word from
        // the file may be negative.
        EXPECT_TRUE(tile >= 0 && tile < 512 && drawn(tile)) << tile;
    }
}

TEST_F(DemoArt, BlockMapHasItsKindWordCountsAndBlocksOfDrawnTiles) {
    const auto bytes = file("BLOCKS.MAP");
    const Reader in{bytes};
    // The high half of the first word tells this kind of map from the other, whose first word is
    // 7.
    EXPECT_EQ(in.i32(0) >> 16, 1);
    EXPECT_NE(in.i32(0), 7);
    const int blocks = in.i16(4);
    ASSERT_GT(blocks, 0);
    ASSERT_LE(blocks, 64);
    // Blocks start after the first word (4 bytes), the block count (2) and 64 record counts (128):
    // 4 + 2 + 128 = 134.
    size_t at = 134;
    for (int j = 0; j < blocks; ++j) {
        const int records = in.i16(6 + 2 * j);
        ASSERT_GE(records, 0);
        for (int k = 0; k < 4096; ++k) {
            // A block has 14 bytes in front, then 4096 cells of 2 bytes, so its records start at
            // 14 + 8192 = 8206. Each record is 18 bytes with its tile at 14, and a block with 2
            // records takes 8242 bytes.
            const int tile = in.i16(at + 14 + 2 * k);
            ASSERT_TRUE(tile >= 0 && tile < 512 && drawn(tile)) << "block " << j << " cell " << k;
        }
        for (int r = 0; r < records; ++r) {
            const int tile = in.i16(at + 8206 + 18 * r + 14);
            EXPECT_TRUE(tile >= 0 && tile < 512 && drawn(tile)) << "block " << j << " record " << r;
        }
        at += 8206 + 18 * static_cast<size_t>(records);
    }
    for (int j = blocks; j < 64; ++j) {
        // The 64 count slots are present whatever the number of blocks, and the spare ones must be
        // 0.
        EXPECT_EQ(in.i16(6 + 2 * j), 0) << j;
    }
    EXPECT_EQ(bytes.size(), at);
}

TEST_F(DemoArt, BitmapIs320By200In8BitsWithA40ByteHeaderAndTheDemoPalette) {
    const auto bytes = file("VALLEY.BMP");
    const Reader in{bytes};
    ASSERT_EQ(bytes.size(), 14u + 40 + 1024 + 64000);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // The low half of the size field is not 0x225A, so a reader takes the
    // information header and its four-byte palette entries.
    EXPECT_NE(in.u16(2), 0x225A);
    EXPECT_EQ(in.u32(2), bytes.size());
    // The pixels start after the 14-byte file header, the 40-byte information header and 256
    // entries of 4 bytes: 14 + 40 + 1024 = 1078.
    EXPECT_EQ(in.u32(10), 1078u);
    EXPECT_EQ(in.u32(14), 40u);
    EXPECT_EQ(in.i32(18), 320);
    EXPECT_EQ(in.i32(22), 200); // positive: bottom row first
    EXPECT_EQ(in.u16(26), 1);
    EXPECT_EQ(in.u16(28), 8);
    EXPECT_EQ(in.u32(30), 0u);
    const auto colours = palette();
    for (int i = 0; i < 256; ++i) {
        // Entries are stored blue, green, red and a spare byte. Shifting by 2 brings 8 bits back
        // to the palette's 6, so 252 and 255 both count as 63.
        const Colour entry{bytes[54 + 4 * i + 2] >> 2, bytes[54 + 4 * i + 1] >> 2,
                           bytes[54 + 4 * i] >> 2};
        EXPECT_EQ(entry, colours[i]) << i;
    }
}

TEST_F(DemoArt, BitmapShowsTheValleyTileUpright) {
    // The bottom row comes first in the file; the tile is column by column.
    const auto bytes = file("VALLEY.BMP");
    // This size and the two sides are asserted first because the loops below index both vectors
    // without checks.
    ASSERT_EQ(bytes.size(), 65078u);
    ASSERT_EQ(width(k_valley), 320);
    ASSERT_EQ(height(k_valley), 200);
    const auto& tile = pixels(k_valley);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // A row of 320 bytes is a multiple of 4 and so has no padding. The top row, y = 0, is
            // the last in the file, at 1078 + 199 * 320 = 64758, while in the tile one step to the
            // right is 200 bytes on.
            ASSERT_EQ(bytes[1078 + (199 - y) * 320 + x], tile[x * 200 + y]) << x << "," << y;
        }
    }
}

struct Pcx {
    int width  = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    size_t data_end      = 0;
    // Set when a run goes on into the next row. The decoder accepts such a run, but the test does
    // not allow one in the demo file.
    bool run_crosses_row = false;
};

// Decodes as the editor's reader does: the size from the fields at 12 and
// 14, rows of exactly that many pixels, runs of count & 0x3F.
Pcx decode_pcx(const std::vector<uint8_t>& bytes) {
    const Reader in{bytes};
    Pcx p;
    p.width  = in.u16(12);
    p.height = in.u16(14);
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
    size_t at = 128;
    int x     = 0;
    int row   = 0;
    auto emit = [&](uint8_t v) {
        // A run may be longer than what is left of the last row; the surplus is dropped instead of
        // being written outside the picture.
        if (row < p.height) {
            p.pixels[static_cast<size_t>(row) * p.width + x] = v;
        }
        if (++x == p.width) {
            x = 0;
            ++row;
        }
    };
    while (row < p.height) {
        const uint8_t b = in.u8(at++);
        // Both top bits set mark a run, so a single pixel of 0xC0 or more has to be stored as a
        // run of one: 0xC1 0xFF is one pixel of 255.
        if ((b & 0xC0) == 0xC0) {
            const int count   = b & 0x3F;
            const uint8_t v   = in.u8(at++);
            // Tested before the pixels are emitted, because emit moves x. At x = 390 in a row of
            // 400, a run of 12 reaches 402 and crosses.
            p.run_crosses_row = p.run_crosses_row || x + count > p.width;
            for (int i = 0; i < count; ++i) {
                emit(v);
            }
        } else {
            emit(b);
        }
    }
    // The offset of the first byte not consumed, where the test expects the palette marker.
    p.data_end = at;
    return p;
}

TEST_F(DemoArt, PcxHasAStandardHeaderWithTheSizeAlsoAtOffsets12And14) {
    const auto bytes = file("CASTLE.PCX");
    const Reader in{bytes};
    EXPECT_EQ(in.u8(0), 0x0A);
    EXPECT_EQ(in.u8(1), 5);
    EXPECT_EQ(in.u8(2), 1);
    EXPECT_EQ(in.u8(3), 8);
    EXPECT_EQ(in.u16(4), 0);
    EXPECT_EQ(in.u16(6), 0);
    // The header stores the last column and row, counted from 0, so the size is one more.
    const int w = in.u16(8) + 1;
    const int h = in.u16(10) + 1;
    // Standard PCX keeps the resolution in these two fields; here they repeat the size, which is
    // where decode_pcx takes it from.
    EXPECT_EQ(in.u16(12), w);
    EXPECT_EQ(in.u16(14), h);
    EXPECT_GT(h, 256) << "rows beyond the grab surface exist";
    EXPECT_EQ(in.u8(65), 1);
    EXPECT_EQ(in.u16(66), w);
    // An even width means a row needs no padding byte, which is why the bytes per row can equal
    // the width.
    EXPECT_EQ(w % 2, 0);
    EXPECT_EQ(in.u16(68), 1);

    const Pcx p = decode_pcx(bytes);
    EXPECT_FALSE(p.run_crosses_row);
    // The image data ends at the palette marker, 769 bytes before the end.
    ASSERT_EQ(p.data_end + 769, bytes.size());
    EXPECT_EQ(bytes[p.data_end], 0x0C);
    // A recognisable scene: many colours, not one flat fill.
    std::set<uint8_t> used(p.pixels.begin(), p.pixels.end());
    EXPECT_GT(used.size(), 60u);
}

struct Gif {
    int width     = 0;
    int height    = 0;
    int root_bits = 0;
    std::vector<uint8_t> codes; // the data sub-blocks joined
    // 0 stands for "no sub-block seen yet", which parse_gif uses to set it only once.
    size_t end_of_first_sub_block = 0;
    size_t after_image            = 0;
    std::vector<uint8_t> extension_labels;
    bool local_table      = false;
    bool interlaced       = false;
    int minimum_code_size = 0;
};

// Walks the blocks in file order up to the first image, gathers its code bytes and stops after
// them. It decodes nothing; both decoders below work on its result.
Gif parse_gif(const std::vector<uint8_t>& bytes) {
    const Reader in{bytes};
    Gif g;
    const uint8_t packed = in.u8(10);
    g.root_bits          = (packed & 7) + 1;
    // The signature and screen descriptor take 13 bytes. A global table of 8 bits adds 3 * 256 =
    // 768, so the first block is then at 781.
    size_t at            = 13 + ((packed & 0x80) ? 3 * (size_t{1} << g.root_bits) : 0);
    for (;;) {
        const uint8_t introducer = in.u8(at++);
        if (introducer == 0x21) {
            g.extension_labels.push_back(in.u8(at++));
            // Extension data comes in sub-blocks, each led by its length; a length of 0 ends the
            // loop and is stepped over after it.
            while (const uint8_t length = in.u8(at)) {
                at += 1 + length;
            }
            ++at;
        } else if (introducer == 0x2C) {
            break;
        } else {
            // Reached for any other byte, including the trailer of a file without an image.
            throw std::runtime_error("no image descriptor");
        }
    }
    // `at` is just past the 0x2C, so the left and top words are at 0 and 2, the size at 4 and 6
    // and the flags at 8.
    g.width       = in.u16(at + 4);
    g.height      = in.u16(at + 6);
    g.local_table = in.u8(at + 8) & 0x80;
    g.interlaced  = in.u8(at + 8) & 0x40;
    at += 9;
    g.minimum_code_size = in.u8(at++);
    while (const uint8_t length = in.u8(at)) {
        in.need(at + 1, length);
        g.codes.insert(g.codes.end(), bytes.begin() + static_cast<long>(at + 1),
                       bytes.begin() + static_cast<long>(at + 1 + length));
        if (g.end_of_first_sub_block == 0) {
            g.end_of_first_sub_block = at + 1 + length;
        }
        at += 1 + length;
    }
    // The loop stops on the 0 that ends the data, so the next block begins one byte later.
    g.after_image = at + 1;
    return g;
}

struct CodeReader {
    const std::vector<uint8_t>& bytes;
    size_t bit = 0;
    // Bits are taken from the lowest of each byte upwards, and the first one read becomes the
    // lowest of the code. The bytes 0x00 0x01 read at width 9 give 256. Running out of bytes
    // throws, which also ends a decoder that never meets its stop condition.
    int read(int width) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit) {
            if (bit / 8 >= bytes.size()) {
                throw std::runtime_error("code stream ends early");
            }
            code |= ((bytes[bit / 8] >> (bit % 8)) & 1) << i;
        }
        return code;
    }
};

// A textbook LZW decoder: strings kept whole, the end code required.
std::vector<uint8_t> decode_gif_standard(const Gif& g, int* clear_codes = nullptr) {
    // With 8-bit pixels the clear code is 256, the end code 257 and the first entry the stream
    // adds is 258.
    const int clear = 1 << g.minimum_code_size;
    const int end   = clear + 1;
    std::vector<std::vector<uint8_t>> table;
    auto reset = [&] {
        // The two extra slots stay empty. They stand for the clear and end codes and keep each
        // entry's index equal to its code.
        table.assign(static_cast<size_t>(clear) + 2, {});
        for (int i = 0; i < clear; ++i) {
            table[i] = {static_cast<uint8_t>(i)};
        }
    };
    reset();
    int width = g.minimum_code_size + 1;
    CodeReader codes{g.codes};
    std::vector<uint8_t> out;
    // -1 means that no code has come since the last clear. The first code after a clear adds no
    // entry, as there is no string to extend.
    int previous = -1;
    for (;;) {
        const int code = codes.read(width);
        if (code == clear) {
            reset();
            width    = g.minimum_code_size + 1;
            previous = -1;
            if (clear_codes) {
                ++*clear_codes;
            }
            continue;
        }
        if (code == end) {
            break;
        }
        std::vector<uint8_t> entry;
        if (code < static_cast<int>(table.size())) {
            entry = table[code];
        } else if (code == static_cast<int>(table.size()) && previous >= 0) {
            entry = table[previous];
            entry.push_back(table[previous][0]);
        } else {
            throw std::runtime_error("code names no entry");
        }
        out.insert(out.end(), entry.begin(), entry.end());
        // A full table of 4096 entries stops growing, and decoding goes on with it at 12 bits
        // until a clear code.
        if (previous >= 0 && table.size() < 4096) {
            std::vector<uint8_t> added = table[previous];
            added.push_back(entry[0]);
            table.push_back(added);
            // Codes get wider as soon as the table fills their range: with 512 entries the next
            // code is read at 10 bits.
            if (table.size() == (size_t{1} << width) && width < 12) {
                ++width;
            }
        }
        previous = code;
    }
    return out;
}

// The editor's reader: prefix and suffix tables of 4096 entries, the code
// width taken from the screen descriptor alone, a provisional suffix for the
// entry being completed, no look for the end code. Fails if the stream
// would take it past the end of its tables.
std::vector<uint8_t> decode_gif_like_editor(const Gif& g) {
    const int n = 1 << g.root_bits;
    std::array<int, 4096> prefix{};
    std::array<uint8_t, 4096> suffix{};
    for (int i = 0; i < n; ++i) {
        // A single byte has itself as its prefix. The walk below ends on such an entry and takes
        // the byte from there.
        prefix[i] = i;
        suffix[i] = static_cast<uint8_t>(i);
    }
    int next  = n + 2;
    int width = g.root_bits + 1;
    int limit = 2 * n;
    CodeReader codes{g.codes};
    std::vector<uint8_t> out;
    const size_t total = static_cast<size_t>(g.width) * g.height;
    while (out.size() < total) {
        int code = codes.read(width);
        // `next` also counts the first code after a clear, so it runs one ahead of the textbook
        // table's size. Testing it after the read therefore widens from the same code on: both
        // decoders read the 256th code after a clear at 10 bits.
        if (next == limit && width < 12) {
            limit *= 2;
            ++width;
        }
        if (code == n) {
            next  = n + 2;
            width = g.root_bits + 1;
            limit = 2 * n;
            continue;
        }
        if (next >= 4096 || code > next) {
            throw std::runtime_error("the reader's tables would overflow");
        }
        // Stored before the walk, which changes `code`.
        prefix[next] = code;
        // Following the prefixes yields the string from its last byte to its first, so it is
        // written out in reverse.
        std::vector<uint8_t> stack;
        while (code > n + 1) {
            stack.push_back(suffix[code]);
            code = prefix[code];
        }
        stack.push_back(static_cast<uint8_t>(prefix[code]));
        const uint8_t first = stack.back();
        // The first byte of this string completes the entry opened by the previous code. The same
        // byte goes into the new entry for the time being: if the next code names that entry at
        // once, this is exactly its last byte.
        suffix[next - 1]    = first;
        suffix[next]        = first;
        for (auto it = stack.rbegin(); it != stack.rend() && out.size() < total; ++it) {
            out.push_back(*it);
        }
        // Each code except a clear takes a slot, so the stream has to send a clear code before
        // `next` reaches 4096. The textbook decoder would simply carry on with a full table.
        ++next;
    }
    return out;
}

TEST_F(DemoArt, GifIs89aWithAGlobalTableExtensionsAndOneImage) {
    const auto bytes = file("SPRITES.GIF");
    const Reader in{bytes};
    ASSERT_GE(bytes.size(), 13u + 768);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(in.u16(6), 320);
    EXPECT_EQ(in.u16(8), 200);
    EXPECT_EQ(in.u8(10) & 0x80, 0x80) << "global colour table";
    EXPECT_EQ(in.u8(12), 0) << "pixel aspect byte";
    const Gif g = parse_gif(bytes);
    // The editor-like decoder starts from root_bits and the textbook one from minimum_code_size,
    // so the two can agree only when these are equal.
    EXPECT_EQ(g.root_bits, 8);
    EXPECT_EQ(g.minimum_code_size, 8);
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 200);
    EXPECT_FALSE(g.local_table);
    EXPECT_FALSE(g.interlaced);
    // A graphic control block and then a comment, in that order, so a reader has to step over both
    // kinds.
    EXPECT_EQ(g.extension_labels, (std::vector<uint8_t>{0xF9, 0xFE}));
    // The editor's reader takes everything up to the end of the first data
    // sub-block from the first 4096 bytes of the file.
    EXPECT_LE(g.end_of_first_sub_block, 4096u);
    // Leaves room for one byte after the image, the trailer.
    ASSERT_EQ(g.after_image + 1, bytes.size());
    EXPECT_EQ(bytes.back(), 0x3B);
}

TEST_F(DemoArt, GifDecodesAlikeWithATextbookDecoderAndTheEditorsReader) {
    const Gif g                         = parse_gif(file("SPRITES.GIF"));
    int clear_codes                     = 0;
    const std::vector<uint8_t> standard = decode_gif_standard(g, &clear_codes);
    ASSERT_EQ(standard.size(), 320u * 200);
    // The banner's confetti fills the code table, so the stream starts it
    // afresh at least once after the opening clear code.
    EXPECT_GE(clear_codes, 2);
    const std::vector<uint8_t> editor = decode_gif_like_editor(g);
    EXPECT_EQ(editor, standard);
    // Objects on a see-through background: below the banner the border is
    // all colour 255.
    for (int x = 0; x < 320; ++x) {
        // The bottom row of the picture.
        EXPECT_EQ(standard[199 * 320 + x], 255) << x;
    }
    for (int y = 16; y < 200; ++y) {
        EXPECT_EQ(standard[y * 320], 255) << y;
        EXPECT_EQ(standard[y * 320 + 319], 255) << y;
    }
    const auto background = std::count(standard.begin(), standard.end(), 255);
    // Out of 64000 pixels, so the objects cover a visible part of the picture without filling it.
    EXPECT_GT(background, 30000);
    EXPECT_LT(background, 60000);
}

struct IdentifyResult {
    // Stays false when the pipe cannot be opened, and also when the program ends with an error.
    bool ran = false;
    std::string out;
};

IdentifyResult identify(const path& file) {
    IdentifyResult result;
    const std::string command = "identify -format '%m %w %h' '" + file.string() + "' 2>/dev/null";
    FILE* pipe                = popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[256];
    // Reads to the end before pclose, so the program is not cut off while it still has output to
    // write.
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        result.out += buffer;
    }
    // pclose returns the wait status, which is 0 only for a normal exit with code 0.
    result.ran = pclose(pipe) == 0;
    return result;
}

TEST_F(DemoArt, ImageMagickReadsEveryPictureAtItsSize) {
    // A machine without the program skips the test instead of failing it.
    if (std::system("command -v identify >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    }
    struct Expected {
        const char* name;
        const char* format; // what identify calls the format starts so
        const char* size;
    };
    for (const Expected& e :
         {Expected{"VALLEY.BMP", "BMP", " 320 200"}, Expected{"CASTLE.PCX", "PCX", " 400 300"},
          Expected{"SPRITES.GIF", "GIF", " 320 200"}}) {
        const IdentifyResult r = identify(directory_->path() / e.name);
        EXPECT_TRUE(r.ran) << e.name;
        // Only the start is compared, because identify may add a version to the name, such as
        // BMP3.
        EXPECT_EQ(r.out.rfind(e.format, 0), 0u) << e.name << ": " << r.out;
        EXPECT_NE(r.out.find(e.size), std::string::npos) << e.name << ": " << r.out;
    }
}

TEST_F(DemoArt, EveryRunWritesTheSameBytes) {
    test::TempDir again;
    test::make_demo_art(again.path());
    const auto names = test::list_files(directory_->path());
    // The full list is compared, so an extra file fails the test just as a missing one does.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "BLOCKS.MAP", "CASTLE.PCX", "DEMO.MAP", "SPRITES.GIF", "VALLEY.BMP",
                         "names.h", "palette.dm1", "tables.dm1", "tiles000.art", "tiles001.art"}));
    EXPECT_EQ(test::list_files(again.path()), names);
    for (const std::string& name : names) {
        // Anything that differs from run to run, such as a time or an unseeded random number,
        // would show up here.
        EXPECT_EQ(test::read_file(again.path() / name), test::read_file(directory_->path() / name))
            << name;
    }
}

TEST(DemoArtTool, WithoutADirectoryItShowsItsUsageAndWritesNothing) {
    // The tool is started inside an empty directory, so anything it wrote to the current directory
    // would be found there.
    test::TempDir here;
    const std::string command =
        "cd '" + here.str() + "' && '" TESSERY_DEMO_ART_TOOL "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // The exit code has a meaning only if the process ended normally, so this comes first. A tool
    // that could not be found would give the shell's 127 and not 2.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_TRUE(test::list_files(here.path()).empty());
}

} // namespace
