#include "output/ZRLiveOutputThread.h"

#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"
#include "platform/dvcodec/DVFrameAudio.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <thread>

namespace {

constexpr int kPairBytes = 4;

bool wholeFrameSize(int size) {
    return size == 120000 || size == 144000;
}

} // namespace

ZRLiveOutputThread::ZRLiveOutputThread(IZRTimeline* timeline, double rate, int64_t first,
                                       int64_t last, int64_t loopFirst, bool loop)
    : m_timeline(timeline), m_rate(rate), m_last(last), m_loopFirst(loopFirst), m_loop(loop),
      m_next(first), m_video(timeline->factory()), m_ring(std::make_unique<Slot[]>(kSlots)) {
    zrSetFrame(m_video, m_next, m_rate);
    m_timeline->startAudioAt(m_video);
    for (int i = 0; i < kSlots; ++i)
        if (!build(m_ring[size_t(i)])) {
            m_rangeMade.store(true, std::memory_order_release);
            break;
        }
}

ZRLiveOutputThread::~ZRLiveOutputThread() {
    stopAndWait();
}

void ZRLiveOutputThread::start() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
}

void ZRLiveOutputThread::stopAndWait() {
    requestStop();
    if (m_thread.joinable()) m_thread.join();
}

void ZRLiveOutputThread::takeAudio(int pairs, bool system50) {
    const size_t want = size_t(pairs) * kPairBytes;
    size_t filled = 0;
    // Every frame of the range is owed its cadence's pairs, the last one's too: the mix is asked
    // until they are there, in blocks of a frame's length. Its position is the pairs taken, not
    // a frame stepped per block (a block of 1600 pairs is short of an NTSC frame's 1601.6).
    while (filled < want) {
        if (m_chunk && m_chunkUsed < m_chunkBytes) {
            const size_t n = std::min(want - filled, size_t(m_chunkBytes - m_chunkUsed));
            std::memcpy(m_audioBuffer.data() + filled, m_chunk + m_chunkUsed, n);
            filled += n;
            m_chunkUsed += int(n);
            continue;
        }
        int32_t bytes = 0;
        m_chunk =
            static_cast<const uint8_t*>(m_timeline->renderAudio(system50 ? 1920 : 1600, &bytes));
        m_chunkBytes = m_chunk ? std::max(0, int(bytes) - int(bytes % kPairBytes)) : 0;
        m_chunkUsed = 0;
        // A mix that has nothing more (its last clip ended, or it cannot deliver) leaves the rest
        // of the frame silent, never the last block again.
        if (m_chunkBytes == 0) {
            m_chunk = nullptr;
            break;
        }
    }
    std::memset(m_audioBuffer.data() + filled, 0, want - filled);
}

bool ZRLiveOutputThread::build(uint8_t* frameOut, int* size, int64_t* stamp,
                               int64_t* timelineFrame) {
    const bool around = m_next > m_last;
    if (around) {
        if (!m_loop || m_loopFirst > m_last) return false;
        m_next = m_loopFirst;
    }
    // Each frame at the position that names it: a position stepped on from a fractional start
    // would drift from the frame numbers the sender shows.
    zrSetFrame(m_video, m_next, m_rate);
    if (around) {
        m_timeline->startAudioAt(m_video);
        m_chunk = nullptr;
        m_chunkBytes = m_chunkUsed = 0;
    }
    int engineSize = 0;
    const unsigned char* frame = m_timeline->dvOutputFrame(m_video, &engineSize);
    *size = 0;
    if (frame && wholeFrameSize(engineSize)) {
        std::memcpy(frameOut, frame, size_t(engineSize));
        *size = engineSize;
        m_system50 = (frame[3] & 0x80) != 0;
    }
    *timelineFrame = m_next++;
    const int64_t index = m_made.load(std::memory_order_relaxed);
    const int pairs = platform::dvCadenceSamples(m_system50, index);
    takeAudio(pairs, m_system50);
    if (*size > 0)
        platform::dvInsertAudio(std::span(frameOut, size_t(*size)), m_audioBuffer,
                                pairs * kPairBytes, kRate);
    *stamp = index;
    m_made.store(index + 1, std::memory_order_release);
    return true;
}

bool ZRLiveOutputThread::build(Slot& slot) {
    if (!build(slot.frame.data(), &slot.size, &slot.stamp, &slot.timelineFrame)) return false;
    m_produced.store(m_produced.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    slot.ready.store(true, std::memory_order_release);
    return true;
}

bool ZRLiveOutputThread::handOver() {
    std::lock_guard lock(m_reserveMutex);
    bool any = false;
    while (!m_reserve.empty()) {
        const int64_t produced = m_produced.load(std::memory_order_relaxed);
        Slot& slot = m_ring[size_t(produced % kSlots)];
        if (slot.ready.load(std::memory_order_acquire)) break;
        Made& made = m_reserve.front();
        std::memcpy(slot.frame.data(), made.frame.data(), size_t(made.size));
        slot.size = made.size;
        slot.stamp = made.stamp;
        slot.timelineFrame = made.timelineFrame;
        m_spare.push_back(std::move(made.frame));
        m_reserve.pop_front();
        m_produced.store(produced + 1, std::memory_order_release);
        slot.ready.store(true, std::memory_order_release);
        any = true;
    }
    return any;
}

bool ZRLiveOutputThread::aheadInFull() const {
    return rangeMade() || made() - consumed() >= kSlots + kReserveFrames;
}

void ZRLiveOutputThread::run() {
    while (!stopRequested()) {
        bool worked = handOver();
        Made made;
        {
            std::lock_guard lock(m_reserveMutex);
            if (!rangeMade() && m_reserve.size() < size_t(kReserveFrames)) {
                if (!m_spare.empty()) {
                    made.frame = std::move(m_spare.back());
                    m_spare.pop_back();
                } else {
                    made.frame.resize(kFrameBytes);
                }
            }
        }
        if (!made.frame.empty()) {
            // Made outside the lock: the sender hands the reserve over meanwhile.
            const bool built =
                build(made.frame.data(), &made.size, &made.stamp, &made.timelineFrame);
            std::lock_guard lock(m_reserveMutex);
            if (built)
                m_reserve.push_back(std::move(made));
            else
                m_rangeMade.store(true, std::memory_order_release);
            worked = true;
        }
        // Ten slots and the reserve ahead: the sender takes a frame every 33 or 40 ms.
        if (!worked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_finished.store(true, std::memory_order_release);
}

ZRLiveOutputThread::Slot* ZRLiveOutputThread::nextFrame(const std::function<bool()>& waitStep,
                                                        bool* waited) {
    const int64_t consumed = m_consumed.load(std::memory_order_relaxed);
    Slot& slot = m_ring[size_t(consumed % kSlots)];
    if (waited) *waited = false;
    // The sender never takes a slot the producer is still writing: it waits for the flag. A
    // frame made and waiting in the reserve comes over at once, even while the thread makes a
    // slow one. Once the range is all made (read before the hand-over), a hand-over that finds
    // the reserve empty has seen every frame in the ring: the slot still empty after it (the
    // thread's own hand-over may have filled it meanwhile) means that no frame is left.
    for (;;) {
        const bool allMade = rangeMade();
        if (slot.ready.load(std::memory_order_acquire) || handOver() ||
            slot.ready.load(std::memory_order_acquire))
            break;
        if (allMade || stopRequested() || hasFinished()) return nullptr;
        if (waitStep && !waitStep()) return nullptr;
        if (waited) *waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_consumed.store(consumed + 1, std::memory_order_release);
    return &slot;
}

void ZRLiveOutputThread::release(Slot* slot) {
    if (slot) slot->ready.store(false, std::memory_order_release);
}
