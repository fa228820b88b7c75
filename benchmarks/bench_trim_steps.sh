#!/usr/bin/env bash
# The trimmer's frame steps beside ffmpeg's exact seek, on a telephone-like clip (10 s of
# 1920 x 1080 H.264 at 29.97 with one key frame in 8 s and two B-frames): a step forward and a
# step back at 7.1 s through the program's media import module, as the trimmer's view renders
# them, and one whole ffmpeg process that seeks exactly to 7.1 s and writes that frame at the
# view's size. The cases run interleaved (Google Benchmark's random interleaving), ROUNDS
# repetitions (7 unless given); the medians and their ratios (ours / ffmpeg's) are printed.
# Our steps are timed inside a running process (a click's work), ffmpeg's seek as a whole
# process, start-up included, as a user would run it.
# Usage: benchmarks/bench_trim_steps.sh [build folder, default build/default] [rounds]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
rounds=${2:-7}
bench=$build/bin/bench_trim_steps
[ -x "$bench" ] || { echo "build first: $bench is missing (target bench_trim_steps)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing: run scripts/setup" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache BENCH_TRIM_MEDIA=$work
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (shared with other work)"
"$bench" --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$work/steps.json" --benchmark_out_format=json >/dev/null
python3 - "$work/steps.json" <<'PY'
import json, statistics, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "iteration":
        runs.setdefault(b["run_name"], []).append(b["real_time"])
def line(name):
    times = runs[name]
    return statistics.median(times), min(times), max(times)
ffmpeg = line("BM_FfmpegExactSeek/manual_time")
print(f"  {'case':28} {'median ms':>10} {'range ms':>18} {'ours / ffmpeg':>14}")
for name, label in [("BM_TrimStepForward", "step forward"), ("BM_TrimStepBack", "step back"),
                    ("BM_FfmpegExactSeek/manual_time", "ffmpeg -ss 7.1 exact seek")]:
    m, lo, hi = line(name)
    ratio = "-" if name.startswith("BM_Ffmpeg") else f"{m / ffmpeg[0]:.3f}x"
    print(f"  {label:28} {m:10.1f} {lo:8.1f}-{hi:<8.1f} {ratio:>14}")
print(f"  {len(runs['BM_TrimStepBack'])} rounds each, interleaved")
PY
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (shared with other work)"
