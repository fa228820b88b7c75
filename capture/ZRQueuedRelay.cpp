#include "capture/ZRQueuedRelay.h"

#include <QMetaObject>
#include <QObject>

#include <mutex>
#include <utility>
#include <vector>

/// What the posting threads and the owner share, under its lock.
struct ZRQueuedRelay::State {
    std::mutex mutex;
    QObject* owner = nullptr; ///< cleared when the relay closes
    std::vector<std::function<void()>> calls;
    bool noticePosted = false;

    /// Runs on the owner's thread: the calls posted since the last delivery.
    void deliver() {
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(mutex);
            if (!owner) return;
            due.swap(calls);
            noticePosted = false;
        }
        for (std::function<void()>& call : due) {
            // A call may close the relay (its owner going): the rest are dropped then.
            {
                std::lock_guard lock(mutex);
                if (!owner) return;
            }
            call();
        }
    }
};

void ZRQueuedRelay::Poster::post(std::function<void()> call) const {
    if (!m_state) return;
    std::lock_guard lock(m_state->mutex);
    if (!m_state->owner) return;
    m_state->calls.push_back(std::move(call));
    if (m_state->noticePosted) return;
    m_state->noticePosted = true;
    // Posted under the lock: the owner cannot be destroyed in between (it closes the relay
    // first), and its destruction removes the notice still posted to it. The notice leaves the
    // calls to the lock, which the thread sanitizer follows.
    QMetaObject::invokeMethod(
        m_state->owner, [state = m_state] { state->deliver(); }, Qt::QueuedConnection);
}

ZRQueuedRelay::ZRQueuedRelay(QObject* owner) : m_state(std::make_shared<State>()) {
    m_state->owner = owner;
}

ZRQueuedRelay::~ZRQueuedRelay() {
    close();
}

ZRQueuedRelay::Poster ZRQueuedRelay::poster() const {
    Poster poster;
    poster.m_state = m_state;
    return poster;
}

void ZRQueuedRelay::close() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->owner = nullptr;
        dropped.swap(m_state->calls);
    }
    // The dropped calls are destroyed outside the lock: what they hold may post again.
}
