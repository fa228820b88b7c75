#!/usr/bin/env bash
# Valgrind's memcheck over the picture paths at odd sizes: the scaler and the conversions over
# sources and destinations that end with their last row (the guarded-page tables), clips read
# turned and mirrored, the import module's frames, the file preview's source and window, and
# previews and exports of timelines of odd-size, turned and mirrored clips (made by ffmpeg: 541 x
# 301 in 4:4:4, 1 x 1, a phone clip with "rotate=90", a front camera's mirrored one, 16:9 DV) to
# DV and DVD.
# Each run's counts of invalid reads and writes and of uninitialised bytes reaching a system call
# are printed; the script fails when one is not 0. (Reports of conditional jumps in code made at
# run time, PCRE2's compiled expressions, are none of ours: QT_ENABLE_REGEXP_JIT=0 avoids them.)
#
# Valgrind stops at start-up on some processors on libhwy's timer instruction (rdtscp, loaded by
# FFmpeg through libjxl): a small library defining hwy::platform::TimerResolution() (symbol
# version HWY_0) is built and preloaded. The same preload runs the whole program:
#   LD_PRELOAD=<work>/libhwytimer.so xvfb-run -a valgrind build/default/bin/clipstead project.zrs
# Usage: benchmarks/check_valgrind.sh [build folder] (about 20 minutes on four cores)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
command -v valgrind >/dev/null || { echo "valgrind is missing (apt-get install valgrind)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing: run scripts/setup" >&2; exit 1; }
for program in tests/test_platform_scaler tests/test_platform_media bin/bench_timeline; do
  [ -x "$build/$program" ] || { echo "build first: $build/$program is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache QT_ENABLE_REGEXP_JIT=0
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$work/out"

# The stand-in for libhwy's timer.
cat >"$work/hwytimer.cpp" <<'EOF'
#include <cstdint>
namespace hwy::platform {
// libhwy's reads the time stamp counter with rdtscp, which valgrind may not know.
uint64_t TimerResolution() { return 1; }
} // namespace hwy::platform
EOF
printf 'HWY_0 { global: _ZN3hwy8platform15TimerResolutionEv; local: *; };\n' >"$work/hwy.map"
c++ -shared -fPIC -O2 -o "$work/libhwytimer.so" "$work/hwytimer.cpp" \
  -Wl,--version-script="$work/hwy.map"

# The clips: odd sizes, turned and mirrored (the mirror written into the MP4's track header),
# 16:9 DV.
clip() { ffmpeg -nostdin -v error -y "$@"; }
clip -f lavfi -i mandelbrot=size=541x301:rate=25 -t 2 -c:v libx264 -preset ultrafast \
  -pix_fmt yuv444p "$work/odd.mp4"
clip -f lavfi -i testsrc=size=1x1:rate=25:d=2 -c:v rawvideo -pix_fmt yuv420p -f nut "$work/tiny.nut"
clip -f lavfi -i testsrc2=size=1080x720:rate=25:d=2 -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p "$work/land.mp4"
clip -i "$work/land.mp4" -c copy -metadata:s:v:0 rotate=90 "$work/rot90.mp4"
clip -i "$work/odd.mp4" -c copy -metadata:s:v:0 rotate=270 "$work/oddrot.mp4"
clip -f lavfi -i testsrc=size=720x576:rate=25:d=2 -c:v dvvideo -pix_fmt yuv420p -aspect 16:9 \
  -f avi "$work/wide_dv.avi"
# IN OUT a b c d: a copy with the 2 x 2 part of the track header's display matrix set.
python3 - "$work/land.mp4" "$work/mirror.mp4" -1 0 0 1 <<'EOF'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(b'tkhd')
matrix = at + (56 if data[at + 4] == 1 else 44)
words = list(struct.unpack('>9i', data[matrix:matrix + 36]))
words[0], words[1], words[3], words[4] = (int(v) << 16 for v in sys.argv[3:7])
data[matrix:matrix + 36] = struct.pack('>9i', *words)
open(sys.argv[2], 'wb').write(data)
EOF

failed=0
# run NAME COMMAND...: the command under memcheck, its errors counted.
run() {
  local name=$1 log=$work/$1.log invalid syscall jumps
  shift
  echo "== $name" >&2
  LD_PRELOAD=$work/libhwytimer.so valgrind --error-limit=no --num-callers=30 \
    --log-file="$log" "$@" >"$work/$name.out" 2>&1 || { echo "   exited $?" >&2; failed=1; }
  invalid=$(grep -cE '^==[0-9]+== Invalid (read|write)' "$log" || true)
  syscall=$(grep -cE '^==[0-9]+== Syscall param .* uninitialised' "$log" || true)
  jumps=$(grep -cE '^==[0-9]+== (Conditional jump|Use of uninitialised)' "$log" || true)
  printf '%-28s invalid reads/writes %s, uninitialised bytes into system calls %s, uses of uninitialised values %s\n' \
    "$name" "$invalid" "$syscall" "$jumps"
  if [ "$invalid" != 0 ] || [ "$syscall" != 0 ]; then
    grep -m1 -A25 -E '^==[0-9]+== (Invalid|Syscall param)' "$log" >&2
    failed=1
  fi
}

tests=$build/tests
run scaler "$tests/test_platform_scaler" --gtest_filter='SRScaler.*'
run packed_scale "$tests/test_platform_ffmpeg" --gtest_filter='PackedScale.*'
run upright "$tests/test_platform_media"
run import_frames "$tests/test_plugins_import" \
  --gtest_filter='MediaImportFrameSize.*:PictureShapeTest.*'
run file_source "$tests/test_platform_playback" --gtest_filter='FileSourceOpen.*'
run file_preview "$tests/test_capture" --gtest_filter='FilePreview.ClipsPlayUprightWholeAndInTheirShape'
run dv_shape "$tests/test_engine_export" \
  --gtest_filter='ZRExportRealModules.DvPassesThroughOnlyIntoAProjectOfItsShape'
# Timelines of one kind of clip each, exported and rendered as the edit preview renders them:
# every frame scaled from the module's buffer.
for name in odd tiny rot90 oddrot mirror; do
  source=$(ls "$work/$name".*)
  run "export_${name}_dv" "$build/bin/bench_timeline" clips 2 25 "$source" dv "$work/out/$name.ovl"
  run "export_${name}_dvd" "$build/bin/bench_timeline" clips 2 25 "$source" dvd "$work/out/$name.mpg"
  run "preview_${name}" "$build/bin/bench_timeline" clips 2 25 "$source" preview
done
run export_wide_dv_dv "$build/bin/bench_timeline" clips 2 25 "$work/wide_dv.avi" dv \
  "$work/out/wide.ovl"
exit "$failed"
