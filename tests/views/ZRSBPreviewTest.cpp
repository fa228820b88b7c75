#include "views/ZRSBPreview.h"
#include "capture/ZRDSFilePreview.h"
#include "classes/widgets/ZRSBText.h"
#include "classes/widgets/ZRTCWidget.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRPos.h"
#include "platform/playback/ZRNullOutput.h"
#include "platform/playback/ZRPlaybackPipeline.h"
#include "platform/playback/ZRPreviewOutput.h"
#include "platform/playback/ZRVideoSurface.h"
#include "tests/platform/playback/TestClip.h"
#include "tests/support/FrameFractionTable.h"
#include "tests/views/PlayToTheEnd.h"
#include "tests/views/ViewsFixture.h"
#include "views/ZRSBPSlider.h"
#include "views/ZRSBPreviewFrame.h"
#include "views/ZRSliderEvent.h"
#include "views/ZRTransportButtons.h"

#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace viewstest;

namespace {

constexpr ZRMediaTime kSecond = 10000000;

void mouse(QWidget* w, QEvent::Type type, QPoint at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void drag(QWidget* w, QPoint from, int dx) {
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, from + QPoint(dx, 0));
    mouse(w, QEvent::MouseButtonRelease, from + QPoint(dx, 0));
}

int pauseSetting(IZRTimeline* timeline) {
    int value = -1;
    timeline->settings()->getIntSetting("Pause Background Rendering", &value);
    return value;
}

/// A player in its frame, with the main window's slider, buttons and file player, wired as the
/// window wires them, over a project of five two-second counting clips (10 s), playing through
/// the null output on the test's clock.
class ZRSBPreviewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        zrSetPreviewOutputFactory([this] { return std::make_unique<ZRNullOutput>(&clock); });
        timeline->settings()->setIntPairSetting("Video Dimensions", 720, 576);
        editor = std::make_unique<ZRVeskEditor>();
        editor->setTimeline(timeline);
        ZRAppState& state = appState();
        state.editor = editor.get();
        state.sharedPos = factory()->createPos();

        root.resize(800, 500);
        frame = new ZRSBPreviewFrame(&root);
        preview = frame->preview();
        slider = new ZRSBPSlider(preloadedSkinSets("preview_panel"), &root);
        slider->move(0, 420);
        preview->setPositionSlider(slider);
        for (auto* b :
             {&skipBack, &frameBack, &playButton, &frameForward, &skipForward, &loopButton}) {
            *b = new QPushButton(&root);
            (*b)->setCheckable(true);
        }
        transport.attach({skipBack, frameBack, playButton, frameForward, skipForward, loopButton},
                         frame);
        preview->setFilePlayerFactory([](QWidget* parent) -> ZRFilePlayer* {
            return new ZRDSFilePreview(parent, "DirectShow File Preview");
        });
        frame->setTimeline(timeline);
        root.show();
    }

    void TearDown() override {
        delete frame.data();
        ZRAppState& state = appState();
        state.previewPlaying = false;
        state.editor = nullptr;
        if (state.sharedPos) factory()->destroyPos(state.sharedPos);
        state.sharedPos = nullptr;
        editor.reset();
        zrSetPreviewOutputFactory({});
        ViewsTest::TearDown();
    }

    void makeProject(int clips = 5) {
        for (int i = 0; i < clips; ++i)
            ASSERT_TRUE(editor->insertClip(clip(), i));
        ASSERT_EQ(int(editor->endPosition()->toFrames()), clips * 50);
    }

    /// Moves the clock in steps of 40 ms (events delivered) until `done`; false after 10 s.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            clock.advance(400000);
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    ZRPlaybackPipeline* pipeline() { return preview->graph()->pipeline(); }
    int current() { return int(preview->currentPosition()->toFrames()); }

    /// A new project at `rate` of one counting clip `frames` frames long (NTSC sources at 29.97).
    void makeClipProject(double rate, int frames) {
        editor->newProject();
        {
            // As the window changes the format: with the player's render passes held off.
            const std::lock_guard paint(*preview);
            timeline->settings()->setDoubleSetting("Framerate", rate);
        }
        const std::string name =
            std::string(rate == 25.0 ? "" : "ntsc ") + "frames" + std::to_string(frames) + ".avi";
        ASSERT_TRUE(editor->insertClip(clip(name), 0));
        ASSERT_EQ(zrFrameOf(editor->endPosition()), frames);
        preview->updateContents(nullptr);
    }

    ZRManualClock clock;
    std::unique_ptr<ZRVeskEditor> editor;
    QSBWidget root;
    QPointer<ZRSBPreviewFrame> frame;
    ZRSBPreview* preview = nullptr;
    ZRSBPSlider* slider = nullptr;
    ZRTransportButtons transport;
    QPushButton *skipBack = nullptr, *frameBack = nullptr, *playButton = nullptr,
                *frameForward = nullptr, *skipForward = nullptr, *loopButton = nullptr;
};

} // namespace

TEST_F(ZRSBPreviewTest, PlayWithAnEmptyProjectDoesNothing) {
    preview->play();
    EXPECT_EQ(preview->playState(), ZRSBPreview::Stopped);
    EXPECT_FALSE(appState().previewPlaying);
    EXPECT_FALSE(preview->graph()->hasGraph());
}

TEST_F(ZRSBPreviewTest, TransportTable) {
    makeProject();
    enum Cmd { Play, Pause, Stop };
    struct Row {
        const char* name;
        std::vector<Cmd> commands;
        int state;
    };
    const Row rows[] = {
        {"play", {Play}, ZRSBPreview::Playing},
        {"pause", {Play, Pause}, ZRSBPreview::Paused},
        {"play resumes", {Play, Pause, Play}, ZRSBPreview::Playing},
        {"pause resumes", {Play, Pause, Pause}, ZRSBPreview::Playing},
        {"stop", {Play, Stop}, ZRSBPreview::Stopped},
        {"stop while paused", {Play, Pause, Stop}, ZRSBPreview::Stopped},
        {"play twice", {Play, Play}, ZRSBPreview::Playing},
        {"stop while stopped", {Stop}, ZRSBPreview::Stopped},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (Cmd c : row.commands) {
            if (c == Play) preview->play();
            if (c == Pause) preview->pause();
            if (c == Stop) preview->stop();
        }
        const bool playing = row.state != ZRSBPreview::Stopped;
        EXPECT_EQ(preview->playState(), row.state);
        EXPECT_EQ(appState().previewPlaying.load(), playing);
        EXPECT_EQ(preview->pollTimer()->isActive(), playing);
        for (QWidget* b : {skipBack, frameBack, frameForward, skipForward})
            EXPECT_EQ(b->isEnabled(), !playing);
        if (playing) {
            ASSERT_NE(pipeline(), nullptr);
            EXPECT_EQ(pipeline()->state(), row.state == ZRSBPreview::Playing
                                               ? ZRPlaybackPipeline::Running
                                               : ZRPlaybackPipeline::Paused);
        }
        preview->stop();
        ASSERT_EQ(preview->playState(), ZRSBPreview::Stopped);
    }
    // The engine counts the renderer's pauses: each play held one and gave it back, so one more
    // hold and its release leave the renderer running. (The renderer is on only for this check:
    // it reads the timeline's end on its own thread.)
    IZRSettings* settings = timeline->settings();
    settings->setIntSetting("Enable Background Rendering", 1);
    settings->setIntSetting("Pause Background Rendering", 1);
    EXPECT_EQ(pauseSetting(timeline), 1);
    settings->setIntSetting("Pause Background Rendering", 0);
    EXPECT_EQ(pauseSetting(timeline), 0);
    settings->setIntSetting("Enable Background Rendering", 0);
}

TEST_F(ZRSBPreviewTest, StopByTheUserKeepsThePlacePlayingToTheEndGoesBackToTheStart) {
    makeProject();
    QSignalSpy states(preview, &ZRSBPreview::stateChanged);
    std::vector<int> emitted;
    QObject::connect(preview, &ZRSBPreview::atPosition, preview,
                     [&](IZRPos* p, QWidget*) { emitted.push_back(int(p->toFrames())); });

    preview->gotoPosition(pos(25), nullptr);
    preview->play();
    ASSERT_EQ(preview->playState(), ZRSBPreview::Playing);
    ASSERT_TRUE(runUntil([&] { return pipeline()->currentPosition() >= 14000000; }));
    preview->stop();
    const int stoppedAt = int((pipeline()->currentPosition() + 5000) / 10000);
    EXPECT_TRUE(preview->stoppedByUser());
    EXPECT_NEAR(appState().sharedPos->toMilliseconds(), stoppedAt, 40);
    EXPECT_GE(appState().sharedPos->toFrames(), 35);
    EXPECT_EQ(current(), int(appState().sharedPos->toFrames()));
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(states.count(), 1);

    // From near the end, playing runs out and comes back to the range start (0).
    preview->gotoPosition(pos(245), nullptr);
    preview->play();
    ASSERT_TRUE(runUntil([&] { return preview->playState() == ZRSBPreview::Stopped; }));
    EXPECT_FALSE(preview->stoppedByUser());
    EXPECT_EQ(appState().sharedPos->toFrames(), 0);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(emitted.back(), 0);
    EXPECT_FALSE(appState().previewPlaying);
    EXPECT_EQ(pauseSetting(timeline), 0);
    EXPECT_TRUE(skipForward->isEnabled());
}

TEST_F(ZRSBPreviewTest, LoopRestartsWithoutStoppingUntilStopped) {
    makeProject();
    QSignalSpy states(preview, &ZRSBPreview::stateChanged);
    preview->loop();
    preview->gotoPosition(pos(240), nullptr);
    preview->play();
    // The range is the whole edit: a restart lands before the place play started from.
    ASSERT_TRUE(runUntil([&] {
        return pipeline()->currentPosition() >= 9 * kSecond + 8000000 ||
               preview->playState() != ZRSBPreview::Playing;
    }));
    ASSERT_TRUE(runUntil([&] {
        return pipeline()->currentPosition() < kSecond ||
               preview->playState() != ZRSBPreview::Playing;
    }));
    EXPECT_EQ(preview->playState(), ZRSBPreview::Playing);
    EXPECT_EQ(states.count(), 0);
    EXPECT_TRUE(appState().previewPlaying);
    preview->stop();
    EXPECT_EQ(preview->playState(), ZRSBPreview::Stopped);
    EXPECT_EQ(states.count(), 1);
}

TEST_F(ZRSBPreviewTest, TheSliderMarksGiveTheRangePlayedFromTheCurrentPosition) {
    makeProject();
    slider->setTimeline(timeline);
    slider->setEnabled(true);
    slider->gotoPosition(0.5, nullptr);
    const int quarter = (slider->markOutRect().right() - slider->markInRect().left()) / 4;
    drag(slider, slider->markInRect().center(), quarter);
    drag(slider, slider->markOutRect().center(), -quarter);
    const double in = slider->markIn(), out = slider->markOut();
    ASSERT_GT(in, 0.15);
    ASSERT_GT(out, 0.15);

    // Close to the range's end, so that it plays out soon.
    preview->gotoPosition(pos(180), nullptr);
    preview->play();
    const double last = 249 * 40.0; // (end - 1 frame) in ms
    EXPECT_NEAR(preview->startPosition()->toMilliseconds(), int(last * in), 40);
    EXPECT_NEAR(preview->stopPosition()->toMilliseconds(), int(last * (1 - out)), 40);
    // The range's last frame plays whole: the pipeline stops just before the next one starts.
    EXPECT_EQ(pipeline()->stopPosition(),
              (zrFrameOf(preview->stopPosition()) + 1) * kSecond / 25 - 1);
    EXPECT_GE(pipeline()->currentPosition(), 72000000);

    // Played to its end, it goes back to the range start.
    ASSERT_TRUE(runUntil([&] { return preview->playState() == ZRSBPreview::Stopped; }));
    EXPECT_EQ(current(), int(preview->startPosition()->toFrames()));
}

// The play range's ends are whole frames of the edit: step k of the edit's last frame on
// either mark is frame k, at 29.97 (where a frame's time is not a whole millisecond) as at 25.
TEST_F(ZRSBPreviewTest, EveryStepOfTheMarksIsAFrameOfTheRange) {
    for (const framefractions::Range& range : framefractions::kRanges) {
        SCOPED_TRACE(framefractions::nameOf(range));
        makeClipProject(range.rate, range.frames);
        framefractions::expectEveryStep(range, [&](double fraction) {
            preview->slotMarkInChanged(fraction, slider);
            return zrFrameOf(preview->startPosition());
        });
        framefractions::expectEveryStep(range, [&](double fraction) {
            // The mark-out is counted back from the end.
            preview->slotMarkOutChanged(1.0 - fraction, slider);
            return zrFrameOf(preview->stopPosition());
        });
        if (HasFatalFailure()) return;
    }
}

// A play shows the frame it starts from and ends on the range's last frame, as a render of the
// same marks holds it, at 25 as at 29.97, and then goes back to the range's start.
TEST_F(ZRSBPreviewTest, APlayShowsItsFirstAndItsLastFrame) {
    struct Case {
        double rate;
        int frames;
        int from;
        int last; ///< the range's last frame, set by the mark-out (the edit's last without one)
    };
    const Case cases[] = {
        {25.0, 1251, 1244, 1250},
        {29.97, 1501, 1494, 1500},
        {29.97, 1529, 1494, 1500},
        {29.97, 2247, 2240, 2246},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.rate);
        makeClipProject(c.rate, c.frames);
        const double lastFrame = c.frames - 1;
        slider->setMarkIn(0.0);
        slider->setMarkOut(1.0 - c.last / lastFrame);
        IZRPos* from = factory()->createPos();
        zrSetFrame(from, c.from, c.rate);
        preview->gotoPosition(from, nullptr);
        factory()->destroyPos(from);

        const std::vector<int> shown = playtest::playToTheEnd(preview, clock);
        ASSERT_EQ(preview->playState(), ZRSBPreview::Stopped);
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.front(), c.from);
        EXPECT_EQ(shown.back(), c.last);
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_EQ(zrFrameOf(preview->stopPosition()), c.last);
        EXPECT_EQ(zrFrameOf(preview->currentPosition()), 0);
    }
}

// With the out mark moved left, a play started before the range's last frame, on it, a frame
// past it or far past it ends by itself and goes back to the range's start: after a play that
// ended by itself as after one the user stopped, at 25 as at 29.97.
TEST_F(ZRSBPreviewTest, EveryPlayEndsWhateverThePlayBefore) {
    struct Row {
        const char* name;
        int fromLast; ///< where the play starts, counted from the range's last frame
    };
    const Row rows[] = {{"before the range's end", -3},
                        {"on the range's last frame", 0},
                        {"a frame past it", 1},
                        {"far past it", 60}};
    for (const double rate : {25.0, 29.97}) {
        makeClipProject(rate, 250);
        slider->setMarkIn(0.0);
        slider->setMarkOut(0.3);
        const int last = int(std::lround(249 * 0.7));
        const auto playFrom = [&](int frame) {
            IZRPos* from = factory()->createPos();
            zrSetFrame(from, frame, rate);
            preview->gotoPosition(from, nullptr);
            factory()->destroyPos(from);
            preview->play();
        };
        for (const bool endedByItself : {true, false}) {
            for (const Row& row : rows) {
                SCOPED_TRACE(testing::Message()
                             << row.name << " after a play "
                             << (endedByItself ? "that ended by itself" : "the user stopped")
                             << ", at " << rate);
                playFrom(last - 5);
                ASSERT_EQ(preview->playState(), ZRSBPreview::Playing);
                if (endedByItself) {
                    ASSERT_TRUE(
                        runUntil([&] { return preview->playState() == ZRSBPreview::Stopped; }));
                } else {
                    int ticks = 0;
                    ASSERT_TRUE(runUntil([&] { return ++ticks > 2; }));
                    ASSERT_EQ(preview->playState(), ZRSBPreview::Playing);
                    preview->stop();
                }
                ASSERT_EQ(preview->playState(), ZRSBPreview::Stopped);

                playFrom(last + row.fromLast);
                EXPECT_EQ(zrFrameOf(preview->stopPosition()), last);
                EXPECT_TRUE(runUntil([&] { return preview->playState() == ZRSBPreview::Stopped; }));
                EXPECT_FALSE(preview->stoppedByUser());
                EXPECT_FALSE(appState().previewPlaying);
                EXPECT_EQ(current(), 0);
                EXPECT_TRUE(skipForward->isEnabled());
                if (preview->playState() != ZRSBPreview::Stopped) preview->stop();
            }
        }
    }
}

// A looped range that ends before it starts holds nothing to play: the play ends rather than
// restarting for ever.
TEST_F(ZRSBPreviewTest, ALoopOverARangeThatEndsBeforeItStartsEnds) {
    makeProject();
    preview->loop();
    ASSERT_TRUE(preview->loopEnabled());
    // Marks a page wrote crossed: the range runs from frame 199 back to frame 124.
    slider->setMarkIn(0.8);
    slider->setMarkOut(0.5);
    preview->gotoPosition(pos(150), nullptr);
    preview->play();
    ASSERT_GT(zrFrameOf(preview->startPosition()), zrFrameOf(preview->stopPosition()));
    EXPECT_TRUE(runUntil([&] { return preview->playState() == ZRSBPreview::Stopped; }));
    EXPECT_FALSE(appState().previewPlaying);
}

TEST_F(ZRSBPreviewTest, FrameStepsStayInsideTheEdit) {
    makeProject();
    struct Row {
        int from;
        bool forward;
        int to;
    };
    for (const Row& r : {Row{248, true, 249}, Row{249, true, 249}, Row{1, false, 0},
                         Row{0, false, 0}, Row{100, false, 99}}) {
        preview->gotoPosition(pos(r.from), nullptr);
        r.forward ? preview->framefwd() : preview->framerew();
        EXPECT_EQ(current(), r.to) << r.from << (r.forward ? " forward" : " back");
    }
}

TEST_F(ZRSBPreviewTest, SkipsFollowTheClipBoundaries) {
    // An A/B chain with two transitions: A on track 1 at 0..49, B on track 3 at 40..89, C on
    // track 1 at 80..129; the edit ends at 130.
    IZRObject* a = clip();
    IZRObject* b = clip();
    IZRObject* c = clip();
    timeline->insertObject(1, pos(0), a);
    timeline->insertObject(3, pos(40), b);
    timeline->insertObject(1, pos(80), c);
    std::vector<int> emitted;
    QObject::connect(preview, &ZRSBPreview::atPosition, preview,
                     [&](IZRPos* p, QWidget*) { emitted.push_back(int(p->toFrames())); });
    struct Row {
        int from;
        bool forward;
        int to;
    };
    const Row rows[] = {
        {10, true, 40},   // A alone: its end lies under B, which ends later: B's start
        {45, true, 50},   // A and B: the earlier end plus one
        {60, true, 80},   // B alone: its end lies under C, which ends later: C's start
        {85, true, 90},   // B and C: the earlier end plus one
        {100, true, 129}, // C alone: one past its end is the edit's end: one back
        {10, false, 0},   // A alone: its start
        {0, false, 0},    // at frame 0 nothing goes lower
        {45, false, 40},  // A ends first: B's start
        {60, false, 40},  // B alone: its start
        {85, false, 80},  // B ends first: C's start
        {100, false, 80}, // C alone: its start
        {80, false, 40},  // already at C's start: B's start
    };
    for (const Row& r : rows) {
        preview->gotoPosition(pos(r.from), nullptr);
        emitted.clear();
        r.forward ? preview->forward() : preview->rewind();
        ASSERT_EQ(emitted.size(), 1u);
        EXPECT_EQ(emitted[0], r.to) << r.from << (r.forward ? " forward" : " back");
        EXPECT_EQ(current(), r.to);
    }
    // Past the edit there is nothing to jump over.
    preview->gotoPosition(pos(140), nullptr);
    emitted.clear();
    preview->forward();
    preview->rewind();
    EXPECT_TRUE(emitted.empty());
}

namespace {

QRgb centre(QWidget* w) {
    const QImage image = w->grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

} // namespace

TEST_F(ZRSBPreviewTest, StoppedItShowsTheProjectFrameBeforeTheEndAndTheBackgroundAfter) {
    makeProject();
    ASSERT_EQ(preview->size(), frame->contentRect().adjusted(-3, -3, 3, 3).size());
    // Frame 60 is frame 10 of the second clip.
    preview->gotoPosition(pos(60), nullptr);
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(preview)), 10);
    preview->framefwd();
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(preview)), 11);

    // Without a skinned parent the background is black.
    ZRSBPreview alone;
    alone.resize(90, 72);
    alone.setTimeline(timeline);
    alone.show();
    alone.gotoPosition(pos(249), nullptr);
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(&alone)), 49);
    alone.gotoPosition(pos(250), nullptr);
    EXPECT_EVENTUALLY_EQ(centre(&alone), qRgb(0, 0, 0));
}

TEST_F(ZRSBPreviewTest, AnImageHandedOverIsShownUntilTheNextRender) {
    makeProject();
    IZRImage* image = factory()->createEmptyImage();
    ASSERT_TRUE(image->create(64, 48, 0));
    for (int y = 0; y < 48; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->pixels() + y * image->stride());
        std::fill(row, row + 64, 0xFF3060F0u);
    }
    preview->gotoPosition(pos(60), nullptr);
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(preview)), 10);
    preview->slotDisplayIZRImage(image);
    EXPECT_EQ(centre(preview), qRgb(0x30, 0x60, 0xF0));
    // A new position renders again.
    preview->gotoPosition(pos(61), nullptr);
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(preview)), 11);
    factory()->destroyImage(image);
}

// The player shows the project's frame whole in the project's shape: a 16:9 project between
// black bars above and below it, stopped, when a render hands it a frame and playing (its
// surface); a 4:3 project over the whole player.
TEST_F(ZRSBPreviewTest, TheProjectIsShownInItsShape) {
    makeProject();
    IZRImage* image = factory()->createEmptyImage();
    ASSERT_TRUE(image->create(64, 48, 0));
    for (int y = 0; y < 48; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->pixels() + y * image->stride());
        std::fill(row, row + 64, 0xFF3060F0u);
    }
    int frameShown = 10;
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        const double shape = wide ? 16.0 / 9.0 : 4.0 / 3.0;
        ASSERT_TRUE(timeline->settings()->setIntPairSetting("Video Aspect Ratio", wide ? 16 : 4,
                                                            wide ? 9 : 3));
        // As after New or Open: the player is told the project changed.
        preview->update();
        const QRect picture = ZRVideoSurface::pictureRect(preview->rect(), shape);
        EXPECT_EQ(picture == preview->rect(), !wide);
        const int x = preview->width() / 2;
        preview->gotoPosition(pos(50 + ++frameShown), nullptr);
        EXPECT_EVENTUALLY_EQ(frameNumber(centre(preview)), frameShown);
        // A paint that finds a render pass holding the paint lock paints nothing, and a frame
        // handed over meanwhile is skipped: each check waits for a picture painted whole.
        QImage shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = preview->grab().toImage();
                return frameNumber(shown.pixel(x, picture.top() + 2)) == frameShown &&
                       frameNumber(shown.pixel(x, picture.bottom() - 2)) == frameShown;
            },
            5000));
        if (wide) {
            EXPECT_EQ(shown.pixel(x, picture.top() - 2), qRgb(0, 0, 0));
            EXPECT_EQ(shown.pixel(x, picture.bottom() + 2), qRgb(0, 0, 0));
        }
        EXPECT_EQ(frameNumber(shown.pixel(x, picture.top() + 2)), frameShown);
        EXPECT_EQ(frameNumber(shown.pixel(x, picture.bottom() - 2)), frameShown);

        // As a render hands its frames over one after another: the first the player takes.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                preview->slotDisplayIZRImage(image);
                shown = preview->grab().toImage();
                return shown.pixel(x, picture.top() + 2) == qRgb(0x30, 0x60, 0xF0);
            },
            5000));
        EXPECT_EQ(shown.pixel(x, picture.top() + 2), qRgb(0x30, 0x60, 0xF0));
        EXPECT_EQ(shown.pixel(x, 1) == qRgb(0, 0, 0), wide);

        preview->play();
        ASSERT_NE(pipeline(), nullptr);
        EXPECT_NEAR(pipeline()->surface()->pictureShape(), shape, 1e-9);
        preview->stop();
    }
    factory()->destroyImage(image);
}

TEST_F(ZRSBPreviewTest, DestroyedWhilePlayingOrWhileItsThreadRenders) {
    makeProject();
    for (int round = 0; round < 10; ++round) {
        auto* p = new ZRSBPreview(&root);
        p->resize(180, 144);
        p->setPositionSlider(slider);
        p->setTimeline(timeline);
        p->show();
        for (int f = 0; f < 5; ++f)
            p->gotoPosition(pos(f * 7 + round), nullptr);
        if (round % 2) {
            p->play();
            EXPECT_EQ(p->playState(), ZRSBPreview::Playing);
            clock.advance(2000000);
            QCoreApplication::processEvents();
        }
        delete p;
        EXPECT_FALSE(appState().previewPlaying);
    }
}

namespace {

class RecordingHub : public FakeHub {
public:
    QString text;
    int ms = 0;
    void message(const QString& t, int m) override {
        text = t;
        ms = m;
    }
};

/// Drags `urls` onto `target` and drops them (a drop reaches the widget that took the drag).
void drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent e(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

void sendSlider(QWidget* slider, ZRSliderEvent::Kind kind, double value) {
    ZRSliderEvent e(kind, value);
    QCoreApplication::sendEvent(slider, &e);
}

class ZRSBPreviewDropTest : public ZRSBPreviewTest {
protected:
    static void SetUpTestSuite() {
        ZRSBPreviewTest::SetUpTestSuite();
        dir = new QTemporaryDir;
        ASSERT_TRUE(writeTestClip(dir->filePath("clip.avi")));
    }
    static void TearDownTestSuite() { delete dir; }

    void SetUp() override {
        ZRSBPreviewTest::SetUp();
        appState().hub = &recording;
        slider->setTimeline(timeline);
        slider->gotoPosition(0.3, nullptr);
        slider->setEnabled(false);
    }

    QUrl clipUrl() const { return QUrl::fromLocalFile(dir->filePath("clip.avi")); }

    /// The file preview's reported positions while the clock moves, until `count` are taken.
    std::vector<qint64> sample(ZRDSFilePreview* fp, int count) {
        std::vector<qint64> times;
        QSignalSpy spy(fp, &ZRDSFilePreview::positionChanged);
        while (int(times.size()) < count) {
            clock.advance(400000);
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            fp->slotTimeout();
            times.push_back(spy.last().at(0).toLongLong());
        }
        return times;
    }

    static QTemporaryDir* dir;
    RecordingHub recording;
};

QTemporaryDir* ZRSBPreviewDropTest::dir = nullptr;

} // namespace

TEST_F(ZRSBPreviewDropTest, ADroppedFilePlaysWithTheButtonsAndSliderLentToIt) {
    makeProject();
    drop(preview, {clipUrl()});
    QPointer<ZRDSFilePreview> fp = qobject_cast<ZRDSFilePreview*>(preview->filePreview());
    ASSERT_FALSE(fp.isNull());
    EXPECT_TRUE(fp->isVisible());
    EXPECT_EQ(fp->parentWidget(), preview->parentWidget());
    EXPECT_EQ(fp->geometry(), preview->geometry());
    EXPECT_EQ(fp->state(), 0);
    EXPECT_TRUE(playButton->isChecked());
    EXPECT_TRUE(loopButton->isEnabled());
    EXPECT_FALSE(loopButton->isChecked());
    for (QWidget* b : {skipBack, frameBack, frameForward, skipForward})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_TRUE(slider->signalsBlocked());
    EXPECT_DOUBLE_EQ(preview->savedSliderFraction(), 0.3);
    // The project's player stayed stopped: the play button no longer reaches it.
    EXPECT_EQ(preview->playState(), ZRSBPreview::Stopped);

    // A second drop, and a drop without files, change nothing.
    drop(preview, {clipUrl()});
    drop(preview, {});
    EXPECT_EQ(preview->filePreview(), fp.data());
    EXPECT_DOUBLE_EQ(preview->savedSliderFraction(), 0.3);

    // The knob seeks the file: half way is 1 s; the player and the knob follow it.
    sendSlider(slider, ZRSliderEvent::Position, 0.5);
    std::vector<qint64> times = sample(fp, 1);
    EXPECT_GE(times[0], 10000000);
    EXPECT_LT(times[0], 12000000);
    EXPECT_NEAR(preview->currentPosition()->toMilliseconds(), times[0] / 10000, 40);
    EXPECT_NEAR(slider->position(), times[0] / 20000000.0, 1e-9);

    // Looping, the marks at a quarter from each end keep it within 0.5 s .. 1.5 s.
    loopButton->setChecked(true);
    sendSlider(slider, ZRSliderEvent::Position, 0.0);
    sendSlider(slider, ZRSliderEvent::MarkIn, 0.25);
    sendSlider(slider, ZRSliderEvent::MarkOut, 0.25);
    // 2.4 s of the test clock pass the 1 s loop at least once; a loaded machine decodes more
    // slowly than that clock runs, so sampling goes on (up to ten times as long) until it wraps.
    bool wrapped = false;
    times.clear();
    for (int round = 0; round < 10 && !wrapped; ++round) {
        const std::vector<qint64> more = sample(fp, 60);
        times.insert(times.end(), more.begin(), more.end());
        for (size_t i = 1; i < times.size(); ++i)
            if (times[i] < times[i - 1]) wrapped = true;
    }
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_GE(times[i], 5000000) << i;
        EXPECT_LE(times[i], 15000000) << i;
    }
    EXPECT_TRUE(wrapped);

    // Switching play off stops and closes it, and everything comes back.
    playButton->setChecked(false);
    EXPECT_EVENTUALLY(fp.isNull());
    EXPECT_EQ(preview->filePreview(), nullptr);
    EXPECT_DOUBLE_EQ(slider->position(), 0.3);
    EXPECT_DOUBLE_EQ(preview->savedSliderFraction(), -1.0);
    EXPECT_FALSE(slider->signalsBlocked());
    EXPECT_FALSE(slider->isEnabled());
    for (QWidget* b : {skipBack, frameBack, frameForward, skipForward})
        EXPECT_TRUE(b->isEnabled());
    // The loop button and the slider no longer reach the player; play reaches the frame again.
    loopButton->setChecked(false);
    sendSlider(slider, ZRSliderEvent::Position, 0.9);
    playButton->setChecked(true);
    EXPECT_EQ(preview->playState(), ZRSBPreview::Playing);
    preview->stop();
}

// The file's time shows while it plays; once it ends the player shows the project where it was,
// in its position and its header, an empty project included.
TEST_F(ZRSBPreviewDropTest, AfterAFilePreviewThePlayerShowsTheProjectWhereItWas) {
    for (int clips : {0, 5}) {
        SCOPED_TRACE(clips);
        if (clips > 0) makeProject(clips);
        const int at = clips > 0 ? 120 : 0;
        frame->gotoPosition(pos(at), nullptr);
        ASSERT_EQ(current(), at);
        drop(preview, {clipUrl()});
        QPointer<ZRDSFilePreview> fp = qobject_cast<ZRDSFilePreview*>(preview->filePreview());
        ASSERT_FALSE(fp.isNull());
        sendSlider(slider, ZRSliderEvent::Position, 0.5);
        (void)sample(fp, 1);
        ASSERT_GE(frame->timecodeWidget()->fields().seconds, 1);
        playButton->setChecked(false);
        EXPECT_EVENTUALLY(fp.isNull());
        EXPECT_EQ(current(), at);
        const ZRTCWidget::Fields shown = frame->timecodeWidget()->fields();
        EXPECT_EQ(shown.seconds * 25 + shown.frames, at);
    }
}

// The controls lent to a file's player drive it: clicks on the slider and on loop leave it
// playing, and a click on play stops and closes it, after which the project, stopped before,
// stays stopped (a press outside the player used to close it first, handing play back to the
// project before the click ended).
TEST_F(ZRSBPreviewDropTest, StoppingAFilePreviewLeavesTheProjectStopped) {
    makeProject();
    frame->gotoPosition(pos(120), nullptr);
    drop(preview, {clipUrl()});
    QPointer<ZRDSFilePreview> fp = qobject_cast<ZRDSFilePreview*>(preview->filePreview());
    ASSERT_FALSE(fp.isNull());
    (void)sample(fp, 3);
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(slider->width() / 2, slider->height() / 2));
    QTest::mouseClick(loopButton, Qt::LeftButton);
    ASSERT_FALSE(fp.isNull());
    EXPECT_EQ(fp->state(), 0);
    QTest::mouseClick(playButton, Qt::LeftButton);
    EXPECT_EVENTUALLY(fp.isNull());
    QTest::qWait(100);
    EXPECT_EQ(preview->playState(), ZRSBPreview::Stopped);
    EXPECT_FALSE(playButton->isChecked());
    EXPECT_EQ(current(), 120);
}

// Loop is lent to a file's player unchecked; once the file is done it shows the project's loop
// again, and a click on it switches the project's loop as it shows.
TEST_F(ZRSBPreviewDropTest, AfterAFilePreviewLoopShowsTheProjectsLoop) {
    makeProject();
    QTest::mouseClick(loopButton, Qt::LeftButton);
    ASSERT_TRUE(preview->loopEnabled());
    ASSERT_TRUE(loopButton->isChecked());
    drop(preview, {clipUrl()});
    QPointer<ZRDSFilePreview> fp = qobject_cast<ZRDSFilePreview*>(preview->filePreview());
    ASSERT_FALSE(fp.isNull());
    EXPECT_FALSE(loopButton->isChecked());
    QTest::mouseClick(playButton, Qt::LeftButton);
    EXPECT_EVENTUALLY(fp.isNull());
    EXPECT_TRUE(loopButton->isChecked());
    EXPECT_TRUE(preview->loopEnabled());
    QTest::mouseClick(loopButton, Qt::LeftButton);
    EXPECT_FALSE(loopButton->isChecked());
    EXPECT_FALSE(preview->loopEnabled());
}

// A play and a file's play light the storyboard again only on the editing page, where the
// frame shows: the browser's clips also start a file's play while the capture or produce page
// has the editing column, and the storyboard stays greyed under that page.
TEST_F(ZRSBPreviewDropTest, TheStoryboardComesBackOnlyOnTheEditingPage) {
    makeProject();
    QWidget storyboard;
    appState().storyboard = &storyboard;
    appState().previewFrame = frame.data();
    for (bool editing : {true, false}) {
        SCOPED_TRACE(editing ? "editing" : "another page");
        frame->setVisible(editing);
        if (editing) {
            storyboard.setEnabled(true);
            preview->play();
            ASSERT_EQ(preview->playState(), ZRSBPreview::Playing);
            EXPECT_FALSE(storyboard.isEnabled());
            preview->stop();
            EXPECT_TRUE(storyboard.isEnabled());
        }
        storyboard.setEnabled(editing);
        ASSERT_TRUE(preview->startFilePreview(dir->filePath("clip.avi")));
        QPointer<ZRFilePlayer> fp = preview->filePreview();
        EXPECT_FALSE(storyboard.isEnabled());
        playButton->setChecked(false);
        EXPECT_EVENTUALLY(fp.isNull());
        EXPECT_EQ(storyboard.isEnabled(), editing);
    }
    frame->show();
    appState().previewFrame = nullptr;
}

TEST_F(ZRSBPreviewDropTest, AFileThatDoesNotOpenLeavesThePlayerAsItWas) {
    drop(preview, {QUrl::fromLocalFile(dir->filePath("missing.avi"))});
    EXPECT_EQ(preview->filePreview(), nullptr);
    EXPECT_EQ(recording.text, "Load error: File not found");
    EXPECT_EQ(recording.ms, 3000);
    EXPECT_EQ(frame->findChildren<ZRDSFilePreview*>().size(), 0);
    EXPECT_FALSE(playButton->isChecked());
    EXPECT_TRUE(skipBack->isEnabled());
    // Slider events without a file preview reach nothing.
    sendSlider(slider, ZRSliderEvent::Position, 0.5);
    EXPECT_EQ(current(), 0);
}

TEST_F(ZRSBPreviewDropTest, NoDropWhileTheProjectPlays) {
    makeProject();
    preview->play();
    drop(preview, {clipUrl()});
    EXPECT_EQ(preview->filePreview(), nullptr);
    preview->stop();
}

TEST_F(ZRSBPreviewTest, TheFrameLaysOutItsPartsAndShowsTheVideoSize) {
    EXPECT_EQ(frame->objectName(), QString());
    EXPECT_EQ(preview->objectName(), "preview viewport");
    EXPECT_EQ(preview->parentWidget(), frame.data());
    EXPECT_EQ(frame->contentRect().size(), QSize(382, 285));
    EXPECT_EQ(preview->geometry(), frame->contentRect().adjusted(-3, -3, 3, 3));
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    EXPECT_TRUE(frame->rect().contains(frame->contentRect()));
    EXPECT_EQ(frame->sizeLabel()->getText(), "720x576");
    EXPECT_TRUE(frame->sizeLabel()->isVisible());
    EXPECT_EQ(frame->sizeLabel()->pos(),
              QPoint(frame->positions().left() + 75, frame->positions().top() - 1));
    const QRect tc = frame->timecodeWidget()->geometry();
    EXPECT_EQ(tc.top(), frame->positions().top());
    EXPECT_LE(std::abs(tc.left() - (frame->width() - tc.right() - 1)), 1);
    // The header stays clear of the picture.
    EXPECT_FALSE(preview->geometry().intersects(tc));
    EXPECT_FALSE(preview->geometry().intersects(frame->sizeLabel()->geometry()));

    // The size follows the project's format after New or Open.
    timeline->settings()->setIntPairSetting("Video Dimensions", 720, 480);
    frame->updateContents(nullptr);
    EXPECT_EQ(frame->sizeLabel()->getText(), "720x480");
    timeline->settings()->setIntPairSetting("Video Dimensions", 720, 576);
    frame->updateContents(nullptr);
    EXPECT_EQ(frame->sizeLabel()->getText(), "720x576");

    // Away from the root's corner the frame's edges are still drawn: its own look, not the
    // root's background, at its left edge.
    frame->move(30, 20);
    root.show();
    const QImage shot = root.grab().toImage();
    EXPECT_NE(shot.pixel(30 + 3, 20 + 150), shot.pixel(5, 5));
    EXPECT_EQ(shot.pixel(30 + 3, 20 + 150), frame->grab().toImage().pixel(3, 150));

    preview->setEnabled(true);
    frame->showPreview(false);
    EXPECT_FALSE(preview->isVisible());
    frame->showPreview(true);
    EXPECT_TRUE(preview->isVisible());
}

TEST_F(ZRSBPreviewTest, TheFrameRelaysPositionsWithoutEchoes) {
    makeProject();
    std::vector<int> relayed;
    QObject::connect(frame, &ZRSBPreviewFrame::atPosition, frame, [&](IZRPos* p, QWidget* s) {
        EXPECT_EQ(s, frame.data());
        relayed.push_back(int(p->toFrames()));
    });
    ZRTCWidget* tc = frame->timecodeWidget();

    // A null position greys out the time code and the player.
    frame->gotoPosition(nullptr, &root);
    EXPECT_FALSE(tc->isEnabled());
    EXPECT_FALSE(preview->isEnabled());

    // From elsewhere: shown and handed to the player, which comes back on.
    frame->gotoPosition(pos(40), &root);
    EXPECT_TRUE(tc->isEnabled());
    EXPECT_TRUE(preview->isEnabled());
    EXPECT_EQ(tc->fields().seconds, 1);
    EXPECT_EQ(tc->fields().frames, 15);
    EXPECT_EQ(current(), 40);
    EXPECT_TRUE(relayed.empty());

    // From the player: shown and passed on, not sent back.
    IZRPos* other = pos(30);
    Q_EMIT preview->atPosition(other, preview);
    EXPECT_EQ(tc->fields().seconds, 1);
    EXPECT_EQ(tc->fields().frames, 5);
    EXPECT_EQ(relayed, std::vector<int>{30});
    EXPECT_EQ(current(), 40);
    preview->framefwd();
    EXPECT_EQ(relayed, (std::vector<int>{30, 41}));

    // Its own echo is ignored.
    frame->gotoPosition(pos(10), frame);
    EXPECT_EQ(current(), 41);
    EXPECT_EQ(tc->fields().frames, 16);
}

TEST_F(ZRSBPreviewTest, ToggleIgnoresItsArgument) {
    makeProject();
    QSignalSpy states(frame.data(), &ZRSBPreviewFrame::stateChanged);
    frame->toggle_play_stop(false);
    EXPECT_EQ(preview->playState(), ZRSBPreview::Playing);
    frame->toggle_play_stop(true);
    EXPECT_EQ(preview->playState(), ZRSBPreview::Stopped);
    EXPECT_EQ(states.count(), 1);
    // Relayed transport: a step and a skip.
    frame->gotoPosition(pos(10), &root);
    frame->framefwd();
    EXPECT_EQ(current(), 11);
    frame->forward();
    EXPECT_EQ(current(), 50);
    frame->framerew();
    EXPECT_EQ(current(), 49);
    frame->rewind();
    EXPECT_EQ(current(), 0);
    frame->loop();
    EXPECT_TRUE(preview->loopEnabled());
}
