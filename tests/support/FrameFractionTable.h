#pragma once

// The one table of ranges that every place where a fraction of a range becomes a frame is
// checked over (the produce page's marks and knob, the trimmer, the edit page's slider, the
// storyboard's seek, the player's range): NTSC lengths whose frames at 29.97 fall where a
// truncated millisecond names the frame before (frames 482-507, 1500-1528 and 2489-2517 among
// them), and a PAL length, each checked at every step.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace framefractions {

struct Range {
    double rate;
    int frames; ///< the range's length: its last frame is frames - 1
};

inline constexpr Range kRanges[] = {{29.97, 299},  {29.97, 483},  {29.97, 1501},
                                    {29.97, 1529}, {29.97, 2247}, {25.0, 1251}};

inline std::string nameOf(const Range& range) {
    return std::to_string(range.frames) + " frames at " + std::to_string(range.rate);
}

/// Checks that `frameAt(fraction)` (the frame a place names for `fraction` of the range's last
/// frame) is frame k for step k of the last frame's count, for every k, and the last frame for
/// fraction 1. Stops at the first frame missed (an ASSERT: check `HasFatalFailure()`).
template <typename FrameAt> void expectEveryStep(const Range& range, FrameAt&& frameAt) {
    const int64_t last = range.frames - 1;
    for (int64_t k = 0; k <= last; ++k)
        ASSERT_EQ(int64_t(frameAt(double(k) / double(last))), k)
            << "step " << k << " of " << last << ", " << nameOf(range);
    ASSERT_EQ(int64_t(frameAt(1.0)), last) << nameOf(range);
}

} // namespace framefractions
