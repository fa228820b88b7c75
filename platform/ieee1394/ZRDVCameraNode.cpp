/*
 * Runs a DV camcorder as a graph node. The constructor adds its two pins, subscribes to bus
 * notices and starts a thread that sends queued AV/C commands one at a time. onPause resets the
 * counters, asks the device for its signal mode if no frame has shown the system yet, and starts
 * receiving or transmitting for each connected pin; onStop ends both. Frames from the bus
 * (frameArrived) and samples from upstream (receive) each set the system from the frame itself and
 * advance the count that clockTime scales.
 */
#include "platform/ieee1394/ZRDVCameraNode.h"

#include "platform/ieee1394/ZRAvcCommands.h"
#include "platform/segments/DvFrame.h"

ZRDVCameraNode::ZRDVCameraNode(std::shared_ptr<IZR1394Bus> bus, uint64_t guid, std::string label)
    : ZRGraphNode("DV Camcorder"), m_bus(std::move(bus)), m_guid(guid), m_label(std::move(label)) {
    addPin(ZRGraphPin::Direction::Output, "DV A/V Out", {kZRStreamInterleavedDV, "dvsd"});
    addPin(ZRGraphPin::Direction::Input, "DV A/V In", {kZRStreamInterleavedDV, ""});
    // Only the first Lost notice for this GUID since the last start acts: exchange(true) turns
    // away repeats, and onPause clears the flag.
    m_noticeId = m_bus->addNoticeSink([this](IZR1394Bus::Notice what, uint64_t guid) {
        if (what != IZR1394Bus::Notice::Lost || guid != m_guid || m_lost.exchange(true)) return;
        if (state() == ZRGraphState::Stopped) return;
        notify(kZREventDeviceLost);
        // What reached the writers is completed when the graph stops.
        if (m_receiving.load()) deliverEndOfStream(outputPin(0));
    });
    m_transportThread = std::thread([this] { transportLoop(); });
}

ZRDVCameraNode::~ZRDVCameraNode() {
    // The sink is removed first, so a notice during destruction no longer reaches this object;
    // streams stop next, then the loop is told to quit and joined.
    m_bus->removeNoticeSink(m_noticeId);
    (void)ZRDVCameraNode::onStop();
    {
        std::lock_guard lock(m_jobMutex);
        m_quit = true;
    }
    m_jobWake.notify_all();
    m_transportThread.join();
}

void ZRDVCameraNode::submit(std::vector<uint8_t> request, Done done) {
    {
        std::lock_guard lock(m_jobMutex);
        // Once m_quit is set nothing is queued: the callback hears NodeGone at once, outside the
        // lock.
        if (!m_quit) {
            m_jobs.push_back({std::move(request), std::move(done)});
            m_jobWake.notify_one();
            return;
        }
    }
    if (done) done(ZR1394Status::NodeGone, {});
}

void ZRDVCameraNode::transportLoop() {
    std::unique_lock lock(m_jobMutex);
    for (;;) {
        m_jobWake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
        // The wait ends with jobs left only so that they can be drained; an empty queue here means
        // m_quit was set.
        if (m_jobs.empty()) return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        const bool quitting = m_quit;
        // The lock is released for the transaction and the callback, so a callback may itself call
        // submit.
        lock.unlock();
        std::vector<uint8_t> reply;
        // Commands still queued at destruction never reach the device.
        const ZR1394Status status =
            quitting ? ZR1394Status::NodeGone : m_bus->transact(m_guid, job.request, &reply);
        if (job.done) job.done(status, std::move(reply));
        lock.lock();
    }
}

ZRMediaTime ZRDVCameraNode::clockTime() const {
    // Example: 50 frames at 625 lines give 50 × 400000 = 20000000; the current system's rate
    // scales the whole count.
    const ZRMediaTime frame = isNtsc() ? 333667 : 400000;
    return m_clockFrames.load() * frame;
}

ZRGraphResult ZRDVCameraNode::queryState() const {
    // A live source delivers nothing while paused.
    return state() == ZRGraphState::Paused && outputPin(0)->isConnected() ? kZRGraphCantCue
                                                                          : kZRGraphOk;
}

ZRGraphResult ZRDVCameraNode::onPause(ZRGraphState from) {
    if (from != ZRGraphState::Stopped) return kZRGraphOk;
    m_received = m_incomplete = m_sentFrames = m_clockFrames = 0;
    m_lost = false;
    // A stopped tape sends no frame to tell its system: the device is asked which it plays. A
    // frame that came first tells it already.
    if (!m_framesSeen.load())
        submit(zravc::signalModeRequest(), [this](ZR1394Status status, std::vector<uint8_t> reply) {
            // A failed reply is ignored, and so is any reply after a frame has arrived, because
            // the frame's own system wins.
            if (status != ZR1394Status::Ok || m_framesSeen.load()) return;
            if (const std::optional<bool> ntsc = zravc::signalModeNtsc(reply)) m_ntsc = *ntsc;
        });
    if (outputPin(0)->isConnected()) {
        const bool started =
            m_bus->startReceive(m_guid, [this](std::span<const uint8_t> frame, bool complete) {
                frameArrived(frame, complete);
            });
        if (!started) return kZRGraphFail;
        m_receiving = true;
    }
    if (inputPin(0)->isConnected()) {
        // pal is taken from the system known now; the signal-mode request queued above may not
        // have answered yet.
        if (!m_bus->startTransmit(m_guid, !isNtsc())) {
            onStop();
            return kZRGraphFail;
        }
        m_transmitting = true;
    }
    return kZRGraphOk;
}

ZRGraphResult ZRDVCameraNode::onStop() {
    if (m_receiving.exchange(false)) m_bus->stopReceive(m_guid);
    if (m_transmitting.exchange(false)) m_bus->stopTransmit(m_guid);
    return kZRGraphOk;
}

void ZRDVCameraNode::frameArrived(std::span<const uint8_t> frame, bool complete) {
    if (!complete || !segments::isWholeDvFrame(frame.size())) {
        ++m_incomplete;
        return;
    }
    m_ntsc = segments::isDv525(frame);
    m_framesSeen = true;
    // Every whole frame sets the system, even while paused, but only a running graph delivers
    // samples.
    if (state() != ZRGraphState::Running) return;
    const int64_t n = m_received++;
    ZRMediaSample sample =
        ZRMediaSample::fromBytes(std::vector<uint8_t>(frame.begin(), frame.end()));
    const ZRMediaTime duration = isNtsc() ? 333667 : 400000;
    sample.time = n * duration;
    sample.duration = duration;
    sample.sequence = n;
    // Example: the fourth frame on a 525-line tape has n = 3, time 1001001 and duration 333667;
    // only n == 0 marks a discontinuity.
    sample.discontinuity = n == 0;
    m_clockFrames = n + 1;
    deliver(outputPin(0), sample);
}

void ZRDVCameraNode::receive(ZRGraphPin*, const ZRMediaSample& sample) {
    if (!m_transmitting.load() || !sample.data) return;
    if (segments::isWholeDvFrame(sample.size())) {
        m_ntsc = segments::isDv525(*sample.data);
        m_framesSeen = true;
    }
    if (m_bus->transmit(m_guid, *sample.data)) {
        ++m_sentFrames;
        ++m_clockFrames;
    }
}
