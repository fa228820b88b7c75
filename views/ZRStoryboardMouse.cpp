// The storyboard's direct manipulation: selecting cells, transitions and effects with the mouse,
// dragging the time cursor along the cells, moving and copying selected cells, the hover status
// text, and the editing keys.

#include "views/ZRStoryboard.h"

#include "classes/skins/ZRSkinPreload.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRUserData.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRTimeline.h"
#include "views/ZRClipStatusText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

using G = ZRStoryboardGeometry;

namespace {

// Pixels from a cell's left or right edge within which the dragged cursor snaps to fraction 0 or
// 1. It is also the margin given to cellAndFractionAt on a press.
constexpr int kPressMargin = 4;
// The pointer must move more than this many pixels in x or y from the press before a cell drag
// starts.
constexpr int kDragThreshold = 3;
// Cursor image pixels with this alpha or less do not grab the time cursor.
constexpr int kCursorAlphaLimit = 50;

enum Shape {
    Arrow = ZRCursor::Arrow,
    OverItem = ZRCursor::Move,
    MovingCells = ZRCursor::MovingCells,
    CopyingCells = ZRCursor::CopyingCells,
    NoDrop = ZRCursor::NoDrop,
    TimeCursor = ZRCursor::TimeCursor
};

} // namespace

// The hit test reads the cursor image at the point relative to the cursor's place on screen, so
// its transparent parts miss. The cursor is never hit in an empty project.
bool ZRStoryboard::pointOnCursor(const QPoint& p) const {
    if (m_projectEmpty) return false;
    const QRect r = onScreen(m_cursorRect);
    if (!r.contains(p)) return false;
    return qAlpha(m_cursorImage.pixel(p - r.topLeft())) > kCursorAlphaLimit;
}

// The time cursor takes precedence over cells and transitions, which take precedence over the
// plain arrow.
void ZRStoryboard::updateHoverCursor() {
    if (pointOnCursor(m_lastMousePoint))
        setCursorShape(TimeCursor);
    else if (cellAt(m_lastMousePoint) >= 0 || transitionAt(m_lastMousePoint))
        setCursorShape(OverItem);
    else
        setCursorShape(Arrow);
}

// Empty for a cell without a clip (for example -1) or without a timeline.
QString ZRStoryboard::hoverText(int cell) const {
    IZRObject* clip = clipAt(cell);
    return clip && m_timeline ? clipStatusText(m_timeline->factory(), clip) : QString();
}

QString ZRStoryboard::pointerStatusText() const {
    return m_pointerInside ? hoverText(cellAt(m_lastMousePoint)) : QString();
}

void ZRStoryboard::leaveEvent(QEvent* e) {
    QSBWidget::leaveEvent(e);
    m_pointerInside = false;
}

// Only a left press in Select mode acts. Every press records the point, buttons and modifiers at
// the end.
void ZRStoryboard::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    m_pointerInside = true;
    if (m_editMode == SelectMode && e->button() == Qt::LeftButton) {
        const int cell = cellAt(p);
        IZRObject* transition = transitionAt(p);
        const int hs = m_geometry.hotSpot();
        // The cursor is grabbed only while no drag or pin is active. The band runs from the cursor
        // area's top to just below the content's top, and it counts only over a visible clip cell.
        if (!m_draggingCells && !m_draggingCursor && !m_cursorPinned) {
            const QRect band(QPoint(m_contentRect.left(), m_cursorArea.top()),
                             QPoint(m_contentRect.right(), m_contentRect.top() + 1));
            int bandCell = -1;
            double bandFraction = 0.0;
            const bool inBand = band.contains(p) &&
                                cellAndFractionAt(p, kPressMargin, &bandCell, &bandFraction) &&
                                isVisibleCell(bandCell);
            const bool onCursor = pointOnCursor(p);
            const int cursorLeft = onScreen(m_cursorRect).left();
            // The grab offset keeps the cursor from jumping. For example, with cursorLeft 100, hot
            // spot 6 and a press at 110, the offset is 4. Later moves then give x = 106, the hot
            // spot's place.
            if (onCursor) {
                m_cursorGrabOffset = p.x() - hs - cursorLeft;
                m_cursorDragPoint = QPoint(cursorLeft + hs, p.y());
                setCursorShape(TimeCursor);
            }
            // A cursor drag starts only on a press in the band off a cell, or on the cursor at or
            // left of the content's left edge. A band press moves the cursor there, unless the
            // press is also on the cursor over another cell.
            if ((inBand && cell < 0) || (onCursor && p.x() <= m_contentRect.left())) {
                if (inBand && cell < 0 && (!onCursor || bandCell == m_currentCell))
                    setCursorPosition(bandCell, bandFraction);
                m_cursorGrabOffset = 0;
                m_cursorDragPoint = QPoint(p.x() + hs, p.y());
                m_draggingCursor = true;
                Q_EMIT draggingMode(true);
            }
        }

        // The transition is remembered so that the release toggles its selection, and the cursor
        // goes to its start.
        if (transition) {
            if (!m_draggingCells) {
                m_pressedTransition = transition;
                moveCursorTo(transition->startPos());
            }
        } else if (cell >= 0) {
            ZRVideoUserData* record = recordOf(cell);
            const bool ctrl = e->modifiers() & Qt::ControlModifier;
            // The icon is chosen by the EffectSelected flag. Its rectangle is centred on the
            // thumbnail and sits on its bottom edge.
            const PSDLayer* icon =
                record ? m_effectIcon[record->videoFlags & ZRVideoUserData::EffectSelected ? 1 : 0]
                       : nullptr;
            QRect iconRect;
            if (icon) {
                const QRect thumb = onScreen(G::thumbnail(cell));
                iconRect = QRect(QPoint(thumb.left() + thumb.width() / 2 - icon->image.width() / 2,
                                        thumb.bottom() - icon->image.height()),
                                 icon->image.size());
            }
            // A press on the effect icon selects the effect rather than the clip. With Ctrl it
            // toggles; otherwise the clip selection and the anchor are cleared first. No cell drag
            // can start from here.
            if (record && record->effect && iconRect.contains(p)) {
                if (ctrl) {
                    record->videoFlags ^= ZRVideoUserData::EffectSelected;
                } else {
                    deselectAll(true);
                    m_anchorCell = -1;
                    record->videoFlags |= ZRVideoUserData::EffectSelected;
                }
                repaintCell(cell);
            } else if (!m_draggingCells) {
                // Ctrl prepares a copy drag. Shift selects from the anchor (0 when there is none)
                // to the cell, and leaves the pressed cell and the anchor as they were.
                if (ctrl) {
                    m_copyMode = m_ctrlPressed = true;
                    m_pressedCell = m_anchorCell = cell;
                } else if (e->modifiers() & Qt::ShiftModifier) {
                    selectCells(m_anchorCell < 0 ? 0 : m_anchorCell, cell, true);
                } else {
                    m_pressedCell = m_anchorCell = cell;
                }
                // The press point feeds the drag threshold, and the origin cell decides on release
                // whether a move is needed.
                m_pressPoint = p;
                m_pressedOnCell = true;
                m_originCell = cell;
            }
        } else if (!m_draggingCursor && !m_cursorPinned) {
            deselectAll(true);
            m_anchorCell = -1;
        }
        setStatusText(QString(), 0);
    }
    m_lastMousePoint = p;
    m_lastButtons = e->buttons();
    m_lastModifiers = e->modifiers();
}

// x is the cursor hot spot's widget x. Past either content edge, the cursor is pinned there and
// the pin point is kept. mouseMoveEvent stops calling this until the pointer crosses back, but
// this call still places the cursor at the edge.
void ZRStoryboard::dragCursor(const QPoint& p, int x, Qt::KeyboardModifiers previous) {
    setCursorShape(TimeCursor);
    if (x < m_contentRect.left()) {
        m_cursorPinned = m_cursorPinnedLeft = true;
        m_pinPoint = QPoint(m_contentRect.left(), p.y());
        x = m_contentRect.left();
    } else if (x > m_contentRect.right()) {
        m_cursorPinned = true;
        m_cursorPinnedLeft = false;
        m_pinPoint = QPoint(m_contentRect.right(), p.y());
        x = m_contentRect.right();
    } else {
        m_cursorDragPoint = QPoint(x, p.y());
    }
    const int dx0 = x + m_scrollX - G::kLeft;
    if (dx0 < 0) return;
    // A slot whose remainder reaches the middle of the gap after it belongs to the next cell. Its
    // dx is then negative, and the fraction clamps to 0. Past the last clip, the cursor stays
    // where it is.
    int q = dx0 / G::kCellPitch;
    if (dx0 % G::kCellPitch >= G::kCellWidth + G::kGap / 2) ++q;
    if (q >= clipCount()) return;
    const QRect cell = onScreen(G::cell(q));
    const int dx = x - cell.left();
    double fraction;
    // With Shift held, there is no snapping, and the fraction follows the pointer exactly.
    if (previous & Qt::ShiftModifier)
        fraction = double(dx) / G::kFractionSpan;
    else if (dx < kPressMargin)
        fraction = 0.0;
    else if (cell.right() - x < kPressMargin)
        fraction = 1.0;
    else
        fraction = double(dx) / G::kFractionSpan;
    setCursorPosition(q, std::clamp(fraction, 0.0, 1.0));
}

// Scans every clip. A selected clip with a transition after it, or whose previous clip has one,
// makes a move or copy refused.
bool ZRStoryboard::selectionTouchesTransition() {
    const int n = clipCount();
    for (int i = 0; i < n; ++i) {
        ZRVideoUserData* record = recordOf(i);
        if (!record || !record->isSelected()) continue;
        if (record->hasTransition()) return true;
        auto* previous = dynamic_cast<ZRVideoUserData*>(ZRUserData::of(record->previous));
        if (previous && previous->hasTransition()) return true;
    }
    return false;
}

// Feedback rectangles are made only for selected cells within twice the visible count on each
// side. For example, with cells 10..14 visible, s = 10 and cells 0..24 are scanned. Each rectangle
// is shifted by the pointer's movement since the press.
void ZRStoryboard::startCellDrag(const QPoint& p) {
    m_pressedOnCell = false;
    m_draggingCells = true;
    Q_EMIT draggingMode(true);
    m_dragFeedback.clear();
    const int n = clipCount();
    const int s = 2 * std::max(0, m_visibleLast - m_visibleFirst + 1);
    const int from = std::max(0, m_visibleFirst - s);
    const int to = std::min(n - 1, m_visibleLast + s);
    const QPoint moved = p - m_pressPoint;
    for (int i = from; i <= to; ++i)
        if (m_editor->isSelected(i)) m_dragFeedback.append(onScreen(G::cell(i)).translated(moved));
    for (const QRect& r : m_dragFeedback)
        update(r);
    setCursorShape(MovingCells);
}

// The old and the new places are both repainted. Each rectangle keeps the cell's size.
void ZRStoryboard::moveFeedback(const QPoint& p) {
    const QPoint by = p - m_lastDragPoint;
    for (QRect& r : m_dragFeedback) {
        update(r);
        r = QRect(r.topLeft() + by, QSize(G::kCellWidth, G::kCellHeight));
        update(r);
    }
    m_lastDragPoint = p;
}

// Outside Select mode, a move is only recorded. x is the pointer less the grab offset, which
// places the cursor's hot spot.
void ZRStoryboard::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    m_pointerInside = true;
    if (m_editMode != SelectMode) {
        m_lastMousePoint = p;
        m_lastButtons = e->buttons();
        m_lastModifiers = e->modifiers();
        return;
    }
    const int x = p.x() - m_cursorGrabOffset;
    const int cell = cellAt(p);
    if (e->buttons() & Qt::LeftButton) {
        // Once the pointer comes back over the pin point, the pin is released and dragging
        // continues from the edge.
        if (m_cursorPinned && ((m_cursorPinnedLeft && x >= m_pinPoint.x()) ||
                               (!m_cursorPinnedLeft && x <= m_pinPoint.x()))) {
            m_cursorPinned = false;
            m_cursorDragPoint = m_pinPoint;
        }
        if (m_draggingCursor && !m_draggingCells) {
            if (!m_cursorPinned) dragCursor(p, x, m_lastModifiers);
        } else if (m_pressedOnCell) {
            m_lastDragPoint = p;
            if (std::abs(p.x() - m_pressPoint.x()) > kDragThreshold ||
                std::abs(p.y() - m_pressPoint.y()) > kDragThreshold) {
                // Dragging an unselected cell makes it the selection, alone unless Ctrl was
                // pressed, and moves the cursor there. Clearing the pressed cell keeps the release
                // from treating the drag as a click.
                if (m_originCell >= 0 && m_originCell == m_pressedCell &&
                    !m_editor->isSelected(m_originCell)) {
                    if (!m_ctrlPressed) {
                        deselectAll(true);
                        selectCell(m_originCell, true);
                    }
                    if (m_currentCell != m_originCell &&
                        (!m_ctrlPressed || m_editor->selectedCount() == 0))
                        setCursorPosition(m_originCell, 0.0);
                    m_pressedCell = -1;
                }
                // A refused drag ends at once, so the release moves nothing.
                if (selectionTouchesTransition()) {
                    endDrag();
                    updateHoverCursor();
                } else {
                    startCellDrag(p);
                }
            }
        } else if (m_draggingCells) {
            // During a drag, off-cell shapes follow the live Ctrl key, while over a cell the copy
            // flag decides. Over a selected cell the shape is always the moving one.
            if (!hasClips())
                setCursorShape(NoDrop);
            else if (cell >= 0)
                setCursorShape(m_editor->isSelected(cell) || !m_copyMode ? MovingCells
                                                                         : CopyingCells);
            else
                setCursorShape(e->modifiers() & Qt::ControlModifier ? CopyingCells : MovingCells);
            if (!m_dragFeedback.isEmpty() && p != m_lastDragPoint) moveFeedback(p);
        } else {
            setCursorShape(Arrow);
        }
    } else {
        m_lastMousePoint = p;
        updateHoverCursor();
    }
    // Sent on every move; setStatusText drops repeats.
    setStatusText(cell >= 0 ? hoverText(cell) : QString(), 0);
    m_lastMousePoint = p;
    m_lastButtons = e->buttons();
    m_lastModifiers = e->modifiers();
}

// Resets the cursor drag and the pin as well as the cell drag. draggingMode(false) is emitted even
// when no drag started.
void ZRStoryboard::endDrag() {
    for (const QRect& r : m_dragFeedback)
        update(r);
    m_dragFeedback.clear();
    m_originCell = -1;
    m_ctrlPressed = false;
    m_draggingCells = m_pressedOnCell = m_copyMode = m_draggingCursor = m_cursorPinned = false;
    m_pressPoint = QPoint(0, 0);
    Q_EMIT draggingMode(false);
}

// The feedback is erased first. The target is whatever cell the geometry gives at the release x,
// clip or not.
void ZRStoryboard::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (m_editMode == SelectMode && e->button() == Qt::LeftButton && m_editor) {
        for (const QRect& r : m_dragFeedback)
            update(r);
        m_dragFeedback.clear();
        int target = -1;
        double fraction = 0.0;
        cellAndFractionAt(p, 0, &target, &fraction);
        IZRObject* transition = transitionAt(p);
        const int cell = cellAt(p);
        if (transition && !m_draggingCells) {
            // Only a release on the pressed transition counts. It clears the clip selection and
            // toggles the transition's own selection.
            if (transition == m_pressedTransition) {
                deselectAll(true);
                if (ZRUserData* data = ZRUserData::of(transition)) {
                    data->setSelected(!data->isSelected());
                    repaintCell(data->number);
                }
                m_pressedTransition = nullptr;
            }
        } else if (cell >= 0 && !m_draggingCells && cell == m_pressedCell) {
            bool moveCursor;
            if (m_ctrlPressed) {
                const int k = m_editor->selectedCount();
                if (m_editor->isSelected(cell)) {
                    deselectCell(cell, true);
                    moveCursor = k == 0;
                } else {
                    selectCell(cell, true);
                    moveCursor = k == 1;
                }
            } else {
                if (!m_editor->isSelected(cell)) {
                    deselectAll(true);
                    selectCell(cell, true);
                } else {
                    deselectCells(0, cell - 1, false);
                    deselectCells(cell + 1, clipCount() - 1, true);
                }
                moveCursor = true;
            }
            if (moveCursor && m_currentCell != cell) setCursorPosition(cell, 0.0);
            m_pressedCell = -1;
        }
        // A copy always lands at the target and adds clips, so the layout is updated. A move
        // happens only when the target differs from the origin cell.
        if (m_draggingCells) {
            if (m_copyMode) {
                m_editor->copySelected(target);
                repaintCursorArea();
                updateLayout();
                followCurrentObject();
            } else if (target != m_originCell) {
                m_editor->moveSelected(target);
                repaintCursorArea();
                followCurrentObject();
            }
        }
        endDrag();
        m_lastMousePoint = p;
        updateHoverCursor();
        // A move or copy changed the clips and their times under the pointer; the status shows
        // them now rather than at the next move of the pointer.
        const int under = cellAt(p);
        setStatusText(under >= 0 ? hoverText(under) : QString(), 0);
    }
    m_lastMousePoint = p;
    m_lastButtons = e->buttons();
    m_lastModifiers = e->modifiers();
}

// A double click does nothing but record the pointer state.
void ZRStoryboard::mouseDoubleClickEvent(QMouseEvent* e) {
    m_lastMousePoint = e->position().toPoint();
    m_lastButtons = e->buttons();
    m_lastModifiers = e->modifiers();
}

void ZRStoryboard::keyPressEvent(QKeyEvent* e) {
    const int n = clipCount();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // During a cell drag, Ctrl with the left button held switches to copying, and Escape cancels
    // with nothing moved. Every other key is swallowed.
    if (m_draggingCells) {
        if (e->key() == Qt::Key_Control && (m_lastButtons & Qt::LeftButton) && !m_copyMode) {
            setCursorShape(CopyingCells);
            m_copyMode = true;
        } else if (e->key() == Qt::Key_Escape) {
            m_pressedCell = -1;
            endDrag();
        }
        return;
    }
    switch (e->key()) {
    case Qt::Key_A:
        if (ctrl && !shift) selectAllCells(true);
        break;
    case Qt::Key_I:
        if (ctrl && !shift) invertCellSelection(true);
        break;
    case Qt::Key_Delete:
        slotRemoveSelection();
        break;
    case Qt::Key_Home:
        // Shift+Home makes the selection 0..anchor; the test skips an empty range when the anchor
        // is the last cell.
        if (shift && m_anchorCell >= 0) {
            if (m_anchorCell + 1 <= n - 1) deselectCells(m_anchorCell + 1, n - 1, false);
            selectCells(0, m_anchorCell, true);
        }
        break;
    case Qt::Key_End:
        // Shift+End makes the selection anchor..n-1, which needs at least two clips.
        if (shift && m_anchorCell >= 0 && n > 1) {
            if (m_anchorCell > 0) deselectCells(0, m_anchorCell - 1, false);
            selectCells(m_anchorCell, n - 1, true);
        }
        break;
    default:
        QSBWidget::keyPressEvent(e);
    }
}

// Any key released without Ctrl during a held copy drag turns it back into a move.
void ZRStoryboard::keyReleaseEvent(QKeyEvent* e) {
    if (m_copyMode && (m_lastButtons & Qt::LeftButton) && !(e->modifiers() & Qt::ControlModifier)) {
        setCursorShape(MovingCells);
        m_copyMode = false;
    }
    QSBWidget::keyReleaseEvent(e);
}

void ZRStoryboard::focusOutEvent(QFocusEvent* e) {
    // The focus on one of the storyboard's own buttons (Tab) keeps the selection for it.
    if (QWidget* to = QApplication::focusWidget(); !to || to == this || !isAncestorOf(to))
        deselectAll(true);
    QSBWidget::focusOutEvent(e);
}

// Applies the focusOutEvent rule to the storyboard's direct children. Here the selection is kept
// when focus goes to the storyboard itself.
bool ZRStoryboard::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut && watched->parent() == this) {
        QWidget* to = QApplication::focusWidget();
        if (!to || (to != this && !isAncestorOf(to))) deselectAll(true);
    }
    return QSBWidget::eventFilter(watched, e);
}
