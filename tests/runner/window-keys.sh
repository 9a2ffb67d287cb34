#!/bin/sh
# Runs DemoIP in the runner's window for 4 s from the folder $1 (made afresh) and, once
# the window shows, presses F12 (a picture of the window, playdock-1.png in $1) and F5 (a
# relaunch by hand). The runner's output goes to $1/out. Run under an X server (xvfb-run).
set -e
rm -rf "$1" && mkdir -p "$1" && cd "$1"
$PLAYDOCK_TARGET_RUN "$PLAYDOCK" run --window --zoom 0.5 --seconds 4 >out 2>&1 &
runner=$!
window=$(xdotool search --sync --onlyvisible --name '^playdock$' | head -1)
sleep 1
xdotool key --window "$window" F12
sleep 0.5
xdotool key --window "$window" F5
wait "$runner"
