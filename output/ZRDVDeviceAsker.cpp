#include "output/ZRDVDeviceAsker.h"

#include "platform/dvdevice/ZRDVDevice.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

/// What the two threads share, under its lock: the questions not yet asked, each with the
/// generation it was asked in. The answers go back through the asker's relay, which drops those
/// still on their way when the asker goes.
struct ZRDVDeviceAsker::Shared {
    struct Question {
        uint64_t generation;
        std::function<std::function<void()>()> ask;
    };
    explicit Shared(ZRDVDeviceAsker* asker, ZRQueuedRelay::Poster poster)
        : asker(asker), poster(std::move(poster)) {}
    ZRDVDeviceAsker* const asker; ///< read only in the answers the relay runs on its thread
    const ZRQueuedRelay::Poster poster;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Question> questions;
    bool quit = false;
    /// The generation the asker's thread reads when it queues a question.
    uint64_t generation = 0;
};

ZRDVDeviceAsker::ZRDVDeviceAsker(QObject* parent)
    : QObject(parent), m_relay(this), m_shared(std::make_shared<Shared>(this, m_relay.poster())) {
    // The thread runs from the start: a question asked in order from another thread finds it.
    m_thread = std::thread([shared = m_shared] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->wake.wait(lock, [&] { return shared->quit || !shared->questions.empty(); });
            if (shared->quit) return;
            Shared::Question q = std::move(shared->questions.front());
            shared->questions.pop_front();
            lock.unlock();
            std::function<void()> run = q.ask();
            // The question is done with here, not under the lock: a waiter it wakes may ask again.
            q.ask = nullptr;
            lock.lock();
            // A question asked in order gave its answer to its waiter already.
            if (!run || q.generation != shared->generation) continue;
            // An answer may forget the ones after it: each checks the generation when it runs.
            shared->poster.post(
                [asker = shared->asker, generation = q.generation, run = std::move(run)] {
                    if (generation == asker->m_generation) run();
                });
        }
    });
}

ZRDVDeviceAsker::~ZRDVDeviceAsker() {
    m_relay.close();
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->quit = true;
        m_shared->questions.clear();
    }
    m_shared->wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void ZRDVDeviceAsker::askStandard(const QString& deviceName,
                                  std::function<void(std::optional<bool>)> answer) {
    ask([deviceName, answer = std::move(answer)]() mutable -> std::function<void()> {
        const std::optional<bool> ntsc = zrDVDeviceIsNtsc(deviceName);
        return [answer = std::move(answer), ntsc] { answer(ntsc); };
    });
}

void ZRDVDeviceAsker::askTimeCode(const QString& deviceName,
                                  std::function<void(std::optional<uint32_t>)> answer) {
    ask([deviceName, answer = std::move(answer)]() mutable -> std::function<void()> {
        const std::optional<uint32_t> code = zrDVDeviceTimeCode(deviceName);
        return [answer = std::move(answer), code] { answer(code); };
    });
}

void ZRDVDeviceAsker::askState(const QString& deviceName,
                               std::function<void(std::optional<long>)> answer) {
    ask([deviceName, answer = std::move(answer)]() mutable -> std::function<void()> {
        const std::optional<long> state = zrDVDeviceState(deviceName);
        return [answer = std::move(answer), state] { answer(state); };
    });
}

void ZRDVDeviceAsker::askPresent(const QString& deviceName, std::function<void(bool)> answer) {
    ask([deviceName, answer = std::move(answer)]() mutable -> std::function<void()> {
        const bool present = zrDVDevicePresent(deviceName);
        return [answer = std::move(answer), present] { answer(present); };
    });
}

void ZRDVDeviceAsker::command(const QString& deviceName, long code,
                              std::function<void(bool)> answer) {
    ask([deviceName, code, answer = std::move(answer)]() mutable -> std::function<void()> {
        const bool accepted = zrDVDeviceCommand(deviceName, code);
        return [answer = std::move(answer), accepted] {
            if (answer) answer(accepted);
        };
    });
}

void ZRDVDeviceAsker::forget() {
    ++m_generation;
    std::lock_guard lock(m_shared->mutex);
    m_shared->generation = m_generation;
}

void ZRDVDeviceAsker::ask(std::function<std::function<void()>()> question) {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->questions.push_back({m_generation, std::move(question)});
    }
    m_shared->wake.notify_one();
}

template <class T> std::optional<T> ZRDVDeviceAsker::askInOrder(std::function<T()> question) {
    // The promise lives in the question alone: the destructor dropping the question breaks it,
    // and the waiter hears none. A reference kept here would keep it whole, and the waiter would
    // wait for good.
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> answer = promise->get_future();
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->quit) return std::nullopt;
        // Its generation does not matter: it posts no answer.
        m_shared->questions.push_back({0,
                                       [promise = std::move(promise),
                                        question = std::move(question)]() -> std::function<void()> {
                                           promise->set_value(question());
                                           return {};
                                       }});
    }
    m_shared->wake.notify_one();
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return std::nullopt;
    }
}

std::optional<long> ZRDVDeviceAsker::stateInOrder(const QString& deviceName) {
    return askInOrder<std::optional<long>>([deviceName] { return zrDVDeviceState(deviceName); })
        .value_or(std::nullopt);
}

std::optional<uint32_t> ZRDVDeviceAsker::timeCodeInOrder(const QString& deviceName) {
    return askInOrder<std::optional<uint32_t>>(
               [deviceName] { return zrDVDeviceTimeCode(deviceName); })
        .value_or(std::nullopt);
}

bool ZRDVDeviceAsker::commandInOrder(const QString& deviceName, long code) {
    return askInOrder<bool>([deviceName, code] { return zrDVDeviceCommand(deviceName, code); })
        .value_or(false);
}
