/*
 * Shows a title frame in a skinned widget. Each paint composes its region in the skin's shared
 * image: it fills a ground colour, draws the frame stretched or unscaled, and outlines the safe
 * area. It then copies that region to the screen. With no frame, it first emits sigPaintPreview,
 * so a listener can call present during the paint.
 */
#include "browser/ZRTextPreview.h"

#include "classes/painting/ZRFramePainting.h"
#include "engine/api/IZRImage.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

ZRTextPreview::ZRTextPreview(QWidget* parent, const char* name) : QSBWidget(parent, name) {}

// Takes 80% of each side, truncated, plus 3, centred with halves rounded down. For example,
// 200x100 gives w=163 and h=83, placed at x=half(37)=18 and y=half(17)=8.
QRect ZRTextPreview::safeAreaFor(const QSize& size) {
    const int w = 3 + int(std::trunc(0.8 * size.width()));
    const int h = 3 + int(std::trunc(0.8 * size.height()));
    const auto half = [](int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };
    return QRect(half(size.width() - w), half(size.height() - h), w, h);
}

namespace {

// Linearises each 0..1 channel and weights it, giving 0 for black and 1 for white; contrast
// therefore ranges from 1 to 21.
double relativeLuminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// An invalid colour loses to a valid one; on equal contrast, light wins.
QColor ZRTextPreview::groundFor(const QColor& ink, const QColor& light, const QColor& dark) {
    if (!dark.isValid()) return light;
    if (!light.isValid()) return dark;
    return contrast(ink, light) >= contrast(ink, dark) ? light : dark;
}

void ZRTextPreview::setGround(const QColor& ground) {
    if (ground == m_ground) return;
    m_ground = ground;
    update();
}

void ZRTextPreview::present(IZRImage* frame, bool opaque, const QRect& safeArea,
                            const QRegion& region) {
    m_frame = frame;
    m_opaque = opaque;
    m_safeArea = safeArea;
    // A frame handed over while painting is shown by that paint.
    if (!m_painting) update(region);
}

void ZRTextPreview::paintEvent(QPaintEvent* e) {
    m_painting = true;
    if (!m_frame) Q_EMIT sigPaintPreview(e->region());
    m_painting = false;
    const QRegion region = e->region().intersected(rect());
    composeRegion(region);
    QImage* composed = composedImage();
    QPainter painter(this);
    if (!composed || composed->isNull()) return;
    const QPoint root = mapPointToSkinRoot(QPoint(0, 0));
    {
        QPainter target(composed);
        target.setClipRegion(region.translated(root));
        // An opaque frame covers every pixel, so the ground is filled only when there is no frame
        // or the frame has transparency.
        if (m_ground.isValid() && !(m_frame && m_opaque))
            target.fillRect(QRect(root, size()), m_ground);
        if (m_frame) {
            // Kept locked while its pixels are read, because the QImage below wraps those pixels
            // without copying them.
            m_frame->lock();
            if (m_frame->pixels()) {
                if (m_opaque) {
                    // Rendered at the preview's size: all of its lines are the title's.
                    stretchImageToRect(m_frame, target, QRect(root, size()));
                } else {
                    const QImage title(m_frame->pixels(), m_frame->width(), m_frame->height(),
                                       m_frame->stride(), QImage::Format_ARGB32);
                    target.drawImage(root, title);
                }
            }
            m_frame->unlock();
        }
        if (!m_safeArea.isNull()) {
            // XOR with grey keeps the dashed outline visible over both light and dark titles.
            target.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            target.setPen(QPen(QColor(128, 128, 128), 0, Qt::DashLine));
            target.setBrush(Qt::NoBrush);
            target.drawRect(m_safeArea.translated(root));
        }
    }
    for (const QRect& r : region)
        presentComposedRect(painter, r);
}
