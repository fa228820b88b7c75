/*
 * Drives the project player through a transport state machine in doCommand that moves between
 * Stopped, Playing and Paused and turns the current position and the slider's range into media
 * times for the playback pipeline. While playing, the poll timer's slotTimeout follows the
 * pipeline's position into the time-code display, the slider and playedTo. handleGraphEvents turns
 * the pipeline's complete and abort events into a loop restart or a stop, and finishStop gives
 * back the position and the controls. While stopped, renderFrame on the painting thread and
 * slotDisplayIZRImage draw the current frame between bars. A dropped file runs in a separate file
 * player that borrows the slider through SliderRelay until restoreAfterFilePreview hands it back,
 * and setTimeline must come before any transport call because the positions come from its factory.
 */
#include "views/ZRSBPreview.h"

#include "classes/painting/ZRFramePainting.h"
#include "classes/widgets/ZRTCWidget.h"
#include "editor/ZRAppState.h"
#include "editor/ZREngineKeys.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"
#include "platform/playback/ZRPlaybackPipeline.h"
#include "platform/playback/ZRVideoSurface.h"
#include "views/ZRPreviewSourceCallback.h"
#include "views/ZRPreviewTime.h"
#include "views/ZRProjectShape.h"
#include "views/ZRSBPSlider.h"
#include "views/ZRSBPreviewFrame.h"
#include "views/ZRSliderEvent.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QUrl>

namespace {

// The window's components a play (or a file preview) greys and lights again. The storyboard is
// the editing page's: while the capture or produce page has the editing column (the window's
// preview frame is hidden then) it stays greyed as the page switch left it, so that nothing is
// dropped into the project behind that page's back.
unsigned componentsToLight() {
    const QWidget* editing = appState().previewFrame;
    // Hidden means another page owns the editing column, so the storyboard is left out of the
    // returned set and stays greyed.
    if (!editing || !editing->isHidden()) return ZRAppState::AllComponents;
    return ZRAppState::ModeButtons | ZRAppState::Browser | ZRAppState::MenuBar |
           ZRAppState::Trimmers;
}

} // namespace

/// Watches the slider while a file preview runs and hands its custom events over once each.
class ZRSBPreview::SliderRelay final : public QObject {
public:
    // The relay is owned by the preview through m_relay, so this reference never outlives the
    // object it names.
    explicit SliderRelay(ZRSBPreview& preview) : m_preview(preview) {}

protected:
    // Only the slider's custom event range, Position through MarkOut, is forwarded, and the cast
    // assumes every type in that range is a ZRSliderEvent.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const int type = event->type();
        if (watched == m_preview.m_slider && type >= ZRSliderEvent::Position &&
            type <= ZRSliderEvent::MarkOut)
            m_preview.sliderEvent(type, static_cast<ZRSliderEvent*>(event)->value());
        // Returning false lets the slider still receive the event after the preview has seen it.
        return false;
    }

private:
    ZRSBPreview& m_preview;
};

// The relay is made here but installed on the slider only while a file preview runs.
ZRSBPreview::ZRSBPreview(QWidget* parent, const char* name)
    : ZRSBVideoView(parent, name), m_relay(std::make_unique<SliderRelay>(*this)) {
    setTintBackground(false);
    // Without a skinned parent the background is black.
    QPalette black = palette();
    black.setColor(backgroundRole(), Qt::black);
    setPalette(black);
    // The graph gets this player as its host, through which it reads the widget, timeline, play
    // state and poll timer.
    m_graph = std::make_unique<ZRPreviewGraph>(*this);
    // A play starts this timer at 100 ms, and finishStop and hide stop it.
    connect(&m_pollTimer, &QTimer::timeout, this, &ZRSBPreview::slotTimeout);
    setAcceptDrops(true);
}

ZRSBPreview::~ZRSBPreview() {
    // The painting thread runs this object's render step: it ends before anything goes.
    stopThread();
    // A file preview still running is cut off from this player's slots first, so its own stop or
    // close cannot call back in while the slider and buttons are handed back here.
    if (m_filePreview) {
        disconnect(m_filePreview, nullptr, this, nullptr);
        if (m_slider) m_slider->removeEventFilter(m_relay.get());
        restoreAfterFilePreview();
    }
    m_graph.reset();
    m_pollTimer.stop();
    // A play in progress would otherwise leave the application's playing flag set after the player
    // is gone.
    if (m_playState != Stopped) appState().previewPlaying = false;
    // Releases the background-renderer hold if a play still had it; without a hold this does
    // nothing.
    pauseRenderer(false);
    // The positions go back to the timeline's factory while the timeline is still known alive.
    m_savedPosition.reset();
    m_current.reset();
    m_startPos.reset();
    m_stopPos.reset();
}

IZRTimeline* ZRSBPreview::setTimeline(IZRTimeline* timeline) {
    IZRTimeline* previous = ZRSBVideoView::setTimeline(timeline);
    // The positions are dropped and rebuilt under the paint lock, so the painting thread never
    // reads a position from the old timeline's factory.
    lock();
    // Reset before m_timeline changes, so each position goes back to the factory that made it.
    m_savedPosition.reset();
    m_current.reset();
    m_startPos.reset();
    m_stopPos.reset();
    m_timeline = timeline;
    if (timeline) {
        IZRObjectFactory* factory = timeline->factory();
        m_current = ZRScopedPos(factory);
        m_startPos = ZRScopedPos(factory);
        m_stopPos = ZRScopedPos(factory);
    }
    unlock();
    // Runs after unlocking: it reads the engine's end position, which only the GUI thread reads.
    readEnd();
    return previous;
}

void ZRSBPreview::readEnd() {
    IZRPos* end = m_timeline ? m_timeline->endPosition() : nullptr;
    // Without a timeline or an end this is 0, so renderFrame declines every frame from 0 on.
    m_endFrames = end ? double(zrFrameOf(end)) : 0.0;
}

IZRPos* ZRSBPreview::editEnd() const {
    // Falls through to the timeline when the editor is of another type or reports no end.
    if (auto* editor = qobject_cast<ZRVeskEditor*>(appState().editor.data()))
        if (IZRPos* end = editor->endPosition()) return end;
    return m_timeline ? m_timeline->endPosition() : nullptr;
}

bool ZRSBPreview::editEmpty() const {
    IZRPos* end = editEnd();
    // An edit of zero frames, or with no end at all, counts as empty, so play and stop then do
    // nothing.
    return !end || zrFrameOf(end) <= 0;
}

void ZRSBPreview::setFractionOfEdit(IZRPos* target, double fraction) const {
    IZRPos* end = editEnd();
    // A null target, a missing end or no timeline leave the target unchanged.
    if (!target || !end || !m_timeline) return;
    zrSetFrameAtFraction(target, fraction, end);
}

void ZRSBPreview::rangeFromSlider() {
    if (!m_slider) return;
    setFractionOfEdit(m_startPos, m_slider->markIn());
    // Mark-out is measured back from the end, so a mark-out of 0.25 puts the stop at 0.75 of the
    // edit's last frame.
    setFractionOfEdit(m_stopPos, 1.0 - m_slider->markOut());
}

void ZRSBPreview::showCurrent() {
    if (m_current) ZRSBVideoView::gotoPosition(nullptr, m_current, nullptr);
}

// Transport.

void ZRSBPreview::play() {
    // Without a slider there is no play range, so nothing happens, not even aboutToPlay.
    if (!m_slider) return;
    Q_EMIT aboutToPlay();
    // aboutToPlay goes out even when the edit is empty or a play already runs; the user-stop flag
    // is cleared only for a real play, so its end may loop.
    if (!editEmpty() && m_playState != Playing) {
        m_stoppedByUser = false;
        doCommand(CommandPlay);
    }
}

void ZRSBPreview::stop() {
    if (!editEmpty() && m_playState != Stopped) {
        // Marking the stop as the user's keeps doCommand from looping and makes finishStop keep
        // the frame the play reached instead of going back to the range start.
        m_stoppedByUser = true;
        doCommand(CommandStop);
    }
}

void ZRSBPreview::pause() {
    // From Playing this pauses, from Paused it resumes, and from Stopped it only builds the graph.
    doCommand(CommandPause);
}

void ZRSBPreview::playFromTo(IZRPos* from, IZRPos* to, bool loop) {
    // A running play is left alone; a paused one goes on to doCommand.
    if (!m_timeline || !m_current || m_playState == Playing) return;
    IZRPos* end = m_timeline->endPosition();
    if (!end || zrFrameOf(end) <= 0) return;
    m_loopEnabled = loop;
    m_startPos->assign(from ? from : m_current);
    if (to) {
        m_stopPos->assign(to);
    } else {
        m_stopPos->assign(end);
        m_stopPos->decrement();
    }
    doCommand(CommandPlay);
}

void ZRSBPreview::loop() {
    // The flag is read when a play completes, so toggling it during a play decides whether that
    // play restarts.
    m_loopEnabled = !m_loopEnabled;
}

void ZRSBPreview::setPlayingLook(bool playing) {
    // Playing greys every component; stopping lights only componentsToLight, so a storyboard
    // behind another page stays greyed.
    appState().setComponentsEnabled(!playing,
                                    playing ? ZRAppState::AllComponents : componentsToLight());
    Q_EMIT playingChanged(playing);
}

void ZRSBPreview::doCommand(int command) {
    // The graph is built on the first command of any kind, so CommandNone builds it without
    // changing state.
    if (!m_graph->hasGraph()) m_graph->buildGraph();
    if (command == CommandNone) return;
    ZRPlaybackPipeline* pipeline = m_graph->pipeline();
    // Without a graph nothing changes.
    if (!pipeline || !m_timeline || !m_current) return;
    const int state = m_playState;
    // From Stopped, the player holds the background renderer, brings the source's duration in line
    // with the edit, starts polling, greys the controls, reads the range and runs from the current
    // frame.
    if (state == Stopped && command == CommandPlay) {
        m_playState = Playing;
        appState().previewPlaying = true;
        pauseRenderer(true);
        ZRPreviewSourceCallback* callback = m_graph->sourceCallback();
        ZRMediaTime duration = 0;
        callback->getDuration(&duration);
        // The source callback keeps the end it last read, and when that differs from the start
        // time of the edit's end it is read again before the pipeline gets its range.
        if (IZRPos* end = editEnd(); end && duration != zrStartTimeOf(end))
            callback->updateDuration();
        m_pollTimer.start(100);
        setPlayingLook(true);
        // Only a complete event sets this, so a fresh play starts without it.
        m_reachedEnd = false;
        rangeFromSlider();
        const ZRMediaTime from = zrStartTimeOf(m_current);
        // The stop time is one unit before the frame after the stop frame: at 25 frames per second
        // with the stop on frame 99, frame 100 starts at 40,000,000, so the stop is 39,999,999.
        const ZRMediaTime to = zrPlayStopTime(m_stopPos);
        pipeline->setPositions(&from, &to);
        pipeline->run();
        return;
    }
    // The same command toggles back, and the renderer hold, still held from the play's start, is
    // not taken twice.
    if (state == Paused && (command == CommandPlay || command == CommandPause)) {
        pauseRenderer(true);
        pipeline->run();
        m_playState = Playing;
        return;
    }
    // Pausing keeps the renderer hold and the poll timer, whose ticks go on reading the paused
    // position.
    if (state == Playing && command == CommandPause) {
        pipeline->pause();
        m_playState = Paused;
        return;
    }
    // A paused play stops as a running one does.
    if (state != Stopped && command == CommandStop) {
        pipeline->stop();
        // A play that ran to its end restarts at the range start only with looping on, no user
        // stop and a range that holds a frame; anything else ends in finishStop.
        if (m_reachedEnd && m_loopEnabled && !m_stoppedByUser && loopRangeHoldsAFrame()) {
            const ZRMediaTime from = zrStartTimeOf(m_startPos);
            const ZRMediaTime to = zrPlayStopTime(m_stopPos);
            pipeline->setPositions(&from, &to);
            pipeline->run();
        } else {
            finishStop();
        }
        // Cleared either way, so a later stop is not taken for an end reached.
        m_reachedEnd = false;
    }
}

// Start time is compared with stop time rather than frames: a range of one frame, frame 10 at 25
// fps, runs from 4,000,000 to 4,399,999 and still holds a frame.
bool ZRSBPreview::loopRangeHoldsAFrame() const {
    // A range that ends before it starts would end each restart at once, for ever.
    return m_startPos && m_stopPos && zrStartTimeOf(m_startPos) < zrPlayStopTime(m_stopPos);
}

void ZRSBPreview::pauseRenderer(bool pause) {
    // The engine counts pauses: one hold for the whole play, however often it is resumed.
    if (pause == m_rendererPaused || !m_timeline) return;
    // The flag mirrors the hold, so a play takes it and releases it at most once.
    m_rendererPaused = pause;
    m_timeline->settings()->setIntSetting(enginekeys::kPauseBackgroundRendering, pause ? 1 : 0);
}

void ZRSBPreview::finishStop() {
    // Reached only from doCommand after the pipeline was checked, so it is not null here.
    ZRPlaybackPipeline* pipeline = m_graph->pipeline();
    m_playState = Stopped;
    appState().previewPlaying = false;
    pauseRenderer(false);
    if (ZRVideoSurface* surface = pipeline->surface()) surface->hide();
    m_pollTimer.stop();
    // The application's shared position, when there is one, is moved instead of the player's own,
    // and the player then copies it.
    IZRPos* shared = appState().sharedPos ? appState().sharedPos : m_current;
    // A user stop keeps the frame showing at the pipeline's time, and a play that ended goes back
    // to the range start.
    if (m_stoppedByUser)
        zrSetFrameAtTime(shared, pipeline->currentPosition());
    else
        shared->assign(m_startPos);
    // The player stays where it stopped.
    if (shared != m_current) m_current->assign(shared);
    showCurrent();
    // atPosition goes out before stateChanged and before the controls light again.
    Q_EMIT atPosition(shared, this);
    Q_EMIT stateChanged();
    setPlayingLook(false);
}

void ZRSBPreview::handleGraphEvents() {
    ZRPlaybackPipeline* pipeline = m_graph->pipeline();
    if (!pipeline) return;
    int code = 0;
    // Drains the queued events; a complete event ends the draining at once.
    while (pipeline->getEvent(&code)) {
        if (code == ZRPlaybackPipeline::kEventComplete) {
            if (m_loopEnabled && loopRangeHoldsAFrame()) {
                const ZRMediaTime from = zrStartTimeOf(m_startPos);
                const ZRMediaTime to = zrPlayStopTime(m_stopPos);
                pipeline->setPositions(&from, &to);
                pipeline->run();
            }
            // The last position is published before the stop, so the views and the slider show
            // where the play ended.
            slotTimeout();
            // Setting this before the stop lets doCommand restart the range when looping instead
            // of finishing.
            m_reachedEnd = true;
            doCommand(CommandStop);
            break;
        }
        // An abort counts as a user stop, so the position stays where the play was and no loop
        // restarts.
        if (code == ZRPlaybackPipeline::kEventUserAbort) {
            slotTimeout();
            m_reachedEnd = false;
            m_stoppedByUser = true;
            doCommand(CommandStop);
            // The stop may have released nothing, but the graph may be gone after a rebuild.
            pipeline = m_graph->pipeline();
            if (!pipeline) break;
        }
    }
}

void ZRSBPreview::slotTimeout() {
    ZRPlaybackPipeline* pipeline = m_graph->pipeline();
    if (m_playState == Stopped || !pipeline || !m_timeline) return;
    // The time goes to the time-code display, to playedTo as a temporary position freed when the
    // slot returns, and to the slider.
    const ZRMediaTime t = pipeline->currentPosition();
    slotPositionChanged(t);
    ZRScopedPos temp(m_timeline->factory());
    zrSetFrameAtTime(temp, t);
    Q_EMIT playedTo(temp.get());
    IZRPos* end = m_timeline->endPosition();
    const ZRMediaTime endTime = end ? zrStartTimeOf(end) : 0;
    // With t at 20,000,000 and the end starting at 80,000,000 the slider goes to 0.25, while an
    // end at time 0 leaves the slider alone so nothing divides by zero.
    if (m_slider && endTime > 0) m_slider->gotoPosition(double(t) / double(endTime), this);
}

// Positions.

void ZRSBPreview::framerew() {
    // Frame steps are refused while playing but allowed while paused, and they move only the
    // player's position, not the pipeline's.
    if (m_playState == Playing || !m_current) return;
    if (zrFrameOf(m_current) > 0) {
        m_current->decrement();
        showCurrent();
        Q_EMIT atPosition(m_current, this);
    }
}

void ZRSBPreview::framefwd() {
    if (m_playState == Playing || !m_current || !m_timeline) return;
    IZRPos* end = m_timeline->endPosition();
    // The step stays below the end frame: with an end of 100, framefwd stops at frame 99.
    if (end && zrFrameOf(m_current) + 1 < zrFrameOf(end)) {
        m_current->increment();
        showCurrent();
        Q_EMIT atPosition(m_current, this);
    }
}

void ZRSBPreview::jumpTo(IZRPos* result) {
    // The callers have already checked m_current.
    m_current->assign(result);
    showCurrent();
    Q_EMIT atPosition(m_current, this);
}

void ZRSBPreview::forward() {
    if (m_playState == Playing || !m_current || !m_timeline) return;
    IZRObject* a = m_timeline->objectAt(1, m_current, true);
    IZRObject* b = m_timeline->objectAt(3, m_current, true);
    if (!a && !b) return;
    ZRScopedPos result(m_timeline->factory());
    // Both tracks have a clip here, so the jump goes to the frame after the earlier of their ends.
    if (a && b) {
        result->assign(earlier(a->endPos(), b->endPos()) ? a->endPos() : b->endPos());
        result->increment();
    } else {
        // With one clip, the jump goes to its end and, if both tracks then hold a clip there, to
        // the start of the one that ends later; otherwise it goes one frame on.
        result->assign((a ? a : b)->endPos());
        IZRObject* a2 = m_timeline->objectAt(1, result, true);
        IZRObject* b2 = m_timeline->objectAt(3, result, true);
        if (!a2 || !b2)
            result->increment();
        else
            result->assign(earlier(a2->endPos(), b2->endPos()) ? b2->startPos() : a2->startPos());
        IZRPos* end = m_timeline->endPosition();
        // A jump that lands on the end frame is pulled back one, as framefwd never passes the last
        // frame.
        if (end && zrFrameOf(result) == zrFrameOf(end)) result->decrement();
    }
    jumpTo(result);
}

void ZRSBPreview::rewind() {
    if (m_playState == Playing || !m_current || !m_timeline) return;
    IZRObject* a = m_timeline->objectAt(1, m_current, true);
    IZRObject* b = m_timeline->objectAt(3, m_current, true);
    if (!a && !b) return;
    const int64_t current = zrFrameOf(m_current);
    // True when a clip starts exactly on the frame the rewind began on; such a start is no step
    // back.
    auto at = [current](IZRObject* o) { return zrFrameOf(o->startPos()) == current; };
    ZRScopedPos result(m_timeline->factory());
    // With both tracks holding a clip, the jump goes to the start of the one that ends later, or
    // to the other's start when that one starts right here.
    if (a && b) {
        if (!earlier(a->endPos(), b->endPos())) // B ends first or together
            result->assign(at(a) ? b->startPos() : a->startPos());
        else
            result->assign(at(b) ? a->startPos() : b->startPos());
    } else {
        result->assign((a ? a : b)->startPos());
        // With one clip the jump goes to its start, or one frame before it when the rewind began
        // on that start and not on frame 0.
        if (zrFrameOf(result) == current && current > 0) result->decrement();
    }
    // A second pass moves the result to a start of the clips under it; at still compares with the
    // frame the rewind began on.
    IZRObject* x = m_timeline->objectAt(1, result, true);
    IZRObject* y = m_timeline->objectAt(3, result, true);
    if (x && y) {
        if (!earlier(x->endPos(), y->endPos())) // Y ends first or together
            result->assign(at(y) ? y->startPos() : x->startPos());
        else
            result->assign(at(y) ? x->startPos() : y->startPos());
    } else {
        // Otherwise the result moves to the start of the single clip there, and when both tracks
        // then hold a clip, to the frame after the earlier of their ends.
        if (x || y) result->assign((x ? x : y)->startPos());
        IZRObject* x2 = m_timeline->objectAt(1, result, true);
        IZRObject* y2 = m_timeline->objectAt(3, result, true);
        if (x2 && y2) {
            result->assign(earlier(x2->endPos(), y2->endPos()) ? x2->endPos() : y2->endPos());
            result->increment();
        }
    }
    jumpTo(result);
}

void ZRSBPreview::gotoPosition(IZRPos* position, QWidget*) {
    if (!position || !m_current) return;
    // While playing or paused only the pipeline seeks; m_current stays, and the poll timer reports
    // the new place.
    if (m_playState == Stopped) {
        m_current->assign(position);
        showCurrent();
        return;
    }
    if (ZRPlaybackPipeline* pipeline = m_graph->pipeline()) {
        const ZRMediaTime t = zrStartTimeOf(position);
        pipeline->setPositions(&t, nullptr);
    }
}

void ZRSBPreview::updateContents(QWidget* sender) {
    // A call from this player itself is ignored; otherwise the cached image is dropped so
    // paintEvent falls back to the base view, and the end frame is read again for the render step.
    if (sender == this) return;
    m_displayed = QImage();
    readEnd();
    startThread();
    ZRSBVideoView::updateContents(sender);
}

void ZRSBPreview::slotMarkInChanged(double fraction, QWidget*) {
    // The range start moves even while stopped; during a play, a pipeline behind the new mark-in
    // is moved up to it, and one already past it plays on.
    setFractionOfEdit(m_startPos, fraction);
    ZRPlaybackPipeline* pipeline = m_graph->pipeline();
    if (m_playState == Stopped || !pipeline || !m_startPos) return;
    const ZRMediaTime start = zrStartTimeOf(m_startPos);
    if (pipeline->currentPosition() < start) pipeline->setPositions(&start, nullptr);
}

void ZRSBPreview::slotMarkOutChanged(double fraction, QWidget*) {
    // While playing or paused the pipeline's stop changes at once to the stop time of the new last
    // frame.
    setFractionOfEdit(m_stopPos, 1.0 - fraction);
    ZRPlaybackPipeline* pipeline = m_graph->pipeline();
    if (m_playState == Stopped || !pipeline || !m_stopPos) return;
    const ZRMediaTime stop = zrPlayStopTime(m_stopPos);
    pipeline->setPositions(nullptr, &stop);
}

// The lookup is cached in a QPointer, so a destroyed display is looked up again on the next call.
ZRTCWidget* ZRSBPreview::timecodeDisplay() {
    // The frame that holds the player shows its time code unless the window chose another.
    if (!m_timecodeDisplay)
        if (auto* frame = qobject_cast<ZRSBPreviewFrame*>(parentWidget()))
            m_timecodeDisplay = frame->timecodeWidget();
    return m_timecodeDisplay;
}

void ZRSBPreview::slotPositionChanged(qint64 time) {
    ZRTCWidget* display = timecodeDisplay();
    if (!display || !m_timeline) return;
    // The time becomes the frame showing at it, counted at a fresh position's rate; both the poll
    // timer and the file preview come through here.
    ZRScopedPos temp(m_timeline->factory());
    zrSetFrameAtTime(temp, time);
    display->setTimeCode(temp.get());
}

void ZRSBPreview::update() {
    m_graph->update();
}

void ZRSBPreview::show() {
    QWidget::show();
}

void ZRSBPreview::hide() {
    // The graph hides its surface when the widget hides.
    m_pollTimer.stop();
    QWidget::hide();
}

// Painting.

bool ZRSBPreview::renderFrame(const RenderRequest& request, IZRImage* target) {
    // This runs on the painting thread, so it reads the end frame from m_endFrames, never from the
    // engine, and a position at or past the end draws nothing.
    if (!request.enabled || !request.timeline || !request.position) return false;
    if (double(zrFrameOf(request.position)) >= m_endFrames) return false;
    // The target's pixels are wrapped without a copy, as 32-bit RGB with the target's own stride,
    // so the bars and frame are painted straight into it.
    QImage wrapped(target->pixels(), target->width(), target->height(), target->stride(),
                   QImage::Format_RGB32);
    QPainter painter(&wrapped);
    // paintBars returns the rectangle of the project's shape inside the target, and the frame is
    // stretched into that.
    return stretchFrameToRect(
        painter,
        ZRVideoSurface::paintBars(painter, wrapped.rect(), zrProjectShape(request.timeline)),
        request.timeline, request.position);
}

void ZRSBPreview::slotDisplayIZRImage(IZRImage* image) {
    // While playing the graph's surface shows the video, so images are ignored.
    if (!image || m_playState == Playing || width() <= 0 || height() <= 0) return;
    // A busy paint lock skips this image rather than waiting for it.
    if (!tryLock()) return;
    QImage copy(width(), height(), QImage::Format_RGB32);
    {
        QPainter painter(&copy);
        const QRect place =
            ZRVideoSurface::paintBars(painter, copy.rect(), zrProjectShape(m_timeline));
        // The engine image stays locked while its pixels are read, inside the paint lock.
        std::lock_guard imageLock(*image);
        stretchFrameToWidget(image, painter, place.x(), place.y(), place.width(), place.height());
    }
    m_displayed = copy;
    unlock();
    // QWidget::update is named because this class's own update rebuilds the graph.
    QWidget::update();
}

void ZRSBPreview::paintEvent(QPaintEvent* e) {
    if (m_displayed.isNull()) {
        ZRSBVideoView::paintEvent(e);
        return;
    }
    // A busy lock skips this paint.
    if (!tryLock()) return;
    QPainter painter(this);
    painter.setClipRegion(e->region());
    // The copy was made at the widget's size, so after a resize it is stretched until the next
    // image arrives.
    painter.drawImage(rect(), m_displayed);
    unlock();
}

// A dropped file.

void ZRSBPreview::dragEnterEvent(QDragEnterEvent* e) {
    // Any URL drag is taken when a factory exists; whether the file opens is found out only on the
    // drop.
    if (m_filePlayerFactory && e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        e->ignore();
}

void ZRSBPreview::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    // Only the first URL is used, as a local file path.
    if (urls.isEmpty() || !canStartFilePreview()) return;
    e->acceptProposedAction();
    startFilePreview(urls.first().toLocalFile());
}

bool ZRSBPreview::canStartFilePreview() const {
    return !appState().previewPlaying && !m_filePreview && m_filePlayerFactory;
}

bool ZRSBPreview::startFilePreview(const QString& path) {
    ZRAppState& state = appState();
    if (!canStartFilePreview()) return false;
    ZRFilePlayer* preview = m_filePlayerFactory(parentWidget());
    if (!preview) return false;
    // The player deletes itself on close, and m_filePreview is a QPointer that reads null once it
    // is gone.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setGeometry(geometry());
    // Nothing has been lent yet, so a file that does not open only needs the player deleted.
    if (!preview->openFile(path)) {
        QApplication::beep();
        if (state.hub)
            state.hub->message(tr("Load error") + QStringLiteral(": ") + tr("File not found"),
                               3000);
        delete preview;
        return false;
    }
    m_filePreview = preview;
    preview->addControl(m_slider);
    // Called for its lookup, so the display is known before the file's positions arrive.
    timecodeDisplay();
    connect(preview, &ZRFilePlayer::positionChanged, this,
            qOverload<qint64, qint64>(&ZRSBPreview::slotPositionChanged));
    connect(preview, &ZRFilePlayer::previewStopped, this, &ZRSBPreview::slotPreviewStopped);
    // Everything is greyed while the file plays; restoreAfterFilePreview lights componentsToLight
    // again.
    state.setComponentsEnabled(false, ZRAppState::AllComponents);
    if (m_slider) {
        m_savedSliderEnabled = m_slider->isEnabled();
        m_slider->setEnabled(true);
        // With its signals blocked, slider moves stop reaching the project's slots, and the relay
        // passes its events to the file player instead.
        m_slider->blockSignals(true);
    }
    // The saved fraction also marks a preview as set up: -1 means nothing to restore, and it is -1
    // without a slider.
    m_savedSliderFraction = m_slider ? m_slider->position() : -1.0;
    // Kept because the file's times are written into m_current while the preview runs.
    if (m_timeline && m_current) m_savedPosition = ZRScopedPos(m_timeline->factory(), m_current);
    preview->setLoop(false);
    // The window lends play and loop now: play shows the file running, loop starts off.
    Q_EMIT filePreviewStarted();
    connect(preview, &QObject::destroyed, this, &ZRSBPreview::slotPreviewClosed);
    if (m_slider) m_slider->installEventFilter(m_relay.get());
    preview->play();
    preview->show();
    preview->raise();
    // The display starts from the current position until the file reports its own.
    if (ZRTCWidget* display = timecodeDisplay(); display && m_current)
        display->setTimeCode(m_current);
    return true;
}

void ZRSBPreview::sliderEvent(int type, double value) {
    if (!m_filePreview) return;
    const double duration = double(m_filePreview->duration());
    switch (type) {
    case ZRSliderEvent::Position:
        slotGotoPosition(value, m_slider);
        break;
    case ZRSliderEvent::MarkIn:
        m_filePreview->setStartPosition(value * duration, m_slider);
        break;
    case ZRSliderEvent::MarkOut:
        // Mark-out counts back from the end, so a value of 0.25 stops the file at three quarters
        // of its duration.
        m_filePreview->setStopPosition((1.0 - value) * duration, m_slider);
        break;
    default:
        break;
    }
}

void ZRSBPreview::slotPositionChanged(qint64 time, qint64 duration) {
    slotPositionChanged(time);
    // The file's 100-ns time goes into m_current as milliseconds, so 25,000,000 becomes 2,500.
    if (m_current) m_current->setMilliseconds(unsigned(time / 10000));
    // The slider follows only while a preview is set up and the duration is positive.
    if (m_savedSliderFraction != -1.0 && m_slider && duration > 0)
        m_slider->gotoPosition(double(time) / double(duration), this);
}

void ZRSBPreview::slotPlayToggled(bool on) {
    // Only switching off acts, by stopping and closing the file preview.
    if (!on && m_filePreview) m_filePreview->stop_and_close();
}

void ZRSBPreview::slotLoopButtonToggled(bool on) {
    if (m_filePreview) m_filePreview->setLoop(on);
}

void ZRSBPreview::slotGotoPosition(double fraction, QWidget*) {
    if (!m_filePreview) return;
    // The duration is cut to whole milliseconds before scaling: 105,000 units at 0.5 gives 10 ms ×
    // 0.5 = 5 ms, a seek to 50,000.
    const qint64 ms = qint64(double(m_filePreview->duration() / 10000) * fraction);
    m_filePreview->seek(ms * 10000);
}

void ZRSBPreview::restoreAfterFilePreview() {
    // The file's time is no place in the project: the player shows the project where it was.
    if (m_savedPosition && m_current) {
        m_current->assign(m_savedPosition);
        m_savedPosition.reset();
        if (ZRTCWidget* display = timecodeDisplay()) display->setTimeCode(m_current);
        showCurrent();
    }
    // The fraction is reset below, so a stop followed by a close restores only once.
    if (m_savedSliderFraction == -1.0) return;
    appState().setComponentsEnabled(true, componentsToLight());
    if (m_slider) m_slider->gotoPosition(m_savedSliderFraction, this);
    m_savedSliderFraction = -1.0;
    // The window hears filePreviewEnded with the slider's signals already unblocked, and the
    // slider's earlier enabled state returns after it.
    if (m_slider) m_slider->blockSignals(false);
    Q_EMIT filePreviewEnded();
    if (m_slider) m_slider->setEnabled(m_savedSliderEnabled);
}

void ZRSBPreview::slotPreviewStopped() {
    restoreAfterFilePreview();
}

void ZRSBPreview::slotPreviewClosed() {
    // The relay comes off first, so no slider event reaches a preview that is going.
    if (m_slider) m_slider->removeEventFilter(m_relay.get());
    Q_EMIT filePreviewClosed();
    // A window closed without stopping gives everything back too.
    restoreAfterFilePreview();
    // restoreAfterFilePreview ran with m_filePreview still set.
    m_filePreview = nullptr;
}
