/*
 * Draws the storyboard strip, a fixed-height skinned widget with a tool panel, two mode buttons
 * and a horizontal scroll bar over a row of clip cells. The constructor builds the children and
 * their skins, and resizeEvent lays them out and derives the content and cursor rectangles from
 * the widget size. setEditor supplies the editor and timeline that every clip query goes through.
 * Slots from other views move the cursor with this widget's signals blocked, so a position never
 * echoes back. A timecode overlay object lives on its own timeline track; it is always reached
 * through liveTimecodeObject, because the track may lose it at any time.
 */
#include "views/ZRStoryboard.h"

#include "classes/skins/PSDImage.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/text/ZRTextImage.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRScrollBar.h"
#include "editor/ZRAppState.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRUserData.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"
#include "engine/api/ZRGuardedList.h"
#include "views/ZRTimecodeOverlay.h"

#include <QButtonGroup>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace {

constexpr int kFixedHeight = 189;
constexpr int kMinimumWidth = 260;
// Timeline track that holds the timecode overlay; liveTimecodeObject searches it and
// setTimecodeVisible inserts into it.
constexpr int kTimecodeTrack = 5;
// Menu item whose check mark setTimecodeVisible keeps in step with the overlay through the hub.
constexpr int kTimecodeMenuItem = 8100;

// May return null; every caller here checks before use.
ZRAppState::Hub* hub() {
    return appState().hub;
}

// set names the skin layer set of the button; toggle makes it checkable and puts it in the
// exclusive tool group; enabled is its initial state.
struct ToolSpec {
    const char* set;
    const char* tip;
    bool toggle;
    bool enabled;
};

// Only the select tool, the snapshot and the delete button act on the storyboard.
const ToolSpec kTools[6] = {
    {"arrow", QT_TRANSLATE_NOOP("ZRStoryboard", "Select"), true, true},
    {"zoom", QT_TRANSLATE_NOOP("ZRStoryboard", "Zoom In/Out"), true, false},
    {"knife", QT_TRANSLATE_NOOP("ZRStoryboard", "Split"), true, false},
    {"snapshot", QT_TRANSLATE_NOOP("ZRStoryboard", "Snapshot"), false, true},
    {"marker", QT_TRANSLATE_NOOP("ZRStoryboard", "Markers (not available)"), true, false},
    {"hand", QT_TRANSLATE_NOOP("ZRStoryboard", "Delete"), false, true},
};
// Must follow the order of kTools, because m_tools is indexed by these values.
enum ToolIndex { ArrowTool, ZoomTool, KnifeTool, SnapshotTool, MarkerTool, HandTool };

} // namespace

// The overlay and the children must exist before updateLayout and before the connections below,
// which dereference m_tools and m_scrollBar.
ZRStoryboard::ZRStoryboard(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QSBWidget(parent, name, flags) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_overlay = std::make_unique<ZRTimecodeOverlay>();
    buildChildren();
    loadImages();
    setFixedHeight(kFixedHeight);
    setMinimumWidth(kMinimumWidth);
    setAcceptDrops(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Starts the cursor at cell 0, fraction 0.
    m_cursorRect = m_geometry.cursorRect(0, 0.0);
    m_widgetSize = size();
    updateLayout();

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    connect(m_tools[HandTool], &QPushButton::clicked, this, &ZRStoryboard::slotRemoveSelection);
    connect(m_refreshTimer, &QTimer::timeout, this, &ZRStoryboard::slotBGRenderer);
    connect(m_tools[SnapshotTool], &QPushButton::clicked, this, &ZRStoryboard::slotSnapshot);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &ZRStoryboard::hScrollbarChanged);
    connect(m_toolGroup, &QButtonGroup::idClicked, this, &ZRStoryboard::toolSelected);
}

ZRStoryboard::~ZRStoryboard() {
    // The overlay's renderer goes first, under its lock: render threads may still ask for
    // overlay frames.
    m_overlay.reset();
}

void ZRStoryboard::buildChildren() {
    m_scrollBar =
        new ZRScrollBar(Qt::Horizontal, this, preloadedSkinSets("big_scrollbar"), "sb_horz");
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_baseLeft.setSkin(preloadedSkinSetLayers("storyboard_base", "left_part"));
    m_baseRight.setSkin(preloadedSkinSetLayers("storyboard_base", "right_part"));
    m_frameLeft.setSkin(preloadedSkinSetLayers("storyboard_frame", "left_part"));
    m_frameRight.setSkin(preloadedSkinSetLayers("storyboard_frame", "right_part"));
    m_toolFrame.setSkin(preloadedSkinSetLayers("toolbox_buttons", "toolbox_frame"));

    // Losing the focus clears the selection: the buttons are reached by Tab, not by a click, and
    // the selection stays while the focus is on them.
    m_toolGroup = new QButtonGroup(this);
    m_toolGroup->setExclusive(true);
    // Only checkable buttons get group ids, counted separately from kTools indices: arrow 0, zoom
    // 1, knife 2, marker 3, while snapshot and delete get none.
    int id = 0;
    for (int i = 0; i < 6; ++i) {
        const ToolSpec& spec = kTools[i];
        auto* button =
            new ZRPushButton(this, preloadedSkinSetLayers("toolbox_buttons", spec.set), false);
        if (spec.tip) button->setToolTip(tr(spec.tip));
        button->setCheckable(spec.toggle);
        button->setEnabled(spec.enabled);
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
        if (spec.toggle) m_toolGroup->addButton(button, id++);
        m_tools[i] = button;
    }
    // setChecked does not emit the group's idClicked, so toolSelected is not called here.
    m_tools[ArrowTool]->setChecked(true);

    m_modeGroup = new QButtonGroup(this);
    m_modeGroup->setExclusive(true);
    const char* modeFiles[2] = {"storyboard_button", "timeline_button"};
    const char* modeSets[2] = {"storyboard", "timeline"};
    const char* modeTips[2] = {QT_TR_NOOP("Storyboard"), QT_TR_NOOP("Timeline")};
    for (int i = 0; i < 2; ++i) {
        auto* button =
            new ZRPushButton(this, preloadedSkinSetLayers(modeFiles[i], modeSets[i]), false);
        button->setToolTip(tr(modeTips[i]));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
        m_modeGroup->addButton(button, i);
        m_modeButtons[i] = button;
    }
    m_modeButtons[0]->setChecked(true);
    m_modeLabel = std::make_unique<ZRTextImage>(tr("MODE"), QColor(221, 221, 221),
                                                QStringLiteral("arial.ttf"), 8, 0.0f);
}

void ZRStoryboard::resizeEvent(QResizeEvent* e) {
    QSBWidget::resizeEvent(e);
    const int w = width();
    const int h = height();
    // The tool panel stands in line with the frame beside it, not 10 pixels above and below.
    m_baseLeft.setGeometry(0, 10, 206, h - 20);
    m_frameLeft.setGeometry(0, 10, 206, h - 20);
    m_baseRight.setGeometry(206, 10, w - 206, h - 20);
    m_frameRight.setGeometry(206, 10, w - 206, h - 20);
    m_toolFrame.setGeometry(19, 24, 72, 104);

    // Tool buttons sit on a two-column grid inside the tool frame's fill rectangle; the delete
    // button, index 5, lands at that corner plus (39, 70).
    const QPoint c = m_toolFrame.fillRect().topLeft();
    const QPoint places[6] = {{8, 8}, {39, 8}, {8, 39}, {39, 39}, {8, 70}, {39, 70}};
    for (int i = 0; i < 6; ++i) {
        m_tools[i]->move(c + places[i]);
        m_tools[i]->resize(m_tools[i]->sizeHint());
    }
    for (ZRPushButton* b : m_modeButtons)
        b->resize(b->sizeHint());
    m_modeButtons[0]->move(21, 151);
    // QRect::right() is left + width - 1, so adding 1 gives the first free column, and the second
    // button starts 12 pixels past it.
    m_modeButtons[1]->move(m_modeButtons[0]->geometry().right() + 1 + 12, 151);

    m_contentRect = QRect(QPoint(ZRStoryboardGeometry::kLeft, ZRStoryboardGeometry::kTop),
                          QPoint(w - 21, ZRStoryboardGeometry::kRowBottom));
    const int hs = m_geometry.hotSpot();
    const QSize cs = m_geometry.cursorSize;
    // The cursor is drawn hs pixels left of its position, so the area begins hs left of the
    // content and reaches one cursor width past the content's right edge minus hs. Its bottom is
    // the lower of the cursor's bottom and the row bottom.
    m_cursorArea = QRect(QPoint(ZRStoryboardGeometry::kLeft - hs, ZRStoryboardGeometry::kCursorTop),
                         QPoint(m_contentRect.right() - hs + cs.width(),
                                std::max(ZRStoryboardGeometry::kCursorTop + cs.height(),
                                         ZRStoryboardGeometry::kRowBottom)));
    recomputeVisibleRange();
    m_widgetSize = size();
    // The scroll bar spans the content width on the same row as the mode buttons.
    m_scrollBar->setGeometry(m_contentRect.left(), 151, m_contentRect.width(),
                             m_scrollBar->sizeHint().height());
    updateLayout();
}

void ZRStoryboard::setVisible(bool visible) {
    // Showing with clips puts the cursor at the hub's current position, with signals blocked so
    // that showing the widget does not announce a position change.
    if (visible) {
        if (hasClips()) {
            m_projectEmpty = false;
            if (hub()) {
                const QSignalBlocker blocker(this);
                moveCursorTo(hub()->currentPosition());
            }
        } else {
            m_projectEmpty = true;
        }
        updateLayout();
        QSBWidget::setVisible(true);
    } else {
        QSBWidget::setVisible(false);
        // Stops a pending slotBGRenderer from firing while the widget is hidden.
        if (m_refreshTimer) m_refreshTimer->stop();
    }
}

// The cached timecode object belonged to the previous timeline, so it is forgotten. Large
// thumbnails are sized to match the first cell's thumbnail.
void ZRStoryboard::setEditor(ZRVeskEditor* editor) {
    m_editor = editor;
    m_timeline = editor ? editor->timeline() : nullptr;
    if (editor) editor->setLargeThumbSize(ZRStoryboardGeometry::thumbnail(0).size());
    m_timecodeObject = nullptr;
    updateLayout();
}

// Checks under the track's lock that the cached object is still on the timecode track. If it is
// gone, or there is no timeline, the cache is cleared and null is returned, so callers never act
// on a removed object.
IZRObject* ZRStoryboard::liveTimecodeObject() {
    if (!m_timecodeObject || !m_timeline) return m_timecodeObject = nullptr;
    ZRGuardedList* track = m_timeline->track(kTimecodeTrack, true);
    bool held = false;
    if (track) {
        std::lock_guard trackLock(*track);
        held = track->find(m_timecodeObject) >= 0;
    }
    if (!held) m_timecodeObject = nullptr;
    return m_timecodeObject;
}

void ZRStoryboard::setTimecodeVisible() {
    setTimecodeVisible(true);
}

void ZRStoryboard::setTimecodeVisible(bool on) {
    if (!m_timeline) return;
    if (hub()) hub()->setMenuItemChecked(kTimecodeMenuItem, on);
    IZRObject* overlay = liveTimecodeObject();
    IZRObjectFactory* factory = m_timeline->factory();
    // Creates an overlay only when one is asked for, none is alive and the project has clips.
    if (on && !overlay && hasClips()) {
        const auto frameFunction = &ZRTimecodeOverlay::frame;
        IZRObject* object = factory->createObject(
            "Import", "External Video Object", nullptr,
            reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(frameFunction)));
        if (object) {
            object->setName("Timecode");
            if (auto* settings = dynamic_cast<IZRSettings*>(object))
                settings->setIntSetting("Overlay Mode", 4);
            ZRScopedPos at(factory);
            // The overlay is inserted at a freshly made position and marked out at the timeline's
            // end. If insertion fails, the object is destroyed instead of being left unowned.
            if (m_timeline->insertObject(kTimecodeTrack, at, object)) {
                m_timeline->setObjectMarkOut(object, m_timeline->endPosition());
                m_timecodeObject = object;
            } else {
                factory->destroyObject(object);
            }
        }
    } else if (!on && overlay) {
        factory->destroyObject(overlay);
        m_timecodeObject = nullptr;
    }
    Q_EMIT contentsChanged(nullptr);
}

void ZRStoryboard::toggleTimecode() {
    // Turns the overlay on exactly when no live one exists.
    setTimecodeVisible(liveTimecodeObject() == nullptr);
    Q_EMIT contentsChanged(nullptr);
}

void ZRStoryboard::updateTimecode(IZRPos* start, IZRPos* end) {
    if (!m_timeline || !start || !end) return;
    // Only the end is used: it becomes the overlay's mark-out. start is checked for null only.
    if (IZRObject* overlay = liveTimecodeObject()) m_timeline->setObjectMarkOut(overlay, end);
}

void ZRStoryboard::gotoPosition(IZRPos* position, QWidget* sender) {
    // Ignores echoes of its own changes and null positions. Blocking its own signals stops
    // moveCursorTo from sending the position back out.
    if (sender == this || !position) return;
    const QSignalBlocker blocker(this);
    moveCursorTo(position);
}

void ZRStoryboard::gotoPosition(double fraction, QWidget* sender) {
    // fraction is relative to the current cell; with no current cell (-1) there is nothing to
    // move.
    if (sender == this || m_currentCell == -1) return;
    const QSignalBlocker blocker(this);
    setCursorPosition(m_currentCell, fraction);
}

void ZRStoryboard::slotUpdateContents(QWidget* sender) {
    // Without clips the cursor state goes back to its empty values: no cell and fraction 0.
    if (!hasClips()) {
        m_currentCell = -1;
        m_projectEmpty = true;
        m_currentFraction = 0.0;
    }
    if (sender != this) update(m_contentRect);
}

void ZRStoryboard::slotUpdateClip(IZRObject* clip) {
    if (!clip || !m_editor) return;
    // Walks the chain of cells from clip through each record's next pointer, repainting every
    // cell. It stops at the first object without a video record.
    for (IZRObject* c = clip; c;) {
        auto* record = dynamic_cast<ZRVideoUserData*>(ZRUserData::of(c));
        if (!record) break;
        repaintCell(record->number);
        c = record->next;
    }
    ZRAppState::Hub* h = hub();
    // When the changed clip is the current one, the cursor is re-seeked to the same fraction and
    // the position is sent with a null sender, so no receiver filters it out as its own.
    if (h && h->currentObject() == clip && h->currentPosition()) {
        seekToObjectStart(clip, m_currentFraction, h->currentPosition());
        Q_EMIT positionChanged(h->currentPosition(), nullptr);
    }
}

void ZRStoryboard::slotNewProject() {
    m_projectEmpty = true;
    m_tools[ArrowTool]->setChecked(true);
    repaintCursorArea();
}

// The pressed transition may have been deleted, so its pointer must not outlive this call.
void ZRStoryboard::slotAllItemsDeleted() {
    m_pressedTransition = nullptr;
}

// Clears cached pointers to the deleted object so that neither dangles.
void ZRStoryboard::slotDeleteObject(IZRObject* object) {
    if (m_pressedTransition == object) m_pressedTransition = nullptr;
    if (m_timecodeObject == object) m_timecodeObject = nullptr;
}

void ZRStoryboard::toolSelected(int id) {
    static constexpr int modes[4] = {SelectMode, ZoomMode, SplitMode, MarkerMode};
    static constexpr int cursors[4] = {ZRCursor::Arrow, ZRCursor::ZoomIn, ZRCursor::Split,
                                       ZRCursor::Marker};
    // ids follow the group numbering above: id 3 is the marker button and maps to MarkerMode, and
    // any other id is ignored.
    if (id < 0 || id > 3) return;
    m_editMode = modes[id];
    setCursorShape(cursors[id]);
}

void ZRStoryboard::slotSnapshot() {
    ZRAppState::Hub* h = hub();
    IZRPos* position = h ? h->currentPosition() : nullptr;
    // Nothing is sent without a current position or with an empty project.
    if (position && hasClips()) Q_EMIT snapshot(position);
}

void ZRStoryboard::slotRemoveSelection() {
    ZRVeskEditor* editor = m_editor.data();
    if (!editor || !m_timeline) return;
    ZRScopedPos position(m_timeline->factory());
    IZRObject* current = hub() ? hub()->currentObject() : nullptr;
    auto* currentRecord =
        current ? dynamic_cast<ZRVideoUserData*>(ZRUserData::of(current)) : nullptr;
    IZRObject* survivor = nullptr;
    bool survivorAfter = false;
    // Before deleting, the nearest unselected neighbour of the current clip is found. Example:
    // with clips A B C D, where B and C are selected and B is current, the forward walk reaches D,
    // and the cursor then goes to D's start. If D were also selected, the backward walk would give
    // A, and the cursor would go to A's end.
    if (currentRecord && currentRecord->isSelected() && editor->indexOf(current) >= 0) {
        Q_EMIT objectDeleted(current);
        const auto unselectedFrom = [](IZRObject* c, bool forward) -> IZRObject* {
            while (c) {
                auto* r = dynamic_cast<ZRVideoUserData*>(ZRUserData::of(c));
                if (!r) return nullptr;
                if (!r->isSelected()) return c;
                c = forward ? r->next : r->previous;
            }
            return nullptr;
        };
        survivor = unselectedFrom(currentRecord->next, true);
        survivorAfter = survivor != nullptr;
        if (!survivor) survivor = unselectedFrom(currentRecord->previous, false);
    }
    editor->deleteSelected(true);
    // The survivor is looked up again because deleteSelected may have removed more than the
    // selection walk saw.
    if (survivor && editor->indexOf(survivor) >= 0) {
        m_currentCell = editor->indexOf(survivor);
        position->assign(survivorAfter ? survivor->startPos() : survivor->endPos());
        moveCursorTo(position);
        Q_EMIT positionChanged(position.get(), this);
    } else if (!hasClips()) {
        m_currentCell = -1;
        m_projectEmpty = true;
        m_currentFraction = 0.0;
        Q_EMIT allItemsDeleted();
    }
    updateLayout();
    // Clips before the current one may have gone: its cell moved left.
    if (!survivor && hasClips()) followCurrentObject();
    repaintCursorArea();
    Q_EMIT contentsChanged(this);
}

// The shape is stored even when the skin has no cursor for it.
void ZRStoryboard::setCursorShape(int shape) {
    m_cursorShape = shape;
    if (QCursor* c = skinCursor(shape)) setCursor(*c);
}

bool ZRStoryboard::hasClips() const {
    return clipCount() > 0;
}

int ZRStoryboard::clipCount() const {
    return m_editor ? m_editor->objectCount() : 0;
}

// Returns null without an editor or for an index outside 0 to objectCount() - 1.
IZRObject* ZRStoryboard::clipAt(int index) const {
    if (!m_editor || index < 0 || index >= m_editor->objectCount()) return nullptr;
    return m_editor->objectAt(index);
}

// Returns null when the clip is missing or its user data is not a ZRVideoUserData.
ZRVideoUserData* ZRStoryboard::recordOf(int index) const {
    IZRObject* clip = clipAt(index);
    return clip ? dynamic_cast<ZRVideoUserData*>(ZRUserData::of(clip)) : nullptr;
}
