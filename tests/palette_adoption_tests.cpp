// Adopting a picture's palette: the shade table computed from a palette,
// and the adoption on a small art set, written whole or refused whole.

#include "archive_builder.h"
#include "edit/region.h"
#include "editor_fixture.h"
#include "import/palette_adoption.h"
#include "screen/interface_colours.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Palette = std::array<uint8_t, 768>;

// A palette of distinct colours with no pure black among them but entry 77,
// which is nearly black, and entry 201, which is (61, 61, 61).
Palette test_palette() {
    Palette p{};
    for (int c = 0; c < 256; ++c) {
        p[3 * c]     = static_cast<uint8_t>(8 + (c * 7) % 56);
        p[3 * c + 1] = static_cast<uint8_t>(8 + (c * 13) % 56);
        p[3 * c + 2] = static_cast<uint8_t>(8 + (c * 29) % 56);
    }
    p[3 * 77] = 1, p[3 * 77 + 1] = 0, p[3 * 77 + 2] = 2;
    p[3 * 201] = 61, p[3 * 201 + 1] = 61, p[3 * 201 + 2] = 61;
    p[3 * 250] = 63, p[3 * 250 + 1] = 63, p[3 * 250 + 2] = 63;
    return p;
}

// The nearest entry by plain squared distance, lower index first.
int nearest(const Palette& p, int r, int g, int b) {
    int best = 0, best_d = 1 << 30;
    for (int k = 0; k < 256; ++k) {
        const int d = (r - p[3 * k]) * (r - p[3 * k]) + (g - p[3 * k + 1]) * (g - p[3 * k + 1]) +
                      (b - p[3 * k + 2]) * (b - p[3 * k + 2]);
        if (d < best_d) {
            best_d = d, best = k;
        }
    }
    return best;
}

TEST(ShadeTable, RowThirtyOneIsNearestBlackForEveryColour) {
    const Palette p  = test_palette();
    const auto table = tessery::compute_shade_table(p);
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(table[256 * 31 + c], 77) << "colour " << c;
    }
}

TEST(ShadeTable, RowZeroIsThirtyOneThirtySecondsOfEachColour) {
    const Palette p  = test_palette();
    const auto table = tessery::compute_shade_table(p);
    // White, (63, 63, 63), at 31/32 is (61, 61, 61): not itself.
    EXPECT_EQ(table[250], 201);
    for (int s : {0, 7, 16, 30}) {
        for (int c : {0, 1, 100, 201, 255}) {
            const int scale = 31 - s;
            EXPECT_EQ(table[256 * s + c],
                      nearest(p, p[3 * c] * scale / 32, p[3 * c + 1] * scale / 32,
                              p[3 * c + 2] * scale / 32))
                << "row " << s << " colour " << c;
        }
    }
}

TEST(ShadeTable, EqualDistancesKeepTheLowerIndex) {
    // Every entry (40, 40, 40) but entry 0, (10, 10, 10), and entries 3 and
    // 9, both black.
    Palette p{};
    p.fill(40);
    p[0] = p[1] = p[2] = 10;
    p[9] = p[10] = p[11] = 0;
    p[27] = p[28] = p[29] = 0;
    const auto table      = tessery::compute_shade_table(p);
    EXPECT_EQ(table[256 * 31 + 5], 3);
    // (40, 40, 40) at row 0 is (38, 38, 38): every entry of 40s is as near,
    // and entry 1 is the first of them.
    EXPECT_EQ(table[5], 1);
}

// ---------------------------------------------------------------- adoption

namespace fs = std::filesystem;

// Two palettes for the art set: the old one, grey ramps, and the picture's,
// the same colours in the reverse order, so that colour c of the old goes to
// 254 - c of the new (255 staying 255).
Palette grey_palette() {
    Palette p{};
    for (int c = 0; c < 255; ++c) {
        p[3 * c] = p[3 * c + 1] = p[3 * c + 2] = static_cast<uint8_t>(c / 4);
        p[3 * c + 1]                           = static_cast<uint8_t>(p[3 * c + 1] ^ (c & 3));
    }
    p[765] = 63, p[766] = 0, p[767] = 63;
    return p;
}
Palette reversed(const Palette& p) {
    Palette r = p;
    for (int c = 0; c < 255; ++c) {
        for (int i = 0; i < 3; ++i) {
            r[3 * c + i] = p[3 * (254 - c) + i];
        }
    }
    return r;
}
uint8_t converted(uint8_t c) {
    return c == 255 ? 255 : static_cast<uint8_t>(254 - c);
}

std::map<std::string, std::vector<uint8_t>> files_of(const fs::path& directory) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? test::read_file(entry.path()) : std::vector<uint8_t>{};
    }
    return files;
}

// Archive 0 (tiles 0 to 3) in memory, archive 1 (tiles 4 and 5) on disk,
// palette.dm1 with three bytes of its own after the shade table, and the
// picture palette waiting.
struct ArtSet {
    test::EditorFixture f;
    tessery::Editor& ed = f.ed;
    Palette old_palette = grey_palette();
    Palette new_palette = reversed(grey_palette());
    std::vector<uint8_t> palette_file;
    // Bytes after tiles000.art's pixel area.
    std::vector<uint8_t> archive_tail;

    void set_up() {
        f.show_screen();
        palette_file.assign(old_palette.begin(), old_palette.end());
        palette_file.resize(8960, 9);
        palette_file.insert(palette_file.end(), {'e', 'n', 'd'});
        test::write_file(f.dir / "palette.dm1", palette_file);
        std::vector<uint8_t> archive0 = test::archive_bytes(
            0, 3, 3, {{0, {2, 1, 0x11, {10, 20}}}, {2, {1, 3, 0x22, {30, 255, 40}}}});
        archive0.insert(archive0.end(), archive_tail.begin(), archive_tail.end());
        test::write_file(f.dir / "tiles000.art", archive0);
        test::write_file(f.dir / "tiles001.art",
                         test::archive_bytes(4, 5, 3, {{5, {2, 2, 0x33, {1, 2, 3, 4}}}}));
        ed.palette.rgb = old_palette;
        ASSERT_TRUE(f.open_archives());
        tessery::fill_edit_buffer(ed, 0);
        ed.import.picture_palette = new_palette;
    }
};

struct Adoption : ::testing::Test, ArtSet {
    void SetUp() override { set_up(); }
};

TEST_F(Adoption, EveryFileIsConvertedAndThePaletteFileWritten) {
    // Tile 2 stored but its archive not yet saved; tile 0 edited and not
    // stored at all.
    ed.edit.width = 1, ed.edit.height = 1, ed.edit.at(0, 0) = 50;
    ed.edit.state = tessery::EditState::grabbed;
    ASSERT_EQ(tessery::store_edit_buffer(ed, 2), 0);
    tessery::fill_edit_buffer(ed, 0);
    ed.edit.at(1, 0) = 60;
    ed.edit.state    = tessery::EditState::edited;
    uint8_t* table   = tessery::allocate_transparent_table(ed);
    ASSERT_NE(table, nullptr);
    table[300] = 17;

    const tessery::PaletteAdoption result = tessery::adopt_picture_palette(ed);
    EXPECT_TRUE(result.adopted);
    EXPECT_EQ(result.message, "");

    // The archive in memory is written as a save writes it, with the tile
    // count word worked out again: tile 0 is now the only tile 2 pixels wide
    // or high. The other keeps its own header.
    EXPECT_EQ(test::read_file(f.dir / "tiles000.art"),
              test::archive_bytes(0, 3, 1,
                                  {{0, {2, 1, 0x11, {converted(10), converted(20)}}},
                                   {2, {1, 1, 0x22, {converted(50)}}}}));
    EXPECT_EQ(test::read_file(f.dir / "tiles001.art"),
              test::archive_bytes(
                  4, 5, 3,
                  {{5, {2, 2, 0x33, {converted(1), converted(2), converted(3), converted(4)}}}}));
    std::vector<uint8_t> expected(new_palette.begin(), new_palette.end());
    const auto shades = tessery::compute_shade_table(new_palette);
    expected.insert(expected.end(), shades.begin(), shades.end());
    expected.insert(expected.end(), {'e', 'n', 'd'});
    EXPECT_EQ(test::read_file(f.dir / "palette.dm1"), expected);

    EXPECT_EQ(ed.palette.rgb, new_palette);
    EXPECT_EQ(ed.palette.shade_table, shades);
    EXPECT_EQ(ed.import.picture_palette, new_palette);
    // The edit buffer keeps its unstored change, converted.
    EXPECT_EQ(ed.edit.at(0, 0), converted(10));
    EXPECT_EQ(ed.edit.at(1, 0), converted(60));
    EXPECT_EQ(ed.edit.state, tessery::EditState::edited);
    // The tiles in memory are converted too.
    tessery::fill_edit_buffer(ed, 2);
    EXPECT_EQ(ed.edit.at(0, 0), converted(50));
    // The picture's colours are the palette's now.
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(ed.import.colour_map[c], c);
    }
    EXPECT_EQ(table[300], 255);
    tessery::Editor again(f.platform, f.dir.str());
    again.palette.rgb = new_palette;
    tessery::choose_interface_colours(again);
    EXPECT_EQ(ed.colours.background, again.colours.background);
    EXPECT_EQ(ed.colours.text, again.colours.text);
    EXPECT_EQ(ed.colours.status_text, again.colours.status_text);
    for (const auto& [name, bytes] : files_of(f.dir.path())) {
        EXPECT_NE(name[0], '.') << "a replacement file was left: " << name;
    }
}

// Tile memory (a tile kept with M, the copied region) is in the colour
// numbers of the tiles, and goes over to the new ones with them.
TEST_F(Adoption, TileMemoryIsConvertedWithTheTiles) {
    uint8_t* memory = ed.pool.tile_memory();
    ASSERT_NE(memory, nullptr);
    for (size_t i = 0; i < tessery::k_tile_memory_bytes; ++i) {
        memory[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_TRUE(tessery::adopt_picture_palette(ed).adopted);
    for (size_t i = 0; i < tessery::k_tile_memory_bytes; ++i) {
        ASSERT_EQ(memory[i], converted(static_cast<uint8_t>(i * 7))) << i;
    }
}

// Archive 2 was only ever in memory, and the editor is in archive 3, with a
// tile stored: the adoption writes archive 3's file, and archive 2's with
// it, empty, so that the next start, whose scan stops at the first missing
// number, finds archive 3.
TEST_F(Adoption, AnArchiveOnlyInMemoryBeforeTheCurrentOneIsWrittenEmpty) {
    ASSERT_EQ(tessery::load_archive_of_tile(ed, 8), 0);
    ASSERT_EQ(tessery::load_archive_of_tile(ed, 12), 0);
    ASSERT_EQ(ed.archives.current, 3);
    ASSERT_EQ(ed.archives.first[2], 6);
    ASSERT_EQ(ed.archives.last[2], 9);
    ASSERT_FALSE(fs::exists(f.dir / "tiles002.art"));
    ed.current_tile = 12;
    ed.edit.width = 1, ed.edit.height = 1, ed.edit.at(0, 0) = 50;
    ed.edit.state = tessery::EditState::grabbed;
    ASSERT_EQ(tessery::store_edit_buffer(ed, 12), 0);

    ASSERT_TRUE(tessery::adopt_picture_palette(ed).adopted);
    const auto current = test::read_file(f.dir / "tiles003.art");
    ASSERT_GE(current.size(), 16u);
    const int32_t word = current[4] | current[5] << 8;
    EXPECT_EQ(current, test::archive_bytes(10, 13, word, {{12, {1, 1, 0, {converted(50)}}}}));
    EXPECT_EQ(test::read_file(f.dir / "tiles002.art"), test::archive_bytes(6, 9, word, {}));
}

// The archive in memory keeps the bytes its file held after the pixel area,
// as a save keeps them; they are not pixels and are not converted.
TEST(AdoptionOfTheArchiveInMemory, KeepsTheBytesAfterItsPixelArea) {
    ArtSet a;
    a.archive_tail = {'t', 'a', 'i', 'l', 7};
    a.set_up();
    ASSERT_TRUE(tessery::adopt_picture_palette(a.ed).adopted);
    std::vector<uint8_t> expected =
        test::archive_bytes(0, 3, 3,
                            {{0, {2, 1, 0x11, {converted(10), converted(20)}}},
                             {2, {1, 3, 0x22, {converted(30), converted(255), converted(40)}}}});
    expected.insert(expected.end(), a.archive_tail.begin(), a.archive_tail.end());
    EXPECT_EQ(test::read_file(a.f.dir / "tiles000.art"), expected);
}

// Archives on disk of every size, each with bytes of its own after its
// pixel area: a larger one after the one in memory, then a smaller one. Each
// is converted from its own pixels alone and keeps its own trailing bytes.
TEST(AdoptionOfArchivesOnDisk, EachKeepsItsOwnLengthAndTheBytesAfterItsPixelArea) {
    ArtSet a;
    a.set_up();
    std::vector<uint8_t> large_pixels(300), small_pixels(2);
    for (size_t i = 0; i < large_pixels.size(); ++i) {
        large_pixels[i] = static_cast<uint8_t>(i % 251);
    }
    small_pixels                     = {7, 255};
    const std::vector<uint8_t> tail1 = {'o', 'n', 'e'}, tail2 = {'t', 'w', 'o', 0};
    auto with_tail = [](std::vector<uint8_t> bytes, const std::vector<uint8_t>& tail) {
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    auto converted_all = [](std::vector<uint8_t> pixels) {
        for (uint8_t& p : pixels) {
            p = converted(p);
        }
        return pixels;
    };
    test::write_file(
        a.f.dir / "tiles001.art",
        with_tail(test::archive_bytes(4, 5, 3, {{5, {20, 15, 0x33, large_pixels}}}), tail1));
    test::write_file(
        a.f.dir / "tiles002.art",
        with_tail(test::archive_bytes(6, 7, 3, {{6, {1, 2, 0x44, small_pixels}}}), tail2));
    tessery::scan_archives(a.ed);
    ASSERT_EQ(a.ed.archives.count, 3);

    ASSERT_TRUE(tessery::adopt_picture_palette(a.ed).adopted);
    EXPECT_EQ(
        test::read_file(a.f.dir / "tiles001.art"),
        with_tail(test::archive_bytes(4, 5, 3, {{5, {20, 15, 0x33, converted_all(large_pixels)}}}),
                  tail1));
    EXPECT_EQ(
        test::read_file(a.f.dir / "tiles002.art"),
        with_tail(test::archive_bytes(6, 7, 3, {{6, {1, 2, 0x44, converted_all(small_pixels)}}}),
                  tail2));
}

TEST_F(Adoption, AnyFileThatCannotBeHadStopsItWithNothingChanged) {
    struct Case {
        const char* what;
        std::function<void(ArtSet&)> spoil;
        std::string message;
    };
    const Case cases[] = {
        {"an archive cut short",
         [](ArtSet& a) {
             auto bytes = test::read_file(a.f.dir / "tiles001.art");
             bytes.pop_back();
             test::write_file(a.f.dir / "tiles001.art", bytes);
         },
         "Not adopted: tiles001.art"},
        {"an archive of another range",
         [](ArtSet& a) {
             test::write_file(a.f.dir / "tiles001.art", test::archive_bytes(4, 6, 3));
         },
         "Not adopted: tiles001.art"},
        {"an archive that is no file",
         [](ArtSet& a) {
             fs::remove(a.f.dir / "tiles001.art");
             fs::create_directory(a.f.dir / "tiles001.art");
         },
         "Not adopted: tiles001.art"},
        {"the archive in memory found damaged", [](ArtSet& a) { a.ed.archives.damaged[0] = true; },
         "Not adopted: tiles000.art"},
        {"a palette file that cannot be written",
         [](ArtSet& a) {
             fs::remove(a.f.dir / "palette.dm1");
             fs::create_directory(a.f.dir / "palette.dm1");
         },
         "Not adopted: palette.dm1"},
    };
    for (const Case& c : cases) {
        ArtSet a;
        a.set_up();
        a.ed.edit.at(0, 0)   = 70;
        a.ed.edit.state      = tessery::EditState::edited;
        a.ed.archive_changed = true;
        c.spoil(a);
        const auto files = files_of(a.f.dir.path());
        const auto pool =
            std::vector<uint8_t>(a.ed.pool.start(), a.ed.pool.start() + a.ed.pool.used);
        const auto colour_map = a.ed.import.colour_map;
        const auto colours    = a.ed.colours.background;

        const tessery::PaletteAdoption result = tessery::adopt_picture_palette(a.ed);
        EXPECT_FALSE(result.adopted) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what;
        EXPECT_EQ(files_of(a.f.dir.path()), files) << c.what;
        EXPECT_EQ(a.ed.palette.rgb, a.old_palette) << c.what;
        EXPECT_EQ(a.ed.import.picture_palette, a.new_palette) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(a.ed.pool.start(), a.ed.pool.start() + a.ed.pool.used), pool)
            << c.what;
        EXPECT_EQ(a.ed.edit.at(0, 0), 70) << c.what;
        EXPECT_EQ(a.ed.import.colour_map, colour_map) << c.what;
        EXPECT_EQ(a.ed.colours.background, colours) << c.what;
        EXPECT_TRUE(a.ed.archive_changed) << c.what;
    }
}

} // namespace
