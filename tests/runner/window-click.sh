#!/bin/sh
# Runs DemoIP in the runner's window at half size for 5 s and, once the window shows,
# clicks its start button (927,415 in frame pixels) with a real X pointer event. The
# runner's output goes to $1; $PLAYDOCK_WINDOW_OPTIONS adds options to the run. Run under
# an X server (xvfb-run).
set -e
$PLAYDOCK_TARGET_RUN "$PLAYDOCK" run --window --zoom 0.5 $PLAYDOCK_WINDOW_OPTIONS --seconds 5 >"$1" 2>&1 &
runner=$!
window=$(xdotool search --sync --onlyvisible --name '^playdock$' | head -1)
sleep 1
xdotool mousemove --window "$window" 463 207 click 1
wait "$runner"
