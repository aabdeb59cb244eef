// Drawing costs of the display set against the plainest memory operation:
// one memset of 64 KB. Each drawing benchmark reports its own time per
// operation, the memset time measured in the same run, and their ratio.

#include "platform/headless_platform.h"
#include "screen/display.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using namespace tessery;

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds for one memset of 64 KB: the best of several batches, so that
// a stray interruption does not inflate it.
double memset_64k_ns() {
    std::vector<uint8_t> block(65536);
    double best = 1e300;
    for (int batch = 0; batch < 20; ++batch) {
        constexpr int k_rounds = 200;
        const auto start       = Clock::now();
        for (int i = 0; i < k_rounds; ++i) {
            std::memset(block.data(), i, block.size());
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double, std::nano> took = Clock::now() - start;
        best = std::min(best, took.count() / k_rounds);
    }
    return best;
}

struct DisplayBench {
    HeadlessPlatform platform;
    Editor ed{platform, "/tmp"};
    DisplayBench() {
        graphics_setup(ed);
        // A font with something in every glyph, so that both the foreground
        // and the background writes of opaque text happen.
        for (size_t i = 0; i < ed.display.font.size(); ++i) {
            ed.display.font[i] = static_cast<uint8_t>(i * 37 + 11);
        }
        ed.colours.status_background = 3;
        ed.colours.status_text       = 15;
    }
};

template <typename Operation>
void run_against_memset(benchmark::State& state, Operation operation) {
    const double baseline_ns = memset_64k_ns();
    int64_t operations       = 0;
    const auto start         = Clock::now();
    for (auto _ : state) {
        operation();
        benchmark::ClobberMemory();
        ++operations;
    }
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    const double operation_ns = operations > 0 ? took.count() / operations : 0.0;
    bench::report_ratio(state, operation_ns, baseline_ns);
}

void BM_Memset64k(benchmark::State& state) {
    std::vector<uint8_t> block(65536);
    int value = 0;
    for (auto _ : state) {
        std::memset(block.data(), ++value, block.size());
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
    bench::describe(state, "memset of 64 KB", "");
}
BENCHMARK(BM_Memset64k);

// A full status line: cleared, then 28 opaque characters.
void BM_ShowStatusFullLine(benchmark::State& state) {
    DisplayBench bench;
    const std::string text = "Tile 1234 saved; 28 columns";
    const std::string full = (text + std::string(28, '.')).substr(0, 28);
    bench::describe(state, "status line, 28 characters", "memset of 64 KB");
    run_against_memset(state, [&] { show_status(bench.ed, full); });
}
BENCHMARK(BM_ShowStatusFullLine);

// The whole view band, 61,440 bytes in each of the four planes.
void BM_ClearViewBand(benchmark::State& state) {
    DisplayBench bench;
    uint8_t colour = 0;
    bench::describe(state, "clearing the view band", "memset of 64 KB");
    run_against_memset(state, [&] { clear_view_band(bench.ed, ++colour); });
}
BENCHMARK(BM_ClearViewBand);

} // namespace
