// The whole-tile pixel commands on the largest tile, 1024 by 512, each
// reported beside a plain copy of the 512 KB edit buffer measured in the
// same run: the counter `ratio` is the command's time per run as a multiple
// of one copy. The blended paste's first use, every nearest average colour
// worked out afresh, is measured against the frame it is to fit in.

#include "edit/flood_fill.h"
#include "edit/region.h"
#include "edit/shade_filters.h"
#include "screen/editor.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

using namespace tessery;

namespace {

constexpr int k_width  = 1024;
constexpr int k_height = 512;

size_t at(int x, int y) {
    return static_cast<size_t>(x) + static_cast<size_t>(k_edit_columns) * y;
}

// Nanoseconds of one copy of the edit buffer, the best of several rounds so
// that a stray interruption does not count.
double copy_ns() {
    std::vector<uint8_t> from(k_edit_buffer_bytes, 3);
    std::vector<uint8_t> to(k_edit_buffer_bytes);
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const int copies = 200;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < copies; ++i) {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        const auto end = std::chrono::steady_clock::now();
        best =
            std::min(best, std::chrono::duration<double, std::nano>(end - start).count() / copies);
    }
    return best;
}

// Runs `body` as the benchmark's timed loop and reports its time per run
// as a multiple of a buffer copy.
template <typename Body>
void measure(benchmark::State& state, const char* operation, Body body) {
    bench::describe(state, operation, "copying the edit buffer");
    bench::measure(state, copy_ns(), body);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k_width * k_height);
}

void bm_copy_edit_buffer(benchmark::State& state) {
    std::vector<uint8_t> from(k_edit_buffer_bytes, 3);
    std::vector<uint8_t> to(k_edit_buffer_bytes);
    measure(state, "copy of the edit buffer", [&] {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    });
}

// A tile with no pixel of the fill colour: every run fills all of it, and
// the next run, in the other colour, fills it all again.
void bm_flood_fill_open(benchmark::State& state) {
    std::vector<uint8_t> pixels(k_edit_buffer_bytes, 1);
    uint8_t colour = 2;
    measure(state, "flood fill of the largest tile, open", [&] {
        boundary_fill(pixels.data(), k_width, k_height, 512, 256, colour, colour);
        colour ^= 3;
    });
}

// A maze: open even rows, odd rows walled at every even column and at some
// odd ones, so that every span pushes hundreds of seeds. The walls are the
// border; the fill colour alternates so that each run fills the same area.
void bm_flood_fill_maze(benchmark::State& state) {
    const uint8_t wall = 9;
    std::mt19937 engine(77);
    std::vector<uint8_t> pixels(k_edit_buffer_bytes);
    for (int y = 0; y < k_height; ++y) {
        for (int x = 0; x < k_width; ++x) {
            const bool walled = y % 2 == 1 && (x % 2 == 0 || engine() % 5 == 0);
            pixels[at(x, y)]  = walled ? wall : 1;
        }
    }
    std::vector<FillSeed> stack;
    uint8_t colour = 2;
    measure(state, "flood fill of the largest tile, a maze", [&] {
        boundary_fill(pixels.data(), k_width, k_height, 0, 0, colour, wall, stack);
        colour ^= 3;
    });
}

std::vector<uint8_t> ramp_tile() {
    return bench::ramp_noise_tile();
}

void bm_smooth(benchmark::State& state) {
    std::vector<uint8_t> pixels = ramp_tile();
    std::vector<uint8_t> scratch(k_tile_memory_bytes);
    measure(state, "smooth, largest tile",
            [&] { smooth_shades(pixels.data(), scratch.data(), k_width, k_height, 2); });
}

void bm_random_smooth(benchmark::State& state) {
    std::vector<uint8_t> pixels = ramp_tile();
    std::vector<uint8_t> scratch(k_tile_memory_bytes);
    SharedRandom random;
    measure(state, "random smooth, largest tile", [&] {
        random_smooth_shades(pixels.data(), scratch.data(), k_width, k_height, 2, random);
    });
}

void bm_edge_shade(benchmark::State& state) {
    std::vector<uint8_t> pixels = ramp_tile();
    measure(state, "edge shade, largest tile",
            [&] { edge_shade(pixels.data(), k_width, k_height, 2); });
}

// A 1024 by 512 region of every colour but 255 pasted blended over a tile
// of every colour: each run starts with an empty table, so every pair of
// colours that meets is searched for once.
void bm_blended_paste_first_use(benchmark::State& state) {
    std::mt19937 engine(9);
    std::array<uint8_t, 768> rgb{};
    for (auto& v : rgb) {
        v = static_cast<uint8_t>(engine() % 64);
    }
    std::vector<uint8_t> tile(k_edit_buffer_bytes);
    std::vector<uint8_t> region(k_edit_buffer_bytes);
    for (size_t i = 0; i < tile.size(); ++i) {
        tile[i]   = static_cast<uint8_t>(engine());
        region[i] = static_cast<uint8_t>(engine() % 255);
    }
    std::vector<uint8_t> pixels(k_edit_buffer_bytes);
    std::vector<uint8_t> table(k_transparent_table_bytes);
    bench::describe(state, "blended paste, first use, largest tile", "one frame at 70 Hz", 0.5);
    bench::measure(
        state, bench::k_frame_ns,
        [&] {
            pixels = tile;
            std::fill(table.begin(), table.end(), uint8_t{255});
        },
        [&] {
            blend_region_pixels(pixels.data(), k_width, k_height, region.data(),
                                {k_width, k_height}, 0, 0, rgb, table.data());
        });
}

// The same over a transparent tile with a palette in which every average
// with colour 255 is 255 itself, which the table cannot keep; and the same
// without a table at all.
void blended_paste_uncached(benchmark::State& state, bool with_table) {
    std::mt19937 engine(10);
    std::array<uint8_t, 768> rgb{};
    std::fill(rgb.begin(), rgb.end(), uint8_t{63});
    rgb[765] = rgb[766] = rgb[767] = 20;
    std::vector<uint8_t> region(k_edit_buffer_bytes);
    for (auto& v : region) {
        v = static_cast<uint8_t>(engine() % 255);
    }
    std::vector<uint8_t> pixels(k_edit_buffer_bytes);
    std::vector<uint8_t> table(k_transparent_table_bytes, 255);
    bench::describe(state,
                    with_table ? "blended paste, averages all 255, largest tile"
                               : "blended paste without a table, largest tile",
                    "copying the edit buffer");
    bench::measure(
        state, copy_ns(), [&] { std::fill(pixels.begin(), pixels.end(), uint8_t{255}); },
        [&] {
            blend_region_pixels(pixels.data(), k_width, k_height, region.data(),
                                {k_width, k_height}, 0, 0, rgb,
                                with_table ? table.data() : nullptr);
        });
}

void bm_blended_paste_averages_of_255(benchmark::State& state) {
    blended_paste_uncached(state, true);
}

void bm_blended_paste_without_table(benchmark::State& state) {
    blended_paste_uncached(state, false);
}

} // namespace

BENCHMARK(bm_copy_edit_buffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_flood_fill_open)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_flood_fill_maze)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_smooth)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_random_smooth)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_edge_shade)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_blended_paste_first_use)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_blended_paste_averages_of_255)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_blended_paste_without_table)->Unit(benchmark::kMicrosecond);
