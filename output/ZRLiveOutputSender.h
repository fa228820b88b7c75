#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

class IZRDevice;
class ZRDVDeviceAsker;
class ZRLiveOutputThread;

/// The sender of a real-time play to a DV device: a thread of its own takes the producer's
/// frames in ring order and writes them to the device, whose queue of three frames paces it, so
/// that nothing the window does (a modal question, a menu held open, a slow paint) reaches the
/// device. A recorded play's talk with the device is the sender's too, in order with the
/// window's questions (`ZRDVDeviceAsker`'s in-order calls): before the first frame it waits
/// until the frames are made as far ahead as the producer goes, ends a record the device still
/// runs, notes the tape's time code, takes the still off the bus and tells the device to record;
/// while it records, a watch asks the device its state, and a record the device ended on its
/// own (its tape ran out) ends the play there; after the last frame it has the device take
/// what the bus holds, pauses the record and stops it, and notes where the tape stands. A record
/// the device was told to start is ended so whenever the play ends, a frame sent or not, a
/// device gone from the bus included (the commands then fail at once), and a device that does
/// not answer whether it records is taken to record. A play without a record ends on the last
/// frame sent, written once more with its sound muted. A device that refuses a frame ends the
/// play at once, no frame more sent: lost when it left the bus (nothing more is asked of it
/// then but the end of its record), else a failed write (its transmission would not start, or
/// ended), after which the tape's time code is still asked.
///
/// Frames are counted in the timeline's frames: the play runs from `first` through `out`, and
/// with `loop` from `in` through `out` again until a stop. The producer makes exactly those
/// frames, each slot naming its own; the sender sends what it is given until the producer says
/// that no frame is left.
///
/// Thread-safety: construct, `start`, `requestStop`, `wait` and read the result (`result`,
/// `lastFrame`) on one thread (the window's); the result only once `finished` (acquire) said so
/// or `wait` returned. `progress` may be read from any thread at any time. The device is the
/// sender's alone from `start` to the end of `wait`: the owner writes nothing to it meanwhile.
/// The producer's sender side (`nextFrame`, `release`) is the sender's alone too.
class ZRLiveOutputSender {
public:
    /// Where a play stands, as the window shows it.
    enum class Phase {
        MakingAhead,    ///< a record waits for the frames to be made ahead
        StartingRecord, ///< the device is being told to record
        Playing,
        Ending, ///< the last frame went out; the device is being stopped
        Done
    };

    struct Plan {
        IZRDevice* device = nullptr;
        ZRDVDeviceAsker* asker = nullptr;
        QString deviceName;
        ZRLiveOutputThread* producer = nullptr;
        int64_t first = 0, in = 0, out = 0;
        bool loop = false;
        bool record = false;
        /// Set from outside to stop the play after the frame being sent (the process-wide stop
        /// request); may be null.
        const std::atomic<bool>* stopFlag = nullptr;
        /// Set by the owner when the user steered the transport during the play.
        const std::atomic<bool>* steered = nullptr;
    };

    /// A frame of a recorded play as it went out: its timeline frame and the frames the bus had
    /// repeated since the first one, before it.
    struct SentFrame {
        int64_t frame;
        int64_t repeatsBefore;
    };

    /// What the play did, once it ended.
    struct Result {
        /// Frames the device took, the first and the last of them (timeline frames).
        int frames = 0;
        int64_t firstFrame = -1, lastFrame = -1;
        /// Where the play rests: the last frame the device took (`first` when none).
        int64_t restFrame = 0;
        bool recordAsked = false, recordTaken = false;
        /// The device was recording before the play's record and was stopped first.
        bool endedRecord = false;
        /// The device recorded until the end and was then told to pause and stop.
        bool recorded = false;
        /// The device ended the record on its own while the play ran (not steered): its tape
        /// ran out.
        bool recordEndedByDevice = false;
        /// The device refused a frame and had left the bus: the play ended there.
        bool deviceLost = false;
        /// The device refused a frame while still on the bus (its transmission would not start,
        /// or ended): the play ended there.
        bool writeFailed = false;
        /// Frames the bus gave the device again between the first frame and the last.
        int repeated = 0;
        /// The sender found the producer's next frame not made yet at least once after the
        /// first frame: repeats came from frames made too late.
        bool producerLate = false;
        std::optional<uint32_t> tapeStart, tapeEnd;
        /// The frames of a record as they went out.
        std::vector<SentFrame> recordedSent;
    };

    explicit ZRLiveOutputSender(Plan plan);
    /// Stops the thread and waits for it.
    ~ZRLiveOutputSender();
    ZRLiveOutputSender(const ZRLiveOutputSender&) = delete;
    ZRLiveOutputSender& operator=(const ZRLiveOutputSender&) = delete;

    void start();
    /// The play ends after the frame being sent; the end is done as after the last frame.
    void requestStop() { m_stop.store(true, std::memory_order_release); }
    /// Returns once the thread ended.
    void wait();
    bool finished() const { return m_finished.load(std::memory_order_acquire); }

    Phase phase() const { return m_phase.load(std::memory_order_acquire); }
    /// The timeline frame of the last frame the device took; -1 before the first.
    int64_t shownFrame() const { return m_shown.load(std::memory_order_acquire); }

    const Result& result() const { return m_result; }
    /// The last frame sent and its size (0: none); valid once finished.
    const uint8_t* lastFrame() const { return m_last.data(); }
    int lastFrameSize() const { return m_lastSize; }

private:
    void run();
    bool stopping() const;
    bool write(const uint8_t* data, int size);
    void drain();
    int64_t busRepeats();
    /// Whether the device is still on its bus (asked after it refused a frame); one that cannot
    /// say counts as there.
    bool devicePresent();
    /// The device's transport state, asked again when it does not answer; none when it never
    /// did.
    std::optional<long> deviceState();
    /// A record the device runs is paused, then stopped; true when it was recording (or, with
    /// `whenUnsure`, did not say).
    bool endDeviceRecord(bool whenUnsure);
    /// Starts the record: false when a stop came first.
    bool startRecord();
    /// Sends the frames from `first` to the end of the range (and around with loop).
    void sendRange();
    void endPlay();
    /// Asks the device its state every quarter second while it should be recording.
    void watchRecord();

    Plan m_plan;
    Result m_result;
    std::array<uint8_t, 144000> m_last{};
    int m_lastSize = 0;
    bool m_recording = false;
    /// The device was told to record (whether it took the command or not).
    bool m_recordSent = false;
    bool m_drained = false;
    int64_t m_repeatsAtStart = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<Phase> m_phase{Phase::Playing};
    std::atomic<int64_t> m_shown{-1};
    /// The watch saw the device stop recording on its own.
    std::atomic<bool> m_recordGone{false};
    std::atomic<bool> m_watchQuit{false};
    std::thread m_thread;
    std::thread m_watch;
};
