#!/usr/bin/env bash
# Long DVDs as the programs that read them take them: a timeline of MINUTES minutes (80 unless
# given) of a detailed moving PAL DV clip with a tone, exported by bench_timeline to "MPEG-II DVD"
# (6 Mbit/s average, 8 at most) twice: as one file, and cut into files of 2,000,000 KB (so that
# the second starts past 36 minutes, as a 4 GB cut of a two-hour DVD does). For every file it
# prints the export's muxer warnings, the sound's margins (benchmarks/check_dvd_sound.py: every
# AC-3 frame's last byte in a pack whose clock is before its stamp), what dvdauthor says of the
# file, or of the cut files as one title, and what `ffmpeg -v error` says decoding it. It exits 1
# when any of them finds a fault. It takes some fifteen minutes on eight cores and 8 GB of disk.
# Usage: benchmarks/check_long_dvd.sh [build folder, default build/default] [minutes]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
minutes=${2:-80}
bench=$build/bin/bench_timeline
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
for tool in ffmpeg dvdauthor python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache VIDEO_FORMAT=PAL
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=720x576:rate=25:duration=10" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=10" \
  -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ar 48000 -ac 2 "$work/clip.avi"
clips=$((minutes * 6))
failed=0

# export NAME SPLIT_KB: the timeline to $work/NAME.mpg (and NAME02.mpg, ... when cut)
export_dvd() {
  local name=$1 split=$2 log=$work/$1.log
  local start=$EPOCHREALTIME
  "$bench" clips "$clips" 250 "$work/clip.avi" dvd "$work/$name.mpg" 8000000 "$split" 2>"$log" ||
    { echo "$name: the export failed: $(tail -2 "$log")"; failed=1; return; }
  echo "$name: exported $minutes minutes in $(awk -v a="$start" -v b="$EPOCHREALTIME" \
    'BEGIN { printf "%.0f", b - a }') s, $(grep -c 'buffer underflow st=' "$log" || true)" \
    "muxer underflow warnings, $(grep -ci 'warn' "$log" || true) other warnings"
  grep -q 'buffer underflow st=' "$log" && failed=1
  return 0
}

# check FILE...: the sound's margins and decoding of each file, dvdauthor on all as one title
check() {
  local file said
  for file in "$@"; do
    python3 "$root/benchmarks/check_dvd_sound.py" "$file" || failed=1
    said=$(ffmpeg -v error -i "$file" -f null - 2>&1 | head -5)
    echo "  ffmpeg -v error: ${said:-nothing}"
    [ -z "$said" ] || failed=1
  done
  rm -rf "$work/disc"
  said=$(dvdauthor -o "$work/disc" -t "$@" 2>&1 | grep -E 'WARN|ERR|rror' | head -5 || true)
  echo "  dvdauthor: ${said:-no warning or error}"
  [ -z "$said" ] || failed=1
  rm -rf "$work/disc"
}

export_dvd single 3784704
check "$work/single.mpg"
rm -f "$work"/single*.mpg
export_dvd cut 2000000
check "$work"/cut*.mpg
exit $failed
