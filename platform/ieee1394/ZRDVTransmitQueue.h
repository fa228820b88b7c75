#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

namespace zrieee1394 {

/// The frames waiting for a DV transmitter, and the stream of DIF blocks it sends: a writer
/// queues whole frames (`push`, which waits while the queue is full, so that the bus paces it),
/// the transmitter's callback takes the stream in pieces of any size (`fill`), the queued frames
/// in order and the last one again when none waits in time (a repeat, as a camera shows a still).
/// Once closed (the stream ended: stopped, or its node lost from the bus) nothing waits on it any
/// more: a writer waiting for room, and every later `push`, hears false at once, and `waitEmpty`
/// returns.
/// Thread-safety: every operation may be called from any thread; they pass under the queue's
/// own lock.
class ZRDVTransmitQueue {
public:
    explicit ZRDVTransmitQueue(size_t capacity = 3) : m_capacity(capacity) {}

    /// Queues a copy of `frame` once there is room; false when the queue is closed first.
    bool push(std::span<const uint8_t> frame);
    /// Writes the next `bytes` bytes of the stream to `out`: zeros before the first frame.
    void fill(uint8_t* out, size_t bytes);
    /// Ends the stream: nothing is taken from the queue any more.
    void close();
    bool closed() const;
    /// Returns once every queued frame was taken, the queue is closed or `timeout` passed.
    void waitEmpty(std::chrono::milliseconds timeout);
    /// Frames sent again because none waited when the next was due.
    int64_t repeats() const;

private:
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<uint8_t>> m_queue;
    std::vector<uint8_t> m_current;
    size_t m_offset = 0;
    int64_t m_repeats = 0;
    bool m_closed = false;
};

} // namespace zrieee1394
