// Drags from outside the timeline as Qt delivers them to the view: a drag entering over the
// ruler, the track names or a track that refuses it, moving onto a track and dropping there lands
// on that track, even when that track sees a single move before the drop (a hand's coarse drag).
#include "editor/ZRChainLinks.h"
#include "editor/ZREngineDrag.h"
#include "editor/ZRTitleDrag.h"
#include "tests/views/TracksFixture.h"

#include <QApplication>
#include <QMimeData>
#include <QTimer>

#include <functional>
#include <memory>

using namespace viewstest;

namespace {

/// Delivers a drag to a widget by Qt's rules: a widget that refuses the enter gets no move and no
/// drop until the drag leaves it; the answer to the enter, and then to each move, is carried into
/// the next move as its starting answer, and the drop comes only when the last move was accepted
/// (otherwise the drag ends with a leave).
class QtDragRules {
public:
    QtDragRules(QWidget* target, const QMimeData* data) : m_target(target), m_data(data) {}

    void enter(QPoint at) {
        QDragEnterEvent e(at, Qt::CopyAction, m_data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_target, &e);
        m_entered = e.isAccepted();
        m_last = e.isAccepted() && e.dropAction() != Qt::IgnoreAction ? e.dropAction()
                                                                      : Qt::IgnoreAction;
        move(at);
    }
    /// True when the move was accepted (Qt shows the drop cursor).
    bool move(QPoint at) {
        if (!m_entered) return false;
        QDragMoveEvent e(at, Qt::CopyAction, m_data, Qt::LeftButton, Qt::NoModifier);
        if (m_last != Qt::IgnoreAction) {
            e.setDropAction(m_last);
            e.accept();
        }
        QApplication::sendEvent(m_target, &e);
        m_last = e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
        return m_last != Qt::IgnoreAction;
    }
    /// True when the drop was delivered.
    bool drop(QPoint at) {
        if (!m_entered) return false;
        if (m_last == Qt::IgnoreAction) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(m_target, &leave);
            return false;
        }
        QDropEvent e(QPointF(at), Qt::CopyAction, m_data, Qt::LeftButton, Qt::NoModifier);
        e.setDropAction(m_last);
        QApplication::sendEvent(m_target, &e);
        return true;
    }

private:
    QWidget* m_target;
    const QMimeData* m_data;
    Qt::DropAction m_last = Qt::IgnoreAction;
    bool m_entered = false;
};

class TimelineViewDropTest : public TracksTest {
protected:
    bool realTransitionAndTitleTracks() const override { return true; }

    /// A point on the ruler above `frame`.
    QPoint overRuler(double frame) {
        return QPoint(at(Video, frame).x(), view->rulerRect().center().y());
    }
    /// A point on a track's name column.
    QPoint overName(int track) {
        const QRect header = view->trackAt(track)->headerRect();
        return QPoint(header.center().x(), header.center().y() - view->verticalValue());
    }

    QTemporaryDir dir;
};

TEST_F(TimelineViewDropTest, DragsLandOnTheTrackTheyDropOnWhereverTheyEnter) {
    struct Case {
        const char* what;
        std::function<QMimeData*()> data;
        int track;
        double frame;
        std::function<bool()> landed;
        /// Where the drag enters the view, then moves once onto the track and drops: -1 over
        /// the ruler, else over a track that refuses it.
        int enterTrack;
    };
    const Case cases[] = {
        {"a sound on AUDIO2", [&] { return urlData(mediaFiles(dir, {"music.avi"})); }, Audio2, 20,
         [&] { return audio(Audio2)->firstObject() != nullptr; }, Transition},
        {"a title on TITLES",
         [] {
             ZRTitleSettings title;
             title.text = QStringLiteral("Hello");
             title.duration = 2000;
             return ZRTitleDrag::mimeData(title);
         },
         Titles, 20, [&] { return view->trackAt(Titles)->firstObject() != nullptr; }, Transition},
        {"an effect on a clip",
         [] { return ZREngineDrag::mimeData(1, "Video Effect", "Colour", "Test Invert"); }, Video,
         75, [&] { return chainlinks::clip(editor->objectAt(1))->effect != nullptr; }, -1},
        {"a transition on TRANSITION",
         [] { return ZREngineDrag::mimeData(1, "Transition", "Basic", "Test Fade"); }, Transition,
         70, [&] { return editor->transitionOf(0) != nullptr; }, Audio1},
    };
    // 0..49, 50..99, 100..149; the effect goes first, before the transition moves the clips.
    addClips(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<QMimeData> data(c.data());
        QtDragRules drag(view.get(), data.get());
        const QPoint entry = c.enterTrack < 0 ? overRuler(c.frame) : at(c.enterTrack, c.frame);
        drag.enter(entry);
        EXPECT_FALSE(drag.move(entry + QPoint(1, 0))) << "no drop where the drag entered";
        // One move over the track before the drop, as a hand's coarse drag gives.
        EXPECT_TRUE(drag.move(at(c.track, c.frame)));
        EXPECT_TRUE(drag.drop(at(c.track, c.frame)));
        EXPECT_TRUE(c.landed());
    }
}

// A drag's first move onto the track in the strip at either edge where the view scrolls by
// itself is still answered: released there, the clip lands as anywhere else on the track.
TEST_F(TimelineViewDropTest, AClipDroppedInTheAutoScrollStripAtEitherEdgeLands) {
    struct Case {
        const char* what;
        int clips;
        bool left;
        /// The index the new clip takes: on a clip it goes before that clip, beside them last.
        int index;
    };
    const Case cases[] = {
        {"left edge, empty track", 0, true, 0},
        {"left edge, on the first clip", 2, true, 0},
        {"right edge, empty track", 0, false, 0},
        {"right edge, beside the clips", 2, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As File > New does.
        editor->newProject();
        view->slotNewProject();
        ASSERT_EQ(editor->objectCount(), 0);
        addClips(c.clips);
        ASSERT_EQ(view->horizontalValue(), 0);
        IZRObject* first = c.clips ? editor->objectAt(0) : nullptr;
        const QRect time = view->timeAreaRect();
        const int y = at(Video, 0).y();
        const QPoint target(c.left ? time.left() + 12 : time.right() - 10, y);
        const std::unique_ptr<QMimeData> data(urlData(mediaFiles(dir, {"shot.avi"})));
        QtDragRules drag(view.get(), data.get());
        // Enters over the middle of the ruler, where nothing takes it; a single move reaches the
        // track.
        drag.enter(QPoint(time.center().x(), view->rulerRect().center().y()));
        EXPECT_FALSE(view->isAutoScrolling());
        EXPECT_TRUE(drag.move(target));
        EXPECT_TRUE(view->isAutoScrolling());
        EXPECT_TRUE(drag.drop(target));
        EXPECT_FALSE(view->isAutoScrolling());
        ASSERT_EQ(editor->objectCount(), c.clips + 1);
        if (first) {
            EXPECT_EQ(editor->indexOf(first), c.index == 0 ? 1 : 0);
        }
        // The scroll timer stops on its first tick after the drop.
        EXPECT_EVENTUALLY(!view->autoScrollTimer()->isActive());
    }
}

TEST_F(TimelineViewDropTest, WhereNoTrackTakesTheDragTheCursorSaysNoDrop) {
    addClips(2);
    const std::unique_ptr<QMimeData> data(urlData(mediaFiles(dir, {"music.avi"})));
    QtDragRules drag(view.get(), data.get());
    drag.enter(overName(Audio2));
    EXPECT_FALSE(drag.move(overName(Audio3))) << "the track names take no drop";
    EXPECT_FALSE(drag.move(at(Titles, 20))) << "a sound is no title";
    EXPECT_TRUE(drag.move(at(Audio3, 20)));
    EXPECT_FALSE(drag.move(overRuler(20)));
    // Released where nothing takes it, the drag ends with a leave and leaves nothing behind.
    EXPECT_FALSE(drag.drop(overRuler(20)));
    EXPECT_EQ(view->dragTrack(), nullptr);
    EXPECT_EQ(audio(Audio3)->firstObject(), nullptr);
    EXPECT_EQ(audio(Audio3)->dropObject(), nullptr);

    // Data no track reads is refused on entering.
    QMimeData other;
    other.setData(QStringLiteral("application/x-other"), "words");
    QDragEnterEvent enter(overRuler(20), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

} // namespace
