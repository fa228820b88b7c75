#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace zrieee1394 {

/// Tells whether a node left the bus from what the looks for it after a bus reset find. A reset
/// numbers the nodes anew, and while the bus settles a node's configuration ROM may not read (its
/// GUID is not found): a node missing at a look after a reset has left the bus only once it stayed
/// missing for `kSettle`. A look that finds it ends the watch.
/// Thread-safety: a plain value; one thread at a time.
class ZRResetWatch {
public:
    using Clock = std::chrono::steady_clock;
    /// How long a node may stay missing after a reset before it counts as gone.
    static constexpr std::chrono::milliseconds kSettle{1000};

    enum class Verdict {
        OnBus,   ///< found, or no reset to look after
        Looking, ///< missing since the reset, for less than `kSettle`
        Left     ///< missing for `kSettle`: the node left the bus
    };

    /// A bus reset came at `now`: the node is looked for from then on (a watch already looking
    /// keeps its first reset's time).
    void reset(Clock::time_point now);
    /// The outcome of a look at `now` that found the node (`found`) or not.
    Verdict look(bool found, Clock::time_point now);
    /// A reset came and no look since found the node.
    bool looking() const { return m_since.has_value(); }

private:
    std::optional<Clock::time_point> m_since;
};

/// Whether the node `onBus` looks for is on the bus, as a watch that a reset has just started
/// tells it: `onBus` is asked `step` apart until it answers true (true) or `kSettle` passed
/// (false). Blocks the caller that long at most.
bool nodeStaysOnBus(const std::function<bool()>& onBus,
                    std::chrono::milliseconds step = std::chrono::milliseconds(50));

} // namespace zrieee1394
