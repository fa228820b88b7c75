#include "views/ZRPreviewTime.h"

#include "engine/api/IZRPos.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kUnitsPerSecond = double(kZRMediaTimePerSecond);
// A position holds its frame count in an int: later frames count as this one.
constexpr int64_t kLastFrame = INT32_MAX;
// Far beyond any play, and still exact in a double and clear of the end of ZRMediaTime.
constexpr double kLatestTime = 9.0e18;

bool usable(double rate) {
    return std::isfinite(rate) && rate > 0;
}

} // namespace

ZRMediaTime zrFrameStartTime(int64_t frame, double rate) {
    if (!usable(rate) || frame <= 0) return 0;
    const double time = std::floor(double(std::min(frame, kLastFrame)) * kUnitsPerSecond / rate);
    return time < kLatestTime ? ZRMediaTime(time) : ZRMediaTime(kLatestTime);
}

int64_t zrFrameAtTime(ZRMediaTime time, double rate) {
    if (!usable(rate) || time <= 0) return 0;
    const double estimate = std::floor(double(time) * rate / kUnitsPerSecond);
    int64_t frame = estimate < double(kLastFrame) ? int64_t(estimate) : kLastFrame;
    // The estimate can miss by a frame where floating point rounds across a frame's start. (The
    // steps are bounded: at an absurd rate many frames start within one unit, and any of them
    // will do.)
    for (int step = 0; step < 4 && frame > 0 && zrFrameStartTime(frame, rate) > time; ++step)
        --frame;
    for (int step = 0; step < 4 && frame < kLastFrame && zrFrameStartTime(frame + 1, rate) <= time;
         ++step)
        ++frame;
    return frame;
}

ZRMediaTime zrStartTimeOf(const IZRPos* position) {
    return position ? zrFrameStartTime(zrFrameOf(position), position->framerate()) : 0;
}

ZRMediaTime zrPlayStopTime(const IZRPos* lastFrame) {
    if (!lastFrame) return 0;
    const ZRMediaTime next = zrFrameStartTime(zrFrameOf(lastFrame) + 1, lastFrame->framerate());
    return std::max<ZRMediaTime>(next - 1, 0);
}

void zrSetFrameAtTime(IZRPos* position, ZRMediaTime time) {
    if (!position) return;
    const double rate = position->framerate();
    zrSetFrame(position, zrFrameAtTime(time, rate), rate);
}
