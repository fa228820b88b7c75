#include "platform/media/UprightPicture.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace mediaimport {

namespace {

// Pixels are turned in square tiles so that the column-wise side of the copy stays in cache.
constexpr int kTile = 32;

uint32_t load(const uint8_t* row, int x) {
    uint32_t value;
    std::memcpy(&value, row + ptrdiff_t(x) * 4, 4);
    return value;
}

void store(uint8_t* row, int x, uint32_t value) {
    std::memcpy(row + ptrdiff_t(x) * 4, &value, 4);
}

} // namespace

Orientation orientationOf(const int32_t matrix[9]) {
    if (!matrix) return {};
    int32_t values[9];
    std::memcpy(values, matrix, sizeof(values));
    // The first row is where the stored picture's x axis goes. A mirror left to right before
    // the turn flips it: what is left once it is flipped back is the turn.
    const double determinant =
        double(values[0]) * double(values[4]) - double(values[1]) * double(values[3]);
    const bool mirrored = determinant < 0.0;
    if (mirrored) {
        values[0] = values[0] == INT32_MIN ? INT32_MAX : -values[0];
        values[1] = values[1] == INT32_MIN ? INT32_MAX : -values[1];
    }
    const double angle = av_display_rotation_get(values);
    if (!std::isfinite(angle)) return {};
    const double quarters = std::round(angle / 90.0);
    if (std::abs(angle - quarters * 90.0) > 1.0) return {};
    return {int(((long long)(quarters) % 4 + 4) % 4), mirrored};
}

Orientation uprightOrientation(const AVStream* stream) {
    if (!stream) return {};
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return {};
    int32_t values[9];
    std::memcpy(values, matrix, sizeof(values));
    return orientationOf(values);
}

void turnPixels(const uint8_t* source, int sourceStride, int width, int height, int quarterTurns,
                bool mirrored, uint8_t* target, int targetStride) {
    if (!source || !target || width < 1 || height < 1) return;
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0 && !mirrored) {
        for (int y = 0; y < height; ++y)
            std::memcpy(target + ptrdiff_t(y) * targetStride, source + ptrdiff_t(y) * sourceStride,
                        size_t(width) * 4);
        return;
    }
    // Stored pixel (x, y) is first mirrored to (m, y), m = width - 1 - x when mirrored, else x.
    if (turns == 0 || turns == 2) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = source + ptrdiff_t(y) * sourceStride;
            uint8_t* out = target + ptrdiff_t(turns == 2 ? height - 1 - y : y) * targetStride;
            // A half turn takes (m, y) to (width - 1 - m, height - 1 - y).
            const bool reversed = mirrored != (turns == 2);
            for (int x = 0; x < width; ++x)
                store(out, reversed ? width - 1 - x : x, load(in, x));
        }
        return;
    }
    // A counterclockwise quarter turn takes (m, y) to (y, width - 1 - m); a clockwise one to
    // (height - 1 - y, m).
    for (int top = 0; top < height; top += kTile) {
        const int bottom = std::min(height, top + kTile);
        for (int left = 0; left < width; left += kTile) {
            const int right = std::min(width, left + kTile);
            for (int y = top; y < bottom; ++y) {
                const uint8_t* in = source + ptrdiff_t(y) * sourceStride;
                for (int x = left; x < right; ++x) {
                    const int m = mirrored ? width - 1 - x : x;
                    if (turns == 1)
                        store(target + ptrdiff_t(width - 1 - m) * targetStride, y, load(in, x));
                    else
                        store(target + ptrdiff_t(m) * targetStride, height - 1 - y, load(in, x));
                }
            }
        }
    }
}

} // namespace mediaimport
