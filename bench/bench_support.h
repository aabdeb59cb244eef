#pragma once

// Measuring an operation beside a baseline taken in the same run: the
// counter `ratio` is the operation's median time per run as a multiple of
// the baseline's, `baseline_ns` the baseline's own time, and `goal` the largest
// ratio the operation is meant to reach (0 where it has none). The table
// that bench/main.cpp prints takes its operation and baseline texts from the
// benchmark's label.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// One frame of the 70 Hz display, the budget of every command.
constexpr double k_frame_ns = 1e9 / 70.0;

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

// The median of several timed runs of `body`, in nanoseconds: on a busy
// machine it moves less than the mean, and it is what the operation's own
// time is taken as.
template <typename Body>
double median_ns(Body body, int rounds = 15) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        body();
        benchmark::ClobberMemory();
        times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[rounds / 2];
}

// The operation's and the baseline's words for the table, and the goal for
// their ratio.
inline void describe(benchmark::State& state, std::string_view operation, std::string_view baseline,
                     double goal = 0) {
    state.SetLabel(std::string(operation) + '\t' + std::string(baseline));
    state.counters["goal"] = goal;
}

inline std::pair<std::string, std::string> split_label(const std::string& label) {
    const size_t tab = label.find('\t');
    if (tab == std::string::npos) {
        return {label, ""};
    }
    return {label.substr(0, tab), label.substr(tab + 1)};
}

inline void report_ratio(benchmark::State& state, double operation_ns, double baseline_ns) {
    state.counters["ratio"]       = operation_ns / baseline_ns;
    state.counters["baseline_ns"] = baseline_ns;
    state.counters["time_ns"]     = operation_ns;
}

// Runs `setup` and then `body` in each round of the benchmark's loop, timing
// `body` alone, and reports it against the baseline.
template <typename Setup, typename Body>
void measure(benchmark::State& state, double baseline_ns, Setup setup, Body body) {
    std::vector<double> times;
    for (auto _ : state) {
        setup();
        benchmark::ClobberMemory();
        const auto start = Clock::now();
        body();
        benchmark::ClobberMemory();
        times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    report_ratio(state, *middle, baseline_ns);
}

template <typename Body>
void measure(benchmark::State& state, double baseline_ns, Body body) {
    measure(
        state, baseline_ns, [] {}, body);
}

} // namespace bench
