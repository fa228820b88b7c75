#pragma once

#include "editor/ZRQueuedRelay.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

/// Asks DV camcorders and decks their TV standard, their tape's time code and their transport
/// state, and whether they are on the bus, and sends them transport codes (`zrDVDeviceIsNtsc`,
/// `zrDVDeviceTimeCode`, `zrDVDeviceState`, `zrDVDevicePresent`, `zrDVDeviceCommand`), on a thread
/// of its own, so that a device that does not answer holds no window: questions are asked in
/// order, and each answer runs on the asker's thread as a queued call, like the capture filter's
/// camera outcomes.
///
/// An answer is dropped when `forget` came after its question, or when the asker is destroyed
/// first. The destructor waits for the question the device is being asked (its transaction's
/// time-out at most) and drops the others, commands included.
///
/// A thread of its own that talks to the device (the live output's sender) asks through the
/// `...InOrder` calls: each waits, on the calling thread, until its question was asked behind
/// every question asked before it, and returns the answer; `forget` does not drop it. Nothing
/// waits on the asker's thread for those, so the window's thread may be held meanwhile.
/// Thread-safety: construct, ask, forget and destroy on one thread (the GUI thread); the
/// `...InOrder` calls from any thread but the asker's own while the asker lives (one asked on the
/// asker's own thread would wait for itself); the questions and answers pass under the asker's own
/// lock.
class ZRDVDeviceAsker : public QObject {
    Q_OBJECT
public:
    explicit ZRDVDeviceAsker(QObject* parent = nullptr);
    ~ZRDVDeviceAsker() override;

    /// `answer` hears whether the device plays 525-line DV (true), 625-line (false) or does not
    /// say (none).
    void askStandard(const QString& deviceName, std::function<void(std::optional<bool>)> answer);
    /// `answer` hears the tape's time code (packed BCD hh:mm:ss:ff), none when the device does
    /// not say.
    void askTimeCode(const QString& deviceName,
                     std::function<void(std::optional<uint32_t>)> answer);
    /// `answer` hears the device's transport state as a transport code (0 for a state without
    /// one), none when it does not say.
    void askState(const QString& deviceName, std::function<void(std::optional<long>)> answer);
    /// `answer` hears whether the device is on its bus (`zrDVDevicePresent`).
    void askPresent(const QString& deviceName, std::function<void(bool)> answer);
    /// `answer` (when set) hears whether the device accepted transport code `code`.
    void command(const QString& deviceName, long code, std::function<void(bool)> answer = {});
    /// Drops the answers of every question asked so far; the questions are still asked (a
    /// command still reaches its device).
    void forget();

    /// The answers of `askState`, `askTimeCode` and `command`, returned to the calling thread
    /// once the question was asked in its turn; none (false) when the asker went first.
    std::optional<long> stateInOrder(const QString& deviceName);
    std::optional<uint32_t> timeCodeInOrder(const QString& deviceName);
    bool commandInOrder(const QString& deviceName, long code);

private:
    struct Shared;
    /// Queues `question`, which runs on the asking thread and gives what runs on this one.
    void ask(std::function<std::function<void()>()> question);
    /// Queues `question` behind the others and returns its result once it ran; none when the
    /// asker was destroyed first.
    template <class T> std::optional<T> askInOrder(std::function<T()> question);

    ZRQueuedRelay m_relay; ///< the answers, run on the asker's thread
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    uint64_t m_generation = 0;
};
