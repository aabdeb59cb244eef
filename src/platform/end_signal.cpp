#include "platform/end_signal.h"

#include "platform/platform.h"

#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace tessery {

namespace {

// The one place the handler may write: a signal handler can reach nothing
// but objects of static storage, and of those only a volatile sig_atomic_t
// safely. This is the process's note, not editor state.
volatile std::sig_atomic_t g_end_signal = 0;
// Set with it when the end is the display's, noted outside any handler.
volatile std::sig_atomic_t g_display_lost = 0;

extern "C" void note_end_signal(int signal) {
    if (g_end_signal == 0) {
        g_end_signal = signal;
    }
}

constexpr int k_end_signals[] = {SIGINT, SIGHUP, SIGTERM};

} // namespace

void catch_end_signals() {
    struct sigaction action {};
    action.sa_handler = note_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : k_end_signals) {
        sigaction(signal, &action, nullptr);
    }
}

void survive_refused_writes() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

void note_lost_display() {
    if (g_end_signal == 0) {
        g_display_lost = 1;
    }
    note_end_signal(SIGHUP);
}

bool display_lost() {
    return g_display_lost != 0;
}

int pending_end_signal() {
    return g_end_signal;
}

void throw_if_end_signal() {
    const int signal = g_end_signal;
    if (signal != 0) {
        throw EndSignal{signal};
    }
}

void end_by_signal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // Only reached when the default action is not to end, as for a signal
    // the caller made up: the status a shell gives an ending by it.
    _exit(128 + signal);
}

} // namespace tessery
