// Grabbing through the real program on the demo art, driven by scripts: the
// road from "u" on a tile without a record to the saved archive and its
// capture record, "u" on a recorded tile, Alt-U over several records, and
// adopting a picture's palette, once written whole and once refused. The
// expected files are worked out here from the demo's own files: archives,
// pictures and colour matching decoded and computed anew.

#include "formats/palette_file.h"
#include "platform/headless_platform.h"
#include "screen/display.h"
#include "screen/editor.h"
#include "screen/palette_file.h"
#include "support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs  = std::filesystem;
using Bytes   = std::vector<uint8_t>;
using Palette = std::array<uint8_t, 768>;

uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
int16_t le16(const Bytes& b, size_t at) {
    return static_cast<int16_t>(b[at] | b[at + 1] << 8);
}
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}
void put16(Bytes& b, int16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}

// An archive file as its layout describes it.
struct Archive {
    int32_t version = 1, count_word = 0, first = 0, last = 0;
    std::vector<int16_t> width, height;
    std::vector<uint32_t> attribute;
    std::vector<Bytes> columns; // each tile's pixels, column by column

    static Archive parse(const Bytes& b) {
        Archive a;
        a.version      = static_cast<int32_t>(le32(b, 0));
        a.count_word   = static_cast<int32_t>(le32(b, 4));
        a.first        = static_cast<int32_t>(le32(b, 8));
        a.last         = static_cast<int32_t>(le32(b, 12));
        const size_t n = static_cast<size_t>(a.last - a.first + 1);
        size_t at      = 16 + 8 * n;
        for (size_t i = 0; i < n; ++i) {
            a.width.push_back(le16(b, 16 + 2 * i));
            a.height.push_back(le16(b, 16 + 2 * n + 2 * i));
            a.attribute.push_back(le32(b, 16 + 4 * n + 4 * i));
            const size_t size = static_cast<size_t>(std::max(0, int{a.width[i]})) *
                                static_cast<size_t>(std::max(0, int{a.height[i]}));
            a.columns.emplace_back(b.begin() + static_cast<ptrdiff_t>(at),
                                   b.begin() + static_cast<ptrdiff_t>(at + size));
            at += size;
        }
        EXPECT_EQ(at, b.size()) << "the demo archives hold nothing after their pixels";
        return a;
    }
    Bytes bytes() const {
        Bytes b;
        put32(b, static_cast<uint32_t>(version));
        put32(b, static_cast<uint32_t>(count_word));
        put32(b, static_cast<uint32_t>(first));
        put32(b, static_cast<uint32_t>(last));
        for (int16_t w : width) {
            put16(b, w);
        }
        for (int16_t h : height) {
            put16(b, h);
        }
        for (uint32_t a : attribute) {
            put32(b, a);
        }
        for (const Bytes& c : columns) {
            b.insert(b.end(), c.begin(), c.end());
        }
        return b;
    }
    size_t index(int tile) const { return static_cast<size_t>(tile - first); }
    // A tile given as rows of pixels.
    void set(int tile, const std::vector<Bytes>& rows) {
        const size_t i = index(tile);
        height[i]      = static_cast<int16_t>(rows.size());
        width[i]       = static_cast<int16_t>(rows[0].size());
        columns[i].clear();
        for (size_t x = 0; x < rows[0].size(); ++x) {
            for (const Bytes& row : rows) {
                columns[i].push_back(row[x]);
            }
        }
    }
    // One more than the highest tile below 4096 at least 2 pixels wide or
    // high among these archives, 1 when there is none: the tile count word
    // a save writes once the editor has seen them.
    static int32_t count_word_of(const std::vector<const Archive*>& seen) {
        int32_t word = 1;
        for (const Archive* a : seen) {
            for (size_t i = 0; i < a->width.size(); ++i) {
                const int tile = a->first + static_cast<int>(i);
                if (tile < 4096 && (a->width[i] >= 2 || a->height[i] >= 2)) {
                    word = std::max(word, tile + 1);
                }
            }
        }
        return word;
    }
};

// A picture: its pixels row by row and its palette in 6-bit components.
struct Image {
    int width = 0, height = 0;
    Bytes pixels;
    Palette palette{};
    uint8_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    // Rows top to top + height - 1 of columns left to left + width - 1,
    // through a colour map.
    std::vector<Bytes> cut(int left, int top, int w, int h,
                           const std::array<uint8_t, 256>& map) const {
        std::vector<Bytes> rows;
        for (int y = top; y < top + h; ++y) {
            rows.emplace_back();
            for (int x = left; x < left + w; ++x) {
                rows.back().push_back(map[at(x, y)]);
            }
        }
        return rows;
    }
};

// An uncompressed 8-bit Windows bitmap with a 40-byte information header:
// the palette of blue, green, red, reserved, then the rows bottom first.
Image decode_bmp(const Bytes& b) {
    Image image;
    image.width  = static_cast<int>(le32(b, 18));
    image.height = static_cast<int>(le32(b, 22));
    for (int k = 0; k < 256; ++k) {
        image.palette[3 * k]     = b[54 + 4 * k + 2] >> 2;
        image.palette[3 * k + 1] = b[54 + 4 * k + 1] >> 2;
        image.palette[3 * k + 2] = b[54 + 4 * k] >> 2;
    }
    const size_t data = le32(b, 10);
    image.pixels.resize(static_cast<size_t>(image.width * image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.pixels[static_cast<size_t>(y * image.width + x)] =
                b[data + static_cast<size_t>((image.height - 1 - y) * image.width + x)];
        }
    }
    return image;
}

// A run-length encoded PCX of one 8-bit plane with its size in the fields at
// 12 and 14 and its 256 colours after the 0x0C at the end.
Image decode_pcx(const Bytes& b) {
    Image image;
    image.width        = static_cast<uint16_t>(le16(b, 12));
    image.height       = static_cast<uint16_t>(le16(b, 14));
    const size_t total = static_cast<size_t>(image.width * image.height);
    size_t at          = 128;
    while (image.pixels.size() < total) {
        const uint8_t v = b[at++];
        if ((v & 0xC0) == 0xC0) {
            image.pixels.insert(image.pixels.end(), v & 0x3F, b[at++]);
        } else {
            image.pixels.push_back(v);
        }
    }
    image.pixels.resize(total);
    EXPECT_EQ(b[b.size() - 769], 0x0C);
    for (int i = 0; i < 768; ++i) {
        image.palette[i] = b[b.size() - 768 + i] >> 2;
    }
    return image;
}

// A PCX written the plain way: every byte alone, those of 0xC0 and more as
// runs of one.
Bytes encode_pcx(const Image& image) {
    Bytes b(128, 0);
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = 8;
    b[8] = static_cast<uint8_t>(image.width - 1), b[10] = static_cast<uint8_t>(image.height - 1);
    b[12] = static_cast<uint8_t>(image.width), b[14] = static_cast<uint8_t>(image.height);
    b[65] = 1, b[66] = static_cast<uint8_t>(image.width);
    for (uint8_t v : image.pixels) {
        if (v >= 0xC0) {
            b.push_back(0xC1);
        }
        b.push_back(v);
    }
    b.push_back(0x0C);
    for (uint8_t v : image.palette) {
        b.push_back(static_cast<uint8_t>(v << 2));
    }
    return b;
}

// Nearest palette entry (weights 30, 59, 11) of each picture colour moved by
// the mean brightness difference; 255 stays 255.
std::array<uint8_t, 256> colour_map(const Palette& palette, const Palette& picture) {
    int sum_palette = 0, sum_picture = 0;
    for (int i = 0; i < 768; ++i) {
        sum_palette += palette[i];
        sum_picture += picture[i];
    }
    const int offset = (sum_palette - sum_picture) / 768;
    std::array<uint8_t, 256> map{};
    for (int c = 0; c < 256; ++c) {
        int best = 0, best_d = 65536;
        for (int k = 0; k < 256; ++k) {
            const int dr = picture[3 * c] + offset - palette[3 * k];
            const int dg = picture[3 * c + 1] + offset - palette[3 * k + 1];
            const int db = picture[3 * c + 2] + offset - palette[3 * k + 2];
            const int d  = 30 * dr * dr + 59 * dg * dg + 11 * db * db;
            if (d < best_d) {
                best_d = d, best = k;
            }
        }
        map[c] = static_cast<uint8_t>(best);
    }
    map[255] = 255;
    return map;
}

// Row s, colour c: the nearest entry (plain squares) to c scaled by
// (31 - s) / 32.
Bytes shade_table(const Palette& p) {
    Bytes table;
    for (int s = 0; s < 32; ++s) {
        for (int c = 0; c < 256; ++c) {
            const int r = p[3 * c] * (31 - s) / 32, g = p[3 * c + 1] * (31 - s) / 32,
                      b = p[3 * c + 2] * (31 - s) / 32;
            int best = 255, best_d = 32767;
            for (int k = 0; k < 256; ++k) {
                const int d = (r - p[3 * k]) * (r - p[3 * k]) +
                              (g - p[3 * k + 1]) * (g - p[3 * k + 1]) +
                              (b - p[3 * k + 2]) * (b - p[3 * k + 2]);
                if (d < best_d) {
                    best_d = d, best = k;
                }
            }
            table.push_back(static_cast<uint8_t>(best));
        }
    }
    return table;
}

Palette palette_of(const Bytes& palette_file) {
    Palette p{};
    std::copy(palette_file.begin(), palette_file.begin() + 768, p.begin());
    return p;
}

std::string text_of(const fs::path& path) {
    const Bytes b = test::read_file(path);
    return {b.begin(), b.end()};
}

// Every file of the directory (the shots aside) with its bytes.
std::map<std::string, Bytes> files_of(const fs::path& directory) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.is_regular_file()) {
            files[entry.path().filename().string()] = test::read_file(entry.path());
        }
    }
    return files;
}

// Whether the status line of an edit screen shot shows the text, as an
// editor with the directory's font and palette draws it.
bool status_shows(const test::Shot& shot, const fs::path& directory, std::string_view text) {
    tessery::HeadlessPlatform platform;
    tessery::Editor ed(platform, directory.string());
    tessery::graphics_setup(ed);
    tessery::load_font(ed);
    tessery::read_palette_file(ed);
    tessery::show_status(ed, text);
    const int columns = std::min<int>(320, static_cast<int>(text.size()) * 8);
    for (int row = 0; row < 8; ++row) {
        for (int x = 0; x < columns; ++x) {
            if (shot.at(x, 384 + 2 * row) != tessery::get_pixel(ed, x, 8 + row)) {
                return false;
            }
        }
    }
    return true;
}

struct GrabScenario : ::testing::Test {
    test::TempDir dir;
    std::string home;
    Archive first, second;
    Image valley, castle;
    Palette palette{};

    void SetUp() override {
        test::make_demo_art(dir.path());
        home    = fs::canonical(dir.path()).string();
        first   = Archive::parse(test::read_file(dir / "tiles000.art"));
        second  = Archive::parse(test::read_file(dir / "tiles001.art"));
        valley  = decode_bmp(test::read_file(dir / "VALLEY.BMP"));
        castle  = decode_pcx(test::read_file(dir / "CASTLE.PCX"));
        palette = palette_of(test::read_file(dir / "palette.dm1"));
    }

    test::RunResult run(const std::string& script) { return test::run_script(dir.path(), script); }
};

// The file selector lists "..", CASTLE.PCX, shots (the screenshots'
// directory), SPRITES.GIF and VALLEY.BMP: Up from the first entry selects
// VALLEY.BMP, Down CASTLE.PCX.
TEST_F(GrabScenario, TheRoadFromAPictureToTheSavedTile) {
    // Tile 1 (32 by 32): "u", VALLEY.BMP, the frame three right and two
    // down, the mouse two left, then with a button held three wider and two
    // higher; Enter grabs, Space paints the middle pixel in colour 0, PgDn
    // stores the tile.
    const auto r = run("Space \"g1\" Enter \"u\" Up Enter shot:view Right Right Right Down Down "
                       "mouse:-4,0 wait:2 mouse:6,4,1 wait:2 mouse:0,0,0 wait:2 shot:moved "
                       "Enter shot:grabbed Space PgDn \"y\" Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(first.width[1], 32);
    ASSERT_EQ(first.height[1], 32);

    EXPECT_EQ(text_of(dir / "capfil.txt"), "1," + home + "/VALLEY.BMP,145,86,35,34\r\n");
    Archive expected = first;
    auto rows        = valley.cut(145, 86, 35, 34, colour_map(palette, valley.palette));
    rows[17][17]     = 0;
    expected.set(1, rows);
    expected.count_word = Archive::count_word_of({&expected});
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), expected.bytes());
    EXPECT_EQ(test::read_file(dir / "tiles001.art"), second.bytes());

    // The whole screen shows the picture; the frame starts as the tile's
    // size centred (144, 84 to 175, 115) and flashes by exclusive-or.
    const auto view = test::read_shot(dir / "shots" / "view.png");
    EXPECT_EQ(view.at(10, 2 * 150), valley.at(10, 150));
    EXPECT_EQ(view.at(300, 2 * 5 + 1), valley.at(300, 5));
    EXPECT_EQ(view.at(150, 2 * 100), valley.at(150, 100));
    EXPECT_NE(view.at(144, 2 * 100), valley.at(144, 100));
    EXPECT_NE(view.at(175, 2 * 100), valley.at(175, 100));
    EXPECT_NE(view.at(150, 2 * 84), valley.at(150, 84));
    EXPECT_EQ(view.at(143, 2 * 100), valley.at(143, 100));
    const auto moved = test::read_shot(dir / "shots" / "moved.png");
    EXPECT_EQ(moved.at(144, 2 * 100), valley.at(144, 100));
    EXPECT_NE(moved.at(145, 2 * 100), valley.at(145, 100));
    EXPECT_NE(moved.at(179, 2 * 100), valley.at(179, 100));
    EXPECT_NE(moved.at(150, 2 * 119), valley.at(150, 119));
    // Back on the edit screen the grabbed tile shows in the middle, moved
    // by its centre offsets.
    const auto grabbed = test::read_shot(dir / "shots" / "grabbed.png");
    const int ox       = 160 - 35 / 2 - static_cast<int8_t>(first.attribute[1] >> 8);
    const int oy       = 100 - 34 / 2 - static_cast<int8_t>(first.attribute[1] >> 16);
    EXPECT_EQ(grabbed.at(ox + 3, 2 * (oy + 5)), rows[5][3]);
    EXPECT_EQ(grabbed.at(ox + 30, 2 * (oy + 20)), rows[20][30]);
}

TEST_F(GrabScenario, UOnARecordedTileReopensItsPictureAtItsRectangle) {
    // Tile 1 from its record; tile 2 from a point record, which starts as
    // the square around the point.
    test::write_text(dir / "capfil.txt", "1," + home +
                                             "/VALLEY.BMP,10,20,30,40\r\n"
                                             "2," +
                                             home + "/VALLEY.BMP,40,30,0,0\r\n");
    const auto r = run("Space PgDn \"u\" Enter PgDn \"y\" \"u\" Enter PgDn \"y\" Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto map   = colour_map(palette, valley.palette);
    Archive expected = first;
    expected.set(1, valley.cut(10, 20, 30, 40, map));
    expected.set(2, valley.cut(36, 26, 8, 8, map));
    expected.count_word = Archive::count_word_of({&expected});
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), expected.bytes());
    // Each grab rewrote its own record.
    EXPECT_EQ(text_of(dir / "capfil.txt"), "1," + home +
                                               "/VALLEY.BMP,10,20,30,40\r\n"
                                               "2," +
                                               home + "/VALLEY.BMP,36,26,8,8\r\n");
}

TEST_F(GrabScenario, EscOnARecordedPictureOpensTheSelectorInItsDirectory) {
    fs::create_directory(dir / "pics");
    fs::copy_file(dir / "VALLEY.BMP", dir / "pics" / "HILLS.BMP");
    fs::copy_file(dir / "CASTLE.PCX", dir / "pics" / "TOWER.PCX");
    test::write_text(dir / "capfil.txt", "1," + home + "/pics/TOWER.PCX,5,5,10,10\r\n");
    // pics lists "..", HILLS.BMP and TOWER.PCX; Up selects TOWER.PCX, which
    // opens with a new rectangle of the tile's size in its middle.
    const auto r = run("Space PgDn \"u\" Esc Up Enter Enter PgDn \"y\" Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    Archive expected = first;
    expected.set(1, castle.cut(184, 112, 32, 32, colour_map(palette, castle.palette)));
    expected.count_word = Archive::count_word_of({&expected});
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), expected.bytes());
    EXPECT_EQ(text_of(dir / "capfil.txt"), "1," + home + "/pics/TOWER.PCX,184,112,32,32\r\n");
}

TEST_F(GrabScenario, AListThatCannotBeWrittenIsReportedAndTheGrabStillMade) {
    fs::create_directory(dir / "capfil.txt");
    const auto r = run("Space PgDn \"u\" Up Enter Enter shot:grabbed PgDn \"y\" Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(dir / "capfil.txt"));
    EXPECT_TRUE(status_shows(test::read_shot(dir / "shots" / "grabbed.png"), dir.path(),
                             "Cannot write capfil.txt"));
    Archive expected = first;
    expected.set(1, valley.cut(144, 84, 32, 32, colour_map(palette, valley.palette)));
    expected.count_word = Archive::count_word_of({&expected});
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), expected.bytes());
}

TEST_F(GrabScenario, APictureCutShortIsGrabbedFromAndReported) {
    // VALLEY.BMP cut after its palette and 50 of its 200 rows (stored
    // bottom row first): rows 150 to 199 are there, the others are not.
    Bytes cut = test::read_file(dir / "VALLEY.BMP");
    cut.resize(54 + 1024 + 320 * 50);
    test::write_file(dir / "ZZCUT.BMP", cut);
    // ZZCUT.BMP is the last entry: Up from the first selects it.
    const auto r = run("Space PgDn \"u\" Up Enter Enter shot:grabbed PgDn \"y\" Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(status_shows(test::read_shot(dir / "shots" / "grabbed.png"), dir.path(),
                             "Picture damaged: part shown"));
    // The tile's size centred: rows 84 to 115, all of them missing, so
    // colour 0 through the colour map.
    const auto map   = colour_map(palette, valley.palette);
    Archive expected = first;
    std::vector<std::vector<uint8_t>> rows(32, std::vector<uint8_t>(32, map[0]));
    expected.set(1, rows);
    expected.count_word = Archive::count_word_of({&expected});
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), expected.bytes());
}

TEST_F(GrabScenario, AltUGrabsEveryRecordAgainAndSkipsOneItCannotLoad) {
    // An object of colours 1 to 6 on colour 255, in the demo palette, for a
    // point grab.
    Image objects{40, 30, Bytes(1200, 255), palette};
    for (int y = 10; y < 13; ++y) {
        for (int x = 20; x < 24; ++x) {
            objects.pixels[static_cast<size_t>(y * 40 + x)] = static_cast<uint8_t>(x + y - 29);
        }
    }
    test::write_file(dir / "OBJECTS.PCX", encode_pcx(objects));
    test::write_text(dir / "capfil.txt", "1," + home +
                                             "/VALLEY.BMP,100,50,20,10\r\n"
                                             "2," +
                                             home +
                                             "/OBJECTS.PCX,21,11,0,0\r\n"
                                             "\r\n"
                                             "3," +
                                             home +
                                             "/MISSING.PCX,0,0,8,8\r\n"
                                             "300," +
                                             home + "/VALLEY.BMP,0,0,64,48\r\n");
    const Bytes list = test::read_file(dir / "capfil.txt");
    const auto r     = run("Space Alt-U shot:after Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;

    const auto valley_map = colour_map(palette, valley.palette);
    Archive expected0     = first;
    expected0.set(1, valley.cut(100, 50, 20, 10, valley_map));
    // The point grows over the whole object.
    expected0.set(2, objects.cut(20, 10, 4, 3, colour_map(palette, objects.palette)));
    expected0.count_word = Archive::count_word_of({&expected0});
    Archive expected1    = second;
    expected1.set(300, valley.cut(0, 0, 64, 48, valley_map));
    expected1.count_word = Archive::count_word_of({&expected0, &expected1});
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), expected0.bytes());
    EXPECT_EQ(test::read_file(dir / "tiles001.art"), expected1.bytes());
    EXPECT_EQ(test::read_file(dir / "capfil.txt"), list);
    EXPECT_TRUE(status_shows(test::read_shot(dir / "shots" / "after.png"), dir.path(),
                             "Cannot load MISSING.PCX"));
}

TEST_F(GrabScenario, APictureTooLargeForMemoryIsNoPictureAndTheEditGoesOn) {
    if (test::k_address_sanitizer) {
        GTEST_SKIP() << "AddressSanitizer ends the program on a failed allocation";
    }
    // BIG.BMP is 1 TiB of hole, recorded for tile 1 and the first entry
    // after "..": under the 4 GiB address space limit no allocation can hold
    // it, so none of it is ever read into memory.
    if (!test::make_sparse_file(dir / "BIG.BMP", uint64_t{1} << 40)) {
        GTEST_SKIP() << "the file system under " << dir.str() << " keeps no sparse files";
    }
    test::write_text(dir / "capfil.txt", "1," + home + "/BIG.BMP,0,0,8,8\r\n");
    const Bytes list = test::read_file(dir / "capfil.txt");
    // Space paints the middle pixel of tile 0 in colour 0, PgDn "y" stores
    // it and goes on to tile 1; "u" tries the recorded picture, then the
    // selector's Down and Enter choose BIG.BMP, which brings the list back;
    // Esc leaves it and Esc "y" quits, saving the stored tile.
    test::RunResult r;
    {
        const test::AddressSpaceLimit limit(uint64_t{4} << 30);
        r = run("Space Space PgDn \"y\" \"u\" Down Enter shot:list Esc Esc \"y\"");
    }
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(first.width[0], 192);
    ASSERT_EQ(first.height[0], 72);

    Archive expected                                  = first;
    expected.columns[expected.index(0)][96 * 72 + 36] = 0;
    expected.count_word                               = Archive::count_word_of({&expected});
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), expected.bytes());
    EXPECT_EQ(test::read_file(dir / "tiles001.art"), second.bytes());
    EXPECT_EQ(test::read_file(dir / "capfil.txt"), list);
    EXPECT_EQ(fs::file_size(dir / "BIG.BMP"), uint64_t{1} << 40);
    // The failed load brought the selector back, not the grab view, saying
    // so.
    EXPECT_TRUE(status_shows(test::read_shot(dir / "shots" / "list.png"), dir.path(),
                             "Cannot load BIG.BMP"));
}

// The adoption through the real program: CASTLE.PCX, "p", "y", then Esc out
// of the grab view and the selector, and quitting without storing the tile.
constexpr const char* k_adopt_script =
    "Space \"u\" Down Enter \"p\" shot:question \"y\" Esc Esc shot:back Esc \"y\" \"n\"";

TEST_F(GrabScenario, AdoptingAPaletteConvertsEveryArchiveAndWritesThePaletteFile) {
    // palette.dm1 with bytes of its own after the shade table.
    Bytes palette_file = test::read_file(dir / "palette.dm1");
    const Bytes extra  = {'k', 'e', 'p', 't', 0, 0xFF, 7};
    palette_file.insert(palette_file.end(), extra.begin(), extra.end());
    test::write_file(dir / "palette.dm1", palette_file);

    const auto r = run(k_adopt_script);
    ASSERT_EQ(r.status, 0) << r.err;

    // The old palette's colours go to the nearest of the castle's.
    const auto map    = colour_map(castle.palette, palette);
    Archive expected0 = first, expected1 = second;
    for (Archive* a : {&expected0, &expected1}) {
        for (Bytes& tile : a->columns) {
            for (uint8_t& p : tile) {
                p = map[p];
            }
        }
    }
    // The archive in memory is written as a save writes it; the other keeps
    // its header.
    expected0.count_word = Archive::count_word_of({&expected0});
    ASSERT_NE(expected0.columns, first.columns);
    ASSERT_NE(expected1.columns, second.columns);
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), expected0.bytes());
    EXPECT_EQ(test::read_file(dir / "tiles001.art"), expected1.bytes());

    Bytes expected_palette(castle.palette.begin(), castle.palette.end());
    const Bytes shades = shade_table(castle.palette);
    expected_palette.insert(expected_palette.end(), shades.begin(), shades.end());
    expected_palette.insert(expected_palette.end(), extra.begin(), extra.end());
    EXPECT_EQ(test::read_file(dir / "palette.dm1"), expected_palette);
    // No replacement file is left behind.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }

    // The question flashes over the picture by exclusive-or.
    const auto question = test::read_shot(dir / "shots" / "question.png");
    int changed         = 0;
    for (int x = 0; x < 34 * 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            changed += question.at(x, 2 * y) != castle.at(x, y);
        }
    }
    EXPECT_GT(changed, 100);
    EXPECT_EQ(question.at(300, 2 * 150), castle.at(300, 150));
}

TEST_F(GrabScenario, AnAdoptionThatCannotWriteAnArchiveChangesNoFile) {
    const auto before = files_of(dir.path());
    // No file of more than 488 KiB can be written: tiles000.art (460 KiB)
    // and palette.dm1 could be, tiles001.art (522 KiB) cannot.
    ASSERT_LT(before.at("tiles000.art").size(), 488u * 1024);
    ASSERT_GT(before.at("tiles001.art").size(), 488u * 1024);
    test::RunResult r;
    {
        const test::FileSizeLimit limit(488 * 1024);
        r = run(k_adopt_script);
    }
    ASSERT_EQ(r.status, 0) << r.err;

    // Every file as it was, and no replacement file left.
    EXPECT_EQ(files_of(dir.path()), before);
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
    EXPECT_TRUE(status_shows(test::read_shot(dir / "shots" / "back.png"), dir.path(),
                             "Not adopted: tiles001.art"));
}

// Without palette.dm1 every colour is black, and adopting a picture's
// palette brings the colours: the tile grabbed after it shows in them in
// the edit view, each pixel as the colour the archive holds.
TEST_F(GrabScenario, ThePaletteAdoptedWhereThereWasNoneShowsTheTilesInItsColours) {
    fs::remove(dir / "palette.dm1");
    const auto r =
        run("Space \"g1\" Enter \"u\" Down Enter \"p\" \"y\" Enter shot:edit Esc \"y\" \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    const Archive saved = Archive::parse(test::read_file(dir / "tiles000.art"));
    const size_t i      = saved.index(1);
    ASSERT_EQ(saved.width[i], 32);
    ASSERT_EQ(saved.height[i], 32);
    // The 32 by 32 tile is centred: screen columns 144 to 175, rows 84 to
    // 115, each screen row two rows of the shot. The cursor is at (16, 16).
    const auto shot = test::read_shot(dir / "shots" / "edit.png");
    std::set<uint8_t> colours;
    for (int x = 0; x < 32; ++x) {
        for (int y = 0; y < 32; ++y) {
            const uint8_t pixel = saved.columns[i][static_cast<size_t>(32 * x + y)];
            colours.insert(pixel);
            if (x != 16 || y != 16) {
                ASSERT_EQ(shot.at(144 + x, 2 * (84 + y)), pixel) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(colours.size(), 4u) << "the grab is of the castle's many colours";
}

// A chosen file that no reader takes, and a recorded picture that is gone,
// bring the file selector back saying so.
TEST_F(GrabScenario, APictureThatCannotBeLoadedIsSaidOnTheSelector) {
    // A.PCX comes right after ".." and holds no picture.
    test::write_text(dir / "A.PCX", "hello");
    test::write_text(dir / "capfil.txt", "1," + home + "/MISSING.PCX,0,0,8,8\r\n" + "2," + home +
                                             "/GONE/LOST.PCX,0,0,8,8\r\n");
    const auto r = run("Space \"u\" Down Enter shot:chosen Esc \"g1\" Enter \"u\" shot:recorded "
                       "Esc \"g\" Backspace \"2\" Enter \"u\" shot:gone Esc Esc \"y\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(status_shows(test::read_shot(dir / "shots" / "chosen.png"), dir.path(),
                             "Cannot load A.PCX"));
    EXPECT_TRUE(status_shows(test::read_shot(dir / "shots" / "recorded.png"), dir.path(),
                             "Cannot load MISSING.PCX"));
    // The record's directory is gone as well.
    EXPECT_TRUE(status_shows(test::read_shot(dir / "shots" / "gone.png"), dir.path(),
                             "Cannot load LOST.PCX"));
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), first.bytes());
}

} // namespace
