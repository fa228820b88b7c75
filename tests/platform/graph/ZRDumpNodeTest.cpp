/*
 * Checks the dump node, which writes every packet it receives to a file, and a capture chain that
 * feeds it and a preview from a DV source. Each test builds a ZRGraph, adds nodes it owns through
 * unique_ptr while keeping raw pointers to query them afterwards, connects pins, then sets the
 * graph Running, waits for the completion event and sets it Stopped. Files are read only after the
 * stop returns. The tests compare the written bytes, the chosen file name and the renderer's
 * counters and picture with values worked out from the input.
 */
#include "platform/graph/ZRDumpNode.h"
#include "platform/graph/ZRDecoderNode.h"
#include "platform/graph/ZRGraph.h"
#include "platform/graph/ZRRendererNodes.h"
#include "platform/graph/ZRSourceNodes.h"
#include "platform/graph/ZRTeeNodes.h"
#include "platform/playback/ZRVideoSurface.h"
#include "tests/platform/graph/GraphTestNodes.h"
#include "tests/support/GuiApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using graphtest::PatternSource;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file fails any comparison
// with non-empty expected bytes.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits up to timeoutMs for the graph's next event and returns its code, or 0 when none arrives,
// so an expected event that never comes fails the check instead of hanging; both event parameters
// are discarded.
int takeEvent(ZRGraph& graph, int timeoutMs) {
    int code = 0;
    intptr_t p1, p2;
    return graph.getEvent(&code, &p1, &p2, timeoutMs) ? code : 0;
}

} // namespace

TEST(Dump, WritesTheStreamUnchangedAndClosesAtStop) {
    QTemporaryDir dir;
    // Deeper than 260 characters: the path is used whole, never shortened.
    QString folder = dir.path();
    // Each pass adds 25 characters, so the loop ends with the path just past 300 characters, and
    // mkpath then creates every level of it.
    while (folder.size() < 300)
        folder += "/a-rather-long-folder-name";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/capture.dv";

    ZRGraph graph;
    auto source = std::make_unique<PatternSource>(30);
    auto dump = std::make_unique<ZRDumpNode>();
    PatternSource* src = source.get();
    ZRDumpNode* d = dump.get();
    // An empty name is refused with InvalidArg; the real name set next is the one the run uses.
    EXPECT_EQ(d->setFileName(""), kZRGraphInvalidArg);
    ASSERT_EQ(d->setFileName(path.toStdString()), kZRGraphOk);
    graph.addNode(std::move(source), "source");
    graph.addNode(std::move(dump), "Dump");
    graph.connect(src->outputPin(0), d->inputPin(0));
    // PatternSource sends its 30 packets and the graph then posts completion, which the test waits
    // up to ten seconds for.
    ASSERT_EQ(graph.setState(ZRGraphState::Running), kZRGraphOk);
    EXPECT_EQ(takeEvent(graph, 10000), kZREventComplete);
    ASSERT_EQ(graph.setState(ZRGraphState::Stopped), kZRGraphOk);

    QByteArray expected;
    // Packet n is sizeOf(n) bytes that all equal n, so the file must be those runs joined in
    // order: nothing added, dropped or reordered.
    for (int n = 0; n < 30; ++n)
        expected += QByteArray(int(PatternSource::sizeOf(n)), char(n));
    EXPECT_EQ(readAll(path), expected);
    // written() counts bytes, so it must equal the length of the whole expected stream.
    EXPECT_EQ(d->written(), expected.size());
}

TEST(Dump, AFailedWriteIsAnErrorAbortAndAMissingFolderRefusesToStart) {
    ZRGraph graph;
    auto source = std::make_unique<PatternSource>(10);
    auto dump = std::make_unique<ZRDumpNode>();
    PatternSource* src = source.get();
    ZRDumpNode* d = dump.get();
    graph.addNode(std::move(source), "source");
    graph.addNode(std::move(dump), "Dump");
    graph.connect(src->outputPin(0), d->inputPin(0));

    // The name itself is accepted here; the missing folder shows only when the file is opened at
    // start, so Running fails and the graph stays Stopped.
    d->setFileName("/nonexistent-folder/capture.mpg");
    EXPECT_EQ(graph.setState(ZRGraphState::Running), kZRGraphFail);
    EXPECT_EQ(graph.state(), ZRGraphState::Stopped);

    // The missing-folder half has already been checked when this skips. /dev/full opens but fails
    // every write, so starting succeeds, the first write raises ErrorAbort, and stopping
    // afterwards still returns Ok.
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    d->setFileName("/dev/full");
    ASSERT_EQ(graph.setState(ZRGraphState::Running), kZRGraphOk);
    EXPECT_EQ(takeEvent(graph, 10000), kZREventErrorAbort);
    EXPECT_EQ(graph.setState(ZRGraphState::Stopped), kZRGraphOk);
}

// A DV camera's stream through a Smart Tee: every frame into "Dump", the latest ones decoded
// and shown.
TEST(CaptureChain, DVThroughASmartTeeIntoDumpAndThePreview) {
    // Sets up the GUI application before any renderer node is made.
    testsupport::guiApplication();
    QTemporaryDir dir;
    const std::string dvPath = dir.filePath("five.dv").toStdString();
    // Writes a raw DV file of five frames for the source to read.
    ASSERT_TRUE(graphtest::writeRawDV(dvPath, 5));

    ZRGraph graph;
    // Asks for 12 frames from a five-frame file, so the source goes around it: 5 + 5 + 2 frames.
    auto source = std::make_unique<ZRDVFileSourceNode>(dvPath, 12);
    ASSERT_TRUE(source->isValid());
    EXPECT_TRUE(source->isPal());
    auto tee = std::make_unique<ZRSmartTeeNode>();
    auto dump = std::make_unique<ZRDumpNode>();
    auto decoder = std::make_unique<ZRDecoderNode>("DV Video Decoder", AV_CODEC_ID_DVVIDEO,
                                                   ZRMediaType{"", "dvvideo"});
    auto renderer = std::make_unique<ZRVideoRendererNode>();
    ZRDVFileSourceNode* src = source.get();
    ZRSmartTeeNode* t = tee.get();
    ZRDumpNode* d = dump.get();
    ZRDecoderNode* dec = decoder.get();
    ZRVideoRendererNode* r = renderer.get();
    d->setFileName(dir.filePath("out.dv").toStdString());
    graph.addNode(std::move(source), "Capture Device");
    graph.addNode(std::move(tee), "SmartTee iavs");
    graph.addNode(std::move(dump), "Dump");
    graph.addNode(std::move(decoder), "DV Video Dec");
    graph.addNode(std::move(renderer), "Video Renderer");
    ASSERT_EQ(graph.connect(src->outputPin(0), t->inputPin(0)), kZRGraphOk);
    // Every frame from the capture pin goes to the dump; the preview pin feeds the decoder and
    // renderer.
    ASSERT_EQ(graph.connect(t->capturePin(), d->inputPin(0)), kZRGraphOk);
    ASSERT_EQ(graph.connect(t->previewPin(), dec->inputPin(0)), kZRGraphOk);
    ASSERT_EQ(graph.connect(dec->outputPin(0), r->inputPin(0)), kZRGraphOk);

    ZRGraphState state;
    ASSERT_EQ(graph.setState(ZRGraphState::Paused), kZRGraphOk);
    // With a timeout of 0 the paused graph reports an intermediate state, because the renderer has
    // no picture yet.
    EXPECT_EQ(graph.getState(0, &state), kZRGraphStateIntermediate); // no picture yet
    ASSERT_EQ(graph.setState(ZRGraphState::Running), kZRGraphOk);
    EXPECT_EQ(takeEvent(graph, 10000), kZREventComplete);
    ASSERT_EQ(graph.setState(ZRGraphState::Stopped), kZRGraphOk);

    const QByteArray once = readAll(QString::fromStdString(dvPath));
    // 12 frames = two whole passes plus the first two frames, each frame taking 144000 bytes, so
    // the dump holds the file twice and then its first 288000 bytes.
    EXPECT_EQ(readAll(dir.filePath("out.dv")), once + once + once.left(2 * 144000));
    EXPECT_GT(r->shown(), 0);
    int w = 0, h = 0;
    r->videoSize(&w, &h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 576);
    // Each of the 12 frames ends up shown, dropped by the renderer or dropped at the tee's preview
    // pin at most once, so the three counts together cannot pass 12.
    EXPECT_LE(r->shown() + r->dropped() + t->previewDropped(), 12);
}

// The monitor shows a DV picture in the shape its frames are flagged with: 16:9 from the tape
// stands letterboxed in a 4:3 monitor (it used to fill it), 4:3 fills it.
TEST(CaptureChain, DVIsShownInTheShapeItsFramesAreFlaggedWith) {
    testsupport::guiApplication();
    QTemporaryDir dir;
    struct Case {
        const char* aspect;
        int rows; ///< the picture's rows in a 400 x 300 monitor
    };
    // A 16:9 picture in a 400-wide monitor is 400 * 9 / 16 = 225 rows high and letterboxed; 4:3
    // takes all 300 rows.
    for (const Case& c : {Case{"16:9", 225}, Case{"4:3", 300}}) {
        SCOPED_TRACE(c.aspect);
        const QString path = dir.filePath(QStringLiteral("tape.dv"));
        // Makes a 0.2 s 720x480 tape of one colour with the given aspect flag; the path is quoted
        // for the shell, and system() must return 0.
        const std::string command =
            std::string("ffmpeg -nostdin -hide_banner -loglevel quiet -y -f lavfi -i "
                        "color=c=0xd0a040:s=720x480:r=30000/1001:d=0.2 -aspect ") +
            c.aspect + " -c:v dvvideo -pix_fmt yuv411p -f dv '" + path.toStdString() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "ffmpeg could not make the tape";

        QWidget monitor;
        monitor.resize(400, 300);
        monitor.show();
        ZRGraph graph;
        auto source = std::make_unique<ZRDVFileSourceNode>(path.toStdString(), 4);
        ASSERT_TRUE(source->isValid());
        auto decoder = std::make_unique<ZRDecoderNode>("DV Video Decoder", AV_CODEC_ID_DVVIDEO,
                                                       ZRMediaType{"", "dvvideo"});
        auto renderer = std::make_unique<ZRVideoRendererNode>();
        ZRDVFileSourceNode* src = source.get();
        ZRDecoderNode* dec = decoder.get();
        ZRVideoRendererNode* r = renderer.get();
        graph.addNode(std::move(source), "Capture Device");
        graph.addNode(std::move(decoder), "DV Video Dec");
        graph.addNode(std::move(renderer), "Video Renderer");
        ASSERT_EQ(graph.connect(src->outputPin(0), dec->inputPin(0)), kZRGraphOk);
        ASSERT_EQ(graph.connect(dec->outputPin(0), r->inputPin(0)), kZRGraphOk);
        // The renderer draws into the monitor widget over its whole 400 x 300 area.
        r->setOwner(&monitor);
        r->setWindowPosition(0, 0, 400, 300);
        r->setVisible(true);
        ASSERT_EQ(graph.setState(ZRGraphState::Running), kZRGraphOk);
        EXPECT_EQ(takeEvent(graph, 10000), kZREventComplete);
        ASSERT_EQ(graph.setState(ZRGraphState::Stopped), kZRGraphOk);
        ASSERT_GT(r->shown(), 0);

        // Counts the rows whose pixel in the centre column has red above 100; the fill's red is
        // above that, so the count is the picture's height, within 2 rows.
        const QImage shown = r->surface()->grab().toImage();
        ASSERT_EQ(shown.height(), 300);
        int rows = 0;
        for (int y = 0; y < shown.height(); ++y)
            rows += qRed(shown.pixel(200, y)) > 100 ? 1 : 0;
        EXPECT_NEAR(rows, c.rows, 2);
        // The centre row is inside the picture for both shapes.
        EXPECT_EQ(qRed(shown.pixel(200, 150)) > 100, true);
    }
}

// A file of the user's under the name stays: the dump takes a free name. A run that receives
// nothing leaves no file.
TEST(Dump, NeverWritesOverAFileAndLeavesNoneForNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("capture0001.mpg");
    {
        // A file of the user's already takes the name, holding the four bytes "mine".
        QFile mine(path);
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    // Two runs with the same name: one with five packets, one with none.
    for (int packets : {5, 0}) {
        SCOPED_TRACE(packets);
        ZRGraph graph;
        auto source = std::make_unique<PatternSource>(packets);
        auto dump = std::make_unique<ZRDumpNode>();
        PatternSource* src = source.get();
        ZRDumpNode* d = dump.get();
        ASSERT_EQ(d->setFileName(path.toStdString()), kZRGraphOk);
        graph.addNode(std::move(source), "source");
        graph.addNode(std::move(dump), "Dump");
        graph.connect(src->outputPin(0), d->inputPin(0));
        ASSERT_EQ(graph.setState(ZRGraphState::Running), kZRGraphOk);
        // Only the run that has packets waits for completion before stopping.
        if (packets > 0) {
            EXPECT_EQ(takeEvent(graph, 10000), kZREventComplete);
        }
        ASSERT_EQ(graph.setState(ZRGraphState::Stopped), kZRGraphOk);
        if (packets > 0) {
            // The taken name gets " (2)" put before its extension.
            EXPECT_EQ(d->writtenPath(), dir.filePath("capture0001 (2).mpg").toStdString());
            EXPECT_EQ(readAll(dir.filePath("capture0001 (2).mpg")).size(), d->written());
        } else {
            // A run that received nothing reports no path written.
            EXPECT_EQ(d->writtenPath(), "");
        }
    }
    // The user's file is unchanged, and only two files exist, so the empty run made none.
    // entryList sorts by name, and the space sorts before '.', so the " (2)" name comes first.
    EXPECT_EQ(readAll(path), QByteArray("mine"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"capture0001 (2).mpg", "capture0001.mpg"}));
}
