#include "platform/media/UprightPicture.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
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

int uprightQuarterTurns(const AVStream* stream) {
    if (!stream) return 0;
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    int32_t values[9];
    std::memcpy(values, matrix, sizeof(values));
    const double angle = av_display_rotation_get(values);
    if (!std::isfinite(angle)) return 0;
    const double quarters = std::round(angle / 90.0);
    if (std::abs(angle - quarters * 90.0) > 1.0) return 0;
    return int(((long long)(quarters) % 4 + 4) % 4);
}

void turnPixels(const uint8_t* source, int sourceStride, int width, int height, int quarterTurns,
                uint8_t* target, int targetStride) {
    if (!source || !target || width < 1 || height < 1) return;
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0) {
        for (int y = 0; y < height; ++y)
            std::memcpy(target + ptrdiff_t(y) * targetStride, source + ptrdiff_t(y) * sourceStride,
                        size_t(width) * 4);
        return;
    }
    if (turns == 2) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = source + ptrdiff_t(y) * sourceStride;
            uint8_t* out = target + ptrdiff_t(height - 1 - y) * targetStride;
            for (int x = 0; x < width; ++x)
                store(out, width - 1 - x, load(in, x));
        }
        return;
    }
    // A counterclockwise quarter turn takes (x, y) to (y, width - 1 - x); a clockwise one to
    // (height - 1 - y, x).
    for (int top = 0; top < height; top += kTile) {
        const int bottom = std::min(height, top + kTile);
        for (int left = 0; left < width; left += kTile) {
            const int right = std::min(width, left + kTile);
            for (int y = top; y < bottom; ++y) {
                const uint8_t* in = source + ptrdiff_t(y) * sourceStride;
                for (int x = left; x < right; ++x) {
                    if (turns == 1)
                        store(target + ptrdiff_t(width - 1 - x) * targetStride, y, load(in, x));
                    else
                        store(target + ptrdiff_t(x) * targetStride, height - 1 - y, load(in, x));
                }
            }
        }
    }
}

} // namespace mediaimport
