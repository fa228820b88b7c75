#pragma once

// What the camera scenarios share: the project's clips placed, the camera tab driven as the
// window does, the range rendered to a file, the capture page taking the tape back, and the
// parent's readings of the files with ffmpeg.

#include "app/ZRSBMainWindow.h"
#include "capture/ZRGraphFactory.h"
#include "capture/ZRImportView.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRTabBar.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"
#include "output/ZRExportCameraView.h"
#include "output/ZRExportView.h"
#include "platform/ieee1394/ZRSimulatedCamcorder.h"
#include "tests/output/CameraTabTools.h"
#include "tests/output/LiveCamcorder.h"
#include "tests/program/ScenarioTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace cameratools {

using cameratab::repeatsSentence;
using cameratab::tapeTimeText;
using scenariotools::tell;

/// The variable that answers the program's save dialogs: the project's path, and a render's
/// while it is made.
inline constexpr const char* kSaveAs = "CLIPSTEAD_TEST_SAVE_AS";

// The clips named, one after another, in a project of the window's; tells its frames. False
// (told) when one cannot be placed.
template <size_t N>
bool placeClips(ZRSBMainWindow& window, const QDir& folder, const char* const (&names)[N]) {
    ZRVeskEditor& editor = *window.editor();
    for (const char* name : names) {
        IZRObject* clip = editor.importFile(folder.filePath(QLatin1String(name)));
        if (!clip || !editor.insertClip(clip, editor.objectCount())) {
            tell(QStringLiteral("failed ") + QLatin1String(name));
            return false;
        }
    }
    window.updateContents(&window);
    tell(
        QStringLiteral("frames %1").arg(std::lround(window.timeline()->endPosition()->toFrames())));
    return true;
}

inline QString deviceOf(const zrieee1394::ZRSimulatedCamcorder& camcorder) {
    return livecam::deviceNameOf(camcorder.guid());
}

inline bool stoppedAt(const zrieee1394::ZRSimulatedCamcorder& camcorder, int64_t frame) {
    return camcorder.modeOpcode() == 0xC4 && camcorder.modeOperand() == 0x60 &&
           camcorder.position() == frame;
}

// The camera tab with the program's camcorder chosen (in "Browser" mode); null when it is not in
// the list.
inline ZRExportCameraView* chooseCamcorder(ZRExportView& page, const QString& device) {
    ZRExportCameraView* camera = cameratab::showCameraTab(page);
    return cameratab::chooseDevice(camera, device) ? camera : nullptr;
}

// The camera tab with the program's camcorder chosen and "Timeline" pressed.
inline ZRExportCameraView* timelineToCamcorder(ZRExportView& page, const QString& device) {
    ZRExportCameraView* camera = chooseCamcorder(page, device);
    if (!camera || !camera->timelineButton()->isEnabled()) return nullptr;
    camera->timelineButton()->click();
    return page.liveOutput() ? camera : nullptr;
}

// The window's status line once it starts with `start` (five seconds at most), else as it is.
inline QString statusLine(ZRSBMainWindow& window, const QString& start) {
    (void)QTest::qWaitFor([&] { return window.statusBar()->currentMessage().startsWith(start); },
                          5000);
    return window.statusBar()->currentMessage();
}

// The places, from the camcorder's `from`th recorded frame on, of the frames that repeat the one
// before them (the bus gave the last frame again, the sender late), counted from `from`.
inline QStringList repeatedPlaces(const zrieee1394::ZRSimulatedCamcorder& camcorder, size_t from) {
    const auto recorded = camcorder.recorded();
    QStringList places;
    for (size_t i = from + 1; i < recorded.size(); ++i)
        if (recorded[i] == recorded[i - 1]) places << QString::number(i - from);
    return places;
}

inline void click(QWidget* page, const char* button) {
    if (auto* b = page->findChild<ZRPushButton*>(QLatin1String(button))) b->click();
}

// The capture page with the camcorder chosen, recording the tape from where it stands to its
// end; the files of the capture folder after.
inline QStringList captureTheTape(ZRSBMainWindow& window, const QString& device,
                                  zrieee1394::ZRSimulatedCamcorder& camcorder) {
    window.modeButton(0)->click();
    ZRImportView& capture = *window.importView();
    int row = -1;
    if (const VidCapDevInfoList* list =
            capture.factory() ? capture.factory()->videoDevices() : nullptr)
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i]->displayName == device) row = int(i) + 1;
    if (row < 0) return {};
    capture.videoDeviceCombo()->setCurrentIndex(row);
    capture.slotVideoDeviceSelected(row);
    const int64_t last = camcorder.tapeFrames() - 1;
    const int64_t playing = last - camcorder.position();
    capture.button(ZRImportView::RecordHddButton)->click();
    tell(QStringLiteral("recording %1").arg(capture.recordState() == ZRImportView::Recording));
    // The tape plays in real time (25 or 30 frames a second); the limit only stops a camcorder
    // that stopped.
    (void)QTest::qWaitFor([&] { return stoppedAt(camcorder, last); },
                          int(60000 + playing * 40 * 2));
    // The frames on their way from the camcorder reach the file.
    QTest::qWait(1000);
    capture.button(ZRImportView::StopHddButton)->click();
    const QDir folder(QDir::fromNativeSeparators(capture.folderCombo()->currentText()));
    QStringList files;
    for (const QString& name : folder.entryList({QStringLiteral("capture*")}, QDir::Files))
        files << folder.filePath(name);
    return files;
}

// The produce page's marked range rendered with `profile` to `name` in `folder`, the project's
// own; tells the file.
inline void renderRange(ZRSBMainWindow& window, const QDir& folder, const char* profile,
                        const char* name) {
    ZRExportView& page = *window.producePage();
    page.tabBar()->setCurrentTab(ZRExportView::DiskTab);
    page.tabBarChanged(ZRExportView::DiskTab);
    const int index = page.profileBox()->findText(QLatin1String(profile));
    if (index < 0) {
        tell(QStringLiteral("failed no profile"));
        return;
    }
    page.profileBox()->setCurrentIndex(index);
    page.slotFormatActivated(index);
    const QByteArray project = qgetenv(kSaveAs);
    qputenv(kSaveAs, QFile::encodeName(folder.filePath(QLatin1String(name))));
    page.slotRenderClicked();
    qputenv(kSaveAs, project);
    char* written = nullptr;
    if (!window.timeline()->settings()->getStringSetting("Export Filename", &written))
        written = nullptr;
    tell(QStringLiteral("rendered ") + (written ? QFile::decodeName(written) : QString()));
}

// The places a scenario told as numbers apart ("3 17 40").
inline QList<int> placesOf(const QString& text) {
    QList<int> places;
    for (const QString& at : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        places << at.toInt();
    return places;
}

// What ffmpeg writes to its standard output for `arguments` (empty when it fails).
inline QByteArray ffmpegOutput(const QStringList& arguments) {
    QProcess process;
    process.start(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")} +
            arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// A checksum of each decoded picture of `path`, in order.
inline QStringList pictureSums(const QString& path) {
    QStringList sums;
    const QByteArray out =
        ffmpegOutput({QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:v"),
                      QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
    for (const QByteArray& line : out.split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            sums << QString::fromLatin1(line.split(',').last().trimmed());
    return sums;
}

// The sound of `path` as 48 kHz 16-bit stereo samples.
inline QByteArray soundSamples(const QString& path) {
    return ffmpegOutput({QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a"),
                         QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"),
                         QStringLiteral("48000"), QStringLiteral("-ac"), QStringLiteral("2"),
                         QStringLiteral("-")});
}

// The sums of the pictures of the capture `path`, those at the places the bus repeated a frame
// left out.
inline QStringList picturesBack(const QString& path, const QList<int>& repeated) {
    QStringList back = pictureSums(path);
    for (qsizetype i = repeated.size() - 1; i >= 0; --i)
        if (repeated[i] < back.size()) back.removeAt(repeated[i]);
    return back;
}

// The sound of the capture `path` (`bytesPerFrame` a frame), that of the frames at the places
// the bus repeated a frame left out.
inline QByteArray soundBack(const QString& path, const QList<int>& repeated, int bytesPerFrame) {
    QByteArray back = soundSamples(path);
    for (qsizetype i = repeated.size() - 1; i >= 0; --i)
        back.remove(qsizetype(repeated[i]) * bytesPerFrame, bytesPerFrame);
    return back;
}

} // namespace cameratools
