#!/bin/sh
# `playdock run --watch` on a copy of DemoIP in a workspace of its own ($1, made afresh):
# a scene description saved broken fails the relaunch with the reader's reason and keeps
# the runner going; saved whole again, the game relaunches and draws. Each step waits up
# to 10 s for its line on the runner's stderr.
set -e
work=$1
rm -rf "$work" && mkdir -p "$work/src"
ln -s "$PLAYDOCK_RESOURCES" "$work/res"
cp -r "$PLAYDOCK_EXAMPLES/DemoIP" "$work/DemoIP"
description=$work/DemoIP/res/MainScene.json
cp "$description" "$work/good.json"
PLAYDOCK_WORKSPACE=$work PLAYDOCK_AUDIO=off $PLAYDOCK_TARGET_RUN "$PLAYDOCK" run --watch --quiet 2>"$work/err" &
runner=$!
trap 'kill $runner 2>/dev/null || true' EXIT
# Waits until the runner's stderr holds a line, failing after 10 s.
await() {
  for _ in $(seq 100); do
    grep -qF -- "$1" "$work/err" && return 0
    sleep 0.1
  done
  echo "no line '$1' in:"; cat "$work/err"; return 1
}
await "watching the game's files"
echo '[{"__type__": "cc.SceneAsset"}, ' >"$description"
await "the relaunch failed"
await "malformed JSON"
cp "$work/good.json" "$description"
await "relaunched; first frame"
kill $runner
wait $runner || true
cat "$work/err"
