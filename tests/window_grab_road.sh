#!/bin/bash
# The grabbing road in a real window (Xvfb, driven by xdotool), mouse
# included: on the demo art, tile 1, "u", VALLEY.BMP picked in the file
# selector, the frame moved with the arrows and the mouse and sized with a
# button held, Enter, a pixel painted, PgDn answered "y"; then "u" again on
# that tile, which opens the same picture at the same rectangle, Enter, PgDn
# "y", and Esc "y". The files the window's run writes must be those the same
# road writes through the script front end.
#
#   window_grab_road.sh TESSERY_EXE MAKE_DEMO_ART_EXE [PROBE_EXE]

tessery=${1:?usage: window_grab_road.sh TESSERY_EXE MAKE_DEMO_ART_EXE [PROBE_EXE]}
make_demo_art=${2:?usage: window_grab_road.sh TESSERY_EXE MAKE_DEMO_ART_EXE [PROBE_EXE]}
. "$(dirname "$0")/xvfb_session.sh"
start_session grab-road
tessery=$(readlink -f "$tessery")
make_demo_art=$(readlink -f "$make_demo_art")

art="$work/art"
reference="$work/reference"
"$make_demo_art" "$art" >"$work/demo-art.log" 2>&1 || fail "the demo art generator failed"
art=$(readlink -f "$art")

# The same road through the script front end, in a copy of the art under
# the same path, so that capfil.txt records the same picture path.
road='Space "g1" Enter "u" Up Enter Right Right Right Down Down
      mouse:-4,0 wait:2 mouse:6,4,1 wait:2 mouse:0,0,0 wait:2 Enter
      Space PgDn "y" PgUp "u" Enter PgDn "y" Esc "y"'
cp -a "$art" "$work/pristine"
printf '%s\n' "$road" >"$work/road.txt"
(cd "$art" && "$tessery" --script "$work/road.txt" --shots "$work") \
    >"$work/script-stdout.txt" 2>"$work/script.log" || fail "the scripted road failed"
mv "$art" "$reference"
mv "$work/pristine" "$art"

open_editor "$art" "$work/stdout.txt" "$work/stderr.log"
window_geometry "$window"
wait_for 30 grep -qE -- '-{78}' "$work/stdout.txt" || fail "no notice on standard output"
screenshot notice
xdotool key space
settled_screen edit notice 30 || fail "the edit screen did not settle after the notice"

# The first click only captures the mouse; it is no click for the editor.
xdotool mousemove --window "$window" $((window_w / 2)) $((window_h / 2)) click 1
# (The title begins with the art directory and the tile.)
mouse_captured() { case "$(window_title "$window")" in *"Tessery - Ctrl+F10 releases the mouse") ;; *) false ;; esac; }
wait_for 20 mouse_captured ||
    fail "a click did not capture the mouse: the title is '$(window_title "$window")'"

keys() { xdotool key --delay 40 "$@" || fail "xdotool failed sending $*"; }
# A move across the window's width is 640 counts, which the editor halves.
counts() { # counts N: the pointer's move in screen pixels that gives N counts
    [ $(($1 * window_w % 640)) -eq 0 ] || fail "$1 counts are no whole move in a window $window_w wide"
    echo $(($1 * window_w / 640))
}

# The picture fills the screen, the edit view's panel gone: the screen's
# last rows show the valley's hills, not the palette strip.
panel_row=$((window_y + window_h - window_h / 50))
strip_column=$((window_x + window_w * 300 / 320))
screenshot edit-panel
edit_colour=$(pixel edit-panel "$strip_column" "$panel_row")
shows_picture() { [ "$(pixel "$1" "$strip_column" "$panel_row")" != "$edit_colour" ]; }
shows_edit_screen() { ! shows_picture "$1"; }

keys g 1 Return u Up Return
screenshot_until grab-view 20 shows_picture || fail "the grab view did not show the picture"
keys Right Right Right Down Down
# The arrows are read before the button goes down: they move the frame.
sleep 1
xdotool mousemove_relative -- "$(counts -4)" 0
sleep 0.5
xdotool mousedown 1
sleep 0.5
xdotool mousemove_relative -- "$(counts 6)" "$(counts 4)"
sleep 0.5
xdotool mouseup 1
sleep 0.5
keys Return
screenshot_until grabbed 20 shows_edit_screen ||
    fail "the edit screen did not come back after the grab"
keys space Next y Prior u
screenshot_until again 20 shows_picture || fail "u on the recorded tile did not open its picture"
keys Return
screenshot_until regrabbed 20 shows_edit_screen ||
    fail "the edit screen did not come back after the second grab"
keys Next y Escape y

wait_for 30 eval "! kill -0 $pid 2>/dev/null" || fail "the editor did not end after Esc y"
wait $pid
status=$?
[ $status -eq 0 ] || fail "the editor ended with status $status"

expected_record="1,$art/VALLEY.BMP,145,86,35,34"
[ "$(tr -d '\r' <"$art/capfil.txt")" = "$expected_record" ] ||
    fail "capfil.txt holds '$(cat -v "$art/capfil.txt")', expected '$expected_record'"
for file in capfil.txt tiles000.art tiles001.art palette.dm1 names.h; do
    cmp -s "$art/$file" "$reference/$file" ||
        fail "$file differs from what the scripted road wrote"
done
note "passed"
