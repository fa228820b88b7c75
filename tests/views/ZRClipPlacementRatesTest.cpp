// Clips placed through the views, at 25 frames a second and at the NTSC rates: every way a clip
// reaches the chain (a file dropped at the end or on a clip, a clip dragged to the end, a copy)
// places it on the frame after the one before, as long as its source is, whatever the rate.
#include "tests/views/StoryboardFixture.h"
#include "tests/views/TracksFixture.h"

#include "engine/api/IZRPos.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace viewstest;

namespace {

struct RateCase {
    double rate;
    /// The counting clip's word for sources of that rate.
    const char* source;
};

const RateCase kRateCases[] = {{25.0, ""}, {29.97, "ntsc"}, {30000.0 / 1001.0, "ntsc"}};

/// A counting clip's name that makes it `frames` frames of the case's source.
QString sourceName(const RateCase& c, int frames, const char* tag) {
    return QString::fromLatin1("%1%2 frames%3.avi").arg(tag, c.source).arg(frames);
}

/// The chain holds clips of `lengths` frames in order, each from the frame after the one before
/// to its last frame, and the edit, for the editor and the engine, ends after the last.
void expectEndToEnd(ZRVeskEditor& editor, IZRTimeline* timeline, const std::vector<int>& lengths) {
    ASSERT_EQ(editor.objectCount(), int(lengths.size()));
    int64_t start = 0;
    for (int i = 0; i < int(lengths.size()); ++i) {
        SCOPED_TRACE("clip " + std::to_string(i));
        IZRObject* clip = editor.objectAt(i);
        EXPECT_EQ(zrFrameOf(clip->duration()), lengths[size_t(i)]);
        EXPECT_EQ(zrFrameOf(clip->startPos()), start);
        EXPECT_EQ(zrFrameOf(clip->endPos()), start + lengths[size_t(i)] - 1);
        start += lengths[size_t(i)];
    }
    EXPECT_EQ(zrFrameOf(editor.endPosition()), start);
    EXPECT_EQ(zrFrameOf(timeline->endPosition()), start);
}

/// The names' tags of the chain's clips, in order.
QString tagsOf(ZRVeskEditor& editor) {
    QString tags;
    for (int i = 0; i < editor.objectCount(); ++i)
        tags += QFileInfo(QString::fromUtf8(editor.objectAt(i)->name())).fileName().left(1);
    return tags;
}

class TimelinePlacementRates : public TracksTest, public ::testing::WithParamInterface<RateCase> {
protected:
    void SetUp() override {
        TracksTest::SetUp();
        if (HasFatalFailure()) return;
        settings()->setDoubleSetting("Framerate", GetParam().rate);
        {
            std::lock_guard lock(appState().lock);
            appState().frameRate = GetParam().rate;
        }
        view->setEditor(editor.get());
        while (view->zoomLevel() < 5)
            view->slotZoomOut();
    }

    QMimeData* file(const char* tag, int frames) {
        return urlData(mediaFiles(dir, {sourceName(GetParam(), frames, tag)}));
    }

    /// Drags the clip at `index` to just past the end of the edit and drops it there.
    void dragToEnd(int index, Qt::DropAction action) {
        IZRObject* object = editor->objectAt(index);
        const double middle = zrFrameOf(object->startPos()) + zrFrameOf(object->duration()) / 2;
        const double past = zrFrameOf(editor->endPosition()) + zrFrameOf(object->duration()) / 2;
        whileDragging(object, [&](const QMimeData* data) {
            QDragEnterEvent enter(at(Video, middle), action, data, Qt::LeftButton, Qt::NoModifier);
            view->dragEnterEvent(&enter);
            // As a hand drags: past the end in two moves.
            for (double frame : {past - 100, past}) {
                QDragMoveEvent moved(at(Video, frame), action, data, Qt::LeftButton,
                                     Qt::NoModifier);
                view->dragMoveEvent(&moved);
            }
            QDropEvent dropped(QPointF(at(Video, past)), action, data, Qt::LeftButton,
                               Qt::NoModifier);
            view->dropEvent(&dropped);
        });
    }

    QPoint pastTheEnd() { return at(Video, double(zrFrameOf(editor->endPosition()) + 30)); }

    QTemporaryDir dir;
};

TEST_P(TimelinePlacementRates, ClipsFollowEachOtherFrameByFrame) {
    ASSERT_TRUE(dropOnView(file("a", 300), at(Video, 10)));
    ASSERT_TRUE(dropOnView(file("b", 599), pastTheEnd()));
    ASSERT_TRUE(dropOnView(file("c", 599), pastTheEnd()));
    EXPECT_EQ(tagsOf(*editor), "abc");
    expectEndToEnd(*editor, timeline, {300, 599, 599});

    // A file dropped on clip b goes before it.
    ASSERT_TRUE(dropOnView(file("d", 1), at(Video, 700)));
    EXPECT_EQ(tagsOf(*editor), "adbc");
    expectEndToEnd(*editor, timeline, {300, 1, 599, 599});

    dragToEnd(0, Qt::MoveAction);
    EXPECT_EQ(tagsOf(*editor), "dbca");
    expectEndToEnd(*editor, timeline, {1, 599, 599, 300});

    dragToEnd(1, Qt::CopyAction);
    EXPECT_EQ(tagsOf(*editor), "dbcab");
    expectEndToEnd(*editor, timeline, {1, 599, 599, 300, 599});
}

INSTANTIATE_TEST_SUITE_P(Rates, TimelinePlacementRates, ::testing::ValuesIn(kRateCases));

class StoryboardPlacementRates : public StoryboardTest,
                                 public ::testing::WithParamInterface<RateCase> {
protected:
    void SetUp() override {
        StoryboardTest::SetUp();
        if (HasFatalFailure()) return;
        timeline->settings()->setDoubleSetting("Framerate", GetParam().rate);
    }

    void dropFile(const char* tag, int frames, QPoint at) {
        std::unique_ptr<QMimeData> data(
            urlData(mediaFiles(dir, {sourceName(GetParam(), frames, tag)})));
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(board, &enter);
        QDropEvent e(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(board, &e);
    }

    void mouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, p, board->mapToGlobal(p), button, buttons, mods);
        QCoreApplication::sendEvent(board, &e);
    }

    /// Drags cell `from` onto cell `to` (past the last cell for `objectCount`), copying with Ctrl.
    void dragCell(int from, int to, bool copy) {
        const Qt::KeyboardModifiers mods = copy ? Qt::ControlModifier : Qt::NoModifier;
        mouse(QEvent::MouseButtonPress, cellPoint(from), Qt::LeftButton, Qt::NoModifier);
        mouse(QEvent::MouseMove, cellPoint(from) + QPoint(10, 0), Qt::LeftButton, Qt::NoModifier);
        if (copy) QTest::keyPress(board, Qt::Key_Control);
        mouse(QEvent::MouseMove, cellPoint(to), Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, cellPoint(to), Qt::NoButton, mods);
        if (copy) QTest::keyRelease(board, Qt::Key_Control);
    }

    QPoint pastTheLastCell() { return cellPoint(editor->objectCount()) + QPoint(0, 0); }

    QTemporaryDir dir;
};

TEST_P(StoryboardPlacementRates, ClipsFollowEachOtherFrameByFrame) {
    dropFile("a", 599, cellPoint(0));
    dropFile("b", 300, pastTheLastCell());
    EXPECT_EQ(tagsOf(*editor), "ab");
    expectEndToEnd(*editor, timeline, {599, 300});

    // A Ctrl copy of the first clip before the second, then another file at the end.
    dragCell(0, 1, true);
    EXPECT_EQ(tagsOf(*editor), "aab");
    dropFile("c", 300, pastTheLastCell());
    EXPECT_EQ(tagsOf(*editor), "aabc");
    expectEndToEnd(*editor, timeline, {599, 599, 300, 300});

    dropFile("d", 1, cellPoint(1));
    EXPECT_EQ(tagsOf(*editor), "adabc");
    dragCell(0, editor->objectCount(), false);
    EXPECT_EQ(tagsOf(*editor), "dabca");
    expectEndToEnd(*editor, timeline, {1, 599, 300, 300, 599});
}

INSTANTIATE_TEST_SUITE_P(Rates, StoryboardPlacementRates, ::testing::ValuesIn(kRateCases));

} // namespace
