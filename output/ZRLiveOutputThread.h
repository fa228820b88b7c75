#pragma once

#include "editor/ZRScopedPos.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IZRPos;
class IZRTimeline;

/// The producer of real-time DV play: builds DV frames of the timeline with their share of the
/// mix ahead of the sender, in a ring of ten slots, and further ahead in a reserve behind it.
///
/// The range is whole timeline frames, decided once by the caller: each frame is made at the
/// position that names it (`zrSetFrame`), and each slot carries its frame's number, so that the
/// sender counts nothing of its own. Without loop the producer says when the range is all made:
/// `nextFrame` then answers none, and the sender never waits past the last frame.
///
/// Each frame comes from the engine's DV output (`dvOutputFrame`); its size and the DSF bit of
/// its header choose the system, so the audio request (1600 or 1920 pairs a block) and the
/// cadence (1600, 1602 x 4 or 1920 pairs a frame) follow the frame, not a setting. The frame gets
/// the cadence's pairs of 48 kHz 16-bit stereo (`dvInsertAudio`), taken from the mix in order
/// from the start of each round through the range, so that the pairs sent up to any frame are
/// those the frames up to it are owed (8008 every five NTSC frames, not 1600 a frame); where the
/// engine gives no sound, silence. A frame the engine could not make fills its slot with size 0:
/// the sender sends nothing for it and the next frames keep their places.
///
/// The ten slots are the hand-over to the sender. Behind them the thread keeps up to
/// `kReserveFrames` more frames made (about five seconds): a stretch the engine makes slower
/// than real time (a busy machine, a costly transition) then uses up the reserve rather than
/// leaving the sender without a frame, which the bus would fill with the last one again. The
/// sender hands the reserve over itself when it finds the next slot empty, so that one frame
/// the engine takes long over (longer than the ten slots last) does not starve it either.
///
/// Thread-safety: the constructor fills all ten slots on the caller's thread; then slots are
/// written only by the hand-over from the reserve, under the reserve's lock, by the thread or
/// the sender, only while their ready flag is clear, the flag set last (release); the sender
/// (`nextFrame`, `release`, `aheadInFull`: one thread, the sender's, at a time) reads only slots
/// whose flag is set (acquire) and clears it after use. The reserve and its spare buffers are
/// under the reserve's lock; a frame is made outside it. The stop request, the finished flag
/// and the counters are atomics, read from any thread. The engine's timeline is used by the
/// producer alone while it runs. The thread is the standard library's, whose start and join the
/// thread sanitizer sees (it cannot see a join through Qt's own locks).
class ZRLiveOutputThread {
public:
    static constexpr int kSlots = 10;
    /// Frames made ahead of the ten slots at most.
    static constexpr int kReserveFrames = 125;
    static constexpr size_t kFrameBytes = 144000;
    static constexpr size_t kAudioBytes = 9000;
    static constexpr int kRate = 48000;

    /// One built frame: its bytes (`size` of them; 0 when the engine gave none), the frame's
    /// number since the start (its stamp), the timeline frame it shows and its ready flag.
    struct Slot {
        std::array<uint8_t, kFrameBytes> frame{};
        int size = 0;
        int64_t stamp = -1;
        int64_t timelineFrame = -1;
        std::atomic<bool> ready{false};
    };

    /// Plays timeline frames `first` through `last`, counted at `rate`; with `loop`, from
    /// `loopFirst` through `last` again after it, until stopped. Starts the engine's mix at
    /// `first` and fills the ten slots.
    ZRLiveOutputThread(IZRTimeline* timeline, double rate, int64_t first, int64_t last,
                       int64_t loopFirst, bool loop);
    /// Stops the thread and waits for it.
    ~ZRLiveOutputThread();
    ZRLiveOutputThread(const ZRLiveOutputThread&) = delete;
    ZRLiveOutputThread& operator=(const ZRLiveOutputThread&) = delete;

    /// Starts the thread (`run`); nothing when it was started already.
    void start();

    /// The next slot in ring order once it is ready, handed over from the reserve when the
    /// thread has not done so yet; null at once when every frame of the range was taken (no
    /// loop). While it waits, `waitStep` runs; when it answers false, or the producer stopped,
    /// the wait ends with null. `waited`, when given, says whether the frame was not made yet
    /// when asked for.
    Slot* nextFrame(const std::function<bool()>& waitStep, bool* waited = nullptr);
    /// Hands a slot back to the producer after sending it.
    void release(Slot* slot);

    void requestStop() { m_stop.store(true, std::memory_order_release); }
    /// Requests the stop and returns once `run` has ended (the thread joined, so that
    /// everything it wrote is visible to the caller). The owner's thread only.
    void stopAndWait();
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire); }
    bool hasFinished() const { return m_finished.load(std::memory_order_acquire); }
    /// Frames handed to the ring so far.
    int64_t produced() const { return m_produced.load(std::memory_order_acquire); }
    /// Frames made so far: those handed to the ring and those waiting in the reserve.
    int64_t made() const { return m_made.load(std::memory_order_acquire); }
    /// Frames taken by the sender so far.
    int64_t consumed() const { return m_consumed.load(std::memory_order_acquire); }
    /// True once every frame of the range is made (without loop): no more will come.
    bool rangeMade() const { return m_rangeMade.load(std::memory_order_acquire); }
    /// True when the ring and the reserve are full, or the range is made: as far ahead as the
    /// producer goes.
    bool aheadInFull() const;

private:
    void run();

    /// A frame made and not yet handed to the ring.
    struct Made {
        std::vector<uint8_t> frame; ///< kFrameBytes long; `size` of them hold the frame
        int size = 0;
        int64_t stamp = -1;
        int64_t timelineFrame = -1;
    };

    /// Makes the next frame into `frame` (kFrameBytes long), its size, stamp and timeline frame;
    /// false when the range is over (no loop).
    bool build(uint8_t* frame, int* size, int64_t* stamp, int64_t* timelineFrame);
    bool build(Slot& slot);
    /// Hands the reserve's oldest frames to the ring's free slots, in order; true when any went.
    bool handOver();
    /// Fills `pairs` pairs of the frame's sound into the audio buffer.
    void takeAudio(int pairs, bool system50);

    IZRTimeline* m_timeline;
    const double m_rate;
    const int64_t m_last, m_loopFirst;
    const bool m_loop;
    /// The timeline frame made next, and its position.
    int64_t m_next;
    ZRScopedPos m_video;
    std::unique_ptr<Slot[]> m_ring;
    std::mutex m_reserveMutex;
    std::deque<Made> m_reserve;                ///< under m_reserveMutex
    std::vector<std::vector<uint8_t>> m_spare; ///< buffers of frames handed over, for reuse
    std::array<uint8_t, kAudioBytes> m_audioBuffer{};
    const uint8_t* m_chunk = nullptr;
    int m_chunkBytes = 0;
    int m_chunkUsed = 0;
    bool m_system50 = true;
    std::atomic<int64_t> m_produced{0};
    std::atomic<int64_t> m_made{0};
    std::atomic<bool> m_rangeMade{false};
    std::atomic<int64_t> m_consumed{0}; ///< written by the sender alone
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};
