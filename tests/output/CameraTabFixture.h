#pragma once

// The camera tab on the produce page with the simulated camcorders: the program's own DV paths,
// a camcorder whose bus notes the questions asked on the window's thread, what the tab shows,
// and timeline mode as the window drives it on the program's camcorder.

#include "capture/ZRDVPathMakers.h"
#include "capture/ZRGraphFactory.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRTCWidget.h"
#include "classes/widgets/ZRTabBar.h"
#include "engine/api/IZRObject.h"
#include "output/ZRExportCameraView.h"
#include "output/ZRLiveOutput.h"
#include "platform/dvcodec/DVDecoder.h"
#include "platform/ieee1394/ZRAvcCommands.h"
#include "platform/ieee1394/ZRGeneratedTape.h"
#include "platform/ieee1394/ZRIeee1394Backend.h"
#include "platform/ieee1394/ZRSimulatedCamcorder.h"
#include "platform/segments/ZRDVSceneSplitWriter.h"
#include "tests/output/CameraTabTools.h"
#include "tests/output/LiveCamcorder.h"
#include "tests/output/RenderFixture.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace cameratest {

using cameratab::repeatsSentence;

/// The program's own DV paths, as the program registers them at start, for a test's span.
struct DVPaths {
    DVPaths() { zrcapture::registerDVPathMakers(); }
    ~DVPaths() {
        ZRGraphFactory::registerPathMaker(ZRGraphFactory::WDMCapture, {});
        ZRGraphFactory::registerPathMaker(ZRGraphFactory::WDMPlayback, {});
    }
};

/// A bus of one simulated camcorder that hands everything to it: a test's bus overrides what it
/// watches or times.
class ForwardingBus : public IZR1394Bus {
public:
    explicit ForwardingBus(std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> cam)
        : m_cam(std::move(cam)) {}
    const std::shared_ptr<zrieee1394::ZRSimulatedCamcorder>& camcorder() const { return m_cam; }

    std::vector<ZR1394Node> nodes() override { return m_cam->nodes(); }
    ZR1394Status transact(uint64_t guid, std::span<const uint8_t> request,
                          std::vector<uint8_t>* reply) override {
        return m_cam->transact(guid, request, reply);
    }
    bool startReceive(uint64_t guid, FrameSink sink) override {
        return m_cam->startReceive(guid, std::move(sink));
    }
    void stopReceive(uint64_t guid) override { m_cam->stopReceive(guid); }
    bool startTransmit(uint64_t guid, bool pal) override { return m_cam->startTransmit(guid, pal); }
    bool transmit(uint64_t guid, std::span<const uint8_t> frame) override {
        return m_cam->transmit(guid, frame);
    }
    void stopTransmit(uint64_t guid) override { m_cam->stopTransmit(guid); }
    int64_t repeatedFrames(uint64_t guid) override { return m_cam->repeatedFrames(guid); }
    int addNoticeSink(NoticeSink sink) override { return m_cam->addNoticeSink(std::move(sink)); }
    void removeNoticeSink(int id) override { m_cam->removeNoticeSink(id); }

private:
    const std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> m_cam;
};

/// A camcorder of 525-line tape whose bus notes every transaction asked on the window's thread.
class WatchedBus : public ForwardingBus {
public:
    static constexpr uint64_t kGuid = 0x0800460001D00D02ull;
    WatchedBus()
        : ForwardingBus(std::make_shared<zrieee1394::ZRSimulatedCamcorder>(
              kGuid, "Watched Camcorder", zrieee1394::generatedTape(10, true))) {}
    static QString deviceName() { return livecam::deviceNameOf(kGuid); }
    std::atomic<int> guiThreadAsks{0};

    ZR1394Status transact(uint64_t guid, std::span<const uint8_t> request,
                          std::vector<uint8_t>* reply) override {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++guiThreadAsks;
        return ForwardingBus::transact(guid, request, reply);
    }
};

/// The watched camcorder, on the bus list once per process.
inline WatchedBus& watchedBus() {
    static std::shared_ptr<WatchedBus> bus = [] {
        auto made = std::make_shared<WatchedBus>();
        zrieee1394::registerBusBackend(made);
        return made;
    }();
    return *bus;
}

/// The names of the camera controls shown pressed.
inline QStringList litButtons(QWidget* page) {
    QStringList lit;
    for (const char* name :
         {"RECORD", "FRAME_BWD", "FRAME_FWD", "PAUSE", "STOP", "PLAY", "REWIND", "FFWD"})
        if (auto* b = page->findChild<ZRPushButton*>(QLatin1String(name)); b && b->isChecked())
            lit << QLatin1String(name);
    return lit;
}

/// Frame `frame` of a PAL tape as the status line writes it, "hh:mm:ss.ff".
inline QString tapeTime(int64_t frame) {
    return cameratab::tapeTimeText(frame, 25);
}

/// Two DV frames carry the same picture: their video blocks are the same (a multiplexer may
/// write the others anew).
inline bool samePicture(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return false;
    for (size_t at = 0; at + 80 <= a.size(); at += 80)
        if ((a[at] >> 5) == 4 &&
            !std::equal(a.begin() + ptrdiff_t(at), a.begin() + ptrdiff_t(at + 80),
                        b.begin() + ptrdiff_t(at)))
            return false;
    return true;
}

/// The frames a time code box shows, from the hour (25 a second).
inline int shownFrame(const ZRTCWidget* box) {
    const ZRTCWidget::Fields f = box->fields();
    return ((f.hours * 60 + f.minutes) * 60 + f.seconds) * 25 + f.frames;
}

/// What a time code box shows, "hh:mm:ss.ff".
inline QString shownTimeCode(const ZRTCWidget* box) {
    const ZRTCWidget::Fields f = box->fields();
    return QString::asprintf("%02d:%02d:%02d.%02d", f.hours, f.minutes, f.seconds, f.frames);
}

/// Where the status line `text` says the camcorder's tape stands or stood ("hh:mm:ss.ff");
/// empty when it does not say.
inline QString tapeTimeSaid(const QString& text) {
    static const QRegularExpression where(
        QStringLiteral("tape (?:stands|stood) at (\\d\\d:\\d\\d:\\d\\d\\.\\d\\d)"));
    return where.match(text).captured(1);
}

inline int rowStartingWith(ZRComboBox* box, const QString& text) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(text)) return i;
    return -1;
}

/// Chooses the first device of the camera tab's list whose label starts with `label`, as the
/// user does; false when there is none.
inline bool selectDevice(ZRExportCameraView* camera, const QString& label) {
    const int row = rowStartingWith(camera->deviceBox(), label);
    if (row <= 0) return false;
    camera->deviceBox()->setCurrentIndex(row);
    camera->slotVideoDeviceSelected(row);
    return true;
}

/// `frames` written to a DV AVI file under the base name `base`, as a capture writes one. It is
/// written in the process: a child process started here (QProcess) leaves the thread
/// sanitizer's view of this one's locks broken.
inline ::testing::AssertionResult writeDVFile(const QString& base,
                                              const std::vector<std::vector<uint8_t>>& frames) {
    segments::ZRDVSceneSplitWriter writer;
    if (!writer.open(base.toStdString(), {}))
        return ::testing::AssertionFailure() << "cannot open " << base.toStdString();
    for (size_t i = 0; i < frames.size(); ++i)
        if (writer.write(frames[i]) != segments::ZRDVSceneSplitWriter::Result::Written)
            return ::testing::AssertionFailure() << "frame " << i << " not written";
    if (!writer.finish()) return ::testing::AssertionFailure() << "not finished";
    return ::testing::AssertionSuccess();
}

/// Frames of the camcorder's record from its `from`th recorded frame on that repeat the frame
/// before them.
inline size_t repeatsOnTape(const zrieee1394::ZRSimulatedCamcorder& camcorder, size_t from) {
    const auto recorded = camcorder.recorded();
    size_t repeats = 0;
    for (size_t i = from + 1; i < recorded.size(); ++i)
        repeats += recorded[i] == recorded[i - 1];
    return repeats;
}

// Timeline mode as the window drives it, on the program's own simulated camcorder: a project
// of one-frame clips, each a shade of red of its own, so that a frame the camcorder took tells
// its place on the timeline.
class CameraTimelinePlayTest : public rendertest::RenderTest {
protected:
    static constexpr int kFrames = 41; ///< the last frame is 40: fractions of it are exact
    static constexpr int kRedStep = 6;

    void SetUp() override {
        RenderTest::SetUp();
        livecam::camcorder();
        camcorder = zrieee1394::registerSimulatedCamcorder();
        camcorder->setTransmitSink(
            [this](std::span<const uint8_t> f) { received.emplace_back(f.begin(), f.end()); });
        appState().formatIndex = 0;
        // Each test finds the tape stopped at its start.
        tell(4297);
        camcorder->setPosition(0);
    }
    void TearDown() override {
        camcorder->setTransmitSink(nullptr);
        RenderTest::TearDown();
        appState().formatIndex = 3;
    }

    /// A DV project of `kFrames` one-frame clips, each a shade of red of its own: PAL, or NTSC
    /// at 29.97 fps.
    void makeShades(bool ntsc = false) {
        const double rate = ntsc ? 29.97 : 25.0;
        makeProject(0, ntsc ? 2 : 1, rate, 720, ntsc ? 480 : 576);
        for (int i = 0; i < kFrames; ++i) {
            const QByteArray colour = QStringLiteral("RGB(%1,100,60)").arg(i * kRedStep).toLatin1();
            IZRObject* clip =
                timeline->createObject("Solid Color", colour.constData(), nullptr, nullptr);
            const ZRPos length(0, 0, 0, 1, rate);
            clip->duration()->assign(&length);
            clip->markOut()->assign(&length);
            ZRPos start(0, 0, 0, i, rate);
            timeline->insertObject(1, &start, clip);
        }
        view->syncMarksFromTimeline();
    }

    /// Camera tab shown, the program's camcorder chosen in the device list.
    ZRExportCameraView* chooseCamcorder() {
        view->show();
        ZRExportCameraView* camera = cameratab::showCameraTab(*view);
        EXPECT_TRUE(cameratab::chooseDevice(camera, livecam::deviceNameOf(camcorder->guid())))
            << camera->deviceName().toStdString();
        return camera;
    }

    /// Camera tab, the program's camcorder chosen in the device list, "Timeline" pressed.
    ZRExportCameraView* enterTimelineMode() {
        ZRExportCameraView* camera = chooseCamcorder();
        // The picture of the playback path built for the device stays under the page's
        // controls until a file plays.
        const QObjectList& stack = view->children();
        EXPECT_LT(stack.indexOf(view->cameraVideoWidget()), stack.indexOf(camera));
        EXPECT_TRUE(camera->timelineButton()->isEnabled());
        camera->timelineButton()->click();
        EXPECT_NE(view->liveOutput(), nullptr);
        return camera;
    }

    /// Camera tab, the camcorder `device` chosen, "Timeline" pressed once it can be: the page, or
    /// null (with a failure added) when timeline mode did not start.
    ZRExportCameraView* enterTimelineModeOn(const QString& device) {
        view->show();
        ZRExportCameraView* camera = cameratab::showCameraTab(*view);
        if (!cameratab::chooseDevice(camera, device)) {
            ADD_FAILURE() << "chosen: " << camera->deviceName().toStdString();
            return nullptr;
        }
        if (!QTest::qWaitFor([&] { return camera->timelineButton()->isEnabled(); }, 5000)) {
            ADD_FAILURE() << "\"Timeline\" stays off";
            return nullptr;
        }
        camera->timelineButton()->click();
        if (!view->liveOutput()) {
            ADD_FAILURE() << "no live output";
            return nullptr;
        }
        return camera;
    }
    /// The same on the watched bus's camcorder.
    ZRExportCameraView* enterTimelineModeOnWatchedBus() {
        return enterTimelineModeOn(WatchedBus::deviceName());
    }

    /// Sends the camcorder transport code `code` as its own buttons would.
    void tell(long code) {
        std::vector<uint8_t> reply;
        camcorder->transact(camcorder->guid(), zravc::request(code, 0, false).frame, &reply);
    }
    /// The frames the camcorder recorded from its `from`th recorded frame on, a frame the bus
    /// repeated (a sender late on a loaded machine) kept once.
    std::vector<std::vector<uint8_t>> recordedOnce(size_t from) {
        std::vector<std::vector<uint8_t>> frames;
        const auto recorded = camcorder->recorded();
        for (size_t i = from; i < recorded.size(); ++i)
            if (i == from || recorded[i] != recorded[i - 1]) frames.push_back(recorded[i]);
        return frames;
    }
    /// The timeline frames the camcorder recorded from its `from`th recorded frame on, a frame
    /// the bus repeated counted once.
    std::vector<int> recordedFrames(size_t from) {
        std::vector<int> shown;
        for (const auto& frame : recordedOnce(from))
            shown.push_back(frameShown(frame));
        return shown;
    }
    static std::vector<int> range(int first, int last) {
        std::vector<int> frames;
        for (int f = first; f <= last; ++f)
            frames.push_back(f);
        return frames;
    }
    /// True once a status line starting with `start` was shown; false after five seconds.
    bool said(const char* start) {
        return QTest::qWaitFor(
            [&] {
                return std::any_of(hub.messages.begin(), hub.messages.end(),
                                   [&](const QString& m) { return m.startsWith(start); });
            },
            5000);
    }

    /// The timeline frame a received frame shows, by the red of its centre.
    int frameShown(const std::vector<uint8_t>& frame) {
        std::vector<unsigned char> pixels(size_t(720) * 576 * 4);
        if (decoder.decode(frame, pixels.data(), 720 * 4, 720, 576) != platform::DVStatus::Ok)
            return -1;
        const unsigned char red = pixels[(size_t(288) * 720 + 360) * 4 + 2];
        return int(std::lround(double(red) / kRedStep));
    }

    std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> camcorder;
    std::vector<std::vector<uint8_t>> received;
    platform::DVDecoder decoder;
};

} // namespace cameratest
