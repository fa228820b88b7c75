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
#include <QTimer>

#include <cstring>
#include <memory>
#include <span>

namespace {

constexpr int kDVMode = 1;
/// How often the window shows where a play stands.
constexpr int kShowIntervalMs = 40;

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
    if (m_playing) m_steered.store(true, std::memory_order_release);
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

ZRScopedPos ZRLiveOutput::positionOf(int64_t frame) const {
    ZRScopedPos at(m_timeline->factory());
    at->setFramerate(m_position->framerate());
    at->assignFrames(int(frame));
    return at;
}

QString ZRLiveOutput::frameText(int64_t frame) const {
    return QString::fromLatin1(positionOf(frame)->toText());
}

int64_t ZRLiveOutput::placeOnTape(const std::vector<ZRLiveOutputSender::SentFrame>& sent,
                                  bool ranOut) {
    PlayEnd& play = m_lastPlay;
    if (sent.empty() || !play.tapeStart || !play.tapeEnd) return -1;
    const bool ntsc = m_frameSize == 120000;
    const long start = zravc::frameCount(*play.tapeStart, ntsc);
    const long end = zravc::frameCount(*play.tapeEnd, ntsc);
    if (start < 0 || end <= start) return -1;
    // A tape that ran out leaves the head on its last frame, which was recorded; a record
    // stopped on the way leaves it on the first frame not recorded.
    const int64_t places = end - start + (ranOut ? 1 : 0);
    // Each frame went onto the tape after the repeats the bus sent before it.
    size_t onTape = 0;
    while (onTape < sent.size() && int64_t(onTape) + sent[onTape].repeatsBefore < places)
        ++onTape;
    if (onTape == 0) return -1;
    play.framesOnTape = int(onTape);
    play.repeatedOnTape = int(places - int64_t(onTape));
    play.lastOnTape = frameText(sent[onTape - 1].frame);
    return sent[onTape - 1].frame;
}

void ZRLiveOutput::showFrame(int64_t frame, ZRSBPSlider* slider, double lastFrames) {
    slider->gotoPosition(lastFrames > 0 ? double(frame) / lastFrames : 0.0, nullptr);
    if (m_frameSent) m_frameSent(positionOf(frame));
}

void ZRLiveOutput::showPlay(const ZRLiveOutputSender& sender, ZRSBPSlider* slider,
                            double lastFrames) {
    ZRAppState& state = appState();
    ZRAppState::Hub* toldAhead = nullptr;
    int64_t shown = -1;
    QEventLoop wait;
    const auto show = [&] {
        // While a record waits for its frames to be made ahead, the status line says so.
        const bool makingAhead = sender.phase() == ZRLiveOutputSender::Phase::MakingAhead;
        if (makingAhead && !toldAhead && state.hub) {
            toldAhead = state.hub;
            toldAhead->message(QCoreApplication::translate(
                                   "ZRLiveOutput", "Making the frames ahead of the record..."),
                               0);
        } else if (!makingAhead && toldAhead) {
            if (toldAhead == state.hub) toldAhead->message(QStringLiteral(" "), 0);
            toldAhead = nullptr;
        }
        const int64_t frame = sender.shownFrame();
        if (frame >= 0 && frame != shown) {
            shown = frame;
            showFrame(frame, slider, lastFrames);
        }
        if (sender.finished()) wait.quit();
    };
    QTimer tick;
    tick.setInterval(kShowIntervalMs);
    QObject::connect(&tick, &QTimer::timeout, &wait, show);
    show();
    if (!sender.finished()) {
        tick.start();
        wait.exec();
    }
    if (toldAhead && toldAhead == state.hub) toldAhead->message(QStringLiteral(" "), 0);
}

void ZRLiveOutput::stopPlay() {
    if (!m_sender) return;
    m_sender->requestStop();
    // The sender ends the record on its own thread; the window's events go on meanwhile.
    QEventLoop wait;
    QTimer tick;
    tick.setInterval(kShowIntervalMs);
    QObject::connect(&tick, &QTimer::timeout, &wait, [&] {
        if (!m_sender || m_sender->finished()) wait.quit();
    });
    tick.start();
    if (m_sender && !m_sender->finished()) wait.exec();
    // Nothing reads the project any more once this returns: the caller may replace it.
    if (m_producerToStop) m_producerToStop->stopAndWait();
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
    m_recordAsked = record;
    m_steered = false;
    DVAudioFormat format(m_timeline);
    const double lastFrames = last->toFrames();
    // The out point is played, as a render of the same marks includes it: the producer stops
    // before the frame after it, and loops back to the in point, where the sender goes back too.
    ZRScopedPos afterOut(factory, out);
    afterOut->increment();
    auto producer = std::make_unique<ZRLiveOutputThread>(m_timeline, afterOut, current, in, loop);
    producer->start();
    m_producer = m_producerToStop = producer.get();
    ZRLiveOutputSender::Plan plan;
    plan.device = m_device.get();
    plan.asker = m_asker;
    plan.deviceName = m_deviceName;
    plan.producer = producer.get();
    plan.first = int64_t(current->toFrames());
    plan.in = int64_t(in->toFrames());
    plan.out = int64_t(out->toFrames());
    plan.loop = loop;
    plan.record = record;
    plan.stopFlag = &state.stopRequested;
    plan.steered = &m_steered;
    ZRLiveOutputSender sender(std::move(plan));
    m_sender = &sender;
    sender.start();
    showPlay(sender, slider, lastFrames);
    sender.wait();
    m_sender = nullptr;

    const ZRLiveOutputSender::Result& result = sender.result();
    PlayEnd& play = m_lastPlay;
    play.frames = result.frames;
    play.outPoint = frameText(int64_t(out->toFrames()));
    if (result.frames > 0) {
        play.first = frameText(result.firstFrame);
        play.last = frameText(result.lastFrame);
    }
    play.recorded = result.recorded;
    play.recordAsked = result.recordAsked;
    play.recordTaken = result.recordTaken;
    play.endedRecord = result.endedRecord;
    play.steered = m_steered.load(std::memory_order_acquire);
    play.repeated = result.repeated;
    play.tapeStart = result.tapeStart;
    play.tapeEnd = result.tapeEnd;
    play.makingLate = result.producerLate;
    play.endedByDevice = result.recordEndedByDevice;
    if (sender.lastFrameSize() > 0) {
        // What the device shows now: the last frame, its sound muted unless it was recorded.
        std::memcpy(m_frame.data(), sender.lastFrame(), size_t(sender.lastFrameSize()));
        m_frameSize = sender.lastFrameSize();
    }
    int64_t rest = result.restFrame;
    // A record that ended before the play did: the frames the tape holds are told, and a tape
    // that ran out leaves the play on the last frame it holds. One that ended on its own ran
    // out of tape; one the user stopped did not.
    if (result.recordTaken && !result.recorded && result.frames > 0) {
        const int64_t lastOnTape =
            placeOnTape(result.recordedSent, result.recordEndedByDevice || !play.steered);
        if (result.recordEndedByDevice && lastOnTape >= 0) rest = lastOnTape;
    }
    current->assignFrames(int(rest));
    showFrame(rest, slider, lastFrames);
    producer->stopAndWait();
    m_producer = m_producerToStop = nullptr;
    producer.reset();
    m_playing = false;
    m_recordAsked = false;
    state.exportRunning = false;
    state.stopRequested = false;
}
