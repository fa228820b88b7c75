// The DV live output on the simulated camcorder: single frames, real-time play of the marked
// range with its sound, loop, stop, and the faults of a slow or failing engine.
#include "output/ZRLiveOutput.h"

#include "editor/ZRAppState.h"
#include "editor/ZRQueuedRelay.h"
#include "platform/dvcodec/DVFrameAudio.h"
#include "platform/dvdevice/ZRDVDevice.h"
#include "platform/ieee1394/ZRAvcCommands.h"
#include "platform/ieee1394/ZRGeneratedTape.h"
#include "tests/output/DVFakeTimeline.h"
#include "tests/output/LiveCamcorder.h"
#include "tests/support/GuiApplication.h"
#include "views/ZRSBPSlider.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>

using namespace dvfake;

namespace {

zrieee1394::ZRSimulatedCamcorder& liveCamcorder() {
    return livecam::camcorder();
}

QString liveDeviceName() {
    return livecam::deviceName();
}

/// What the camcorder got: each frame's stamp, whether its sound was muted, its hash.
struct Received {
    int64_t stamp;
    bool muted;
    uint64_t hash;
    size_t size;
};

class LiveOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApplication();
        livecam::beginTest();
        liveCamcorder().setTransmitSink([this](std::span<const uint8_t> frame) {
            std::lock_guard lock(mutex);
            // A muted frame has FF payloads in its first AAUX source pack.
            const bool muted = frame[4324] == 0xFF && frame[4325] == 0xFF;
            received.push_back({stampOf(frame), muted, hashOf(frame), frame.size()});
            if (onFrame) onFrame(received.size());
        });
        slider = std::make_unique<ZRSBPSlider>(nullptr);
    }
    void TearDown() override {
        livecam::endTest();
        appState().exportRunning = false;
        appState().stopRequested = false;
        appState().ntsc = true;
    }

    void makeOutput(bool pal, int frames) {
        live.reset();
        timeline = std::make_unique<DVFakeTimeline>(pal, frames);
        live = std::make_unique<ZRLiveOutput>(timeline.get());
        ASSERT_TRUE(live->open(liveDeviceName(), pal ? 144000 : 120000));
    }
    std::vector<Received> take() {
        std::lock_guard lock(mutex);
        return std::exchange(received, {});
    }
    /// Frames `from` .. `to` - 1 of a PAL project (1920 pairs a frame) as the camcorder must get
    /// them in order, the mix running on.
    void expectPlayed(const std::vector<Received>& got, size_t at, int64_t from, int64_t to) {
        ASSERT_EQ(timeline->rate(), 25.0);
        ASSERT_GE(got.size(), at + size_t(to - from));
        for (int64_t f = from; f < to; ++f) {
            const Received& r = got[at + size_t(f - from)];
            ASSERT_EQ(r.stamp, f);
            ASSERT_FALSE(r.muted) << f;
            ASSERT_EQ(r.hash, hashOf(timeline->expectedFrame(f, timeline->sampleOf(f), 1920))) << f;
        }
    }

    std::mutex mutex;
    std::vector<Received> received;
    std::function<void(size_t)> onFrame;
    std::unique_ptr<ZRSBPSlider> slider;
    std::unique_ptr<DVFakeTimeline> timeline;
    std::unique_ptr<ZRLiveOutput> live;
};

} // namespace

TEST_F(LiveOutputTest, OpenFailsWithoutDeviceAndStopsTheDVOutput) {
    timeline = std::make_unique<DVFakeTimeline>(true, 50);
    live = std::make_unique<ZRLiveOutput>(timeline.get());
    for (const QString& name : {QStringLiteral("ieee1394:0000000000000001"), QString(),
                                QStringLiteral("-Select Device-")}) {
        EXPECT_FALSE(live->open(name, 144000));
        EXPECT_FALSE(live->isOpen());
        EXPECT_EQ(live->device(), nullptr);
        EXPECT_FALSE(timeline->dvStarted.load()) << name.toStdString();
    }
    long state = 7;
    live->queryState(&state);
    EXPECT_EQ(state, 0);
    live->playRange(slider.get(), false);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(appState().exportRunning.load());
}

TEST_F(LiveOutputTest, SendFrameAtMutesAndSkipsFramesTheEngineCannotMake) {
    makeOutput(true, 50);
    timeline->failsFrame = [](int64_t n) { return n == 7; };
    IZRPos* at = timeline->factory()->createPos();
    for (int n : {3, 7, 9}) {
        at->assignFrames(n);
        live->sendFrameAt(at);
    }
    appState().exportRunning = true;
    at->assignFrames(11);
    live->sendFrameAt(at);
    timeline->factory()->destroyPos(at);
    const auto got = take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].stamp, 3);
    EXPECT_EQ(got[1].stamp, 9);
    EXPECT_TRUE(got[0].muted && got[1].muted);
    EXPECT_EQ(live->frameSize(), 144000);
    EXPECT_EQ(live->position()->toFrames(), 9.0);
}

// A 100-second project with both marks at 0.25 of its last frame (2499): frames 625 to 1874,
// the out point included as a render of those marks includes it, in order with the mix, then the
// last frame once more without sound; the live position rests on the out point.
TEST_F(LiveOutputTest, PlaysTheMarkedRangeThenTheLastFrameMuted) {
    makeOutput(true, 2500);
    slider->setMarkIn(0.25);
    slider->setMarkOut(0.25);
    live->playRange(slider.get(), false);
    const auto got = take();
    ASSERT_EQ(got.size(), 1251u);
    EXPECT_EQ(got.front().stamp, 625);
    expectPlayed(got, 0, 625, 1875);
    EXPECT_EQ(got.back().stamp, 1874);
    EXPECT_TRUE(got.back().muted);
    EXPECT_EQ(live->position()->toFrames(), 1874.0);
    EXPECT_FALSE(appState().exportRunning.load());
    EXPECT_FALSE(appState().stopRequested.load());
    EXPECT_EQ(timeline->audioRate, 48000);
}

TEST_F(LiveOutputTest, LoopsUntilStopped) {
    makeOutput(true, 10);
    onFrame = [](size_t n) {
        if (n == 25) appState().stopRequested = true;
    };
    live->playRange(slider.get(), true);
    const auto got = take();
    ASSERT_EQ(got.size(), 26u);
    // Each round plays the whole range, its last frame (the out point) included.
    for (size_t i = 0; i < 25; ++i)
        EXPECT_EQ(got[i].stamp, int64_t(i % 10)) << i;
    expectPlayed(got, 10, 0, 10);
    EXPECT_TRUE(got.back().muted);
    EXPECT_FALSE(appState().stopRequested.load());
}

TEST_F(LiveOutputTest, StopMidwayAndSendFrameAtDuringPlayDoNothingMore) {
    makeOutput(true, 200);
    IZRPos* elsewhere = timeline->factory()->createPos();
    // The frames go out on the sender's thread: what the window does is handed to it through a
    // relay whose hand-over the thread sanitizer sees.
    const ZRQueuedRelay window(qApp);
    onFrame = [&, poster = window.poster()](size_t n) {
        // Position changes during play reach the output; they must send nothing.
        if (n == 5) poster.post([&] { live->sendFrameAt(elsewhere); });
        if (n == 40) appState().stopRequested = true;
    };
    live->playRange(slider.get(), false);
    timeline->factory()->destroyPos(elsewhere);
    const auto got = take();
    ASSERT_EQ(got.size(), 41u);
    expectPlayed(got, 0, 0, 40);
    EXPECT_EQ(got.back().stamp, 39);
    EXPECT_TRUE(got.back().muted);
    // The play rests on the frame the camcorder shows, the last it took.
    EXPECT_EQ(zrFrameOf(live->position()), 39);
}

// The engine takes long on every 7th frame and cannot make every 50th: the sender waits for
// each slot's ready flag, so no frame is torn or stale, and a missing frame is skipped in place.
TEST_F(LiveOutputTest, SlowProducerSendsNoTornOrStaleSlot) {
    makeOutput(true, 120);
    timeline->beforeFrame = [](int64_t n) {
        if (n % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    };
    timeline->failsFrame = [](int64_t n) { return n == 50; };
    live->playRange(slider.get(), false);
    const auto got = take();
    ASSERT_EQ(got.size(), 120u);
    expectPlayed(got, 0, 0, 50);
    expectPlayed(got, 50, 51, 120);
    EXPECT_TRUE(got.back().muted);
}

// The system follows the frame: a PAL project under the NTSC flag sends PAL frames with PAL
// sound; an NTSC project sends the NTSC cadence.
TEST_F(LiveOutputTest, SizeAndCadenceComeFromTheFrame) {
    appState().ntsc = true;
    makeOutput(true, 6);
    live->playRange(slider.get(), false);
    auto got = take();
    ASSERT_EQ(got.size(), 7u);
    for (const Received& r : got)
        EXPECT_EQ(r.size, 144000u);

    std::vector<std::vector<uint8_t>> frames;
    liveCamcorder().setTransmitSink(
        [&](std::span<const uint8_t> f) { frames.emplace_back(f.begin(), f.end()); });
    makeOutput(false, 6);
    live->playRange(slider.get(), false);
    ASSERT_EQ(frames.size(), 7u);
    const int pc1[] = {0xD4, 0xD6, 0xD6, 0xD6, 0xD6};
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_EQ(frames[i].size(), 120000u);
        platform::ZRDVAudioInfo info;
        ASSERT_TRUE(platform::dvReadFrameInfo(frames[i], &info));
        EXPECT_EQ(info.groups[0].samples, platform::dvCadenceSamples(false, int64_t(i)));
        EXPECT_EQ(frames[i][4324], pc1[i]) << i;
    }
}

TEST_F(LiveOutputTest, TransportCommandsReachTheCamcorderAndItsStateReturns) {
    makeOutput(true, 10);
    live->sendCommand(4296);
    EXPECT_EQ(liveCamcorder().modeOpcode(), 0xC3);
    EXPECT_EQ(liveCamcorder().modeOperand(), 0x75);
    long state = 0;
    live->queryState(&state);
    EXPECT_EQ(state, 4296);
    live->sendCommand(4297);
    live->queryState(&state);
    EXPECT_EQ(state, 4297);
    live->close();
    live->queryState(&state);
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(timeline->dvStarted.load());
}

// The NTSC cadence owes 16016 pairs to the ten frames up to the out point (1601.6 a frame): each
// frame carries its share of the mix, to the last pair. Where the mix ends before (its last clip
// ends at pair 16000), and where it gives nothing at all, the rest is silence: never the last
// block again, and the play ends.
TEST_F(LiveOutputTest, EveryFrameCarriesTheSoundItIsOwed) {
    std::vector<std::vector<uint8_t>> frames;
    liveCamcorder().setTransmitSink(
        [&](std::span<const uint8_t> f) { frames.emplace_back(f.begin(), f.end()); });
    for (const int64_t mixEnd : {int64_t(-1), int64_t(16000)}) {
        SCOPED_TRACE(mixEnd);
        frames.clear();
        makeOutput(false, 10);
        timeline->audioEnd = mixEnd;
        live->playRange(slider.get(), false);
        ASSERT_EQ(frames.size(), 11u);
        int64_t first = 0;
        for (int64_t k = 0; k < 10; ++k) {
            const int pairs = platform::dvCadenceSamples(false, k);
            std::vector<uint8_t> sound(size_t(pairs) * 4, 0);
            for (int i = 0; i < pairs; ++i)
                if (mixEnd < 0 || first + i < mixEnd)
                    samplePair(first + i, sound.data() + 4 * size_t(i));
            std::vector<uint8_t> expected = timeline->frameNumber(k);
            platform::dvInsertAudio(expected, sound, pairs * 4, 48000);
            EXPECT_EQ(frames[size_t(k)], expected) << k;
            first += pairs;
        }
        EXPECT_EQ(first, 16016);
    }

    frames.clear();
    makeOutput(true, 5);
    timeline->audioFails = true;
    live->playRange(slider.get(), false);
    ASSERT_EQ(frames.size(), 6u);
    std::vector<uint8_t> expected = timeline->frameNumber(2);
    platform::dvInsertAudio(expected, std::vector<uint8_t>(1920 * 4, 0), 1920 * 4, 48000);
    EXPECT_EQ(frames[2], expected);
}

// A recorded play whose frames 30 to 49 take the engine 100 ms each (two seconds for 0.8 s of
// tape) on the program's camcorder, which takes a frame every 40 ms: frames are made further
// ahead while recording, so that the producer is ahead of every frame sent through the stretch
// (the ten slots alone hold 0.4 s) and the camcorder records each frame of the range once.
TEST_F(LiveOutputTest, ASlowStretchIsMadeAheadOfARecordedPlay) {
    livecam::camcorder();
    const std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> taped =
        zrieee1394::registerSimulatedCamcorder();
    std::vector<uint8_t> stop;
    taped->transact(taped->guid(), zravc::request(4297, 0, false).frame, &stop);
    taped->setPosition(0);
    constexpr int kFrames = 100;
    timeline = std::make_unique<DVFakeTimeline>(true, kFrames);
    std::atomic<int64_t> made{-1};
    timeline->beforeFrame = [&made](int64_t n) {
        if (n >= 30 && n < 50) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        made = std::max(made.load(), n);
    };
    live = std::make_unique<ZRLiveOutput>(timeline.get());
    ASSERT_TRUE(live->open(livecam::deviceNameOf(taped->guid()), 144000));
    // How far the producer was ahead of each frame as it went out.
    std::vector<int64_t> ahead;
    taped->setTransmitSink(
        [&](std::span<const uint8_t> f) { ahead.push_back(made.load() - stampOf(f)); });
    const size_t before = taped->recorded().size();
    live->playRange(slider.get(), false, true);
    taped->setTransmitSink(nullptr);
    live.reset();

    ASSERT_GE(ahead.size(), size_t(kFrames));
    for (size_t i = 0; i + 10 < size_t(kFrames); ++i)
        EXPECT_GE(ahead[i], 5) << "frame " << i;
    // The tape holds the range in order (a frame the bus repeated, the sender late on a loaded
    // machine, counted once).
    const auto recorded = taped->recorded();
    std::vector<int64_t> stamps;
    for (size_t i = before; i < recorded.size(); ++i)
        if (i == before || recorded[i] != recorded[i - 1]) stamps.push_back(stampOf(recorded[i]));
    std::vector<int64_t> range(kFrames);
    std::iota(range.begin(), range.end(), 0);
    EXPECT_EQ(stamps, range);
    taped->setPosition(0);
}

namespace {

/// The program's own camcorder (paced: a frame every 40 ms from a queue of three), stopped,
/// its head on tape frame `at`.
std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> tapedCamcorder(int64_t at) {
    livecam::camcorder();
    std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> taped =
        zrieee1394::registerSimulatedCamcorder();
    std::vector<uint8_t> stop;
    taped->transact(taped->guid(), zravc::request(4297, 0, false).frame, &stop);
    taped->setPosition(at);
    return taped;
}

/// The stamps the camcorder recorded from its `from`th recorded frame on.
std::vector<int64_t> recordedStamps(const zrieee1394::ZRSimulatedCamcorder& camcorder,
                                    size_t from) {
    std::vector<int64_t> stamps;
    const auto recorded = camcorder.recorded();
    for (size_t i = from; i < recorded.size(); ++i)
        stamps.push_back(stampOf(recorded[i]));
    return stamps;
}

} // namespace

// A record of 200 frames with room for ten on the tape: the camcorder ends the record there,
// and so the play ends, long before the range's end; the live position rests on the last frame
// the tape holds, and the play says so.
TEST_F(LiveOutputTest, ARecordTheTapeEndsEndsThePlay) {
    const auto taped = tapedCamcorder(240);
    timeline = std::make_unique<DVFakeTimeline>(true, 200);
    live = std::make_unique<ZRLiveOutput>(timeline.get());
    ASSERT_TRUE(live->open(livecam::deviceNameOf(taped->guid()), 144000));
    std::atomic<int> sent{0};
    taped->setTransmitSink([&](std::span<const uint8_t>) { ++sent; });
    const size_t before = taped->recorded().size();
    live->playRange(slider.get(), false, true);
    taped->setTransmitSink(nullptr);
    const auto stamps = recordedStamps(*taped, before);
    const ZRLiveOutput::PlayEnd play = live->lastPlay();
    EXPECT_TRUE(play.endedByDevice);
    EXPECT_FALSE(play.recorded);
    ASSERT_EQ(stamps.size(), 10u);
    EXPECT_EQ(play.framesOnTape, 10 - play.repeatedOnTape);
    EXPECT_EQ(live->position()->toFrames(), double(stamps.back()));
    EXPECT_EQ(play.lastOnTape, QStringLiteral("00:00:00.%1").arg(stamps.back(), 2, 10, QChar('0')));
    // Half the range would take four seconds more.
    EXPECT_LT(sent.load(), 100);
    live.reset();
    taped->setPosition(0);
}

// The engine makes frame 140 of a recorded play only after the sender wanted it (the ring and
// the reserve, 135 frames ahead, used up): the bus gives the camcorder the frame before again,
// and the play says that the making was late, not the machine.
TEST_F(LiveOutputTest, RepeatsOfFramesMadeTooLateAreToldSo) {
    const auto taped = tapedCamcorder(0);
    timeline = std::make_unique<DVFakeTimeline>(true, 150);
    std::atomic<int64_t> lastSent{-1};
    timeline->beforeFrame = [&lastSent](int64_t n) {
        if (n != 140) return;
        // Until the camcorder took frame 138 (or the play ended without it), and a quarter
        // second more.
        for (int waited = 0; lastSent.load() < 138 && waited < 10000; waited += 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    };
    live = std::make_unique<ZRLiveOutput>(timeline.get());
    ASSERT_TRUE(live->open(livecam::deviceNameOf(taped->guid()), 144000));
    taped->setTransmitSink([&](std::span<const uint8_t> f) { lastSent = stampOf(f); });
    live->playRange(slider.get(), false, true);
    taped->setTransmitSink(nullptr);
    const ZRLiveOutput::PlayEnd play = live->lastPlay();
    EXPECT_TRUE(play.recorded);
    EXPECT_EQ(play.frames, 150);
    EXPECT_GT(play.repeated, 0);
    EXPECT_TRUE(play.makingLate);
    live.reset();
    taped->setPosition(0);
}

// Records of over a minute of an NTSC timeline onto a camcorder whose drop-frame time code skips
// the labels 00 and 01 at the minute: one whose tape of 2000 frames runs out at 00:01:06;21
// (frame 1999), one stopped past the minute. What the play says the tape holds (the frames of the
// timeline, the last of them, where the tape stands) is what the camcorder recorded.
TEST_F(LiveOutputTest, ADropFrameTapeHoldsTheFramesThePlaySays) {
    static constexpr uint64_t kDropFrameGuid = 0x0800460001D00D04ull;
    static const std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> taped = [] {
        auto made = std::make_shared<zrieee1394::ZRSimulatedCamcorder>(
            kDropFrameGuid, "Drop-Frame Camcorder", zrieee1394::generatedTape(30, true));
        zrieee1394::registerBusBackend(made);
        return made;
    }();
    taped->setDropFrame(true);
    taped->setClock([] { return int64_t(0); });
    struct Case {
        const char* what;
        int64_t tapeFrom;
        bool stopped;
    } cases[] = {{"runs out", 100, false}, {"stopped", 1700, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> reply;
        taped->transact(taped->guid(), zravc::request(4297, 0, true).frame, &reply);
        taped->setTapeLength(c.stopped ? 20000 : 2000);
        taped->setPosition(c.tapeFrom);
        timeline = std::make_unique<DVFakeTimeline>(false, 2000);
        live = std::make_unique<ZRLiveOutput>(timeline.get());
        ASSERT_TRUE(live->open(livecam::deviceNameOf(kDropFrameGuid), 120000));
        size_t sent = 0;
        const ZRQueuedRelay window(qApp);
        taped->setTransmitSink([&, poster = window.poster()](std::span<const uint8_t>) {
            // The user's Stop, through the transport, once the tape passed the minute.
            if (++sent == 300 && c.stopped)
                poster.post([&] { live->command(ZRLiveOutput::kStopCode); });
        });
        const size_t before = taped->recorded().size();
        live->playRange(slider.get(), false, true);
        taped->setTransmitSink(nullptr);

        const auto recorded = taped->recorded();
        ASSERT_GT(recorded.size(), before);
        std::vector<int64_t> stamps;
        for (size_t i = before; i < recorded.size(); ++i)
            stamps.push_back(stampOf(recorded[i]));
        std::vector<int64_t> range(stamps.size());
        std::iota(range.begin(), range.end(), 0);
        ASSERT_EQ(stamps, range) << "the range from its start, each frame once";
        const int64_t tapeEnd = c.tapeFrom + int64_t(stamps.size()) - (c.stopped ? 0 : 1);
        ASSERT_GT(tapeEnd, 1800) << "past the minute";
        if (!c.stopped) {
            EXPECT_EQ(tapeEnd, 1999);
        }

        const ZRLiveOutput::PlayEnd& play = live->lastPlay();
        EXPECT_FALSE(play.recorded);
        EXPECT_EQ(play.steered, c.stopped);
        EXPECT_EQ(play.framesOnTape, int(stamps.size()));
        EXPECT_EQ(play.repeatedOnTape, 0);
        EXPECT_EQ(play.lastOnTape.toStdString(), timeline->textOf(stamps.back()));
        ASSERT_TRUE(play.tapeStart && play.tapeEnd);
        EXPECT_EQ(*play.tapeStart, zravc::timeCodeOf(long(c.tapeFrom), true, true));
        EXPECT_EQ(*play.tapeEnd, zravc::timeCodeOf(long(tapeEnd), true, true));
        live.reset();
    }
    taped->setClock(nullptr);
}

namespace {

/// A camcorder of the system of `pal` with a tape of an hour, stopped at its start, that takes
/// the frames sent to it as they come (unpaced) and keeps none of what it records: a test takes
/// them through its record sink. One for each system, on the bus list once per process.
std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> longTapeCamcorder(bool pal) {
    const auto make = [](uint64_t guid, bool pal) {
        auto made = std::make_shared<zrieee1394::ZRSimulatedCamcorder>(
            guid, "Long Tape Camcorder", zrieee1394::generatedTape(pal ? 25 : 30, !pal));
        made->setTapeLength(pal ? 90000 : 108000);
        zrieee1394::registerBusBackend(made);
        return made;
    };
    static const auto palCamcorder = make(0x0800460001D00D06ull, true);
    static const auto ntscCamcorder = make(0x0800460001D00D07ull, false);
    const auto& camcorder = pal ? palCamcorder : ntscCamcorder;
    camcorder->setTransmitPacing(false);
    camcorder->setClock([] { return int64_t(0); });
    std::vector<uint8_t> reply;
    camcorder->transact(camcorder->guid(), zravc::request(4297, 0, false).frame, &reply);
    camcorder->setPosition(0);
    return camcorder;
}

/// Requests a stop if a play has not ended by itself within `seconds`, and says so.
class PlayGuard {
public:
    explicit PlayGuard(int seconds) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_fired = true;
            appState().stopRequested = true;
        });
        m_timer.start(seconds * 1000);
    }
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

} // namespace

// Records of the whole range, from its start or from the live position moved there by frame
// steps, as the window's frame button moves it: the tape holds each frame from the first through
// the last of the project once, with the sound the mix gives it in DV's cadence (the frames a
// render of the same marks holds), and the play ends by itself, the camcorder paused and stopped
// and the live position on the last frame. At 29.97 a frame's time is not a whole millisecond:
// the lengths are those whose last frame, or a first frame a second in, a truncated time or
// frame count put a frame early.
TEST_F(LiveOutputTest, ARecordHoldsEveryFrameOfTheRangeAndEndsByItself) {
    struct Case {
        bool pal;
        int64_t first;
        int frames;
    } cases[] = {{false, 0, 300},  {false, 30, 600}, {false, 0, 1501}, {false, 0, 2247},
                 {false, 0, 1979}, {true, 0, 250},   {true, 13, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pal ? "25" : "29.97") << " fps, from frame "
                                        << c.first << " of " << c.frames);
        const auto camcorder = longTapeCamcorder(c.pal);
        timeline = std::make_unique<DVFakeTimeline>(c.pal, c.frames);
        live = std::make_unique<ZRLiveOutput>(timeline.get());
        ASSERT_TRUE(live->open(livecam::deviceNameOf(camcorder->guid()), c.pal ? 144000 : 120000));
        {
            IZRPos* start = timeline->factory()->createPos();
            zrSetFrame(start, 0, timeline->rate());
            live->sendFrameAt(start);
            timeline->factory()->destroyPos(start);
        }
        for (int64_t step = 0; step < c.first; ++step) {
            live->position()->increment();
            live->sendFrameAt(live->position());
        }
        struct OnTape {
            int64_t tapeFrame, stamp;
            uint64_t hash;
        };
        std::vector<OnTape> tape;
        camcorder->setRecordSink([&tape](int64_t at, std::span<const uint8_t> frame) {
            tape.push_back({at, stampOf(frame), hashOf(frame)});
        });
        bool stoppedByGuard = false;
        {
            const PlayGuard guard(60);
            live->playRange(slider.get(), false, true);
            stoppedByGuard = guard.fired();
        }
        camcorder->setRecordSink(nullptr);
        EXPECT_FALSE(stoppedByGuard) << "the play did not end by itself";

        const int64_t last = c.frames - 1;
        ASSERT_EQ(tape.size(), size_t(c.frames - c.first));
        int64_t sample = timeline->sampleOf(c.first);
        std::vector<uint8_t> expected;
        for (int64_t f = c.first; f <= last; ++f) {
            const OnTape& got = tape[size_t(f - c.first)];
            ASSERT_EQ(got.tapeFrame, f - c.first);
            ASSERT_EQ(got.stamp, f);
            const int pairs = platform::dvCadenceSamples(c.pal, f - c.first);
            timeline->expectedFrameInto(expected, f, sample, pairs);
            ASSERT_EQ(got.hash, hashOf(expected)) << f;
            sample += pairs;
        }
        const ZRLiveOutput::PlayEnd& play = live->lastPlay();
        EXPECT_TRUE(play.recorded);
        EXPECT_EQ(play.frames, c.frames - c.first);
        EXPECT_EQ(play.repeated, 0);
        EXPECT_EQ(play.first.toStdString(), timeline->textOf(c.first));
        EXPECT_EQ(play.last.toStdString(), timeline->textOf(last));
        EXPECT_EQ(play.outPoint.toStdString(), timeline->textOf(last));
        EXPECT_EQ(zrFrameOf(live->position()), last);
        EXPECT_EQ(camcorder->modeOpcode(), 0xC4);
        EXPECT_EQ(camcorder->position(), c.frames - c.first);
        live.reset();
    }
}

namespace {

/// A camcorder of 625 lines with a tape of an hour that takes frames as they come, behind a bus
/// that lets a test act at the moments a hand cannot time: as a question or command of an AV/C
/// opcode passes (`onRequest`, before the camcorder has it, on the asking thread), by losing the
/// answers to state questions asked after a transmission ended (`lostStateAnswers`), by taking
/// the camcorder off the bus once it took a number of frames (`unplugAfter`), and by failing
/// writes with the camcorder still on it: the next transmission refused at its start
/// (`refuseNextStart`), or the transmission ended once it took a number of frames
/// (`endTransmitAfter`, as the machine's bus ends a stream whose handle fails).
class CueBus final : public IZR1394Bus {
public:
    static constexpr uint64_t kGuid = 0x0800460001D00D08ull;
    static QString deviceName() { return livecam::deviceNameOf(kGuid); }

    CueBus() {
        m_camcorder->setTapeLength(90000);
        m_camcorder->setTransmitPacing(false);
        m_camcorder->setClock([] { return int64_t(0); });
    }
    zrieee1394::ZRSimulatedCamcorder& camcorder() { return *m_camcorder; }

    /// Stopped at the tape's start, plugged in, no cue set.
    void reset() {
        m_camcorder->plugIn();
        std::vector<uint8_t> reply;
        m_camcorder->transact(kGuid, zravc::request(4297, 0, false).frame, &reply);
        m_camcorder->setPosition(0);
        std::lock_guard lock(m_mutex);
        m_onRequest = nullptr;
        m_lostStateAnswers = 0;
        m_ended = false;
        m_unplugAfter = -1;
        m_refuseStart = false;
        m_endAfter = -1;
        m_transmits = m_refused = 0;
    }
    /// `cue` runs with each request of opcode `opcode` whose first byte is `type`.
    void onRequest(uint8_t type, uint8_t opcode, std::function<void()> cue) {
        std::lock_guard lock(m_mutex);
        m_onRequest = [type, opcode, cue = std::move(cue)](std::span<const uint8_t> request) {
            if (request.size() >= 4 && request[0] == type && request[2] == opcode) cue();
        };
    }
    void loseStateAnswers(int count) {
        std::lock_guard lock(m_mutex);
        m_lostStateAnswers = count;
    }
    void unplugAfter(int64_t frames) {
        std::lock_guard lock(m_mutex);
        m_unplugAfter = frames;
    }
    void refuseNextStart() {
        std::lock_guard lock(m_mutex);
        m_refuseStart = true;
    }
    void endTransmitAfter(int64_t frames) {
        std::lock_guard lock(m_mutex);
        m_endAfter = frames;
    }
    /// Frames the camcorder took, and writes it refused (once off the bus).
    int64_t transmits() {
        std::lock_guard lock(m_mutex);
        return m_transmits;
    }
    int64_t refused() {
        std::lock_guard lock(m_mutex);
        return m_refused;
    }

    std::vector<ZR1394Node> nodes() override { return m_camcorder->nodes(); }
    ZR1394Status transact(uint64_t guid, std::span<const uint8_t> request,
                          std::vector<uint8_t>* reply) override {
        std::function<void(std::span<const uint8_t>)> cue;
        {
            std::lock_guard lock(m_mutex);
            cue = m_onRequest;
            const zravc::Frame state = zravc::transportStateRequest();
            if (m_ended && m_lostStateAnswers > 0 &&
                std::equal(request.begin(), request.end(), state.begin(), state.end())) {
                --m_lostStateAnswers;
                reply->clear();
                return ZR1394Status::NoReply;
            }
        }
        if (cue) cue(request);
        return m_camcorder->transact(guid, request, reply);
    }
    bool startReceive(uint64_t, FrameSink) override { return false; }
    void stopReceive(uint64_t) override {}
    bool startTransmit(uint64_t guid, bool pal) override {
        {
            std::lock_guard lock(m_mutex);
            if (std::exchange(m_refuseStart, false)) return false;
        }
        return m_camcorder->startTransmit(guid, pal);
    }
    bool transmit(uint64_t guid, std::span<const uint8_t> frame) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_endAfter >= 0 && m_transmits >= m_endAfter) {
                ++m_refused;
                return false;
            }
        }
        const bool taken = m_camcorder->transmit(guid, frame);
        bool unplug = false;
        {
            std::lock_guard lock(m_mutex);
            (taken ? m_transmits : m_refused) += 1;
            unplug = taken && m_transmits == m_unplugAfter;
        }
        if (unplug) m_camcorder->unplug();
        return taken;
    }
    void stopTransmit(uint64_t guid) override {
        m_camcorder->stopTransmit(guid);
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    int64_t repeatedFrames(uint64_t guid) override { return m_camcorder->repeatedFrames(guid); }
    int addNoticeSink(NoticeSink sink) override {
        return m_camcorder->addNoticeSink(std::move(sink));
    }
    void removeNoticeSink(int id) override { m_camcorder->removeNoticeSink(id); }

private:
    const std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> m_camcorder =
        std::make_shared<zrieee1394::ZRSimulatedCamcorder>(kGuid, "Cue Camcorder",
                                                           zrieee1394::generatedTape(25, false));
    std::mutex m_mutex;
    std::function<void(std::span<const uint8_t>)> m_onRequest;
    int m_lostStateAnswers = 0;
    bool m_ended = false; ///< a transmission ended (the play's end drained the bus)
    int64_t m_unplugAfter = -1;
    bool m_refuseStart = false;
    int64_t m_endAfter = -1;
    int64_t m_transmits = 0, m_refused = 0;
};

/// The cue bus, on the bus list once per process, reset for a test.
CueBus& cueBus() {
    static const std::shared_ptr<CueBus> bus = [] {
        auto made = std::make_shared<CueBus>();
        zrieee1394::registerBusBackend(made);
        return made;
    }();
    bus->reset();
    return *bus;
}

} // namespace

// However a record ends, the camcorder is left paused and stopped, not recording the bus's still
// over the rest of its tape: a stop that comes while the record starts (as the tape's time code
// is asked, or as the record command goes), and an end whose question whether the camcorder
// still records goes unanswered, once or every time (a camcorder that was told to record and
// does not say is taken to record).
TEST_F(LiveOutputTest, ARecordAlwaysLeavesTheCamcorderStopped) {
    enum class Cue { StopAtTimeCode, StopAtRecord, OneStateAnswerLost, NoStateAnswer };
    for (const Cue cue :
         {Cue::StopAtTimeCode, Cue::StopAtRecord, Cue::OneStateAnswerLost, Cue::NoStateAnswer}) {
        SCOPED_TRACE(int(cue));
        CueBus& bus = cueBus();
        int64_t recorded = 0;
        bus.camcorder().setRecordSink(
            [&recorded](int64_t, std::span<const uint8_t>) { ++recorded; });
        const auto stop = [] { appState().stopRequested = true; };
        switch (cue) {
        case Cue::StopAtTimeCode:
            bus.onRequest(zravc::kStatus, zravc::kOpTimeCode, stop);
            break;
        case Cue::StopAtRecord:
            bus.onRequest(zravc::kControl, zravc::kOpRecord, [&bus, stop] {
                // Once the record command is on its way: it reaches the camcorder.
                bus.onRequest(0, 0, nullptr);
                stop();
            });
            break;
        case Cue::OneStateAnswerLost:
            bus.loseStateAnswers(1);
            break;
        case Cue::NoStateAnswer:
            bus.loseStateAnswers(1000);
            break;
        }
        timeline = std::make_unique<DVFakeTimeline>(true, 60);
        live = std::make_unique<ZRLiveOutput>(timeline.get());
        ASSERT_TRUE(live->open(CueBus::deviceName(), 144000));
        {
            const PlayGuard guard(60);
            live->playRange(slider.get(), false, true);
            EXPECT_FALSE(guard.fired());
        }
        bus.camcorder().setRecordSink(nullptr);
        EXPECT_EQ(bus.camcorder().modeOpcode(), 0xC4) << "the camcorder is left recording";
        EXPECT_EQ(bus.camcorder().modeOperand(), 0x60);
        const bool stopped = cue == Cue::StopAtTimeCode || cue == Cue::StopAtRecord;
        EXPECT_EQ(recorded, stopped ? 0 : 60);
        EXPECT_EQ(live->lastPlay().recorded, !stopped);
        EXPECT_FALSE(appState().exportRunning.load());
        live.reset();
    }
    cueBus();
}

// The camcorder leaves the bus after ten frames of a record, and of a play: the play ends at
// once (the write it refused is the last one tried), and says that it was lost, the frames it
// took and, of a record, where its tape stood; the live position is the last frame it took.
// Plugged in again, the camcorder takes the output's frames.
TEST_F(LiveOutputTest, ACamcorderLostEndsThePlayAtOnce) {
    for (const bool record : {true, false}) {
        SCOPED_TRACE(record ? "record" : "play");
        CueBus& bus = cueBus();
        bus.camcorder().setPosition(100);
        bus.unplugAfter(10);
        timeline = std::make_unique<DVFakeTimeline>(true, 200);
        live = std::make_unique<ZRLiveOutput>(timeline.get());
        ASSERT_TRUE(live->open(CueBus::deviceName(), 144000));
        {
            const PlayGuard guard(60);
            live->playRange(slider.get(), false, record);
            EXPECT_FALSE(guard.fired());
        }
        EXPECT_EQ(bus.transmits(), 10);
        EXPECT_EQ(bus.refused(), 1) << "frames sent to a camcorder gone";
        const ZRLiveOutput::PlayEnd& play = live->lastPlay();
        EXPECT_TRUE(play.deviceLost);
        EXPECT_EQ(play.frames, 10);
        EXPECT_EQ(play.last.toStdString(), timeline->textOf(9));
        EXPECT_EQ(zrFrameOf(live->position()), 9);
        if (record) {
            ASSERT_TRUE(play.tapeEnd);
            EXPECT_EQ(*play.tapeEnd, zravc::timeCodeOf(110, false));
        }
        EXPECT_FALSE(appState().exportRunning.load());
        // Plugged in again, it takes the frames the output sends it.
        bus.camcorder().plugIn();
        live->sendFrameAt(live->position());
        EXPECT_EQ(bus.transmits(), 11);
        live.reset();
    }
    cueBus();
}

// The camcorder stays on the bus while the writes to it fail: the transmission that follows the
// record's drain is refused at its start (PAL, 60 frames), or the transmission ends after ten
// frames, of a record and of a play. The play ends there with the failed write as its cause, not
// a lost camcorder; a record the camcorder was told to start is paused and stopped, and the play
// says where its tape stands then. The live position is the last frame the camcorder took.
TEST_F(LiveOutputTest, AWriteRefusedWithTheCamcorderThereEndsThePlayAndStopsTheRecord) {
    struct Case {
        const char* what;
        bool record;
        int64_t framesTaken; ///< -1: the transmission refused at its start
    } cases[] = {{"record, start refused", true, -1},
                 {"record, transmission ended", true, 10},
                 {"play, start refused", false, -1},
                 {"play, transmission ended", false, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CueBus& bus = cueBus();
        bus.camcorder().setPosition(100);
        timeline = std::make_unique<DVFakeTimeline>(true, 60);
        live = std::make_unique<ZRLiveOutput>(timeline.get());
        ASSERT_TRUE(live->open(CueBus::deviceName(), 144000));
        if (c.framesTaken < 0)
            bus.refuseNextStart();
        else
            bus.endTransmitAfter(c.framesTaken);
        {
            const PlayGuard guard(60);
            live->playRange(slider.get(), false, c.record);
            EXPECT_FALSE(guard.fired());
        }
        const int frames = int(std::max<int64_t>(c.framesTaken, 0));
        const ZRLiveOutput::PlayEnd& play = live->lastPlay();
        EXPECT_FALSE(play.deviceLost);
        EXPECT_TRUE(play.writeFailed);
        EXPECT_FALSE(play.recorded);
        EXPECT_EQ(play.frames, frames);
        EXPECT_EQ(bus.transmits(), frames);
        EXPECT_EQ(zrFrameOf(live->position()), std::max(frames - 1, 0));
        EXPECT_EQ(bus.camcorder().modeOpcode(), 0xC4) << "the camcorder is left recording";
        EXPECT_EQ(bus.camcorder().modeOperand(), 0x60);
        EXPECT_EQ(play.recordTaken, c.record);
        if (c.record) {
            ASSERT_TRUE(play.tapeEnd);
            EXPECT_EQ(*play.tapeEnd, zravc::timeCodeOf(100 + frames, false));
        }
        EXPECT_FALSE(appState().exportRunning.load());
        live.reset();
    }
    cueBus();
}

// A range of one frame (the in point on the out point) plays and records that frame, as a
// render of the same marks writes it: at 25 and 29.97, in the middle, at the first frame and at
// the last. Played, it goes out once with its sound and once more muted as the still, and a
// second press plays it again; recorded, the tape holds it once.
TEST_F(LiveOutputTest, ARangeOfOneFramePlaysAndRecordsThatFrame) {
    struct Case {
        bool pal;
        int frames;
        int64_t frame;
    } cases[] = {{true, 100, 40},
                 {false, 1501, 750},
                 {false, 1501, 0},
                 {false, 1501, 1500},
                 {true, 250, 249}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pal ? "25" : "29.97") << " fps, frame " << c.frame
                                        << " of " << c.frames);
        const double last = double(c.frames - 1);
        slider->setMarkIn(double(c.frame) / last);
        slider->setMarkOut(1.0 - double(c.frame) / last);

        makeOutput(c.pal, c.frames);
        for (int press = 0; press < 2; ++press) {
            live->playRange(slider.get(), false);
            const auto got = take();
            ASSERT_EQ(got.size(), 2u) << "press " << press;
            EXPECT_EQ(got[0].stamp, c.frame);
            EXPECT_FALSE(got[0].muted);
            EXPECT_EQ(got[1].stamp, c.frame);
            EXPECT_TRUE(got[1].muted);
            EXPECT_EQ(zrFrameOf(live->position()), c.frame);
        }

        const auto camcorder = longTapeCamcorder(c.pal);
        live = std::make_unique<ZRLiveOutput>(timeline.get());
        ASSERT_TRUE(live->open(livecam::deviceNameOf(camcorder->guid()), c.pal ? 144000 : 120000));
        std::vector<int64_t> tape;
        camcorder->setRecordSink(
            [&tape](int64_t, std::span<const uint8_t> frame) { tape.push_back(stampOf(frame)); });
        live->playRange(slider.get(), false, true);
        camcorder->setRecordSink(nullptr);
        EXPECT_EQ(tape, std::vector<int64_t>{c.frame});
        EXPECT_TRUE(live->lastPlay().recorded);
        EXPECT_EQ(live->lastPlay().frames, 1);
        EXPECT_EQ(camcorder->modeOpcode(), 0xC4);
        live.reset();
    }
}

// A stop from the window during a record (`stopPlay`, as a New or Open ends it before asking
// about the project): when it returns the play has ended in full, its end told once, the
// export flag clear and the camcorder stopped, while the object stays in use until `playRange`,
// below on the stack, has returned.
TEST_F(LiveOutputTest, StopPlayEndsThePlayInFullBeforePlayRangeReturns) {
    CueBus& bus = cueBus();
    timeline = std::make_unique<DVFakeTimeline>(true, 400);
    live = std::make_unique<ZRLiveOutput>(timeline.get());
    ASSERT_TRUE(live->open(CueBus::deviceName(), 144000));
    // At the frame rate, so that the stop comes in the middle of the record.
    bus.camcorder().setTransmitPacing(true);
    bus.camcorder().setClock(nullptr);
    int ended = 0;
    live->setPlayEnded([&] { ++ended; });
    struct AtStop {
        bool exportRunning = true, playing = false, recording = true, stopped = false;
        int ended = -1, frames = 0;
    } atStop;
    QTimer knock;
    QObject::connect(&knock, &QTimer::timeout, [&] {
        if (bus.transmits() < 20 || atStop.ended >= 0) return;
        live->stopPlay();
        atStop = {appState().exportRunning.load(),
                  live->isPlaying(),
                  live->isRecording(),
                  bus.camcorder().modeOpcode() == 0xC4,
                  ended,
                  live->lastPlay().frames};
    });
    knock.start(10);
    live->playRange(slider.get(), false, true);
    knock.stop();
    bus.camcorder().setTransmitPacing(false);
    bus.camcorder().setClock([] { return int64_t(0); });
    EXPECT_EQ(atStop.ended, 1);
    EXPECT_FALSE(atStop.exportRunning);
    EXPECT_TRUE(atStop.playing);
    EXPECT_FALSE(atStop.recording);
    EXPECT_TRUE(atStop.stopped);
    EXPECT_GE(atStop.frames, 20);
    EXPECT_LT(atStop.frames, 400);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(live->isPlaying());
    EXPECT_EQ(live->lastPlay().frames, atStop.frames);
    live.reset();
    cueBus();
}
