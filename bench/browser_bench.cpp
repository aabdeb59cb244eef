// The tile browser's grid at zoom 2, 240 thumbnails of the largest tiles
// (1024 by 512, eight archives of 30 of them, so that drawing the grid
// passes through seven archives, reading their thumbnails' columns, and
// reads the eighth whole), against the frame it is to be drawn in; and the
// renumbering of a map of 64 blocks at exit against reading and replacing
// the same bytes.

#include "archive/map_renumbering.h"
#include "archive/tile_archive.h"
#include "browser/tile_browser.h"
#include "formats/map_file.h"
#include "platform/headless_platform.h"

#include "bench_support.h"
#include "largest_archives.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tessery;

namespace {

struct Scratch {
    bench::ScratchDirectory dir;
    HeadlessPlatform platform;
    std::unique_ptr<Editor> ed = std::make_unique<Editor>(platform, dir.path());
};

using bench::k_archives;

void bm_browser_grid_zoom_2(benchmark::State& state) {
    bench::describe(state, "browser grid, zoom 2, 240 tiles of 1024 by 512", "one frame at 70 Hz",
                    1);
    Scratch s;
    Editor& ed = *s.ed;
    if (!bench::open_largest_tile_archives(ed, s.dir.path())) {
        state.SkipWithError("no tile pool");
        return;
    }
    browser_screen_setup(ed);
    ed.browser.zoom = 2;
    draw_browser_grid(ed, 0);
    if (ed.archives.count != k_archives || ed.archives.current != k_archives - 1) {
        state.SkipWithError("the grid did not reach every archive");
        return;
    }
    bench::measure(state, bench::k_frame_ns, [&] { draw_browser_grid(ed, 0); });
}

// 64 blocks of 64 by 64 tile numbers and 8 records each, every tile number
// one of the tiles that moved.
void bm_map_renumbering(benchmark::State& state) {
    bench::describe(state, "map renumbering, 64 blocks", "reading and replacing the file", 2);
    Scratch s;
    std::mt19937 engine(3);
    std::vector<uint8_t> map = {0, 0, 1, 0, 64, 0};
    for (int b = 0; b < 64; ++b) {
        map.insert(map.end(), {8, 0});
    }
    auto put16 = [&](int value) {
        map.push_back(static_cast<uint8_t>(value));
        map.push_back(static_cast<uint8_t>(value >> 8));
    };
    for (int b = 0; b < 64; ++b) {
        map.insert(map.end(), 14, 0);
        for (int i = 0; i < 64 * 64; ++i) {
            put16(static_cast<int>(engine() % 512));
        }
        for (int r = 0; r < 8; ++r) {
            map.insert(map.end(), 14, 0);
            put16(static_cast<int>(engine() % 512));
            map.insert(map.end(), 2, 0);
        }
    }
    s.dir.write("BLOCKS.MAP", map);
    // Tiles 0 to 511 turned round: every reference changes.
    for (int t = 0; t < 512; ++t) {
        s.ed->tiles.origin[t] = static_cast<int16_t>(511 - t);
    }
    const RenumberingTable table = renumbering_table(s.ed->tiles);
    if (renumber_map(map, table) == map) {
        state.SkipWithError("the benchmark's map does not renumber");
        return;
    }
    bench::measure_beside(
        state,
        [&] {
            const auto bytes = s.ed->fs.read_file("BLOCKS.MAP");
            s.ed->fs.replace_file("BLOCKS.MAP", *bytes);
        },
        [&] {
            const auto bytes = s.ed->fs.read_file("BLOCKS.MAP");
            s.ed->fs.replace_file("BLOCKS.MAP", renumber_map(*bytes, table));
        });
}

} // namespace

BENCHMARK(bm_browser_grid_zoom_2)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_map_renumbering)->Unit(benchmark::kMillisecond);
