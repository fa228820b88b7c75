// The titles page's preview: the edited title rendered by the engine into the preview image,
// shown by the text preview over the main window's preview frame.
#include "browser/ZRBrowserTitlesView.h"

#include "browser/ZRTextPreview.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSkinBox.h"
#include "engine/api/IZRImage.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"
#include "views/ZRSBPreview.h"
#include "views/ZRSBPreviewFrame.h"

namespace {

IZRSettings* settingsOf(IZRObject* object) {
    return dynamic_cast<IZRSettings*>(object);
}

// The colour a skin box fills its middle with, or none.
QColor skinFill(const char* file, const char* set) {
    QDict<PSDLayer>* layers = preloadedSkinSetLayers(file, set);
    if (!layers) return {};
    const ZRSkinBox box(layers);
    return box.fillMode() ? QColor::fromRgb(box.fillColor()) : QColor();
}

void rewind(IZRPos* position) {
    position->set(0, 0, 0, 0, position->framerate());
}

} // namespace

QRegion ZRBrowserTitlesView::previewRegion() const {
    return m_textPreview ? QRegion(m_textPreview->rect()) : QRegion();
}

void ZRBrowserTitlesView::previewWhole() {
    generatePreview(previewRegion());
}

void ZRBrowserTitlesView::setPreviewButtonText(const QString& text) {
    m_preview->setText(text);
}

// The preview covers the player of the main window's preview frame whole: the player reaches a
// little beyond the frame's content, and any of it left uncovered would show the last video
// frame round the title.
void ZRBrowserTitlesView::placeTextPreview() {
    if (!m_textPreview) return;
    QWidget* frame = m_textPreview->parentWidget();
    auto* previewFrame = qobject_cast<ZRSBPreviewFrame*>(frame);
    QRect area = frame ? frame->rect() : QRect();
    if (previewFrame) {
        area = previewFrame->contentRect();
        if (ZRSBPreview* player = previewFrame->preview()) area |= player->geometry();
    }
    m_textPreview->setGeometry(area);
    m_textPreview->raise();
}

// A title stands on the light ground of the browser's icon views, or on the preview frame's dark
// ground when its text colour reads better there.
QColor ZRBrowserTitlesView::previewGround() const {
    return ZRTextPreview::groundFor(m_textColor, skinFill("text_inner_frame", "inner_frame"),
                                    skinFill("preview_frame", "frame"));
}

// The image that was shown goes back to the engine first; an empty preview makes none.
void ZRBrowserTitlesView::recreatePreviewImage() {
    if (!m_engine || !m_textPreview) return;
    IZRObjectFactory* factory = m_engine->factory();
    if (m_image) {
        m_textPreview->present(nullptr, false, QRect(), QRegion());
        factory->destroyImage(m_image);
        m_image = nullptr;
    }
    const QSize size = m_textPreview->size();
    if (size.isEmpty()) return;
    m_image = factory->createImage(size.width(), size.height(), 0);
}

void ZRBrowserTitlesView::previewClicked() {
    if (!m_pos) return;
    rewind(m_pos);
    if (!m_timer.isActive()) {
        m_timer.start(kPreviewInterval);
        setPreviewButtonText(tr("Stop Preview"));
    } else {
        m_timer.stop();
        previewWhole();
        setPreviewButtonText(tr("Preview"));
    }
}

void ZRBrowserTitlesView::preview() {
    IZRPos* duration = m_edited ? m_edited->duration() : nullptr;
    if (!m_pos || !duration) {
        m_timer.stop();
        return;
    }
    if (zrFrameOf(m_pos) + 1 >= zrFrameOf(duration)) {
        m_timer.stop();
        rewind(m_pos);
        previewWhole();
        setPreviewButtonText(tr("Preview"));
        return;
    }
    m_pos->increment();
    previewWhole();
}

// "Text Size Ratio" is left alone: the engine sizes a title to a target of another height
// itself, and a ratio written here would scale the title twice.
void ZRBrowserTitlesView::generatePreview(const QRegion& region) {
    if (m_suppressed || !m_edited || !m_image || !m_pos || !m_textPreview) return;
    IZRSettings* s = settingsOf(m_edited);
    if (!s) return;
    int opaque = 0;
    s->getIntSetting("Text Opaque Background", &opaque);

    m_image->lock();
    if (unsigned char* pixels = m_image->pixels()) {
        for (int y = 0; y < m_image->height(); ++y) {
            unsigned char* line = pixels + ptrdiff_t(y) * m_image->stride();
            for (int x = 0; x < m_image->width(); ++x)
                line[size_t(x) * 4 + 3] = 0;
        }
    }
    m_image->unlock();

    int fadeIn = 0, fadeOut = 0;
    s->getIntSetting("Overlay Fade In", &fadeIn);
    s->getIntSetting("Overlay Fade Out", &fadeOut);
    const bool running = m_timer.isActive();
    if (!running) {
        IZRPos* duration = m_edited->duration();
        if (m_end->isChecked() && duration) {
            m_pos->assign(duration);
            m_pos->decrement();
        } else {
            rewind(m_pos);
        }
        // A still frame shows the title unfaded.
        s->setIntSetting("Overlay Fade In", 0);
        s->setIntSetting("Overlay Fade Out", 0);
    }
    m_edited->renderVideo(m_pos, m_image);
    const QRect safeArea = running ? QRect() : ZRTextPreview::safeAreaFor(m_textPreview->size());
    m_textPreview->setGround(previewGround());
    m_textPreview->present(m_image, opaque != 0, safeArea, region);
    if (!running) {
        s->setIntSetting("Overlay Fade In", fadeIn);
        s->setIntSetting("Overlay Fade Out", fadeOut);
    }
}
