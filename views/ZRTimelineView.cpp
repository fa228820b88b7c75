/*
 * Builds, lays out and drives the multi-track timeline widget. The constructor creates the skinned
 * panels, tool and mode buttons, scroll bars and timers. `setEditor` binds the view to an editor's
 * timeline and creates four positions through the timeline's factory, which `destroyPositions`
 * later releases. `resizeEvent` places the fixed left panel and the scroll bars, and calls
 * `layoutTracks`. `layoutTracks` stacks the tracks below the header row and derives the visible
 * track indexes, the content height and the vertical scroll range. The horizontal scroll value
 * counts ruler units, and `contentOrigin` converts it to content pixels.
 */
#include "views/ZRTimelineView.h"

#include "classes/skins/ZRSkinPreload.h"
#include "classes/text/ZRTextImage.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRScrollBar.h"
#include "editor/ZRAppState.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"
#include "views/ZRTimelineTrack.h"

#include <QEvent>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

// Null when the skin file was not preloaded or has no set of that name; callers pass the null on
// to `setSkin`.
PSDLayerSet* skinSet(const char* file, const char* set) {
    QDict<PSDLayerSet>* sets = preloadedSkinSets(file);
    return sets ? sets->find(QString::fromLatin1(set)) : nullptr;
}

QDict<PSDLayer>* skinLayers(const char* file, const char* set) {
    PSDLayerSet* found = skinSet(file, set);
    return found ? &found->layers : nullptr;
}

} // namespace

ZRTimelineView::ZRTimelineView(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QSBWidget(parent, name, flags),
      m_rulerFont(QStringLiteral("ZR Sans Serif"), 10, QFont::Normal) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);

    m_baseLeft.setSkin(skinLayers("storyboard_base", "left_part"));
    m_baseRight.setSkin(skinLayers("storyboard_base", "right_part"));
    m_frameLeft.setSkin(skinLayers("storyboard_frame", "left_part"));
    m_frameRight.setSkin(skinLayers("storyboard_frame", "right_part"));
    m_toolboxFrame.setSkin(skinLayers("toolbox_buttons", "toolbox_frame"));

    // Every button gets the view as event filter, and its tool tip only when the text is not
    // empty.
    auto button = [this](const char* file, const char* set, const QString& tip, bool toggle) {
        auto* b = new ZRPushButton(this, skinLayers(file, set), false);
        if (!tip.isEmpty()) b->setToolTip(tip);
        b->setCheckable(toggle);
        // Reached by Tab, not by a click; the selections stay while the focus is on them.
        b->setFocusPolicy(Qt::TabFocus);
        b->installEventFilter(this);
        return b;
    };
    m_arrowButton = button("toolbox_buttons", "arrow", tr("Select"), true);
    m_zoomButton = button("toolbox_buttons", "zoom", tr("Zoom In/Out"), true);
    m_knifeButton = button("toolbox_buttons", "knife", tr("Split"), true);
    m_snapshotButton = button("toolbox_buttons", "snapshot", tr("Snapshot"), false);
    m_markerButton = button("toolbox_buttons", "marker", tr("Markers (not available)"), true);
    m_deleteButton = button("toolbox_buttons", "hand", tr("Delete"), false);
    m_storyboardButton = button("storyboard_button", "storyboard", tr("Storyboard"), true);
    m_timelineButton = button("timeline_button", "timeline", tr("Timeline"), true);
    // The marker button stays in the tool group under id 4 but is disabled; the ids match
    // `ToolButton`, with 3 unused.
    m_markerButton->setEnabled(false);
    m_toolGroup.setExclusive(true);
    m_toolGroup.addButton(m_arrowButton, 0);
    m_toolGroup.addButton(m_zoomButton, 1);
    m_toolGroup.addButton(m_knifeButton, 2);
    m_toolGroup.addButton(m_markerButton, 4);
    m_arrowButton->setChecked(true);
    m_modeGroup.setExclusive(true);
    m_modeGroup.addButton(m_storyboardButton, 0);
    m_modeGroup.addButton(m_timelineButton, 1);
    m_storyboardButton->setChecked(true);

    m_modeLabel = std::make_unique<ZRTextImage>(tr("MODE"), QColor::fromRgb(kTextColour),
                                                QStringLiteral("arial.ttf"), 8, 0.0f);
    applySkin("timeline_boxes", "timeline_cursor");
    // The rects are sized here but only placed by `layoutTracks`; the header is `m_headerWidth +
    // 1` wide, so 104 by default.
    m_headerRect = QRect(0, 0, m_headerWidth + 1, 24);
    m_lowerLeftRect = QRect(0, 0, 100, 12);
    m_upperBox1Rect = QRect(0, 0, 24, 24);
    m_upperBox2Rect = QRect(0, 0, 24, 24);

    QDict<PSDLayerSet>* barSkin = preloadedSkinSets("small_scrollbar");
    m_hScrollBar = new ZRScrollBar(Qt::Horizontal, this, barSkin);
    m_vScrollBar = new ZRScrollBar(Qt::Vertical, this, barSkin);
    for (ZRScrollBar* bar : {m_hScrollBar, m_vScrollBar}) {
        if (QCursor* c = skinCursor(ZRCursor::Arrow)) bar->setCursor(*c);
        bar->setFocusPolicy(Qt::NoFocus);
    }
    m_vScrollBar->setMinimum(0);
    m_vScrollBar->setSingleStep(10);
    // The minimum width leaves room for the scroll bar's hint, the header column and 308 more
    // pixels; the height is at least 189.
    setMinimumSize(m_hScrollBar->sizeHint().width() + m_headerWidth + 308,
                   std::max(189, m_vScrollBar->sizeHint().height() + 80));

    // The single-shot background-render timer fires once, 1000 ms after a start;
    // `setVisible(false)` stops it.
    m_bgRenderTimer = new QTimer(this);
    m_bgRenderTimer->setSingleShot(true);
    m_bgRenderTimer->setInterval(1000);
    m_hScrollTimer = new QTimer(this);
    connect(m_deleteButton, &QPushButton::clicked, this, &ZRTimelineView::slotRemoveSelection);
    connect(m_bgRenderTimer, &QTimer::timeout, this, &ZRTimelineView::slotBGRenderer);
    connect(m_hScrollTimer, &QTimer::timeout, this, &ZRTimelineView::slotHScrollDelayTimeout);
    connect(m_snapshotButton, &QPushButton::clicked, this, &ZRTimelineView::slotSnapshot);
    connect(m_hScrollBar, &QScrollBar::valueChanged, this, &ZRTimelineView::slotHorzSliderMoved);
    connect(m_vScrollBar, &QScrollBar::valueChanged, this, &ZRTimelineView::slotVertSliderMoved);
    connect(&m_toolGroup, &QButtonGroup::idClicked, this, &ZRTimelineView::toolSelected);
}

// Tracks go first; positions are released through the timeline's factory, so this needs
// `m_timeline` still set.
ZRTimelineView::~ZRTimelineView() {
    m_tracks.clear();
    destroyPositions();
}

// Each position is destroyed and nulled, so a later call does nothing to it; with no timeline the
// pointers are left as they are.
void ZRTimelineView::destroyPositions() {
    if (!m_timeline) return;
    IZRObjectFactory* factory = m_timeline->factory();
    for (IZRPos** p : {&m_splitPosition, &m_cursorPosition, &m_visibleStart, &m_visibleEnd}) {
        if (*p) factory->destroyPos(*p);
        *p = nullptr;
    }
}

int ZRTimelineView::horizontalValue() const {
    return m_hScrollBar ? m_hScrollBar->value() : 0;
}

qint64 ZRTimelineView::contentOrigin() const {
    // Widened before the multiply: a value of 50 at 8 pixels per unit gives content x 400.
    return qint64(horizontalValue()) * m_scale.pixelsPerUnit();
}

ZRTimelineTrack* ZRTimelineView::trackAt(int index) const {
    return index >= 0 && index < trackCount() ? m_tracks[size_t(index)].get() : nullptr;
}

ZRPushButton* ZRTimelineView::toolButton(int id) const {
    return static_cast<ZRPushButton*>(m_toolGroup.button(id));
}

int ZRTimelineView::indexOfTrackId(int id) const {
    for (int i = 0; i < trackCount(); ++i)
        if (m_tracks[size_t(i)]->trackId() == id) return i;
    return -1;
}

void ZRTimelineView::setHeaderWidth(int width) {
    // A width must be positive and narrower than the track region, otherwise the call is ignored.
    if (width <= 0 || width >= m_trackRegion.width()) return;
    m_headerWidth = width;
    layoutTracks();
    repaintTrackRegion(m_trackRegion);
}

bool ZRTimelineView::insertTrack(ZRTimelineTrack* track, int index) {
    // An index equal to the count appends, as does any negative index.
    if (!track || index > trackCount()) return false;
    if (index < 0) index = trackCount();
    m_tracks.insert(m_tracks.begin() + index, std::unique_ptr<ZRTimelineTrack>(track));
    track->setView(this, index);
    if (m_editor) track->setEditor(m_editor);
    layoutTracks();
    update(m_trackRegion);
    return true;
}

bool ZRTimelineView::removeTrack(ZRTimelineTrack* track) {
    for (auto it = m_tracks.begin(); it != m_tracks.end(); ++it) {
        if (it->get() != track) continue;
        (void)it->release();
        m_tracks.erase(it);
        if (m_hoveredTrack == track) m_hoveredTrack = nullptr;
        if (m_dragTrack == track) m_dragTrack = nullptr;
        m_stateTracks.removeAll(track);
        return true;
    }
    return false;
}

bool ZRTimelineView::removeTrackAt(int index) {
    // A negative index reaches `takeTrack`, which treats it as 0, so the first track is deleted.
    if (m_tracks.empty() || index >= trackCount()) return false;
    ZRTimelineTrack* track = takeTrack(index);
    delete track;
    return true;
}

ZRTimelineTrack* ZRTimelineView::takeTrack(int index) {
    if (m_tracks.empty() || index >= trackCount()) return nullptr;
    if (index < 0) index = 0;
    ZRTimelineTrack* track = m_tracks[size_t(index)].get();
    removeTrack(track);
    track->setView(nullptr, 0);
    return track;
}

// A null editor is ignored and the current binding kept.
void ZRTimelineView::setEditor(ZRVeskEditor* editor) {
    if (!editor) return;
    m_editor = editor;
    m_knifeHome = -1;
    editor->setSmallThumbSize(QSize(51, 38));
    // Positions must be destroyed through the old timeline's factory before `m_timeline` is
    // replaced.
    destroyPositions();
    m_timeline = editor->timeline();
    double rate = ZRTimelineScale::kDefaultRate;
    // The frame rate comes from the timeline's "Framerate" setting; without it the scale keeps its
    // current rate.
    if (m_timeline && m_timeline->settings()->getDoubleSetting("Framerate", &rate))
        m_scale.setFramerate(rate);
    recomputeScale();
    for (auto& track : m_tracks)
        track->setEditor(editor);
    if (m_timeline) {
        IZRObjectFactory* factory = m_timeline->factory();
        for (IZRPos** p : {&m_splitPosition, &m_cursorPosition, &m_visibleStart, &m_visibleEnd}) {
            *p = factory->createPos();
            setPosFrames(*p, 0);
        }
    }
    // The scroll bar's signals are blocked so resetting it to 0 does not run `slotHorzSliderMoved`
    // before `updateHorizontalRange` sets the range.
    const QSignalBlocker block(m_hScrollBar);
    m_hScrollBar->setValue(0);
    m_hScrollBar->setMinimum(0);
    m_hScrollBar->setSingleStep(1);
    updateHorizontalRange();
}

void ZRTimelineView::recomputeScale() {
    // The page step is in ruler units: an 800-pixel time area at 8 pixels per unit gives 100. It
    // is skipped until the first resize gives the time area a width.
    if (m_timeArea.width() > 0)
        m_hScrollBar->setPageStep(m_timeArea.width() / m_scale.pixelsPerUnit());
}

void ZRTimelineView::setPosFrames(IZRPos* pos, qint64 frames) const {
    if (!pos) return;
    // The position is zeroed at the scale's frame rate, then moved forward; frames are clamped to
    // [0, INT32_MAX] because `addFrames` takes an int.
    pos->set(0, 0, 0, 0, m_scale.framerate());
    pos->addFrames(int(std::clamp<qint64>(frames, 0, INT32_MAX)));
}

void ZRTimelineView::notifyContentsChanged() {
    const bool emptyNow = !m_editor || m_editor->objectCount() == 0;
    // Only a change between empty and non-empty re-seats the cursor from the hub; the view's
    // signals are blocked so that move does not go back out as `positionChanged`.
    if (emptyNow != m_projectEmpty) {
        m_projectEmpty = emptyNow;
        ZRAppState::Hub* hub = appState().hub;
        if (hub && hub->currentPosition()) {
            const QSignalBlocker block(this);
            setCursorPosition(hub->currentPosition(), isVisible());
        }
    }
    Q_EMIT contentsChanged(this);
}

QSize ZRTimelineView::sizeHint() const {
    return QSize(-1, m_contentHeight);
}

void ZRTimelineView::resizeEvent(QResizeEvent* e) {
    QSBWidget::resizeEvent(e);
    const int w = width(), h = height();
    // The tool panel stands in line with the frame beside it, not 10 pixels above and below.
    m_baseLeft.setGeometry(0, 10, 206, h - 20);
    m_frameLeft.setGeometry(0, 10, 206, h - 20);
    m_baseRight.setGeometry(206, 10, w - 206, h - 20);
    m_frameRight.setGeometry(206, 10, w - 206, h - 20);
    m_toolboxFrame.setGeometry(19, 24, 72, 104);
    const int x0 = 19, y0 = 24;
    m_arrowButton->move(x0 + 8, y0 + 8);
    m_zoomButton->move(x0 + 39, y0 + 8);
    m_knifeButton->move(x0 + 8, y0 + 39);
    m_snapshotButton->move(x0 + 39, y0 + 39);
    m_markerButton->move(x0 + 8, y0 + 70);
    m_deleteButton->move(x0 + 39, y0 + 70);
    m_storyboardButton->move(21, 151);
    m_timelineButton->move(m_storyboardButton->geometry().right() + 1 + 12, 151);

    // Only the right and bottom edges follow the window; the top-left stays where the member
    // initialiser put it, (108, 22).
    m_trackArea.setRight(w - 13);
    m_trackArea.setBottom(h - 23);
    layoutTracks();
    m_frameBoxes[0].setGeometry(m_headerRect);
    m_frameBoxes[1].setGeometry(m_upperBox1Rect);
    m_frameBoxes[2].setGeometry(m_upperBox2Rect);
    m_frameBoxes[3].setGeometry(m_lowerLeftRect);
    m_frameBoxes[4].setGeometry(m_tcBoxRect);

    // The horizontal bar is a strip 10 pixels high at the bottom of the track area, ending 13
    // pixels before its right edge so it leaves the corner to the vertical bar.
    m_hScrollBar->setGeometry(QRect(QPoint(m_upperBox2Rect.right() + 1, m_trackArea.bottom() - 10),
                                    QPoint(m_trackArea.right() - 13, m_trackArea.bottom() - 1)));
    m_vScrollBar->setGeometry(QRect(QPoint(m_trackArea.right() - 10, m_upperBox2Rect.bottom() + 1),
                                    QPoint(m_trackArea.right() - 1, m_trackArea.bottom() - 13)));
    // The time area begins right of the two column heads and ends at the track region's
    // bottom-right.
    m_timeArea =
        QRect(QPoint(m_upperBox2Rect.right() + 1, m_trackArea.top()), m_trackRegion.bottomRight());
    m_rulerRect = QRect(m_timeArea.topLeft(), QPoint(m_timeArea.right(), m_trackRegion.top() - 1));
    m_vScrollBar->setPageStep(m_timeArea.height());
    recomputeScale();

    // The cursor is placed only on the first resize, while its top is still 0; subtracting the hot
    // x puts its line on the time area's left edge.
    if (m_cursorRect.top() == 0)
        m_cursorRect.moveTo(m_timeArea.left() - m_cursorHotX, m_timeArea.top() + 10);
    // The image is rebuilt unless the cursor rect is empty and the image already has that rect's
    // height.
    if (!(m_cursorRect.isEmpty() && m_cursorImage.height() == m_cursorRect.height()))
        buildCursorImage();
    if (m_timeline) updateVisibleRange();
}

void ZRTimelineView::layoutTracks() {
    // The header, lower-left box and column heads are anchored to the track area; the track region
    // is the space between the header's bottom and the lower-left box's top.
    m_headerRect.setWidth(m_headerWidth + 1);
    m_headerRect.moveTopLeft(m_trackArea.topLeft());
    m_lowerLeftRect.moveBottomLeft(m_trackArea.bottomLeft());
    const int seWidth = m_seCorner ? m_seCorner->width() : 0;
    m_lowerLeftRect.setRight((width() - 1) - seWidth - 12);
    m_trackRegion = QRect(QPoint(m_headerRect.left(), m_headerRect.bottom() + 1),
                          QPoint(m_lowerLeftRect.right(), m_lowerLeftRect.top() - 1));
    m_upperBox1Rect.moveTopLeft(QPoint(m_headerRect.right() + 1, m_headerRect.top()));
    m_upperBox2Rect.moveTopLeft(QPoint(m_upperBox1Rect.right() + 1, m_headerRect.top()));
    m_tcBoxRect = QRect(QPoint(m_upperBox2Rect.right() + 1, m_upperBox2Rect.top()),
                        QPoint(m_trackArea.right(), m_upperBox2Rect.bottom()));
    m_headerColumnWidth = m_headerRect.right() - m_headerRect.left();
    m_controlColumnEnd = m_upperBox2Rect.right() - m_headerRect.left();

    int y = m_headerRect.bottom() + 1;
    int total = 0;
    for (auto& track : m_tracks) {
        track->setColumnWidths(m_headerColumnWidth, m_controlColumnEnd);
        const int h = track->sizeHint().height();
        track->setGeometry(QRect(m_headerRect.left(), y, m_trackArea.width(), std::max(h, 0)));
        // A negative size-hint height gives the track zero height yet still advances the stack by
        // 15 pixels.
        const int grown = h < 0 ? 15 : h;
        y += grown;
        total += grown;
    }
    // Unlike `updateVisibleTracks`, this scan checks every track rather than stopping after the
    // visible run.
    m_firstVisibleTrack = m_lastVisibleTrack = -1;
    for (int i = 0; i < trackCount(); ++i) {
        if (!movedTrackRect(m_tracks[size_t(i)].get()).intersects(m_trackRegion)) continue;
        if (m_firstVisibleTrack < 0) m_firstVisibleTrack = i;
        m_lastVisibleTrack = i;
    }
    // The height that shows every track is what the view asks for, not a cap: a window with
    // room to spare gives it to the view, whose tracks then have room to open.
    const int contentHeight = 36 + total + 43;
    if (contentHeight != m_contentHeight) {
        m_contentHeight = contentHeight;
        updateGeometry();
    }
    // The range is zero while the tracks fit: 300 pixels of tracks in a 200-pixel region give 99.
    const int range = std::max(0, total - m_trackRegion.height() - 1);
    // Signals are blocked so a value clamped by `setRange` does not trigger `slotVertSliderMoved`;
    // the clamped value is read back into `m_vScrollValue` instead.
    const QSignalBlocker block(m_vScrollBar);
    m_vScrollBar->setRange(0, range);
    m_vScrollBar->setSingleStep(10);
    m_vScrollBar->setPageStep(std::max(0, range - 15));
    m_vScrollValue = m_vScrollBar->value();
}

QRect ZRTimelineView::movedTrackRect(const ZRTimelineTrack* track) const {
    return track->trackRect().translated(0, -m_vScrollValue);
}

void ZRTimelineView::updateVisibleTracks() {
    m_firstVisibleTrack = m_lastVisibleTrack = -1;
    for (int i = 0; i < trackCount(); ++i) {
        // The loop stops at the first hidden track after a visible one; this relies on the tracks
        // being stacked top to bottom in list order, so the visible ones are contiguous.
        const bool visible = movedTrackRect(m_tracks[size_t(i)].get()).intersects(m_trackRegion);
        if (!visible) {
            if (m_firstVisibleTrack >= 0) break;
            continue;
        }
        if (m_firstVisibleTrack < 0) m_firstVisibleTrack = i;
        m_lastVisibleTrack = i;
    }
}

void ZRTimelineView::updateHorizontalRange() {
    if (!m_timeline || !m_editor) return;
    // The maximum is the editor's end position in ruler units, clamped to int, and 0 while there
    // are no objects.
    int maximum = 0;
    if (m_editor->objectCount() > 0) {
        IZRPos* end = m_editor->endPosition();
        const qint64 units = end ? m_scale.unitOfFrames(double(zrFrameOf(end))) : 0;
        maximum = int(std::min<qint64>(units, INT32_MAX));
    }
    {
        // The range change is made silently; `updateVisibleRange` is then called directly rather
        // than through the slider slot.
        const QSignalBlocker block(m_hScrollBar);
        m_hScrollBar->setMaximum(maximum);
    }
    updateVisibleRange();
}

void ZRTimelineView::slotHorzSliderMoved(int) {
    if (m_timeline) updateVisibleRange();
    repaintTimeArea();
}

void ZRTimelineView::slotVertSliderMoved(int value) {
    m_vScrollValue = value;
    updateVisibleTracks();
    repaintTrackRegion(m_trackRegion);
}

void ZRTimelineView::slotUpdateContents(QWidget* sender) {
    // The view's own broadcasts come back through this slot and are ignored.
    if (sender == this) return;
    updateVisibleRange();
    repaintTimeArea();
}

void ZRTimelineView::slotNewProject() {
    m_projectEmpty = true;
    m_knifeHome = -1;
    setPosFrames(m_cursorPosition, 0);
    m_arrowButton->setChecked(true);
    // `setChecked` does not emit the group's `idClicked`, so the tool is selected explicitly.
    toolSelected(ArrowButton);
    for (auto& track : m_tracks)
        track->newProject(false);
    update();
}

void ZRTimelineView::slotAllItemsDeleted() {
    updateVisibleRange();
    // The split object and every installed track state are cleared before the tracks are told.
    m_splitObject = nullptr;
    clearTrackStates();
    for (auto& track : m_tracks)
        track->allItemsDeleted();
}

void ZRTimelineView::slotDeleteObject(IZRObject* object) {
    // If the deleted object bounded the visible range, both bounds are cleared and the range is
    // recomputed.
    if (object && (object == m_firstVisibleObject || object == m_lastVisibleObject)) {
        m_firstVisibleObject = m_lastVisibleObject = nullptr;
        updateVisibleRange();
    }
    if (m_splitObject == object) m_splitObject = nullptr;
    for (auto& track : m_tracks)
        track->forgetObject(object);
}

void ZRTimelineView::setVisible(bool visible) {
    if (!visible) {
        QSBWidget::setVisible(false);
        m_bgRenderTimer->stop();
        return;
    }
    QSBWidget::setVisible(true);
    // On showing, the view takes focus and refreshes its range, and the hub's current object
    // decides whether the project counts as empty.
    setFocus();
    updateHorizontalRange();
    ZRAppState::Hub* hub = appState().hub;
    if (!hub || !hub->currentObject()) {
        m_projectEmpty = true;
    } else {
        m_projectEmpty = false;
        if (hub->currentPosition()) {
            const QSignalBlocker block(this);
            setCursorPosition(hub->currentPosition(), isVisible());
        }
    }
}

QString ZRTimelineView::toolTipAt(const QPoint& point) const {
    // The two column heads are checked before the tracks, which are searched only inside the track
    // region.
    if (m_upperBox1Rect.contains(point))
        return tr("Mute: each sound track's speaker turns its sound off and on");
    if (m_upperBox2Rect.contains(point)) return tr("Sound: the note of a muted track turns red");
    const ZRTimelineTrack* track = visibleTrackAt(point, m_trackRegion);
    return track ? track->toolTipAt(point) : QString();
}

bool ZRTimelineView::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        // The track heads' controls are drawn into the view, not widgets with tips of their own.
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // Tool-tip events are always consumed here; an empty tip hides any shown one.
        return true;
    }
    const bool handled = QSBWidget::event(e);
    // A move is first handled by the base class, then the whole view is repainted.
    if (e->type() == QEvent::Move) update();
    return handled;
}

void ZRTimelineView::changeEvent(QEvent* e) {
    QSBWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        ZRAppState::Hub* hub = appState().hub;
        // Re-enabling the view seeks it back to the hub's position unless the project is empty.
        if (isEnabled() && !m_projectEmpty && hub && hub->currentPosition())
            slotGotoPosition(hub->currentPosition(), nullptr);
    } else if (e->type() == QEvent::ActivationChange) {
        if (!isActiveWindow() && m_hoveredTrack) {
            // When the window is deactivated, the hovered track gets a synthetic leave so its
            // hover feedback ends, and the hover is cleared.
            QEvent leave(QEvent::Leave);
            m_hoveredTrack->leaveEvent(&leave);
            m_hoveredTrack = nullptr;
        }
    }
}
