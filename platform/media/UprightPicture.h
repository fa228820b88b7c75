#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>

namespace mediaimport {

/// How the stored pictures of a stream are made to stand as they are shown: first mirrored left
/// to right when `mirrored` (a front camera's picture), then turned `quarterTurns` (0 to 3)
/// times counterclockwise.
struct Orientation {
    int quarterTurns = 0;
    bool mirrored = false;
    bool operator==(const Orientation&) const = default;
};

/// The orientation a display matrix (nine 32-bit words, as FFmpeg keeps it) asks for. A matrix
/// whose determinant is negative mirrors: it is read as a mirror left to right followed by the
/// turn of what remains (the matrix [-1 0; 0 1] mirrors and turns nothing). None when the angle
/// lies more than a degree from a multiple of 90, or the matrix makes no picture.
Orientation orientationOf(const int32_t matrix[9]);

/// The orientation `stream`'s display matrix asks for; none without a matrix.
Orientation uprightOrientation(const AVStream* stream);

/// Copies `width` x `height` 32-bit pixels from `source` into `target`, mirrored left to right
/// when `mirrored`, then turned `quarterTurns` times counterclockwise (taken modulo 4): `target`
/// holds height x width pixels for an odd count, width x height for an even one. The two must
/// not overlap.
void turnPixels(const uint8_t* source, int sourceStride, int width, int height, int quarterTurns,
                bool mirrored, uint8_t* target, int targetStride);

} // namespace mediaimport
