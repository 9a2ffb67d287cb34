#!/usr/bin/env bash
# `playdock run --watch` on DemoIP: the time from saving a file of the package to the first
# frame of the relaunched game, as the runner's stderr reports it. The package is copied
# into a workspace of its own (the framework's resources linked in), its scene description
# is saved ten times (the same records, written anew), and each save waits for the
# runner's "relaunched; first frame" line. Prints every time and the median.
# Usage: bench/watch_reload.sh [RUNNER [SAVES]]
#        (defaults: build/default/tools/playdock/playdock, 10 saves)
set -euo pipefail
P=$(realpath "${1:-build/default/tools/playdock/playdock}")
SAVES=${2:-10}
examples=$(dirname "$P")/../../examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
ln -s "$(realpath "$examples/res")" "$work/res"
cp -r "$(realpath "$examples/DemoIP")" "$work/DemoIP"
PLAYDOCK_WORKSPACE=$work PLAYDOCK_AUDIO=off python3 - "$P" "$work/DemoIP/res/MainScene.json" "$SAVES" <<'PY'
import statistics, subprocess, sys, time
runner, description, saves = sys.argv[1], sys.argv[2], int(sys.argv[3])
child = subprocess.Popen([runner, "run", "--watch", "--quiet", "--log-level", "FATAL"],
                         stderr=subprocess.PIPE, text=True)
def wait_for(text):
    for line in child.stderr:
        if text in line:
            return
    raise SystemExit("the runner ended early")
wait_for("watching the game's files")
time.sleep(0.5)
records = open(description).read()
times = []
for save in range(saves):
    started = time.perf_counter()
    with open(description, "w") as out:
        out.write(records)
    wait_for("relaunched; first frame")
    times.append((time.perf_counter() - started) * 1000)
    time.sleep(0.3)
child.terminate()
child.wait()
print("save to first frame, ms:", " ".join(f"{t:.1f}" for t in times))
print(f"median {statistics.median(times):.1f} ms, worst {max(times):.1f} ms")
PY
