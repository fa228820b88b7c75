/*
 * Keeps the settling time after a bus reset: a reset starts the timer unless one is running, and a
 * look that finds the node clears it. nodeStaysOnBus polls one fresh watch until it reaches a
 * verdict.
 */
#include "platform/ieee1394/ZRResetWatch.h"

#include <thread>

namespace zrieee1394 {

void ZRResetWatch::reset(Clock::time_point now) {
    if (!m_since) m_since = now;
}

ZRResetWatch::Verdict ZRResetWatch::look(bool found, Clock::time_point now) {
    // With no reset pending, a missing node still counts as on the bus.
    if (found || !m_since) {
        m_since.reset();
        return Verdict::OnBus;
    }
    return now - *m_since >= kSettle ? Verdict::Left : Verdict::Looking;
}

bool nodeStaysOnBus(const std::function<bool()>& onBus, std::chrono::milliseconds step) {
    ZRResetWatch watch;
    watch.reset(ZRResetWatch::Clock::now());
    for (;;) {
        switch (watch.look(onBus(), ZRResetWatch::Clock::now())) {
        case ZRResetWatch::Verdict::OnBus:
            return true;
        case ZRResetWatch::Verdict::Left:
            return false;
        case ZRResetWatch::Verdict::Looking:
            std::this_thread::sleep_for(step);
            break;
        }
    }
}

} // namespace zrieee1394
