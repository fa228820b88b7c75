/*
 * Paints one timeline track into an image and builds the texts its hover and trim feedback show.
 * `paint` first fills the content background. It then gathers the track's objects, with any active
 * drop or trim feedback, into a `ZRPlacementInput` and lets `placeTrackObjects` lay them out. Each
 * placed item goes to `paintObject` with its pixel start and length. `objectSpan` and `barRect`
 * turn 64-bit content x, counted from time 0, into view rectangles. `paintControls` draws the
 * header and control columns, shifted by the same vertical scroll as the content.
 */
#include "classes/painting/ZRImagePainting.h"
#include "classes/text/ZRTextImage.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRUserData.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"
#include "views/ZRClipStatusText.h"
#include "views/ZRTimelineScale.h"
#include "views/ZRTimelineTrack.h"
#include "views/ZRTimelineView.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ZRTimelineTrack", text);
}

// A null position gives an empty string, so callers can pass unset marks straight through.
QString timecode(IZRPos* pos) {
    return pos ? QString::fromLatin1(pos->toText()) : QString();
}

} // namespace

// Clips the span [x, x + width) to the visible content window. Example: origin 1000, content width
// 500, x 900, width 200 gives left 1000 and right 1100, so a 100-pixel rect at the content's left
// edge. The result is empty for a non-positive width, an invalid content rect or no overlap.
QRect ZRTimelineTrack::objectSpan(int64_t x, int64_t width) const {
    const QRect content = m_contentRect.translated(0, -verticalScroll());
    if (!content.isValid() || width <= 0) return QRect();
    const int64_t origin = contentOrigin();
    const int64_t left = std::max(x, origin);
    const int64_t right = std::min(x + width, origin + content.width());
    if (left >= right) return QRect();
    return QRect(content.left() + int(left - origin), content.top(), int(right - left),
                 content.height());
}

// Unlike `objectSpan` this does not clip to the view; it only clamps, and it uses the track height
// `m_height` rather than the content height.
QRect ZRTimelineTrack::barRect(int64_t x, int64_t width) const {
    // Far beyond the view nothing is drawn; the clamp keeps the arithmetic within int.
    constexpr int64_t kReach = int64_t(1) << 28;
    const QRect content = visibleContent();
    const int64_t left =
        std::clamp<int64_t>(content.left() + (x - contentOrigin()), -kReach, kReach);
    const int64_t w = std::clamp<int64_t>(width, 0, kReach);
    return QRect(int(left), content.top(), int(w), m_height);
}

void ZRTimelineTrack::paintControls(const QRegion& region, QImage* target, const QPoint& offset) {
    if (!target) return;
    const QPoint shift = offset + QPoint(0, -verticalScroll());
    const QRegion clip = region.translated(offset);
    if (m_headerRect.isValid()) m_headerBox.drawInto(clip, *target, m_headerRect.translated(shift));
    if (m_controlRect.isValid())
        m_controlBox.drawInto(clip, *target, m_controlRect.translated(shift));
    if (m_label->isValid() && m_headerRect.isValid()) {
        const QRect at = m_headerRect.translated(shift);
        // The label sits 5 pixels in from the header's left edge and is centred vertically: a
        // 24-pixel header and a 10-pixel label put it 7 pixels down.
        const QPoint labelAt(at.left() + 5,
                             at.top() + (at.height() - m_label->size().height()) / 2);
        // The clip is narrowed to the header rect so a long label cannot spill into the control
        // column.
        blendImageClipped(clip & QRegion(at), *target, labelAt, *m_label->image());
    }
}

void ZRTimelineTrack::paintBackground(const QRegion& region, QImage* target, const QPoint& offset) {
    const QRect r = m_contentRect.translated(0, -verticalScroll());
    if (!target || !r.isValid()) return;
    const QRegion clip = (region & QRegion(r)).translated(offset);
    const QRect moved = r.translated(offset);
    // All rows but the last get the dark fill; the last row is drawn as a one-pixel separator line
    // in the line colour.
    tintImageClipped(clip, *target, moved.adjusted(0, 0, 0, -1), m_darkFillColor);
    tintImageClipped(clip, *target, QRect(moved.left(), moved.bottom(), moved.width(), 1),
                     m_darkLineColor);
}

// Draws nothing here; `paint` calls it once per placed item with pixel coordinates already
// converted by `px`.
void ZRTimelineTrack::paintObject(const QRegion&, QImage*, const QPoint&, int64_t, int64_t,
                                  IZRObject*) {}

ZRPlacementInput ZRTimelineTrack::placementInput() {
    ZRPlacementInput in;
    const std::vector<IZRObject*> list = objects();
    in.objects.reserve(list.size());
    for (int i = 0; i < int(list.size()); ++i) {
        IZRObject* o = list[size_t(i)];
        ZRUserData* data = ZRUserData::of(o);
        // Start and length are passed as frame counts in doubles; an object without user data gets
        // number -1.
        in.objects.push_back({double(zrFrameOf(o->startPos())), double(zrFrameOf(o->duration())),
                              data ? data->number : -1});
        if (o == m_dropObject) in.dropIndex = i;
        if (o == m_trimObject) in.trimIndex = i;
    }
    // Drop feedback counts only when the object, its validity flag and both positions are all
    // present.
    in.dropActive = m_dropObject && m_dropValid && m_dropStart && m_dropEnd;
    if (in.dropActive) {
        in.dropStart = double(zrFrameOf(m_dropStart));
        in.dropEnd = double(zrFrameOf(m_dropEnd));
    }
    in.ripple = m_rippleInsert;
    in.moving = m_mouseState == DragMove;
    if (m_trimObject && m_trimStart && m_trimEnd) {
        in.trimStart = double(zrFrameOf(m_trimStart));
        in.trimEnd = double(zrFrameOf(m_trimEnd));
    } else {
        // Without both trim positions the trim object is unmarked, so placement treats it as an
        // ordinary object.
        in.trimIndex = -1;
    }
    return in;
}

void ZRTimelineTrack::paint(const QRegion& region, QImage* target, const QPoint& offset) {
    paintBackground(region, target, offset);
    // The walk works on a copy of the list taken under its lock: the renderer and the preview
    // move the list's own cursor from their threads at any time.
    const std::vector<IZRObject*> list = objects();
    ZRPlacementInput in = placementInput();
    // `placementInput` takes its own copy of the list; if the two copies differ in size the list
    // changed in between, and this pass paints only the background.
    if (in.objects.size() != list.size()) return;
    const ZRPlacementResult placed = placeTrackObjects(in);
    // With a ripple insert the placement's insert index is kept for the drop that follows.
    if (in.dropActive && m_rippleInsert) m_insertIndex = placed.insertIndex;
    for (const ZRPlacement& item : placed.items) {
        // A negative object index stands for the dragged drop object, which is not in the track's
        // list.
        IZRObject* o = item.object < 0 ? m_dropObject : list[size_t(item.object)];
        paintObject(region, target, offset, px(item.start), px(item.length), o);
    }
}

QString ZRTimelineTrack::hoverText(IZRObject* object) const {
    return m_timeline ? clipStatusText(m_timeline->factory(), object) : QString();
}

QString ZRTimelineTrack::statusTextAt(const QPoint& point) {
    IZRObject* o = hitTest(point, nullptr);
    return o ? hoverText(o) : QString();
}

QString ZRTimelineTrack::trimText(IZRObject* object, IZRPos* trimStart, IZRPos* trimEnd,
                                  IZRPos* markIn, IZRPos* markOut) const {
    if (!object || !m_timeline) return QString();
    QString duration;
    // The duration is shown only when both marks exist; it is markOut minus markIn, computed in a
    // scoped position made from the factory and markOut.
    if (markIn && markOut) {
        ZRScopedPos length(m_timeline->factory(), markOut);
        length->subtract(markIn);
        duration = timecode(length);
    }
    return tr("[%1]: start: %2, end: %3, mark in: %4, mark out: %5, duration: %6, maxDuration: "
              "%7")
        .arg(QString::fromUtf8(object->name()), timecode(trimStart), timecode(trimEnd),
             timecode(markIn), timecode(markOut), duration, timecode(object->sourceLength()));
}
