#pragma once

// Conversions that touch no byte outside the pictures they are given: into one-plane pictures
// (BGRA, BGR0) whose buffer someone else sized, and out of one-plane pictures (BGRA, BGR24,
// YUYV) that end where their last row ends. Header-only, like the handles, so that a plug-in
// module may use it without linking the platform library.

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
/// wider registers. It bounds the reads past a source row's end as well (32 bytes were seen).
inline constexpr int kScaleRowSlack = 256;

/// The widest block of those converters, in bytes: a row that is a whole number of them is
/// never overrun.
inline constexpr int kScaleBlockBytes = 64;

/// The widest block of pixels libswscale's input readers take at once: a source row of 2- or
/// 4-byte pixels (YUYV, BGRA) that is a whole number of them is never read past its end. Rows
/// of 3-byte pixels (BGR24) are read a few bytes past their end at any width, and so are rows
/// of any other width (a 541-pixel BGRA row by 12 bytes, a 1-pixel one by 32).
inline constexpr int kScaleBlockPixels = 16;

/// A picture of one packed plane as libswscale reads it: `height` rows of `width` pixels of
/// `bytesPerPixel` bytes, `stride` bytes apart (a stride of twice the row reads one field).
/// Nothing is known to lie after the last row's last pixel.
struct PackedSource {
    const uint8_t* pixels = nullptr;
    int stride = 0;
    int width = 0;
    int bytesPerPixel = 0;
    int height = 0;
};

/// Whether libswscale may read past the end of `source`'s rows.
inline bool readsPastRows(const PackedSource& source) {
    return !((source.bytesPerPixel == 2 || source.bytesPerPixel == 4) &&
             source.width % kScaleBlockPixels == 0);
}

/// `source` as libswscale may read it: the picture itself when its rows are a whole number of
/// blocks (720, 1280, 1920 pixels of BGRA or YUYV), else a copy in `scratch` (grown as needed,
/// kept for the next call) of the rows libswscale reads, each followed by `kScaleRowSlack` bytes
/// that repeat its last pixel (its last two of YUYV), 64-byte aligned. What is read past a row
/// is then part of the picture's edge: libswscale weighs it into a few sizes' last pixels (an
/// odd width's last chroma sample), so the result is the same wherever the source lies. (Giving
/// libswscale the last rows as a slice of their own would spare the copy, but its slices break
/// on large vertical reductions.)
/// Thread-safety: as `scratch`, which one thread uses at a time.
inline PackedSource readablePacked(const PackedSource& source, std::vector<uint8_t>& scratch) {
    if (!readsPastRows(source) || !source.pixels || source.width < 1 || source.height < 1 ||
        source.bytesPerPixel < 1)
        return source;
    const size_t rowBytes = size_t(source.width) * size_t(source.bytesPerPixel);
    const size_t stride = (rowBytes + kScaleRowSlack + 63) / 64 * 64;
    if (scratch.size() < stride * size_t(source.height))
        scratch.resize(stride * size_t(source.height));
    // The edge repeated: a pixel, or a pair of pixels where two share their chroma.
    const size_t unit = source.bytesPerPixel == 2 ? 4 : size_t(source.bytesPerPixel);
    for (int y = 0; y < source.height; ++y) {
        uint8_t* row = scratch.data() + size_t(y) * stride;
        std::memcpy(row, source.pixels + ptrdiff_t(y) * source.stride, rowBytes);
        if (unit > rowBytes) {
            std::memset(row + rowBytes, 0, stride - rowBytes);
            continue;
        }
        // One edge after the row, then what is filled doubled until the room is.
        std::memcpy(row + rowBytes, row + rowBytes - unit, unit);
        for (size_t filled = unit; rowBytes + filled < stride; filled *= 2)
            std::memcpy(row + rowBytes + filled, row + rowBytes,
                        std::min(filled, stride - rowBytes - filled));
    }
    PackedSource copy = source;
    copy.pixels = scratch.data();
    copy.stride = int(stride);
    return copy;
}

/// Runs `context` over the whole of `source` into the destination `planes` (whole pictures, as
/// `sws_scale` takes them) and reads no byte past the end of the source's last row, whatever the
/// width: the source is read as `readablePacked` gives it. Returns the rows written into the
/// destination (its height when the whole picture was converted), or a negative number when
/// the arguments make no picture or libswscale fails.
/// Thread-safety: as the context and `scratch`, which one thread uses at a time.
inline int scaleFromPacked(SwsContext* context, const PackedSource& source, uint8_t* const planes[],
                           const int strides[], std::vector<uint8_t>& scratch) {
    if (!context || !source.pixels || !planes || !strides || source.width < 1 ||
        source.height < 1 || source.bytesPerPixel < 1 || source.bytesPerPixel > 8 ||
        source.width > (INT32_MAX / 8) || source.stride < source.width * source.bytesPerPixel)
        return -1;
    const PackedSource readable = readablePacked(source, scratch);
    const uint8_t* const pixels[4] = {readable.pixels, nullptr, nullptr, nullptr};
    const int pixelStrides[4] = {readable.stride, 0, 0, 0};
    return sws_scale(context, pixels, pixelStrides, 0, readable.height, planes, strides);
}

namespace detail {

// Runs `convert(planes, strides)`, which converts the whole picture into the one-plane
// destination it is given and answers the rows written, into `rows` rows of `rowBytes` bytes at
// `destination`, `stride` bytes apart, writing no byte outside them (see `scalePacked`).
template <typename Convert>
bool convertIntoRows(Convert convert, uint8_t* destination, int stride, int rowBytes, int rows,
                     std::vector<uint8_t>& scratch) {
    if (!destination || rowBytes < 1 || rows < 1 || stride < rowBytes) return false;
    if (rowBytes % kScaleBlockBytes == 0 || stride - rowBytes >= kScaleRowSlack) {
        // No block reaches past the row's end, or every overrun lands in the row's own
        // padding, the last row's included: the usual sizes (720, 1280, 1920 wide) convert
        // in place.
        uint8_t* const planes[4] = {destination, nullptr, nullptr, nullptr};
        const int strides[4] = {stride, 0, 0, 0};
        return convert(planes, strides) == rows;
    }
    // Rows 64-byte aligned with room for a block after each, and after the last.
    const size_t padded = (size_t(rowBytes) + kScaleRowSlack + 63) / 64 * 64;
    const size_t bytes = padded * size_t(rows) + kScaleRowSlack;
    if (scratch.size() < bytes) scratch.resize(bytes);
    uint8_t* const planes[4] = {scratch.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(padded), 0, 0, 0};
    if (convert(planes, strides) != rows) return false;
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + ptrdiff_t(y) * stride, scratch.data() + size_t(y) * padded,
                    size_t(rowBytes));
    return true;
}

} // namespace detail

/// Runs `context` over the whole source (`sourceHeight` rows) into `rows` rows of `rowBytes`
/// bytes at `destination`, `stride` bytes apart, and writes no byte outside those rows, whatever
/// the width. When a row is not a whole number of blocks and the rows leave less than
/// `kScaleRowSlack` bytes between them, the picture is converted into `scratch` (grown as
/// needed, kept for the next call) and copied row by row. The source is read as libswscale
/// reads it: planes a decoder made (padded by FFmpeg) are safe to give as they are.
/// False when libswscale converts fewer rows than asked for or the arguments make no picture.
/// Thread-safety: as the context and `scratch`, which one thread uses at a time.
inline bool scalePacked(SwsContext* context, const uint8_t* const source[],
                        const int sourceStride[], int sourceHeight, uint8_t* destination,
                        int stride, int rowBytes, int rows, std::vector<uint8_t>& scratch) {
    if (!context) return false;
    return detail::convertIntoRows(
        [&](uint8_t* const planes[], const int strides[]) {
            return sws_scale(context, source, sourceStride, 0, sourceHeight, planes, strides);
        },
        destination, stride, rowBytes, rows, scratch);
}

/// As above, from a one-plane packed `source` that ends where its last row ends (a capture
/// card's YUYV buffer): it is read as `scaleFromPacked` reads it, through `sourceScratch`.
inline bool scalePacked(SwsContext* context, const PackedSource& source, uint8_t* destination,
                        int stride, int rowBytes, int rows, std::vector<uint8_t>& scratch,
                        std::vector<uint8_t>& sourceScratch) {
    if (!context) return false;
    return detail::convertIntoRows(
        [&](uint8_t* const planes[], const int strides[]) {
            return scaleFromPacked(context, source, planes, strides, sourceScratch);
        },
        destination, stride, rowBytes, rows, scratch);
}

} // namespace platform::ffmpeg
