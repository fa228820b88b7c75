#!/usr/bin/env bash
# Two builds of Clipstead side by side on the same exports: this one's (or the first build
# folder given) and another's (a second build folder, say of an older commit in a worktree of its
# own). Each exports the anchor timeline (see bench_export_vs_melt.sh) to DVD (6 Mbit/s average,
# 8 at most), S-VCD and VCD with its own bench_timeline and modules, whole processes (start-up
# included), the cases interleaved, ROUNDS rounds (5 unless given), on the cores given to taskset
# (all unless CORES is set, as "0-1"). KINDS names other exports of bench_timeline ("dv avi-dv dvd
# svcd vcd": DV with its native frames passed through, DV AVI with every frame encoded, and the
# three MPEG profiles). Prints each case's median and range, peak memory, CPU time
# and the other build's time over this one's (below 1: the other is faster).
# Usage: benchmarks/bench_export_builds.sh <other build folder> [this build folder] [rounds]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
other=${1:?usage: bench_export_builds.sh <other build folder> [this build folder] [rounds]}
. "$root/benchmarks/sidebyside.sh"
sbs_init "${2:-}" "${3:-5}"
theirs=$other/bin/bench_timeline
[ -x "$theirs" ] || { echo "build the other first: $theirs is missing" >&2; exit 1; }
sbs_dv_clip A testsrc2 440 10
sbs_dv_clip B smptebars 880 10
A=$work/A.avi B=$work/B.avi
cores=${CORES:-0-$(($(nproc) - 1))}

# Each build keeps a state folder of its own: the engine's module list names its own modules.
mkdir -p "$work/this" "$work/other"
kinds=${KINDS:-dvd svcd vcd}
for disc in $kinds; do
  for side in this other; do
    program=$ours
    [ "$side" = other ] && program=$theirs
    sbs_case "${side}_$disc" env XDG_CONFIG_HOME="$work/$side" XDG_CACHE_HOME="$work/$side" \
      taskset -c "$cores" "$program" anchor "$A" "$B" "$disc" "$work/${side}_$disc.$(
        case $disc in dv) echo ovl ;; avi-dv) echo avi ;; *) echo mpg ;; esac)"
  done
done

sbs_machine
sbs_run "$rounds"
for disc in $kinds; do
  sbs_compare "$disc export of the anchor timeline, cores $cores (other / this < 1: other faster)" \
    "this_$disc" "other_$disc"
done
sbs_machine
