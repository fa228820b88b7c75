/*
 * Drives the main window through records onto a simulated IEEE 1394 camcorder and checks what each
 * run reported. The scenarios come in pairs: a run function clicks through the pages and tells one
 * labelled line per finding, and a check function later takes those lines and the media folder,
 * finds each value by its label through valueAfter, and compares it with expected status texts,
 * counts, and the pictures and sound of a DV render. The PAL pair records from a knob at frame 50
 * onto a tape with room for 150 frames, then captures the tape back. The NTSC pair, whose media
 * and settings come from makeNtscMedia and writeNtscSettings, records the whole range and writes
 * the tape out as raw DV. Each check matches the label text its run function uses, so the two must
 * change together.
 */
#include "tests/program/CameraRecordScenario.h"
#include "tests/program/CameraScenario.h"
#include "tests/program/CameraTools.h"
#include "tests/program/RenderScenario.h"
#include "tests/program/ScenarioTools.h"

#include "app/ZRSBMainWindow.h"
#include "app/ZRSettingsFile.h"
#include "common/config/QConfig.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"
#include "output/ZRLiveOutput.h"
#include "platform/ieee1394/ZRAvcCommands.h"
#include "platform/ieee1394/ZRIeee1394Backend.h"
#include "views/ZRSBPSlider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace camerascenario {

namespace {

using namespace cameratools;
using scenariotools::ffmpeg;
using scenariotools::tell;
using scenariotools::valueAfter;

// The PAL timeline's clips. kPalFrames, 225 frames or 9 s at 25 fps, is the count checkRecords
// expects on the "frames" line and in the render.
const char* const kPalClips[] = {"bars.avi", "pattern.avi", "grid.avi"};
const char* const kNtscClips[] = {"ntsc_bars.avi", "ntsc_pattern.avi"};
// At 30000/1001 each clip holds about 989 frames, so the two give about 1978. That clears the
// "over a minute" bound of 1800 in checkNtsc and stays under the 2100 tape frames it expects.
constexpr int kNtscClipSeconds = 33;
constexpr const char* kRenderName = "render.ovl";
// The PAL record: from the EDIT page's knob at frame 50 (00:00:02.00), the tape from frame 100
// on, where 150 frames fit.
constexpr int kKnobFrame = 50;
// From the knob the range holds 225 - 50 = 175 frames but the tape takes 150 from place 100, so
// the record runs out at tape frame 249, 00:00:09.24, which checkRecords expects.
constexpr int kTapeFrom = 100;
constexpr int kTapeRoom = 150;
constexpr int kPalFrames = 225;
// 1920 sample pairs of four bytes each, 7680 bytes per frame. checkRecords uses it to cut the
// render's and the tape's sound at frame boundaries.
constexpr int kPalSampleBytesPerFrame = 1920 * 4;

} // namespace

void runRecords(ZRSBMainWindow& window) {
    // The media folder is the folder of the path in the kSaveAs environment variable.
    const QDir folder = QFileInfo(QFile::decodeName(qgetenv(kSaveAs))).absoluteDir();
    if (!placeClips(window, folder, kPalClips)) return;
    const std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> camcorder =
        zrieee1394::registerSimulatedCamcorder();
    const QString device = deviceOf(*camcorder);
    window.modeButton(2)->click();
    ZRExportView& page = *window.producePage();
    ZRExportCameraView* camera = chooseCamcorder(page, device);
    if (!camera) {
        tell(QStringLiteral("failed no camcorder"));
        return;
    }

    // Record in "Browser" mode with no file chosen: the camcorder's own input.
    click(camera, "RECORD");
    tell(QStringLiteral("own ") + statusLine(window, QStringLiteral("No file")));
    tell(QStringLiteral("own play %1").arg(page.transportButton(ZRExportView::Play)->isChecked()));
    // Waits up to 5 s for the camcorder's mode opcode and operand to become the pair the check
    // takes for a record, then tells 1 or 0.
    tell(
        QStringLiteral("own recording %1")
            .arg(QTest::qWaitFor(
                [&] { return camcorder->modeOpcode() == 0xC2 && camcorder->modeOperand() == 0x75; },
                5000)));
    // "Timeline" stops that record before the timeline's picture reaches the camcorder.
    camera->timelineButton()->click();
    // Timeline mode has begun once the page has a live output. The opcode pair read next is the
    // one the check takes for a stop.
    const bool open = QTest::qWaitFor([&] { return page.liveOutput() != nullptr; }, 5000);
    tell(QStringLiteral("timeline %1, camcorder stopped %2")
             .arg(open)
             .arg(camcorder->modeOpcode() == 0xC4 && camcorder->modeOperand() == 0x60));

    // The EDIT player at 00:00:02.00, then PRODUCE again: the tab is still in timeline mode and
    // the camcorder shows the frame under the knob the page took over.
    window.modeButton(1)->click();
    {
        // Frame 50 at 25 fps is 00:00:02.00, the knob position the check expects to find back on
        // PRODUCE.
        ZRScopedPos at(window.timeline()->factory());
        at->setFramerate(25.0);
        at->assignFrames(kKnobFrame);
        window.gotoPosition(at.get(), nullptr);
    }
    window.modeButton(2)->click();
    ZRLiveOutput* live = page.liveOutput();
    // Tells the live output's position rounded to whole frames, or -1 when there is none.
    tell(QStringLiteral("back timeline %1 at %2")
             .arg(live != nullptr && !camera->isBrowserMode())
             .arg(live ? std::lround(live->position()->toFrames()) : -1));

    // A record from there with room on the tape for fewer frames than the range holds.
    camcorder->setPosition(kTapeFrom);
    // repeatedPlaces takes this count so that it looks only at frames recorded from here on.
    const size_t before = camcorder->recorded().size();
    click(camera, "RECORD");
    tell(QStringLiteral("ranout ") + statusLine(window, QStringLiteral("The tape ran out")));
    tell(QStringLiteral("ranout repeated ") +
         repeatedPlaces(*camcorder, before).join(QLatin1Char(' ')));

    renderRange(window, folder, "DV-AVI PAL", kRenderName);
    // Rewinds to where the record began so the capture starts with the first recorded frame.
    camcorder->setPosition(kTapeFrom);
    tell(QStringLiteral("captured ") +
         captureTheTape(window, device, *camcorder).join(QLatin1Char('|')));
}

void checkRecords(const QStringList& lines, const QString& folder) {
    SCOPED_TRACE(lines.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(lines.filter(QStringLiteral("failed")).isEmpty());
    EXPECT_EQ(valueAfter(lines, QStringLiteral("frames")), QString::number(kPalFrames));
    EXPECT_EQ(valueAfter(lines, QStringLiteral("own")).toStdString(),
              "No file is chosen in the browser: the camcorder records its own input from "
              "00:00:00.00. Press Stop to end the record.");
    EXPECT_TRUE(lines.contains(QStringLiteral("own play 0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("own recording 1")));
    EXPECT_EQ(valueAfter(lines, QStringLiteral("timeline")),
              QStringLiteral("1, camcorder stopped 1"));
    EXPECT_EQ(valueAfter(lines, QStringLiteral("back")),
              QStringLiteral("timeline 1 at %1").arg(kKnobFrame));

    // The tape ran out: the status line names the timeline's frames on it, from the knob on,
    // fewer by those the bus repeated, which took places on the tape.
    const QList<int> repeated = placesOf(valueAfter(lines, QStringLiteral("ranout repeated")));
    // Example: if the bus repeated 3 frames, onTape is 147, and the last timeline frame named is
    // 50 + 147 - 1 = 196. The "not up to 00:00:08.24" part names frame 224, the range's last.
    const int onTape = kTapeRoom - int(repeated.size());
    const QString ranOut =
        QStringLiteral("The tape ran out at 00:00:09.24: the camcorder recorded the timeline from "
                       "00:00:02.00 to %1 (%2 frames), not up to 00:00:08.24.")
            .arg(tapeTimeText(kKnobFrame + onTape - 1, 25))
            .arg(onTape) +
        repeatsSentence(int(repeated.size()), kTapeRoom);
    EXPECT_EQ(valueAfter(lines, QStringLiteral("ranout")).toStdString(), ranOut.toStdString());

    const QString render = valueAfter(lines, QStringLiteral("rendered"));
    ASSERT_EQ(render, QDir(folder).filePath(QLatin1String(kRenderName)));
    const QStringList captured =
        valueAfter(lines, QStringLiteral("captured")).split(QLatin1Char('|'));
    ASSERT_EQ(captured, QStringList{QDir(folder).filePath(QStringLiteral("capture0001.avi"))});
    const QStringList renderFiles = scenariotools::dvSegmentsOf(render);
    ASSERT_EQ(renderFiles.size(), 1);
    const QStringList rendered = pictureSums(renderFiles.front());
    ASSERT_EQ(rendered.size(), kPalFrames);
    // The tape from where the record began holds the timeline from the knob on, as the render
    // holds it.
    const QStringList back = picturesBack(captured.front(), repeated);
    ASSERT_GE(back.size(), onTape);
    for (int i = 0; i < onTape; ++i)
        EXPECT_EQ(back[i], rendered[kKnobFrame + i]) << "frame " << kKnobFrame + i;
    const QByteArray renderedSound = soundSamples(renderFiles.front());
    // Sound is compared in whole frames: onTape frames of the tape against the render's sound from
    // byte 50 × 7680 on.
    const QByteArray backSound = soundBack(captured.front(), repeated, kPalSampleBytesPerFrame);
    ASSERT_EQ(renderedSound.size(), kPalFrames * kPalSampleBytesPerFrame);
    ASSERT_GE(backSound.size(), onTape * kPalSampleBytesPerFrame);
    EXPECT_EQ(
        backSound.left(onTape * kPalSampleBytesPerFrame),
        renderedSound.mid(kKnobFrame * kPalSampleBytesPerFrame, onTape * kPalSampleBytesPerFrame))
        << "the sound differs";
}

// Makes two 720 x 480 DV clips at 30000/1001 with stereo 16-bit PCM tones of 440 and 550 Hz. It
// returns false at the first ffmpeg failure and leaves any clip already made.
bool makeNtscMedia(const QString& folder) {
    const QDir dir(folder);
    const QString pictures[] = {QStringLiteral("smptebars"), QStringLiteral("testsrc2")};
    const int tones[] = {440, 550};
    for (int i = 0; i < 2; ++i) {
        const QString seconds = QString::number(kNtscClipSeconds);
        if (!ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     pictures[i] + QStringLiteral("=s=720x480:r=30000/1001:d=") + seconds,
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2")
                         .arg(tones[i])
                         .arg(seconds),
                     QStringLiteral("-c:v"), QStringLiteral("dvvideo"), QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv411p"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                     QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-f"),
                     QStringLiteral("avi"), dir.filePath(QLatin1String(kNtscClips[i]))}))
            return false;
    }
    return true;
}

// Writes the base settings, then sets the profile dialog standard flag in the General group. It
// returns false if either the write or the reopen fails, otherwise the result of writeFile.
bool writeNtscSettings(const QString& path, const QString& mediaFolder) {
    if (!writeSettings(path, mediaFolder)) return false;
    const std::unique_ptr<QConfig> settings(settingsfile::open(path));
    if (!settings) return false;
    settings->setGroup(QLatin1String(settingsfile::kGeneral));
    settings->writeEntry(QLatin1String(settingsfile::kProfileDialogStandard), true);
    return settings->writeFile();
}

void runNtsc(ZRSBMainWindow& window) {
    const QDir folder = QFileInfo(QFile::decodeName(qgetenv(kSaveAs))).absoluteDir();
    int width = 0, height = 0;
    // Tells the project's dimensions so the check can see that the NTSC settings took effect,
    // 720x480.
    window.timeline()->settings()->getIntPairSetting("Video Dimensions", &width, &height);
    tell(QStringLiteral("ntsc project %1x%2").arg(width).arg(height));
    if (!placeClips(window, folder, kNtscClips)) return;
    const std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> camcorder =
        zrieee1394::registerSimulatedCamcorder();
    tell(QStringLiteral("tape %1 %2").arg(camcorder->isNtsc()).arg(camcorder->tapeFrames()));
    const QString device = deviceOf(*camcorder);
    window.modeButton(2)->click();
    ZRExportView& page = *window.producePage();
    ZRExportCameraView* camera = timelineToCamcorder(page, device);
    if (!camera) {
        tell(QStringLiteral("failed timeline mode"));
        return;
    }
    // Both marks are set on the slider and then passed to the page's slots. With both at 0, the
    // check expects the record to run from 00:00:00.00 over the whole frame count.
    page.slider()->setMarkIn(0.0);
    page.slider()->setMarkOut(0.0);
    page.slotMarkInChanged(0.0, page.slider());
    page.slotMarkOutChanged(0.0, page.slider());
    // The camcorder takes the frames as they come (over a minute of tape in less): what is
    // compared is what it records, not its pace. It takes the tape back in real time.
    camcorder->setTransmitPacing(false);
    camcorder->setPosition(0);
    click(camera, "RECORD");
    tell(QStringLiteral("status ") + statusLine(window, QStringLiteral("The camcorder recorded")));
    tell(QStringLiteral("tape at %1").arg(camcorder->position()));
    tell(QStringLiteral("recorded %1, repeated %2")
             .arg(camcorder->recorded().size())
             .arg(repeatedPlaces(*camcorder, 0).size()));
    // Pacing is turned back on once the record and its counts have been told.
    camcorder->setTransmitPacing(true);

    // What the tape holds, as raw DV: the frames the camcorder recorded.
    QFile tape(folder.filePath(QStringLiteral("tape.dv")));
    // written turns false on a failed open or a short write, and the && then skips every later
    // write. A failure tells an empty file name, which fails the check's path comparison.
    bool written = tape.open(QIODevice::WriteOnly);
    for (const auto& frame : camcorder->recorded())
        written = written && tape.write(reinterpret_cast<const char*>(frame.data()),
                                        qint64(frame.size())) == qint64(frame.size());
    tape.close();
    tell(QStringLiteral("tape file ") + (written ? tape.fileName() : QString()));

    renderRange(window, folder, "DV-AVI NTSC", kRenderName);
}

void checkNtsc(const QStringList& lines, const QString& folder) {
    SCOPED_TRACE(lines.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(lines.filter(QStringLiteral("failed")).isEmpty());
    EXPECT_EQ(valueAfter(lines, QStringLiteral("ntsc project")), QStringLiteral("720x480"));
    // "1 2100": the camcorder reports NTSC and a tape of 2100 frames.
    EXPECT_EQ(valueAfter(lines, QStringLiteral("tape")), QStringLiteral("1 2100"));
    const int frames = valueAfter(lines, QStringLiteral("frames")).toInt();
    ASSERT_GE(frames, 1800) << "over a minute";
    const QString status = valueAfter(lines, QStringLiteral("status"));
    EXPECT_TRUE(status.startsWith(QStringLiteral("The camcorder recorded the timeline from "
                                                 "00:00:00.00 to ")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("(%1 frames) and stopped recording; its tape "
                                               "stands at ")
                                    .arg(frames)))
        << status.toStdString();
    EXPECT_EQ(valueAfter(lines, QStringLiteral("recorded")),
              QStringLiteral("%1, repeated 0").arg(frames));
    // The last frame is written as every time of the timeline is at 29.97 (frames 0 to 29 in a
    // second), the time naming that frame; where the tape stands is its drop-frame time code
    // as the camcorder shows it, the labels skipped at the minute counted out.
    const QRegularExpressionMatch last =
        QRegularExpression(QStringLiteral(" to (\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d\\d) \\("))
            .match(status);
    ASSERT_TRUE(last.hasMatch()) << status.toStdString();
    // Example: "to 00:01:05.28" gives 65 seconds, and llround(65 × 29.97 + 28) = llround(1976.05)
    // = 1976, so frames must be 1977.
    const int seconds =
        (last.captured(1).toInt() * 60 + last.captured(2).toInt()) * 60 + last.captured(3).toInt();
    EXPECT_LE(last.captured(4).toInt(), 29) << status.toStdString();
    EXPECT_EQ(std::llround(seconds * 29.97 + last.captured(4).toInt()), frames - 1)
        << status.toStdString();
    const long tapeAt = valueAfter(lines, QStringLiteral("tape at")).toLong();
    // The record began at tape place 0, so after frames recorded frames the head stands on place
    // frames.
    EXPECT_EQ(tapeAt, frames) << "the head on the first frame not recorded";
    const uint32_t code = zravc::timeCodeOf(tapeAt, true, true);
    // Each field of the packed code is printed as two hex digits, and only the low six bits of the
    // frame byte are kept.
    const QString shown = QString::asprintf("%02x:%02x:%02x.%02x", code >> 24, (code >> 16) & 0xFF,
                                            (code >> 8) & 0xFF, code & 0x3F);
    EXPECT_TRUE(status.contains(QStringLiteral("its tape stands at %1.").arg(shown)))
        << status.toStdString() << " / " << shown.toStdString();

    const QString render = valueAfter(lines, QStringLiteral("rendered"));
    ASSERT_EQ(render, QDir(folder).filePath(QLatin1String(kRenderName)));
    const QString tape = valueAfter(lines, QStringLiteral("tape file"));
    ASSERT_EQ(tape, QDir(folder).filePath(QStringLiteral("tape.dv")));
    const QStringList renderFiles = scenariotools::dvSegmentsOf(render);
    ASSERT_EQ(renderFiles.size(), 1);
    const QStringList rendered = pictureSums(renderFiles.front());
    ASSERT_EQ(rendered.size(), frames);
    const QStringList back = pictureSums(tape);
    ASSERT_GE(back.size(), frames);
    // Counts every differing frame instead of stopping at the first one.
    int differing = 0;
    for (int i = 0; i < frames; ++i)
        differing += back[i] != rendered[i];
    EXPECT_EQ(differing, 0) << "pictures differ";
    // The tape's sound, sample for sample, is the render's: every NTSC frame got the samples it
    // is owed (1601.6 pairs on average), the last ones of the range too.
    const QByteArray renderedSound = soundSamples(renderFiles.front());
    const QByteArray backSound = soundSamples(tape);
    // 1601 whole pairs of 4 bytes per frame is a lower bound under the 1601.6 average. For 1977
    // frames that is at least 12,660,708 bytes.
    ASSERT_GE(renderedSound.size(), qsizetype(frames) * 1601 * 4);
    ASSERT_GE(backSound.size(), renderedSound.size());
    qsizetype firstDifference = -1;
    // i / 4 turns the byte index into a sample pair index, and the loop stops at the first
    // differing byte.
    for (qsizetype i = 0; i < renderedSound.size() && firstDifference < 0; ++i)
        if (backSound[i] != renderedSound[i]) firstDifference = i / 4;
    EXPECT_EQ(firstDifference, -1) << "of " << renderedSound.size() / 4 << " sample pairs";
}

} // namespace camerascenario
