#pragma once

// Measuring an operation beside a baseline taken in the same run: the
// counter `ratio` is the operation's time per run as a multiple of the
// baseline's, `baseline_ns` the baseline's own time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

// The best of several timed runs of `body`, in nanoseconds, so that a stray
// interruption does not count.
template <typename Body>
double best_ns(Body body, int rounds = 5) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        body();
        best =
            std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    return best;
}

// Runs `body` as the benchmark's timed loop and reports it against the
// baseline.
template <typename Body>
void measure(benchmark::State& state, double baseline_ns, Body body) {
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        benchmark::ClobberMemory();
        total += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    }
    state.counters["ratio"]       = total / static_cast<double>(state.iterations()) / baseline_ns;
    state.counters["baseline_ns"] = baseline_ns;
}

} // namespace bench
