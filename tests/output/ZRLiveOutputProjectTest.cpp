// The live output of a real project to the program's simulated camcorder, recording: what the
// camcorder's tape holds of the project, and what the project keeps of its own while it plays.
#include "output/ZRLiveOutput.h"

#include "platform/ieee1394/ZRIeee1394Backend.h"
#include "platform/ieee1394/ZRSimulatedCamcorder.h"
#include "tests/output/LiveCamcorder.h"
#include "tests/output/RenderFixture.h"
#include "tests/support/DVFrameShape.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class LiveProjectTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        livecam::camcorder();
        camcorder = zrieee1394::registerSimulatedCamcorder();
    }

    /// A PAL project of `frames` frames of colours, shown in `shape`, its sound 44.1 kHz.
    void makeShapedProject(int frames, int shapeWidth, int shapeHeight) {
        makeProject(0, 1, 25.0, 720, 576);
        timeline->setIntTripleSetting("Audio Settings", 44100, 16, 2);
        ASSERT_TRUE(timeline->setIntPairSetting("Video Aspect Ratio", shapeWidth, shapeHeight));
        for (int i = 0; i < frames; i += 5) {
            const QByteArray colour = QStringLiteral("RGB(%1,90,40)").arg(i * 10).toLatin1();
            IZRObject* clip =
                timeline->createObject("Solid Color", colour.constData(), nullptr, nullptr);
            const ZRPos length(0, 0, 0, 5, 25.0);
            clip->duration()->assign(&length);
            clip->markOut()->assign(&length);
            ZRPos start(0, 0, 0, i, 25.0);
            timeline->insertObject(1, &start, clip);
        }
    }

    std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> camcorder;
};

} // namespace

// Every frame the camcorder records of a project says the project's shape: a 16:9 project's
// tape is 16:9 from its first frame to the still the play leaves, a 4:3 project's 4:3. While
// the play mixes its sound as DV carries it (48 kHz), the project's own format is its own: a
// save in the middle of the play writes 44.1 kHz, and the format is the same afterwards.
TEST_F(LiveProjectTest, TheTapeSaysTheProjectsShapeAndThePlayLeavesItsSoundFormat) {
    for (const bool wide : {true, false}) {
        const std::string shape = wide ? "16:9" : "4:3";
        SCOPED_TRACE(shape);
        makeShapedProject(20, wide ? 16 : 4, wide ? 9 : 3);
        ZRLiveOutput live(timeline.get());
        ASSERT_TRUE(live.open(livecam::deviceNameOf(camcorder->guid()), 144000));
        live.sendCommand(ZRLiveOutput::kStopCode);
        camcorder->setPosition(0);
        live.sendCommand(ZRLiveOutput::kRecordingState);
        const size_t before = camcorder->recorded().size();

        const QString project = path("during.zrs");
        QFile::remove(project);
        int mixRate = 0;
        QTimer saver;
        QObject::connect(&saver, &QTimer::timeout, [&] {
            if (!appState().exportRunning.load() || QFile::exists(project)) return;
            int bits = 0, channels = 0;
            timeline->getIntTripleSetting("Output Audio Settings", &mixRate, &bits, &channels);
            EXPECT_TRUE(timeline->saveProject(QFile::encodeName(project).constData()));
        });
        saver.start(0);
        ZRSBPSlider slider(nullptr);
        live.playRange(&slider, false);
        saver.stop();
        live.sendCommand(ZRLiveOutput::kStopCode);

        const auto recorded = camcorder->recorded();
        ASSERT_GE(recorded.size(), before + 20);
        for (size_t i = before; i < recorded.size(); ++i)
            EXPECT_EQ(testsupport::dvFrameShape(recorded[i]), shape) << "tape frame " << i;

        EXPECT_EQ(mixRate, 48000);
        QFile saved(project);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("zrSetSetting( \"Audio Settings\", 44100, 16, 2 );"));
        int rate = 0, bits = 0, channels = 0;
        timeline->getIntTripleSetting("Audio Settings", &rate, &bits, &channels);
        EXPECT_EQ(rate, 44100);
        timeline->getIntTripleSetting("Output Audio Settings", &rate, &bits, &channels);
        EXPECT_EQ(rate, 44100);
    }
}
