// The storyboard's cell row: geometry queries, scroll and visible range, the time cursor's
// cell and fraction, and the selection operations.

#include "views/ZRStoryboard.h"

#include "classes/widgets/ZRScrollBar.h"
#include "editor/ZRAppState.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRUserData.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"

#include <QSignalBlocker>

#include <cmath>

using G = ZRStoryboardGeometry;

// The view scrolls only horizontally, so only x moves by the scroll offset.
QRect ZRStoryboard::onScreen(const QRect& content) const {
    return content.translated(-m_scrollX, 0);
}

// While nothing is visible both bounds are -1, and the test fails for every index.
bool ZRStoryboard::isVisibleCell(int index) const {
    return index >= 0 && index >= m_visibleFirst && index <= m_visibleLast;
}

// Converts to content coordinates. Gaps, cells scrolled out of view and slots past the last clip
// all give -1.
int ZRStoryboard::cellAt(const QPoint& p) const {
    const int i = G::cellIndexAt(p + QPoint(m_scrollX, 0));
    if (i < 0 || !isVisibleCell(i) || i >= clipCount()) return -1;
    return i;
}

// Box i sits after clip i (see cellColumn). The result is null over no box, and also when the
// editor has no transition there.
IZRObject* ZRStoryboard::transitionAt(const QPoint& p) const {
    const int i = G::transitionIndexAt(p + QPoint(m_scrollX, 0));
    if (i < 0 || !isVisibleCell(i) || i >= clipCount()) return nullptr;
    return m_editor->transitionOf(i);
}

// Neither visibility nor clip count is checked, so the result can reach the clip count or more.
// dropEngineItem maps that case to -1.
int ZRStoryboard::insertionIndexAt(const QPoint& p) const {
    return G::insertionIndex(p.x() + m_scrollX);
}

// Both outputs are written even when false is returned. False means an empty project or a slot
// past the last clip.
bool ZRStoryboard::cellAndFractionAt(const QPoint& p, int margin, int* cell,
                                     double* fraction) const {
    const G::CellFraction at = G::cellAndFraction(p.x() + m_scrollX, margin);
    *cell = at.cell;
    *fraction = at.fraction;
    return hasClips() && at.cell < clipCount();
}

QRect ZRStoryboard::cellRect(int index) const {
    if (index < 0 || index >= clipCount()) return QRect();
    return onScreen(G::cell(index));
}

void ZRStoryboard::setStatusText(const QString& text, int timeout) {
    if (m_statusTextKnown && text == m_lastStatusText) return;
    m_statusTextKnown = true;
    m_lastStatusText = text;
    Q_EMIT status_message(text, timeout);
}

// The range is computed in content coordinates. The last visible cell counts as partial when it
// sticks out of the content rectangle, and setCursorPosition then scrolls one cell further.
void ZRStoryboard::recomputeVisibleRange() {
    G::visibleRange(m_contentRect.translated(m_scrollX, 0), &m_visibleFirst, &m_visibleLast);
    m_lastCellPartial =
        m_visibleLast >= 0 && !m_contentRect.contains(onScreen(G::cell(m_visibleLast)));
}

// Without an editor and timeline, the default setup is used. Signals are blocked so that the value
// clamped by setRange does not reach hScrollbarChanged. The offset is instead derived here from
// the value, and it is 0 when the geometry says the row does not scroll.
void ZRStoryboard::updateLayout() {
    G::ScrollSetup setup;
    if (m_editor && m_timeline) setup = G::scrollSetup(m_contentRect.width(), clipCount());
    {
        const QSignalBlocker blocker(m_scrollBar);
        m_scrollBar->setRange(0, setup.maximum);
        m_scrollBar->setSingleStep(setup.lineStep);
        m_scrollBar->setPageStep(setup.pageStep);
    }
    const int x = setup.scrolls ? m_scrollBar->value() * G::kCellPitch : 0;
    if (x != m_scrollX) {
        m_scrollX = x;
        update(m_cursorArea);
    }
    recomputeVisibleRange();
}

// The value counts whole cells. For example, a value of 3 scrolls by 3 * kCellPitch.
void ZRStoryboard::hScrollbarChanged(int value) {
    const int x = value * G::kCellPitch;
    if (x == m_scrollX) return;
    m_scrollX = x;
    recomputeVisibleRange();
    // The cells, their bars and the time cursor move together: the whole cursor area is
    // composed again in paintEvent.
    update(m_cursorArea);
}

void ZRStoryboard::repaintCursorArea() {
    update(m_cursorArea);
}

// Box index - 1 lies left of the cell and box index right of it. Cell 0 has no box to its left.
QRect ZRStoryboard::cellColumn(int index, const QRect& cellPart) const {
    QRect r = cellPart;
    if (index > 0) r |= G::transitionBox(index - 1);
    r |= G::transitionBox(index);
    return onScreen(r).intersected(m_contentRect);
}

// The column is stretched to the cursor area's height, so the time cursor band and the render and
// mark bars repaint with the cell. Cells out of view are skipped.
void ZRStoryboard::repaintCell(int index) {
    if (!isVisibleCell(index)) return;
    QRect column = G::cell(index);
    column.setTop(m_cursorArea.top());
    column.setBottom(m_cursorArea.bottom());
    update(cellColumn(index, column));
}

// Selection is held in the clip's record. A clip without a record is only warned about. A cell
// that is already selected is neither changed nor repainted.
void ZRStoryboard::selectCell(int index, bool repaint) {
    if (index < 0 || !clipAt(index)) return;
    ZRVideoUserData* record = recordOf(index);
    if (!record) {
        qWarning("zrstoryboard(%d): no clip record at cell %d", __LINE__, index);
        return;
    }
    if (record->isSelected()) return;
    record->setSelected(true);
    if (repaint && isVisibleCell(index)) update(cellColumn(index, G::cell(index)));
}

void ZRStoryboard::deselectCell(int index, bool repaint) {
    if (index < 0 || !clipAt(index)) return;
    ZRVideoUserData* record = recordOf(index);
    if (!record) {
        qWarning("zrstoryboard(%d): no clip record at cell %d", __LINE__, index);
        return;
    }
    if (!record->isSelected()) return;
    record->setSelected(false);
    if (repaint && isVisibleCell(index)) update(cellColumn(index, G::cell(index)));
}

// The ends are put in order here. deselectCells passes its ends to the editor unchanged. A range
// can span many cells, so the whole cursor area is repainted.
void ZRStoryboard::selectCells(int a, int b, bool repaint) {
    if (!m_editor) return;
    m_editor->selectRange(std::min(a, b), std::max(a, b));
    if (repaint) repaintCursorArea();
}

void ZRStoryboard::deselectCells(int a, int b, bool repaint) {
    if (!m_editor) return;
    m_editor->deselectRange(a, b);
    if (repaint) repaintCursorArea();
}

void ZRStoryboard::selectAllCells(bool repaint) {
    if (!m_editor) return;
    m_editor->selectAll();
    if (repaint) repaintCursorArea();
}

void ZRStoryboard::invertCellSelection(bool repaint) {
    if (!m_editor) return;
    m_editor->invertSelection();
    if (repaint) repaintCursorArea();
}

void ZRStoryboard::deselectAll(bool repaint) {
    if (!m_editor) return;
    m_editor->clearAllSelections();
    if (repaint) repaintCursorArea();
}

// Does nothing for a cell without a clip or without a timeline. NaN and infinite fractions become
// 0, and others are clamped to [0, 1]. objectChanged is sent only when the hub's current object
// differs, or when there is no hub. The position is announced when the clip or the fraction
// changed.
void ZRStoryboard::setCursorPosition(int cell, double fraction) {
    IZRObject* clip = clipAt(cell);
    if (!clip || !m_timeline) return;
    if (!std::isfinite(fraction)) fraction = 0.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    m_projectEmpty = false;
    m_currentCell = cell;
    const double oldFraction = m_currentFraction;
    m_currentFraction = fraction;

    ZRAppState::Hub* hub = appState().hub;
    const bool otherClip = !hub || hub->currentObject() != clip;
    if (otherClip) Q_EMIT objectChanged(clip, this);
    if (otherClip || oldFraction != fraction) announceCursor(clip);

    // Scrolling is skipped while the cursor is dragged. For example, with cells 2..5 visible and 5
    // partial, cell 7 gives 2 + (7 - 5) + 1 = 5 as the first cell, cell 1 gives 1, and cell 5
    // gives 3.
    if (!m_draggingCursor) {
        int value = -1;
        if (cell < m_visibleFirst)
            value = cell;
        else if (cell > m_visibleLast)
            value = m_visibleFirst + (cell - m_visibleLast) + (m_lastCellPartial ? 1 : 0);
        else if (cell == m_visibleLast && m_lastCellPartial)
            value = m_visibleFirst + 1;
        if (value >= 0) m_scrollBar->setValue(value);
    }

    // The rectangle is in content coordinates. The old and the new places are both repainted.
    const QRect old = m_cursorRect;
    m_cursorRect = m_geometry.cursorRect(cell, fraction);
    if (m_cursorRect != old) {
        // The composed image never holds the cursor: repainting both places moves it.
        update(onScreen(old).intersected(m_cursorArea));
        update(onScreen(m_cursorRect).intersected(m_cursorArea));
    }
}

// The position is sought to the current fraction inside the clip. Both signals carry the
// storyboard as sender, the fraction signal first.
void ZRStoryboard::announceCursor(IZRObject* clip) {
    ZRScopedPos position(m_timeline->factory());
    seekToObjectStart(clip, m_currentFraction, position);
    Q_EMIT positionChanged(m_currentFraction, this);
    Q_EMIT positionChanged(position.get(), this);
}

// Positions the editor can locate go straight to their cell. Any other position is handled only at
// or after the edit's end. It must also lie before end plus the duration of the transition linked
// from the clip before the last, and that transition must end where the last clip ends. The
// fraction is then measured from the transition's start over the linked length. A result above 1
// is clamped by setCursorPosition.
void ZRStoryboard::moveCursorTo(IZRPos* position) {
    if (!position || !m_editor || !m_timeline) return;
    m_projectEmpty = !hasClips();
    int cell = -1;
    double fraction = 0.0;
    if (m_editor->locatePosition(position, &cell, &fraction)) {
        setCursorPosition(cell, fraction);
        return;
    }
    IZRObject* last = m_editor->lastObject();
    IZRPos* end = m_editor->endPosition();
    if (!last || !end || zrFrameOf(position) < zrFrameOf(end)) return;
    auto* lastRecord = dynamic_cast<ZRVideoUserData*>(ZRUserData::of(last));
    auto* before =
        lastRecord ? dynamic_cast<ZRVideoUserData*>(ZRUserData::of(lastRecord->previous)) : nullptr;
    IZRObject* transition = before ? before->linkedObject : nullptr;
    if (!transition || !before->linkedPosition) return;
    if (zrFrameOf(transition->endPos()) != zrFrameOf(last->endPos())) return;
    const double length = double(zrFrameOf(before->linkedPosition));
    if (!(length > 0)) return;
    if (zrFrameOf(position) - zrFrameOf(transition->duration()) >= zrFrameOf(end)) return;
    const double f =
        (double(zrFrameOf(position)) - double(zrFrameOf(transition->startPos()))) / length;
    setCursorPosition(clipCount() - 1, f);
}

// When the current object is still in the chain, the cursor moves to its new cell with signals
// blocked. announceCursor then sends the position explicitly, because the clip itself did not
// change. Otherwise the cursor goes to the start of the last cell when its cell is gone, or to the
// start of its own cell.
void ZRStoryboard::followCurrentObject() {
    const int n = clipCount();
    ZRAppState::Hub* hub = appState().hub;
    IZRObject* current = hub ? hub->currentObject() : nullptr;
    const int k = current && m_editor ? m_editor->indexOf(current) : -1;
    if (k >= 0) {
        {
            const QSignalBlocker blocker(this);
            setCursorPosition(k, m_currentFraction);
        }
        // The cursor stayed on its clip, which the move or copy may have put elsewhere in time:
        // the player, its header and the slider go where the clip lies now.
        announceCursor(current);
    } else if (m_currentCell >= n) {
        if (n > 0) setCursorPosition(n - 1, 0.0);
    } else {
        setCursorPosition(m_currentCell, 0.0);
    }
}
