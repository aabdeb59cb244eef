#!/bin/bash
# The editor's window (Xvfb, driven by xdotool): the picture is laid out
# from the window's real size at every size, 4:3 and centred, and F11 and
# Alt+Enter switch fullscreen on and back to the window as it was, without
# a window manager and under one; the window asks to be at least 320 by 240.
#
#   window_layout.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE
#
# The art directory is the demo art set with a palette of one grey for every
# colour, so that the whole picture is lit and its bounds show in a
# screenshot.

tessery=${1:?usage: window_layout.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE}
make_demo_art=${2:?usage: window_layout.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE}
probe=${3:?usage: window_layout.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE}
. "$(dirname "$0")/xvfb_session.sh"
start_session layout
tessery=$(readlink -f "$tessery")
probe=$(readlink -f "$probe")

art="$work/art"
"$make_demo_art" "$art" >"$work/demo-art.log" 2>&1 || fail "the demo art generator failed"
# 768 palette bytes and the shade table, every byte 42: colour (42,42,42).
head -c 8960 /dev/zero | tr '\0' '\052' >"$art/palette.dm1"

open_editor "$art" "$work/stdout.txt" "$work/stderr.log"
xdotool key space
# The main loop tells the title its facts: the edit screen is up.
wait_for 30 eval "window_title $window | grep -q ' - tile 0 - Tessery\$'" ||
    fail "the edit screen did not come: the title is '$(window_title "$window")'"

window_geometry "$window"
first="${window_w}x$window_h+$window_x+$window_y"
note "the window opened at $first"

# picture_fits NAME: the lit area of screenshot NAME is 4:3 (to the pixel
# the rounding allows), fills the window's width or height, and is centred.
picture_fits() {
    local area
    area=$(lit_area_within "$1" "$window_w" "$window_h" "$window_x" "$window_y")
    set -- $(echo "$area" | tr 'x+' '  ')
    local w=$1 h=$2 x=$3 y=$4
    local ratio=$((w * 3 - h * 4))
    [ ${ratio#-} -le 4 ] || return 1
    [ "$w" -eq "$window_w" ] || [ "$h" -eq "$window_h" ] || return 1
    local dx=$((x - window_x - (window_w - w) / 2)) dy=$((y - window_y - (window_h - h) / 2))
    [ ${dx#-} -le 1 ] && [ ${dy#-} -le 1 ]
}

# resize_to W H: asks for the size, waits for it, and checks the picture.
resize_to() {
    xdotool windowsize "$window" "$1" "$2" || fail "xdotool could not resize to $1x$2"
    wait_for 10 eval "window_geometry $window; [ \$window_w -eq $1 ] && [ \$window_h -eq $2 ]" ||
        fail "the window did not take the size $1x$2"
    window_geometry "$window"
    screenshot_until "size-$1x$2" 10 picture_fits ||
        fail "in a $1x$2 window the picture covers $(lit_area "size-$1x$2"), not 4:3 in the middle"
}

# ---- Any size: the picture 4:3 in the middle, black around.
screenshot_until opened 10 lit_area_is "$first" ||
    fail "the picture covers $(lit_area opened), not the whole window $first"
resize_to 1200 700
resize_to 500 900
resize_to "$(echo "$first" | cut -dx -f1)" "$(echo "$first" | sed 's/^[0-9]*x\([0-9]*\)+.*/\1/')"

# fullscreen_twice KEY WHAT: KEY makes the window cover the screen with the
# picture 1280x960 in the middle of the 1280x1024 screen; KEY again gives
# back the window as it was.
fullscreen_twice() {
    local key=$1 what=$2
    window_geometry "$window"
    local before="${window_w}x$window_h+$window_x+$window_y"
    xdotool key "$key"
    wait_for 10 eval "window_geometry $window; [ \"\${window_w}x\$window_h+\$window_x+\$window_y\" = 1280x1024+0+0 ]" ||
        fail "$what: $key did not make the window cover the screen (it is $(xdotool getwindowgeometry "$window" | tr '\n' ' '))"
    screenshot_until "$what-full" 10 lit_area_is 1280x960+0+32 ||
        fail "$what: fullscreen, the picture covers $(lit_area "$what-full"), not 1280x960+0+32"
    xdotool key "$key"
    wait_for 10 eval "window_geometry $window; [ \"\${window_w}x\$window_h+\$window_x+\$window_y\" = $before ]" ||
        fail "$what: $key again did not give back the window at $before"
    window_geometry "$window"
    screenshot_until "$what-back" 10 picture_fits ||
        fail "$what: back from fullscreen, the picture covers $(lit_area "$what-back")"
    note "$what: $key on and off"
}

# ---- Fullscreen with no window manager: the window covers the screen itself.
fullscreen_twice F11 "no window manager"
fullscreen_twice alt+Return "no window manager"

# ---- And under a window manager, which carries the request out.
start_window_manager "$probe"
# The window manager takes the window under its wing and may move it.
sleep 0.5
focus_window "$window"
fullscreen_twice F11 "window manager"
fullscreen_twice alt+Return "window manager"
stop_window_manager "$probe"
# The smallest size the window manager is asked to let it have.
minimum=$("$probe" --min-size "$window")
[ "$minimum" = "320 240" ] || fail "the window asks for a smallest size of '$minimum', not 320 240"

focus_window "$window"
xdotool key Escape y
wait_for 30 eval "! kill -0 $pid 2>/dev/null" || fail "the editor did not end on Esc y"
wait $pid
status=$?
[ $status -eq 0 ] || fail "the editor ended with status $status"
[ ! -s "$work/stderr.log" ] || fail "the editor said: $(cat "$work/stderr.log")"
note "passed"
