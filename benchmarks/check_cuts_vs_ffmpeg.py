#!/usr/bin/env python3
"""Compares the "MPEG" module's VCD, SVCD and DVD with ffmpeg's own targets on cuts from a flat
colour to a very detailed moving picture, the hardest thing a disc's rate control meets.

Each cut is a DV clip made here (PAL 720 x 576 at 25 fps, NTSC 720 x 480 at 29.97): three
seconds of a flat colour, then twelve of a detailed moving picture of one kind: "noise"
(ffmpeg's testsrc2 under strong moving noise), "grain" (random colour at every pixel), "blocks"
(random colour in blocks of 2 x 2 pixels), "lumablocks" (the same in grey), "mandelbrot" (a zoom
into the set), "cells" (a cellular automaton), with a tone. Each is exported by Clipstead
(bench_timeline: the clip on a timeline of its TV standard, through the export module, as a
user's render goes) and by ffmpeg with -target pal-vcd, ntsc-vcd, pal-svcd, ntsc-svcd, pal-dvd
or ntsc-dvd, in one run. Clipstead's DVD gets ffmpeg's target rates (9 Mbit/s at most, 6 on
average); its sound stays its own (AC-3 at 192 kbit/s, ffmpeg's target 448 kbit/s). For each
cut and disc the script prints each side's warnings of the program-stream muxer that a packet
cannot reach the decoder's buffer by its time ("buffer underflow st=...", not the encoder's own
"rc buffer underflow") and the video bytes each wrote. It exits 1 when Clipstead warns more
often than ffmpeg on any of them. It takes some five minutes.

Usage: benchmarks/check_cuts_vs_ffmpeg.py [build folder, default build/default] [kinds, comma
separated, default all]
"""
import os
import subprocess
import sys
import tempfile

# A detailed moving picture by kind, as a lavfi graph at WxH and rate R.
DETAIL = {
    "noise": "testsrc2=size={w}x{h}:rate={r},noise=alls=60:allf=t+u",
    "grain": "nullsrc=size={w}x{h}:rate={r},geq=lum='random(1)*255':cb='random(2)*255':"
             "cr='random(3)*255'",
    "blocks": "nullsrc=size={hw}x{hh}:rate={r},geq=lum='random(1)*255':cb='random(2)*255':"
              "cr='random(3)*255',scale={w}:{h}:flags=neighbor",
    "lumablocks": "nullsrc=size={hw}x{hh}:rate={r},geq=lum='random(1)*255':cb=128:cr=128,"
                  "scale={w}:{h}:flags=neighbor",
    "mandelbrot": "mandelbrot=size={w}x{h}:rate={r}",
    "cells": "cellauto=size={w}x{h}:rate={r}:rule=18:random_fill_ratio=0.5,format=yuv420p",
}
# Size, rate, bench_timeline's timeline and DV's sampling, by TV standard.
STANDARDS = {"pal": (720, 576, "25", "clips", "yuv420p"),
             "ntsc": (720, 480, "30000/1001", "ntsc-clips", "yuv411p")}
FLAT_SECONDS, DETAIL_SECONDS = 3, 12


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def make_clip(path, kind, standard):
    w, h, r, _, sampling = STANDARDS[standard]
    detail = DETAIL[kind].format(w=w, h=h, hw=w // 2, hh=h // 2, r=r)
    graph = (f"color=c=0x3366aa:size={w}x{h}:rate={r}:duration={FLAT_SECONDS},format=yuv420p[a];"
             f"{detail},trim=duration={DETAIL_SECONDS},format=yuv420p[b];"
             f"[a][b]concat=n=2:v=1:a=0,format={sampling}[v]")
    tone = f"sine=frequency=440:sample_rate=48000:duration={FLAT_SECONDS + DETAIL_SECONDS}"
    done = run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", tone, "-filter_complex", graph,
                "-map", "[v]", "-map", "0:a", "-c:v", "dvvideo", "-c:a", "pcm_s16le", "-ac", "2",
                path])
    if done.returncode != 0:
        sys.exit(f"the clip {kind} ({standard}) cannot be made: {done.stderr}")


def video_bytes(path):
    out = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size",
               "-of", "csv=p=0", path]).stdout
    return sum(int(line) for line in out.split() if line.strip().isdigit())


def ours(bench, clip, standard, disc, out, work):
    kind = STANDARDS[standard][3]
    frames = round((FLAT_SECONDS + DETAIL_SECONDS) * (25 if standard == "pal" else 30000 / 1001))
    env = dict(os.environ, XDG_CONFIG_HOME=work + "/config", XDG_CACHE_HOME=work + "/cache")
    command = [bench, kind, "1", str(frames), clip, disc, out]
    if disc == "dvd":
        command += ["9000000"]
    done = run(command, env=env)
    if done.returncode != 0:
        sys.exit(f"Clipstead's export failed: {done.stderr[-2000:]}")
    return done.stderr.count("buffer underflow st=")


def ffmpegs(clip, standard, disc, out):
    done = run(["ffmpeg", "-y", "-i", clip, "-target", f"{standard}-{disc}", out])
    if done.returncode != 0:
        sys.exit(f"ffmpeg's export failed: {done.stderr[-2000:]}")
    return done.stderr.count("buffer underflow st=")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "default")
    kinds = sys.argv[2].split(",") if len(sys.argv) > 2 else list(DETAIL)
    bench = os.path.join(build, "bin", "bench_timeline")
    if not os.access(bench, os.X_OK):
        sys.exit(f"build first: {bench} is missing")
    worse = []
    with tempfile.TemporaryDirectory() as work:
        print(f"{'cut':<18} {'disc':<5} {'warnings: ours':>15} {'ffmpeg':>7} "
              f"{'video MB: ours':>15} {'ffmpeg':>7}")
        for kind in kinds:
            for standard in STANDARDS:
                clip = f"{work}/{kind}-{standard}.avi"
                make_clip(clip, kind, standard)
                for disc in ("vcd", "svcd", "dvd"):
                    a, b = f"{work}/ours.mpg", f"{work}/ffmpeg.mpg"
                    mine, theirs = ours(bench, clip, standard, disc, a, work), \
                        ffmpegs(clip, standard, disc, b)
                    print(f"{kind + ' ' + standard:<18} {disc:<5} {mine:>15} {theirs:>7} "
                          f"{video_bytes(a) / 1e6:>15.2f} {video_bytes(b) / 1e6:>7.2f}",
                          flush=True)
                    if mine > theirs:
                        worse.append(f"{kind} {standard} {disc}")
                os.remove(clip)
    if worse:
        print("Clipstead warns more often than ffmpeg on: " + ", ".join(worse))
    sys.exit(1 if worse else 0)


if __name__ == "__main__":
    main()
