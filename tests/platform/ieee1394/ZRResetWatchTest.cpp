// After a bus reset a node missing counts as gone only once it stayed missing for the settling
// time; a look that finds it ends the watch.
#include "platform/ieee1394/ZRResetWatch.h"

#include <gtest/gtest.h>

#include <vector>

using zrieee1394::ZRResetWatch;

TEST(ResetWatch, ANodeMissingAfterAResetLeftOnlyOnceTheBusSettled) {
    using Verdict = ZRResetWatch::Verdict;
    // A step is a reset or a look at a time offset. Only a look's verdict is checked; after a
    // reset the test checks only that the watch is looking.
    struct Step {
        enum { Reset, Look } kind;
        int atMs;
        bool found;
        Verdict verdict; ///< of a look
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The settling time is 1000 ms: 999 is still Looking. A reset after the node was found
    // restarts the clock (700 + 1000 = 1700), and a second reset while it is missing keeps the
    // first time, so 1000 gives Left.
    const Case cases[] = {
        {"missing for the settling time",
         {{Step::Reset, 0, false, Verdict::OnBus},
          {Step::Look, 100, false, Verdict::Looking},
          {Step::Look, 999, false, Verdict::Looking},
          {Step::Look, 1000, false, Verdict::Left}}},
        {"found again while the bus settles",
         {{Step::Reset, 0, false, Verdict::OnBus},
          {Step::Look, 500, false, Verdict::Looking},
          {Step::Look, 600, true, Verdict::OnBus},
          {Step::Look, 1500, false, Verdict::OnBus}}},
        {"a reset after it was found looks anew",
         {{Step::Reset, 0, false, Verdict::OnBus},
          {Step::Look, 600, true, Verdict::OnBus},
          {Step::Reset, 700, false, Verdict::OnBus},
          {Step::Look, 1600, false, Verdict::Looking},
          {Step::Look, 1700, false, Verdict::Left}}},
        {"resets while it is missing keep the first one's time",
         {{Step::Reset, 0, false, Verdict::OnBus},
          {Step::Reset, 800, false, Verdict::OnBus},
          {Step::Look, 1000, false, Verdict::Left}}},
    };
    // All times are offsets from one base, so the test never sleeps.
    const auto t0 = ZRResetWatch::Clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh watch for each case, so no state carries over from one case to the next.
        ZRResetWatch watch;
        for (const Step& step : c.steps) {
            const auto at = t0 + std::chrono::milliseconds(step.atMs);
            if (step.kind == Step::Reset) {
                watch.reset(at);
                EXPECT_TRUE(watch.looking());
                continue;
            }
            EXPECT_EQ(watch.look(step.found, at), step.verdict) << "at " << step.atMs << " ms";
        }
    }
}
