#!/bin/bash
# The editor's window (Xvfb, driven by xdotool): the title tells the art
# directory, the tile, a "*" while anything is unsaved and the mouse-release
# hint while the mouse is captured; a SIGTERM keeps the stored change (the
# archive is written) and the unstored one (as capt0000.pcx), says so on
# standard error, and the program ends by the signal; so does losing the X
# server, as a hang-up. Without a sound device
# the editor says so in one line and goes on.
#
#   window_title_signal.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE

tessery=${1:?usage: window_title_signal.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE}
make_demo_art=${2:?usage: window_title_signal.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE}
. "$(dirname "$0")/xvfb_session.sh"
start_session title-signal
tessery=$(readlink -f "$tessery")

# The art directory lies in the home directory: the title shows it as ~/art.
art="$work/art"
"$make_demo_art" "$art" >"$work/demo-art.log" 2>&1 || fail "the demo art generator failed"
cp "$art/tiles000.art" "$work/tiles000.before"

# start_editor DIR PREFIX: the editor in DIR without a sound device, its
# output in $work/PREFIXstdout.txt and PREFIXstderr.txt; sets pid and window.
start_editor() {
    (cd "$1" && HOME="$work" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=no-such-driver exec "$tessery") \
        >"$work/$2stdout.txt" 2>"$work/$2stderr.txt" &
    pid=$!
    track_process $pid
    window=$(find_window Tessery 30)
    [ -n "$window" ] || fail "the editor in $1 opened no window named Tessery"
    focus_window "$window"
}
start_editor "$art" ""

# expect_title TITLE WHAT: waits for the title.
expect_title() {
    wait_for 20 title_is "$window" "$1" || fail "$2: the title is '$(window_title "$window")', not '$1'"
}
captured=" - Ctrl+F10 releases the mouse"

xdotool key space
expect_title "~/art - tile 0 - Tessery" "on the edit screen"
xdotool key space
expect_title "*~/art - tile 0 - Tessery" "after painting"
xdotool mousemove --window "$window" 100 100 click 1
expect_title "*~/art - tile 0 - Tessery$captured" "with the mouse captured"
xdotool key ctrl+F10
expect_title "*~/art - tile 0 - Tessery" "with the mouse released"
# Stored on the way to tile 1: the archive is changed but not yet written.
xdotool key Next y
expect_title "*~/art - tile 1 - Tessery" "on tile 1"
# Paint, and move on so that the painted pixel shows: once the screen has
# changed the editor has read both keys.
screenshot tile1
xdotool key space Right
settled_screen tile1-painted tile1 20 || fail "the paint on tile 1 did not show"
cmp -s "$art/tiles000.art" "$work/tiles000.before" || fail "the archive was written before the end"

kill -TERM $pid
wait_for 30 eval "! kill -0 $pid 2>/dev/null" || fail "the editor did not end on SIGTERM"
wait $pid
status=$?
[ $status -eq 143 ] || fail "after SIGTERM the editor ended with status $status, not by the signal (143)"

# The stored paint of tile 0: the current colour 0 at the cursor, the middle
# of the tile; tile 0's pixels follow the 16-byte header and 8 bytes for each
# of the archive's 256 tiles, column by column.
u16() { od -An -tu2 -j "$2" -N 2 "$1" | tr -d ' '; }
width=$(u16 "$work/tiles000.before" 16)
height=$(u16 "$work/tiles000.before" $((16 + 2 * 256)))
offset=$((16 + 8 * 256 + width / 2 * height + height / 2))
byte() { od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' '; }
[ "$(byte "$art/tiles000.art" $offset)" = 0 ] ||
    fail "tile 0's painted pixel is $(byte "$art/tiles000.art" $offset) in the archive, not 0"
# Nothing else of the tiles changed (the header's tile count word may be
# computed anew).
cmp -l "$work/tiles000.before" "$art/tiles000.art" | awk -v o=$((offset + 1)) '$1 > 8 && $1 != o' |
    grep -q . && fail "bytes other than the painted pixel changed: $(cmp -l "$work/tiles000.before" "$art/tiles000.art" | head)"
# The unstored paint of tile 1, as a picture of its size.
[ -s "$art/capt0000.pcx" ] || fail "no capt0000.pcx kept the unstored paint"
width1=$(u16 "$work/tiles000.before" 18)
height1=$(u16 "$work/tiles000.before" $((16 + 2 * 256 + 2)))
[ "$(u16 "$art/capt0000.pcx" 8)" = $((width1 - 1)) ] && [ "$(u16 "$art/capt0000.pcx" 10)" = $((height1 - 1)) ] ||
    fail "capt0000.pcx is not tile 1's size ${width1}x$height1"

said=$(cat "$work/stderr.txt")
expect_said() {
    echo "$said" | grep -qF -- "$1" || fail "standard error does not say '$1': $said"
}
expect_said "tessery: no sound: "
[ "$(echo "$said" | grep -c 'sound')" = 1 ] || fail "the missing sound is not said once: $said"
expect_said "; going on muted"
expect_said "tessery: ended by a termination signal (SIGTERM): keeping the work as a quit would, without asking"
expect_said "tessery: tile 1 had changes that were not stored: they are kept as capt0000.pcx in $art"
expect_said "tessery: wrote tiles000.art in $art"
[ "$(echo "$said" | grep -vc '^tessery: ')" = 0 ] || fail "standard error holds lines not of the program's own: $said"

# ---- The sound library's own complaints stay unsaid: on a machine without
# a sound card, the ALSA driver is tried, and only the editor's line shows.
if [ ! -e /proc/asound/cards ] || grep -q 'no soundcards' /proc/asound/cards; then
    (cd "$art" && HOME="$work" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=alsa exec "$tessery") \
        >"$work/alsa-stdout.txt" 2>"$work/alsa-stderr.txt" &
    pid=$!
    track_process $pid
    wait_for 30 grep -q '^Press any key' "$work/alsa-stdout.txt" || fail "the editor did not start with ALSA"
    window=$(find_window Tessery 30)
    focus_window "$window"
    xdotool key space
    expect_title "~/art - tile 0 - Tessery" "with ALSA"
    xdotool key Escape y
    wait_for 30 eval "! kill -0 $pid 2>/dev/null" || fail "the editor did not end on Esc y"
    wait $pid
    said=$(cat "$work/alsa-stderr.txt")
    echo "$said" | grep -q '^tessery: no sound: .*; going on muted$' || fail "no sound was not said: $said"
    [ "$(echo "$said" | wc -l)" = 1 ] || fail "more than the one line about the sound: $said"
    note "no sound card: said in one line"
fi

# ---- The X server goes away (a logout, a dropped forwarded connection):
# taken as a hang-up, the work kept as for SIGHUP, where Xlib would end the
# program on the spot. Last, since it ends the session's server.
lost="$work/lost"
"$make_demo_art" "$lost" >"$work/demo-art-lost.log" 2>&1 || fail "the demo art generator failed"
cp "$lost/tiles000.art" "$work/lost-tiles000.before"
start_editor "$lost" lost-
xdotool key space
expect_title "~/lost - tile 0 - Tessery" "before the display is lost"
xdotool key space Next y
expect_title "*~/lost - tile 1 - Tessery" "on tile 1 before the display is lost"
screenshot lost-tile1
xdotool key space Right
settled_screen lost-tile1-painted lost-tile1 20 || fail "the paint on tile 1 did not show"
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
wait_for 30 eval "! kill -0 $pid 2>/dev/null" || fail "the editor did not end when its display went"
wait $pid
status=$?
[ $status -eq 129 ] || fail "with its display gone the editor ended with status $status, not as a hang-up (129)"
cmp -s "$lost/tiles000.art" "$work/lost-tiles000.before" && fail "the stored paint of tile 0 was not written"
[ -s "$lost/capt0000.pcx" ] || fail "no capt0000.pcx kept the unstored paint when the display went"
said=$(cat "$work/lost-stderr.txt")
expect_said "tessery: ended by the loss of the display (a hang-up): keeping the work as a quit would, without asking"
expect_said "tessery: tile 1 had changes that were not stored: they are kept as capt0000.pcx in $lost"
expect_said "tessery: wrote tiles000.art in $lost"
[ "$(echo "$said" | grep -vc '^tessery: ')" = 0 ] || fail "standard error holds lines not of the program's own: $said"
note "passed"
