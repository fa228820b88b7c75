/*
 * Drives the storyboard widget with synthesized mouse and key events and checks selection,
 * drag-and-drop moving and copying, the time cursor, hover status messages and key commands. The
 * fixture's helpers send each QMouseEvent straight to the board with sendEvent, so the board
 * handles it before the call returns and the test can check its state on the next line. Gestures
 * are built from press, drag and release in that order. Tests that move or copy cells compare
 * order() snapshots taken before and after the gesture.
 */
#include "tests/views/StoryboardFixture.h"

#include "engine/api/IZRObject.h"

#include <QMouseEvent>

#include <vector>

using namespace viewstest;

namespace {

class ZRStoryboardMouseTest : public StoryboardTest {
protected:
    // Only the button state in `buttons` is chosen by the caller; presses and releases report the
    // left button as the one that changed, and moves report no button, as Qt expects for these
    // event types.
    void send(QEvent::Type type, QPoint p, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // The global position is mapped from the board, so handlers that read either the local or
        // the global position see the same point.
        QMouseEvent e(type, p, board->mapToGlobal(p), button, buttons, mods);
        QCoreApplication::sendEvent(board, &e);
    }
    void press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
    }
    void drag(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        send(QEvent::MouseMove, p, Qt::LeftButton, mods);
    }
    void release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The state after a release holds no buttons, since the left button was just let go.
        send(QEvent::MouseButtonRelease, p, Qt::NoButton, mods);
    }
    // With no move between press and release, a click can never cross the drag threshold and start
    // a drag.
    void click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        press(p, mods);
        release(p, mods);
    }

    // Snapshot of the editor's objects in index order; tests compare pointers rather than indices
    // so that a move shows up as a change.
    std::vector<IZRObject*> order() {
        std::vector<IZRObject*> out;
        for (int i = 0; i < editor->objectCount(); ++i)
            out.push_back(editor->objectAt(i));
        return out;
    }

    /// A point in the band above the cells, over cell `i` at x offset `dx`.
    static QPoint bandPoint(int i, int dx) { return QPoint(167 + 80 * i + dx, 42); }
};

// Single clicks replace the selection, Ctrl toggles one cell, and Shift selects a range from the
// anchor. The anchor stays at 2 even after Ctrl deselects cell 2.
TEST_F(ZRStoryboardMouseTest, ClicksSelectWithCtrlAndShiftVariants) {
    addClips(6);
    click(cellPoint(2));
    EXPECT_EQ(selected(), (std::vector<int>{2}));
    EXPECT_EQ(board->currentCell(), 2);
    EXPECT_DOUBLE_EQ(board->currentFraction(), 0.0);
    click(cellPoint(2));
    EXPECT_EQ(selected(), (std::vector<int>{2}));

    click(cellPoint(4), Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{2, 4}));
    click(cellPoint(2), Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{4}));
    EXPECT_FALSE(board->isCopyMode());

    click(cellPoint(5), Qt::ShiftModifier); // from the anchor (2)
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4, 5}));

    // A click away from every cell clears both the selection and the anchor, so the next Shift
    // click ranges from cell 0.
    click(QPoint(120, 80)); // off the cells
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(board->anchorCell(), -1);
    click(cellPoint(3), Qt::ShiftModifier); // no anchor: from cell 0
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2, 3}));
}

// The drag threshold is checked per axis: (3, -3) starts nothing, while (4, 0) starts a drag.
TEST_F(ZRStoryboardMouseTest, ThreePixelsStartNoDragFourDo) {
    addClips(4);
    QSignalSpy modes(board, &ZRStoryboard::draggingMode);
    press(cellPoint(1));
    drag(cellPoint(1) + QPoint(3, -3));
    EXPECT_FALSE(board->isDraggingCells());
    drag(cellPoint(1) + QPoint(4, 0));
    EXPECT_TRUE(board->isDraggingCells());
    EXPECT_EQ(selected(), (std::vector<int>{1}));
    EXPECT_EQ(board->dragFeedback().size(), 1);
    EXPECT_EQ(board->cursorShape(), 8);
    const std::vector<IZRObject*> before = order();
    release(cellPoint(1) + QPoint(4, 0)); // over the cell it started from
    EXPECT_EQ(order(), before);
    EXPECT_FALSE(board->isDraggingCells());
    EXPECT_TRUE(board->dragFeedback().isEmpty());
    // draggingMode fires once when the drag starts and once when it ends, and the last emission
    // carries false.
    ASSERT_EQ(modes.count(), 2);
    EXPECT_FALSE(modes.last().at(0).toBool());
}

TEST_F(ZRStoryboardMouseTest, DraggingMovesCtrlCopiesEscapeCancels) {
    addClips(4);
    const std::vector<IZRObject*> start = order();
    press(cellPoint(0));
    drag(cellPoint(1));
    drag(cellPoint(3));
    release(cellPoint(3));
    // Dropping cell 0 over cell 3 moves the first object to the end, and the other three shift
    // down by one.
    EXPECT_EQ(order(), (std::vector<IZRObject*>{start[1], start[2], start[3], start[0]}));

    // Escape: no change.
    const std::vector<IZRObject*> moved = order();
    press(cellPoint(0));
    drag(cellPoint(2));
    // Escape ends the drag while the button is still down, so the release that follows changes
    // nothing.
    QTest::keyClick(board, Qt::Key_Escape);
    EXPECT_FALSE(board->isDraggingCells());
    release(cellPoint(2));
    EXPECT_EQ(order(), moved);

    // Ctrl pressed during the drag: a copy.
    press(cellPoint(1));
    drag(cellPoint(2));
    // Ctrl pressed mid-drag turns the move into a copy, so the drop adds an object (4 to 5).
    QTest::keyPress(board, Qt::Key_Control);
    EXPECT_TRUE(board->isCopyMode());
    EXPECT_EQ(board->cursorShape(), 9);
    release(cellPoint(3), Qt::ControlModifier);
    QTest::keyRelease(board, Qt::Key_Control);
    EXPECT_EQ(editor->objectCount(), 5);
}

// A clip moved or copied with the cursor on it takes the cursor along, and the views hear the
// time where it lies now: the player does not stay at its old time.
TEST_F(ZRStoryboardMouseTest, TheCursorsClipMovedOrCopiedTellsItsNewTime) {
    addClips(5);
    std::vector<int64_t> told;
    QObject::connect(board, qOverload<IZRPos*, QWidget*>(&ZRStoryboard::positionChanged), board,
                     [&](IZRPos* p, QWidget*) { told.push_back(zrFrameOf(p)); });
    click(cellPoint(4));
    IZRObject* moved = editor->objectAt(4);
    // The frames told put each cell 50 frames on: cell 4 reports 200 and, after the move, cell 2
    // reports 100.
    ASSERT_EQ(told, std::vector<int64_t>{200});
    told.clear();
    press(cellPoint(4));
    drag(cellPoint(3));
    drag(cellPoint(2));
    release(cellPoint(2));
    ASSERT_EQ(editor->objectAt(2), moved);
    EXPECT_EQ(board->currentCell(), 2);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 100);

    // A copy put before the clip it copies moves that clip later.
    IZRObject* copied = editor->objectAt(3);
    told.clear();
    press(cellPoint(3));
    drag(cellPoint(2));
    QTest::keyPress(board, Qt::Key_Control);
    drag(cellPoint(1), Qt::ControlModifier);
    release(cellPoint(1), Qt::ControlModifier);
    QTest::keyRelease(board, Qt::Key_Control);
    ASSERT_EQ(editor->objectCount(), 6);
    ASSERT_EQ(editor->objectAt(4), copied);
    EXPECT_EQ(board->currentCell(), 4);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 200);
}

// Dropping moved cells shows the times of the clip now under the pointer at once, not those of
// the clip that lay there during the drag.
TEST_F(ZRStoryboardMouseTest, AMoveShowsTheNewTimesUnderThePointer) {
    addClips(1, "first.avi");
    addClips(2, "other.avi");
    QSignalSpy status(board, &ZRStoryboard::status_message);
    press(cellPoint(0));
    drag(cellPoint(1));
    drag(cellPoint(2));
    ASSERT_FALSE(status.isEmpty());
    // During the drag, the status shows the clip that was under the pointer then: the second
    // other.avi, starting at 4 s.
    EXPECT_TRUE(status.last().at(0).toString().contains("other.avi] start: 00:00:04.00"));
    release(cellPoint(2));
    ASSERT_EQ(editor->objectCount(), 3);
    const QString after = status.last().at(0).toString();
    // After the drop, first.avi occupies cell 2 and the status already names it with that cell's
    // start.
    EXPECT_TRUE(after.contains("first.avi] start: 00:00:04.00")) << after.toStdString();
}

TEST_F(ZRStoryboardMouseTest, SelectionsBesideATransitionCannotBeDragged) {
    addClips(4);
    // Clip 1 leads into clip 2 through a transition (an unplaced one is enough here).
    record(1)->pendingTransition = 1;
    const std::vector<IZRObject*> before = order();
    for (int cell : {1, 2}) {
        SCOPED_TRACE(cell);
        press(cellPoint(cell));
        // A 10-pixel move is well past the threshold, so the missing drag comes from the
        // transition and not from the distance.
        drag(cellPoint(cell) + QPoint(0, 10));
        EXPECT_FALSE(board->isDraggingCells());
        drag(cellPoint(3));
        release(cellPoint(3));
        EXPECT_EQ(order(), before);
    }
    press(cellPoint(3)); // no transition touches clip 3
    drag(cellPoint(3) + QPoint(10, 0));
    EXPECT_TRUE(board->isDraggingCells());
    release(cellPoint(3) + QPoint(10, 0));
    // Clears the transition again so that the record ends without it.
    record(1)->pendingTransition = 0;
}

// A press in the band above the cells grabs the time cursor. bandPoint(1, 30) lands 30 pixels into
// cell 1, which the test expects to give the fraction 30/67.
TEST_F(ZRStoryboardMouseTest, TimeCursorIsDraggedAndPinnedAtBothEdges) {
    addClips(20);
    press(bandPoint(1, 30));
    EXPECT_TRUE(board->isDraggingCursor());
    EXPECT_EQ(board->currentCell(), 1);
    EXPECT_DOUBLE_EQ(board->currentFraction(), 30.0 / 67);

    drag(bandPoint(2, 20));
    EXPECT_EQ(board->currentCell(), 2);
    // x = 20 lies left of cell 0's band, which starts at 167, so the cursor stays at the very
    // start, even further left at 5.
    drag(QPoint(20, 42)); // past the left end: pinned at cell 0's start
    EXPECT_EQ(board->currentCell(), 0);
    EXPECT_DOUBLE_EQ(board->currentFraction(), 0.0);
    drag(QPoint(5, 42));
    EXPECT_EQ(board->currentCell(), 0);
    drag(bandPoint(3, 20)); // back: released
    EXPECT_EQ(board->currentCell(), 3);

    // Past the right end, the cursor holds at the last cell in view (7), and moving back slightly
    // leaves both cell and fraction unchanged.
    drag(QPoint(799, 42)); // past the right end
    const int pinnedCell = board->currentCell();
    const double pinnedFraction = board->currentFraction();
    EXPECT_EQ(pinnedCell, 7);
    drag(QPoint(795, 42));
    EXPECT_EQ(board->currentCell(), pinnedCell);
    EXPECT_DOUBLE_EQ(board->currentFraction(), pinnedFraction);
    EXPECT_EQ(board->visibleFirst(), 0); // no scrolling while the cursor is dragged
    release(QPoint(795, 42));
    EXPECT_FALSE(board->isDraggingCursor());
}

TEST_F(ZRStoryboardMouseTest, ShiftDragOfTheCursorStaysInsideTheCell) {
    addClips(3);
    press(bandPoint(0, 10));
    drag(bandPoint(0, 20), Qt::ShiftModifier);
    // Offset 73 lies past the 67 pixels the fraction is measured over. With Shift held, the cursor
    // keeps to cell 0 and the fraction stays at most 1.
    drag(bandPoint(0, 73), Qt::ShiftModifier); // right margin of cell 0, fraction > 1 unclamped
    EXPECT_EQ(board->currentCell(), 0);
    EXPECT_LE(board->currentFraction(), 1.0);
    release(bandPoint(0, 73));
}

TEST_F(ZRStoryboardMouseTest, KeysActOnTheSelection) {
    addClips(5);
    QTest::keyClick(board, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 5u);
    board->deselectCells(1, 2, false);
    QTest::keyClick(board, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2}));

    click(cellPoint(2)); // anchor 2
    // Shift+End and Shift+Home each rebuild the range from the anchor (2) rather than extending
    // the previous range.
    QTest::keyClick(board, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4}));
    QTest::keyClick(board, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));

    // Delete removes the three selected cells (0 to 2), leaving two objects.
    QTest::keyClick(board, Qt::Key_Delete);
    EXPECT_EQ(editor->objectCount(), 2);
}

TEST_F(ZRStoryboardMouseTest, HoverShowsTheClipTimesAndLosingFocusClearsTheSelection) {
    addClips(2);
    QSignalSpy status(board, &ZRStoryboard::status_message);
    send(QEvent::MouseMove, cellPoint(1), Qt::NoButton);
    // The first hover over a cell emits exactly one status message with that clip's times.
    ASSERT_EQ(status.count(), 1);
    const QString text = status.last().at(0).toString();
    EXPECT_TRUE(text.startsWith("[") && text.contains("clip.avi] start: 00:00:02.00 end:"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("mark-out: 00:00:01.24")) << text.toStdString();
    EXPECT_EQ(board->cursorShape(), 7);
    send(QEvent::MouseMove, cellPoint(1) + QPoint(1, 0), Qt::NoButton);
    // A move that stays over the same cell emits nothing new. Leaving the cells emits a second
    // message and resets the cursor shape.
    EXPECT_EQ(status.count(), 1);
    send(QEvent::MouseMove, QPoint(100, 20), Qt::NoButton);
    EXPECT_EQ(status.count(), 2);
    EXPECT_EQ(board->cursorShape(), 0);

    board->selectAllCells(false);
    board->setFocus();
    // Focus has to be gained before it can be lost, and losing it clears the selection.
    board->clearFocus();
    EXPECT_TRUE(selected().empty());
}

TEST_F(ZRStoryboardMouseTest, OtherToolsLeaveTheMouseIdle) {
    addClips(2);
    // After toolSelected(2), a click on a cell selects nothing.
    board->toolSelected(2);
    click(cellPoint(1));
    EXPECT_TRUE(selected().empty());
}

} // namespace
