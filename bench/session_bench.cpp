// The program as a user starts it: a scripted session that starts in the
// demo art and quits at once (Enter, Esc, "y"), against `tessery --version`
// run in the same way, which loads the same program and libraries and does
// nothing else; and the session's peak memory against the 12 MiB it is to
// stay under. The demo art set is made fresh by the demo art tool. And the
// editor idle in its real window for 10 seconds, as the window test
// measures it (tests/window_idle.sh, under Xvfb), against a whole core.

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr double k_peak_goal_bytes = 12.0 * 1024 * 1024;

// A directory holding the demo art and the session's script.
struct Session {
    bench::ScratchDirectory scratch;
    const std::string& dir = scratch.path();
    Session() {
        std::filesystem::create_directory(dir + "/art");
        std::filesystem::create_directory(dir + "/shots");
        std::ofstream(dir + "/quit.txt") << "Enter Esc \"y\"\n";
    }
};

// Runs the program with these arguments in `directory`, its output thrown
// away; false unless it exits with 0. The child's peak resident memory in
// bytes goes to peak_bytes (which includes this program's own: see the peak
// memory benchmark).
bool run(const std::vector<std::string>& arguments, const std::string& directory,
         long& peak_bytes) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t child       = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        return false;
    }
    peak_bytes = usage.ru_maxrss * 1024L;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Programs {
    Session session;
    std::vector<std::string> version = {TESSERY_EXECUTABLE, "--version"};
    std::vector<std::string> quit    = {TESSERY_EXECUTABLE, "--script", session.dir + "/quit.txt",
                                        "--shots", session.dir + "/shots"};
    std::string art                  = session.dir + "/art";
    bool ready                       = false;

    Programs() {
        long peak = 0;
        ready     = run({TESSERY_MAKE_DEMO_ART, art}, session.dir, peak);
    }
};

void bm_start_and_quit(benchmark::State& state) {
    bench::describe(state, "scripted start and quit (Enter Esc \"y\")", "tessery --version", 1.5);
    Programs programs;
    long peak = 0;
    if (!programs.ready || !run(programs.quit, programs.art, peak)) {
        state.SkipWithError("the scripted session did not run");
        return;
    }
    bench::measure_beside(
        state, [&] { run(programs.version, programs.art, peak); },
        [&] { run(programs.quit, programs.art, peak); });
}

// The peak is taken by the benchmark program itself, started again in its
// measuring mode (see main.cpp), which prints it into a file.
void bm_start_and_quit_peak_memory(benchmark::State& state) {
    bench::describe(state, "peak memory of the scripted start and quit", "12 MiB", 1);
    Programs programs;
    const std::string report          = programs.session.dir + "/peak.txt";
    std::vector<std::string> measured = {std::filesystem::read_symlink("/proc/self/exe").string(),
                                         "--peak-memory", report};
    measured.insert(measured.end(), programs.quit.begin(), programs.quit.end());
    double peak = 0;
    for (auto _ : state) {
        long ignored = 0;
        if (!programs.ready || !run(measured, programs.art, ignored) ||
            !(std::ifstream(report) >> peak)) {
            state.SkipWithError("the scripted session did not run");
            return;
        }
    }
    bench::report_ratio(state, peak, k_peak_goal_bytes);
    state.counters["in_bytes"] = 1;
}

// The window test prints its figures into a report file: the share of a
// core in percent and the wake-ups a second.
void bm_idle_window(benchmark::State& state) {
    bench::describe(state, "idle editor in its window, 10 s", "one core", 0.003);
    Session session;
    const std::string report = session.dir + "/idle.txt";
    double percent           = -1;
    double wakeups           = 0;
    for (auto _ : state) {
        long peak = 0;
        if (!run({"/bin/bash", TESSERY_SOURCE_DIR "/tests/window_idle.sh", TESSERY_EXECUTABLE,
                  TESSERY_MAKE_DEMO_ART, TESSERY_WINDOW_PROBE, report},
                 session.dir, peak) ||
            !(std::ifstream(report) >> percent >> wakeups)) {
            state.SkipWithError("the window test did not run (it needs Xvfb and xdotool)");
            return;
        }
    }
    char operation[96];
    std::snprintf(operation, sizeof operation, "idle editor in its window, 10 s, %.0f wakes/s",
                  wakeups);
    bench::describe(state, operation, "one core", 0.003);
    bench::report_ratio(state, percent / 100 * 10e9, 10e9);
}

} // namespace

BENCHMARK(bm_idle_window)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(bm_start_and_quit)->Unit(benchmark::kMillisecond)->Iterations(41);
BENCHMARK(bm_start_and_quit_peak_memory)->Iterations(3);
