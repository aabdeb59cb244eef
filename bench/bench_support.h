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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

// A directory of the benchmark's own under /tmp, removed with all it holds
// when the benchmark ends.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        char name[] = "/tmp/tessery-bench-XXXXXX";
        path_       = mkdtemp(name);
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path_); }
    ScratchDirectory(const ScratchDirectory&)            = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    // A file of the directory, made or replaced with these bytes.
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::FILE* f = std::fopen((path_ + "/" + name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

  private:
    std::string path_;
};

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

// For an operation whose baseline goes through the same disk or cache as it
// does: the two are run in turn, once each in every round, so that whatever
// else the machine does meanwhile falls on both alike; each is taken as its
// median.
template <typename Baseline, typename Body>
void measure_beside(benchmark::State& state, Baseline baseline, Body body) {
    std::vector<double> baseline_times;
    std::vector<double> times;
    auto time = [](auto& run) {
        const auto start = Clock::now();
        run();
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    // Which goes first changes every round, so that neither always follows
    // the other's writes still on their way to the disk.
    bool baseline_first = true;
    for (auto _ : state) {
        if (baseline_first) {
            baseline_times.push_back(time(baseline));
            times.push_back(time(body));
        } else {
            times.push_back(time(body));
            baseline_times.push_back(time(baseline));
        }
        baseline_first = !baseline_first;
    }
    auto median = [](std::vector<double> values) {
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    };
    // The ratio is the median of each round's own ratio: a round that the
    // disk slows slows both of its runs, and drops out with the other
    // outliers.
    std::vector<double> ratios;
    for (size_t i = 0; i < times.size(); ++i) {
        ratios.push_back(times[i] / baseline_times[i]);
    }
    report_ratio(state, median(times), median(baseline_times));
    state.counters["ratio"] = median(ratios);
}

// A grid of the largest tile's size (1024 by 512) of ramp 2 with some of
// ramp 5 among them, none transparent: the worst case of the shade
// filters, whose ramp tests then follow no pattern.
inline std::vector<uint8_t> ramp_noise_tile() {
    std::mt19937 engine(5);
    std::vector<uint8_t> pixels(size_t{1024} * 512);
    for (auto& p : pixels) {
        const unsigned r = engine();
        p                = static_cast<uint8_t>(((r & 7) == 0 ? 160 : 64) + (r >> 8) % 32);
    }
    return pixels;
}

} // namespace bench
