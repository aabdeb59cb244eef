#!/bin/bash
# The editor in a real window (Xvfb, driven by xdotool): started in an art
# directory it shows its notice, goes on at a key, and ends with status 0 on
# Esc then y, writing nothing. Then once more, with no sound device to be
# had, quitting by closing the window (which asks the same question) and y.
#
#   window_start_quit.sh TESSERY_EXE MAKE_DEMO_ART_EXE [PROBE_EXE]
#
# The art directory holds the demo art set when the generator makes one,
# and is empty otherwise. The probe, when given, closes the window.

tessery=${1:?usage: window_start_quit.sh TESSERY_EXE MAKE_DEMO_ART_EXE [PROBE_EXE]}
make_demo_art=${2:-}
probe=${3:-}
. "$(dirname "$0")/xvfb_session.sh"
start_session start-quit
[ -x "$tessery" ] || fail "no editor at $tessery"
# The editor runs in the art directory: the programs' paths must not be
# relative to here.
tessery=$(readlink -f "$tessery")
[ -n "$make_demo_art" ] && make_demo_art=$(readlink -f "$make_demo_art")
[ -n "$probe" ] && probe=$(readlink -f "$probe")

art="$work/art"
mkdir "$art"
# With the demo art's palette the edit screen and the quit question can be
# seen; with none every colour is black and only the notice shows.
colours=no
if [ -x "$make_demo_art" ] && "$make_demo_art" "$art" >"$work/demo-art.log" 2>&1; then
    note "art directory from the demo art generator: $(find "$art" -type f | wc -l) files"
    colours=yes
else
    note "the demo art generator failed, the art directory is empty"
    rm -rf "$art"
    mkdir "$art"
fi

# Every entry's kind, mode, size and name, and every file's contents.
listing() {
    (cd "$art" && find . -printf '%y %m %s %p\n' | sort && find . -type f -exec sha256sum {} + | sort -k 2)
}
listing >"$work/before.lst"

# run_editor NAME QUIT AUDIO: starts the editor with SDL's audio driver
# AUDIO, passes the notice, quits with the command QUIT (which gets the
# window id), answers y and checks the end.
run_editor() {
    local name=$1 quit=$2 audio=$3
    local stdout="$work/$name-stdout.txt"
    (cd "$art" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=$audio exec "$tessery") \
        >"$stdout" 2>"$work/$name-stderr.log" &
    local pid=$!
    track_process $pid

    local window
    window=$(find_window Tessery 30)
    [ -n "$window" ] || fail "$name: the editor opened no window named Tessery"
    focus_window "$window"
    window_geometry "$window"
    # The notice is framed by rules of 78 dashes and waits for any key.
    wait_for 30 grep -qE -- '-{78}' "$stdout" || fail "$name: no notice on standard output"
    screenshot_until "$name-notice" 20 text_in_window ||
        fail "$name: the notice is not shown in the window (lit: $(lit_area "$name-notice"))"
    xdotool key space
    if [ $colours = yes ]; then
        settled_screen "$name-editing" "$name-notice" 30 ||
            fail "$name: the screen did not settle on the edit screen after the notice"
    else
        sleep 2
    fi
    kill -0 $pid 2>/dev/null || fail "$name: the editor ended before it was asked to quit"

    $quit "$window" || fail "$name: could not ask the editor to quit"
    # The question goes on the status line; the editor waits for the answer.
    if [ $colours = yes ]; then
        settled_screen "$name-question" "$name-editing" 30 ||
            fail "$name: the screen did not change after the editor was asked to quit"
    else
        sleep 1
    fi
    kill -0 $pid 2>/dev/null || fail "$name: the editor ended without asking Quit? (Y/N)"
    xdotool key y

    wait_for 30 eval "! kill -0 $pid 2>/dev/null" || fail "$name: the editor did not end after y"
    wait $pid
    local status=$?
    [ $status -eq 0 ] || fail "$name: the editor ended with status $status"
    listing >"$work/after.lst"
    diff -u "$work/before.lst" "$work/after.lst" >"$work/$name-changes.txt" ||
        fail "$name: the art directory changed: $(cat "$work/$name-changes.txt")"
    note "$name: passed"
}

# True when screenshot NAME has something lit, all of it inside the window.
text_in_window() {
    set -- $(lit_area "$1" | tr 'x+' '  ')
    [ "$1" -gt 8 ] && [ "$3" -ge "$window_x" ] && [ "$4" -ge "$window_y" ] &&
        [ $(($3 + $1)) -le $((window_x + window_w)) ] && [ $(($4 + $2)) -le $((window_y + window_h)) ]
}

press_esc() { xdotool key Escape; }
run_editor esc press_esc dummy

if [ -n "$probe" ] && [ -x "$probe" ]; then
    close_window() { "$probe" --close "$1"; }
    run_editor close close_window no-such-driver
else
    note "no probe given: closing the window is not tried"
fi
