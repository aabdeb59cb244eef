#!/bin/bash
# The SDL front end in a real window (Xvfb, driven by xdotool), through the
# probe program that reports every code it reads: the picture's 4:3 scaling
# and letterbox, the keyboard's BIOS codes, Alt-keys, another layout and
# its AltGr, Shift state, key repeat, closing the window, mouse capture and counts, the tick clock, the
# speaker's tone, and an idle window costing next to no CPU. Then the editor
# itself on the demo art: a tile named and its animation played for a
# second at little CPU, a faster speed kept, both written at the quit.
#
#   window_front_end.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE

tessery=${1:?usage: window_front_end.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE}
make_demo_art=${2:?usage: window_front_end.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE}
probe=${3:?usage: window_front_end.sh TESSERY_EXE MAKE_DEMO_ART_EXE PROBE_EXE}
# The editor runs in its art directory: the paths must not be relative.
tessery=$(readlink -f "$tessery")
make_demo_art=$(readlink -f "$make_demo_art")
. "$(dirname "$0")/xvfb_session.sh"
start_session front-end
# (Both come with the X server, which needs them.)
require_tools setxkbmap xkbcomp
[ -x "$probe" ] || fail "no probe program at $probe"

out="$work/probe.txt"
audio="$work/speaker.raw"
: >"$out"
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" \
    "$probe" >"$out" 2>"$work/probe.log" &
probe_pid=$!
track_process $probe_pid

wait_for 20 grep -qx ready "$out" || fail "the probe did not open its window"
window=$(find_window Tessery 20)
[ -n "$window" ] || fail "no window named Tessery"
focus_window "$window"

# ---- The picture: 320 by 200 rows shown twice, at 4:3 in the window.
window_geometry "$window"
[ $((window_w * 3)) -eq $((window_h * 4)) ] || fail "the window opened at ${window_w}x$window_h, not 4:3"
[ $((window_w % 320)) -eq 0 ] || fail "the window's width $window_w is not a multiple of 320"
whole_window="${window_w}x$window_h+$window_x+$window_y"
screenshot_until picture 10 lit_area_is "$whole_window" ||
    fail "the picture covers $(lit_area picture), not the whole window $whole_window"

# A source column is exactly k screen columns; a display row 1.2 k lines.
k=$((window_w / 320))
at() { # at COLUMN ROW: the screen pixel in the middle of a probe pixel
    echo "$((window_x + $1 * k + k / 2)) $((window_y + ($2 * 2 + 1) * window_h / 400))"
}
expect_pixel() { # expect_pixel WHAT COLOUR X Y
    local seen
    seen=$(pixel picture "$3" "$4")
    [ "$seen" = "$2" ] || fail "$1 at ($3,$4) is $seen, expected $2"
}
white="srgb(255,255,255)" black="srgb(0,0,0)" red="srgb(255,0,0)" green="srgb(0,255,0)"
blue="srgb(0,0,255)" yellow="srgb(255,255,0)" grey="srgb(130,130,130)"
expect_pixel "the left border" "$white" $(at 0 100)
expect_pixel "the right border" "$white" $(at 319 100)
expect_pixel "inside the border" "$black" $(at 1 100)
expect_pixel "a red band" "$red" $(at 80 9)
expect_pixel "a green band" "$green" $(at 80 13)
expect_pixel "the grey block" "$grey" $(at 160 150)
# One-pixel columns stay single colours edge to edge: no blur sideways.
for column in 168 200 251 311; do
    colour=$blue
    [ $(((column - 168) % 2)) -eq 1 ] && colour=$yellow
    set -- $(at "$column" 50)
    for dx in 0 $((k - 1)); do
        expect_pixel "column $column" "$colour" $((window_x + column * k + dx)) "$2"
    done
done

# A window of another shape: the picture at 4:3 in the middle, black around.
xdotool windowsize "$window" 1200 600
screenshot_until wide 10 lit_area_is "800x600+$((window_x + 200))+$window_y" ||
    fail "in a 1200x600 window the picture covers $(lit_area wide), expected 800x600 in the middle"
# Back at the first size, which the mouse counts below depend on.
xdotool windowsize "$window" "$window_w" "$window_h"
screenshot_until restored 10 lit_area_is "$whole_window" ||
    fail "resized back, the picture covers $(lit_area restored), not the whole window $whole_window"

# ---- Keys. Each batch is sent and followed by a w (119), which no batch
# types: the probe reads keys in order, so once it has read the w every code
# the batch gave has been read, however slowly it runs.
seen_lines=0
codes_since() {
    tail -n +$((seen_lines + 1)) "$out" | awk '$1 == "key" { printf "%s%s", sep, $2; sep = " " }'
}
# True when a line matching PATTERN came after the lines already seen.
came() { tail -n +$((seen_lines + 1)) "$out" | grep -q "$1"; }
# end_batch WHAT: sends the w and waits for it; the codes before it go into
# $batch, the report lines into $batch_lines.
end_batch() {
    xdotool key w || fail "xdotool failed after $1"
    wait_for 20 came '^key 119 ' || fail "$1: the probe did not read the w after it: [$(codes_since)]"
    batch_lines=$(tail -n +$((seen_lines + 1)) "$out" | sed '/^key 119 /,$d')
    batch=$(echo "$batch_lines" | awk '$1 == "key" { printf "%s%s", sep, $2; sep = " " }')
    seen_lines=$(wc -l <"$out")
}
expect_codes() { # expect_codes WHAT "CODES" COMMAND...
    local what=$1 expected=$2
    shift 2
    "$@" || fail "xdotool failed for $what"
    end_batch "$what"
    [ "$batch" = "$expected" ] || fail "$what gave codes [$batch], expected [$expected]"
}
keys() { xdotool key --delay 30 "$@"; }
# report_after KEY WORD: sends KEY and puts what follows WORD in the report
# line it brings into $report.
report_after() {
    keys "$1"
    wait_for 20 came "^$2 " || fail "no $2 report after the key $1"
    report=$(tail -n +$((seen_lines + 1)) "$out" | sed -n "s/^$2 //p" | tail -n 1)
    seen_lines=$(wc -l <"$out")
}

expect_codes "typed characters" "97 90 53 32 92 124 126 44 61" xdotool type --delay 30 'aZ5 \|~,='
expect_codes "Enter, Esc, Backspace, Tab" "13 27 8 9" keys Return Escape BackSpace Tab
expect_codes "arrows, PgUp, PgDn, Insert, Delete, F1, F12" \
    "0 75 0 77 0 72 0 80 0 73 0 81 0 82 0 83 0 59 0 134" \
    keys Left Right Up Down Prior Next Insert Delete F1 F12
expect_codes "the keypad without Num Lock" "0 72 0 80 0 83 13" keys KP_Up KP_Down KP_Delete KP_Enter
expect_codes "Alt-keys, then a plain key" "0 121 0 22 0 19 0 32 0 16 0 44 97" \
    keys alt+2 alt+u alt+r alt+d alt+q alt+z a
# Keycode 108 is the right Alt key (AltGr where the layout has one).
right_alt() { xdotool keydown 108 && keys u && xdotool keyup 108; }
expect_codes "right Alt as Alt" "0 22" right_alt
expect_codes "keys that give nothing, then k" "107" keys ctrl+v ctrl+1 F10 Home End Pause k
expect_codes "Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z" "26 25 26" keys ctrl+z ctrl+y ctrl+shift+z
# The layout decides the characters, the physical key the Alt-keys. With a
# German layout the key right of T (keycode 29) types z and the key right
# of left Shift (52) y, while Alt with the first is still Alt-Y (0x15); the
# right Alt key is AltGr there, and with q it types @, with 7 {, with u an
# arrow, which has no code. The server's own keymap is put back after.
xkbcomp "$DISPLAY" "$work/keymap.xkb" 2>>"$work/xkb.log" || fail "cannot read the keymap"
setxkbmap -layout de 2>>"$work/xkb.log" || fail "cannot set a German layout"
german_keys() {
    keys 29 52 alt+29 && xdotool keydown 108 && keys 24 16 30 && xdotool keyup 108
}
expect_codes "a German layout" "122 121 0 21 64 123" german_keys
xkbcomp "$work/keymap.xkb" "$DISPLAY" 2>>"$work/xkb.log" || fail "cannot put the keymap back"
expect_codes "the keymap put back" "121 122" keys 29 52

# Autorepeat of the X server starts after 660 ms, then 25 a second: the
# server makes the repeats, so a slow probe still gets them all.
xdotool keydown Right && sleep 1.5 && xdotool keyup Right || fail "xdotool failed holding Right"
end_batch "holding Right"
echo " $batch " | grep -q ' 0 77 0 77 0 77 ' || fail "holding Right gave [$batch], no repeats"
echo "$batch" | awk '{ for (i = 1; i <= NF; i += 2) if ($i != 0 || $(i + 1) != 77) exit 1 }' ||
    fail "holding Right gave [$batch], not only 0 77 pairs"

# Shift state while an arrow is read: left Shift bit 1, right Shift bit 0.
# (Keycodes 50 and 62 are the two Shift keys; xdotool's Shift_R presses both.)
# The Shift key is held until the probe has read the arrow and the state.
with_shift() {
    xdotool keydown "$1" && keys Left && wait_for 20 came '^key 75 '
    local read=$?
    xdotool keyup "$1" && return $read
}
for case in "50 2" "62 1"; do
    set -- $case
    expect_codes "Shift $1 and Left" "0 75" with_shift "$1"
    echo "$batch_lines" | grep -qx "key 75 shift $2" ||
        fail "with Shift keycode $1 held the shift state read $(echo "$batch_lines" | grep 'key 75')"
done
expect_codes "Left alone" "0 75" keys Left
echo "$batch_lines" | grep -qx "key 75 shift 0" || fail "without Shift the shift state is not 0"

# Closing the window is Esc, as often as it is closed.
close_twice() {
    "$probe" --close "$window" && wait_for 20 came '^key 27 ' && "$probe" --close "$window"
}
expect_codes "closing the window twice" "27 27" close_twice
expect_codes "a key after the close" "110" keys n
kill -0 $probe_pid 2>/dev/null || fail "the probe ended when its window was closed"

# ---- The mouse: nothing until a click captures it, then counts of 640 for
# the picture's width, the buttons as a mask; Ctrl+F10 lets it go.
mouse_report() { # sends m; the whole report line goes into $report
    report_after m mouse
    report="mouse $report"
}
captured_title="Tessery - Ctrl+F10 releases the mouse"
# X delivers the pointer's events and the keys in the order they were made,
# so the m that asks for a report comes after every move made before it.
# Capturing discards the motion not yet handled: moves wait for the title.
xdotool mousemove --window "$window" $((window_w / 2)) $((window_h / 2))
xdotool mousemove_relative 40 0
mouse_report
[ "$report" = "mouse 0 0 buttons 0" ] || fail "before any click the mouse reported: $report"
xdotool click 1
wait_for 20 title_is "$window" "$captured_title" ||
    fail "after a click the title is '$(window_title "$window")'"
# One move, both ways at once: in relative mode SDL warps the pointer back
# after each motion, and a second move made before that warp can be lost in
# it (once in many runs).
xdotool mousemove_relative -- $((window_w / 10)) -$((window_w / 20))
mouse_report
set -- $report
[ "$1 $4 $5" = "mouse buttons 0" ] || fail "the mouse report is odd: $report"
[ "$2" -ge 62 ] && [ "$2" -le 66 ] && [ "$3" -le -30 ] && [ "$3" -ge -34 ] ||
    fail "a move of a tenth of the width right, a twentieth up gave $2,$3 (expected about 64,-32)"
for case in "1 1" "3 2" "2 4"; do
    set -- $case
    xdotool mousedown "$1"
    mouse_report
    # On a busy machine the report has once come before the press was seen
    # (button 3 read as none, the others right). While the button is still
    # held, a second report must show it; a press that is lost fails both.
    [ "$report" = "mouse 0 0 buttons $2" ] || mouse_report
    xdotool mouseup "$1"
    [ "$report" = "mouse 0 0 buttons $2" ] || fail "with button $1 held the mouse reported: $report"
done
mouse_report
[ "$report" = "mouse 0 0 buttons 0" ] || fail "with no button held the mouse reported: $report"
# Released by Ctrl+F10, and by the window losing the focus. SDL takes a
# focus change for real only when it has lasted 200 ms of its own time: the
# focus comes back once the probe has let the mouse go.
release_by_focus() {
    "$probe" --unfocus && wait_for 20 title_is "$window" Tessery && focus_window "$window"
}
for release in "keys ctrl+F10" release_by_focus; do
    $release
    wait_for 20 title_is "$window" Tessery || fail "after $release the title is '$(window_title "$window")'"
    xdotool mousemove_relative 30 30
    mouse_report
    [ "$report" = "mouse 0 0 buttons 0" ] || fail "released by $release, the mouse reported: $report"
    xdotool click 1
    wait_for 20 title_is "$window" "$captured_title" || fail "a click after $release did not capture"
done
keys ctrl+F10
wait_for 20 title_is "$window" Tessery || fail "Ctrl+F10 did not release the mouse"

# ---- Ticks of about 120 a second. The probe reads the first t between
# t0 and t1 and the second between t2 and t3 on the wall clock: the ticks
# between them are those of at least t2 - t1 and at most t3 - t0.
t0=$(clock_ms)
report_after t ticks
first=$report t1=$(clock_ms)
sleep 1
t2=$(clock_ms)
report_after t ticks
second=$report t3=$(clock_ms)
elapsed=$((second - first))
least=$(((t2 - t1) * 1193182 / 9942000 - 1))
most=$(((t3 - t0) * 1193182 / 9942000 + 1))
[ $elapsed -ge $least ] && [ $elapsed -le $most ] ||
    fail "$((t2 - t1)) to $((t3 - t0)) ms gave $elapsed ticks ($first to $second), not $least to $most"

# Polls with no key wait for the next frame: 70 of them take a second. A
# loop paced by two retrace waits a pass is not slowed by its polls: 35
# passes take a second too (a poll that waited as well would make it 1.5).
# Frames begin at fixed times, so a late wake-up does not add up; still, a
# machine that stalls may lose a frame or more, and a measure out of range
# is taken again, three times at most: a fault misses every time.
for case in "p polled" "r paced"; do
    set -- $case
    attempts=""
    for attempt in 1 2 3; do
        report_after "$1" "$2"
        attempts="$attempts $report"
        [ "$report" -ge 100 ] && [ "$report" -le 170 ] && break
        [ $attempt -lt 3 ] || fail "a second's worth of frames ($2) took$attempts ticks"
    done
done

# ---- The text screen, 640 by 400, fills the same 4:3 picture.
expect_codes "x" "120" keys x
# "Text screen" in boxes: 88 of 640 columns, 16 of 400 scan lines.
text_line_shown() {
    set -- $(lit_area "$1" | tr 'x+' '  ')
    [ $(($1 * 640)) -ge $((87 * window_w)) ] && [ $(($1 * 640)) -le $((89 * window_w)) ] &&
        [ $(($2 * 400)) -ge $((15 * window_h)) ] && [ $(($2 * 400)) -le $((17 * window_h)) ] &&
        [ "$3" -eq "$window_x" ] && [ "$4" -eq "$window_y" ]
}
screenshot_until text 10 text_line_shown ||
    fail "the text line covers $(lit_area text), expected 88/640 by 16/400 of the window at its corner"
expect_codes "g" "103" keys g

# ---- Idle: the probe spins on key polls; that must cost little.
# (A quarter of one core at most, measured again up to three times should
# something else have kept the probe busy.)
pid_cpu() { awk '{ print $14 + $15 }' "/proc/$probe_pid/stat"; }
hz=$(getconf CLK_TCK)
sleep 1.5
for attempt in 1 2 3; do
    before=$(pid_cpu)
    sleep 3
    used=$(($(pid_cpu) - before))
    note "idle CPU: $used ticks in 3 s at $hz a second"
    [ $((used * 100)) -le $((3 * hz * 25)) ] && break
    [ $attempt -lt 3 ] || fail "idle for 3 s the probe used $used of $((3 * hz)) CPU ticks"
done

# ---- The speaker: half a second of tone, a pause, then a click.
# The probe reads the w after b only once the tone is over. The click comes
# after at least 6144 samples (12 KiB) more have been written, so that the
# silence between the two cannot be missed, however late the audio thread
# runs. (The file is written through a buffer of at most 4 KiB.)
expect_codes "b" "98" keys b
audio_bytes() { stat -c %s "$audio" 2>/dev/null || echo 0; }
after_tone=$(audio_bytes)
grown() { [ "$(audio_bytes)" -ge $((after_tone + 16384)) ]; }
wait_for 20 grown || fail "the sound file stopped growing at $(audio_bytes) bytes"
expect_codes "c" "99" keys c

# Alt+Enter and F11 switch full screen on and off and give no key (what the
# switch does to the window is window_layout.sh's).
expect_codes "Alt+Enter and F11 twice" "" keys alt+Return alt+Return F11 F11

keys Escape y || fail "xdotool failed for Esc y"
wait_for 20 grep -qx bye "$out" || fail "the probe did not end on Esc y: [$(codes_since)]"
[ "$(codes_since)" = "27 121" ] || fail "Esc y gave codes [$(codes_since)]"
wait $probe_pid
status=$?
[ $status -eq 0 ] || fail "the probe ended with status $status"

[ -s "$audio" ] || fail "no sound was written"
# Runs of sound between silences: their lengths and half-wave counts.
od -An -v -td2 -w2 "$audio" | awk '
    { v = $1 }
    v != 0 && (v > 8000 || v < -8000) { loud = 1 }
    v != 0 { if (!on) { runs++; length_[runs] = 0; flips[runs] = 0 } on = 1; length_[runs]++
             if (prev != 0 && v != prev) flips[runs]++ }
    v == 0 { on = 0 }
    { prev = v }
    END { printf "%d %d", runs, loud; for (i = 1; i <= runs; i++) printf " %d:%d", length_[i], flips[i]; print "" }
' >"$work/sound.txt"
read -r runs loud first_run second_run rest <"$work/sound.txt"
[ "$runs" = 2 ] || fail "expected a tone and a click, the sound has $runs runs: $(cat "$work/sound.txt")"
[ "$loud" = 0 ] || fail "the tone is louder than a quarter of full scale"
samples=${first_run%:*} halves=${first_run#*:}
rate=44100
# 35 frames at 70 Hz; the sample rate is what SDL's disk driver was given.
# That driver writes a buffer and then sleeps for about as long as it plays,
# so on a busy machine it writes fewer samples a second than the rate: the
# bounds are wide (a click is one buffer, 512 samples).
[ $((samples * 20)) -ge $((rate * 5)) ] && [ $((samples * 10)) -le $((rate * 10)) ] ||
    fail "the tone lasted $samples samples, not about half a second"
hertz=$((halves * rate / samples / 2))
[ $hertz -ge 280 ] && [ $hertz -le 300 ] || fail "the tone is $hertz Hz, not 290"
[ "${second_run%:*}" -ge 256 ] || fail "the click lasted ${second_run%:*} samples only"

# ---- --mute: no sound device is opened at all.
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/muted.raw" \
    "$probe" --mute >"$work/muted.txt" 2>"$work/muted.log" &
muted_pid=$!
track_process $muted_pid
wait_for 20 grep -qx ready "$work/muted.txt" || fail "the muted probe did not open its window"
window=$(find_window Tessery 20)
[ -n "$window" ] || fail "no window named Tessery for the muted probe"
focus_window "$window"
xdotool key --delay 30 b Escape y
wait_for 20 grep -qx bye "$work/muted.txt" || fail "the muted probe did not end on Esc y"
wait $muted_pid
[ ! -s "$work/muted.raw" ] || fail "--mute still made sound"

# ---- The editor: tile 5 of the demo art (the propeller, four frames played
# forward at speed 3) renamed from PROPELLER to SPIN, its animation played
# for a second, made one step faster and kept with Enter; the quit saves the
# tile and writes names.h.
art="$work/art"
mkdir "$art"
"$make_demo_art" "$art" >"$work/demo-art.log" 2>&1 || fail "the demo art generator failed"
cp "$art/names.h" "$work/names-before.h"
cp "$art/tiles000.art" "$work/tiles000-before.art"
open_editor "$art" "$work/editor-stdout.txt" "$work/editor.log"
editor_pid=$pid
wait_for 30 grep -qE -- '-{78}' "$work/editor-stdout.txt" || fail "the editor showed no notice"
screenshot notice
xdotool key space
settled_screen tile0 notice 30 || fail "the edit screen did not settle after the notice"
xdotool type --delay 30 g5 && xdotool key Return
settled_screen tile5 tile0 30 || fail "the screen did not settle on tile 5"
xdotool key n && xdotool key --delay 30 $(printf 'BackSpace %.0s' 1 2 3 4 5 6 7 8 9) &&
    xdotool type --delay 30 SPIN && xdotool key Return
settled_screen named tile5 30 || fail "the screen did not settle after naming the tile"

# The preview: the picture changes while it plays, and the editor waits
# for the display between its passes instead of spinning. Nearly all it
# costs is the window's renderer painting the 15 changes a second, in
# software under Xvfb (a third of a core or so; the preview's own passes
# take a few hundredths); a loop that spun would take a whole core besides.
# Measured again up to three times, as for the idle window.
editor_cpu() { awk '{ print $14 + $15 }' "/proc/$editor_pid/stat"; }
xdotool key a
screenshot_until playing 10 pictures_differ named || fail "the preview did not start"
frames=""
for shot in 1 2 3 4 5; do
    screenshot "frame$shot"
    frames="$frames $(md5sum <"$work/frame$shot.png" | cut -c1-32)"
    sleep 0.2
done
[ "$(echo $frames | tr ' ' '\n' | sort -u | wc -l)" -ge 2 ] ||
    fail "the preview showed the same picture for a second"
for attempt in 1 2 3; do
    before=$(editor_cpu)
    sleep 2
    used=$(($(editor_cpu) - before))
    note "preview CPU: $used ticks in 2 s at $hz a second"
    [ $((used * 100)) -le $((2 * hz * 75)) ] && break
    [ $attempt -lt 3 ] || fail "playing the preview for 2 s the editor used $used of $((2 * hz)) CPU ticks"
done
xdotool type --delay 30 + && xdotool key Return
settled_screen previewed frame5 30 || fail "the screen did not settle after the preview"
kill -0 $editor_pid 2>/dev/null || fail "the editor ended during the preview"

# Esc, y to quit, y to save the tile (the speed marked it changed).
xdotool key Escape
sleep 0.5
xdotool key y
sleep 0.5
xdotool key y
wait_for 30 eval "! kill -0 $editor_pid 2>/dev/null" || fail "the editor did not end after Esc y y"
wait $editor_pid
status=$?
[ $status -eq 0 ] || fail "the editor ended with status $status"
sed 's/^#define PROPELLER 5\r$/#define SPIN 5\r/' "$work/names-before.h" >"$work/names-expected.h"
cmp "$work/names-expected.h" "$art/names.h" ||
    fail "names.h is not the demo's with tile 5 named SPIN: $(diff "$work/names-expected.h" "$art/names.h" | head -5)"
# Tile 5's attribute word is at 16 + 4 * 256 + 4 * 5 in tiles000.art (tiles
# 0 to 255); its speed, in the top byte, went from 3 to 2. Nothing else
# changed but the tile count word (bytes 5 to 8 counted from 1), which counts
# only the archives loaded in this run.
changes=$(cmp -l "$work/tiles000-before.art" "$art/tiles000.art" |
    awk '$1 < 5 || $1 > 8 { print $1, $2, $3 }')
[ "$changes" = "1064 3 2" ] ||
    fail "tiles000.art changed other than tile 5's speed: $(echo "$changes" | head -5)"

note "passed"
