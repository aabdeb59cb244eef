// The benchmarks' entry point: every benchmark runs as usual, and the results
// come out as one table, each operation beside the baseline measured with it
// in the same run, the ratio of the two, the goal for that ratio and whether
// this run met it. The program exits with 1 when a goal was missed.

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A time in nanoseconds in the unit that keeps it between 1 and 1000.
std::string readable_time(double ns) {
    char text[32];
    if (ns >= 1e9) {
        std::snprintf(text, sizeof text, "%.2f s", ns / 1e9);
    } else if (ns >= 1e6) {
        std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    } else if (ns >= 1e3) {
        std::snprintf(text, sizeof text, "%.1f us", ns / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.0f ns", ns);
    }
    return text;
}

// A size in bytes in KiB or MiB.
std::string readable_bytes(double bytes) {
    char text[32];
    if (bytes >= 1024.0 * 1024) {
        std::snprintf(text, sizeof text, "%.2f MiB", bytes / (1024.0 * 1024));
    } else {
        std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    }
    return text;
}

double counter(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    const auto it = run.counters.find(name);
    return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
}

class TableReporter : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context&) override {
        std::printf("%-46s %10s  %-40s %10s %8s %8s  %s\n", "operation", "time", "baseline", "time",
                    "ratio", "goal", "met");
        std::fflush(stdout);
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            print(run);
        }
        std::fflush(stdout);
    }

    void Finalize() override {
        if (missed_ == 0 && failed_ == 0) {
            std::printf("\nEvery goal met (%d goals).\n", goals_);
        } else {
            std::printf("\n%d of %d goals not met, %d benchmarks failed.\n", missed_, goals_,
                        failed_);
        }
    }

    bool all_met() const { return missed_ == 0 && failed_ == 0; }

  private:
    void print(const Run& run) {
        const auto [operation, baseline] = bench::split_label(run.report_label);
        const std::string name           = operation.empty() ? run.benchmark_name() : operation;
        if (run.error_occurred) {
            ++failed_;
            std::printf("%-46s failed: %s\n", name.c_str(), run.error_message.c_str());
            return;
        }
        // The time the ratio was taken from where the benchmark kept it,
        // otherwise the benchmark's own.
        double time_ns = counter(run, "time_ns");
        if (time_ns == 0) {
            time_ns =
                run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        const double baseline_ns = counter(run, "baseline_ns");
        const double ratio       = counter(run, "ratio");
        const double goal        = counter(run, "goal");
        std::string goal_text    = "-";
        std::string met_text     = "-";
        if (goal > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "<= %g", goal);
            goal_text      = text;
            const bool met = ratio <= goal;
            met_text       = met ? "yes" : "NO";
            ++goals_;
            missed_ += met ? 0 : 1;
        }
        // A row about memory gives sizes where the others give times.
        const auto readable = counter(run, "in_bytes") != 0 ? readable_bytes : readable_time;
        char ratio_text[32] = "-";
        if (baseline_ns > 0) {
            std::snprintf(ratio_text, sizeof ratio_text, "%.3g", ratio);
        }
        std::printf("%-46s %10s  %-40s %10s %8s %8s  %s\n", name.c_str(), readable(time_ns).c_str(),
                    baseline.empty() ? "-" : baseline.c_str(),
                    baseline_ns > 0 ? readable(baseline_ns).c_str() : "-", ratio_text,
                    goal_text.c_str(), met_text.c_str());
    }

    int goals_  = 0;
    int missed_ = 0;
    int failed_ = 0;
};

} // namespace

// `tessery-bench --peak-memory FILE PROGRAM ARGS...` runs the program and
// writes its peak resident memory in bytes into FILE (its status is passed
// on). A process
// started straight from the benchmarks would be charged their own peak as
// well, since Linux carries the peak across exec; started from this small
// process through a fork of its own, the program starts afresh.
int report_peak_memory(const char* file, char** argv) {
    const pid_t child = fork();
    if (child < 0) {
        return 2;
    }
    if (child == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        return 2;
    }
    std::FILE* out = std::fopen(file, "w");
    if (out == nullptr) {
        return 2;
    }
    std::fprintf(out, "%ld\n", usage.ru_maxrss * 1024L);
    std::fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--peak-memory") == 0) {
        return report_peak_memory(argv[2], argv + 3);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    TableReporter table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return table.all_met() ? 0 : 1;
}
