#pragma once

// Eight archives of 30 of the largest tiles (1024 by 512), tiles000.art to
// tiles007.art, 240 tiles and 120 MiB in all: more than the tile pool holds
// at once, so that whatever goes through every tile reads every archive.
// Each archive's pixels are a pattern of their own.

#include "archive/tile_archive.h"
#include "formats/archive_file.h"
#include "screen/editor.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

constexpr int k_archives          = 8;
constexpr int k_tiles_per_archive = 30;

inline std::string archive_name(int a) {
    char name[16];
    std::snprintf(name, sizeof name, "tiles%03d.art", a);
    return name;
}

inline void write_largest_tile_archives(const std::string& dir) {
    const size_t n = k_tiles_per_archive;
    const std::vector<int16_t> width(n, 1024);
    const std::vector<int16_t> height(n, 512);
    const std::vector<uint32_t> attribute(n, 0);
    std::vector<uint8_t> pixels(n * 1024 * 512);
    for (int a = 0; a < k_archives; ++a) {
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<uint8_t>(i * 7 + a);
        }
        const int first  = a * k_tiles_per_archive;
        const auto bytes = tessery::serialize_archive({
            .header = {1, k_archives * k_tiles_per_archive, first, first + k_tiles_per_archive - 1},
            .width  = width,
            .height = height,
            .attribute = attribute,
            .pixels    = pixels,
            .trailing  = {},
        });
        std::FILE* f     = std::fopen((dir + "/" + archive_name(a)).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The archives written to `dir`, the editor's home, and opened there as at
// start-up, with the first archive in the pool; false when the pool cannot
// be had.
inline bool open_largest_tile_archives(tessery::Editor& ed, const std::string& dir) {
    write_largest_tile_archives(dir);
    ed.base_name = "tiles000.art";
    if (!tessery::size_tile_pool(ed)) {
        return false;
    }
    tessery::clear_tile_tables(ed);
    tessery::scan_archives(ed);
    tessery::load_archive_of_tile(ed, 0);
    return true;
}

} // namespace bench
