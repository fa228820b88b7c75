#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>

namespace mediaimport {

/// Quarter turns counterclockwise (0 to 3) that make the pictures of `stream` stand as its
/// display matrix says; 0 without a matrix, or when its angle lies more than a degree from a
/// multiple of 90 (mirroring is not undone).
int uprightQuarterTurns(const AVStream* stream);

/// Copies `width` x `height` 32-bit pixels from `source` into `target`, turned `quarterTurns`
/// times counterclockwise (taken modulo 4): `target` holds height x width pixels for an odd
/// count, width x height for an even one. The two must not overlap.
void turnPixels(const uint8_t* source, int sourceStride, int width, int height, int quarterTurns,
                uint8_t* target, int targetStride);

} // namespace mediaimport
