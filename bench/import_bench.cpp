// The import paths on their largest inputs, each beside what the disk or
// memory can do in the same run: capturing the largest tile (1024 by 512,
// every pixel its own run of a colour from 0xC0, the longest file there is)
// against replacing a file of the same size, loading that capture back
// against reading its bytes, and listing a directory that holds far more
// pictures than the file list takes against the directory search alone. The
// counter `ratio` is the operation's time as a multiple of its baseline.

#include "import/file_list.h"
#include "import/picture.h"
#include "import/tile_capture.h"
#include "platform/headless_platform.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tessery;

namespace {

using bench::best_ns;
using bench::measure;

// A scratch directory and an editor at home in it, holding the largest tile
// in the worst case for the run-length encoder.
struct Scratch {
    std::string dir;
    HeadlessPlatform platform;
    std::unique_ptr<Editor> ed;

    Scratch() {
        char name[]     = "/tmp/tessery-bench-XXXXXX";
        dir             = mkdtemp(name);
        ed              = std::make_unique<Editor>(platform, dir);
        ed->edit.width  = 1024;
        ed->edit.height = 512;
        for (int y = 0; y < 512; ++y) {
            for (int x = 0; x < 1024; ++x) {
                ed->edit.at(x, y) = static_cast<uint8_t>(0xC0 + (x + y) % 2);
            }
        }
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
};

void bm_capture_largest_tile(benchmark::State& state) {
    Scratch s;
    const std::string path = s.dir + "/capt0000.pcx";
    const std::vector<uint8_t> same_size(128 + 2 * 1024 * 512 + 769, 0xC1);
    const double baseline = best_ns([&] {
        s.ed->fs.replace_file("capt0000.pcx", same_size);
        std::filesystem::remove(path);
    });
    measure(state, baseline, [&] {
        tile_capture(*s.ed);
        std::filesystem::remove(path);
    });
}

void bm_load_largest_capture(benchmark::State& state) {
    Scratch s;
    tile_capture(*s.ed);
    const double baseline =
        best_ns([&] { benchmark::DoNotOptimize(s.ed->fs.read_file("capt0000.pcx")); });
    measure(state, baseline, [&] {
        std::string name = "capt0000.pcx";
        load_picture(*s.ed, name);
    });
}

// 20,000 pictures: the list takes 256 and says so for the rest.
void bm_list_crowded_directory(benchmark::State& state) {
    Scratch s;
    for (int i = 0; i < 20000; ++i) {
        std::FILE* f = std::fopen((s.dir + "/f" + std::to_string(i) + ".pcx").c_str(), "wb");
        if (f != nullptr) {
            std::fclose(f);
        }
    }
    const double baseline = best_ns([&] { benchmark::DoNotOptimize(s.ed->fs.find("*.PCX", 0)); });
    measure(state, baseline, [&] {
        s.ed->import.file_list.clear();
        list_files(*s.ed, "*.PCX");
        sort_file_list(*s.ed);
    });
}

} // namespace

BENCHMARK(bm_capture_largest_tile)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_load_largest_capture)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_list_crowded_directory)->Unit(benchmark::kMillisecond);
