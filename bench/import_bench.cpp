// The import paths on their largest inputs, each beside what the disk or
// memory can do in the same run: capturing the largest tile (1024 by 512,
// every pixel its own run of a colour from 0xC0, the longest file there is)
// against replacing a file of the same size; loading that capture back, and
// the demo art's BMP and PCX, against reading their bytes; listing a
// directory that holds far more pictures than the file list takes against
// the directory search alone; and F12 in a directory of 20,000 and 100,000
// files against the frame it is to fit in.

#include "demo_palette.h"
#include "demo_pictures.h"
#include "import/file_list.h"
#include "import/picture.h"
#include "import/tile_capture.h"
#include "platform/headless_platform.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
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
    bench::ScratchDirectory scratch;
    const std::string& dir = scratch.path();
    HeadlessPlatform platform;
    std::unique_ptr<Editor> ed;

    Scratch() {
        // The window and script front ends keep no record of port writes;
        // a capture makes two for every run.
        platform.keep_port_writes(false);
        ed = std::make_unique<Editor>(platform, dir);
        // The demo palette is the editor's, as after start-up in the demo
        // art.
        const demo::Palette palette = demo::make_demo_palette();
        for (int k = 0; k < 256; ++k) {
            ed->palette.rgb[3 * k]     = palette[k].red;
            ed->palette.rgb[3 * k + 1] = palette[k].green;
            ed->palette.rgb[3 * k + 2] = palette[k].blue;
        }
        ed->edit.width  = 1024;
        ed->edit.height = 512;
        for (int y = 0; y < 512; ++y) {
            for (int x = 0; x < 1024; ++x) {
                ed->edit.at(x, y) = static_cast<uint8_t>(0xC0 + (x + y) % 2);
            }
        }
    }
};

void make_empty_files(const std::string& dir, const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        std::FILE* f = std::fopen((dir + "/" + prefix + std::to_string(i) + ".pcx").c_str(), "wb");
        if (f != nullptr) {
            std::fclose(f);
        }
    }
}

void bm_capture_largest_tile(benchmark::State& state) {
    bench::describe(state, "capture of the largest tile", "replacing a file of that size");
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

// Loading a picture onto the surface against reading its file: the decoding,
// the drawing into the four planes, the palette and the colour map together
// are to cost no more than two more reads. The colour map is kept while the
// palettes stay the same, as they do from one load of a picture to the
// next; with `new_palette` the editor's palette changes before every load,
// so that each one works the map out afresh, as the first load of a picture
// in a new palette does.
void load_beside_read(benchmark::State& state, const std::string& dir, std::string name,
                      bool new_palette = false) {
    Scratch s;
    s.ed->fs.change_directory(dir);
    bench::measure_beside(
        state, [&] { benchmark::DoNotOptimize(s.ed->fs.read_file(name)); },
        [&] {
            if (new_palette) {
                s.ed->palette.rgb[0] ^= 1;
            }
            std::string loaded = name;
            load_picture(*s.ed, loaded);
        });
}

void bm_load_largest_capture(benchmark::State& state) {
    bench::describe(state, "load of the largest capture, 1024 by 512", "reading the file", 3);
    Scratch s;
    tile_capture(*s.ed);
    load_beside_read(state, s.dir, "capt0000.pcx");
}

// The demo art's BMP and PCX pictures.
struct DemoPictures {
    bench::ScratchDirectory scratch;
    const std::string& dir = scratch.path();
    DemoPictures() {
        scratch.write("VALLEY.BMP", demo::bmp_file(demo::valley_picture()));
        scratch.write("CASTLE.PCX", demo::pcx_file(demo::castle_picture()));
    }
};

void bm_load_bmp(benchmark::State& state) {
    bench::describe(state, "load of a BMP, 320 by 200", "reading the file", 3);
    DemoPictures pictures;
    load_beside_read(state, pictures.dir, "VALLEY.BMP");
}

void bm_load_pcx(benchmark::State& state) {
    bench::describe(state, "load of a PCX, 400 by 300", "reading the file", 3);
    DemoPictures pictures;
    load_beside_read(state, pictures.dir, "CASTLE.PCX");
}

void bm_load_pcx_new_palette(benchmark::State& state) {
    bench::describe(state, "load of a PCX, 400 by 300, new palette", "reading the file");
    DemoPictures pictures;
    load_beside_read(state, pictures.dir, "CASTLE.PCX", true);
}

// 20,000 pictures: the list takes 256 and says so for the rest.
void bm_list_crowded_directory(benchmark::State& state) {
    bench::describe(state, "file list of 20,000 pictures", "the directory search alone");
    Scratch s;
    make_empty_files(s.dir, "f", 20000);
    const double baseline = best_ns([&] { benchmark::DoNotOptimize(s.ed->fs.find("*.PCX", 0)); });
    measure(state, baseline, [&] {
        s.ed->import.file_list.clear();
        list_files(*s.ed, "*.PCX");
        sort_file_list(*s.ed);
    });
}

// F12 on a 64 by 64 tile in a directory of ten captures and many other
// files, each capture removed again before the next.
void capture_in_crowded_directory(benchmark::State& state, int files) {
    bench::describe(state,
                    "F12 capture, " + std::to_string(files / 1000) + ",000 files in the directory",
                    "one frame at 70 Hz", 1);
    Scratch s;
    s.ed->edit.width  = 64;
    s.ed->edit.height = 64;
    make_empty_files(s.dir, "f", files);
    for (int number = 0; number < 10; ++number) {
        s.scratch.write(capture_file_name(number), {});
    }
    const std::string next = s.dir + "/" + capture_file_name(10);
    measure(
        state, bench::k_frame_ns, [&] { std::filesystem::remove(next); },
        [&] {
            if (!tile_capture(*s.ed)) {
                state.SkipWithError("the capture failed");
            }
        });
}

void bm_capture_among_20000_files(benchmark::State& state) {
    capture_in_crowded_directory(state, 20000);
}

void bm_capture_among_100000_files(benchmark::State& state) {
    capture_in_crowded_directory(state, 100000);
}

} // namespace

BENCHMARK(bm_capture_largest_tile)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_load_largest_capture)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_load_bmp)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_load_pcx)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_load_pcx_new_palette)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_list_crowded_directory)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_capture_among_20000_files)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_capture_among_100000_files)->Unit(benchmark::kMillisecond);
