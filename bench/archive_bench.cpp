// Whole-archive operations beside what the disk and memory can do in the same
// run: saving and loading an archive of about 15 MB against writing and
// reading the same bytes with plain stdio, and moving the largest tile between
// the pool, the edit buffer and the screen against a plain copy of 512 KB.
// The counter `ratio` is the operation's time as a multiple of its baseline.

#include "archive/tile_archive.h"
#include "platform/headless_platform.h"
#include "screen/display.h"
#include "screen/edit_view.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tessery;

namespace {

using bench::best_ns;
using bench::measure;

// A directory with one archive of 28 tiles of 1024 by 512, about 15 MB, and
// an editor that has loaded it.
struct BigArchive {
    bench::ScratchDirectory scratch;
    const std::string& dir = scratch.path();
    HeadlessPlatform platform;
    std::unique_ptr<Editor> ed;

    BigArchive() {
        ed = std::make_unique<Editor>(platform, dir);
        size_tile_pool(*ed);
        clear_tile_tables(*ed);
        scan_archives(*ed);
        load_archive_of_tile(*ed, 0);
        graphics_setup(*ed);
        for (int t = 0; t < 28; ++t) {
            ed->edit.width  = 1024;
            ed->edit.height = 512;
            for (size_t i = 0; i < ed->edit.pixels.size(); ++i) {
                ed->edit.pixels[i] = static_cast<uint8_t>(i * 7 + t);
            }
            ed->edit.state = EditState::grabbed;
            store_edit_buffer(*ed, t);
        }
        save_current_archive(*ed);
    }
    std::string path() const { return dir + "/tiles000.art"; }
};

BigArchive& art() {
    static BigArchive a;
    return a;
}

void BM_SaveArchive(benchmark::State& state) {
    BigArchive& a           = art();
    const auto bytes        = *a.ed->fs.read_file("tiles000.art");
    const std::string plain = a.dir + "/plain.bin";
    // A whole-file replacement done by hand with what a save needs to
    // survive a crash: write, flush to the disk, rename over the old file,
    // and flush the directory, so that the rename reaches the disk too.
    bench::describe(state, "archive save, 28 tiles of 1024 by 512",
                    "write, fsync, rename, directory fsync", 1.02);
    const auto by_hand = [&] {
        FILE* f = std::fopen(plain.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fflush(f);
        fsync(fileno(f));
        std::fclose(f);
        std::rename(plain.c_str(), (a.dir + "/plain.art").c_str());
        const int directory = open(a.dir.c_str(), O_RDONLY | O_DIRECTORY);
        fsync(directory);
        close(directory);
    };
    bench::measure_beside(state, by_hand, [&] {
        a.ed->archive_changed = true;
        save_current_archive(*a.ed);
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SaveArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(61);

void BM_LoadArchive(benchmark::State& state) {
    BigArchive& a = art();
    std::vector<uint8_t> buffer(std::filesystem::file_size(a.path()));
    // The same bytes read with one plain read call.
    bench::describe(state, "archive load, 28 tiles of 1024 by 512", "one plain read");
    const double baseline = bench::median_ns([&] {
        const int fd = open(a.path().c_str(), O_RDONLY);
        benchmark::DoNotOptimize(read(fd, buffer.data(), buffer.size()));
        close(fd);
    });
    measure(state, baseline, [&] {
        // Leaving for an appended archive and coming back reads the file.
        a.ed->archives.current = -1;
        a.ed->archives.count   = 1;
        load_archive_of_tile(*a.ed, 0);
    });
}
BENCHMARK(BM_LoadArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

double copy_512k_ns() {
    static std::vector<uint8_t> from(k_edit_buffer_bytes, 3), to(k_edit_buffer_bytes);
    return best_ns([&] {
               for (int i = 0; i < 20; ++i) {
                   std::memcpy(to.data(), from.data(), from.size());
                   benchmark::ClobberMemory();
               }
           }) /
           20;
}

void BM_FillEditBufferLargestTile(benchmark::State& state) {
    bench::describe(state, "pool to edit buffer, largest tile", "copying 512 KB");
    BigArchive& a = art();
    measure(state, copy_512k_ns(), [&] { fill_edit_buffer(*a.ed, 3); });
}
BENCHMARK(BM_FillEditBufferLargestTile)->Unit(benchmark::kMicrosecond);

void BM_StoreEditBufferLargestTile(benchmark::State& state) {
    bench::describe(state, "edit buffer to pool, largest tile", "copying 512 KB");
    BigArchive& a = art();
    fill_edit_buffer(*a.ed, 3);
    measure(state, copy_512k_ns(), [&] {
        a.ed->edit.state = EditState::grabbed;
        store_edit_buffer(*a.ed, 3);
    });
}
BENCHMARK(BM_StoreEditBufferLargestTile)->Unit(benchmark::kMicrosecond);

void BM_RedrawViewLargestTile(benchmark::State& state) {
    bench::describe(state, "edit view redraw, largest tile", "copying 512 KB");
    BigArchive& a      = art();
    a.ed->current_tile = 3;
    fill_edit_buffer(*a.ed, 3);
    set_up_edit_screen(*a.ed);
    measure(state, copy_512k_ns(), [&] { redraw_view(*a.ed); });
}
BENCHMARK(BM_RedrawViewLargestTile)->Unit(benchmark::kMicrosecond);

} // namespace
