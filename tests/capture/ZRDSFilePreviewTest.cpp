/*
 * Drives the file preview window through opening, playing, looping, seeking, pausing, range
 * changes, exec, keys and clicks, and the end of a still picture. Sound goes to a null output run
 * by a manual clock, so media time moves only when a test advances it. Each test gets a fresh
 * window in SetUp that has already opened a clip, which is written once for the whole suite into a
 * temporary folder. The tests watch the positionChanged and previewStopped signals through spies.
 * A QPointer turning null shows that the window has deleted itself. Segment lists and rotated or
 * flagged clips are made with ffmpeg and checked by the pixels the video surface shows.
 */
#include "capture/ZRDSFilePreview.h"
#include "editor/ZRAppState.h"
#include "platform/playback/ZRNullOutput.h"
#include "platform/playback/ZRPreviewOutput.h"
#include "platform/playback/ZRVideoSurface.h"
#include "platform/segments/ZRSegmentList.h"
#include "tests/platform/playback/TestClip.h"
#include "tests/support/DisplayMatrixClip.h"
#include "tests/support/GuiApplication.h"

#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class FilePreview : public ::testing::Test {
protected:
    // Runs once per suite, so every test opens the same clip file; deleting the folder in
    // TearDownTestSuite removes the clip with it.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        ASSERT_TRUE(writeTestClip(dir->filePath("clip.avi")));
    }
    static void TearDownTestSuite() { delete dir; }

    void SetUp() override {
        // A QApplication must exist before any QWidget is made, so this comes first.
        testsupport::guiApplication();
        // Sound is heard as the test's clock moves.
        zrSetPreviewOutputFactory([this] { return std::make_unique<ZRNullOutput>(&clock); });
        // Made without a parent, so it is a top-level window that the tests reach only through the
        // QPointer.
        preview = new ZRDSFilePreview(nullptr, "DirectShow File Preview");
        preview->resize(64, 48);
        // An ASSERT here ends the test before its body runs if the shared clip cannot be opened.
        ASSERT_TRUE(preview->openFile(dir->filePath("clip.avi")));
    }
    void TearDown() override {
        // Deleting through data() is a no-op when the window has already closed and deleted
        // itself.
        delete preview.data();
        // Cleared only after the window is gone, so no later output is bound to this fixture's
        // clock, which dies with the fixture.
        zrSetPreviewOutputFactory({});
    }

    /// Moves the clock in small steps (events delivered) until `done`; false after 10 s.
    bool runUntil(const std::function<bool()>& done) {
        // The deadline is wall-clock time, not media time: a hung preview fails the wait instead
        // of blocking the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // 200000 is 20 ms in the units these tests use (5000000 is 0.5 s), so reaching the 2 s
            // end of the clip takes about 100 steps.
            clock.advance(200000);
            // Delivers queued events and signal emissions between steps, so the spies and the
            // QPointer see what the preview did.
            QCoreApplication::processEvents();
            // Gives threads outside the event loop a moment to act on the new clock time.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static qint64 lastPosition(const QSignalSpy& spy) {
        // Returns -1 when no position was reported yet; a "< x" wait would then pass at once, so
        // such waits follow a ">=" wait that guarantees a report.
        return spy.isEmpty() ? -1 : spy.last().at(0).toLongLong();
    }

    // Shared by all tests and owned by the suite setup, unlike the clock and window, which are per
    // test.
    static QTemporaryDir* dir;
    ZRManualClock clock;
    // Becomes null when the window is destroyed, including when it deletes itself on closing.
    QPointer<ZRDSFilePreview> preview;
};

QTemporaryDir* FilePreview::dir = nullptr;

TEST_F(FilePreview, OpensOnlyFilesThatPlay) {
    // 20000000 is the clip's 2 s length.
    EXPECT_EQ(preview->duration(), 20000000);
    // The value an opened window reports before it is shown or played.
    EXPECT_EQ(preview->state(), 3);
    ZRDSFilePreview other;
    // A window that has opened nothing reports no length.
    EXPECT_EQ(other.duration(), 0);
    EXPECT_FALSE(other.openFile(dir->filePath("missing.avi")));
    // A failed open leaves a different state from the one a successful open gives.
    EXPECT_EQ(other.state(), 2);
}

TEST_F(FilePreview, PlaysToTheEndThenStopsAndCloses) {
    QSignalSpy stopped(preview.data(), &ZRDSFilePreview::previewStopped);
    QSignalSpy positions(preview.data(), &ZRDSFilePreview::positionChanged);
    // Showing alone starts playback, as the state check that follows confirms.
    preview->show();
    EXPECT_EQ(preview->state(), 0);
    // The window closes itself once the clock carries playback past the end.
    ASSERT_TRUE(runUntil([&] { return preview.isNull(); }));
    EXPECT_EQ(stopped.count(), 1);
    ASSERT_FALSE(positions.isEmpty());
    // The second argument of the last report equals the 2 s length.
    EXPECT_EQ(positions.last().at(1).toLongLong(), 20000000);
}

TEST_F(FilePreview, LoopGoesOnFromTheStartUntilStopped) {
    QSignalSpy stopped(preview.data(), &ZRDSFilePreview::previewStopped);
    QSignalSpy positions(preview.data(), &ZRDSFilePreview::positionChanged);
    preview->setLoop(true);
    preview->play();
    ASSERT_TRUE(runUntil([&] { return lastPosition(positions) >= 15000000; }));
    // The clock only moves forward, so a report below 1 s after one past 1.5 s can only come from
    // the loop turning back to the start.
    ASSERT_TRUE(runUntil([&] { return lastPosition(positions) < 10000000; }));
    EXPECT_FALSE(preview.isNull());
    EXPECT_EQ(preview->state(), 0);
    // Turning the loop emits no stop.
    EXPECT_EQ(stopped.count(), 0);

    preview->stop_and_close();
    // qWaitFor spins the event loop, which lets the close and the deletion happen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isNull(); }));
    EXPECT_EQ(stopped.count(), 1);
}

TEST_F(FilePreview, SeekMovesThePlayingPosition) {
    QSignalSpy positions(preview.data(), &ZRDSFilePreview::positionChanged);
    preview->play();
    // No clock step happens between play and seek, so the first report must be the seek target.
    preview->seek(15000000);
    // The clock stands still: the position is the seek's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !positions.isEmpty(); }));
    EXPECT_EQ(lastPosition(positions), 15000000);
    // Pausing holds it.
    preview->pause();
    EXPECT_EQ(preview->state(), 1);
    positions.clear();
    // Moves media time by a full second while paused.
    clock.advance(10000000);
    // Two reports are needed so that the first and the last can be compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions.count() >= 2; }));
    EXPECT_EQ(positions.first().at(0), positions.last().at(0));
}

TEST_F(FilePreview, RangeChangesOnlyWhilePlayingOrPaused) {
    preview->setLoop(true);
    preview->setStopPosition(5000000, nullptr); // opened, not playing: ignored
    QSignalSpy positions(preview.data(), &ZRDSFilePreview::positionChanged);
    preview->play();
    // Waits until playback is well past 0.5 s, so the narrowed range has to pull the position
    // back.
    ASSERT_TRUE(runUntil([&] { return lastPosition(positions) >= 15000000; }));
    // Now the range applies: the loop turns at 0.5 s.
    preview->setStopPosition(5000000, nullptr);
    positions.clear();
    // Ten reports after the change, each of which must lie within the new 0.5 s end.
    ASSERT_TRUE(runUntil([&] { return positions.count() >= 10; }));
    for (const auto& p : positions)
        EXPECT_LE(p.at(0).toLongLong(), 5000000);
}

/// Keeps the status bar's messages.
class MessageHub : public ZRAppState::Hub {
public:
    IZRObject* currentObject() override { return nullptr; }
    IZRPos* currentPosition() override { return nullptr; }
    // Keeps every status-bar text so the click test can check that none was shown.
    void message(const QString& text, int) override { messages << text; }
    void setMenuItemEnabled(int, bool) override {}
    void setMenuItemChecked(int, bool) override {}
    QStringList messages;
};

TEST_F(FilePreview, ExecRunsUntilDoneAndRefusesASecondCall) {
    int nested = 0;
    // A zero-delay timer fires only once the event loop inside exec runs, so the nested exec and
    // done(7) happen during the outer call.
    QTimer::singleShot(0, [&] {
        nested = preview->exec();
        preview->done(7);
    });
    // The outer loop returns the code passed to done, while the nested call returned -1 without
    // running.
    EXPECT_EQ(preview->exec(), 7);
    EXPECT_EQ(nested, -1);
    // indexOfSlot returns -1 for a name that is not a slot, so this checks that exec is invocable
    // as a slot.
    EXPECT_GE(ZRDSFilePreview::staticMetaObject.indexOfSlot("exec()"), 0);
    // The destructive-close flag it had: gone once the loop returns.
    EXPECT_TRUE(preview.isNull());
}

TEST_F(FilePreview, ExecEndsWhenTheWindowClosesItself) {
    // Queued before exec, so the window closes itself from inside exec's loop while playing.
    QTimer::singleShot(0, [&] { preview->stop_and_close(); });
    preview->play();
    // A window that closes itself ends exec with 0.
    EXPECT_EQ(preview->exec(), 0);
    EXPECT_TRUE(preview.isNull());
}

TEST_F(FilePreview, KeysPressedInAnotherWindowReachIt) {
    QWidget other;
    other.resize(50, 50);
    other.show();
    preview->show();
    ASSERT_EQ(preview->state(), 0);
    // The key goes to the other window; the preview's state still flips from playing to paused,
    // and the second click flips it back.
    QTest::keyClick(&other, Qt::Key_Space);
    EXPECT_EQ(preview->state(), 1);
    QTest::keyClick(&other, Qt::Key_Space);
    EXPECT_EQ(preview->state(), 0);
}

TEST_F(FilePreview, AClickOutsideStopsAndClosesIt) {
    MessageHub hub;
    // Any status message now lands in hub; it is reset at the end because hub is a local that
    // would dangle.
    appState().hub = &hub;
    QSignalSpy stopped(preview.data(), &ZRDSFilePreview::previewStopped);
    preview->setGeometry(100, 100, 64, 48);
    preview->show();
    QWidget other;
    // Placed apart from the preview's geometry, so a click in it is outside the preview.
    other.setGeometry(400, 300, 80, 60);
    other.show();
    // Clicks sent before the window is exposed could miss it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.data()));

    // A click inside the window leaves it open.
    QTest::mouseClick(preview.data(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(preview.isNull());

    QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isNull(); }));
    EXPECT_EQ(stopped.count(), 1);
    // Where the mouse was pressed is traced to the log, not shown in the status bar.
    EXPECT_TRUE(hub.messages.isEmpty()) << hub.messages.join('|').toStdString();
    appState().hub = nullptr;
}

TEST_F(FilePreview, AnInvertedRangeWithLoopOnChangesNothing) {
    QSignalSpy positions(preview.data(), &ZRDSFilePreview::positionChanged);
    preview->setLoop(true);
    preview->play();
    // Start at 1.2 s while looping.
    preview->setStartPosition(12000000, nullptr);
    preview->setStopPosition(8000000, nullptr);  // before the start: refused
    preview->setStopPosition(12000000, nullptr); // at the start: refused
    // A NaN start is refused as well, as the wait below shows by reaching 1.9 s.
    preview->setStartPosition(std::nan(""), nullptr);
    // The range stays 1.2 s to the end: the position gets past 1.9 s, never stuck at the start.
    ASSERT_TRUE(runUntil([&] { return lastPosition(positions) >= 19000000; }));
    EXPECT_FALSE(preview.isNull());
    preview->setStopPosition(15000000, nullptr); // after the start: taken
    positions.clear();
    // Twenty reports after the valid stop, each of which must lie within 1.5 s.
    ASSERT_TRUE(runUntil([&] { return positions.count() >= 20; }));
    for (const auto& p : positions)
        EXPECT_LE(p.at(0).toLongLong(), 15000000);
}

// A still plays its first second of the five it is given and then stays shown, ended, until
// the user closes it: it used to close within a second, before it could be looked at.
TEST_F(FilePreview, AStillPicturePlaysOneSecondAndStaysUntilClosed) {
    const QString png = dir->filePath("still.png");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(png));
    // The same checks run twice, once for each way of closing.
    for (const char* closedBy : {"Escape", "play switched off"}) {
        SCOPED_TRACE(closedBy);
        // The first pass's close deleted the window, so the second pass needs a new one.
        if (preview.isNull()) {
            preview = new ZRDSFilePreview(nullptr, "DirectShow File Preview");
            preview->resize(64, 48);
        }
        ASSERT_TRUE(preview->openFile(png));
        QSignalSpy stopped(preview.data(), &ZRDSFilePreview::previewStopped);
        // Measured on the test clock, not the wall clock.
        const ZRMediaTime start = clock.now();
        preview->show();
        ASSERT_TRUE(runUntil([&] { return preview->state() == 4; }));
        // Between 1 s and 3 s of media time passed before the ended state.
        EXPECT_GE(clock.now() - start, 10000000);
        EXPECT_LT(clock.now() - start, 30000000);
        // Ten seconds on it is still there, its picture shown.
        const ZRMediaTime ended = clock.now();
        // 100000000 is 10 s of media time; the wait also stops early if the window closes, which
        // the next line then fails.
        ASSERT_TRUE(runUntil([&] { return preview.isNull() || clock.now() - ended > 100000000; }));
        ASSERT_FALSE(preview.isNull());
        EXPECT_EQ(stopped.count(), 0);
        EXPECT_EQ(preview->state(), 4);
        auto* surface = preview->findChild<ZRVideoSurface*>();
        ASSERT_NE(surface, nullptr);
        EXPECT_TRUE(surface->isVisible());
        const QImage shown = surface->currentFrame();
        ASSERT_FALSE(shown.isNull());
        // The centre pixel must carry the fill colour saved to the PNG.
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::darkCyan));

        // closedBy is a const char*, so it is compared as a std::string; == on two pointers would
        // compare addresses, not text.
        if (closedBy == std::string("Escape"))
            QTest::keyClick(preview.data(), Qt::Key_Escape);
        else
            preview->stop_and_close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isNull(); }));
        EXPECT_EQ(stopped.count(), 1);
    }
}

/// A one-second capture as a list of two segments, made by ffmpeg; empty when that failed. DV
/// segments are files of their own; an MPEG recording is cut in two at a pack boundary, as the
/// multi-file writer cuts it.
QString segmentList(const QString& folder, bool dv) {
    // Runs ffmpeg through the shell with a gray picture at 25 frames per second and a 440 Hz tone
    // for the given length; only an exit status of 0 counts as success.
    const auto make = [&](const QString& path, double seconds) {
        // DV is made as 720 x 576 in AVI with PCM sound, MPEG as 352 x 288 MPEG-2 in a VOB stream
        // with MP2 sound.
        const std::string codecs =
            dv ? "-s 720x576 -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -f avi"
               : "-s 352x288 -c:v mpeg2video -c:a mp2 -f vob";
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel quiet -y -f lavfi -i color=c=gray:r=25:d=" +
            std::to_string(seconds) +
            " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
            std::to_string(seconds) + " -ac 2 " + codecs + " '" + path.toStdString() + "'";
        return std::system(command.c_str()) == 0;
    };
    std::vector<std::string> paths;
    if (dv) {
        // Two half-second DV files together give the one second.
        for (int i = 0; i < 2; ++i) {
            const QString path = folder + QStringLiteral("/seg%1.avi").arg(i);
            if (!make(path, 0.5)) return {};
            paths.push_back(path.toStdString());
        }
    } else {
        const QString whole = folder + "/whole.mpg";
        if (!make(whole, 1.0)) return {};
        QFile in(whole);
        if (!in.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = in.readAll();
        // Half the size rounded down to a multiple of 2048; for example, 300000 bytes gives 150000
        // / 2048 = 73 packs, so the cut is at 149504.
        const qsizetype cut = bytes.size() / 2 / 2048 * 2048;
        for (int i = 0; i < 2; ++i) {
            const QString path = folder + QStringLiteral("/seg%1.mpg").arg(i);
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) ||
                out.write(i == 0 ? bytes.left(cut) : bytes.mid(cut)) < 0)
                return {};
            paths.push_back(path.toStdString());
        }
    }
    const QString list = folder + (dv ? "/capture.ovl" : "/capture.mvl");
    const auto kind = dv ? segments::ZRSegmentList::Kind::DV : segments::ZRSegmentList::Kind::Mpeg;
    // A failed write gives an empty string, which the test reports as an ffmpeg failure.
    return segments::ZRSegmentList::writeFile(list.toStdString(), kind, paths) ? list : QString();
}

TEST_F(FilePreview, SegmentListsPlayAsOneFile) {
    // MPEG is run first, then DV, each into the same temporary folder.
    for (bool dv : {false, true}) {
        const QString list = segmentList(dir->path(), dv);
        ASSERT_FALSE(list.isEmpty()) << "ffmpeg could not make the segments";
        // The previous pass played to the end and the window deleted itself.
        if (preview.isNull()) {
            preview = new ZRDSFilePreview(nullptr, "DirectShow File Preview");
            preview->resize(64, 48);
        }
        ASSERT_TRUE(preview->openFile(list)) << list.toStdString();
        // Both segments' length (MPEG lengths are estimated from the bit rate).
        EXPECT_GT(preview->duration(), 6000000) << list.toStdString();
        EXPECT_LT(preview->duration(), 14000000);
        QSignalSpy stopped(preview.data(), &ZRDSFilePreview::previewStopped);
        preview->show();
        // Playing through both segments must end in a single stop and close.
        ASSERT_TRUE(runUntil([&] { return preview.isNull(); })) << list.toStdString();
        EXPECT_EQ(stopped.count(), 1);
    }
}

// A clip plays as its thumbnail and the edit preview show it: upright, whole, in its shape,
// with black bars in the 4:3 window (a portrait phone clip stands between bars; it used to play
// black, every picture refused for not having the stored size, or stretched over the window).
TEST_F(FilePreview, ClipsPlayUprightWholeAndInTheirShape) {
    using testsupport::Corner;
    const testsupport::DisplayMatrix rotate90 = testsupport::displayMatrix(0, -1, 1, 0);
    const testsupport::DisplayMatrix rotate180 = testsupport::displayMatrix(-1, 0, 0, -1);
    const testsupport::DisplayMatrix mirrored = testsupport::displayMatrix(-1, 0, 0, 1);
    // For each clip: its expected shape as width over height when shown, and the window corner
    // where its stored top-left corner appears.
    const struct {
        const char* name;
        std::string path;
        double shape;
        Corner corner;
    } cases[] = {
        {"1920 x 1080 turned to 1080 x 1920", testsupport::cornerClip(1920, 1080, &rotate90),
         9.0 / 16, Corner::BottomLeft},
        {"1080 x 1920", testsupport::cornerClip(1080, 1920), 9.0 / 16, Corner::TopLeft},
        {"540 x 1200", testsupport::cornerClip(540, 1200), 540.0 / 1200, Corner::TopLeft},
        {"1280 x 720 upside down", testsupport::cornerClip(1280, 720, &rotate180), 16.0 / 9,
         Corner::BottomRight},
        {"4096 x 2160 mirrored", testsupport::cornerClip(4096, 2160, &mirrored), 4096.0 / 2160,
         Corner::TopRight},
        {"720 x 576 flagged 16:9", testsupport::cornerClip(720, 576, nullptr, "-aspect 16:9"),
         16.0 / 9, Corner::TopLeft},
        {"720 x 576 flagged 4:3", testsupport::cornerClip(720, 576, nullptr, "-aspect 4:3"),
         4.0 / 3, Corner::TopLeft},
    };
    // A 4:3 window, so only shapes other than 4:3 leave bars.
    constexpr int kWidth = 320, kHeight = 240;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.empty()) << "ffmpeg could not make the fixture";
        // Only the first pass uses SetUp's window; each pass deletes its own at the end.
        if (preview.isNull()) preview = new ZRDSFilePreview(nullptr, "DirectShow File Preview");
        preview->resize(kWidth, kHeight);
        ASSERT_TRUE(preview->openFile(QString::fromStdString(c.path)));
        auto* surface = preview->findChild<ZRVideoSurface*>();
        ASSERT_NE(surface, nullptr);
        preview->show();
        // The first picture, the clock at the start: the clip (five frames) cannot run out
        // before a slow machine has decoded it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return surface->currentFrameTime() >= 0; }, 10000));
        const QImage shown = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), QSize(kWidth, kHeight));
        // Where the picture lies: the largest centred rectangle of its shape.
        QRect picture(0, 0, kWidth, kHeight);
        // Shapes within 1% of 4:3 fill the window. For example, 16:9 gives a height of round(320 /
        // 1.778) = 180 with its top at (240 - 180) / 2 = 30.
        if (c.shape > 4.0 / 3 * 1.01) {
            picture.setHeight(int(std::lround(kWidth / c.shape)));
            picture.moveTop((kHeight - picture.height()) / 2);
        } else if (c.shape < 4.0 / 3 / 1.01) {
            picture.setWidth(int(std::lround(kHeight * c.shape)));
            picture.moveLeft((kWidth - picture.width()) / 2);
        }
        // The surface's own layout must match the rectangle worked out here.
        EXPECT_EQ(ZRVideoSurface::pictureRect(QRect(0, 0, kWidth, kHeight), c.shape), picture);
        // Bars are sampled halfway into each bar, and only when a bar is at least two pixels wide.
        if (picture.left() > 1) {
            EXPECT_EQ(shown.pixel(picture.left() / 2, kHeight / 2), qRgb(0, 0, 0));
            EXPECT_EQ(shown.pixel(kWidth - 1 - picture.left() / 2, kHeight / 2), qRgb(0, 0, 0));
        }
        if (picture.top() > 1) {
            EXPECT_EQ(shown.pixel(kWidth / 2, picture.top() / 2), qRgb(0, 0, 0));
            EXPECT_EQ(shown.pixel(kWidth / 2, kHeight - 1 - picture.top() / 2), qRgb(0, 0, 0));
        }
        // Near each corner of the picture, an eighth of its side in: red where the stored top
        // left corner is shown, blue elsewhere.
        for (const bool right : {false, true}) {
            for (const bool bottom : {false, true}) {
                // An eighth of the side in; for a 320-wide picture at 0, that is x = 40 on the
                // left and 319 - 40 = 279 on the right.
                const int x = right ? picture.right() - picture.width() / 8
                                    : picture.left() + picture.width() / 8;
                const int y = bottom ? picture.bottom() - picture.height() / 8
                                     : picture.top() + picture.height() / 8;
                const QRgb value = shown.pixel(x, y);
                const Corner corner = bottom ? (right ? Corner::BottomRight : Corner::BottomLeft)
                                             : (right ? Corner::TopRight : Corner::TopLeft);
                if (corner == c.corner)
                    EXPECT_TRUE(qRed(value) > 180 && qBlue(value) < 80) << x << "," << y;
                else
                    EXPECT_TRUE(qBlue(value) > 180 && qRed(value) < 80) << x << "," << y;
            }
        }
        // Each clip opens in a fresh window, so nothing from the previous clip's layout carries
        // over.
        delete preview.data();
    }
}

} // namespace
