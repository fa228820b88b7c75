/*
 * Implements the bounded frame queue behind a DV transmitter. push blocks a writer until there is
 * room. fill copies the stream out for the transmit callback and repeats the current frame when
 * the queue runs dry. close releases every waiter.
 */
#include "platform/ieee1394/ZRDVTransmitQueue.h"

#include <algorithm>
#include <cstring>

namespace zrieee1394 {

bool ZRDVTransmitQueue::push(std::span<const uint8_t> frame) {
    std::unique_lock lock(m_mutex);
    // The condition is signalled by fill when it takes a frame and by close.
    m_changed.wait(lock, [&] { return m_closed || m_queue.size() < m_capacity; });
    if (m_closed) return false;
    m_queue.emplace_back(frame.begin(), frame.end());
    return true;
}

void ZRDVTransmitQueue::fill(uint8_t* out, size_t bytes) {
    std::lock_guard lock(m_mutex);
    while (bytes > 0) {
        // One call may span frames. Example: with 480 bytes of the current frame left, a 960-byte
        // request takes those 480 bytes and then 480 from the next frame, or from the same frame
        // again.
        if (m_offset >= m_current.size()) {
            // No new frame in time: the last one goes again, as a camera shows a still.
            if (!m_queue.empty()) {
                m_current = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
            } else if (!m_current.empty()) {
                ++m_repeats;
            }
            m_offset = 0;
            if (m_current.empty()) {
                std::memset(out, 0, bytes);
                return;
            }
        }
        const size_t n = std::min(bytes, m_current.size() - m_offset);
        std::memcpy(out, m_current.data() + m_offset, n);
        out += n;
        m_offset += n;
        bytes -= n;
    }
}

void ZRDVTransmitQueue::close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

bool ZRDVTransmitQueue::closed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void ZRDVTransmitQueue::waitEmpty(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout, [&] { return m_closed || m_queue.empty(); });
}

int64_t ZRDVTransmitQueue::repeats() const {
    std::lock_guard lock(m_mutex);
    return m_repeats;
}

} // namespace zrieee1394
