/*
 * Holds the pipeline's video window. presentFrame may run on any thread: it stores the newest
 * frame under m_frameMutex and posts the one pre-made repaint event. event() runs on the GUI
 * thread; it re-arms that event and schedules a paint. paintEvent takes a reference to the frame
 * under the lock and draws outside it. pictureRect and paintBars place a picture of a given shape
 * inside an area, and key events and full-screen switching handle the window's role.
 */
#include "platform/playback/ZRVideoSurface.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

// Registered once, so event() can tell the repaint request from Qt's own event types.
const QEvent::Type kFrameEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

ZRVideoSurface::ZRVideoSurface(QWidget* parent)
    : QWidget(parent), m_frameEvent(std::make_unique<QEvent>(kFrameEvent)), m_owner(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Clipstead"));
}

ZRVideoSurface::~ZRVideoSurface() {
    if (onDestroy) onDestroy();
}

void ZRVideoSurface::presentFrame(std::shared_ptr<const ZRVideoFrame> frame, ZRMediaTime time) {
    std::lock_guard lock(m_frameMutex);
    // While a repaint event is queued, m_frameEvent is null, so later frames only replace m_frame
    // and the queued event paints the newest one.
    m_frame = std::move(frame);
    m_frameTime = time;
    // Events still queued when the surface dies are dropped with it.
    if (m_frameEvent) QCoreApplication::postEvent(this, m_frameEvent.release());
}

namespace {

/// The frame's pixels as an image that borrows them.
QImage wrap(const ZRVideoFrame& f) {
    // The image points into the frame's vector with its stride, so it is valid only while that
    // frame is alive.
    return QImage(f.pixels.data(), f.width, f.height, f.stride, QImage::Format_RGB32);
}

} // namespace

QImage ZRVideoSurface::currentFrame() const {
    std::lock_guard lock(m_frameMutex);
    // copy() gives the caller its own pixels, so the image stays valid after m_frame is replaced
    // or freed.
    return m_frame ? wrap(*m_frame).copy() : QImage();
}

ZRMediaTime ZRVideoSurface::currentFrameTime() const {
    std::lock_guard lock(m_frameMutex);
    return m_frameTime;
}

bool ZRVideoSurface::event(QEvent* e) {
    if (e->type() == kFrameEvent) {
        {
            std::lock_guard lock(m_frameMutex);
            // Re-arming lets the next presentFrame post again; frames presented before this point
            // share this one update.
            m_frameEvent = std::make_unique<QEvent>(kFrameEvent);
        }
        update();
        return true;
    }
    return QWidget::event(e);
}

void ZRVideoSurface::setPictureShape(double shape) {
    // A non-finite, zero or negative shape becomes 0, which means each frame's own shape is used.
    m_shape = std::isfinite(shape) && shape > 0.0 ? shape : 0.0;
    update();
}

QRect ZRVideoSurface::pictureRect(const QRect& area, double shape) {
    if (!(shape > 0.0) || area.width() < 1 || area.height() < 1) return area;
    // How much wider the picture is shown than the area; within 1 % counts as the same shape.
    const double wider = shape * area.height() / area.width();
    if (std::abs(wider - 1.0) < 0.01) return area;
    QRect rect = area;
    // Example: shape 16/9 in a 640x480 area gives wider = 1.778*480/640 = 1.333, so the height is
    // lround(480/1.333) = 360 and the top moves down (480-360)/2 = 60, leaving bars above and
    // below.
    if (wider > 1.0) {
        rect.setHeight(std::clamp(int(std::lround(area.height() / wider)), 1, area.height()));
        rect.moveTop(area.top() + (area.height() - rect.height()) / 2);
    } else {
        // A picture narrower than the area keeps the full height and is centred with bars at the
        // sides.
        rect.setWidth(std::clamp(int(std::lround(area.width() * wider)), 1, area.width()));
        rect.moveLeft(area.left() + (area.width() - rect.width()) / 2);
    }
    return rect;
}

QRect ZRVideoSurface::paintBars(QPainter& painter, const QRect& area, double shape) {
    const QRect picture = pictureRect(area, shape);
    if (picture != area) {
        QRegion bars(area);
        bars -= picture;
        // The region left after removing the picture is the two bars, filled rectangle by
        // rectangle.
        for (const QRect& bar : bars)
            painter.fillRect(bar, Qt::black);
    }
    return picture;
}

void ZRVideoSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    std::shared_ptr<const ZRVideoFrame> frame;
    {
        std::lock_guard lock(m_frameMutex);
        // Holding a shared reference keeps the frame alive for the paint even if presentFrame
        // replaces it meanwhile.
        frame = m_frame;
    }
    if (!frame) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The surface is opaque: everything outside the picture is painted.
    const QRect picture = paintBars(painter, rect(), m_shape > 0.0 ? m_shape : frame->shape);
    painter.drawImage(picture, wrap(*frame));
}

void ZRVideoSurface::keyPressEvent(QKeyEvent* e) {
    if (m_drain) {
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(),
                       ushort(e->count()));
        QCoreApplication::sendEvent(m_drain, &copy);
        // sendEvent delivers synchronously, so the copy's acceptance is known here and passed back
        // to the original event.
        e->setAccepted(copy.isAccepted());
        return;
    }
    QWidget::keyPressEvent(e);
}

void ZRVideoSurface::keyReleaseEvent(QKeyEvent* e) {
    if (m_drain) {
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(),
                       ushort(e->count()));
        QCoreApplication::sendEvent(m_drain, &copy);
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void ZRVideoSurface::closeEvent(QCloseEvent* e) {
    // Closing the video window hides it and aborts playback; the surface stays for the pipeline
    // (and never holds up the program's quitting).
    QWidget::closeEvent(e);
    if (onUserClose) onUserClose();
}

void ZRVideoSurface::setOwner(QWidget* owner) {
    // Full-screen mode is left first, while m_owner is still the owner it restores into.
    if (m_fullScreen) setFullScreenMode(false);
    const bool visible = isVisible();
    m_owner = owner;
    setParent(owner, owner ? Qt::Widget : Qt::Window);
    // setParent hides the widget, so a visible surface is shown again.
    if (visible) show();
}

bool ZRVideoSurface::setFullScreenMode(bool on) {
    if (on == m_fullScreen) return true;
    if (on) {
        // The windowed geometry and visibility are saved so that leaving full-screen mode can
        // restore them.
        m_windowedGeometry = geometry();
        m_windowedVisible = isVisible();
        setParent(nullptr, Qt::Window);
        showFullScreen();
        m_fullScreen = true;
        grabKeyboard();
        setCursor(Qt::BlankCursor);
    } else {
        m_fullScreen = false;
        unsetCursor();
        releaseKeyboard();
        showNormal();
        // Reparenting hides the widget, so the saved geometry and visibility are applied after it.
        setParent(m_owner, m_owner ? Qt::Widget : Qt::Window);
        setGeometry(m_windowedGeometry);
        setVisible(m_windowedVisible);
    }
    return true;
}
