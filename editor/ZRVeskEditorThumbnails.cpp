// The three thumbnails of each clip: its first frame large and small, its last frame small. They
// are rendered on the thumbnail renderer's thread and put into the clips' records here, on the
// GUI thread.
#include "editor/ZRChainLinks.h"
#include "editor/ZRThumbnailRenderer.h"
#include "editor/ZRVeskEditor.h"

using namespace chainlinks;

namespace {

// The engine's fourth byte is no picture alpha: the images are opaque RGB32 (bytes B, G, R, X).
// A new image shows black until its frame is rendered.
void ensureImage(QImage& image, const QSize& size) {
    if (image.size() == size && image.format() == QImage::Format_RGB32) return;
    image = QImage(size, QImage::Format_RGB32);
    image.fill(Qt::black);
}

} // namespace

void ZRVeskEditor::requestThumbnails(IZRObject* object, int parts) {
    ZRVideoUserData* record = clip(object);
    if (!record || !m_thumbnails || m_largeThumbSize.isEmpty() || m_smallThumbSize.isEmpty())
        return;
    ensureImage(record->largeFirstFrame, m_largeThumbSize);
    ensureImage(record->smallFirstFrame, m_smallThumbSize);
    ensureImage(record->smallLastFrame, m_smallThumbSize);
    m_thumbnails->request(object, parts, m_largeThumbSize, m_smallThumbSize);
}

void ZRVeskEditor::applyThumbnails() {
    if (!m_thumbnails) return;
    for (ZRThumbnailRenderer::Finished& done : m_thumbnails->takeFinished()) {
        // A clip is forgotten by the renderer before it is destroyed: this one is alive.
        ZRVideoUserData* record = clip(done.clip);
        if (!record) continue;
        if (done.parts & ZRThumbnailRenderer::FirstFrame) {
            record->largeFirstFrame = std::move(done.largeFirst);
            record->smallFirstFrame = std::move(done.smallFirst);
        }
        if (done.parts & ZRThumbnailRenderer::LastFrame)
            record->smallLastFrame = std::move(done.smallLast);
        Q_EMIT thumbnailsChanged(done.clip);
    }
}

bool ZRVeskEditor::thumbnailsPending() const {
    return m_thumbnails && m_thumbnails->busy();
}

void ZRVeskEditor::updateThumbnails(IZRObject* from, IZRObject* to) {
    if (!m_timeline || !from || !to) return;
    for (IZRObject* object = from; object; object = next(object)) {
        requestThumbnails(object, ZRThumbnailRenderer::BothFrames);
        if (object == to) break;
    }
}

void ZRVeskEditor::updateThumbnail(IZRObject* object) {
    updateThumbnails(object, object);
}
