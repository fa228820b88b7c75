#pragma once

// Conversion into one-plane pictures (BGRA, BGR0) whose buffer someone else sized. Header-only,
// like the handles, so that a plug-in module may use it without linking the platform library.

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::ffmpeg {

/// Bytes libswscale's vector code may write past the end of a row: some converters (YUV to
/// RGB among them) write whole blocks of pixels, so a row whose width is not a multiple of the
/// block is overrun by up to a block. 16 pixels of 4 bytes were seen; this leaves room for
/// wider registers.
inline constexpr int kScaleRowSlack = 256;

/// The widest block of those converters, in bytes: a row that is a whole number of them is
/// never overrun.
inline constexpr int kScaleBlockBytes = 64;

/// Runs `context` over the whole source (`sourceHeight` rows) into `rows` rows of `rowBytes`
/// bytes at `destination`, `stride` bytes apart, and writes no byte outside those rows, whatever
/// the width. When a row is not a whole number of blocks and the rows leave less than
/// `kScaleRowSlack` bytes between them, the picture is converted into `scratch` (grown as
/// needed, kept for the next call) and copied row by row.
/// False when libswscale converts fewer rows than asked for or the arguments make no picture.
/// Thread-safety: as the context and `scratch`, which one thread uses at a time.
inline bool scalePacked(SwsContext* context, const uint8_t* const source[],
                        const int sourceStride[], int sourceHeight, uint8_t* destination,
                        int stride, int rowBytes, int rows, std::vector<uint8_t>& scratch) {
    if (!context || !destination || rowBytes < 1 || rows < 1 || stride < rowBytes) return false;
    if (rowBytes % kScaleBlockBytes == 0 || stride - rowBytes >= kScaleRowSlack) {
        // No block reaches past the row's end, or every overrun lands in the row's own
        // padding, the last row's included: the usual sizes (720, 1280, 1920 wide) convert
        // in place.
        uint8_t* const planes[4] = {destination, nullptr, nullptr, nullptr};
        const int strides[4] = {stride, 0, 0, 0};
        return sws_scale(context, source, sourceStride, 0, sourceHeight, planes, strides) == rows;
    }
    // Rows 64-byte aligned with room for a block after each, and after the last.
    const size_t padded = (size_t(rowBytes) + kScaleRowSlack + 63) / 64 * 64;
    const size_t bytes = padded * size_t(rows) + kScaleRowSlack;
    if (scratch.size() < bytes) scratch.resize(bytes);
    uint8_t* const planes[4] = {scratch.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(padded), 0, 0, 0};
    if (sws_scale(context, source, sourceStride, 0, sourceHeight, planes, strides) != rows)
        return false;
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + ptrdiff_t(y) * stride, scratch.data() + size_t(y) * padded,
                    size_t(rowBytes));
    return true;
}

} // namespace platform::ffmpeg
