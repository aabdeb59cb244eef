#!/bin/bash
# The tile browser in a real window (Xvfb, driven by xdotool): on the demo
# art the editor opens the browser with v, the cursor moves with the arrow
# keys, Space picks tile 10 and swaps it with tile 20, Enter goes back to
# editing (tile 20), Esc y quits and y at the map question on the text
# screen renumbers the maps. The files left must be those the same keys
# leave through the script front end, whose own tests check them byte for
# byte, and the archive must differ from the demo's.
#
#   window_browser.sh TESSERY_EXE MAKE_DEMO_ART_EXE [PROBE_EXE]

tessery=${1:?usage: window_browser.sh TESSERY_EXE MAKE_DEMO_ART_EXE [PROBE_EXE]}
make_demo_art=${2:?usage: window_browser.sh TESSERY_EXE MAKE_DEMO_ART_EXE [PROBE_EXE]}
. "$(dirname "$0")/xvfb_session.sh"
start_session browser
tessery=$(readlink -f "$tessery")
make_demo_art=$(readlink -f "$make_demo_art")

art="$work/art"
headless="$work/headless"
for directory in "$art" "$headless"; do
    mkdir "$directory"
    "$make_demo_art" "$directory" >"$work/demo-art.log" 2>&1 || fail "the demo art generator failed"
done
cp "$art/tiles000.art" "$work/tiles000.demo"

# The same keys through the script front end.
cat >"$work/keys.txt" <<'EOF'
Space "v" Right Left Down Space Down Space Enter Esc "y" "y"
EOF
(cd "$headless" && "$tessery" --script "$work/keys.txt" --shots "$work") \
    >"$work/headless-stdout.txt" 2>"$work/headless-stderr.log" ||
    fail "the script front end ended with status $?"

open_editor "$art" "$work/stdout.txt" "$work/stderr.log"
wait_for 30 grep -qE -- '-{78}' "$work/stdout.txt" || fail "no notice on standard output"
screenshot notice
xdotool key space
settled_screen editing notice 30 || fail "the screen did not settle on the edit screen"

# The browser: a screen unlike the edit screen (whose frame blinks, so it
# never stands still).
xdotool key v
screenshot_until browser 20 pictures_differ editing || fail "v did not open the browser"
# Keys are read in the order they were typed: right and back, down to tile
# 10, pick it, down to 20, swap, and Enter.
xdotool key --delay 60 Right Left Down space Down space Return ||
    fail "xdotool failed in the browser"
settled_screen edited browser 30 || fail "the screen did not settle on the edit screen after Enter"
kill -0 $pid 2>/dev/null || fail "the editor ended in the browser"

xdotool key Escape
sleep 0.5
xdotool key y
wait_for 30 grep -qF "Update tilenum's to *.MAP? (Y/N)" "$work/stdout.txt" ||
    fail "no map question on the text screen"
xdotool key y
wait_for 30 eval "! kill -0 $pid 2>/dev/null" || fail "the editor did not end after the map question"
wait $pid
status=$?
[ $status -eq 0 ] || fail "the editor ended with status $status"
grep -qF "MAPS UPDATED." "$work/stdout.txt" || fail "the maps were not updated"

cmp -s "$art/tiles000.art" "$work/tiles000.demo" && fail "tiles000.art is still the demo's"
for file in tiles000.art tiles001.art names.h DEMO.MAP BLOCKS.MAP; do
    cmp -s "$art/$file" "$headless/$file" ||
        fail "$file differs from what the same keys leave through the script front end"
done
note "passed"
