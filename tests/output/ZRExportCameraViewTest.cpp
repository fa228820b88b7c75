// The camera page: the transport translation for the timeline, the device names, browser-mode
// playback through the factory's paths (fake paths stand for the playback kinds), device
// changes, and timeline mode on the produce page with the simulated camcorders.
#include "output/ZRExportCameraView.h"

#include "capture/ZRDVPathMakers.h"
#include "capture/ZRFilterPathBase.h"
#include "capture/ZRGraphFactory.h"
#include "capture/ZRJogShuttle.h"
#include "capture/ZRRemoteCtrl.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRTCWidget.h"
#include "classes/widgets/ZRTabBar.h"
#include "editor/ZRQueuedRelay.h"
#include "engine/api/IZRObject.h"
#include "output/ZRLiveOutput.h"
#include "platform/dvcodec/DVDecoder.h"
#include "platform/graph/ZRDeviceRegistry.h"
#include "platform/ieee1394/ZRAvcCommands.h"
#include "platform/ieee1394/ZRGeneratedTape.h"
#include "tests/output/CameraTabFixture.h"
#include "tests/output/DVFakeTimeline.h"
#include "tests/output/LiveCamcorder.h"
#include "tests/output/RenderFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

namespace cameratest {

/// A playback path of any kind that notes what it was built with and whether it ran.
struct BuiltPath {
    long kind = 0;
    QString device, file;
};
std::vector<BuiltPath> gBuilt;

class PlaybackPath : public ZRFilterPathBase, public IZRFactoryPath {
public:
    PlaybackPath(ZRGraphBase* graph, long kind)
        : ZRFilterPathBase(graph, "playback"), m_kind(kind) {}
    ZRGraphResult connectInternal() override {
        gBuilt.push_back({m_kind, text(0), text(4)});
        return kZRGraphOk;
    }

private:
    long m_kind;
};

class PlaybackMakers {
public:
    PlaybackMakers() {
        gBuilt.clear();
        for (long kind : {0x002L, 0x202L, 0x252L, 0x022L})
            ZRGraphFactory::registerPathMaker(kind, [kind](ZRGraphBase* graph) {
                return std::make_unique<PlaybackPath>(graph, kind);
            });
    }
    ~PlaybackMakers() {
        for (long kind : {0x002L, 0x202L, 0x252L, 0x022L})
            ZRGraphFactory::registerPathMaker(kind, {});
    }
};

/// A simulated Kestrel output card in the device list.
class KestrelBackend : public IZRDeviceBackend {
public:
    std::vector<ZRDeviceDescriptor> devices(ZRDeviceCategory category) override {
        if (category != ZRDeviceCategory::VideoInput) return {};
        ZRDeviceDescriptor d;
        d.displayName = "v4l2:simulated-kestrel";
        d.friendlyName = "Kestrel Studio 200";
        d.captureCard = true;
        return {d};
    }
    std::unique_ptr<ZRGraphNode> createNode(ZRDeviceCategory, const std::string&) override {
        return nullptr;
    }
};

void registerKestrel() {
    static const bool done = [] {
        ZRDeviceRegistry::instance().add(std::make_shared<KestrelBackend>());
        return true;
    }();
    (void)done;
}

/// The main window's answer for the browser's selection.
using BrowserHub = rendertest::RecordingHub;

class CameraPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        useShellSkin();
        livecam::camcorder();
        registerKestrel();
        appState().hub = &hub;
        appState().formatIndex = 0;
        QFile file(dir.filePath(QStringLiteral("clip.avi")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        hub.selected = file.fileName();
        timeline = std::make_unique<dvfake::DVFakeTimeline>(true, 50);
        page = std::make_unique<ZRExportCameraView>(nullptr, "ZRExportCameraView");
        page->setTimeline(timeline.get());
        page->resize(400, 300);
    }
    void TearDown() override {
        page.reset();
        appState().hub = nullptr;
        appState().formatIndex = 3;
    }
    void select(const QString& label) {
        ASSERT_TRUE(selectDevice(page.get(), label)) << label.toStdString();
    }

    QTemporaryDir dir;
    BrowserHub hub;
    std::unique_ptr<dvfake::DVFakeTimeline> timeline;
    std::unique_ptr<ZRExportCameraView> page;
};

} // namespace cameratest

using namespace cameratest;

TEST_F(CameraPageTest, CmdToTimelineTranslatesInTimelineModeOnly) {
    QSignalSpy spy(page.get(), &ZRExportCameraView::timelineModeDeviceCommand);
    page->slotSourceModeSelect(0);
    struct Row {
        long code, operand, emitted; ///< 0: nothing
    };
    const Row rows[] = {
        {0x30C2, 0x75, 4302},
        {0x30C2, 0x7D, 4904},
        {0x30C3, 0x30, 4304},
        {0x30C3, 0x31, 5030},
        {0x30C3, 0x38, 4296},
        {0x30C3, 0x75, 4296},
        {0x30C3, 0x3F, 5029},
        {0x30C3, 0x40, 4905},
        {0x30C3, 0x41, 5032},
        {0x30C3, 0x48, 5035},
        {0x30C3, 0x65, 5035},
        {0x30C3, 0x4F, 5031},
        {0x30C3, 0x6D, 4298},
        {0x30C3, 0x7D, 4298},
        {0x30C4, 0x45, 5034},
        {0x30C4, 0x60, 4297},
        {0x30C4, 0x65, 4301},
        {0x30C4, 0x75, 4300},
        // Codes below 12288 with operand 0 pass unchanged; the rest is dropped.
        {4296, 0, 4296},
        {12287, 0, 12287},
        {4296, 5, 0},
        {0x30C1, 0x60, 0},
        {0x30C3, 0x99, 0},
        {0x30C5, 0x75, 0},
        {0x3004, 0, 0},
    };
    for (const Row& r : rows) {
        spy.clear();
        page->slotCmdToTimeline(r.code, r.operand);
        if (r.emitted == 0) {
            EXPECT_EQ(spy.count(), 0) << std::hex << r.code << " " << r.operand;
        } else {
            ASSERT_EQ(spy.count(), 1) << std::hex << r.code << " " << r.operand;
            EXPECT_EQ(spy.at(0).at(0).value<long>(), r.emitted);
        }
    }
    page->slotSourceModeSelect(1);
    spy.clear();
    page->slotCmdToTimeline(0x30C3, 0x75);
    page->slotCmdToTimeline(4296, 0);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(CameraPageTest, DeviceNamesAndPlaybackKinds) {
    struct Row {
        int32_t family, model;
        const char* friendly;
        const char* vendor;
        const char* label;
        long kind;
    };
    const Row rows[] = {
        {2, 2, "DV Camcorder", "Sony", "DV CAM/VCR - Sony", 0x002},
        {4, 16, "Brackwell USB 2 Box", "", "Brackwell USB 2.0", 0x252},
        {4, 32, "Kestrel Studio 250", "", "Brackwell USB 2.0", 0x202},
        {4, 64, "Kestrel Studio 200", "", "Kestrel 200", 0x202},
        {4, 128, "Wren Deck 150", "", "Wren 150", 0x202},
        {4, 16, "Wren Deck 100", "", "Wren 100", 0x252},
        {4, 32, "kestrel studio 200", "", "Kestrel 200 / Wren 100", 0x202},
        {4, 1024, "USB-PLM2", "", "USB-PLM", 0x022},
        {4, 512, "Card", "", "MPEG Capture", 0x202},
        {16, 512, "Wren 80", "", "Unknown Device", 0x002},
    };
    for (const Row& r : rows) {
        VidCapDevInfo record;
        record.familyMask = r.family;
        record.modelMask = r.model;
        record.friendlyName = QString::fromLatin1(r.friendly);
        record.vendorName = QString::fromLatin1(r.vendor);
        EXPECT_EQ(ZRExportCameraView::deviceLabel(record), QString::fromLatin1(r.label))
            << r.friendly;
        EXPECT_EQ(ZRExportCameraView::playbackKind(record), r.kind) << r.friendly;
    }
}

TEST_F(CameraPageTest, BrowserModePlaysTheSelectedFileThroughTheDevicesKind) {
    PlaybackMakers makers;
    page->show();
    ASSERT_GT(page->deviceBox()->count(), 2);
    EXPECT_EQ(page->deviceBox()->itemText(0), QStringLiteral("-Select Device-"));
    select(QStringLiteral("DV CAM/VCR"));
    EXPECT_EQ(page->deviceName(), livecam::deviceName());
    EXPECT_EQ(page->captureType(), 2);
    EXPECT_TRUE(page->isBrowserMode());
    page->slotPBStart();
    ASSERT_TRUE(page->isPlaying());
    ASSERT_FALSE(gBuilt.empty());
    EXPECT_EQ(gBuilt.back().kind, 0x002);
    EXPECT_EQ(gBuilt.back().device, livecam::deviceName());
    EXPECT_EQ(gBuilt.back().file, hub.selected);
    EXPECT_EQ(page->factory()->graphState().value_or(-1), 2);
    page->slotPBStop();
    EXPECT_FALSE(page->isPlaying());

    select(QStringLiteral("Kestrel 200"));
    EXPECT_EQ(page->captureType(), 4);
    EXPECT_FALSE(page->timelineButton()->isEnabled());
    page->slotPBStart();
    EXPECT_EQ(gBuilt.back().kind, 0x202);
    EXPECT_EQ(gBuilt.back().device, QStringLiteral("v4l2:simulated-kestrel"));
    EXPECT_EQ(page->factory()->captureSettings()[0], 4) << "DV format sent as code 4";
    EXPECT_EQ(page->factory()->captureSettings()[13], 44100);
    page->slotPBStop();

    // An empty browser selection plays nothing.
    hub.selected.clear();
    gBuilt.clear();
    page->slotPBStart();
    EXPECT_FALSE(page->isPlaying());
    EXPECT_TRUE(gBuilt.empty());
    page->hide();
    EXPECT_EQ(page->factory(), nullptr);
}

TEST_F(CameraPageTest, VanishedDeviceFallsBackToSelectDevice) {
    page->show();
    select(QStringLiteral("DV CAM/VCR"));
    livecam::camcorder().unplug();
    page->slotResetDeviceList();
    livecam::camcorder().plugIn();
    EXPECT_EQ(page->deviceBox()->currentIndex(), 0);
    EXPECT_EQ(page->deviceBox()->currentText(), QStringLiteral("-Select Device-"));
    EXPECT_TRUE(page->deviceName().isEmpty());
    EXPECT_EQ(page->captureType(), 0);
}

TEST_F(CameraPageTest, SelectionWhilePlayingKeepsThePlayingDevice) {
    PlaybackMakers makers;
    page->show();
    select(QStringLiteral("DV CAM/VCR"));
    const int playing = page->deviceBox()->currentIndex();
    page->slotPBStart();
    ASSERT_TRUE(page->isPlaying());
    select(QStringLiteral("Kestrel 200"));
    EXPECT_EQ(page->deviceBox()->currentIndex(), playing);
    EXPECT_EQ(page->deviceName(), livecam::deviceName());
    page->slotPBStop();
}

// "Timeline" is off for a project of another format than the camcorder's DV, for an empty one
// and without a DV camcorder; its tool tip says which and what to do.
TEST_F(CameraPageTest, TimelineStaysOffForFormatsOneToFourAndSaysWhy) {
    page->show();
    const QString tip = QStringLiteral("Play Timeline to Camcorder");
    EXPECT_FALSE(page->timelineButton()->isEnabled());
    EXPECT_TRUE(page->timelineButton()->toolTip().startsWith(tip + "\nChoose a DV camcorder"))
        << page->timelineButton()->toolTip().toStdString();
    const char* const names[] = {"", "Video CD", "S-Video CD", "DVD", "multimedia"};
    for (int format : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(format);
        appState().formatIndex = format;
        select(QStringLiteral("DV CAM/VCR"));
        EXPECT_EQ(page->timelineButton()->isEnabled(), format == 0);
        page->adaptToFormat(format);
        EXPECT_EQ(page->timelineButton()->isEnabled(), format == 0);
        EXPECT_TRUE(page->browserButton()->isEnabled());
        const QString why =
            format == 0 ? QString()
                        : QStringLiteral("The project is a %1 project, and the camcorder takes "
                                         "DV: render it with a DV-AVI profile on the \"Produce "
                                         "Project\" tab, then play that file with \"Browser\".")
                              .arg(QLatin1String(names[format]));
        EXPECT_EQ(page->timelineOffReason(), why);
        EXPECT_EQ(page->timelineButton()->toolTip(), why.isEmpty() ? tip : tip + u'\n' + why);
    }
    appState().formatIndex = 0;
    timeline->endPosition()->assignFrames(0);
    page->adaptToFormat(0);
    EXPECT_FALSE(page->timelineButton()->isEnabled());
    EXPECT_EQ(page->timelineOffReason(),
              QStringLiteral("The project is empty: put clips on the timeline first."));
}

// The live output sends the project's own DV frames: "Timeline" is on only when the camcorder
// (the test camcorder answers PAL) records the project's TV standard; otherwise its tool tip says
// why.
TEST_F(CameraPageTest, TimelineNeedsTheCamcordersTVStandard) {
    page->show();
    const QString tip = QStringLiteral("Play Timeline to Camcorder");
    for (const bool palProject : {true, false, true}) {
        SCOPED_TRACE(palProject);
        auto project = std::make_unique<dvfake::DVFakeTimeline>(palProject, 50);
        page->setTimeline(project.get());
        timeline = std::move(project);
        select(QStringLiteral("DV CAM/VCR"));
        // The camcorder tells its standard on a thread of its own.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return page->timelineButton()->isEnabled() == palProject; }, 5000));
        page->cameraModeActivated(true);
        EXPECT_EQ(page->timelineButton()->isEnabled(), palProject);
        const QString why =
            palProject ? QString()
                       : QStringLiteral("The project is NTSC DV and the camcorder takes PAL DV: "
                                        "choose a camcorder of the project's standard, or render "
                                        "the project as PAL DV and play that file with "
                                        "\"Browser\".");
        EXPECT_EQ(page->timelineOffReason(), why);
        EXPECT_EQ(page->timelineButton()->toolTip(), why.isEmpty() ? tip : tip + u'\n' + why);
    }
}

// The camera tab asks the camcorder on a thread of its own, as the capture page does: choosing
// it and coming back to the tab send no question from the window's thread (a camcorder that does
// not answer would hold the window for the bus's time-out), and "Timeline" follows the standard
// once the camcorder told it (a 525-line camcorder for a PAL project: off).
TEST_F(CameraPageTest, TheWindowNeverWaitsOnTheCamcorder) {
    WatchedBus& bus = watchedBus();
    page->show();
    bus.guiThreadAsks = 0;
    ASSERT_TRUE(cameratab::chooseDevice(page.get(), WatchedBus::deviceName()))
        << page->deviceName().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->timelineButton()->isEnabled(); }, 5000));
    EXPECT_TRUE(page->timelineOffReason().contains(QLatin1String("camcorder takes NTSC DV")))
        << page->timelineOffReason().toStdString();
    page->cameraModeActivated(true);
    QTest::qWait(100);
    EXPECT_FALSE(page->timelineButton()->isEnabled());
    EXPECT_EQ(bus.guiThreadAsks.load(), 0);
    page->hide();
}

// What the status line says at the end of a timeline play, by what the tape holds of it.
TEST_F(CameraPageTest, ATimelinePlaysEndSaysWhatTheTapeHolds) {
    using PlayEnd = ZRLiveOutput::PlayEnd;
    const auto play = [](int frames, bool recorded, int repeated) {
        PlayEnd p;
        p.frames = frames;
        p.first = QStringLiteral("00:00:02.00");
        p.last = QStringLiteral("00:00:08.24");
        p.recorded = recorded;
        p.recordAsked = p.recordTaken = true;
        p.repeated = repeated;
        p.tapeStart = 0x00000400; // 00:00:04.00
        p.tapeEnd = 0x00000924;   // 00:00:09.24
        return p;
    };
    const auto ranOut = [&](int onTape, int repeats, bool steered) {
        PlayEnd p = play(175, false, repeats);
        p.framesOnTape = onTape;
        p.repeatedOnTape = repeats;
        p.lastOnTape = QStringLiteral("00:00:07.24");
        p.steered = steered;
        return p;
    };
    PlayEnd refused = play(175, false, 0);
    refused.recordTaken = false;
    PlayEnd noTimeCodes = play(175, false, 0);
    noTimeCodes.tapeStart.reset();
    PlayEnd afterOld = play(175, true, 0);
    afterOld.endedRecord = true;
    PlayEnd notRecorded = play(175, false, 0);
    notRecorded.recordAsked = notRecorded.recordTaken = false;
    PlayEnd madeLate = play(175, true, 7);
    madeLate.makingLate = true;
    // A drop-frame tape's code carries its flag; the text gives its digits, as the camcorder.
    PlayEnd dropFrame = ranOut(148, 0, true);
    dropFrame.tapeEnd = 0x00010042; // 00:01:00;02
    // The camcorder left the bus: during a record, during a play, before the first frame.
    PlayEnd lostRecording = play(175, false, 0);
    lostRecording.deviceLost = true;
    PlayEnd lostPlaying = lostRecording;
    lostPlaying.recordAsked = lostPlaying.recordTaken = false;
    lostPlaying.tapeStart.reset();
    lostPlaying.tapeEnd.reset();
    PlayEnd lostAtOnce = play(0, false, 0);
    lostAtOnce.deviceLost = true;
    // The writes failed with the camcorder still there: during a record, during a play, before
    // the first frame of each; a record's time code not known.
    PlayEnd failedRecording = play(175, false, 0);
    failedRecording.writeFailed = true;
    PlayEnd failedPlaying = failedRecording;
    failedPlaying.recordAsked = failedPlaying.recordTaken = false;
    failedPlaying.tapeStart.reset();
    failedPlaying.tapeEnd.reset();
    PlayEnd failedRecordAtOnce = play(0, false, 0);
    failedRecordAtOnce.writeFailed = true;
    PlayEnd failedPlayAtOnce = failedPlaying;
    failedPlayAtOnce.frames = 0;
    PlayEnd failedNoTimeCode = failedRecording;
    failedNoTimeCode.tapeEnd.reset();
    const QString notSent = QStringLiteral("The frames could not be sent to the camcorder, though "
                                           "it is still connected: ");
    const QString recorded = QStringLiteral("The camcorder recorded the timeline from 00:00:02.00 "
                                            "to 00:00:08.24 (175 frames) and stopped recording; "
                                            "its tape stands at 00:00:09.24.");
    const QString tapeRanOut = QStringLiteral("The tape ran out at 00:00:09.24: the camcorder "
                                              "recorded the timeline from 00:00:02.00 to "
                                              "00:00:07.24 (148 frames), not up to 00:00:08.24.");
    struct Case {
        const char* what;
        PlayEnd play;
        QString says; ///< empty: nothing is said
    };
    const Case cases[] = {
        {"recorded", play(175, true, 0), recorded},
        {"one repeat", play(175, true, 1),
         recorded + QStringLiteral(" The machine was late with 1 frame: the camcorder recorded "
                                   "the frame before it again, so the tape holds 176 frames.")},
        {"repeats", play(175, true, 7),
         recorded + QStringLiteral(" The machine was late with 7 frames: the camcorder recorded "
                                   "the frame before each again, so the tape holds 182 frames.")},
        {"frames made too late", madeLate,
         recorded + QStringLiteral(" The frames were made too late for 7 frames: the camcorder "
                                   "recorded the frame before each again, so the tape holds 182 "
                                   "frames.")},
        {"after an old record", afterOld,
         QStringLiteral("The camcorder was recording; that record ended before this one. ") +
             recorded},
        {"ran out", ranOut(148, 2, false),
         tapeRanOut + QStringLiteral(" The machine was late with 2 frames: the camcorder recorded "
                                     "the frame before each again, so the tape holds 150 "
                                     "frames.")},
        {"stopped by the user", ranOut(148, 0, true),
         QStringLiteral("The camcorder recorded the timeline from 00:00:02.00 to 00:00:07.24 (148 "
                        "frames) until it was stopped; its tape stands at 00:00:09.24.")},
        {"stopped on a drop-frame tape", dropFrame,
         QStringLiteral("The camcorder recorded the timeline from 00:00:02.00 to 00:00:07.24 (148 "
                        "frames) until it was stopped; its tape stands at 00:01:00.02.")},
        {"no time codes", noTimeCodes,
         QStringLiteral("The camcorder stopped recording before the end: it recorded the "
                        "timeline from 00:00:02.00 on, not up to 00:00:08.24.")},
        {"record refused", refused,
         QStringLiteral("The camcorder records nothing: its tape stands at 00:00:09.24, at its "
                        "end or where it cannot record. Wind the tape back or put in another "
                        "one, then press Record again.")},
        {"a play without a record", notRecorded, QString()},
        {"lost while recording", lostRecording,
         QStringLiteral("The camcorder was lost during the record: it recorded the timeline from "
                        "00:00:02.00 to 00:00:08.24 (175 frames); its tape stood at 00:00:09.24 "
                        "when it was lost.")},
        {"lost while playing", lostPlaying,
         QStringLiteral("The camcorder was lost during the play: it took the timeline from "
                        "00:00:02.00 to 00:00:08.24 (175 frames).")},
        {"lost at once", lostAtOnce,
         QStringLiteral("The camcorder was lost before the first frame of the timeline reached "
                        "it.")},
        {"write failed while recording", failedRecording,
         notSent + QStringLiteral("it recorded the timeline from 00:00:02.00 to 00:00:08.24 (175 "
                                  "frames), and its record was stopped; its tape stands at "
                                  "00:00:09.24.")},
        {"write failed while playing", failedPlaying,
         notSent + QStringLiteral("it took the timeline from 00:00:02.00 to 00:00:08.24 (175 "
                                  "frames).")},
        {"write failed before a record's first frame", failedRecordAtOnce,
         notSent + QStringLiteral("it recorded none of the timeline, and its record was stopped; "
                                  "its tape stands at 00:00:09.24.")},
        {"write failed before a play's first frame", failedPlayAtOnce,
         notSent + QStringLiteral("it took none of the timeline.")},
        {"write failed, the tape's place unknown", failedNoTimeCode,
         notSent + QStringLiteral("it recorded the timeline from 00:00:02.00 to 00:00:08.24 (175 "
                                  "frames), and its record was stopped.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hub.messages.clear();
        page->slotShowTimeCode(0);
        page->timelinePlayEnded(c.play);
        if (c.says.isEmpty()) {
            EXPECT_TRUE(hub.messages.empty());
        } else {
            ASSERT_FALSE(hub.messages.empty());
            EXPECT_EQ(hub.messages.back().toStdString(), c.says.toStdString());
        }
        // After a record the time code box shows where the tape stands.
        const bool record = c.play.recordAsked || c.play.recorded;
        const uint32_t tape = record && c.play.tapeEnd ? *c.play.tapeEnd : 0;
        EXPECT_EQ(shownTimeCode(page->timeCodeBox()),
                  QString::asprintf("%02x:%02x:%02x.%02x", tape >> 24, (tape >> 16) & 0xFF,
                                    (tape >> 8) & 0xFF, tape & 0x3F));
    }
}

TEST_F(CameraPageTest, ShowsTheDeviceTimeCode) {
    const auto shown = [this] {
        const ZRTCWidget::Fields f = page->timeCodeBox()->fields();
        return std::vector<int>{f.hours, f.minutes, f.seconds, f.frames};
    };
    page->slotShowTimeCode(0x01020304);
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3, 4}));
    page->slotShowTimeCode(0x01020399); // no code: nothing changes, nothing breaks
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3, 4}));
    // A drop-frame code shows its digits: the flag is no part of its frames.
    page->slotShowTimeCode(0x00010042);
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 0, 2}));
}

// Timeline mode on the produce page: the live output opens on the chosen camcorder, the jog
// shuttle reaches it as AV/C and its transport state comes back through the query.
class CameraTimelineTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        livecam::beginTest();
        livecam::camcorder().setTransmitSink([this](std::span<const uint8_t> f) {
            ++frames;
            if (onFrame) onFrame(frames);
            (void)f;
        });
        appState().formatIndex = 0;
    }
    void TearDown() override {
        livecam::endTest();
        appState().formatIndex = 3;
        RenderTest::TearDown();
    }
    // knobFrame: where the knob stands on the disk tab before the camera tab opens.
    ZRExportCameraView* enterTimelineMode(int knobFrame = 0) {
        makeProject(100, 1, 25.0, 720, 576);
        view->show();
        if (knobFrame) {
            IZRPos* at = timeline->factory()->createPos();
            at->setFramerate(25.0);
            at->assignFrames(knobFrame);
            view->gotoPosition(at, nullptr);
            timeline->factory()->destroyPos(at);
        }
        ZRExportCameraView* camera = cameratab::showCameraTab(*view);
        EXPECT_TRUE(selectDevice(camera, QStringLiteral("DV CAM/VCR")));
        EXPECT_TRUE(camera->timelineButton()->isEnabled());
        camera->timelineButton()->click();
        return camera;
    }
    int frames = 0;
    std::function<void(int)> onFrame;
};

TEST_F(CameraTimelineTest, JogShuttleReachesTheCamcorderAndItsStateReturns) {
    ZRExportCameraView* camera = enterTimelineMode();
    ASSERT_NE(view->liveOutput(), nullptr);
    EXPECT_TRUE(view->liveOutput()->isOpen());
    EXPECT_EQ(frames, 1) << "the frame at position 0";
    EXPECT_TRUE(view->nativeDVQueryTimer()->isActive());
    EXPECT_EQ(view->nativeDVQueryTimer()->interval(), 1000);

    // The requests and the query reach the camcorder on the camera page's thread; the answers
    // come back later.
    camera->remoteControl()->guiJogShuttle(4);
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return livecam::camcorder().modeOpcode() == 0xC3 &&
                   livecam::camcorder().modeOperand() == 0x3F;
        },
        5000));
    QSignalSpy states(view.get(), &ZRExportView::sigTimelineStateChanged);
    view->slotTimelineQuery();
    ASSERT_TRUE(QTest::qWaitFor([&] { return states.count() == 1; }, 5000));
    EXPECT_EQ(states.at(0).at(0).value<long>(), 5029);
    EXPECT_EQ(camera->remoteControl()->lastState(), 5029);
    camera->remoteControl()->guiJogShuttle(0);
    view->slotTimelineQuery();
    EXPECT_TRUE(QTest::qWaitFor([&] { return camera->remoteControl()->lastState() == 4298; }, 5000))
        << "the knob at rest pauses";

    view->tabBarChanged(ZRExportView::DiskTab);
    EXPECT_EQ(view->liveOutput(), nullptr);
    EXPECT_FALSE(view->nativeDVQueryTimer()->isActive());
}

// On the camera tab the player's skip, frame and loop buttons move the live output: on while it
// is open (whether a render ran before or not), each click sends the frame it moves to; off
// without it.
TEST_F(CameraTimelineTest, TransportStepsTheLiveOutputWhileItIsOpen) {
    const ZRExportView::Transport others[] = {ZRExportView::Rewind, ZRExportView::FrameBack,
                                              ZRExportView::FrameForward, ZRExportView::Forward,
                                              ZRExportView::Loop};
    const auto expectEnabled = [&](bool on, const char* when) {
        for (ZRExportView::Transport b : others)
            EXPECT_EQ(view->transportButton(b)->isEnabled(), on) << when << " button " << b;
        EXPECT_TRUE(view->transportButton(ZRExportView::Play)->isEnabled()) << when;
    };
    ZRExportCameraView* camera = enterTimelineMode(); // 100 frames: the last is 99
    ASSERT_NE(view->liveOutput(), nullptr);
    expectEnabled(true, "timeline mode");
    struct Step {
        ZRExportView::Transport button;
        double frame;
    };
    const Step steps[] = {{ZRExportView::FrameForward, 1},
                          {ZRExportView::FrameForward, 2},
                          {ZRExportView::Forward, 99},
                          {ZRExportView::FrameBack, 98},
                          {ZRExportView::Rewind, 0}};
    int sent = frames;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        view->transportButton(step.button)->click();
        EXPECT_EQ(frames, ++sent);
        EXPECT_EQ(view->liveOutput()->position()->toFrames(), step.frame);
        EXPECT_NEAR(view->slider()->position(), step.frame / 99.0, 1e-9);
    }
    camera->browserButton()->click();
    EXPECT_EQ(view->liveOutput(), nullptr);
    expectEnabled(false, "browser mode");
    camera->timelineButton()->click();
    expectEnabled(true, "timeline mode again");
    view->tabBarChanged(ZRExportView::DiskTab);
    expectEnabled(true, "the disk tab");
    view->tabBarChanged(ZRExportView::CameraTab);
    expectEnabled(false, "back on the camera tab");
}

// The camcorder starts on the frame under the knob where the disk tab left it, and the frame
// buttons step from there.
TEST_F(CameraTimelineTest, TheCamcorderStartsOnTheFrameUnderTheKnob) {
    enterTimelineMode(27); // 100 frames: the last is 99
    ASSERT_NE(view->liveOutput(), nullptr);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(view->liveOutput()->position()->toFrames(), 27.0);
    EXPECT_NEAR(view->slider()->position(), 27.0 / 99.0, 1e-9);
    view->transportButton(ZRExportView::FrameForward)->click();
    EXPECT_EQ(view->liveOutput()->position()->toFrames(), 28.0);
    EXPECT_NEAR(view->slider()->position(), 28.0 / 99.0, 1e-9);
}

// A 720 x 576 project with 44.1 kHz sound is a DVD project to the program, so "Timeline" stays
// off. What its tool tip says to do holds for the profile the page shows: with "MPEG-II DVD PAL"
// shown, choose "DV-AVI PAL" and render; with "DV-AVI PAL" shown, render with it.
TEST_F(CameraTimelineTest, TheTimelineReasonHoldsForTheProfileOnThePage) {
    makeProject(100, 7, 25.0, 720, 576);
    timeline->setIntTripleSetting("Audio Settings", 44100, 16, 2);
    appState().formatIndex = 3;
    appState().ntsc = false;
    view->show();
    ZRExportCameraView* camera = cameratab::showCameraTab(*view);
    ASSERT_TRUE(selectDevice(camera, QStringLiteral("DV CAM/VCR")));
    camera->adaptToFormat(3);
    const QString cause = QStringLiteral(
        "The project is a DVD project (its sound is 44100 Hz; DV takes 48000 Hz), and the "
        "camcorder takes DV: ");
    struct Case {
        int profile; ///< the profile box's position
        const char* todo;
    };
    const Case cases[] = {
        {7, "choose the \"DV-AVI PAL\" profile on the \"Produce Project\" tab, render the "
            "project with it, then play that file with \"Browser\"."},
        {1, "render it with the \"DV-AVI PAL\" profile the \"Produce Project\" tab shows, then "
            "play that file with \"Browser\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        view->profileBox()->setCurrentIndex(c.profile);
        view->slotFormatActivated(c.profile);
        EXPECT_FALSE(camera->timelineButton()->isEnabled());
        const QString why = cause + QLatin1String(c.todo);
        EXPECT_EQ(camera->timelineOffReason().toStdString(), why.toStdString());
        EXPECT_EQ(camera->timelineButton()->toolTip().toStdString(),
                  (QStringLiteral("Play Timeline to Camcorder\n") + why).toStdString());
    }
    appState().ntsc = true;
}

// In timeline mode the slider sends the frame under the knob to the camcorder, and the range
// buttons take the live output's position.
TEST_F(CameraTimelineTest, SliderAndRangeButtonsFollowTheLiveOutput) {
    enterTimelineMode(); // 100 frames: the last is 99
    ASSERT_NE(view->liveOutput(), nullptr);
    ASSERT_EQ(frames, 1);
    view->gotoPosition(50.0 / 99.0, view->slider());
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(view->liveOutput()->position()->toFrames(), 50.0);
    view->slotMarkOutClicked();
    EXPECT_EQ(view->markOutPosition()->toFrames(), 50.0);
    view->gotoPosition(25.0 / 99.0, view->slider());
    EXPECT_EQ(frames, 3);
    view->slotMarkInClicked();
    EXPECT_EQ(view->markInPosition()->toFrames(), 25.0);
    EXPECT_NEAR(view->slider()->markIn(), 25.0 / 99.0, 1e-9);
    EXPECT_NEAR(view->slider()->markOut(), 1.0 - 50.0 / 99.0, 1e-9);
    // Past mark-out the position is no mark-in.
    view->gotoPosition(0.75, view->slider());
    view->slotMarkInClicked();
    EXPECT_EQ(view->markInPosition()->toFrames(), 25.0);
}

// The play button on the camera tab when there is nothing to play (no device, no file from the
// browser, a device that cannot be opened for the timeline): it comes back out and the page is
// not left playing, which would refuse every later device choice.
TEST_F(CameraTimelineTest, PlayWithNothingToPlayComesBackOut) {
    makeProject(100, 1, 25.0, 720, 576);
    view->show();
    ZRExportCameraView* camera = cameratab::showCameraTab(*view);
    ZRPushButton* play = view->transportButton(ZRExportView::Play);
    const auto press = [&](const char* what) {
        SCOPED_TRACE(what);
        play->click();
        EXPECT_FALSE(play->isChecked());
        EXPECT_FALSE(camera->isPlaying());
        EXPECT_EQ(frames, 0);
    };
    press("no device");
    ASSERT_TRUE(selectDevice(camera, QStringLiteral("DV CAM/VCR")));
    press("no file from the browser");
    EXPECT_EQ(
        hub.messages.back(),
        QStringLiteral("Select a file in the browser, or press Timeline to play the project."));
    // A DVD project: the status line does not send the user to a button that is off.
    appState().formatIndex = 3;
    camera->adaptToFormat(3);
    press("no file from the browser, a DVD project");
    EXPECT_EQ(hub.messages.back(), QStringLiteral("Select a file in the browser to play it. ") +
                                       camera->timelineOffReason());
    EXPECT_TRUE(hub.messages.back().contains(QStringLiteral("DVD project")));
    appState().formatIndex = 0;
    camera->adaptToFormat(0);
    livecam::camcorder().unplug();
    camera->timelineButton()->click();
    EXPECT_EQ(view->liveOutput(), nullptr);
    press("the device cannot be opened");
    livecam::camcorder().plugIn();
}

// The camera video widget lies in the camera page's place, under it until a file plays: clicks
// on the page's device list and buttons reach them, and its picture (black until then) hides
// none of them, also when the window left the page and came back to it (it hides the page
// through the page's own hide() and shows it as a plain widget), as File > New does.
TEST_F(CameraTimelineTest, ClicksReachTheCameraPageUnderItsVideoWidget) {
    makeProject(10, 1, 25.0, 720, 576);
    view->show();
    ZRExportCameraView* camera = cameratab::showCameraTab(*view);
    ASSERT_TRUE(selectDevice(camera, QStringLiteral("DV CAM/VCR")));
    for (bool cameBack : {false, true}) {
        const char* when = cameBack ? "after the window came back" : "on the tab change";
        if (cameBack) {
            view->hide();
            static_cast<QWidget*>(view.get())->show();
        }
        const QObjectList& stack = view->children();
        EXPECT_TRUE(view->cameraVideoWidget()->isVisible()) << when;
        EXPECT_LT(stack.indexOf(view->cameraVideoWidget()), stack.indexOf(camera)) << when;
        for (QWidget* target : {static_cast<QWidget*>(camera->deviceBox()),
                                static_cast<QWidget*>(camera->timelineButton())}) {
            const QPoint centre = target->mapTo(view.get(), target->rect().center());
            QWidget* hit = view->childAt(centre);
            EXPECT_TRUE(hit == target || (hit && target->isAncestorOf(hit)))
                << when << ": " << target->objectName().toStdString() << " is covered by "
                << (hit ? hit->objectName().toStdString() : std::string("nothing"));
        }
    }
}

// A tab change or hide() while the timeline plays to the camcorder stops the play; the live
// output goes only after the play loop returned.
TEST_F(CameraTimelineTest, TabChangeAndHideDuringPlayStopThenDelete) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        enterTimelineMode();
        ASSERT_NE(view->liveOutput(), nullptr);
        // The frames go out on the sender's thread: the window's part is handed to it through
        // a relay whose hand-over the thread sanitizer sees.
        const ZRQueuedRelay window(view.get());
        onFrame = [&, way, poster = window.poster()](int n) {
            if (n != 20) return;
            poster.post([&, way] {
                if (way == 0)
                    view->tabBarChanged(ZRExportView::DiskTab);
                else
                    view->hide();
            });
        };
        frames = 0;
        view->transportButton(ZRExportView::Play)->setChecked(true);
        onFrame = nullptr;
        EXPECT_EQ(view->liveOutput(), nullptr);
        EXPECT_LT(frames, 60);
        EXPECT_FALSE(appState().exportRunning.load());
        EXPECT_FALSE(appState().stopRequested.load());
        EXPECT_FALSE(view->transportButton(ZRExportView::Play)->isChecked());
    }
}

// The window hides the produce page through a plain widget pointer on its way to the capture
// page: the live output closes there too, so that the capture page has the camcorder to itself.
// The tab keeps its mode: shown again, it opens the live output again, and the frame buttons
// drive it.
TEST_F(CameraTimelineTest, LeavingForTheCapturePageClosesTheLiveOutput) {
    ZRExportCameraView* camera = enterTimelineMode();
    ASSERT_NE(view->liveOutput(), nullptr);
    QWidget* page = view.get();
    page->hide();
    EXPECT_EQ(view->liveOutput(), nullptr);
    page->show();
    EXPECT_FALSE(camera->isBrowserMode());
    EXPECT_TRUE(camera->timelineButton()->isChecked());
    ASSERT_NE(view->liveOutput(), nullptr);
    EXPECT_TRUE(view->transportButton(ZRExportView::FrameForward)->isEnabled());
    const int sent = frames;
    view->framefwd();
    EXPECT_EQ(frames, sent + 1);
}

// The range from mark-in (frame 10) to mark-out (frame 30) played by the camera control's
// record button, then (the camcorder stopped) again by the play button under the slider: each
// time the camcorder takes frames 10 to 30 in order at the frame rate (its writes pace the play),
// the out point included as a render of those marks includes it; the tape of the recording holds
// each of them once, and the play that records nothing ends on the last one again as a still; the
// slider and the camera page's time code move with the frames sent, the slider ends on frame 30,
// and the time code on frame 30 after the play, on the tape's time code after the record.
TEST_F(CameraTimelinePlayTest, TheMarkedRangeReachesTheCamcorderInOrderAndThePageFollows) {
    makeShades();
    ZRExportCameraView* camera = enterTimelineMode();
    ASSERT_NE(view->liveOutput(), nullptr);
    auto* record = camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    ASSERT_NE(record, nullptr);
    const std::pair<const char*, QAbstractButton*> controls[] = {
        {"record button", record}, {"play button", view->transportButton(ZRExportView::Play)}};
    for (const auto& [what, control] : controls) {
        SCOPED_TRACE(what);
        if (control != record) {
            camera->findChild<ZRPushButton*>(QStringLiteral("STOP"))->click();
            ASSERT_EQ(camcorder->modeOpcode(), 0xC4);
        }
        // The first play starts before the range (at frame 0), the second where the first
        // ended: both play the range from its in point.
        view->slider()->setMarkIn(0.25);
        view->slider()->setMarkOut(0.25);
        received.clear();
        const size_t recordedBefore = camcorder->recorded().size();
        // What the page shows while the play runs (its loop processes events between frames).
        struct Seen {
            double slider;
            int timeCode;
        };
        std::vector<Seen> seen;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const ZRTCWidget::Fields f = camera->timeCodeBox()->fields();
            seen.push_back({view->slider()->position(), f.seconds * 25 + f.frames});
        });
        sampler.start(5);
        const ZRTCWidget::Fields before = camera->timeCodeBox()->fields();
        QElapsedTimer clock;
        clock.start();
        control->click(); // returns when the play has ended
        const qint64 elapsed = clock.elapsed();
        sampler.stop();

        EXPECT_FALSE(view->transportButton(ZRExportView::Play)->isChecked());
        EXPECT_FALSE(appState().exportRunning.load());
        ASSERT_EQ(received.size(), control == record ? 21u : 22u);
        for (size_t i = 0; i < received.size(); ++i)
            EXPECT_EQ(frameShown(received[i]), std::min(10 + int(i), 30)) << i;
        // The camcorder's queue holds three frames; beyond them each waits its frame period.
        EXPECT_GE(elapsed, (qint64(received.size()) - 4) * 40);
        if (control == record) {
            // The record command went out before the first frame.
            EXPECT_EQ(recordedFrames(recordedBefore), range(10, 30));
        } else {
            EXPECT_EQ(camcorder->recorded().size(), recordedBefore);
        }

        EXPECT_NEAR(view->slider()->position(), 30.0 / 40.0, 1e-9);
        // After a record the time code shows where the tape stands, as the status line says;
        // after a play the last frame sent.
        if (control == record) {
            ASSERT_FALSE(hub.messages.empty());
            EXPECT_EQ(shownTimeCode(camera->timeCodeBox()), tapeTimeSaid(hub.messages.back()));
        } else {
            const ZRTCWidget::Fields end = camera->timeCodeBox()->fields();
            EXPECT_EQ(end.seconds * 25 + end.frames, 30);
        }
        // From the first frame sent on (before it, the last play's end may still show).
        size_t first = 0;
        while (first < seen.size() && seen[first].timeCode == before.seconds * 25 + before.frames)
            ++first;
        std::set<int> shown;
        for (size_t i = first; i < seen.size(); ++i) {
            const Seen& s = seen[i];
            if (s.timeCode >= 10 && s.timeCode < 30) shown.insert(s.timeCode);
            if (i > first) {
                EXPECT_GE(s.slider, seen[i - 1].slider);
                EXPECT_GE(s.timeCode, seen[i - 1].timeCode);
            }
        }
        EXPECT_GE(shown.size(), 5u) << "the time code moved while the frames went out";
    }
    camcorder->setPosition(0);
}

// The frame and end buttons under the slider step the camcorder through the project's frames
// and no further, at 25 and at 29.97 fps (a project of 1979 frames, whose last reads
// 00:01:06.00): the end button goes to the last frame, the next-frame button stays there, the
// previous-frame button stays on the first; the camera tab's time code follows each step.
TEST_F(CameraTimelinePlayTest, TheFrameAndEndButtonsStayWithinTheProject) {
    struct Case {
        bool ntsc;
        int frames;
    } cases[] = {{false, 100}, {true, 1979}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ntsc ? "29.97 fps" : "25 fps");
        const double rate = c.ntsc ? 29.97 : 25.0;
        if (c.ntsc) watchedBus();
        makeProject(c.frames, c.ntsc ? 2 : 1, rate, 720, c.ntsc ? 480 : 576);
        ZRExportCameraView* camera = c.ntsc ? enterTimelineModeOnWatchedBus() : enterTimelineMode();
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(view->liveOutput(), nullptr);
        const int64_t last = c.frames - 1;
        struct Press {
            ZRExportView::Transport button;
            int64_t frame;
        } presses[] = {{ZRExportView::Forward, last},      {ZRExportView::FrameForward, last},
                       {ZRExportView::FrameForward, last}, {ZRExportView::FrameBack, last - 1},
                       {ZRExportView::FrameForward, last}, {ZRExportView::Rewind, 0},
                       {ZRExportView::FrameBack, 0},       {ZRExportView::FrameForward, 1}};
        IZRPos* at = timeline->factory()->createPos();
        for (const Press& press : presses) {
            SCOPED_TRACE(testing::Message() << "button " << press.button << " to " << press.frame);
            view->transportButton(press.button)->click();
            EXPECT_EQ(zrFrameOf(view->liveOutput()->position()), press.frame);
            zrSetFrame(at, press.frame, rate);
            EXPECT_EQ(shownTimeCode(camera->timeCodeBox()).toStdString(),
                      std::string(at->toText()));
        }
        timeline->factory()->destroyPos(at);
        view->tabBarChanged(ZRExportView::DiskTab);
    }
}

// A browser file recorded to the camcorder: the camera tab shows the tape's time code; when the
// file ends the camcorder is told to stop recording (else it would record on to its tape's end)
// and the status line says what it recorded, or that it recorded nothing (its tape at its end)
// or not the whole file (the tape ran out on the way). That line stays when the page builds
// the camcorder's path again after the file.
TEST_F(CameraTimelinePlayTest, RecordingAFileShowsTheTapeAndSaysWhatDidNotFit) {
    constexpr int kFileFrames = 30;
    const auto file = zrieee1394::generatedTape(kFileFrames, false);
    ASSERT_TRUE(writeDVFile(dir.filePath(QStringLiteral("file")), file));
    DVPaths paths;
    hub.selected = dir.filePath(QStringLiteral("file.avi"));
    ASSERT_TRUE(QFileInfo(hub.selected).isFile());
    makeShades();
    ZRExportCameraView* camera = chooseCamcorder();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(camera->isBrowserMode());
    auto* record = camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    ASSERT_NE(record, nullptr);
    const int64_t last = camcorder->tapeFrames() - 1;
    struct Case {
        const char* what;
        int64_t from; ///< the tape's frame before the record; -1: played to its end
        size_t recorded;
        const char* says; ///< the start of the status line
    };
    // Where the tape runs out, the frames the bus repeated (a sender late on a loaded machine)
    // took their places on it: the file's first frames, up to ten of them, are what fits.
    const Case cases[] = {
        {"room for the file", 100, kFileFrames,
         "The camcorder recorded \"file.avi\" and stopped recording; its tape stands at "},
        {"the tape runs out", last - 9, 10, "The tape ran out at 00:00:09.24"},
        {"the tape at its end", -1, 0,
         "The camcorder records nothing: its tape stands at "
         "00:00:09.24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.from >= 0) {
            camcorder->setPosition(c.from);
        } else {
            // Wound on to the end, where the transport stops.
            tell(4300);
            ASSERT_TRUE(QTest::qWaitFor([&] { return camcorder->modeOperand() == 0x60; }, 5000));
        }
        hub.messages.clear();
        const size_t before = camcorder->recorded().size();
        record->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !camera->isPlaying(); }, 20000));
        // The camcorder stops recording with the file, without the user's stop.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return camcorder->modeOpcode() == 0xC4 && camcorder->modeOperand() == 0x60; },
            5000));
        ASSERT_TRUE(said(c.says));
        const int64_t at = camcorder->position();
        // The tape holds the file's frames (a frame the bus repeated once) and nothing after.
        const size_t recorded = camcorder->recorded().size();
        const auto got = recordedOnce(before);
        if (c.recorded == 10) {
            ASSERT_GE(got.size(), 1u);
            ASSERT_LE(got.size(), c.recorded);
            EXPECT_EQ(at, last);
        } else {
            ASSERT_EQ(got.size(), c.recorded);
        }
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(samePicture(got[i], file[i])) << "frame " << i;
        QTest::qWait(300);
        tell(4297);
        EXPECT_EQ(camcorder->recorded().size(), recorded);
        EXPECT_EQ(camcorder->position(), at);
        // The time code box shows where the tape stands, and the record button is out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownFrame(camera->timeCodeBox()) == at; }, 5000))
            << at;
        EXPECT_TRUE(QTest::qWaitFor([&] { return litButtons(camera).isEmpty(); }, 5000))
            << litButtons(camera).join(u' ').toStdString();
        EXPECT_TRUE(record->isEnabled());
        // What the page said is the status line still.
        ASSERT_FALSE(hub.messages.empty());
        EXPECT_TRUE(hub.messages.back().startsWith(QLatin1String(c.says)))
            << hub.messages.back().toStdString();
        if (c.recorded == kFileFrames) {
            EXPECT_TRUE(hub.messages.back().endsWith(tapeTime(at) + u'.'))
                << hub.messages.back().toStdString();
        }
    }
    camcorder->setPosition(0);
}

// The camera tab's own transport with no file chosen in the browser drives the camcorder as the
// capture page's does: pressed as a hand does, wind, play, stop and the jog shuttle move the
// tape, the time code box follows it, and only the function the tape runs is lit (a wind that
// ended at the tape's end lights nothing).
TEST_F(CameraTimelinePlayTest, TheTabsTransportMovesTheTapeWithoutAFile) {
    DVPaths paths;
    hub.selected.clear();
    makeShades();
    ZRExportCameraView* camera = chooseCamcorder();
    ASSERT_FALSE(HasFailure());
    const int64_t last = camcorder->tapeFrames() - 1;
    const auto press = [&](const char* name) {
        auto* b = camera->findChild<ZRPushButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    const auto stoppedAt = [&](int64_t frame) {
        return QTest::qWaitFor(
            [&] {
                return camcorder->modeOpcode() == 0xC4 && camcorder->modeOperand() == 0x60 &&
                       camcorder->position() == frame &&
                       shownFrame(camera->timeCodeBox()) == frame && litButtons(camera).isEmpty();
            },
            5000);
    };
    struct Step {
        const char* button;
        int64_t endsAt;
    };
    for (const Step& step : {Step{"FFWD", last}, Step{"STOP", last}, Step{"REWIND", 0}}) {
        SCOPED_TRACE(step.button);
        press(step.button);
        // The click lights nothing the tape does not run.
        EXPECT_FALSE(litButtons(camera).contains(QLatin1String("STOP")));
        EXPECT_TRUE(stoppedAt(step.endsAt))
            << camcorder->position() << " " << shownFrame(camera->timeCodeBox()) << " "
            << litButtons(camera).join(u' ').toStdString();
    }
    press("PLAY");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return camcorder->modeOpcode() == 0xC3 && shownFrame(camera->timeCodeBox()) > 5 &&
                   litButtons(camera) == QStringList{QStringLiteral("PLAY")};
        },
        5000))
        << litButtons(camera).join(u' ').toStdString();
    press("STOP");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return camcorder->modeOpcode() == 0xC4 && litButtons(camera).isEmpty(); }, 5000));
    // The knob pressed below its middle plays forward slowly, and pauses where it is let go.
    ZRJogShuttle* knob = camera->jogShuttle();
    const QPoint below(knob->width() / 2, knob->height() - 3);
    QTest::mousePress(knob, Qt::LeftButton, {}, below);
    EXPECT_TRUE(QTest::qWaitFor([&] { return camcorder->modeOperand() == 0x31; }, 5000));
    QTest::mouseRelease(knob, Qt::LeftButton, {}, below);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return camcorder->modeOpcode() == 0xC3 && camcorder->modeOperand() == 0x7D; }, 5000));
    tell(4297);
}

// Recorded from the camera tab's record button, the marked range goes onto the tape from its
// first frame, then the camcorder is told to pause its recording and stop: the bus would
// otherwise give it the last frame again and again until its tape's end. The record button goes
// out, and the status line says what was recorded.
TEST_F(CameraTimelinePlayTest, ARecordedPlayStopsTheCamcorderAfterItsLastFrame) {
    makeShades();
    ZRExportCameraView* camera = enterTimelineMode();
    ASSERT_NE(view->liveOutput(), nullptr);
    auto* record = camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    ASSERT_NE(record, nullptr);
    view->slider()->setMarkIn(0.25);
    view->slider()->setMarkOut(0.25);
    camcorder->setPosition(100);
    hub.messages.clear();
    const size_t before = camcorder->recorded().size();
    record->click(); // returns when the play has ended
    EXPECT_EQ(camcorder->modeOpcode(), 0xC4);
    EXPECT_EQ(camcorder->modeOperand(), 0x60);
    EXPECT_EQ(recordedFrames(before), range(10, 30));
    // Nothing more reaches the tape, and it stands where the recording ended.
    const size_t recorded = camcorder->recorded().size();
    const int64_t at = camcorder->position();
    QTest::qWait(400);
    tell(4297);
    EXPECT_EQ(camcorder->recorded().size(), recorded);
    EXPECT_EQ(camcorder->position(), at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return litButtons(camera).isEmpty(); }, 5000))
        << litButtons(camera).join(u' ').toStdString();
    ASSERT_TRUE(said("The camcorder recorded the timeline from 00:00:00.10 to 00:00:01.05 (21 "
                     "frames) and stopped recording; its tape stands at "));
    // A frame the bus repeated (the sender late on a loaded machine) is counted.
    const size_t repeats = repeatsOnTape(*camcorder, before);
    EXPECT_TRUE(
        hub.messages.back().endsWith(tapeTime(at) + u'.' + repeatsSentence(repeats, 21 + repeats)))
        << hub.messages.back().toStdString();
    camcorder->setPosition(0);
}

// The timeline recorded with the tape at its end: the camcorder records nothing, the tab says so
// and why, and the line stays after the play.
TEST_F(CameraTimelinePlayTest, ATimelineRecordAtTheTapesEndSaysItRecordsNothing) {
    makeShades();
    tell(4300);
    // Wound on to the end, where the transport stops (the tape moves as it is asked).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::vector<uint8_t> reply;
            camcorder->transact(camcorder->guid(), zravc::transportStateRequest(), &reply);
            return camcorder->modeOperand() == 0x60;
        },
        5000));
    ZRExportCameraView* camera = enterTimelineMode();
    ASSERT_NE(view->liveOutput(), nullptr);
    auto* record = camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    ASSERT_NE(record, nullptr);
    hub.messages.clear();
    const size_t before = camcorder->recorded().size();
    record->click();
    const char* says = "The camcorder records nothing: its tape stands at 00:00:09.24, at its end "
                       "or where it cannot record.";
    ASSERT_TRUE(said(says));
    EXPECT_EQ(camcorder->recorded().size(), before);
    QTest::qWait(300);
    EXPECT_TRUE(hub.messages.back().startsWith(QLatin1String(says)))
        << hub.messages.back().toStdString();
    camcorder->setPosition(0);
}
