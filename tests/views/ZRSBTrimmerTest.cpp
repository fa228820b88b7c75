#include "views/ZRSBTrimmer.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSlider.h"
#include "classes/widgets/ZRTCWidget.h"
#include "editor/ZRClipMarks.h"
#include "editor/ZRUserData.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRPos.h"
#include "platform/system/SystemPaths.h"
#include "tests/support/FrameFractionTable.h"
#include "tests/views/ViewsFixture.h"
#include "views/ZRSBVideoView.h"

#include <QSignalSpy>

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace viewstest;

namespace {

// The editor's mark operations, recorded and applied to the engine directly.
class FakeEditor : public QObject, public ZRClipMarks {
public:
    explicit FakeEditor(IZRTimeline* timeline) : m_timeline(timeline) {}

    struct Call {
        bool in;
        IZRObject* clip;
        int frames;
    };
    std::vector<Call> calls;

    void setClipMarkIn(IZRObject* clip, IZRPos* mark) override { record(true, clip, mark); }
    void setClipMarkOut(IZRObject* clip, IZRPos* mark) override { record(false, clip, mark); }

private:
    bool record(bool in, IZRObject* clip, IZRPos* mark) {
        calls.push_back({in, clip, int(zrFrameOf(mark))});
        return in ? m_timeline->setObjectMarkIn(clip, mark)
                  : m_timeline->setObjectMarkOut(clip, mark);
    }
    IZRTimeline* m_timeline;
};

int frames(IZRPos* p) {
    return p ? int(p->toFrames()) : -1;
}

class ZRSBTrimmerTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        editor = std::make_unique<FakeEditor>(timeline);
        appState().editor = editor.get();
        root.resize(300, 280);
        left = new ZRSBTrimmer(0, &root);
        right = new ZRSBTrimmer(1, &root);
        right->move(140, 0);
        root.show();
        left->setTimeline(timeline);
        right->setTimeline(timeline);
    }
    void TearDown() override {
        delete left;
        delete right;
        appState().editor = nullptr;
        ViewsTest::TearDown();
    }

    // Three 20-second clips of the chain, each using 2 s..6 s of its source, placed from 0 s
    // at `spacing` seconds apart on tracks 1 and 3 alternately.
    void makeChain(int spacing = 4, const char* middleName = "long.avi") {
        for (int i = 0; i < 3; ++i) {
            chain[i] = clip(i == 1 ? middleName : "long.avi");
            ASSERT_NE(chain[i], nullptr);
            timeline->setObjectMarkIn(chain[i], pos(50));
            timeline->setObjectMarkOut(chain[i], pos(150));
            timeline->insertObject(i % 2 ? 3 : 1, pos(25 * spacing * i), chain[i]);
        }
        for (int i = 0; i < 3; ++i)
            chain[i]->setUserValue(intptr_t(new ZRVideoUserData(i, i > 0 ? chain[i - 1] : nullptr,
                                                                i < 2 ? chain[i + 1] : nullptr)));
    }

    QRgb centre(ZRSBVideoView* view) {
        const QImage image = view->grab().toImage();
        return image.pixel(image.width() / 2, image.height() / 2);
    }

    std::unique_ptr<FakeEditor> editor;
    QSBWidget root;
    ZRSBTrimmer* left = nullptr;
    ZRSBTrimmer* right = nullptr;
    IZRObject* chain[3] = {};
};

} // namespace

TEST_F(ZRSBTrimmerTest, HasThePanelsGeometry) {
    EXPECT_EQ(left->size(), QSize(128, 256));
    EXPECT_EQ(left->currentView()->geometry(), QRect(QPoint(9, 30), QPoint(118, 113)));
    EXPECT_EQ(left->neighbourView()->geometry(), QRect(QPoint(57, 158), QPoint(118, 202)));
    EXPECT_EQ(right->neighbourSlider()->geometry(), QRect(QPoint(8, 210), QPoint(71, 221)));
    EXPECT_TRUE(left->currentSlider()->isReversed());
    EXPECT_FALSE(left->neighbourSlider()->isReversed());
    EXPECT_FALSE(right->currentSlider()->isReversed());
    EXPECT_TRUE(right->neighbourSlider()->isReversed());
    EXPECT_FALSE(left->isEnabled());
    // The time code sits where the panel puts it and fits the panel, frame included.
    for (ZRSBTrimmer* t : {left, right}) {
        const QRect tc = t->timecode()->geometry();
        EXPECT_EQ(tc.topLeft(), t == left ? QPoint(51, 6) : QPoint(8, 6));
        EXPECT_LE(tc.right(), t->width() - 4);
        EXPECT_LE(tc.bottom(), t->currentView()->geometry().top());
    }
}

TEST_F(ZRSBTrimmerTest, EndsOfTheChainDisableTheMissingNeighboursHalf) {
    makeChain();
    left->updateObject(chain[0], nullptr);
    right->updateObject(chain[2], nullptr);
    for (ZRSBTrimmer* t : {left, right}) {
        EXPECT_TRUE(t->isEnabled());
        EXPECT_TRUE(t->currentSlider()->isEnabled());
        EXPECT_FALSE(t->neighbourSlider()->isEnabled());
        EXPECT_FALSE(t->neighbourView()->isEnabled());
        EXPECT_FALSE(t->jumpButton()->isEnabled());
    }
    // The left slider runs from the right: it holds 1 - mark-in / (source - 1 frame).
    EXPECT_DOUBLE_EQ(left->currentSlider()->value(), 1.0 - 50.0 / 499.0);
    EXPECT_DOUBLE_EQ(right->currentSlider()->value(), 149.0 / 499.0);
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(left->currentView())), 50);
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(right->currentView())), 149);

    // A middle clip has both neighbours: the previous one's last frame, the next one's first.
    left->updateObject(chain[1], nullptr);
    right->updateObject(chain[1], nullptr);
    EXPECT_TRUE(left->neighbourSlider()->isEnabled());
    EXPECT_TRUE(right->jumpButton()->isEnabled());
    EXPECT_DOUBLE_EQ(left->neighbourSlider()->value(), 149.0 / 499.0);
    EXPECT_DOUBLE_EQ(right->neighbourSlider()->value(), 1.0 - 50.0 / 499.0);
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(left->neighbourView())), 149);
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(right->neighbourView())), 50);

    // Dragging shows the frame under the knob; the jump button goes to the neighbour.
    std::vector<IZRObject*> objects;
    QObject::connect(left, &ZRSBTrimmer::objectChanged, editor.get(),
                     [&objects](IZRObject* o, QWidget*) { objects.push_back(o); });
    left->sliderMoved(left->neighbourSlider(), 100.0 / 499.0);
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(left->neighbourView())), 100);
    left->changeClip();
    EXPECT_EQ(objects, std::vector<IZRObject*>{chain[0]});

    // Objects that are not clips of the chain are ignored.
    IZRObject* loose = clip();
    left->updateObject(loose, nullptr);
    EXPECT_EQ(left->getCurrentObject(), chain[1]);
}

TEST_F(ZRSBTrimmerTest, CommitsSetMarksAndMoveTheSharedPosition) {
    // Clip B lies at 4 s .. 8 s (frames 100..199); committing mark-in 3 s, then mark-out 5 s.
    struct Row {
        const char* name;
        int side;
        int hubFrames;
        int expectedPosition; // -1: B's start, -2: B's end after the change
    };
    const std::vector<Row> rows = {
        {"left, position before the clip", 0, 10, -1},
        {"left, position within and still within", 0, 150, 150},
        {"left, position after the clip", 0, 250, -1},
        {"right, position within and still within", 1, 120, 120},
        {"right, position within, now after the end", 1, 190, -2},
        {"right, position before the clip", 1, 10, -2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // As the editor does: the views let go of an object before it is destroyed.
        for (IZRObject* o : chain) {
            if (!o) continue;
            left->deleteObject(o);
            right->deleteObject(o);
            factory()->destroyObject(o);
        }
        makeChain();
        editor->calls.clear();
        ZRSBTrimmer* t = row.side == 0 ? left : right;
        t->updateObject(chain[1], nullptr);
        hub.position = pos(row.hubFrames);
        // The position is the sender's: read it as it is signalled.
        std::vector<int> moved;
        QObject::connect(t, &ZRSBTrimmer::positionChanged, editor.get(),
                         [&moved](IZRPos* p, QWidget*) { moved.push_back(frames(p)); });
        QSignalSpy refreshed(t, &ZRSBTrimmer::refreshSlider);
        const double fraction = (row.side == 0 ? 75.0 : 124.0) / 499.0;
        t->setMarkInOut(t->currentSlider(), row.side == 0 ? 1.0 - fraction : fraction);

        ASSERT_EQ(editor->calls.size(), 1u);
        EXPECT_EQ(editor->calls[0].in, row.side == 0);
        EXPECT_EQ(editor->calls[0].clip, chain[1]);
        EXPECT_EQ(editor->calls[0].frames, row.side == 0 ? 75 : 125);
        EXPECT_EQ(refreshed.count(), 1);
        ASSERT_EQ(moved.size(), 1u);
        const int expected = row.expectedPosition == -1   ? frames(chain[1]->startPos())
                             : row.expectedPosition == -2 ? frames(chain[1]->endPos())
                                                          : row.expectedPosition;
        EXPECT_EQ(moved[0], expected);
        QObject::disconnect(t, &ZRSBTrimmer::positionChanged, editor.get(), nullptr);
    }
}

TEST_F(ZRSBTrimmerTest, NeighbourCommitsSetTheNeighboursMark) {
    makeChain();
    left->updateObject(chain[1], nullptr);
    right->updateObject(chain[1], nullptr);
    left->setMarkInOut(left->neighbourSlider(), 99.0 / 499.0);
    right->setMarkInOut(right->neighbourSlider(), 1.0 - 60.0 / 499.0);
    ASSERT_EQ(editor->calls.size(), 2u);
    EXPECT_FALSE(editor->calls[0].in);
    EXPECT_EQ(editor->calls[0].clip, chain[0]);
    EXPECT_EQ(editor->calls[0].frames, 100);
    EXPECT_TRUE(editor->calls[1].in);
    EXPECT_EQ(editor->calls[1].clip, chain[2]);
    EXPECT_EQ(editor->calls[1].frames, 60);
}

TEST_F(ZRSBTrimmerTest, OneFrameClipDisablesItsSlider) {
    makeChain(4, "single.avi");
    left->updateObject(chain[1], nullptr);
    EXPECT_FALSE(left->currentSlider()->isEnabled());
    left->setMarkInOut(left->currentSlider(), 0.5);
    left->sliderMoved(left->currentSlider(), 0.5);
    left->slotFrameForward();
    EXPECT_TRUE(editor->calls.empty());
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(left->currentView())), 0);
    // The neighbour trimming still works.
    EXPECT_TRUE(left->neighbourSlider()->isEnabled());
}

TEST_F(ZRSBTrimmerTest, MarkButtonSetsTheSourceMarkAtTheTimelinePosition) {
    // A clip at 10 s with mark-in 2 s; the position at 12 s is its source's 4 s.
    makeChain(10);
    for (ZRSBTrimmer* t : {left, right})
        t->updateObject(chain[1], nullptr);
    hub.position = pos(300);
    left->slotMarkButtonClicked();
    ASSERT_EQ(editor->calls.size(), 1u);
    EXPECT_TRUE(editor->calls[0].in);
    EXPECT_EQ(editor->calls[0].frames, 100);
    EXPECT_EQ(frames(chain[1]->markIn()), 100);
    EXPECT_DOUBLE_EQ(left->currentSlider()->value(), 1.0 - 100.0 / 499.0);

    // Outside the clip nothing is set.
    hub.position = pos(25 * 30);
    left->slotMarkButtonClicked();
    right->slotMarkButtonClicked();
    EXPECT_EQ(editor->calls.size(), 1u);

    // The right side sets mark-out the same way, wherever the clip now starts.
    hub.position = pos(frames(chain[1]->startPos()) + 20);
    right->slotMarkButtonClicked();
    ASSERT_EQ(editor->calls.size(), 2u);
    EXPECT_FALSE(editor->calls[1].in);
    EXPECT_EQ(editor->calls[1].frames, 100 + 20);
}

TEST_F(ZRSBTrimmerTest, DeletedNeighbourOrCurrentClipClearsAndDisablesItsHalf) {
    makeChain();
    left->updateObject(chain[1], nullptr);
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(left->neighbourView())), 149);

    left->deleteObject(chain[0]);
    EXPECT_EQ(left->neighbourObject(), nullptr);
    EXPECT_FALSE(left->neighbourView()->isEnabled());
    EXPECT_FALSE(left->neighbourSlider()->isEnabled());
    left->setMarkInOut(left->neighbourSlider(), 0.5);
    left->changeClip();
    EXPECT_TRUE(editor->calls.empty());

    left->deleteObject(chain[1]);
    EXPECT_EQ(left->getCurrentObject(), nullptr);
    EXPECT_FALSE(left->currentView()->isEnabled());
    EXPECT_FALSE(left->currentSlider()->isEnabled());
    hub.position = pos(120);
    left->setMarkInOut(left->currentSlider(), 0.5);
    left->slotMarkButtonClicked();
    left->slotFrameBackward();
    EXPECT_TRUE(editor->calls.empty());
}

// Emptied (a New, a failed load: the window deletes every object), a trimmer's knobs go back
// where a fresh trimmer has them; they kept the last project's places, over no clip.
TEST_F(ZRSBTrimmerTest, EmptiedTrimmersPutTheirKnobsBackWhereTheyStarted) {
    makeChain();
    ZRSBTrimmer freshLeft(0, &root), freshRight(1, &root);
    freshLeft.show();
    freshRight.show();
    const auto same = [](ZRSlider* a, ZRSlider* b) {
        return a->value() == b->value() && a->minValue() == b->minValue() &&
               a->maxValue() == b->maxValue() && a->knobRect() == b->knobRect();
    };
    for (ZRSBTrimmer* t : {left, right}) {
        SCOPED_TRACE(t == left ? "left" : "right");
        ZRSBTrimmer* fresh = t == left ? &freshLeft : &freshRight;
        t->updateObject(chain[1], nullptr);
        ASSERT_FALSE(same(t->currentSlider(), fresh->currentSlider()));
        ASSERT_FALSE(same(t->neighbourSlider(), fresh->neighbourSlider()));
        t->deleteObject(nullptr);
        EXPECT_TRUE(same(t->currentSlider(), fresh->currentSlider()));
        EXPECT_TRUE(same(t->neighbourSlider(), fresh->neighbourSlider()));
        // The next clip loads as before.
        t->updateObject(chain[1], nullptr);
        EXPECT_TRUE(t->currentSlider()->isEnabled());
        EXPECT_DOUBLE_EQ(t->currentSlider()->value(),
                         t == left ? 1.0 - 50.0 / 499.0 : 149.0 / 499.0);
    }
}

TEST_F(ZRSBTrimmerTest, EnablingTheTrimmersHandsThemTheCurrentObject) {
    makeChain();
    appState().trimmerLeft = left;
    appState().trimmerRight = right;
    hub.current = chain[1];
    appState().setComponentsEnabled(false, ZRAppState::Trimmers);
    EXPECT_FALSE(left->isEnabled());
    appState().setComponentsEnabled(true, ZRAppState::Trimmers);
    EXPECT_TRUE(right->isEnabled());
    EXPECT_EQ(left->getCurrentObject(), chain[1]);
    EXPECT_EQ(right->getCurrentObject(), chain[1]);
}

// Every frame of a clip is a mark the trimmer can set, at 29.97 (where a frame's time is not a
// whole millisecond) as at 25: step k of the clip's last frame on either knob marks frame k, the
// out knob at its right end keeps the clip's last frame, and frame steps near the end move one
// frame each, neither stalling nor skipping.
TEST_F(ZRSBTrimmerTest, EveryStepOfAKnobMarksItsFrame) {
    for (const framefractions::Range& range : framefractions::kRanges) {
        SCOPED_TRACE(framefractions::nameOf(range));
        {
            // As the window changes the format: with the views' render passes held off.
            const std::lock_guard leftCurrent(*left->currentView());
            const std::lock_guard leftNeighbour(*left->neighbourView());
            const std::lock_guard rightCurrent(*right->currentView());
            const std::lock_guard rightNeighbour(*right->neighbourView());
            timeline->settings()->setDoubleSetting("Framerate", range.rate);
        }
        const std::string source = range.rate == 25.0 ? "" : "ntsc ";
        IZRObject* before = clip(source + "frames299.avi");
        IZRObject* trimmed = clip(source + "frames" + std::to_string(range.frames) + ".avi");
        ASSERT_EQ(zrFrameOf(trimmed->markOut()), range.frames);
        timeline->insertObject(1, pos(0), before);
        timeline->insertObject(3, before->endPos(), trimmed);
        before->setUserValue(intptr_t(new ZRVideoUserData(0, nullptr, trimmed)));
        trimmed->setUserValue(intptr_t(new ZRVideoUserData(1, before, nullptr)));
        left->updateObject(trimmed, nullptr);
        right->updateObject(trimmed, nullptr);
        const int last = range.frames - 1;

        editor->calls.clear();
        framefractions::expectEveryStep(range, [&](double fraction) {
            right->setMarkInOut(right->currentSlider(), fraction);
            return editor->calls.back().frames - 1;
        });
        if (HasFatalFailure()) return;
        EXPECT_EQ(zrFrameOf(trimmed->markOut()), range.frames);
        EXPECT_EQ(editor->calls.size(), size_t(range.frames + 1));
        framefractions::expectEveryStep(range, [&](double fraction) {
            // The in knob runs from the right (its slider is reversed).
            left->setMarkInOut(left->currentSlider(), 1.0 - fraction);
            return editor->calls.back().frames;
        });
        if (HasFatalFailure()) return;
        left->setMarkInOut(left->currentSlider(), 1.0);
        ASSERT_EQ(zrFrameOf(trimmed->markIn()), 0);

        // From the out knob at its end, 40 frame steps back and 40 forward.
        right->updateObject(trimmed, nullptr);
        ASSERT_EQ(right->currentSlider()->value(), 1.0);
        std::vector<int> marked;
        for (int step = 0; step < 40; ++step) {
            right->slotFrameForward();
            marked.push_back(editor->calls.back().frames - 1);
        }
        for (int step = 0; step < 40; ++step) {
            right->slotFrameBackward();
            marked.push_back(editor->calls.back().frames - 1);
        }
        for (int step = 0; step < 80; ++step)
            ASSERT_EQ(marked[size_t(step)], step < 40 ? last - step - 1 : last - 79 + step)
                << "frame step " << step;
        EXPECT_EQ(zrFrameOf(trimmed->markOut()), range.frames);
        // The time code names the last frame as the engine spells it (00:00:50.01 for frame 1500).
        IZRPos* lastFrame = pos(0);
        zrSetFrame(lastFrame, last, range.rate);
        const ZRTCWidget::Fields shown = right->timecode()->fields();
        EXPECT_EQ(QString::asprintf("%.2i:%.2i:%.2i.%.2i", shown.hours, shown.minutes,
                                    shown.seconds, shown.frames)
                      .toStdString(),
                  std::string(lastFrame->toText()));

        for (ZRSBTrimmer* t : {left, right})
            t->deleteObject(nullptr);
        factory()->destroyObject(before);
        factory()->destroyObject(trimmed);
    }
}

namespace {

// How many frames the counting module rendered on the process's main thread.
int framesOnTheMainThread() {
    static const int anchor = 0;
    static void* library =
        dlopen((platform::folderOfAddress(&anchor) + "renderfixture/PlugIns/import/counting.so")
                   .toUtf8()
                   .constData(),
               RTLD_NOW);
    using Function = int (*)();
    static auto read =
        library ? reinterpret_cast<Function>(dlsym(library, "countingMainThreadFrames")) : nullptr;
    return read ? read() : -1;
}

} // namespace

// Ten clicks on the right trimmer's "Frame Forward" over a clip whose every frame takes a tenth
// of a second to decode, through the real editor: each click moves the mark, the knob and the
// time code at once, no frame is decoded on the window's thread (neither the trimmer's picture
// nor the clip's thumbnails), and the picture ends on the frame the mark stands on.
TEST_F(ZRSBTrimmerTest, FrameStepsFollowEachClickWhileFramesDecodeSlowly) {
    ZRVeskEditor realEditor;
    realEditor.setTimeline(timeline);
    appState().editor = &realEditor;
    right->setTimeline(timeline);
    IZRObject* slow = clip("long slow.avi");
    ASSERT_NE(slow, nullptr);
    timeline->setObjectMarkOut(slow, pos(100));
    ASSERT_TRUE(realEditor.insertClip(slow, 0));
    right->updateObject(slow, nullptr);
    ZRPushButton* forward = nullptr;
    for (ZRPushButton* button : right->findChildren<ZRPushButton*>())
        if (button->toolTip() == QStringLiteral("Frame Forward")) forward = button;
    ASSERT_NE(forward, nullptr);
    const int decodedBefore = framesOnTheMainThread();
    ASSERT_GE(decodedBefore, 0);

    for (int click = 1; click <= 10; ++click) {
        QTest::mouseClick(forward, Qt::LeftButton);
        const int last = 99 + click;
        ASSERT_EQ(zrFrameOf(slow->markOut()), last + 1) << "click " << click;
        EXPECT_DOUBLE_EQ(right->currentSlider()->value(), last / 499.0) << "click " << click;
        EXPECT_EQ(right->timecode()->fields().frames, last % 25) << "click " << click;
        EXPECT_EQ(framesOnTheMainThread(), decodedBefore) << "click " << click;
    }
    EXPECT_EVENTUALLY_EQ(frameNumber(centre(right->currentView())), 109);
    EXPECT_EQ(framesOnTheMainThread(), decodedBefore);
    right->deleteObject(nullptr);
}
