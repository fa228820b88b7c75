#include "views/ZRPreviewTime.h"

#include "engine/api/IZRObjectFactory.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"

#include <gtest/gtest.h>

namespace {

// Frames and media times are exact inverses at the rates a project has, for every frame of an
// hour and a half, and a play whose range ends on frame k shows k and stops before k + 1 as the
// pipeline steps from frame to frame (by its frame duration truncated to whole units).
TEST(ZRPreviewTime, FramesAndTimesAreInverses) {
    for (double rate : {25.0, 29.97, 30000.0 / 1001.0, 30.0}) {
        SCOPED_TRACE(rate);
        const ZRMediaTime step = ZRMediaTime(double(kZRMediaTimePerSecond) / rate);
        for (int64_t k = 0; k < int64_t(rate * 5400); ++k) {
            const ZRMediaTime start = zrFrameStartTime(k, rate);
            const ZRMediaTime next = zrFrameStartTime(k + 1, rate);
            ASSERT_EQ(zrFrameAtTime(start, rate), k);
            ASSERT_EQ(zrFrameAtTime(next - 1, rate), k);
            // From the frame before, the pipeline's step lands inside frame k's last unit or
            // earlier; from frame k it lands at or past that unit, where the stop stands.
            const ZRMediaTime stop = next - 1;
            if (k > 0) {
                ASSERT_LT(zrFrameStartTime(k - 1, rate) + step, stop);
            }
            ASSERT_GE(start + step, stop);
        }
    }
}

TEST(ZRPreviewTime, PositionsPlayTheFramesTheyName) {
    IZRTimeline* timeline = IZRCreateTimelineInstance(nullptr, nullptr, 1);
    ASSERT_NE(timeline, nullptr);
    IZRObjectFactory* factory = timeline->factory();
    IZRPos* p = factory->createPosAt(0, 0, 0, 0, 29.97);
    // Frame 1500 at 29.97 (00:00:50.01) starts at no whole millisecond.
    zrSetFrame(p, 1500, 29.97);
    const ZRMediaTime start = zrStartTimeOf(p);
    EXPECT_EQ(start, zrFrameStartTime(1500, 29.97));
    EXPECT_EQ(zrPlayStopTime(p), zrFrameStartTime(1501, 29.97) - 1);
    IZRPos* back = factory->createPosAt(0, 0, 0, 0, 29.97);
    zrSetFrameAtTime(back, start);
    EXPECT_EQ(zrFrameOf(back), 1500);
    zrSetFrameAtTime(back, start - 1);
    EXPECT_EQ(zrFrameOf(back), 1499);
    // Before the start, at no rate and without a position: frame 0, time 0.
    zrSetFrameAtTime(back, -5);
    EXPECT_EQ(zrFrameOf(back), 0);
    EXPECT_EQ(zrFrameAtTime(123456, 0.0), 0);
    EXPECT_EQ(zrFrameStartTime(-3, 29.97), 0);
    EXPECT_EQ(zrStartTimeOf(nullptr), 0);
    EXPECT_EQ(zrPlayStopTime(nullptr), 0);
    factory->destroyPos(p);
    factory->destroyPos(back);
    IZRDeleteTimelineInstance(timeline);
}

} // namespace
