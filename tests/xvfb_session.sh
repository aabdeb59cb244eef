# Shared by the window tests (sourced, not run): a private X server, a scratch
# directory, and the helpers that wait for things with a time limit.
#
# After `start_session NAME`:
#   $work      an empty scratch directory, removed at exit
#   $DISPLAY   the private Xvfb (1280 by 1024, no window manager)
# The X server and every process started with `track_process PID` are ended
# when the script exits, however it exits. `start_window_manager PROBE`
# starts a small window manager in the session (for what only a window
# manager does: fullscreen on request, size limits), `stop_window_manager`
# ends it.

set -u

session_name=window-test
work=""
xvfb_pid=""
tracked_pids=""

fail() {
    echo "FAIL ($session_name): $*" >&2
    for log in "$work"/*.log "$work"/*.txt; do
        [ -s "$log" ] || continue
        echo "---- $(basename "$log") (last 40 lines)" >&2
        tail -n 40 "$log" >&2
    done
    exit 1
}

note() {
    echo "$session_name: $*"
}

end_session() {
    for pid in $tracked_pids; do
        if kill -0 "$pid" 2>/dev/null; then
            kill -9 "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
        fi
    done
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    if [ -n "$work" ] && [ -z "${KEEP_WINDOW_TEST:-}" ]; then
        rm -rf "$work"
    elif [ -n "$work" ]; then
        echo "$session_name: kept $work" >&2
    fi
}

track_process() {
    tracked_pids="$tracked_pids $1"
}

wm_pid=""
start_window_manager() {
    local probe=$1
    require_tools evilwm
    evilwm >"$work/wm.log" 2>&1 &
    wm_pid=$!
    track_process $wm_pid
    wait_for 20 "$probe" --wm || fail "the window manager did not start"
    note "window manager running"
}

stop_window_manager() {
    local probe=$1
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
    wm_pid=""
    wait_for 20 eval "! '$probe' --wm" || fail "the window manager did not end"
}

require_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || fail "needs $tool, which is not installed"
    done
}

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# false when the time runs out.
wait_for() {
    local limit=$(($1 * 10))
    shift
    local i=0
    while [ $i -lt $limit ]; do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

start_session() {
    session_name=$1
    require_tools Xvfb xdotool import convert compare timeout
    work=$(mktemp -d "${TMPDIR:-/tmp}/tessery-$session_name.XXXXXX") || fail "no scratch directory"
    trap end_session EXIT
    trap 'exit 1' INT TERM HUP

    # The first display number from 97 on that no server holds. Two tests
    # (of two builds) may race for one: only the server whose pid the lock
    # file names owns the display, and a loser tries the next number. A
    # client that merely connects would reach the winner's server as well.
    local number=97
    while [ $number -lt 160 ]; do
        if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
            Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -noreset \
                >"$work/xvfb.log" 2>&1 &
            xvfb_pid=$!
            export DISPLAY=":$number"
            if wait_for 20 server_ready "$number" && owns_display "$number"; then
                note "Xvfb on $DISPLAY"
                return 0
            fi
            kill "$xvfb_pid" 2>/dev/null
            wait "$xvfb_pid" 2>/dev/null
            xvfb_pid=""
        fi
        number=$((number + 1))
    done
    fail "could not start Xvfb on any display from :97 to :159"
}

# True when the server started here holds display NUMBER's lock.
owns_display() {
    kill -0 "$xvfb_pid" 2>/dev/null &&
        [ "$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null)" = "$xvfb_pid" ]
}

# True once display NUMBER answers, or once the server started here has
# ended (it lost the display): waiting longer would not help.
server_ready() {
    ! kill -0 "$xvfb_pid" 2>/dev/null || xdotool getdisplaygeometry
}

# The id of the first window whose name is exactly NAME, waiting up to
# SECONDS for it to appear.
find_window() {
    local name=$1 seconds=$2
    timeout "$seconds" xdotool search --sync --name "^$name\$" 2>/dev/null | head -n 1
}

# Gives WINDOW the keyboard focus and waits until the server has moved it.
# A window that is named but not yet mapped cannot take the focus (the
# server answers BadMatch): that is tried again.
focus_window() {
    wait_for 20 timeout 3 xdotool windowfocus --sync "$1" || fail "window $1 did not get the focus"
}

# Starts the editor in the window, in directory ART, its standard output and
# error into OUT and ERR, without sound; sets pid to its process and window
# to its window, which then has the focus.
open_editor() {
    local art=$1 out=$2 err=$3
    (cd "$art" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$tessery") >"$out" 2>"$err" &
    pid=$!
    track_process $pid
    window=$(find_window Tessery 30)
    [ -n "$window" ] || fail "the editor opened no window named Tessery"
    focus_window "$window"
}

# The title of WINDOW.
window_title() {
    xdotool getwindowname "$1" 2>/dev/null
}

# title_is WINDOW TITLE: true when WINDOW's title is exactly TITLE.
title_is() {
    [ "$(window_title "$1")" = "$2" ]
}

# Milliseconds of the wall clock.
clock_ms() {
    date +%s%3N
}

# X and Y of a window's top left corner, W and H its size, into shell
# variables window_x, window_y, window_w, window_h.
window_geometry() {
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$1") || fail "cannot read the window's geometry"
    window_x=$(echo "$geometry" | sed -n 's/^X=//p')
    window_y=$(echo "$geometry" | sed -n 's/^Y=//p')
    window_w=$(echo "$geometry" | sed -n 's/^WIDTH=//p')
    window_h=$(echo "$geometry" | sed -n 's/^HEIGHT=//p')
}

# screenshot NAME: the whole screen to $work/NAME.png.
screenshot() {
    import -window root "$work/$1.png" 2>>"$work/import.log" || fail "screenshot $1 failed"
}

# screenshot_until NAME SECONDS CHECK...: takes screenshot NAME again and
# again until CHECK (a command, run with NAME appended) is true, so that a
# picture the program has not shown yet is waited for rather than guessed
# at; false when the time runs out (the last screenshot stays).
screenshot_until() {
    local name=$1 limit_ms=$(($2 * 1000))
    shift 2
    local start
    start=$(clock_ms)
    while :; do
        screenshot "$name"
        "$@" "$name" >/dev/null 2>&1 && return 0
        [ $(($(clock_ms) - start)) -lt $limit_ms ] || return 1
        sleep 0.1
    done
}

# The bounding box (WxH+X+Y) of what is not black in a screenshot.
lit_area() {
    # The black border makes black the colour trimmed away whatever the
    # corners hold; the offsets then count from the border.
    convert "$work/$1.png" -bordercolor black -border 1 -trim -format '%w %h %X %Y' info: |
        awk '{ printf "%dx%d+%d+%d\n", $1, $2, $3 - 1, $4 - 1 }'
}

# The bounding box (WxH+X+Y, X and Y on the screen) of what is not black in
# screenshot NAME within the rectangle W H X Y: a window's own area, without
# the frame a window manager draws around it.
lit_area_within() {
    convert "$work/$1.png" -crop "$2x$3+$4+$5" +repage -bordercolor black -border 1 -trim \
        -format '%w %h %X %Y' info: |
        awk -v x="$4" -v y="$5" '{ printf "%dx%d+%d+%d\n", $1, $2, $3 - 1 + x, $4 - 1 + y }'
}

# The colour of one pixel of a screenshot, as srgb(R,G,B).
pixel() {
    convert "$work/$1.png" -format "%[pixel:p{$2,$3}]" info:
}

# lit_area_is AREA NAME: true when what is lit in screenshot NAME is AREA.
lit_area_is() {
    [ "$(lit_area "$2")" = "$1" ]
}

# pictures_differ FIRST SECOND: true when the two screenshots differ in any
# pixel.
pictures_differ() {
    # compare's status is 0 for the same picture, 1 for another, 2 when it
    # could not compare them.
    compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>/dev/null
    [ $? -eq 1 ]
}

# settled_screen NAME BEFORE SECONDS: waits until the screen differs from
# screenshot BEFORE and has then stood still for a second, the last
# screenshot kept as NAME; false when that does not happen in SECONDS.
settled_screen() {
    local name=$1 before=$2 limit_ms=$(($3 * 1000))
    local start still_since
    start=$(clock_ms)
    screenshot "$name"
    still_since=$start
    while [ $(($(clock_ms) - start)) -lt $limit_ms ]; do
        sleep 0.2
        cp "$work/$name.png" "$work/$name-previous.png"
        screenshot "$name"
        if pictures_differ "$name-previous" "$name" || ! pictures_differ "$before" "$name"; then
            still_since=$(clock_ms)
        elif [ $(($(clock_ms) - still_since)) -ge 1000 ]; then
            return 0
        fi
    done
    return 1
}
