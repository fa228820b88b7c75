#include "output/ZRLiveOutputSender.h"

#include "output/ZRDVDeviceAsker.h"
#include "output/ZRLiveOutput.h"
#include "output/ZRLiveOutputThread.h"
#include "platform/dvcodec/DVFrameAudio.h"
#include "platform/dvdevice/IZRDevice.h"

#include <chrono>
#include <cstring>
#include <span>

namespace {

constexpr long kRecordingState = ZRLiveOutput::kRecordingState;
constexpr long kRecordPauseCode = ZRLiveOutput::kRecordPauseCode;
constexpr long kStopCode = ZRLiveOutput::kStopCode;
/// How often the watch asks a recording device its state.
constexpr auto kWatchInterval = std::chrono::milliseconds(250);
/// How often a device is asked its state before its silence is taken as its answer.
constexpr int kStateTries = 3;

bool wholeFrameSize(int size) {
    return size == 120000 || size == 144000;
}

// A whole frame whose header's DSF bit names the system of its size: the only kind a device
// takes, so that one it refuses has left the bus.
bool sendableFrame(const uint8_t* frame, int size) {
    return wholeFrameSize(size) && ((frame[3] & 0x80) != 0) == (size == 144000);
}

} // namespace

ZRLiveOutputSender::ZRLiveOutputSender(Plan plan) : m_plan(std::move(plan)) {
    m_result.recordAsked = m_plan.record;
    m_result.restFrame = m_plan.first;
    if (m_plan.record) m_phase.store(Phase::MakingAhead, std::memory_order_relaxed);
}

ZRLiveOutputSender::~ZRLiveOutputSender() {
    requestStop();
    wait();
}

void ZRLiveOutputSender::start() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
}

void ZRLiveOutputSender::wait() {
    if (m_thread.joinable()) m_thread.join();
}

bool ZRLiveOutputSender::stopping() const {
    return m_stop.load(std::memory_order_acquire) ||
           (m_plan.stopFlag && m_plan.stopFlag->load(std::memory_order_acquire));
}

bool ZRLiveOutputSender::write(const uint8_t* data, int size) {
    if (!data || !wholeFrameSize(size)) return false;
    return m_plan.device->write(data, size);
}

void ZRLiveOutputSender::drain() {
    long any = 0;
    m_plan.device->setValue(ZRLiveOutput::kDrainKey, &any);
}

int64_t ZRLiveOutputSender::busRepeats() {
    long repeats = 0;
    return m_plan.device->getValue(ZRLiveOutput::kRepeatsKey, &repeats) ? repeats : 0;
}

bool ZRLiveOutputSender::devicePresent() {
    long present = 1;
    return !m_plan.device->getValue(ZRLiveOutput::kPresentKey, &present) || present != 0;
}

std::optional<long> ZRLiveOutputSender::deviceState() {
    for (int i = 0; i < kStateTries; ++i)
        if (const std::optional<long> state = m_plan.asker->stateInOrder(m_plan.deviceName))
            return state;
    return std::nullopt;
}

bool ZRLiveOutputSender::endDeviceRecord(bool whenUnsure) {
    const std::optional<long> state = deviceState();
    if (state ? *state != kRecordingState : !whenUnsure) return false;
    m_plan.asker->commandInOrder(m_plan.deviceName, kRecordPauseCode);
    m_plan.asker->commandInOrder(m_plan.deviceName, kStopCode);
    return true;
}

bool ZRLiveOutputSender::startRecord() {
    // A record the device still runs (its own input, or one started on it) ends first, before
    // the frames are made ahead: left running meanwhile, it would take the tape on, maybe to its
    // end, and the new record starts with the range where the tape stood.
    m_result.endedRecord = endDeviceRecord(false);
    // A stretch the engine makes slowly would leave the bus without a frame, and the camcorder
    // records the last one again in its place: the record waits until the frames are made as
    // far ahead as the producer goes.
    while (!stopping() && !m_plan.producer->aheadInFull())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (stopping()) return false;
    m_phase.store(Phase::StartingRecord, std::memory_order_release);
    // One started on the device meanwhile ends too.
    if (endDeviceRecord(false)) m_result.endedRecord = true;
    m_result.tapeStart = m_plan.asker->timeCodeInOrder(m_plan.deviceName);
    // A stop that came meanwhile starts no record.
    if (stopping()) return false;
    // The still the device showed leaves the bus; the first frame follows the record.
    drain();
    m_drained = true;
    m_recordSent = true;
    m_recording = m_result.recordTaken =
        m_plan.asker->commandInOrder(m_plan.deviceName, kRecordingState);
    return true;
}

void ZRLiveOutputSender::watchRecord() {
    while (!m_watchQuit.load(std::memory_order_acquire)) {
        for (auto waited = std::chrono::milliseconds(0);
             waited < kWatchInterval && !m_watchQuit.load(std::memory_order_acquire);
             waited += std::chrono::milliseconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (m_watchQuit.load(std::memory_order_acquire)) return;
        const std::optional<long> state = m_plan.asker->stateInOrder(m_plan.deviceName);
        // A device that did not answer says nothing; one the user steered (paused, stopped) is
        // the user's to run, and the play goes on.
        if (!state || *state == kRecordingState) continue;
        if (m_plan.steered && m_plan.steered->load(std::memory_order_acquire)) continue;
        m_recordGone.store(true, std::memory_order_release);
        return;
    }
}

void ZRLiveOutputSender::sendRange() {
    ZRLiveOutputThread* producer = m_plan.producer;
    const auto keepWaiting = [this] {
        return !stopping() && !m_recordGone.load(std::memory_order_acquire);
    };
    bool sentAny = false;
    // The producer makes the range's frames, each naming its own, and says when none is left.
    while (keepWaiting()) {
        bool waited = false;
        ZRLiveOutputThread::Slot* slot = producer->nextFrame(keepWaiting, &waited);
        if (!slot) break;
        const int64_t current = slot->timelineFrame;
        // A frame not made when it was due after the first one: the bus may have repeated the
        // one before.
        if (sentAny && waited) m_result.producerLate = true;
        if (!sentAny && !m_drained) m_repeatsAtStart = busRepeats();
        // The repeats since the first frame went out came before this one; only a record places
        // its frames by them, so a play without one does not ask the bus each frame.
        const int64_t repeats = m_recording && sentAny ? busRepeats() - m_repeatsAtStart : 0;
        // A frame the engine could not make is left out, the next keeping its place.
        if (sendableFrame(slot->frame.data(), slot->size)) {
            if (!m_plan.device->write(slot->frame.data(), slot->size)) {
                // The device takes no more frames: lost when it left the bus, else the write
                // failed with it still there. Either way the play ends here.
                (devicePresent() ? m_result.writeFailed : m_result.deviceLost) = true;
                producer->release(slot);
                break;
            }
            std::memcpy(m_last.data(), slot->frame.data(), size_t(slot->size));
            m_lastSize = slot->size;
            sentAny = true;
            if (m_recording) m_result.recordedSent.push_back({current, repeats});
            if (m_result.frames++ == 0) m_result.firstFrame = current;
            m_result.lastFrame = current;
            m_shown.store(current, std::memory_order_release);
        }
        producer->release(slot);
    }
    // The play rests where the device does: on the last frame it took, the out point when
    // played to the end.
    m_result.restFrame = m_result.frames > 0 ? m_result.lastFrame : m_plan.first;
}

void ZRLiveOutputSender::endPlay() {
    m_phase.store(Phase::Ending, std::memory_order_release);
    m_result.recordEndedByDevice = m_recordGone.load(std::memory_order_acquire);
    // A device that refused a frame gets no frame more: the repeats counted up to then stand. A
    // record it was told to start is paused and stopped all the same: one still on the bus would
    // record on over the rest of its tape, and to one gone the commands fail at once.
    if (m_result.deviceLost || m_result.writeFailed) {
        m_result.repeated = int(busRepeats() - m_repeatsAtStart);
        if (m_recordSent) {
            m_plan.asker->commandInOrder(m_plan.deviceName, kRecordPauseCode);
            m_plan.asker->commandInOrder(m_plan.deviceName, kStopCode);
        }
        if (m_result.writeFailed && m_result.recordAsked)
            m_result.tapeEnd = m_plan.asker->timeCodeInOrder(m_plan.deviceName);
        return;
    }
    // A device told to record is told to end it whatever came after (a stop before the first
    // frame included): left recording, it would record the bus's still over the rest of its tape.
    if (m_lastSize == 0 && !m_recordSent) return;
    // The device takes what the bus holds; then nothing more reaches it, and the bus repeats
    // nothing.
    drain();
    m_result.repeated = int(busRepeats() - m_repeatsAtStart);
    // The device stays on a still picture without sound. A recording camcorder would put that
    // still on its tape after the out point: once it took the last frame of the range it pauses
    // its recording and stops. One that was told to record and does not say whether it still
    // does (its answer to the record lost, or to the question) is taken to record: a record pause
    // and a stop cost nothing to one that stopped.
    m_result.recorded = endDeviceRecord(m_recordSent) && m_lastSize > 0;
    if (m_result.recorded || m_result.recordAsked)
        m_result.tapeEnd = m_plan.asker->timeCodeInOrder(m_plan.deviceName);
    if (!m_result.recorded && m_lastSize > 0) {
        platform::dvMuteAudioPacks(std::span(m_last.data(), size_t(m_lastSize)));
        write(m_last.data(), m_lastSize);
    }
}

void ZRLiveOutputSender::run() {
    const bool go = !m_plan.record || startRecord();
    m_phase.store(Phase::Playing, std::memory_order_release);
    if (go) {
        if (m_recording) m_watch = std::thread([this] { watchRecord(); });
        sendRange();
        m_watchQuit.store(true, std::memory_order_release);
        if (m_watch.joinable()) m_watch.join();
    }
    endPlay();
    m_phase.store(Phase::Done, std::memory_order_release);
    m_finished.store(true, std::memory_order_release);
}
