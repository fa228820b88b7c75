// The capture page on the simulated DV camcorder, through the real camera paths: time code,
// recording into "Captured", scene cuts, and the ways a capture ends.
#include "capture/ZRDVPathMakers.h"
#include "capture/ZRGraphFactory.h"
#include "capture/ZRImportViewDisplay.h"
#include "capture/ZRRemoteCtrl.h"
#include "capture/ZRVideoWidget.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRTCWidget.h"
#include "platform/aviwriter/AviCompletion.h"
#include "platform/graph/ZRSceneSplitWriterNode.h"
#include "platform/segments/ZRSegmentList.h"
#include "tests/capture/DVCameraFixture.h"
#include "tests/capture/ImportViewFixture.h"
#include "tests/platform/ieee1394/DvTestFiles.h"
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <thread>

using capturetest::DVCameraFixture;

namespace {

int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

class CameraPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        useShellSkin();
        zrcapture::registerDVPathMakers();
        appState().setSettings(
            new QConfig(QConfig::Flavour::Program, dir.filePath(QStringLiteral("clipstead.ini"))),
            [](QConfig* c) { delete c; });
        appState().settings()->setGroup(QStringLiteral("General Settings"));
        appState().settings()->writeEntry(QStringLiteral("MediaFolder"), dir.path());
        appState().hub = &hub;
        appState().formatIndex = 0;
        appState().ntsc = false;
        appState().sceneDetection = false;
        appState().splitSize = 3784704;
        ZRWindowServices::install(&services);
    }
    void TearDown() override {
        page.reset();
        camera.reset();
        ZRWindowServices::install(nullptr);
        appState().hub = nullptr;
        appState().setSettings(nullptr, nullptr);
        for (long kind : {ZRGraphFactory::WDMCapture, ZRGraphFactory::WDMPlayback})
            ZRGraphFactory::registerPathMaker(kind, {});
    }

    /// The camcorder with `tape`, registered, and the page shown with it selected.
    ZRImportView& showWith(const zrieee1394::ZRSimulatedCamcorder::Frames& tape) {
        camera = std::make_unique<DVCameraFixture>(tape);
        page = std::make_unique<ZRImportView>(nullptr, "ZRImportView");
        page->setClock([this] { return clock; });
        page->setFreeSpaceQuery([](const QString&) { return int64_t(50) * 1000 * 1000 * 1000; });
        page->resize(800, 560);
        page->show();
        int row = -1;
        if (const VidCapDevInfoList* list = page->factory()->videoDevices())
            for (size_t i = 0; i < list->size(); ++i)
                if ((*list)[i]->displayName == QLatin1String(capturetest::kCameraName))
                    row = int(i) + 1;
        EXPECT_GT(row, 0);
        page->videoDeviceCombo()->setCurrentIndex(row);
        page->slotVideoDeviceSelected(row);
        // The camera waits for the page to start recording, then for the writer's queue. The
        // gate runs on the camera's thread: it reads only what the gate's lock guards, and the
        // writer is forgotten when the first graph stops, before any teardown deletes it.
        {
            std::lock_guard lock(gate->mutex);
            gate->writer = writer();
        }
        if (ZRGraphBase* g = page->factory()->graph())
            QObject::connect(g, &ZRGraphBase::graphStateChanged, g, [gate = gate](long state) {
                std::lock_guard lock(gate->mutex);
                if (state == 0) gate->writer = nullptr;
            });
        camera->camera->setFreeRunningGate([gate = gate] {
            std::lock_guard lock(gate->mutex);
            return gate->armed && (!gate->writer || gate->writer->queued() < 8);
        });
        return *page;
    }
    ZRSceneSplitWriterNode* writer() const {
        ZRGraphBase* g = page && page->factory() ? page->factory()->graph() : nullptr;
        if (!g || !g->graph()) return nullptr;
        for (ZRGraph::NodeId id : g->graph()->nodeIds())
            if (auto* w = g->graph()->node(id)->as<ZRSceneSplitWriterNode>()) return w;
        return nullptr;
    }
    QString settingsFile() const {
        appState().settings()->setGroup(QStringLiteral("General Settings"));
        return appState().settings()->readEntry(QStringLiteral("MediaFile"));
    }
    void startRecording() {
        page->slotStartRec();
        std::lock_guard lock(gate->mutex);
        gate->armed = true;
    }
    /// Waits until the tape ran to its end and the writer took every frame.
    bool waitForTapeEnd() {
        // A minute at most: under the thread sanitizer, beside other tests, the tape plays
        // several times slower than it runs.
        const bool ended =
            DVCameraFixture::waitFor([&] { return camera->playedToTheEnd(); }, 60000);
        // Every frame the camera sent has reached the writer and left its queue. Counts that
        // merely stood still for a while were not enough: on a loaded machine a frame still on
        // its way to the writer was cut off by the stop.
        if (ZRSceneSplitWriterNode* w = writer())
            DVCameraFixture::waitFor(
                [&] {
                    return w->framesNotDropped() + w->framesDropped() >=
                               camera->camera->framesSent() - sentBeforeRecord &&
                           w->queued() == 0;
                },
                10000);
        return ended;
    }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void setGate(bool armed) {
        std::lock_guard lock(gate->mutex);
        gate->armed = armed;
    }
    /// Plays the tape on the page's transport, lets `frames` frames through and holds the
    /// camera at its gate: the tape stands playing, the frame under the head is the next sent.
    bool playThenHold(int64_t frames) {
        page->remoteControl()->guiClickPlayFwd();
        if (!DVCameraFixture::waitFor([&] { return page->transport()->isPlaying(); })) return false;
        setGate(true);
        const bool played =
            DVCameraFixture::waitFor([&] { return camera->camera->framesSent() >= frames; });
        setGate(false);
        // What was sent before the hold reaches the preview, never the file.
        DVCameraFixture::waitFor([] { return false; }, 300);
        return played;
    }
    /// Record pressed with the tape held: the gate opens for the capture's writer.
    void recordFromTheHold() {
        sentBeforeRecord = camera->camera->framesSent();
        page->slotStartRec();
        std::lock_guard lock(gate->mutex);
        gate->writer = writer();
        gate->armed = true;
    }
    /// Starts a case of a table afresh: no capture files, a new gate, and "capture0001" as the
    /// name the page will choose.
    void startAfresh() {
        sentBeforeRecord = 0;
        hub.captured.clear();
        gate = std::make_shared<Gate>();
        for (const QString& f : QDir(dir.path()).entryList({"capture*"}, QDir::Files))
            QFile::remove(dir.filePath(f));
        appState().settings()->setGroup(QStringLiteral("General Settings"));
        appState().settings()->writeEntry(QStringLiteral("MediaFile"),
                                          QStringLiteral("capture0001"));
    }

    QTemporaryDir dir;
    importtest::FakeHub hub;
    importtest::ScriptedServices services;
    std::unique_ptr<DVCameraFixture> camera;
    std::unique_ptr<ZRImportView> page;
    /// What the camera's free-running gate reads.
    struct Gate {
        std::mutex mutex;
        bool armed = false;
        ZRSceneSplitWriterNode* writer = nullptr;
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    int64_t clock = 1000;
    /// Frames the camera sent to the preview alone, before Record.
    int64_t sentBeforeRecord = 0;
};

} // namespace

TEST_F(CameraPageTest, ShowsTheCameraTimeCode) {
    ZRImportView& view = showWith(zrieee1394::generatedTape(100, false));
    ASSERT_EQ(view.graphKind(), ZRGraphFactory::WDMCapture);
    ASSERT_TRUE(view.factory()->activePath());
    EXPECT_TRUE(view.cameraTimeCode()->isVisible());
    EXPECT_EQ(view.resolutionCombo()->currentText(), "PAL DV 720x576");
    // Played to frame 60 and paused there: 00:00:02:10 on a PAL tape.
    camera->camera->setPosition(60);
    view.remoteControl()->guiClickPausFwd();
    ASSERT_TRUE(DVCameraFixture::waitFor([&] {
        const ZRTCWidget::Fields f = view.cameraTimeCode()->fields();
        return view.cameraTimeCode()->isEnabled() && f.hours == 0 && f.minutes == 0 &&
               f.seconds == 2 && f.frames == 10;
    }));
    // The transport controller shows the tape's state on the page's buttons.
    ASSERT_TRUE(
        DVCameraFixture::waitFor([&] { return view.button(ZRImportView::Pause)->isChecked(); }));
    EXPECT_FALSE(view.button(ZRImportView::Play)->isChecked());
}

// An NTSC camcorder whose tape stands still (no frame tells its system) and which gives
// drop-frame time code: the page names the standard the camcorder plays, and shows the tape's
// time code as the camcorder does, frame 1800 as 00:01:00.02 (the flag no part of its frames).
TEST_F(CameraPageTest, NamesTheNtscStandardAndShowsDropFrameTimeCode) {
    ZRImportView& view = showWith(zrieee1394::generatedTape(30, true));
    camera->camera->setTapeLength(20000);
    camera->camera->setDropFrame(true);
    EXPECT_TRUE(DVCameraFixture::waitFor(
        [&] { return view.resolutionCombo()->currentText() == "NTSC DV 720x480"; }, 5000))
        << view.resolutionCombo()->currentText().toStdString();
    EXPECT_EQ(view.resolutionCombo()->toolTip(), "NTSC DV 720x480");
    camera->camera->setPosition(1800);
    view.remoteControl()->guiClickPausFwd();
    ASSERT_TRUE(DVCameraFixture::waitFor([&] {
        const ZRTCWidget::Fields f = view.cameraTimeCode()->fields();
        return view.cameraTimeCode()->isEnabled() && f.hours == 0 && f.minutes == 1 &&
               f.seconds == 0 && f.frames == 2;
    }));
}

TEST_F(CameraPageTest, HundredFramesBecomeTheFirstCaptureAndTheNameMovesOn) {
    const auto tape = zrieee1394::generatedTape(100, false);
    ZRImportView& view = showWith(tape);
    ASSERT_EQ(view.capturePath(), file("capture0001.ovl"));
    startRecording();
    EXPECT_EQ(view.recordState(), ZRImportView::Recording);
    ASSERT_TRUE(waitForTapeEnd());
    view.slotStopRec();
    EXPECT_EQ(view.recordState(), ZRImportView::Idle);
    EXPECT_EQ(hub.captured, QStringList{"Captured:capture0001.avi"});
    const auto contents = dvtest::readAvi(file("capture0001.avi").toStdString());
    ASSERT_TRUE(contents.opened);
    ASSERT_EQ(contents.frames.size(), 100u);
    for (size_t i = 0; i < tape.size(); i += 9)
        ASSERT_EQ(contents.frames[i], tape[i]) << i;
    EXPECT_EQ(view.fileNameCombo()->currentText(), "capture0002");
    EXPECT_TRUE(hub.messages.contains("100 frames captured, 0 dropped"))
        << hub.messages.join('|').toStdString();
    // The next capture's graph stands, and nothing but the capture is in the folder.
    EXPECT_TRUE(view.factory()->activePath());
    EXPECT_EQ(QDir(dir.path()).entryList({"capture*"}, QDir::Files),
              QStringList{"capture0001.avi"});
}

TEST_F(CameraPageTest, ASceneCutLeavesAList) {
    appState().sceneDetection = true;
    ZRImportView& view = showWith(zrieee1394::generatedTape(100, false));
    camera->camera->markRecording(0, 1700000000);
    camera->camera->markRecording(40, 1700090000);
    startRecording();
    ASSERT_TRUE(waitForTapeEnd());
    view.slotStopRec();
    ASSERT_EQ(hub.captured, QStringList{"Captured:capture0001.ovl"});
    std::string error;
    const auto list = segments::ZRSegmentList::read(file("capture0001.ovl").toStdString(), &error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->entries().size(), 2u);
    EXPECT_EQ(dvtest::readAvi(list->entries()[0].path).frames.size(), 40u);
    EXPECT_EQ(dvtest::readAvi(list->entries()[1].path).frames.size(), 60u);
}

// A capture ended otherwise than by Stop (the page hidden, the camcorder unplugged, a full disk)
// is collected all the same. One whose writer cannot close its segment even with the room kept
// back (the disk refuses even that) keeps the segment's record: the box says so, and the next
// start completes and lists it.
TEST_F(CameraPageTest, ACaptureEndedOtherwiseIsStillCollected) {
    enum class End { Hide, Unplug, FullDisk, ClosingRefused };
    for (End end : {End::Hide, End::Unplug, End::FullDisk, End::ClosingRefused}) {
        SCOPED_TRACE(int(end));
        startAfresh();
        services.informations.clear();
        hub.messages.clear();
        ZRImportView& view = showWith(zrieee1394::generatedTape(250, false));
        std::optional<testsupport::FileSizeLimit> limit;
        if (end == End::FullDisk || end == End::ClosingRefused) {
            // The disk fills after some 50 frames: a writer of that kind takes the place of
            // the built one while the graph stands still. Refusing even the closing, its
            // reservations succeed without reserving, and the file size limit stops the
            // frames and the closing index alike.
            segments::ZRDVSceneSplitWriter::Reserve reserve = [](int, int64_t, int64_t) {
                return 0;
            };
            if (end == End::FullDisk) {
                // Some forty frames' room: the writer, not the estimate with its ten seconds
                // in hand, finds the disk full.
                view.setFreeSpaceQuery([](const QString&) { return int64_t(5980000); });
                auto calls = std::make_shared<std::atomic<int>>(0);
                reserve = [calls](int fd, int64_t at, int64_t n) {
                    return ++*calls > 50 ? ENOSPC : ::posix_fallocate(fd, off_t(at), off_t(n));
                };
            }
            ZRGraphBase* g = view.factory()->graph();
            view.factory()->setGraphState(0);
            ZRSceneSplitWriterNode* built = writer();
            ASSERT_TRUE(built);
            ZRGraphPin* feed = built->inputPin(0)->peer();
            const std::string name = built->fileName();
            ZRGraphBase::Filter old = g->graph()->idOf(built);
            ASSERT_EQ(g->kill(&old), kZRGraphOk);
            auto full = std::make_unique<ZRSceneSplitWriterNode>(std::move(reserve));
            ASSERT_EQ(full->setFileName(name), kZRGraphOk);
            ZRGraphBase::Filter id = 0;
            ZRGraphNode* added = full.get();
            ASSERT_EQ(g->addFilter(std::move(full), "full writer", &id), kZRGraphOk);
            ASSERT_EQ(g->connectPins(feed, added->inputPin(0)), kZRGraphOk);
            view.factory()->setGraphState(2);
            std::lock_guard lock(gate->mutex);
            gate->writer = added->as<ZRSceneSplitWriterNode>();
        }
        if (end == End::Unplug) camera->camera->setFreeRunning(false);
        if (end == End::ClosingRefused) limit.emplace(6 << 20);
        startRecording();
        view.slotRecTimer();
        EXPECT_EQ(view.recordState(), ZRImportView::Recording);
        // Frames still between the camera and the file when the capture ends may be lost: the
        // camera runs ahead of the 20 frames the file must hold.
        ASSERT_TRUE(DVCameraFixture::waitFor([&] { return camera->camera->framesSent() >= 30; }));
        switch (end) {
        case End::Hide:
            view.hide();
            EXPECT_FALSE(view.factory());
            break;
        case End::Unplug:
            camera->camera->unplug();
            break;
        case End::FullDisk:
        case End::ClosingRefused:
            break;
        }
        if (end == End::ClosingRefused) {
            ASSERT_TRUE(
                DVCameraFixture::waitFor([&] { return view.recordState() == ZRImportView::Idle; }));
            limit.reset();
            const QString segment = file("capture000101.avi");
            EXPECT_TRUE(hub.captured.isEmpty()) << hub.captured.join(' ').toStdString();
            EXPECT_EQ(services.informations,
                      QStringList{capturedisplay::stopMessage(capturedisplay::SizeLimit) +
                                  ".\nWhat was captured until then could not be completed: it "
                                  "is left as it is in '" +
                                  segment + "' and tried again at the next start."});
            EXPECT_FALSE(QFileInfo::exists(file("capture0001.avi")));
            EXPECT_EQ(view.capturePath(), file("capture0002.ovl"));
            // The next start completes the segment and lists it.
            page.reset();
            camera.reset();
            hub.captured.clear();
            page = std::make_unique<ZRImportView>(nullptr, "ZRImportView");
            EXPECT_EQ(page->listUnfinishedCaptures(), 1);
            EXPECT_EQ(hub.captured, QStringList{"Captured:capture000101.avi"});
            const platform::AviCompletion whole =
                platform::completeCutShortAvi(QFile::encodeName(segment).toStdString());
            EXPECT_EQ(whole.outcome, platform::AviCompletion::Outcome::WasWhole);
            const auto contents = dvtest::readAvi(segment.toStdString());
            EXPECT_GE(contents.frames.size(), 20u);
            EXPECT_EQ(int64_t(contents.frames.size()), whole.frames);
            page.reset();
            continue;
        }
        ASSERT_TRUE(DVCameraFixture::waitFor([&] { return !hub.captured.isEmpty(); }));
        EXPECT_EQ(view.recordState(), ZRImportView::Idle);
        ASSERT_EQ(hub.captured, QStringList{"Captured:capture0001.avi"});
        const auto contents = dvtest::readAvi(file("capture0001.avi").toStdString());
        ASSERT_TRUE(contents.opened);
        EXPECT_GE(contents.frames.size(), 20u);
        EXPECT_LT(contents.frames.size(), 250u);
        if (end == End::FullDisk) {
            // The box names the folder and what was kept, the status bar the frames written.
            EXPECT_EQ(contents.frames.size(), 50u);
            EXPECT_EQ(services.informations,
                      QStringList{capturedisplay::stopMessage(capturedisplay::DiskFull) + " in '" +
                                  dir.path() +
                                  "'.\nThe 50 frames captured until then are kept in '" +
                                  file("capture0001.avi") + "'."});
            EXPECT_TRUE(hub.messages.contains("50 frames captured, 0 dropped"))
                << hub.messages.join('|').toStdString();
        } else {
            EXPECT_TRUE(services.informations.isEmpty());
        }
        page.reset();
        camera.reset();
    }
}

TEST_F(CameraPageTest, AFactoryDeletedWhileTheCameraStreamsLeavesNoThread) {
    DVCameraFixture cam(zrieee1394::generatedTape(250, false));
    cam.camera->setFreeRunning(false);
    ZRVideoWidget widget(nullptr, "preview");
    // The thread sanitizer's runtime starts a helper thread of its own with the process's first
    // thread and keeps it: one thread started and joined first, so that the count compares the
    // factory's threads alone.
    std::thread([] {}).join();
    const int before = threadCount();
    auto factory = std::make_unique<ZRGraphFactory>(&widget);
    factory->buildGraph(nullptr, &widget, {}, {}, {});
    factory->setSplitLimit(0);
    factory->buildPath(ZRGraphFactory::WDMCapture, QLatin1String(capturetest::kCameraName), {},
                       QString::fromStdString(cam.path("streaming.avi")));
    ASSERT_TRUE(factory->activePath());
    factory->setCamState(4296, 0);
    EXPECT_TRUE(factory->start());
    // Frames still on their way when the factory goes may be lost: the camera runs a few frames
    // past the 10 the file must hold.
    ASSERT_TRUE(DVCameraFixture::waitFor([&] { return cam.camera->framesSent() >= 13; }));
    EXPECT_GT(threadCount(), before);
    factory.reset();
    EXPECT_TRUE(DVCameraFixture::waitFor([&] { return threadCount() <= before; }, 5000))
        << threadCount() << " threads, " << before << " before";
    // What was written is a whole file.
    EXPECT_GE(dvtest::readAvi(cam.path("streaming.avi")).frames.size(), 10u);
}

// A file of the user's that comes under the chosen name before Record is pressed (the plain
// file, segment 01, 02 or 100) stays as it is: the capture goes to the next free name, which
// the page shows.
TEST_F(CameraPageTest, AFileThatCameUnderTheNameStaysAndTheCaptureTakesAFreeName) {
    for (const char* users :
         {"capture000101.avi", "capture000102.avi", "capture0001100.avi", "capture0001.avi"}) {
        SCOPED_TRACE(users);
        startAfresh();
        hub.messages.clear();
        ZRImportView& view = showWith(zrieee1394::generatedTape(100, false));
        ASSERT_EQ(view.capturePath(), file("capture0001.ovl"));
        {
            QFile mine(file(users));
            ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
            mine.write("mine");
        }
        view.slotStartRec();
        EXPECT_EQ(view.fileNameCombo()->currentText(), "capture0002");
        EXPECT_EQ(view.capturePath(), file("capture0002.ovl"));
        EXPECT_EQ(hub.messages.filter("capture0002").size(), 1)
            << hub.messages.join('|').toStdString();
        {
            std::lock_guard lock(gate->mutex);
            gate->writer = writer();
            gate->armed = true;
        }
        ASSERT_TRUE(waitForTapeEnd());
        view.slotStopRec();
        EXPECT_EQ(hub.captured, QStringList{"Captured:capture0002.avi"});
        EXPECT_EQ(dvtest::readAvi(file("capture0002.avi").toStdString()).frames.size(), 100u);
        QFile mine(file(users));
        ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
        EXPECT_EQ(mine.readAll(), QByteArray("mine"));
        EXPECT_EQ(view.fileNameCombo()->currentText(), "capture0003");
        page.reset();
        camera.reset();
    }
}

// Record pressed with the tape stopped at its start: the capture streams before the tape moves,
// so the file holds every frame of the tape from its first on.
TEST_F(CameraPageTest, RecordOnAStoppedTapeCapturesEveryFrameFromTheFirst) {
    const auto tape = zrieee1394::generatedTape(100, false);
    ZRImportView& view = showWith(tape);
    ASSERT_EQ(camera->camera->position(), 0);
    ASSERT_FALSE(view.transport()->isPlaying());
    // The camera sends as soon as it plays, whatever the page does meanwhile.
    setGate(true);
    view.slotStartRec();
    {
        std::lock_guard lock(gate->mutex);
        gate->writer = writer();
    }
    ASSERT_TRUE(waitForTapeEnd());
    view.slotStopRec();
    ASSERT_EQ(hub.captured, QStringList{"Captured:capture0001.avi"});
    const auto contents = dvtest::readAvi(file("capture0001.avi").toStdString());
    ASSERT_TRUE(contents.opened);
    ASSERT_EQ(contents.frames.size(), tape.size());
    EXPECT_EQ(contents.frames.front(), tape.front());
    EXPECT_EQ(contents.frames.back(), tape.back());
}

// Record pressed with the tape played to its end: the camcorder has nothing more to play and
// stops, so no frame reaches the capture. Once the tape's start time has passed the capture ends
// by itself and says why; no file is written and the name stays for the next try.
TEST_F(CameraPageTest, ACaptureAtTheTapesEndEndsAtOnceWritingNothing) {
    ZRImportView& view = showWith(zrieee1394::generatedTape(100, false));
    view.setTapeStartTime(300);
    camera->camera->setPosition(90);
    ASSERT_TRUE(playThenHold(10));
    ASSERT_TRUE(DVCameraFixture::waitFor([&] { return camera->playedToTheEnd(); }));
    ASSERT_EQ(camera->camera->position(), 99);
    setGate(true);
    QElapsedTimer clock;
    clock.start();
    view.slotStartRec();
    ASSERT_EQ(view.recordState(), ZRImportView::Recording);
    ASSERT_TRUE(
        DVCameraFixture::waitFor([&] { return view.recordState() == ZRImportView::Idle; }, 5000));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(hub.captured.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({"capture*"}, QDir::Files).isEmpty());
    ASSERT_EQ(services.informations.size(), 1);
    EXPECT_TRUE(services.informations[0].startsWith("Nothing was captured"));
    EXPECT_TRUE(services.informations[0].contains("end")) << services.informations[0].toStdString();
    EXPECT_EQ(view.fileNameCombo()->currentText(), "capture0001");
    EXPECT_EQ(view.capturePath(), file("capture0001.ovl"));
    EXPECT_TRUE(view.button(ZRImportView::RecordHddButton)->isEnabled());
}

// Recording on until the tape runs out: the tape stops and no frame comes, so the capture ends
// by itself, keeps every frame of the tape and says why.
TEST_F(CameraPageTest, ACaptureEndsWhenTheTapeStopsAtItsEnd) {
    const auto tape = zrieee1394::generatedTape(60, false);
    ZRImportView& view = showWith(tape);
    view.setTapeStartTime(1000);
    startRecording();
    ASSERT_EQ(view.recordState(), ZRImportView::Recording);
    ASSERT_TRUE(
        DVCameraFixture::waitFor([&] { return view.recordState() == ZRImportView::Idle; }, 15000));
    EXPECT_EQ(camera->camera->position(), 59);
    EXPECT_EQ(hub.captured, QStringList{"Captured:capture0001.avi"});
    const auto contents = dvtest::readAvi(file("capture0001.avi").toStdString());
    ASSERT_TRUE(contents.opened);
    EXPECT_EQ(contents.frames.size(), tape.size());
    ASSERT_EQ(services.informations.size(), 1);
    EXPECT_TRUE(services.informations[0].contains("tape stopped"))
        << services.informations[0].toStdString();
    EXPECT_TRUE(services.informations[0].contains("60 frames"))
        << services.informations[0].toStdString();
    EXPECT_EQ(view.fileNameCombo()->currentText(), "capture0002");
    // A stop pressed after the end finds nothing to stop: the next capture's graph stands.
    view.slotStopRec();
    EXPECT_EQ(services.informations.size(), 1);
    EXPECT_EQ(view.fileNameCombo()->currentText(), "capture0002");
    EXPECT_NE(view.factory()->activePath(), nullptr);
}

// Record takes the name the box shows, typed or not, and starts at once on the playing tape:
// every frame played after Record is in the file, whether a file of the user's stands under
// the name (the capture then takes the next free name) or not.
TEST_F(CameraPageTest, RecordTakesTheShownNameAndEveryFramePlayedAfterIt) {
    const auto tape = zrieee1394::generatedTape(100, false);
    const struct {
        const char* typed; ///< typed into the box without Return; null: nothing typed
        const char* users; ///< a file of the user's put under the name before Record
        const char* captured;
        const char* nextName;
    } cases[] = {
        {nullptr, nullptr, "capture0001.avi", "capture0002"},
        {nullptr, "capture0001.avi", "capture0002.avi", "capture0003"},
        {"plainname", nullptr, "plainname.avi", "plainname0001"},
        {"semi;colon", "semi;colon.avi", "semi;colon0001.avi", "semi;colon0002"},
        {" lead blank", nullptr, " lead blank.avi", " lead blank0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "-");
        startAfresh();
        for (const QString& f : QDir(dir.path()).entryList({"*.avi"}, QDir::Files))
            QFile::remove(dir.filePath(f));
        ZRImportView& view = showWith(tape);
        ASSERT_TRUE(playThenHold(20));
        if (c.typed) {
            QLineEdit* edit = view.fileNameCombo()->lineEdit();
            ASSERT_TRUE(edit);
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(c.typed));
            ASSERT_EQ(view.fileNameCombo()->currentText(), QString::fromUtf8(c.typed));
        }
        if (c.users) {
            QFile mine(file(c.users));
            ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
            mine.write("mine");
        }
        const int64_t from = camera->camera->position();
        ASSERT_GT(from, 0);
        recordFromTheHold();
        ASSERT_EQ(view.recordState(), ZRImportView::Recording);
        EXPECT_EQ(settingsFile(), QFileInfo(QString::fromUtf8(c.captured)).completeBaseName());
        ASSERT_TRUE(waitForTapeEnd());
        view.slotStopRec();
        EXPECT_EQ(hub.captured, QStringList{"Captured:" + QString::fromUtf8(c.captured)});
        const auto contents = dvtest::readAvi(file(c.captured).toStdString());
        ASSERT_TRUE(contents.opened);
        EXPECT_EQ(int64_t(contents.frames.size()), int64_t(tape.size()) - from)
            << "every frame played after Record";
        ASSERT_FALSE(contents.frames.empty());
        EXPECT_EQ(contents.frames.front(), tape[size_t(from)]);
        if (c.users) {
            QFile mine(file(c.users));
            ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
            EXPECT_EQ(mine.readAll(), QByteArray("mine"));
        }
        EXPECT_EQ(view.fileNameCombo()->currentText(), QString::fromUtf8(c.nextName));
        EXPECT_EQ(settingsFile(), QString::fromUtf8(c.nextName));
        page.reset();
        camera.reset();
    }
}

// A capture that cannot be written says which file or folder and why, before Record where it
// can be told (the name too long, the folder gone) and from the writer otherwise; the next
// Record after the cause is mended captures at once.
TEST_F(CameraPageTest, ACaptureThatCannotBeWrittenSaysWhereAndWhyAndTheNextOneWorks) {
    enum class Fault { LongName, FolderGone, FolderGoneAfterRecord };
    const struct {
        Fault fault;
        const char* cause;
    } cases[] = {
        {Fault::LongName, "File name too long"},
        {Fault::FolderGone, "No such file or directory"},
        {Fault::FolderGoneAfterRecord, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fault));
        startAfresh();
        services.informations.clear();
        const QString folder = dir.filePath(QStringLiteral("into"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        appState().settings()->writeEntry(QStringLiteral("MediaFolder"), folder);
        ZRImportView& view = showWith(capturetest::tape250());
        QLineEdit* edit = view.fileNameCombo()->lineEdit();
        ASSERT_TRUE(edit);
        const QString longName(250, u'n');
        if (c.fault == Fault::LongName) {
            edit->selectAll();
            QTest::keyClicks(edit, longName);
        }
        if (c.fault == Fault::FolderGone) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }
        ASSERT_TRUE(playThenHold(10));
        view.slotStartRec();
        if (c.fault == Fault::FolderGoneAfterRecord) {
            // Gone before the first frame comes: the writer cannot create its first segment.
            ASSERT_EQ(view.recordState(), ZRImportView::Recording);
            ASSERT_TRUE(QDir(folder).removeRecursively());
            // The tape is held again as soon as the failed capture stops the graph, so that
            // it does not run to its end before the next Record.
            ZRGraphBase* g = view.factory()->graph();
            QObject::connect(g, &ZRGraphBase::graphStateChanged, g, [gate = gate](long state) {
                std::lock_guard lock(gate->mutex);
                if (state == 0) gate->armed = false;
            });
            {
                std::lock_guard lock(gate->mutex);
                gate->writer = writer();
                gate->armed = true;
            }
            ASSERT_TRUE(
                DVCameraFixture::waitFor([&] { return view.recordState() == ZRImportView::Idle; }));
            setGate(false);
        }
        EXPECT_EQ(view.recordState(), ZRImportView::Idle);
        EXPECT_TRUE(hub.captured.isEmpty());
        ASSERT_EQ(services.informations.size(), 1);
        const QString told = services.informations[0];
        EXPECT_TRUE(told.contains(QLatin1String(c.cause))) << told.toStdString();
        EXPECT_TRUE(told.contains(c.fault == Fault::LongName ? longName : folder))
            << told.toStdString();
        EXPECT_FALSE(view.button(ZRImportView::RecordHddButton)->isChecked());

        // Mended: a short name, the folder back.
        QDir().mkpath(folder);
        if (c.fault == Fault::LongName) {
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("short"));
        }
        services.informations.clear();
        ASSERT_TRUE(playThenHold(camera->camera->framesSent() + 1));
        recordFromTheHold();
        ASSERT_EQ(view.recordState(), ZRImportView::Recording);
        ASSERT_TRUE(waitForTapeEnd());
        view.slotStopRec();
        EXPECT_TRUE(services.informations.isEmpty())
            << services.informations.join('|').toStdString();
        ASSERT_EQ(hub.captured.size(), 1);
        const QString expected = c.fault == Fault::LongName ? QStringLiteral("short.avi")
                                                            : QStringLiteral("capture0001.avi");
        EXPECT_EQ(hub.captured[0], "Captured:" + expected);
        EXPECT_GT(dvtest::readAvi(QDir(folder).filePath(expected).toStdString()).frames.size(), 0u);
        page.reset();
        camera.reset();
    }
}

// The camera controls light the function the tape runs and nothing else, pressed as a hand
// does: a wind that ends at the tape's end, a stop of a stopped tape and a rewind to its start
// leave no button lit, and Play lights Play alone until the tape reports another function.
TEST_F(CameraPageTest, TheCameraControlsLightOnlyWhatTheTapeRuns) {
    ZRImportView& view = showWith(zrieee1394::generatedTape(250, false));
    const auto lit = [&] {
        QStringList names;
        for (int b = ZRImportView::Rewind; b <= ZRImportView::Play; ++b)
            if (view.button(b)->isChecked()) names << view.button(b)->objectName();
        return names;
    };
    const auto press = [&](int b) {
        ASSERT_TRUE(view.button(b)->isEnabled()) << b;
        QTest::mouseClick(view.button(b), Qt::LeftButton);
    };
    // The tape stands (stopped, or at a still) where `frame` is, as the page knows it.
    const auto standsAt = [&](int64_t frame) {
        return DVCameraFixture::waitFor(
            [&] {
                const long state = view.remoteControl()->lastState();
                return camera->camera->position() == frame &&
                       camera->camera->modeOpcode() == 0xC4 && state == 0x30C4 &&
                       view.remoteControl()->lastParameter() == 0x60;
            },
            5000);
    };
    ASSERT_TRUE(standsAt(0));
    struct Step {
        int button;
        int64_t endsAt;
    };
    for (const Step& step : {Step{ZRImportView::Ffwd, 249}, Step{ZRImportView::Stop, 249},
                             Step{ZRImportView::Rewind, 0}, Step{ZRImportView::Stop, 0}}) {
        SCOPED_TRACE(step.button);
        press(step.button);
        EXPECT_FALSE(lit().contains(view.button(step.button)->objectName()))
            << lit().join(u' ').toStdString();
        ASSERT_TRUE(standsAt(step.endsAt));
        EXPECT_TRUE(lit().isEmpty()) << lit().join(u' ').toStdString();
    }
    press(ZRImportView::Play);
    ASSERT_TRUE(DVCameraFixture::waitFor([&] { return lit() == QStringList{"PLAY"}; }, 5000))
        << lit().join(u' ').toStdString();
    // The tape plays until it reports the rewind: Play stays the one lit meanwhile.
    press(ZRImportView::Rewind);
    EXPECT_EQ(lit(), QStringList{"PLAY"});
    ASSERT_TRUE(standsAt(0));
    EXPECT_TRUE(lit().isEmpty()) << lit().join(u' ').toStdString();
}

// Wound back from the camera controls during a capture, the tape sends no more pictures: the
// capture ends by itself, keeps what it took, and says that the tape was wound from the
// controls, not that it may be at its end.
TEST_F(CameraPageTest, ACaptureWhoseTapeIsWoundFromTheControlsSaysSo) {
    ZRImportView& view = showWith(zrieee1394::generatedTape(250, false));
    camera->camera->setTapeLength(5000);
    view.setTapeStartTime(1000);
    startRecording();
    ASSERT_TRUE(DVCameraFixture::waitFor([&] {
        ZRSceneSplitWriterNode* w = writer();
        return w && w->written() >= 20;
    }));
    QTest::mouseClick(view.button(ZRImportView::Rewind), Qt::LeftButton);
    ASSERT_TRUE(
        DVCameraFixture::waitFor([&] { return view.recordState() == ZRImportView::Idle; }, 15000));
    EXPECT_EQ(camera->camera->position(), 0);
    EXPECT_EQ(hub.captured, QStringList{"Captured:capture0001.avi"});
    ASSERT_EQ(services.informations.size(), 1);
    const QString told = services.informations[0];
    EXPECT_TRUE(told.startsWith("The capture has been stopped because the camcorder's tape was "
                                "wound back from the camera controls and no more pictures came."))
        << told.toStdString();
    EXPECT_TRUE(told.contains("frames captured until then are kept")) << told.toStdString();
}
