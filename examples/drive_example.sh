#!/bin/bash
# Runs the example program on a private X server and uses it as a person would, with
# xdotool: a colour chosen from a submenu with the mouse and the keys, saved through the
# save panel, reset with a button, opened again through the open panel, a slider dragged
# past the window's edge, the grid toggled by its shortcut, Ctrl+Q. Screenshots go to the
# folder given (default: a new temporary one); the saved file must hold the colour.
#   examples/drive_example.sh BUILD_DIR [SCREENSHOT_DIR]
set -eu
build=${1:?usage: drive_example.sh BUILD_DIR [SCREENSHOT_DIR]}
shots=${2:-$(mktemp -d /tmp/poudrelle-example-XXXXXX)}
home=$(mktemp -d /tmp/poudrelle-example-home-XXXXXX)
mkdir -p "$shots"
display=:$((50 + RANDOM % 50))
Xvfb "$display" -screen 0 1280x1024x24 -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$home"' EXIT
export DISPLAY=$display
sleep 1
HOME=$home "$build/examples/poudrelle-example" &
example=$!
sleep 2

shot() { import -window root "$shots/$1.png"; }
# A bare X server has no window manager to give a clicked window the keyboard.
focus() { xdotool search --name "^$1\$" windowfocus --sync; sleep 0.2; }

focus "Poudrelle example"
xdotool mousemove 260 160 click 1 sleep 0.4 mousemove 290 200 sleep 0.4
shot colour-submenu
xdotool key Right Down Return sleep 0.4                    # View > Colour > Green
xdotool key ctrl+s sleep 0.6
focus "Save colour"
xdotool key ctrl+a type --delay 30 "green.txt"
shot save-panel
xdotool key Return sleep 0.6
xdotool mousemove 700 380 click 1 sleep 0.4                # Reset colour: red again
focus "Poudrelle example"
xdotool key ctrl+o sleep 0.6
focus "Open colour"
xdotool key g Return sleep 0.6                             # green.txt: green again
xdotool mousemove 636 281 mousedown 1 mousemove 700 281 mousemove 900 500 mouseup 1 sleep 0.4
focus "Poudrelle example"
xdotool key ctrl+g sleep 0.4
shot done
xdotool key ctrl+q
wait $example
status=$?

saved=$(cat "$home/green.txt" 2>/dev/null || true)
echo "screenshots: $shots"
[ "$status" -eq 0 ] || { echo "the example ended with status $status"; exit 1; }
[ "$saved" = "colour 0 140 0" ] || { echo "green.txt holds \"$saved\""; exit 1; }
echo "ok"
