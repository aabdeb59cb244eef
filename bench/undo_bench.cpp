// Recording undo steps on the largest tile, 1024 by 512: the snapshot
// before the command, the comparison after it and the step kept. The
// counter `record_ms` is the time of one recorded step in milliseconds,
// `step_bytes` what one step costs the histories' limit: a one-pixel step
// holds bytes, not a tile.

#include "edit/undo.h"
#include "platform/headless_platform.h"
#include "screen/editor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace tessery;

namespace {

std::unique_ptr<Editor> largest_tile(HeadlessPlatform& platform) {
    auto ed         = std::make_unique<Editor>(platform, "/tmp");
    ed->edit.width  = k_edit_columns;
    ed->edit.height = k_edit_rows;
    for (size_t i = 0; i < ed->edit.pixels.size(); ++i) {
        ed->edit.pixels[i] = static_cast<uint8_t>(i * 7 % 251);
    }
    return ed;
}

// Runs `change` as the command of a recorded step on every run and reports
// the step's time and the bytes of the last step.
template <typename Change>
void measure_steps(benchmark::State& state, Change change) {
    HeadlessPlatform platform;
    std::unique_ptr<Editor> ed = largest_tile(platform);
    double total_ns            = 0;
    int n                      = 0;
    for (auto _ : state) {
        // The command's own time does not count.
        using Clock      = std::chrono::steady_clock;
        const auto begun = Clock::now();
        begin_undo_step(*ed, "Bench");
        const auto changing = Clock::now();
        change(*ed, n++);
        const auto ending = Clock::now();
        end_undo_step(*ed);
        const auto ended = Clock::now();
        total_ns +=
            std::chrono::duration<double, std::nano>((changing - begun) + (ended - ending)).count();
        benchmark::ClobberMemory();
    }
    const TileHistory& history   = ed->undo.tiles.at(ed->current_tile);
    state.counters["record_ms"]  = total_ns / 1e6 / static_cast<double>(state.iterations());
    state.counters["step_bytes"] = static_cast<double>(history.steps.back().bytes());
}

void bm_one_pixel_step(benchmark::State& state) {
    measure_steps(state, [](Editor& ed, int n) {
        uint8_t& p = ed.edit.at(n % k_edit_columns, (n / k_edit_columns) % k_edit_rows);
        p          = static_cast<uint8_t>(p + 1);
    });
}

// Every pixel changed: the largest step there is.
void bm_whole_tile_step(benchmark::State& state) {
    measure_steps(state, [](Editor& ed, int) {
        for (auto& p : ed.edit.pixels) {
            p = static_cast<uint8_t>(p + 1);
        }
    });
}

} // namespace

BENCHMARK(bm_one_pixel_step);
BENCHMARK(bm_whole_tile_step);
