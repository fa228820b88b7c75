#pragma once

#include <functional>
#include <memory>

class QObject;

/// Hands calls from any thread to the thread of one object, its owner: `Poster::post` queues a
/// call, and the calls run there in the order posted, those posted between two deliveries under
/// one queued notice. Calls not yet run when the owner closes the relay (`close`, or the relay's
/// destruction) are dropped, so that a late reply never reaches a destroyed object.
/// Thread-safety: `Poster` may be copied and used on any thread, and outlive the relay (its posts
/// then drop); construct, close and destroy the relay on the owner's thread.
class ZRQueuedRelay {
    struct State;
    class Receiver;

public:
    /// A handle to post through; copies share the relay.
    class Poster {
    public:
        /// Queues `call` to run on the owner's thread; drops it when the relay is closed.
        void post(std::function<void()> call) const;

    private:
        friend class ZRQueuedRelay;
        std::shared_ptr<State> m_state;
    };

    explicit ZRQueuedRelay(QObject* owner);
    ~ZRQueuedRelay();
    ZRQueuedRelay(const ZRQueuedRelay&) = delete;
    ZRQueuedRelay& operator=(const ZRQueuedRelay&) = delete;

    Poster poster() const;
    /// Drops the calls not yet run and every later post. Call it first in the owner's destructor.
    void close();

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<Receiver> m_receiver; ///< takes the notices on the owner's thread
};
