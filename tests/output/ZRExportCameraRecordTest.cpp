// Records on the camera tab as the window drives them, on the program's simulated camcorder:
// what the status line says the tape holds against what the tape holds (a record that runs out
// of tape, one whose frames the bus repeated), what Record does in each mode, and that the
// window asks the camcorder nothing itself.
#include "output/ZRExportCameraView.h"

#include "capture/ZRJogShuttle.h"
#include "capture/ZRRemoteCtrl.h"
#include "editor/ZRQueuedRelay.h"
#include "output/ZRExportView.h"
#include "tests/output/CameraTabFixture.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

using namespace cameratest;

namespace {

/// The knob of the window's own slider at `frame` of the shades project (the last is frame 40),
/// as the EDIT page leaves it when PRODUCE opens.
class EditPageKnob {
public:
    explicit EditPageKnob(int frame) {
        m_slider.gotoPosition(frame / 40.0, nullptr);
        appState().positionSlider = &m_slider;
    }
    ~EditPageKnob() { appState().positionSlider = nullptr; }

private:
    ZRSBPSlider m_slider{nullptr};
};

/// A camcorder of ten seconds of PAL tape that takes frames at the frame rate, whose bus lets a
/// test act on the window's thread (through the relay it gives, `actThrough`) at moments a hand
/// cannot time: once a number of frames went out after a record command (`afterRecordedFrames`),
/// and while a thread other than the window's asks the camcorder where its tape stands
/// (`whileAskedTimeCode`: that question waits until the action ran, five seconds at most).
class CueingBus : public ForwardingBus {
public:
    static constexpr uint64_t kGuid = 0x0800460001D00D03ull;
    CueingBus()
        : ForwardingBus(std::make_shared<zrieee1394::ZRSimulatedCamcorder>(
              kGuid, "Cueing Camcorder", zrieee1394::generatedTape(25, false))) {
        camcorder()->setTapeLength(250);
        camcorder()->setTransmitPacing(true);
    }
    static QString deviceName() { return livecam::deviceNameOf(kGuid); }

    void actThrough(ZRQueuedRelay::Poster window) {
        std::lock_guard lock(m_mutex);
        m_window = std::move(window);
    }
    /// `action` runs once `frames` frames went out after the next record command.
    void afterRecordedFrames(int64_t frames, std::function<void()> action) {
        std::lock_guard lock(m_mutex);
        m_recordCue = {frames, std::move(action)};
    }
    void whileAskedTimeCode(std::function<void()> action) {
        std::lock_guard lock(m_mutex);
        m_onTimeCode = std::move(action);
    }

    ZR1394Status transact(uint64_t guid, std::span<const uint8_t> request,
                          std::vector<uint8_t>* reply) override {
        const zravc::Frame timeCode = zravc::timeCodeRequest();
        std::function<void()> action;
        ZRQueuedRelay::Poster window;
        if (QThread::currentThread() != QCoreApplication::instance()->thread() &&
            std::equal(request.begin(), request.end(), timeCode.begin(), timeCode.end())) {
            std::lock_guard lock(m_mutex);
            action = std::exchange(m_onTimeCode, nullptr);
            window = m_window;
        }
        if (request.size() >= 4 && request[0] == zravc::kControl && request[2] == 0xC2 &&
            request[3] == 0x75) {
            std::lock_guard lock(m_mutex);
            if (m_recordCue.second)
                m_cues.push_back({m_sent + m_recordCue.first, std::move(m_recordCue.second)});
            m_recordCue = {};
        }
        if (action) {
            struct Done {
                std::mutex mutex;
                std::condition_variable wake;
                bool ran = false;
            };
            auto done = std::make_shared<Done>();
            window.post([action = std::move(action), done] {
                action();
                std::lock_guard lock(done->mutex);
                done->ran = true;
                done->wake.notify_all();
            });
            std::unique_lock lock(done->mutex);
            done->wake.wait_for(lock, std::chrono::seconds(5), [&] { return done->ran; });
        }
        return ForwardingBus::transact(guid, request, reply);
    }
    bool transmit(uint64_t guid, std::span<const uint8_t> frame) override {
        const bool taken = ForwardingBus::transmit(guid, frame);
        std::lock_guard lock(m_mutex);
        ++m_sent;
        for (auto cue = m_cues.begin(); cue != m_cues.end();) {
            if (cue->first > m_sent) {
                ++cue;
                continue;
            }
            m_window.post(std::move(cue->second));
            cue = m_cues.erase(cue);
        }
        return taken;
    }

private:
    std::mutex m_mutex;
    ZRQueuedRelay::Poster m_window;
    int64_t m_sent = 0;
    std::vector<std::pair<int64_t, std::function<void()>>> m_cues;
    std::function<void()> m_onTimeCode;
    std::pair<int64_t, std::function<void()>> m_recordCue;
};

/// The cueing camcorder, on the bus list once per process.
CueingBus& cueingBus() {
    static std::shared_ptr<CueingBus> bus = [] {
        auto made = std::make_shared<CueingBus>();
        zrieee1394::registerBusBackend(made);
        return made;
    }();
    return *bus;
}

} // namespace

// PRODUCE opened with the EDIT page's knob at frame 5, and room on the tape for ten frames: the
// record starts at the knob and the tape runs out on the way. The status line names the frames
// of the timeline the tape holds, the first and the last, and where the range would have ended.
TEST_F(CameraTimelinePlayTest, ARecordThatRunsOutOfTapeSaysWhichFramesItHolds) {
    makeShades();
    const EditPageKnob knob(5);
    view->show();
    view->syncMarksFromTimeline();
    ZRExportCameraView* camera = enterTimelineMode();
    ASSERT_NE(view->liveOutput(), nullptr);
    ASSERT_EQ(view->liveOutput()->position()->toFrames(), 5.0);
    auto* record = camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    const int64_t last = camcorder->tapeFrames() - 1;
    camcorder->setPosition(last - 9);
    hub.messages.clear();
    const size_t before = camcorder->recorded().size();
    record->click(); // returns when the play has ended
    // A frame the bus repeated (the sender late on a loaded machine) took a place on the tape.
    const size_t repeats = repeatsOnTape(*camcorder, before);
    const int onTape = 10 - int(repeats);
    EXPECT_EQ(recordedFrames(before), range(5, 4 + onTape));
    ASSERT_TRUE(said("The tape ran out at 00:00:09.24: the camcorder recorded the timeline from "
                     "00:00:00.05 to "));
    EXPECT_EQ(hub.messages.back().toStdString(),
              (QStringLiteral("The tape ran out at 00:00:09.24: the camcorder recorded the "
                              "timeline from 00:00:00.05 to %1 (%2 frames), not up to 00:00:01.15.")
                   .arg(tapeTime(4 + onTape))
                   .arg(onTape) +
               repeatsSentence(repeats, 10))
                  .toStdString());
    EXPECT_EQ(shownTimeCode(camera->timeCodeBox()), QStringLiteral("00:00:09.24"));
    camcorder->setPosition(0);
}

// The window's thread is held for fifty frame times in the middle of a recorded play, asleep
// or in a nested event loop as a question box runs one: the frames go to the camcorder from the
// sender's thread meanwhile, so the tape holds each frame of the range once, and the record ends
// (paused, stopped) as it does when nothing holds the window.
TEST_F(CameraTimelinePlayTest, TheWindowHeldDuringARecordPutsEachFrameOnTapeOnce) {
    makeShades();
    ZRExportCameraView* camera = enterTimelineMode();
    ASSERT_NE(view->liveOutput(), nullptr);
    auto* record = camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    for (const bool nestedLoop : {false, true}) {
        SCOPED_TRACE(nestedLoop ? "a nested event loop" : "asleep");
        // The remote control takes the camcorder's stop after the last round's record from its
        // state's answer: until then it takes Record for the record it shows.
        QTest::qWait(500);
        view->slider()->setMarkIn(0.25);
        view->slider()->setMarkOut(0.25);
        camcorder->setPosition(100);
        received.clear();
        // The frames go out on the sender's thread; the hold is handed to the window through a
        // relay whose hand-over the thread sanitizer sees.
        const ZRQueuedRelay window(view.get());
        camcorder->setTransmitSink(
            [this, nestedLoop, poster = window.poster()](std::span<const uint8_t> f) {
                received.emplace_back(f.begin(), f.end());
                if (received.size() != 8) return;
                poster.post([nestedLoop] {
                    constexpr int kHeldMs = 50 * 40;
                    if (!nestedLoop) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(kHeldMs));
                        return;
                    }
                    QEventLoop held;
                    QTimer::singleShot(kHeldMs, &held, &QEventLoop::quit);
                    held.exec();
                });
            });
        hub.messages.clear();
        const size_t before = camcorder->recorded().size();
        record->click();
        EXPECT_EQ(recordedFrames(before), range(10, 30));
        EXPECT_EQ(repeatsOnTape(*camcorder, before), 0u);
        ASSERT_TRUE(said("The camcorder recorded the timeline from "));
        EXPECT_EQ(hub.messages.back().toStdString(),
                  QStringLiteral("The camcorder recorded the timeline from 00:00:00.10 to "
                                 "00:00:01.05 (21 frames) and stopped recording; its tape stands "
                                 "at %1.")
                      .arg(tapeTime(121))
                      .toStdString());
        EXPECT_EQ(camcorder->modeOpcode(), 0xC4);
    }
    camcorder->setPosition(0);
}

// Record does what the chosen mode names. In "Browser" mode with no file chosen it records the
// camcorder's own input, which the status line says, and no play starts (the play button stays
// out). "Timeline" then stops that record before it shows the timeline's picture, and its Record
// puts the range on the tape from its first frame, no still before it; the status line says so.
TEST_F(CameraTimelinePlayTest, RecordDoesWhatTheModeNames) {
    DVPaths paths;
    hub.selected.clear();
    makeShades();
    ZRExportCameraView* camera = chooseCamcorder();
    ASSERT_TRUE(camera->isBrowserMode());
    auto* record = camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    hub.messages.clear();
    record->click();
    EXPECT_FALSE(view->transportButton(ZRExportView::Play)->isChecked());
    EXPECT_FALSE(camera->isPlaying());
    ASSERT_TRUE(said("No file is chosen in the browser: the camcorder records its own input from "
                     "00:00:00.00. Press Stop to end the record."))
        << (hub.messages.empty() ? std::string() : hub.messages.back().toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return camcorder->modeOpcode() == 0xC2; }, 5000));

    camera->timelineButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->liveOutput() != nullptr; }, 5000));
    EXPECT_EQ(camcorder->modeOpcode(), 0xC4);
    EXPECT_FALSE(view->transportButton(ZRExportView::Play)->isChecked());
    camcorder->setPosition(100);
    hub.messages.clear();
    const size_t before = camcorder->recorded().size();
    record->click(); // returns when the play has ended
    EXPECT_EQ(recordedFrames(before), range(0, 40));
    const size_t repeats = repeatsOnTape(*camcorder, before);
    ASSERT_TRUE(said("The camcorder recorded the timeline from 00:00:00.00 to 00:00:01.15 (41 "
                     "frames) and stopped recording; its tape stands at "));
    EXPECT_EQ(hub.messages.back().toStdString(),
              (QStringLiteral("The camcorder recorded the timeline from 00:00:00.00 to 00:00:01.15 "
                              "(41 frames) and stopped recording; its tape stands at %1.")
                   .arg(tapeTime(141 + int64_t(repeats))) +
               repeatsSentence(repeats, 41 + repeats))
                  .toStdString());
    camcorder->setPosition(0);
}

// A file recorded while the camcorder still records its own input (Record pressed with no file
// chosen before): that record ends first, with a record pause and a stop, and the file's record
// starts anew; the tape holds the file.
TEST_F(CameraTimelinePlayTest, AFilesRecordEndsTheOwnInputRecordFirst) {
    constexpr int kFileFrames = 20;
    const auto file = zrieee1394::generatedTape(kFileFrames, false);
    ASSERT_TRUE(writeDVFile(dir.filePath(QStringLiteral("file")), file));
    DVPaths paths;
    hub.selected.clear();
    makeShades();
    ZRExportCameraView* camera = chooseCamcorder();
    auto* record = camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    camcorder->setPosition(100);
    record->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return camcorder->modeOpcode() == 0xC2 && camcorder->modeOperand() == 0x75; }, 5000));
    hub.selected = dir.filePath(QStringLiteral("file.avi"));
    const size_t asked = camcorder->requests().size();
    const size_t before = camcorder->recorded().size();
    record->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !camera->isPlaying(); }, 20000));
    ASSERT_TRUE(said("The camcorder recorded \"file.avi\" and stopped recording"));
    // The transport commands since the second click, in order.
    std::vector<std::pair<int, int>> commands;
    const auto requests = camcorder->requests();
    for (size_t i = asked; i < requests.size(); ++i)
        if (requests[i].size() >= 4 && requests[i][0] == zravc::kControl)
            commands.emplace_back(requests[i][2], requests[i][3]);
    const auto at = [&](std::pair<int, int> command, size_t from) {
        return size_t(std::find(commands.begin() + ptrdiff_t(std::min(from, commands.size())),
                                commands.end(), command) -
                      commands.begin());
    };
    const size_t pause = at({0xC2, 0x7D}, 0);
    const size_t stop = at({0xC4, 0x60}, pause);
    const size_t again = at({0xC2, 0x75}, stop);
    EXPECT_LT(again, commands.size()) << "a record pause, a stop, then the file's record";
    const auto got = recordedOnce(before);
    ASSERT_EQ(got.size(), size_t(kFileFrames));
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(samePicture(got[i], file[i])) << "frame " << i;
    camcorder->setPosition(0);
}

// A file of 100 frames recorded in "Browser" mode with room for ten on the tape: the camcorder
// ends the record at the tape's end, and the file's play ends there too (the play button comes
// out), the status line saying where the tape ran out, rather than the file playing on.
TEST_F(CameraTimelinePlayTest, AFilesRecordTheTapeEndsEndsItsPlay) {
    constexpr int kFileFrames = 100;
    const auto file = zrieee1394::generatedTape(kFileFrames, false);
    ASSERT_TRUE(writeDVFile(dir.filePath(QStringLiteral("long")), file));
    DVPaths paths;
    makeShades();
    ZRExportCameraView* camera = chooseCamcorder();
    hub.selected = dir.filePath(QStringLiteral("long.avi"));
    auto* record = camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    camcorder->setPosition(camcorder->tapeFrames() - 10);
    hub.messages.clear();
    received.clear();
    record->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->isPlaying(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !camera->isPlaying(); }, 20000));
    EXPECT_FALSE(view->transportButton(ZRExportView::Play)->isChecked());
    EXPECT_TRUE(said("The tape ran out at 00:00:09.24: the camcorder recorded the file only up "
                     "to there."));
    // Ten on the tape, and the few the camcorder got before it was seen stopped.
    EXPECT_LT(received.size(), size_t(kFileFrames) / 2);
    camcorder->setPosition(0);
}

// "Timeline" and its Record soon after the camcorder's own input was recorded in "Browser" mode
// with no file, again and again: each time the own-input record ends first, and the tape holds
// the timeline from where it stood, never nothing.
TEST_F(CameraTimelinePlayTest, ATimelineRecordAfterAnOwnInputRecordRecordsEveryTime) {
    DVPaths paths;
    hub.selected.clear();
    makeShades();
    ZRExportCameraView* camera = chooseCamcorder();
    auto* record = camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        camcorder->setPosition(20);
        camera->browserButton()->click();
        ASSERT_TRUE(camera->isBrowserMode());
        record->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return camcorder->modeOpcode() == 0xC2 && camcorder->modeOperand() == 0x75; },
            5000));
        QTest::qWait(100 * round);
        camera->timelineButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->liveOutput() != nullptr; }, 5000));
        hub.messages.clear();
        const size_t before = camcorder->recorded().size();
        record->click(); // returns when the play has ended
        EXPECT_EQ(recordedFrames(before), range(0, 40));
        ASSERT_TRUE(said("The camcorder recorded the timeline from 00:00:00.00 to 00:00:01.15 (41 "
                         "frames) and stopped recording"))
            << (hub.messages.empty() ? std::string() : hub.messages.back().toStdString());
    }
    camcorder->setPosition(0);
}

// In the middle of a timeline record "Browser" ends the play, and Record is pressed while the
// play's end still asks the camcorder where its tape stands: the camcorder records (its own input;
// with a file chosen too, as the play button the file would start is still in for the ending play).
// Seconds later "Timeline" ends that record before the timeline's picture reaches the camcorder,
// and Record puts the range on the tape from where the tape stands, nothing before it.
TEST_F(CameraTimelinePlayTest, ARecordPressedAsAPlayEndsEndsAtTimeline) {
    CueingBus& bus = cueingBus();
    const ZRQueuedRelay window(QCoreApplication::instance());
    bus.actThrough(window.poster());
    ASSERT_TRUE(
        writeDVFile(dir.filePath(QStringLiteral("file")), zrieee1394::generatedTape(20, false)));
    DVPaths paths;
    makeShades();
    // The fixture's checks read what this camcorder recorded.
    camcorder->setTransmitSink(nullptr);
    camcorder = bus.camcorder();
    view->show();
    ZRExportCameraView* camera = cameratab::showCameraTab(*view);
    ASSERT_TRUE(cameratab::chooseDevice(camera, CueingBus::deviceName()))
        << camera->deviceName().toStdString();
    const auto button = [camera](const char* name) {
        return camera->findChild<ZRPushButton*>(QLatin1String(name));
    };
    camera->timelineButton()->click();
    ASSERT_NE(view->liveOutput(), nullptr);
    for (const QString& chosen : {QString(), dir.filePath(QStringLiteral("file.avi"))}) {
        SCOPED_TRACE(chosen.isEmpty() ? "no file chosen" : "a file chosen");
        hub.selected = chosen;
        // The remote control takes the camcorder's stop after the last round's record from its
        // state's answer: until then it takes Record for the record it shows.
        QTest::qWait(500);
        camcorder->setPosition(100);
        // Early in the record, so that a slow window still takes the cue before the play's end.
        bus.afterRecordedFrames(10, [&] {
            bus.whileAskedTimeCode([&] { button("RECORD")->click(); });
            camera->browserButton()->click();
        });
        button("RECORD")->click(); // returns when the play has ended
        ASSERT_TRUE(camera->isBrowserMode());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return camcorder->modeOpcode() == 0xC2 && camcorder->modeOperand() == 0x75; },
            5000))
            << "the camcorder does not record";

        QTest::qWait(500);
        camera->timelineButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->liveOutput() != nullptr; }, 5000));
        EXPECT_EQ(camcorder->modeOpcode(), 0xC4) << "the record runs on";
        const int64_t tapeAt = camcorder->position();
        const int from = int(std::lround(view->liveOutput()->position()->toFrames()));
        hub.messages.clear();
        const size_t before = camcorder->recorded().size();
        button("RECORD")->click(); // returns when the play has ended
        EXPECT_EQ(recordedFrames(before), range(from, 40));
        const size_t repeats = repeatsOnTape(*camcorder, before);
        const int frames = 41 - from;
        ASSERT_TRUE(said("The camcorder "));
        EXPECT_EQ(hub.messages.back().toStdString(),
                  (QStringLiteral("The camcorder recorded the timeline from %1 to 00:00:01.15 (%2 "
                                  "frames) and stopped recording; its tape stands at %3.")
                       .arg(tapeTime(from))
                       .arg(frames)
                       .arg(tapeTime(tapeAt + frames + int64_t(repeats))) +
                   repeatsSentence(int64_t(repeats), frames + int64_t(repeats)))
                      .toStdString());
    }
    camcorder->setPosition(0);
}

// Left in "Timeline" for the EDIT page, where the knob moves to frame 5, and shown again, the tab
// sends the camcorder the frame under the knob it took over, and its Record records the timeline
// from there, not the camcorder's own input.
TEST_F(CameraTimelinePlayTest, TimelineModeOutlivesAVisitToAnotherPage) {
    makeShades();
    ZRExportCameraView* camera = enterTimelineMode();
    QWidget* page = view.get();
    page->hide();
    const EditPageKnob knob(5);
    page->show();
    ASSERT_NE(view->liveOutput(), nullptr);
    EXPECT_EQ(view->liveOutput()->position()->toFrames(), 5.0);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(frameShown(received.back()), 5);
    camcorder->setPosition(100);
    const size_t before = camcorder->recorded().size();
    camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"))->click();
    EXPECT_EQ(recordedFrames(before), range(5, 40));
    camcorder->setPosition(0);
}

// In timeline mode the window asks the camcorder nothing itself: the state query every second,
// the transport requests and a recorded play to its end (the record, its pause and stop, the
// questions of where the tape stands) all go through the tab's own thread, so a camcorder that
// does not answer holds no window. Its state still reaches the remote control.
TEST_F(CameraTimelinePlayTest, TimelineModeNeverWaitsOnTheCamcorder) {
    WatchedBus& bus = watchedBus();
    makeProject(30, 2, 29.97, 720, 480);
    view->show();
    ZRExportCameraView* camera = cameratab::showCameraTab(*view);
    ASSERT_TRUE(cameratab::chooseDevice(camera, WatchedBus::deviceName()))
        << camera->deviceName().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->timelineButton()->isEnabled(); }, 5000));
    bus.guiThreadAsks = 0;
    camera->timelineButton()->click();
    ASSERT_NE(view->liveOutput(), nullptr);
    camera->remoteControl()->guiJogShuttle(4);
    view->slotTimelineQuery();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return camera->remoteControl()->lastState() == 5029; }, 5000));
    camera->remoteControl()->guiJogShuttle(0);
    camera->findChild<ZRPushButton*>(QStringLiteral("STOP"))->click();
    hub.messages.clear();
    camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"))->click();
    EXPECT_TRUE(said("The "));
    EXPECT_EQ(bus.guiThreadAsks.load(), 0);
    view->tabBarChanged(ZRExportView::DiskTab);
}

// An NTSC project of 1979 frames: its last frame, 1978, reads 00:01:06.00 wherever the window
// writes it (the produce page's End, the live position sent to the camcorder, the camera tab's
// time code), never 00:01:05.30, a frame 30 that a second at 29.97 does not have.
TEST_F(CameraTimelinePlayTest, TheLastFrameOfAnNtscTimelineReadsAlikeEverywhere) {
    watchedBus();
    makeProject(1979, 2, 29.97, 720, 480);
    ZRExportCameraView* camera = enterTimelineModeOnWatchedBus();
    ASSERT_NE(camera, nullptr);
    const auto shown = [](const ZRTCWidget* box) { return shownTimeCode(box).toStdString(); };
    EXPECT_EQ(shown(view->markOutCode()), "00:01:06.00");
    view->gotoPosition(1.0, nullptr);
    EXPECT_EQ(zrFrameOf(view->liveOutput()->position()), 1978);
    EXPECT_EQ(std::string(view->liveOutput()->position()->toText()), "00:01:06.00");
    EXPECT_EQ(shown(camera->timeCodeBox()), "00:01:06.00");
    view->tabBarChanged(ZRExportView::DiskTab);
}

// The user's Stop (the page's Play button) in the middle of a record: the record ends paused and
// stopped, the live position rests on the last frame the tape holds, the one the status line
// ends on, and the camera tab's time code shows where the tape stands, as the status line says.
TEST_F(CameraTimelinePlayTest, AfterAUsersStopTheTimeCodeShowsWhereTheTapeStands) {
    makeShades();
    ZRExportCameraView* camera = enterTimelineMode();
    ASSERT_NE(view->liveOutput(), nullptr);
    camcorder->setPosition(100);
    received.clear();
    const ZRQueuedRelay window(view.get());
    ZRPushButton* play = view->transportButton(ZRExportView::Play);
    camcorder->setTransmitSink([this, play, poster = window.poster()](std::span<const uint8_t> f) {
        received.emplace_back(f.begin(), f.end());
        if (received.size() == 15) poster.post([play] { play->click(); });
    });
    hub.messages.clear();
    const size_t before = camcorder->recorded().size();
    camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"))->click();
    const std::vector<int> onTape = recordedFrames(before);
    ASSERT_FALSE(onTape.empty());
    ASSERT_LT(onTape.back(), 40) << "the stop came too late";
    EXPECT_EQ(onTape, range(0, onTape.back()));
    ASSERT_TRUE(said("The camcorder recorded the timeline from 00:00:00.00 to "));
    EXPECT_TRUE(hub.messages.back().startsWith(
        QStringLiteral("The camcorder recorded the timeline from 00:00:00.00 to %1 (%2 frames) "
                       "and stopped recording")
            .arg(tapeTime(onTape.back()))
            .arg(onTape.size())))
        << hub.messages.back().toStdString();
    EXPECT_EQ(shownTimeCode(camera->timeCodeBox()), tapeTimeSaid(hub.messages.back()));
    EXPECT_EQ(shownFrame(camera->timeCodeBox()), camcorder->position());
    EXPECT_EQ(zrFrameOf(view->liveOutput()->position()), onTape.back());
    EXPECT_EQ(camcorder->modeOpcode(), 0xC4);
    camcorder->setPosition(0);
}

namespace {

/// The NTSC camcorder of the watched bus with a tape of 100 seconds, stopped at frame 100; back
/// to its ten frames afterwards.
class LongNtscTape {
public:
    LongNtscTape() : m_camcorder(watchedBus().camcorder()), m_frames(m_camcorder->tapeFrames()) {
        m_camcorder->setTapeLength(3000);
        std::vector<uint8_t> reply;
        m_camcorder->transact(m_camcorder->guid(), zravc::request(4297, 0, true).frame, &reply);
        m_camcorder->setPosition(100);
    }
    ~LongNtscTape() {
        m_camcorder->setPosition(0);
        m_camcorder->setTapeLength(m_frames);
    }
    const std::shared_ptr<zrieee1394::ZRSimulatedCamcorder>& camcorder() const {
        return m_camcorder;
    }

private:
    std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> m_camcorder;
    int64_t m_frames;
};

} // namespace

// An NTSC project at 29.97 fps (41 frames, each a shade of its own) recorded from the window:
// from its start, and from the knob moved a second in by thirty presses of the frame button.
// Each time the tape holds every frame from the first through the last of the project, the play
// ends by itself, the status line names the first frame where the knob stood and the project's
// last frame, and the camera tab's time code then shows where the tape stands, as the status
// line says.
TEST_F(CameraTimelinePlayTest, NtscRecordsHoldEveryFrameFromTheStartAndFromFrameSteps) {
    const LongNtscTape tape;
    makeShades(true);
    ZRExportCameraView* camera = enterTimelineModeOnWatchedBus();
    ASSERT_NE(camera, nullptr);
    // The fixture's checks read what this camcorder recorded.
    camcorder = tape.camcorder();
    const auto shownNtsc = [this](const std::vector<uint8_t>& frame) {
        std::vector<unsigned char> pixels(size_t(720) * 480 * 4);
        if (decoder.decode(frame, pixels.data(), 720 * 4, 720, 480) != platform::DVStatus::Ok)
            return -1;
        return int(std::lround(double(pixels[(size_t(240) * 720 + 360) * 4 + 2]) / kRedStep));
    };
    struct Case {
        int steps;
        const char* firstText;
    } cases[] = {{0, "00:00:00.00"}, {30, "00:00:01.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // The remote control takes the camcorder's stop after the last round's record from its
        // state's answer: until then it takes Record for the record it shows.
        QTest::qWait(500);
        view->transportButton(ZRExportView::Rewind)->click();
        for (int i = 0; i < c.steps; ++i)
            view->transportButton(ZRExportView::FrameForward)->click();
        ASSERT_EQ(zrFrameOf(view->liveOutput()->position()), c.steps);
        const int64_t tapeAt = camcorder->position();
        hub.messages.clear();
        const size_t before = camcorder->recorded().size();
        bool stoppedByGuard = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            stoppedByGuard = true;
            appState().stopRequested = true;
        });
        guard.start(30000);
        camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"))->click();
        guard.stop();
        EXPECT_FALSE(stoppedByGuard) << "the record did not end by itself";
        std::vector<int> onTape;
        for (const auto& frame : recordedOnce(before))
            onTape.push_back(shownNtsc(frame));
        EXPECT_EQ(onTape, range(c.steps, kFrames - 1));
        const int frames = kFrames - c.steps;
        ASSERT_TRUE(said("The camcorder recorded the timeline from "));
        EXPECT_EQ(hub.messages.back().toStdString(),
                  QStringLiteral("The camcorder recorded the timeline from %1 to 00:00:01.10 (%2 "
                                 "frames) and stopped recording; its tape stands at %3.")
                      .arg(QLatin1String(c.firstText))
                      .arg(frames)
                      .arg(cameratab::tapeTimeText(tapeAt + frames, 30))
                      .toStdString());
        EXPECT_EQ(shownTimeCode(camera->timeCodeBox()),
                  cameratab::tapeTimeText(tapeAt + frames, 30));
        EXPECT_EQ(camcorder->modeOpcode(), 0xC4);
    }
    view->tabBarChanged(ZRExportView::DiskTab);
}

namespace {

/// A camcorder of PAL tape that takes frames as they come, behind a bus whose writes fail on
/// demand: with the camcorder still on it (the next transmission refused at its start,
/// `refuseNextStart`; the transmission ended once it took a number of frames,
/// `endTransmitAfter`) or by taking it off the bus once it took a number of frames
/// (`unplugAfter`).
class FaultyBus : public ForwardingBus {
public:
    static constexpr uint64_t kGuid = 0x0800460001D00D09ull;
    FaultyBus()
        : ForwardingBus(std::make_shared<zrieee1394::ZRSimulatedCamcorder>(
              kGuid, "Faulty Camcorder", zrieee1394::generatedTape(25, false))) {
        camcorder()->setTapeLength(9000);
        camcorder()->setTransmitPacing(false);
        camcorder()->setClock([] { return int64_t(0); });
    }
    static QString deviceName() { return livecam::deviceNameOf(kGuid); }

    /// Plugged in, stopped at frame 100, no fault set.
    void reset() {
        camcorder()->plugIn();
        std::vector<uint8_t> reply;
        camcorder()->transact(kGuid, zravc::request(4297, 0, false).frame, &reply);
        camcorder()->setPosition(100);
        std::lock_guard lock(m_mutex);
        m_refuseStart = false;
        m_endAfter = m_unplugAfter = -1;
        m_taken = 0;
    }
    void refuseNextStart() {
        std::lock_guard lock(m_mutex);
        m_refuseStart = true;
    }
    void endTransmitAfter(int64_t frames) {
        std::lock_guard lock(m_mutex);
        m_endAfter = m_taken + frames;
    }
    void unplugAfter(int64_t frames) {
        std::lock_guard lock(m_mutex);
        m_unplugAfter = m_taken + frames;
    }

    bool startTransmit(uint64_t guid, bool pal) override {
        {
            std::lock_guard lock(m_mutex);
            if (std::exchange(m_refuseStart, false)) return false;
        }
        return ForwardingBus::startTransmit(guid, pal);
    }
    bool transmit(uint64_t guid, std::span<const uint8_t> frame) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_endAfter >= 0 && m_taken >= m_endAfter) return false;
        }
        const bool taken = ForwardingBus::transmit(guid, frame);
        bool unplug = false;
        {
            std::lock_guard lock(m_mutex);
            if (taken) ++m_taken;
            unplug = taken && m_taken == m_unplugAfter;
        }
        if (unplug) camcorder()->unplug();
        return taken;
    }

private:
    std::mutex m_mutex;
    bool m_refuseStart = false;
    int64_t m_endAfter = -1, m_unplugAfter = -1;
    int64_t m_taken = 0;
};

/// The faulty camcorder, on the bus list once per process, reset for a test.
FaultyBus& faultyBus() {
    static std::shared_ptr<FaultyBus> bus = [] {
        auto made = std::make_shared<FaultyBus>();
        zrieee1394::registerBusBackend(made);
        return made;
    }();
    bus->reset();
    return *bus;
}

bool anySaysLost(const std::vector<QString>& messages) {
    return std::any_of(messages.begin(), messages.end(),
                       [](const QString& m) { return m.contains(QLatin1String("lost")); });
}

} // namespace

// Writes to the camcorder fail while it stays connected: the transmission after the record's
// drain is refused at its start, or it ends after ten frames. The record ends with the camcorder
// paused and stopped, not recording on; the status line names the failed write (no word of a
// lost camcorder) and where the tape stands, and the time code box shows that place too.
TEST_F(CameraTimelinePlayTest, AFailedWriteStopsTheRecordAndSaysSo) {
    struct Case {
        const char* what;
        int64_t framesTaken; ///< -1: the start refused
        QString says;
    } cases[] = {
        {"start refused", -1,
         QStringLiteral("The frames could not be sent to the camcorder, though it is still "
                        "connected: it recorded none of the timeline, and its record was stopped; "
                        "its tape stands at 00:00:04.00.")},
        {"transmission ended", 10,
         QStringLiteral("The frames could not be sent to the camcorder, though it is still "
                        "connected: it recorded the timeline from 00:00:00.00 to 00:00:00.09 (10 "
                        "frames), and its record was stopped; its tape stands at 00:00:04.10.")},
    };
    makeShades();
    view->show();
    FaultyBus& bus = faultyBus();
    ZRExportCameraView* camera = enterTimelineModeOn(FaultyBus::deviceName());
    ASSERT_NE(camera, nullptr);
    auto* record = camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bus.reset();
        view->transportButton(ZRExportView::Rewind)->click();
        if (c.framesTaken < 0)
            bus.refuseNextStart();
        else
            bus.endTransmitAfter(c.framesTaken);
        hub.messages.clear();
        record->click(); // returns when the play has ended
        EXPECT_EQ(bus.camcorder()->modeOpcode(), 0xC4) << "the camcorder is left recording";
        EXPECT_EQ(bus.camcorder()->modeOperand(), 0x60);
        ASSERT_TRUE(said("The frames could not be sent"));
        EXPECT_EQ(hub.messages.back().toStdString(), c.says.toStdString());
        EXPECT_FALSE(anySaysLost(hub.messages));
        EXPECT_EQ(shownTimeCode(camera->timeCodeBox()), tapeTimeSaid(c.says));
        // The camcorder stays chosen, in timeline mode.
        EXPECT_EQ(camera->deviceName(), FaultyBus::deviceName());
        EXPECT_NE(view->liveOutput(), nullptr);
    }
    view->tabBarChanged(ZRExportView::DiskTab);
    faultyBus();
}

// The camcorder leaves the bus during a record, or while timeline mode waits: the device list
// drops it at once (back on "-Select Device-"), timeline mode ends with its live output, and the
// camera controls go off with none shown pressed. After a lost record the time code box shows
// where the tape stood, as the status line says. Plugged in again, Refresh lists it, and chosen
// with "Timeline" its Record records the range.
TEST_F(CameraTimelinePlayTest, ALostCamcorderLeavesTheTabAndComesBackByRefresh) {
    makeShades();
    view->show();
    const auto recordOf = [](ZRExportCameraView* camera) {
        return camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    };
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "during a record" : "while waiting");
        FaultyBus& bus = faultyBus();
        ZRExportCameraView* camera = enterTimelineModeOn(FaultyBus::deviceName());
        ASSERT_NE(camera, nullptr);
        view->transportButton(ZRExportView::Rewind)->click();
        hub.messages.clear();
        if (recording) {
            bus.unplugAfter(10);
            recordOf(camera)->click(); // returns when the play has ended
            ASSERT_TRUE(said("The camcorder was lost during the record"));
            EXPECT_EQ(hub.messages.back().toStdString(),
                      "The camcorder was lost during the record: it recorded the timeline from "
                      "00:00:00.00 to 00:00:00.09 (10 frames); its tape stood at 00:00:04.10 "
                      "when it was lost.");
            EXPECT_EQ(shownTimeCode(camera->timeCodeBox()), QStringLiteral("00:00:04.10"));
        } else {
            bus.camcorder()->unplug();
            ASSERT_TRUE(said("The camcorder was lost"));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return camera->deviceName().isEmpty(); }, 5000));
        EXPECT_EQ(camera->deviceBox()->currentIndex(), 0);
        EXPECT_EQ(camera->deviceBox()->currentText(), QStringLiteral("-Select Device-"));
        EXPECT_EQ(view->liveOutput(), nullptr);
        EXPECT_TRUE(camera->isBrowserMode());
        EXPECT_FALSE(camera->timelineButton()->isEnabled());
        EXPECT_FALSE(recordOf(camera)->isEnabled());
        EXPECT_TRUE(litButtons(camera).isEmpty()) << litButtons(camera).join(u' ').toStdString();
        EXPECT_FALSE(view->transportButton(ZRExportView::Play)->isChecked());

        bus.camcorder()->plugIn();
        camera->refreshButton()->click();
        ASSERT_TRUE(cameratab::chooseDevice(camera, FaultyBus::deviceName()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return camera->timelineButton()->isEnabled(); }, 5000));
        camera->timelineButton()->click();
        ASSERT_NE(view->liveOutput(), nullptr);
        EXPECT_TRUE(recordOf(camera)->isEnabled());
        view->transportButton(ZRExportView::Rewind)->click();
        camcorder = bus.camcorder();
        const size_t before = camcorder->recorded().size();
        hub.messages.clear();
        recordOf(camera)->click();
        EXPECT_EQ(recordedFrames(before), range(0, 40));
        ASSERT_TRUE(said("The camcorder "));
        EXPECT_TRUE(hub.messages.back().contains(
            QLatin1String("The camcorder recorded the timeline from 00:00:00.00 to 00:00:01.15 "
                          "(41 frames) and stopped recording")))
            << hub.messages.back().toStdString();
        EXPECT_EQ(camcorder->modeOpcode(), 0xC4);
        view->tabBarChanged(ZRExportView::DiskTab);
    }
    faultyBus();
}
