/*
 * Builds and runs one trimmer panel. The constructor places two frame views, two sliders, a jump
 * button, two frame-step buttons, a timecode and a caption at fixed rectangles, and wires the
 * slider and button signals to the trimming slots. updateObject loads the current clip and its
 * neighbour from the clip's user-data record and turns their marks into slider fractions.
 * sliderMoved previews the frame under a dragged knob, while setMarkInOut and
 * slotMarkButtonClicked write a mark through the editor's ZRClipMarks and emit signals so the main
 * views and the other trimmer follow. Many methods share the scratch position m_spare, and each
 * rewrites it before use; setTimeline must run first, because loading and mark-setting return
 * early without a timeline.
 */
#include "views/ZRSBTrimmer.h"

#include "classes/painting/ZRImagePainting.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/text/ZRTextImage.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSlider.h"
#include "classes/widgets/ZRTCWidget.h"
#include "editor/ZRAppState.h"
#include "editor/ZRClipMarks.h"
#include "editor/ZREngineKeys.h"
#include "editor/ZRUserData.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"
#include "views/ZRSBVideoView.h"

#include <QEvent>

#include <cmath>

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 256;
constexpr int kGrooveMargin = 3;
constexpr uint32_t kOutlineColour = 0xFFDDDDDD;
// The setting that pauseRendering turns on around each mark change and off again afterwards.
const char* const kPauseKey = enginekeys::kPauseBackgroundRendering;

// Rectangles of the tables are given as x1, y1, x2, y2.
QRect corners(int x1, int y1, int x2, int y2) {
    // QRect built from two QPoints includes both corners, so corners(9, 30, 118, 113) is 110 by 84
    // pixels.
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// Gives null when the skin file is not preloaded or has no set of that name.
QDict<PSDLayer>* layersOf(const char* file, const char* set) {
    QDict<PSDLayerSet>* sets = preloadedSkinSets(file);
    PSDLayerSet* found = sets ? sets->find(QString::fromLatin1(set)) : nullptr;
    return found ? &found->layers : nullptr;
}

// Only objects whose user data is of the Video kind count as clips. Any other object gives null,
// and updateObject and changeClip then ignore it.
ZRVideoUserData* clipRecord(IZRObject* object) {
    ZRUserData* data = ZRUserData::of(object);
    return data && data->kind == ZRUserData::Video ? static_cast<ZRVideoUserData*>(data) : nullptr;
}

} // namespace

// Side 0 builds the left trimmer and any other value the right. The side picks skins, tooltips and
// the mirrored rectangles, and the neighbour slider is built with the opposite flag to the current
// slider.
ZRSBTrimmer::ZRSBTrimmer(int side, QWidget* parent, const char* name)
    : QSBWidget(parent, name), m_side(side) {
    const bool left = side == 0;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kWidth, kHeight);
    m_box.setSkin(layersOf("trimmer_base", left ? "left_part" : "right_part"));

    // The current view and current slider sit at the same place on both sides; only the neighbour
    // half and the jump button mirror.
    m_currentViewRect = corners(9, 30, 118, 113);
    m_currentSliderRect = corners(8, 120, 119, 131);
    m_neighbourViewRect = left ? corners(57, 158, 118, 202) : corners(9, 158, 72, 202);
    m_neighbourSliderRect = left ? corners(56, 210, 119, 221) : corners(8, 210, 71, 221);
    m_jumpRect = left ? corners(20, 173, 38, 191) : corners(88, 173, 106, 191);

    QDict<PSDLayerSet>* sliderSkin = preloadedSkinSets("zrslider");
    m_currentSlider = new ZRSlider(sliderSkin, left, this);
    m_currentSlider->setToolTip(left ? tr("Current Clip Start") : tr("Current Clip End"));
    m_neighbourSlider = new ZRSlider(sliderSkin, !left, this);
    m_neighbourSlider->setToolTip(left ? tr("Previous Clip End") : tr("Next Clip Start"));
    for (ZRSlider* slider : {m_currentSlider, m_neighbourSlider}) {
        // The trimmer works on the clip selected in the storyboard or the timeline, whose
        // selection goes with their focus: its controls are reached by Tab, not by a click.
        slider->setFocusPolicy(Qt::TabFocus);
        // valueChanged commits a mark and sliderDragging only previews a frame. Both slots tell
        // the sliders apart by comparing the slider pointer with m_neighbourSlider.
        connect(slider, &ZRSlider::valueChanged, this, &ZRSBTrimmer::setMarkInOut);
        connect(slider, &ZRSlider::sliderDragging, this, &ZRSBTrimmer::sliderMoved);
    }

    m_jumpButton =
        new ZRPushButton(this, layersOf("jump_buttons", left ? "previous" : "next"), false);
    m_jumpButton->setToolTip(left ? tr("Jump Back") : tr("Jump Forward"));
    // The jump acts on pressed, not clicked, so it happens as soon as the button goes down.
    connect(m_jumpButton, &QPushButton::pressed, this, &ZRSBTrimmer::changeClip);

    // The skins and the slots cross: "frame_forward" steps the knob back and the other way
    // round, as the slider of each side runs.
    m_frameForward = new ZRPushButton(this, layersOf("frame_bw_fw", "frame_forward"), false);
    m_frameForward->setToolTip(tr("Frame Forward"));
    connect(m_frameForward, &QPushButton::clicked, this, &ZRSBTrimmer::slotFrameBackward);
    m_frameBackward = new ZRPushButton(this, layersOf("frame_bw_fw", "frame_backward"), false);
    m_frameBackward->setToolTip(tr("Frame Back"));
    connect(m_frameBackward, &QPushButton::clicked, this, &ZRSBTrimmer::slotFrameForward);
    for (ZRPushButton* button : {m_frameForward, m_frameBackward}) {
        // Each auto-repeat emits clicked again, so holding a frame-step button keeps stepping the
        // knob and setting the mark, faster over time.
        button->setAutoRepeat(true);
        button->setAutoRepeatAccelerating(true);
    }
    for (ZRPushButton* button : {m_jumpButton, m_frameForward, m_frameBackward})
        button->setFocusPolicy(Qt::TabFocus);

    m_currentView = new ZRSBVideoView(this);
    m_neighbourView = new ZRSBVideoView(this);
    m_timecode = new ZRTCWidget(preloadedSkinLayers("timecode"), this);
    m_caption =
        std::make_unique<ZRTextImage>(left ? tr("PREVIOUS") : tr("NEXT"), QColor(221, 221, 221),
                                      QStringLiteral("arial.ttf"), 8, 0.0f);
    // The panel stays disabled until updateObject receives a clip record.
    setEnabled(false);
    resize(kWidth, kHeight);
}

ZRSBTrimmer::~ZRSBTrimmer() {
    // The positions were made by the timeline's factory, so they go back through it.
    releasePositions();
}

// Uses the old m_timeline, which is why setTimeline calls this before replacing the pointer.
// Without a timeline no positions were created.
void ZRSBTrimmer::releasePositions() {
    if (!m_timeline) return;
    IZRObjectFactory* factory = m_timeline->factory();
    factory->destroyPos(m_oneFrame);
    factory->destroyPos(m_oneSecond);
    factory->destroyPos(m_spare);
    m_oneFrame = m_oneSecond = m_spare = nullptr;
}

void ZRSBTrimmer::resizeEvent(QResizeEvent* e) {
    QSBWidget::resizeEvent(e);
    // The skin box covers the whole widget and is drawn by composeBackground, not as a child
    // widget.
    m_box.setGeometry(rect());
    m_currentView->setGeometry(m_currentViewRect);
    m_neighbourView->setGeometry(m_neighbourViewRect);
    m_currentSlider->setGeometry(m_currentSliderRect);
    m_neighbourSlider->setGeometry(m_neighbourSliderRect);
    for (ZRSlider* slider : {m_currentSlider, m_neighbourSlider})
        slider->setMargins(kGrooveMargin, kGrooveMargin);
    m_jumpButton->setGeometry(m_jumpRect);
    m_timecode->move(m_side == 0 ? QPoint(51, 6) : QPoint(8, 6));

    // Frame-step buttons 5 pixels under the current slider, flush with its left (left trimmer)
    // or right edge (right trimmer).
    const int y = m_currentSliderRect.bottom() + 1 + 5;
    const int pair = m_frameForward->width() + m_frameBackward->width();
    int x = m_side == 0 ? m_currentSliderRect.left() : m_currentSliderRect.right() + 1 - pair;
    m_frameForward->move(x, y);
    x += m_frameForward->width();
    m_frameBackward->move(x, y);

    // An invalid caption gets an empty rectangle, and composeBackground then skips blending it.
    const QSize caption = m_caption->isValid() ? m_caption->size() : QSize(0, 0);
    const int cy = m_neighbourSliderRect.bottom() + 1 + 5;
    // The left caption ends at the neighbour slider's right edge (120 - width) and the right
    // caption starts at x = 8; both sit at y = 221 + 1 + 5 = 227.
    const int cx = m_side == 0 ? m_neighbourSliderRect.right() + 1 - caption.width()
                               : m_neighbourSliderRect.left();
    m_captionRect = QRect(QPoint(cx, cy), caption);
    // Each outline sits one pixel outside its view, so the frame drawn around it does not cover
    // video pixels.
    m_currentOutline = m_currentViewRect.adjusted(-1, -1, 1, 1);
    m_neighbourOutline = m_neighbourViewRect.adjusted(-1, -1, 1, 1);
}

// Adds the panel's skin, the two outlines and the caption to the shared composed image after the
// base class has drawn. Drawing is shifted by the widget's origin in skin-root coordinates and
// clipped to the requested area within the widget.
void ZRSBTrimmer::composeBackground(int x, int y, int w, int h) {
    QSBWidget::composeBackground(x, y, w, h);
    QImage* image = composedImage();
    const QRect r = QRect(x, y, w, h).intersected(rect());
    // Nothing is drawn when there is no image or the requested area misses the widget.
    if (!image || image->isNull() || r.isEmpty()) return;
    const QPoint root = mapPointToSkinRoot(QPoint(0, 0));
    const QRegion clip(r.translated(root));
    m_box.drawInto(clip, *image, rect().translated(root));
    fillImageClipped(clip, *image, m_currentOutline.translated(root), kOutlineColour, 1);
    fillImageClipped(clip, *image, m_neighbourOutline.translated(root), kOutlineColour, 1);
    if (m_caption->isValid())
        blendImageClipped(clip, *image, m_captionRect.topLeft() + root, *m_caption->image());
}

ZRClipMarks* ZRSBTrimmer::marks() const {
    // Null when no editor was taken, when it has been destroyed (QPointer clears itself), or when
    // it is not a ZRClipMarks. setMarkInOut and slotMarkButtonClicked then return early.
    return dynamic_cast<ZRClipMarks*>(m_editor.data());
}

void ZRSBTrimmer::setTimeline(IZRTimeline* timeline) {
    releasePositions();
    m_timeline = timeline;
    if (timeline) {
        IZRObjectFactory* factory = timeline->factory();
        // The one-second position sets the page step in applySteps.
        m_oneFrame = factory->createPosHMSF(0, 0, 0, 1);
        m_oneSecond = factory->createPosHMSF(0, 0, 1, 0);
        m_spare = factory->createPos();
    }
    // Clears the loaded clips so none from the previous timeline stays in use.
    m_previous = m_current = m_next = nullptr;
    m_currentView->setTimeline(timeline);
    m_neighbourView->setTimeline(timeline);
    // The editor is taken only here, so marks() is null until setTimeline has run.
    m_editor = appState().editor;
}

double ZRSBTrimmer::lengthOf(IZRObject* clip) const {
    // The index of the last source frame. A 100-frame source gives 99, so fraction 0.0 is frame 0
    // and 1.0 is frame 99; a one-frame source gives 0, which disables its half.
    return clip ? double(zrFrameOf(clip->sourceLength())) - 1.0 : 0.0;
}

void ZRSBTrimmer::positionAlong(IZRObject* clip, double fraction, IZRPos* out) const {
    zrSetFrameAtFraction(out, fraction, clip->sourceLength());
}

double ZRSBTrimmer::fractionOf(IZRPos* position, IZRObject* clip) const {
    const double len = lengthOf(clip);
    // Frame 33 of a 100-frame source gives 33 / 99 = 1/3. A length of 0 gives 0 rather than
    // dividing by zero.
    return len > 0 ? double(zrFrameOf(position)) / len : 0.0;
}

double ZRSBTrimmer::fractionFrom(ZRSlider* slider, double value) const {
    // Mirroring is its own inverse, so the same formula converts a value to a fraction and back.
    return slider->isReversed() ? 1.0 - value : value;
}

void ZRSBTrimmer::setSliderValue(ZRSlider* slider, double fraction) {
    slider->setValue(slider->isReversed() ? 1.0 - fraction : fraction);
}

void ZRSBTrimmer::setSliderMinimum(ZRSlider* slider, double fraction) {
    slider->setMinValue(slider->isReversed() ? 1.0 - fraction : fraction);
}

void ZRSBTrimmer::applySteps(ZRSlider* slider, IZRObject* clip) {
    const double len = lengthOf(clip);
    if (len <= 0 || !m_oneSecond) return;
    // One step is one frame and a page is one second of frames, both as fractions. With last index
    // 99 and a 25-frame second, the steps are 1/99 and 25/99.
    slider->setSteps(1.0 / len, double(zrFrameOf(m_oneSecond)) / len);
}

// Leaves the current view alone; updateObject enables it separately.
void ZRSBTrimmer::setCurrentEnabled(bool on) {
    m_currentSlider->setEnabled(on);
    m_frameForward->setEnabled(on);
    m_frameBackward->setEnabled(on);
}

void ZRSBTrimmer::setNeighbourEnabled(bool on) {
    m_neighbourView->setEnabled(on);
    m_neighbourSlider->setEnabled(on);
    m_jumpButton->setEnabled(on);
}

void ZRSBTrimmer::gotoObject(IZRObject* object, QWidget* sender) {
    // Ignores null objects and anything that arrives before a timeline.
    if (m_timeline && object) updateObject(object, sender);
}

void ZRSBTrimmer::showCurrent(IZRPos* sourcePosition) {
    // The current view and the timecode always show the same source position.
    m_currentView->gotoPosition(m_current, sourcePosition, this);
    m_timecode->setTimeCode(sourcePosition);
}

// Mark-out is one past the last kept frame. With mark-in 10 and mark-out 50 on a 100-frame source,
// the left trimmer shows frame 10 with value 10/99 and minimum 49/99. The right trimmer shows
// frame 49 with value 49/99 and minimum 10/99.
void ZRSBTrimmer::updateObject(IZRObject* object, QWidget*) {
    ZRVideoUserData* record = clipRecord(object);
    if (!m_timeline || !record) return;
    m_current = object;
    m_previous = record->previous;
    m_next = record->next;

    setEnabled(true);
    m_currentView->setEnabled(true);
    const double len = lengthOf(m_current);
    setCurrentEnabled(len > 0);
    // at is m_spare itself. The left branch overwrites it only after showCurrent has used it, and
    // the right branch still needs it for the slider value.
    IZRPos* at = m_spare;
    if (m_side == 0) {
        at->assign(m_current->markIn());
        showCurrent(at);
        if (len > 0) {
            m_spare->assign(m_current->markOut());
            m_spare->decrement();
            setSliderMinimum(m_currentSlider, fractionOf(m_spare, m_current));
            setSliderValue(m_currentSlider, fractionOf(m_current->markIn(), m_current));
        }
    } else {
        at->assign(m_current->markOut());
        at->decrement();
        showCurrent(at);
        if (len > 0) {
            setSliderMinimum(m_currentSlider, fractionOf(m_current->markIn(), m_current));
            setSliderValue(m_currentSlider, fractionOf(at, m_current));
        }
    }
    // For a single-frame clip this returns early and keeps the earlier steps.
    applySteps(m_currentSlider, m_current);
    loadNeighbour();
}

// The previous clip is trimmed at its end, so its knob sits at mark-out minus one with mark-in as
// the bound. The next clip is trimmed at its start, so the roles swap. In both cases m_spare ends
// as the frame the neighbour view shows.
void ZRSBTrimmer::loadNeighbour() {
    IZRObject* neighbour = neighbourObject();
    if (!neighbour) {
        setNeighbourEnabled(false);
        return;
    }
    setNeighbourEnabled(true);
    // For a single-frame neighbour only the slider is turned back off; the view and the jump
    // button stay enabled.
    m_neighbourSlider->setEnabled(lengthOf(neighbour) > 0);
    if (m_side == 0) {
        m_spare->assign(neighbour->markOut());
        m_spare->decrement();
        setSliderMinimum(m_neighbourSlider, fractionOf(neighbour->markIn(), neighbour));
        setSliderValue(m_neighbourSlider, fractionOf(m_spare, neighbour));
    } else {
        m_spare->assign(neighbour->markOut());
        m_spare->decrement();
        setSliderMinimum(m_neighbourSlider, fractionOf(m_spare, neighbour));
        setSliderValue(m_neighbourSlider, fractionOf(neighbour->markIn(), neighbour));
        // Overwrites m_spare, which held mark-out minus one for the minimum, so the view shows the
        // next clip's mark-in.
        m_spare->assign(neighbour->markIn());
    }
    m_neighbourView->gotoPosition(neighbour, m_spare, this);
    applySteps(m_neighbourSlider, neighbour);
}

// Recomputes only the slider bounds from the stored marks and leaves the knobs where they are.
// Without a timeline m_spare is null and nothing happens.
void ZRSBTrimmer::updateSliderMinMax() {
    if (!m_spare) return;
    if (m_current && lengthOf(m_current) > 0) {
        if (m_side == 0) {
            m_spare->assign(m_current->markOut());
            m_spare->decrement();
            setSliderMinimum(m_currentSlider, fractionOf(m_spare, m_current));
        } else {
            setSliderMinimum(m_currentSlider, fractionOf(m_current->markIn(), m_current));
        }
    }
    IZRObject* neighbour = neighbourObject();
    if (neighbour && lengthOf(neighbour) > 0) {
        if (m_side == 0) {
            setSliderMinimum(m_neighbourSlider, fractionOf(neighbour->markIn(), neighbour));
        } else {
            m_spare->assign(neighbour->markOut());
            m_spare->decrement();
            setSliderMinimum(m_neighbourSlider, fractionOf(m_spare, neighbour));
        }
    }
}

void ZRSBTrimmer::deleteObject(IZRObject* object) {
    // A reference, so assigning null clears m_previous or m_next directly.
    IZRObject*& neighbour = m_side == 0 ? m_previous : m_next;
    // Null clears both halves, a matching object clears its own half, and any other object changes
    // nothing.
    if (!object || object == neighbour) {
        neighbour = nullptr;
        m_neighbourView->deleteObject(object);
        m_neighbourView->gotoPosition(nullptr, nullptr, this);
        setNeighbourEnabled(false);
        resetSlider(m_neighbourSlider);
    }
    if (!object || object == m_current) {
        m_current = nullptr;
        m_currentView->deleteObject(object);
        m_currentView->gotoPosition(nullptr, nullptr, this);
        setCurrentEnabled(false);
        resetSlider(m_currentSlider);
    }
}

void ZRSBTrimmer::resetSlider(ZRSlider* slider) {
    // A half without a clip shows its knob where it started, not over a clip that is gone.
    slider->setRange(0.0, 1.0);
    slider->setValue(1.0);
}

void ZRSBTrimmer::updateContents(QWidget* sender) {
    m_currentView->updateContents(sender);
    m_neighbourView->updateContents(sender);
}

void ZRSBTrimmer::suspendThread() {
    m_currentView->suspendThread();
    m_neighbourView->suspendThread();
}

void ZRSBTrimmer::resumeThread() {
    m_currentView->resumeThread();
    m_neighbourView->resumeThread();
}

void ZRSBTrimmer::slotFrameForward() {
    // The knob is stepped first, then its new value is committed as if the slider had emitted it.
    m_currentSlider->showSubtractStep();
    setMarkInOut(m_currentSlider, m_currentSlider->value());
}

void ZRSBTrimmer::slotFrameBackward() {
    m_currentSlider->showAddStep();
    setMarkInOut(m_currentSlider, m_currentSlider->value());
}

void ZRSBTrimmer::changeClip() {
    if (!m_timeline || !clipRecord(m_current)) return;
    IZRObject* neighbour = neighbourObject();
    if (!neighbour) return;
    // From the left trimmer the main position goes to the previous clip's end, from the right to
    // the next clip's start. The neighbour then becomes the object with no sender.
    Q_EMIT positionChanged(m_side == 0 ? neighbour->endPos() : neighbour->startPos(), this);
    Q_EMIT objectChanged(neighbour, nullptr);
}

void ZRSBTrimmer::sliderMoved(ZRSlider* slider, double value) {
    const bool neighbourSide = slider == m_neighbourSlider;
    IZRObject* clip = neighbourSide ? neighbourObject() : m_current;
    if (!m_spare || !clip || lengthOf(clip) <= 0) return;
    // Preview only: m_spare takes the frame under the knob, and no mark changes.
    positionAlong(clip, fractionFrom(slider, value), m_spare);
    if (neighbourSide) {
        m_neighbourView->gotoPosition(clip, m_spare, this);
    } else {
        showCurrent(m_spare);
    }
}

bool ZRSBTrimmer::pauseRendering(bool on) {
    // False without a timeline, otherwise the result of writing the setting.
    return m_timeline && m_timeline->settings()->setIntSetting(kPauseKey, on ? 1 : 0);
}

void ZRSBTrimmer::setMarkInOut(ZRSlider* slider, double value) {
    ZRClipMarks* editor = marks();
    const bool neighbourSide = slider == m_neighbourSlider;
    IZRObject* clip = neighbourSide ? neighbourObject() : m_current;
    if (!m_timeline || !editor || !clip || lengthOf(clip) <= 0) return;
    const double f = fractionFrom(slider, value);
    IZRObjectFactory* factory = m_timeline->factory();
    IZRPos* mark = factory->createPos();
    IZRPos* mainPos = factory->createPos();
    ZRAppState::Hub* hub = appState().hub;
    IZRPos* current = hub ? hub->currentPosition() : nullptr;
    // mainPos is a copy taken before any mark changes, so later tests compare the main position
    // with the clip's span as it was.
    if (current) mainPos->assign(current);

    // Rendering stays paused while marks and positions change, and resumes before the temporary
    // positions are destroyed.
    pauseRendering(true);
    positionAlong(clip, f, mark);
    if (neighbourSide) {
        if (m_side == 0) {
            // The knob names the last kept frame, so the stored mark-out is one past it, as
            // updateObject expects when it decrements.
            mark->increment();
            editor->setClipMarkOut(clip, mark);
            Q_EMIT refreshSlider();
            Q_EMIT markOutChanged(this, clip);
        } else {
            editor->setClipMarkIn(clip, mark);
            Q_EMIT refreshSlider();
            Q_EMIT markInChanged(this, clip);
        }
    } else {
        const bool wasWithin = current && zrFrameOf(mainPos) >= zrFrameOf(clip->startPos()) &&
                               zrFrameOf(mainPos) <= zrFrameOf(clip->endPos());
        if (m_side == 0) {
            editor->setClipMarkIn(clip, mark);
            Q_EMIT refreshSlider();
            Q_EMIT markInChanged(this, clip);
            // After a new mark-in, the main position stays if it still lies in the clip. It snaps
            // to the clip start if it is earlier or was outside before, and to the end if it is
            // later.
            IZRPos* q = mainPos;
            if (!wasWithin || zrFrameOf(mainPos) < zrFrameOf(clip->startPos()))
                q = clip->startPos();
            else if (zrFrameOf(mainPos) > zrFrameOf(clip->endPos()))
                q = clip->endPos();
            Q_EMIT positionChanged(q, this);
            showCurrent(clip->markIn());
        } else {
            // shown keeps the knob's frame from before the increment, so the view shows the last
            // kept frame rather than mark-out.
            IZRPos* shown = factory->createPos();
            shown->assign(mark);
            mark->increment();
            editor->setClipMarkOut(clip, mark);
            Q_EMIT refreshSlider();
            Q_EMIT markOutChanged(this, clip);
            const bool stillWithin = wasWithin &&
                                     zrFrameOf(mainPos) >= zrFrameOf(clip->startPos()) &&
                                     zrFrameOf(mainPos) <= zrFrameOf(clip->endPos());
            // The main position stays only if it was inside the clip before the edit and is still
            // inside after it; otherwise it goes to the clip end.
            Q_EMIT positionChanged(stillWithin ? mainPos : clip->endPos(), this);
            showCurrent(shown);
            factory->destroyPos(shown);
        }
    }
    pauseRendering(false);
    factory->destroyPos(mark);
    factory->destroyPos(mainPos);
}

// Converts a position on the timeline to a source frame of the clip. A clip starting at timeline
// frame 200 with mark-in 10 maps position 230 to source frame 40.
void ZRSBTrimmer::slotMarkButtonClicked() {
    ZRClipMarks* editor = marks();
    ZRAppState::Hub* hub = appState().hub;
    IZRPos* position = hub ? hub->currentPosition() : nullptr;
    IZRObject* clip = m_current;
    if (!m_timeline || !editor || !clip || !position) return;
    // Only a position within the clip names one of its frames.
    if (zrFrameOf(position) < zrFrameOf(clip->startPos()) ||
        zrFrameOf(position) > zrFrameOf(clip->endPos()))
        return;
    IZRObjectFactory* factory = m_timeline->factory();
    IZRPos* mark = factory->createPos();
    mark->assign(position);
    mark->subtract(clip->startPos());
    mark->add(clip->markIn());

    pauseRendering(true);
    if (m_side == 0) {
        editor->setClipMarkIn(clip, mark);
        Q_EMIT markInChanged(this, clip);
    } else {
        // The converted frame is stored as mark-out as it stands, with no increment.
        editor->setClipMarkOut(clip, mark);
        Q_EMIT markOutChanged(this, clip);
    }
    pauseRendering(false);
    Q_EMIT refreshSlider();
    showCurrent(mark);
    factory->destroyPos(mark);
    if (lengthOf(clip) > 0) {
        if (m_side == 0) {
            // The knob is placed from the stored mark the same way updateObject places it.
            setSliderValue(m_currentSlider, fractionOf(clip->markIn(), clip));
        } else {
            m_spare->assign(clip->markOut());
            m_spare->decrement();
            setSliderValue(m_currentSlider, fractionOf(m_spare, clip));
        }
    }
    updateSliderMinMax();
}

void ZRSBTrimmer::changeEvent(QEvent* e) {
    QSBWidget::changeEvent(e);
    // Step sizes are reapplied each time the panel becomes enabled. Disabling and other changes go
    // only to the base class, and a missing or single-frame clip leaves its slider's steps alone.
    if (e->type() != QEvent::EnabledChange || !isEnabled()) return;
    applySteps(m_currentSlider, m_current);
    applySteps(m_neighbourSlider, neighbourObject());
}
