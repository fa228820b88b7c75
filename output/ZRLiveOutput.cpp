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

/// A play while it runs: its range in whole timeline frames, decided once, and the threads that
/// make and send it. It ends (`finishPlay`) before `playRange` returns, or earlier in `stopPlay`.
struct ZRLiveOutput::Run {
    Run(IZRTimeline* timeline, ZRSBPSlider* slider) : format(timeline), slider(slider) {}

    DVAudioFormat format;
    ZRSBPSlider* slider;
    double rate = 0;
    int64_t lastFrame = 0;
    int64_t out = 0;
    std::unique_ptr<ZRLiveOutputThread> producer;
    std::unique_ptr<ZRLiveOutputSender> sender;
};

ZRLiveOutput::ZRLiveOutput(IZRTimeline* timeline, ZRDVDeviceAsker* asker)
    : m_timeline(timeline), m_ownAsker(asker ? nullptr : std::make_unique<ZRDVDeviceAsker>()),
      m_asker(asker ? asker : m_ownAsker.get()) {}

ZRLiveOutput::~ZRLiveOutput() {
    close();
}

const ZRLiveOutputThread* ZRLiveOutput::producer() const {
    return m_run ? m_run->producer.get() : nullptr;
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

void ZRLiveOutput::showPlay() {
    const uint64_t run = m_runNumber;
    int64_t shown = -1;
    QEventLoop wait;
    const auto show = [&] {
        // The play may have ended in `stopPlay` meanwhile, or another begun since.
        if (!m_run || m_runNumber != run) {
            wait.quit();
            return;
        }
        const ZRLiveOutputSender& sender = *m_run->sender;
        // While a record waits for its frames to be made ahead, the status line says so.
        ZRAppState& state = appState();
        const bool makingAhead = sender.phase() == ZRLiveOutputSender::Phase::MakingAhead;
        if (makingAhead && !m_toldAhead && state.hub) {
            m_toldAhead = state.hub;
            m_toldAhead->message(QCoreApplication::translate(
                                     "ZRLiveOutput", "Making the frames ahead of the record..."),
                                 0);
        } else if (!makingAhead) {
            clearToldAhead();
        }
        const int64_t frame = sender.shownFrame();
        if (frame >= 0 && frame != shown) {
            shown = frame;
            showFrame(frame, m_run->slider, double(m_run->lastFrame));
        }
        if (sender.finished()) wait.quit();
    };
    QTimer tick;
    tick.setInterval(kShowIntervalMs);
    QObject::connect(&tick, &QTimer::timeout, &wait, show);
    show();
    if (m_run && m_runNumber == run && !m_run->sender->finished()) {
        tick.start();
        wait.exec();
    }
}

void ZRLiveOutput::clearToldAhead() {
    if (!m_toldAhead) return;
    if (m_toldAhead == appState().hub) m_toldAhead->message(QStringLiteral(" "), 0);
    m_toldAhead = nullptr;
}

void ZRLiveOutput::stopPlay() {
    if (!m_run) return;
    m_run->sender->requestStop();
    // The sender ends the record on its own thread; the window's events go on meanwhile.
    const uint64_t run = m_runNumber;
    const auto ended = [&] { return !m_run || m_runNumber != run || m_run->sender->finished(); };
    QEventLoop wait;
    QTimer tick;
    tick.setInterval(kShowIntervalMs);
    QObject::connect(&tick, &QTimer::timeout, &wait, [&] {
        if (ended()) wait.quit();
    });
    tick.start();
    if (!ended()) wait.exec();
    // The play ends here in full, its report and flags included: nothing of it reads the
    // project or speaks after this returns, and the caller may replace the project.
    if (m_run && m_runNumber == run) finishPlay();
}

void ZRLiveOutput::playRange(ZRSBPSlider* slider, bool loop, bool record) {
    if (!m_open || m_playing || !slider) return;
    m_lastPlay = {};
    ZRScopedPos end(m_timeline->factory(), m_timeline->endPosition());
    // The range in whole frames, decided once here, which the producer and the sender share:
    // a fraction of the last frame names the nearest frame, never a truncated time.
    const int64_t frames = zrFrameOf(end);
    if (frames <= 0) return;
    const double rate = end->framerate();
    const int64_t lastFrame = frames - 1;
    const int64_t in = zrFrameAtFraction(slider->markIn(), lastFrame);
    const int64_t out = zrFrameAtFraction(1.0 - slider->markOut(), lastFrame);
    ZRAppState& state = appState();
    state.exportRunning = true;
    if (state.sharedPos) zrSetFrame(state.sharedPos, in, rate);
    // Outside the range, the out point included (where the last play left it), play starts at
    // the in point: a second press of play plays the range again. A range of one frame (the in
    // point on the out point) plays that frame, as a render of the same marks writes it.
    int64_t first = zrFrameOf(m_position);
    if (first >= out || first < in) first = in;
    if (first > out) {
        state.exportRunning = false;
        return;
    }
    zrSetFrame(m_position, first, rate);
    if (state.sharedPos) zrSetFrame(state.sharedPos, lastFrame, rate);

    m_playing = true;
    m_recordAsked = record;
    m_steered = false;
    ++m_runNumber;
    m_run = std::make_unique<Run>(m_timeline, slider);
    Run& run = *m_run;
    run.rate = rate;
    run.lastFrame = lastFrame;
    run.out = out;
    // The out point is played, as a render of the same marks includes it; with loop the producer
    // goes back to the in point after it.
    run.producer = std::make_unique<ZRLiveOutputThread>(m_timeline, rate, first, out, in, loop);
    run.producer->start();
    ZRLiveOutputSender::Plan plan;
    plan.device = m_device.get();
    plan.asker = m_asker;
    plan.deviceName = m_deviceName;
    plan.producer = run.producer.get();
    plan.first = first;
    plan.in = in;
    plan.out = out;
    plan.loop = loop;
    plan.record = record;
    plan.stopFlag = &state.stopRequested;
    plan.steered = &m_steered;
    run.sender = std::make_unique<ZRLiveOutputSender>(std::move(plan));
    run.sender->start();
    showPlay();
    finishPlay();
    // Only now may the owner let the object go: a play `stopPlay` ended returns through here.
    m_playing = false;
}

void ZRLiveOutput::finishPlay() {
    if (!m_run) return;
    Run& run = *m_run;
    ZRLiveOutputSender& sender = *run.sender;
    sender.wait();
    clearToldAhead();

    const ZRLiveOutputSender::Result& result = sender.result();
    PlayEnd& play = m_lastPlay;
    play.frames = result.frames;
    play.outPoint = frameText(run.out);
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
    play.deviceLost = result.deviceLost;
    play.writeFailed = result.writeFailed;
    if (sender.lastFrameSize() > 0) {
        // What the device shows now: the last frame, its sound muted unless it was recorded.
        std::memcpy(m_frame.data(), sender.lastFrame(), size_t(sender.lastFrameSize()));
        m_frameSize = sender.lastFrameSize();
    }
    // Whatever ended the play, it rests on the last frame the device took, which a record left
    // last on the tape: a record that ended before the play did says which frames the tape holds,
    // and one that ran out of tape rests on the last of them.
    int64_t rest = result.restFrame;
    // A failed write ended the record with the tape still running on without frames: where it
    // stands says nothing of the frames it holds.
    if (result.recordTaken && !result.recorded && !result.writeFailed && result.frames > 0) {
        const int64_t lastOnTape =
            placeOnTape(result.recordedSent, result.recordEndedByDevice || !play.steered);
        if (lastOnTape >= 0) rest = lastOnTape;
    }
    if (result.deviceLost && result.recordTaken && result.frames > 0 && result.tapeStart) {
        // Where the tape stood when the device left: past the frames it took, the bus's
        // repeats among them.
        const bool ntsc = m_frameSize == 120000;
        const long start = zravc::frameCount(*result.tapeStart, ntsc);
        if (start >= 0)
            play.tapeEnd = uint32_t(
                zravc::timeCodeOf(start + long(result.frames) + long(std::max(result.repeated, 0)),
                                  ntsc, zravc::isDropFrame(*result.tapeStart)));
    }
    zrSetFrame(m_position, rest, run.rate);
    showFrame(rest, run.slider, double(run.lastFrame));
    run.producer->stopAndWait();
    m_run.reset();
    m_recordAsked = false;
    ZRAppState& state = appState();
    state.exportRunning = false;
    state.stopRequested = false;
    if (m_playEnded) m_playEnded();
}
