#!/usr/bin/env bash
# The start of the desktop runner as a process: `playdock --help` against /bin/true, and
# `playdock run --seconds 0` (the launch of DemoIP without a frame) against `--help`, each
# ratio taken inside one hyperfine run; then the main job's screenshot step (3 simulated
# seconds, the last frame saved) on its own. Three runs; the medians of each.
# Usage: bench/process_start.sh [RUNNER]   (default: build/default/tools/playdock/playdock)
set -euo pipefail
P=${1:-build/default/tools/playdock/playdock}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export PLAYDOCK_AUDIO=off
for round in 1 2 3; do
  hyperfine -N -w 20 -r 300 /bin/true "$P --help" "$P run --seconds 0" \
    --export-json "$out/start-$round.json" >/dev/null 2>"$out/log" || { cat "$out/log"; exit 1; }
  hyperfine -N -w 5 -r 40 "$P run --seconds 3 --screenshot $out/shot.png" \
    --export-json "$out/shot-$round.json" >/dev/null 2>"$out/log" || { cat "$out/log"; exit 1; }
done
python3 - "$out" <<'PY'
import json, sys
folder = sys.argv[1]
print(f"{'round':>5} {'true ms':>8} {'--help ms':>9} {'run 0 ms':>9} {'help/true':>9} {'run/help':>8} {'shot ms':>8}")
for round in (1, 2, 3):
    start = [r["median"] * 1000 for r in json.load(open(f"{folder}/start-{round}.json"))["results"]]
    shot = json.load(open(f"{folder}/shot-{round}.json"))["results"][0]["median"] * 1000
    print(f"{round:>5} {start[0]:8.3f} {start[1]:9.3f} {start[2]:9.3f} "
          f"{start[1] / start[0]:9.2f} {start[2] / start[1]:8.2f} {shot:8.1f}")
PY
