#include "output/ZRLiveOutput.h"

#include "editor/ZRAppState.h"
#include "editor/ZRScopedPos.h"
#include "engine/api/IZRTimeline.h"
#include "output/ZRLiveOutputThread.h"
#include "platform/dvcodec/DVFrameAudio.h"
#include "platform/dvdevice/IZRDevice.h"
#include "views/ZRSBPSlider.h"

#include <QCoreApplication>

#include <cstring>
#include <span>

namespace {

constexpr int kDVMode = 1;

bool wholeFrameSize(int size) {
    return size == 120000 || size == 144000;
}

// The engine's mix as DV carries it for the run: 48 kHz, 16 bits, stereo, as the run's own
// format: the project's "Audio Settings" (what a save during the play writes) stay its own.
class DVAudioFormat {
public:
    explicit DVAudioFormat(IZRTimeline* timeline) : m_settings(timeline->settings()) {
        m_settings->setIntTripleSetting(kOutputAudioSettings, 48000, 16, 2);
    }
    ~DVAudioFormat() { m_settings->setIntTripleSetting(kOutputAudioSettings, 0, 0, 0); }
    DVAudioFormat(const DVAudioFormat&) = delete;
    DVAudioFormat& operator=(const DVAudioFormat&) = delete;

private:
    static constexpr const char* kOutputAudioSettings = "Output Audio Settings";
    IZRSettings* m_settings;
};

} // namespace

ZRLiveOutput::ZRLiveOutput(IZRTimeline* timeline) : m_timeline(timeline) {}

ZRLiveOutput::~ZRLiveOutput() {
    close();
}

bool ZRLiveOutput::open(const QString& deviceName, int frameSize) {
    if (m_open || !m_timeline) return m_open;
    if (!m_timeline->startDVOutput(kDVMode)) return false;
    m_device = IZRCreateDeviceInstance(ZRDeviceDVOutput);
    ZRDeviceOpenParams params{frameSize, deviceName};
    if (m_device && m_device->open(kDeviceUser, &params)) {
        m_position = m_timeline->factory()->createPos();
        m_open = true;
        return true;
    }
    // Nothing is left running for a device that never opened.
    m_device.reset();
    m_timeline->stopDVOutput();
    return false;
}

void ZRLiveOutput::close() {
    if (!m_device) return;
    m_device->close();
    m_timeline->stopDVOutput();
    if (m_position) m_timeline->factory()->destroyPos(m_position);
    m_position = nullptr;
    m_device.reset();
    m_open = false;
}

bool ZRLiveOutput::writeFrame(const uint8_t* data, int size) {
    if (!data || !wholeFrameSize(size)) return false;
    return m_device->write(data, size);
}

void ZRLiveOutput::sendFrameAt(IZRPos* position) {
    if (!m_open || !position || appState().exportRunning.load()) return;
    if (position != m_position) m_position->assign(position);
    int size = 0;
    const unsigned char* frame = m_timeline->dvOutputFrame(m_position, &size);
    // The engine answers null when it cannot encode: nothing goes out then.
    if (!frame || !wholeFrameSize(size)) return;
    std::memcpy(m_frame.data(), frame, size_t(size));
    m_frameSize = size;
    platform::dvMuteAudioPacks(std::span(m_frame.data(), size_t(size)));
    if (writeFrame(m_frame.data(), size) && m_frameSent) m_frameSent(m_position);
}

void ZRLiveOutput::sendCommand(long code) {
    if (m_device && m_open) m_device->setValue(kAvcKey, &code);
}

void ZRLiveOutput::queryState(long* out) {
    *out = 0;
    if (m_device && m_open && !m_device->getValue(kAvcKey, out)) *out = 0;
}

bool ZRLiveOutput::deviceRecording() {
    long state = 0;
    queryState(&state);
    return state == kRecordingState;
}

void ZRLiveOutput::drain() {
    long any = 0;
    if (m_device && m_open) m_device->setValue(kDrainKey, &any);
}

void ZRLiveOutput::playRange(ZRSBPSlider* slider, bool loop, bool record) {
    if (!m_open || m_playing || !slider) return;
    m_lastPlay = {};
    IZRObjectFactory* factory = m_timeline->factory();
    ZRScopedPos last(factory, m_timeline->endPosition());
    if (last->toFrames() <= 0) return;
    ZRAppState& state = appState();
    state.exportRunning = true;
    last->decrement();
    const double lastMs = last->toMilliseconds();
    ZRScopedPos out(factory), in(factory);
    out->setMilliseconds(unsigned(lastMs * (1.0 - slider->markOut())));
    in->setMilliseconds(unsigned(lastMs * slider->markIn()));
    if (state.sharedPos) state.sharedPos->assign(in);
    IZRPos* current = m_position;
    // Outside the range, the out point included (where the last play left it), play starts at
    // the in point: a second press of play plays the range again.
    if (!(*current < out.get()) || *current < in.get()) current->assign(in);
    if (*current >= out.get()) {
        state.exportRunning = false;
        return;
    }
    if (state.sharedPos) state.sharedPos->assign(last);

    m_playing = true;
    DVAudioFormat format(m_timeline);
    const double lastFrames = last->toFrames();
    // The out point is played, as a render of the same marks includes it: the producer stops
    // before the frame after it, and loops back to the in point, where the sender goes back too.
    ZRScopedPos afterOut(factory, out);
    afterOut->increment();
    auto producer = std::make_unique<ZRLiveOutputThread>(m_timeline, afterOut, current, in, loop);
    producer->start();
    m_producer = producer.get();
    const auto keepWaiting = [&state] {
        QCoreApplication::processEvents();
        return !state.stopRequested.load();
    };
    const ZRLiveOutputThread::Slot* sent = nullptr;
    if (record) {
        // The ring is full: the first frame follows the record at once.
        drain();
        sendCommand(kRecordingState);
    }
    for (;;) {
        while (!state.stopRequested.load() && *current <= out.get()) {
            ZRLiveOutputThread::Slot* slot = producer->nextFrame(keepWaiting);
            if (!slot) break;
            slider->gotoPosition(lastFrames > 0 ? current->toFrames() / lastFrames : 0.0, nullptr);
            if (writeFrame(slot->frame.data(), slot->size)) {
                std::memcpy(m_frame.data(), slot->frame.data(), size_t(slot->size));
                m_frameSize = slot->size;
                sent = slot;
                const QString at = QString::fromLatin1(current->toText());
                if (m_lastPlay.frames++ == 0) m_lastPlay.first = at;
                m_lastPlay.last = at;
                if (m_frameSent) m_frameSent(current);
            }
            producer->release(slot);
            current->increment();
            QCoreApplication::processEvents();
        }
        if (!loop || state.stopRequested.load() || producer->hasFinished()) break;
        current->assign(in);
    }
    // Played to the end, the device rests on the out point, and so does the live position.
    if (*current > out.get()) current->assign(out);
    // The device stays on a still picture without sound. A recording camcorder would put that
    // still on the tape after the out point, and so would it the frame the bus repeats once no
    // new one comes, over the rest of its tape: once it took the last frame of the range it
    // pauses its recording and stops.
    m_lastPlay.recorded = sent && deviceRecording();
    if (m_lastPlay.recorded) {
        drain();
        sendCommand(kRecordPauseCode);
        sendCommand(kStopCode);
    } else if (sent && wholeFrameSize(m_frameSize)) {
        platform::dvMuteAudioPacks(std::span(m_frame.data(), size_t(m_frameSize)));
        writeFrame(m_frame.data(), m_frameSize);
    }
    producer->stopAndWait();
    m_producer = nullptr;
    producer.reset();
    m_playing = false;
    state.exportRunning = false;
    state.stopRequested = false;
}
