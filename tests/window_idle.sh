#!/bin/bash
# The editor idle in a real window (Xvfb): once the edit screen stands still
# and no key or mouse event comes, it composes nothing and sleeps. Over 10
# seconds its threads together use under 1% of a core, as the kernel
# accounts the process's own run time (room for a busy machine: the aim is
# under 0.3%).
#
#   window_idle.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE [REPORT_FILE]
#
# The share of a core and the main thread's wake-ups a second are printed,
# and written to REPORT_FILE when one is given (the benchmarks' table takes
# them from there).

usage="usage: window_idle.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE [REPORT_FILE]"
tessery=${1:?$usage}
make_demo_art=${2:?$usage}
probe=${3:?$usage}
report=${4:-}
. "$(dirname "$0")/xvfb_session.sh"
start_session idle
tessery=$(readlink -f "$tessery")
make_demo_art=$(readlink -f "$make_demo_art")
probe=$(readlink -f "$probe")
[ -z "$report" ] || report=$(readlink -f "$report")

art="$work/art"
mkdir "$art"
"$make_demo_art" "$art" >"$work/demo-art.log" 2>&1 || fail "the demo art generator failed"

open_editor "$art" "$work/stdout.txt" "$work/stderr.log"
wait_for 30 grep -qE -- '-{78}' "$work/stdout.txt" || fail "no notice on standard output"
screenshot notice
xdotool key space
settled_screen editing notice 30 || fail "the screen did not settle on the edit screen"

# The process's run time in nanoseconds, all its threads together, from its
# processor clock (the probe reads it). And how often its main thread, the
# editor's own, was switched out, which is how often it woke up.
run_time_ns() {
    "$probe" --run-time $pid || fail "cannot read the editor's run time"
}
switches() {
    awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }' /proc/$pid/status
}

kill -0 $pid 2>/dev/null || fail "the editor ended before it was measured"
seconds=10
start_ns=$(run_time_ns)
start_switches=$(switches)
start_ms=$(clock_ms)
sleep $seconds
end_ns=$(run_time_ns)
end_switches=$(switches)
end_ms=$(clock_ms)
kill -0 $pid 2>/dev/null || fail "the editor ended while it was measured"

read -r percent wakeups < <(awk -v t="$((end_ns - start_ns))" -v w="$((end_switches - start_switches))" \
    -v ms="$((end_ms - start_ms))" 'BEGIN { printf "%.4f %.1f\n", t / (ms * 1e6) * 100, w * 1000 / ms }')
note "idle for $(((end_ms - start_ms) / 1000)) s: $percent% of a core, $wakeups wake-ups a second"
[ -z "$report" ] || echo "$percent $wakeups" >"$report"

xdotool key Escape
sleep 0.5
xdotool key y
wait_for 30 eval "! kill -0 $pid 2>/dev/null" || fail "the editor did not end after Esc y"

awk -v p="$percent" 'BEGIN { exit !(p < 1.0) }' ||
    fail "the idle editor used $percent% of a core (at most 1% allowed)"
note "passed"
