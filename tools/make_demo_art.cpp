// make-demo-art DIR: writes a complete art set, every byte of it generated
// here, into DIR (created when missing): the palette file, the tables file
// with the font, two tile archives, the names header, two map files and
// three pictures to grab tiles from. The same bytes come out on every run.

#include "demo_files.h"
#include "demo_palette.h"
#include "demo_pictures.h"
#include "demo_tiles.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tessery::demo;

void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void write(const fs::path& path, const std::string& text) {
    write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void make_demo_art(const fs::path& directory) {
    fs::create_directories(directory);

    const Palette palette = make_demo_palette();
    write(directory / "palette.dm1", palette_file(palette, compute_shade_table(palette)));
    write(directory / "tables.dm1", tables_file());

    const std::vector<Tile> tiles = make_demo_tiles();
    const int32_t count_word      = tile_count_word(tiles);
    for (int archive = 0; archive < k_demo_archives; ++archive) {
        char name[16];
        std::snprintf(name, sizeof name, "tiles%03d.art", archive);
        const int first = archive * k_tiles_per_archive;
        write(directory / name,
              archive_file(tiles, first, first + k_tiles_per_archive - 1, count_word));
    }
    write(directory / "names.h", names_header(demo_tile_names()));

    write(directory / "DEMO.MAP", version7_map());
    write(directory / "BLOCKS.MAP", block_map());

    write(directory / "VALLEY.BMP", bmp_file(valley_picture()));
    write(directory / "CASTLE.PCX", pcx_file(castle_picture()));
    write(directory / "SPRITES.GIF",
          gif_file(sprite_sheet_picture(), "Tessery demo art: sprites to grab"));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-art DIR\n");
        return 2;
    }
    try {
        make_demo_art(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-demo-art: %s\n", e.what());
        return 1;
    }
    return 0;
}
