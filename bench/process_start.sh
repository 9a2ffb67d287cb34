#!/usr/bin/env bash
# The start of the desktop runner as a process, in CPU time: `playdock --help` against
# /bin/true, and `playdock run --seconds 0` (the launch of DemoIP, no frame drawn) against
# its floor, the CPU time of --help plus that of drawing DemoIP's first frame alone
# (in-process and warm: launch_bench's BM_DrawFirstFrameOfDemoIP). Each process's CPU
# time is its task-clock under `perf stat` where perf works, else its own rusage (user plus
# system time); page faults are counted the same way. Each round runs every command RUNS
# times, interleaved, and takes the medians; the table shows each round and the medians of
# the rounds' ratios.
# Usage: bench/process_start.sh [RUNNER [RUNS [ROUNDS [LAUNCH_BENCH]]]]
#   (defaults: build/default/tools/playdock/playdock, 50, 3, build/default/bench/launch_bench)
set -euo pipefail
P=${1:-build/default/tools/playdock/playdock}
RUNS=${2:-50}
ROUNDS=${3:-3}
BENCH=${4:-build/default/bench/launch_bench}
export PLAYDOCK_AUDIO=off
python3 - "$P" "$RUNS" "$ROUNDS" "$BENCH" <<'PY'
import json, os, statistics, subprocess, sys, tempfile

runner, runs, rounds, bench = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
commands = {"true": ["/bin/true"], "help": [runner, "--help"], "run0": [runner, "run", "--seconds", "0"]}

def perf_works():
    try:
        done = subprocess.run(["perf", "stat", "-x,", "-e", "task-clock", "--", "/bin/true"],
                              capture_output=True, text=True)
        return done.returncode == 0 and "task-clock" in done.stderr
    except OSError:
        return False

use_perf = perf_works()

def measure(command):
    """The CPU milliseconds and page faults of one run of the command."""
    if use_perf:
        with tempfile.NamedTemporaryFile("r", suffix=".csv") as out:
            subprocess.run(["perf", "stat", "-x,", "-e", "task-clock,page-faults", "-o", out.name,
                            "--"] + command, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
            values = {}
            for line in out.read().splitlines():
                fields = line.split(",")
                if len(fields) > 2 and fields[2] in ("task-clock", "page-faults"):
                    values[fields[2]] = float(fields[0])
            return values["task-clock"], values["page-faults"]
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(f"{' '.join(command)} failed")
    return (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_minflt + usage.ru_majflt

def draw_ms():
    """The CPU milliseconds of drawing DemoIP's first frame once, warm."""
    done = subprocess.run([bench, "--benchmark_filter=BM_DrawFirstFrameOfDemoIP$",
                           "--benchmark_format=json"] +
                          (["--benchmark_min_time=0.0001"] if runs < 5 else []),
                          capture_output=True, text=True, check=True)
    result = json.loads(done.stdout)["benchmarks"][0]
    if result.get("error_occurred"):
        sys.exit("BM_DrawFirstFrameOfDemoIP: " + result.get("error_message", "failed"))
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[result["time_unit"]]
    return result["cpu_time"] * scale

print(f"CPU time from {'perf stat task-clock' if use_perf else 'rusage'}; "
      f"{runs} runs per command and round")
print(f"{'round':>5} {'true ms':>8} {'help ms':>8} {'run0 ms':>8} {'draw ms':>8} {'floor ms':>8} "
      f"{'help/true':>9} {'run0/floor':>10} {'faults help':>11} {'faults run0':>11}")
help_ratios, run_ratios = [], []
for round in range(1, rounds + 1):
    samples = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            samples[name].append(measure(command))
    cpu = {name: statistics.median(s[0] for s in values) for name, values in samples.items()}
    faults = {name: statistics.median(s[1] for s in values) for name, values in samples.items()}
    draw = draw_ms()
    floor = cpu["help"] + draw
    help_ratios.append(cpu["help"] / cpu["true"])
    run_ratios.append(cpu["run0"] / floor)
    print(f"{round:>5} {cpu['true']:8.3f} {cpu['help']:8.3f} {cpu['run0']:8.3f} {draw:8.3f} "
          f"{floor:8.3f} {help_ratios[-1]:9.2f} {run_ratios[-1]:10.2f} {faults['help']:11.0f} "
          f"{faults['run0']:11.0f}")
print(f"median  --help / /bin/true {statistics.median(help_ratios):.2f}   "
      f"run --seconds 0 / floor {statistics.median(run_ratios):.2f}")
PY
