#include "editor/ZRQueuedRelay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <mutex>
#include <utility>
#include <vector>

namespace {

const QEvent::Type kNoticeType = QEvent::Type(QEvent::registerEventType());

} // namespace

/// What the posting threads and the owner share, under its lock. Qt's own locks are invisible to
/// the thread sanitizer, so the calls cross under this one, and the notice that crosses through
/// Qt's queue carries nothing: it is made on the owner's thread, which alone reads and frees it.
struct ZRQueuedRelay::State {
    std::mutex mutex;
    QObject* receiver = nullptr; ///< cleared when the relay closes
    std::vector<std::function<void()>> calls;
    std::unique_ptr<QEvent> notice; ///< null while one is queued
};

/// Lives on the owner's thread and runs the calls when a notice reaches it. A notice still queued
/// when it is destroyed is destroyed with it.
class ZRQueuedRelay::Receiver : public QObject {
public:
    explicit Receiver(std::shared_ptr<State> state) : m_state(std::move(state)) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() != kNoticeType) return QObject::event(event);
        // Nothing of this object after the calls: they may have destroyed it.
        deliver();
        return true;
    }

private:
    /// Runs the calls due. A call may close and destroy the relay, and this receiver with it
    /// (its owner going): from the first call on, nothing of the receiver is touched, only the
    /// state, which the local share keeps alive, and the calls left are dropped.
    void deliver() {
        const std::shared_ptr<State> state = m_state;
        std::vector<std::function<void()>> due;
        auto nextNotice = std::make_unique<QEvent>(kNoticeType);
        {
            std::lock_guard lock(state->mutex);
            due.swap(state->calls);
            state->notice = std::move(nextNotice);
        }
        for (std::function<void()>& call : due) {
            {
                std::lock_guard lock(state->mutex);
                if (!state->receiver) return;
            }
            call();
        }
    }

    const std::shared_ptr<State> m_state;
};

void ZRQueuedRelay::Poster::post(std::function<void()> call) const {
    if (!m_state) return;
    std::lock_guard lock(m_state->mutex);
    if (!m_state->receiver) return;
    m_state->calls.push_back(std::move(call));
    // Posted under the lock: the receiver cannot be destroyed in between (the relay closes
    // first), and its destruction removes the notice still posted to it.
    if (m_state->notice) QCoreApplication::postEvent(m_state->receiver, m_state->notice.release());
}

ZRQueuedRelay::ZRQueuedRelay(QObject* owner)
    : m_state(std::make_shared<State>()), m_receiver(std::make_unique<Receiver>(m_state)) {
    if (owner) m_receiver->moveToThread(owner->thread());
    m_state->notice = std::make_unique<QEvent>(kNoticeType);
    m_state->receiver = m_receiver.get();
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
        m_state->receiver = nullptr;
        dropped.swap(m_state->calls);
    }
    // The dropped calls are destroyed outside the lock: what they hold may post again.
}
