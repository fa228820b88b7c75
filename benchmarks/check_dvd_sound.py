#!/usr/bin/env python3
"""How early a DVD program stream's AC-3 sound reaches the decoder.

For every AC-3 frame of substream 0x80 the margin is its time stamp minus the clock (SCR) of the
pack that carries its last byte: below zero the frame is still arriving when it is due, and a
decoder that keeps to the clock runs out of sound. A frame's stamp is the one of the packet in
which it begins (its first frame pointer), else the frame before's plus 1536 samples.

For each file the script prints the frames, the least margin and where it falls, the frames
that are late and by how much at most, and the least margin in each ten minutes of the stream.
It exits 1 when a frame is late, a pack or packet cannot be read, or the sound's frames cannot
be followed.

Usage: benchmarks/check_dvd_sound.py <file.mpg> [more files, each checked on its own]
"""
import mmap
import sys

PACK_START = b"\x00\x00\x01\xba"
# AC-3 frame sizes in bytes at 48 kHz by frame size code / 2.
AC3_48K_BYTES = [4 * r for r in (32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320,
                                 384, 448, 512, 576, 640)]
FRAME_TICKS = 2880  # 1536 samples at 48 kHz in 90 kHz ticks
BAND_SECONDS = 600


def stamp(b):
    return ((b[0] >> 1) & 7) << 30 | b[1] << 22 | (b[2] >> 1) << 15 | b[3] << 7 | b[4] >> 1


def scr_of(pack):
    """The pack's clock in 90 kHz ticks (a fraction: the 27 MHz extension is kept)."""
    b = pack
    base = ((b[4] >> 3) & 7) << 30 | (b[4] & 3) << 28 | b[5] << 20 | ((b[6] >> 3) & 31) << 15 \
        | (b[6] & 3) << 13 | b[7] << 5 | b[8] >> 3
    ext = (b[8] & 3) << 7 | b[9] >> 1
    return base + ext / 300.0


def packets(path):
    """(pack clock, stamp or None, first frame pointer, sound bytes) of each AC-3 packet."""
    with open(path, "rb") as f:
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    at = data.find(PACK_START)
    if at < 0:
        raise ValueError("no pack")
    while at + 14 <= len(data):
        if data[at:at + 4] != PACK_START or (data[at + 4] & 0xC0) != 0x40:
            raise ValueError(f"no MPEG-2 pack at byte {at}")
        scr = scr_of(data[at:at + 10])
        at += 14 + (data[at + 13] & 7)
        while at + 6 <= len(data) and data[at:at + 3] == b"\x00\x00\x01" and data[at + 3] > 0xBA:
            length = 6 + (data[at + 4] << 8 | data[at + 5])
            if data[at + 3] == 0xBD:
                payload = at + 9 + data[at + 8]
                if payload + 4 <= at + length and data[payload] == 0x80:
                    pts = stamp(data[at + 9:at + 14]) if data[at + 7] & 0x80 else None
                    pointer = data[payload + 2] << 8 | data[payload + 3]
                    yield scr, pts, pointer, data[payload + 4:at + length]
            at += length
        if data[at:at + 4] == b"\x00\x00\x01\xb9":
            break
        if at < len(data) and data[at:at + 4] != PACK_START:
            raise ValueError(f"a packet runs past its pack at byte {at}")


def margins(path):
    """(frame stamp, margin in ticks) of every whole frame."""
    sound = bytearray()
    ends = []  # (offset after the packet's last byte, pack clock)
    stamps = {}  # frame start offset -> stamp
    for scr, pts, pointer, payload in packets(path):
        if pts is not None and 0 < pointer <= len(payload):
            stamps[len(sound) + pointer - 1] = pts
        sound += payload
        ends.append((len(sound), scr))
    found = []
    at = min(stamps) if stamps else 0
    pts = None
    packet = 0
    while at + 5 <= len(sound):
        if sound[at] != 0x0B or sound[at + 1] != 0x77 or sound[at + 4] >> 6 != 0 \
                or (sound[at + 4] & 0x3F) // 2 >= len(AC3_48K_BYTES):
            raise ValueError(f"no 48 kHz AC-3 frame at sound byte {at}")
        size = AC3_48K_BYTES[(sound[at + 4] & 0x3F) // 2]
        if at + size > len(sound):
            break
        pts = stamps.get(at, None if pts is None else pts + FRAME_TICKS)
        if pts is None:
            raise ValueError(f"no stamp for the frame at sound byte {at}")
        while ends[packet][0] < at + size:
            packet += 1
        found.append((pts, pts - ends[packet][1]))
        at += size
    return found


def report(path):
    try:
        found = margins(path)
    except (OSError, ValueError) as error:
        print(f"{path}: {error}")
        return False
    if not found:
        print(f"{path}: no AC-3 frames")
        return False
    first = found[0][0]
    least = min(found, key=lambda f: f[1])
    late = [m for _, m in found if m < 0]
    print(f"{path}: {len(found)} frames, least margin {least[1] / 90:.1f} ms at "
          f"{(least[0] - first) / 90000 / 60:.1f} min, {len(late)} late"
          + (f" (by up to {-min(late) / 90:.1f} ms)" if late else ""))
    bands = {}
    for pts, margin in found:
        band = int((pts - first) / 90000 // BAND_SECONDS)
        bands[band] = min(bands.get(band, margin), margin)
    print("  least margin by ten minutes (ms): "
          + " ".join(f"{bands[b] / 90:.1f}" for b in sorted(bands)))
    return not late


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    ok = True
    for path in sys.argv[1:]:
        ok = report(path) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
