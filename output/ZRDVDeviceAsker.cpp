#include "output/ZRDVDeviceAsker.h"

#include "platform/dvdevice/ZRDVDevice.h"

#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

/// What the two threads share, under its lock: the questions not yet asked and the answers not
/// yet taken, each with the generation it was asked in. Cleared of its target when the asker
/// goes, so that a late answer is dropped instead of reaching a destroyed object.
struct ZRDVDeviceAsker::Shared {
    struct Question {
        uint64_t generation;
        std::function<std::function<void()>()> ask;
    };
    struct Answer {
        uint64_t generation;
        std::function<void()> run;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Question> questions;
    std::vector<Answer> answers;
    ZRDVDeviceAsker* target = nullptr;
    bool noticePosted = false;
    bool quit = false;
    /// The generation the asker's thread reads when it queues a question.
    uint64_t generation = 0;
};

ZRDVDeviceAsker::ZRDVDeviceAsker(QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()) {
    m_shared->target = this;
}

ZRDVDeviceAsker::~ZRDVDeviceAsker() {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->quit = true;
        m_shared->target = nullptr;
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
    if (m_thread.joinable()) return;
    m_thread = std::thread([shared = m_shared] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->wake.wait(lock, [&] { return shared->quit || !shared->questions.empty(); });
            if (shared->quit) return;
            Shared::Question q = std::move(shared->questions.front());
            shared->questions.pop_front();
            lock.unlock();
            std::function<void()> run = q.ask();
            lock.lock();
            if (!shared->target || q.generation != shared->generation) continue;
            shared->answers.push_back({q.generation, std::move(run)});
            if (shared->noticePosted) continue;
            shared->noticePosted = true;
            // Posted under the lock: the asker cannot be destroyed in between, and its
            // destruction removes what is still posted to it.
            QMetaObject::invokeMethod(shared->target, "takeAnswers", Qt::QueuedConnection);
        }
    });
}

void ZRDVDeviceAsker::takeAnswers() {
    std::vector<Shared::Answer> answers;
    {
        std::lock_guard lock(m_shared->mutex);
        answers.swap(m_shared->answers);
        m_shared->noticePosted = false;
    }
    for (Shared::Answer& a : answers)
        // An answer may forget the ones after it.
        if (a.generation == m_generation) a.run();
}
