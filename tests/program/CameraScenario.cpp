#include "tests/program/CameraScenario.h"
#include "tests/program/CameraTools.h"
#include "tests/program/RenderScenario.h"
#include "tests/program/ScenarioTools.h"

#include "app/ZRSBMainWindow.h"
#include "app/ZRSettingsFile.h"
#include "capture/ZRGraphFactory.h"
#include "capture/ZRImportView.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRTabBar.h"
#include "common/config/QConfig.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"
#include "output/ZRExportCameraView.h"
#include "output/ZRExportView.h"
#include "platform/ieee1394/ZRIeee1394Backend.h"
#include "platform/ieee1394/ZRSimulatedCamcorder.h"
#include "views/ZRSBPSlider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace camerascenario {

namespace {

using namespace cameratools;
using scenariotools::tell;
using scenariotools::valueAfter;

const char* const kClips[] = {"bars.avi", "pattern.avi", "grid.avi"};
// The marks, as the slider keeps them: mark-in from the start, mark-out from the end. On the
// 225 frames of the three clips (the last is frame 224, 8,960 ms) they fall on whole frames:
// 56 and 112.
constexpr double kMarkIn = 0.25;
constexpr double kMarkOut = 0.5;
constexpr int kFirstFrame = 56;
constexpr int kLastFrame = 112;
constexpr const char* kRenderName = "render.ovl";
// Sound samples of a PAL DV frame at 48 kHz, two channels of 16 bits.
constexpr int kSampleBytesPerFrame = 1920 * 4;

} // namespace

bool writeSettings(const QString& path, const QString& mediaFolder) {
    if (!renderscenario::writeSettings(path)) return false;
    const std::unique_ptr<QConfig> settings(settingsfile::open(path));
    if (!settings) return false;
    using namespace settingsfile;
    settings->setGroup(QLatin1String(kGeneral));
    settings->writeEntry(QLatin1String(kFileSplitSize), 1000000);
    settings->writeEntry(QLatin1String(kMediaFolder), mediaFolder);
    settings->writeEntry(QStringLiteral("MediaFile"), QStringLiteral("capture0001"));
    return settings->writeFile();
}

void run(ZRSBMainWindow& window) {
    const QDir folder = QFileInfo(QFile::decodeName(qgetenv(kSaveAs))).absoluteDir();
    if (!placeClips(window, folder, kClips)) return;

    const std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> camcorder =
        zrieee1394::registerSimulatedCamcorder();
    const QString device = deviceOf(*camcorder);

    window.modeButton(2)->click();
    ZRExportView& page = *window.producePage();
    ZRExportCameraView* camera = timelineToCamcorder(page, device);
    if (!camera) {
        tell(QStringLiteral("failed timeline mode"));
        return;
    }
    page.slider()->setMarkIn(kMarkIn);
    page.slider()->setMarkOut(kMarkOut);
    page.slotMarkInChanged(kMarkIn, page.slider());
    page.slotMarkOutChanged(kMarkOut, page.slider());
    // The camera control's record button records and plays the range; it returns when the play
    // has ended, and the camcorder is stopped then without the user's stop.
    click(camera, "RECORD");
    tell(QStringLiteral("status ") + statusLine(window, QStringLiteral("The camcorder recorded")));
    const bool stopped = camcorder->modeOpcode() == 0xC4 && camcorder->modeOperand() == 0x60;
    // A frame the bus gave twice (the sender late on a loaded machine) stands twice on the tape:
    // its places on the tape.
    const QStringList repeated = repeatedPlaces(*camcorder, 0);
    tell(QStringLiteral("recorded %1 frames, tape at %2, stopped %3")
             .arg(qsizetype(camcorder->recorded().size()) - repeated.size())
             .arg(camcorder->position() - repeated.size())
             .arg(stopped));
    tell(QStringLiteral("repeated ") + repeated.join(QLatin1Char(' ')));
    click(camera, "REWIND");
    tell(QStringLiteral("rewound %1")
             .arg(QTest::qWaitFor([&] { return stoppedAt(*camcorder, 0); }, 10000)));

    // The same marks rendered to a file.
    renderRange(window, folder, "DV-AVI PAL", kRenderName);

    tell(QStringLiteral("captured ") +
         captureTheTape(window, device, *camcorder).join(QLatin1Char('|')));
}

void checkRoundTrip(const QStringList& lines, const QString& folder) {
    SCOPED_TRACE(lines.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(lines.filter(QStringLiteral("failed")).isEmpty());
    EXPECT_EQ(valueAfter(lines, QStringLiteral("frames")), QStringLiteral("225"));
    // The range, each frame once (but those the bus gave twice): neither the still the play ends
    // on nor the frame the bus repeats after it is recorded, and the camcorder stopped by itself.
    const int range = kLastFrame - kFirstFrame + 1;
    EXPECT_EQ(valueAfter(lines, QStringLiteral("recorded")),
              QStringLiteral("%1 frames, tape at %1, stopped 1").arg(range));
    // The status line names the range and counts the frames the bus repeated, which the tape
    // holds too.
    const QList<int> repeated = placesOf(valueAfter(lines, QStringLiteral("repeated")));
    const qsizetype repeats = repeated.size();
    const QString status = QStringLiteral("The camcorder recorded the timeline from 00:00:02.06 "
                                          "to 00:00:04.12 (57 frames) and stopped recording; its "
                                          "tape stands at %1.")
                               .arg(tapeTimeText(range + repeats, 25)) +
                           repeatsSentence(int(repeats), int(range + repeats));
    EXPECT_EQ(valueAfter(lines, QStringLiteral("status")).toStdString(), status.toStdString());
    EXPECT_EQ(valueAfter(lines, QStringLiteral("rewound")), QStringLiteral("1"));
    EXPECT_EQ(valueAfter(lines, QStringLiteral("recording")), QStringLiteral("1"));
    const QString render = valueAfter(lines, QStringLiteral("rendered"));
    ASSERT_EQ(render, QDir(folder).filePath(QLatin1String(kRenderName)));
    const QStringList captured =
        valueAfter(lines, QStringLiteral("captured")).split(QLatin1Char('|'));
    ASSERT_EQ(captured, QStringList{QDir(folder).filePath(QStringLiteral("capture0001.avi"))});

    // The render holds the marked range, the out point included; the tape, from its start, the
    // same pictures and sound.
    const QStringList renderFiles = scenariotools::dvSegmentsOf(render);
    ASSERT_EQ(renderFiles.size(), 1);
    const QStringList rendered = pictureSums(renderFiles.front());
    ASSERT_EQ(rendered.size(), range);
    // The frames the bus gave twice are left out of what came back.
    const QStringList back = picturesBack(captured.front(), repeated);
    ASSERT_GE(back.size(), range);
    for (int i = 0; i < range; ++i)
        EXPECT_EQ(back[i], rendered[i]) << "frame " << kFirstFrame + i;
    const QByteArray renderedSound = soundSamples(renderFiles.front());
    const QByteArray backSound = soundBack(captured.front(), repeated, kSampleBytesPerFrame);
    ASSERT_EQ(renderedSound.size(), range * kSampleBytesPerFrame);
    ASSERT_GE(backSound.size(), renderedSound.size());
    QStringList differing;
    for (int i = 0; i < range; ++i) {
        const qsizetype at = qsizetype(i) * kSampleBytesPerFrame;
        if (backSound.mid(at, kSampleBytesPerFrame) != renderedSound.mid(at, kSampleBytesPerFrame))
            differing << QString::number(kFirstFrame + i);
    }
    EXPECT_TRUE(differing.isEmpty())
        << "the sound differs at frames " << differing.join(QLatin1Char(' ')).toStdString();
}

} // namespace camerascenario
