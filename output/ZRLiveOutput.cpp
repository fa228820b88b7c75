#include "output/ZRLiveOutput.h"

#include "editor/ZRAppState.h"
#include "editor/ZRScopedPos.h"
#include "engine/api/IZRTimeline.h"
#include "output/ZRDVDeviceAsker.h"
#include "output/ZRLiveOutputThread.h"
#include "platform/dvcodec/DVFrameAudio.h"
#include "platform/dvdevice/IZRDevice.h"
#include "platform/ieee1394/ZRAvcCommands.h"
#include "views/ZRSBPSlider.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstring>
#include <memory>
#include <span>
#include <thread>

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

/// A frame of a recorded play as it went out: its timeline frame and the frames the bus had
/// repeated since the first one, before it.
struct ZRLiveOutput::SentFrame {
    int64_t frame;
    int64_t repeatsBefore;
};

ZRLiveOutput::ZRLiveOutput(IZRTimeline* timeline, ZRDVDeviceAsker* asker)
    : m_timeline(timeline), m_ownAsker(asker ? nullptr : std::make_unique<ZRDVDeviceAsker>()),
      m_asker(asker ? asker : m_ownAsker.get()) {}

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
        m_deviceName = deviceName;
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

void ZRLiveOutput::command(long code, std::function<void(bool)> done) {
    if (!m_device || !m_open) return;
    if (m_playing) m_lastPlay.steered = true;
    m_asker->command(m_deviceName, code, std::move(done));
}

void ZRLiveOutput::askState(std::function<void(long)> answer) {
    if (!m_device || !m_open) {
        answer(0);
        return;
    }
    m_asker->askState(m_deviceName, [answer = std::move(answer)](std::optional<long> state) {
        answer(state.value_or(0));
    });
}

namespace {

// Asks through `ask` and returns the answer once it came: the GUI's events go on meanwhile (the
// answer itself comes as one of them). The asker answers every question, a silent device after
// its time-out; only `ZRDVDeviceAsker::forget` drops answers, and nothing calls it while a play
// waits here.
template <class T, class Ask> T awaitAnswer(Ask&& ask) {
    auto answer = std::make_shared<std::optional<T>>();
    ask([answer](T value) { *answer = std::move(value); });
    while (!*answer) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!*answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::move(**answer);
}

} // namespace

long ZRLiveOutput::awaitState() {
    return awaitAnswer<std::optional<long>>(
               [this](auto answer) { m_asker->askState(m_deviceName, std::move(answer)); })
        .value_or(0);
}

bool ZRLiveOutput::awaitCommand(long code) {
    return awaitAnswer<bool>(
        [this, code](auto answer) { m_asker->command(m_deviceName, code, std::move(answer)); });
}

bool ZRLiveOutput::endDeviceRecord() {
    if (awaitState() != kRecordingState) return false;
    awaitCommand(kRecordPauseCode);
    awaitCommand(kStopCode);
    return true;
}

std::optional<uint32_t> ZRLiveOutput::awaitTimeCode() {
    return awaitAnswer<std::optional<uint32_t>>(
        [this](auto answer) { m_asker->askTimeCode(m_deviceName, std::move(answer)); });
}

void ZRLiveOutput::drain() {
    long any = 0;
    if (m_device && m_open) m_device->setValue(kDrainKey, &any);
}

int64_t ZRLiveOutput::busRepeats() {
    long repeats = 0;
    return m_device && m_open && m_device->getValue(kRepeatsKey, &repeats) ? repeats : 0;
}

void ZRLiveOutput::placeOnTape(const std::vector<SentFrame>& sent, bool ranOut) {
    PlayEnd& play = m_lastPlay;
    if (sent.empty() || !play.tapeStart || !play.tapeEnd) return;
    const bool ntsc = m_frameSize == 120000;
    const long start = zravc::frameCount(*play.tapeStart, ntsc);
    const long end = zravc::frameCount(*play.tapeEnd, ntsc);
    if (start < 0 || end <= start) return;
    // A tape that ran out leaves the head on its last frame, which was recorded; a record
    // stopped on the way leaves it on the first frame not recorded.
    const int64_t places = end - start + (ranOut ? 1 : 0);
    // Each frame went onto the tape after the repeats the bus sent before it.
    size_t onTape = 0;
    while (onTape < sent.size() && int64_t(onTape) + sent[onTape].repeatsBefore < places)
        ++onTape;
    if (onTape == 0) return;
    play.framesOnTape = int(onTape);
    play.repeatedOnTape = int(places - int64_t(onTape));
    ZRScopedPos last(m_timeline->factory());
    last->setFramerate(m_position->framerate());
    last->assignFrames(int(sent[onTape - 1].frame));
    play.lastOnTape = QString::fromLatin1(last->toText());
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
    // The frames of a record as they went out, to place them on the tape should it end early.
    std::vector<SentFrame> recordedSent;
    bool recording = false;
    bool drained = false;
    if (record) {
        m_lastPlay.recordAsked = true;
        // A stretch the engine makes slowly would leave the bus without a frame, and the
        // camcorder records the last one again in its place: the record waits until the frames
        // are made as far ahead as the producer goes.
        ZRAppState::Hub* hub = producer->aheadInFull() ? nullptr : state.hub;
        if (hub)
            hub->message(QCoreApplication::translate("ZRLiveOutput",
                                                     "Making the frames ahead of the record..."),
                         0);
        while (!state.stopRequested.load() && !producer->aheadInFull()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (hub && hub == state.hub) hub->message(QStringLiteral(" "), 0);
        if (!state.stopRequested.load()) {
            // A record the device still runs (its own input, or one started on it) ends first:
            // the new one starts with the range.
            m_lastPlay.endedRecord = endDeviceRecord();
            m_lastPlay.tapeStart = awaitTimeCode();
            // The still the device showed leaves the bus; the first frame follows the record.
            drain();
            drained = true;
            recording = m_lastPlay.recordTaken = awaitCommand(kRecordingState);
        }
    }
    // The bus counts its repeats from the start of a transmission: the first write after the
    // drain starts one; without it the still's repeats up to the first frame are not the play's.
    int64_t repeatsAtStart = 0;
    for (;;) {
        while (!state.stopRequested.load() && *current <= out.get()) {
            ZRLiveOutputThread::Slot* slot = producer->nextFrame(keepWaiting);
            if (!slot) break;
            slider->gotoPosition(lastFrames > 0 ? current->toFrames() / lastFrames : 0.0, nullptr);
            if (!sent && !drained) repeatsAtStart = busRepeats();
            // The repeats since the first frame went out came before this one; only a record
            // places its frames by them, so a play without one does not ask the bus each frame.
            const int64_t repeats = recording && sent ? busRepeats() - repeatsAtStart : 0;
            if (writeFrame(slot->frame.data(), slot->size)) {
                std::memcpy(m_frame.data(), slot->frame.data(), size_t(slot->size));
                m_frameSize = slot->size;
                sent = slot;
                if (recording) recordedSent.push_back({int64_t(current->toFrames()), repeats});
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
    if (sent) {
        // The device takes what the bus holds; then nothing more reaches it, and the bus
        // repeats nothing.
        drain();
        m_lastPlay.repeated = int(busRepeats() - repeatsAtStart);
        // The device stays on a still picture without sound. A recording camcorder would put
        // that still on its tape after the out point: once it took the last frame of the range
        // it pauses its recording and stops.
        m_lastPlay.recorded = endDeviceRecord();
        if (m_lastPlay.recorded || m_lastPlay.recordAsked) m_lastPlay.tapeEnd = awaitTimeCode();
        if (!m_lastPlay.recorded) {
            // A record that ended on its own ran out of tape; one the user stopped did not.
            if (recording) placeOnTape(recordedSent, !m_lastPlay.steered);
            if (wholeFrameSize(m_frameSize)) {
                platform::dvMuteAudioPacks(std::span(m_frame.data(), size_t(m_frameSize)));
                writeFrame(m_frame.data(), m_frameSize);
            }
        }
    }
    producer->stopAndWait();
    m_producer = nullptr;
    producer.reset();
    m_playing = false;
    state.exportRunning = false;
    state.stopRequested = false;
}
