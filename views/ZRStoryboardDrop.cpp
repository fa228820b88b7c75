// Drops on the storyboard: images (accepted, nothing inserted), titles, local files, and the
// browser's transitions and video effects.

#include "views/ZRStoryboard.h"

#include "classes/skins/ZRSkinPreload.h"
#include "editor/ZRAppState.h"
#include "editor/ZREngineDrag.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRTitleDrag.h"
#include "editor/ZRUserData.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"
#include "views/ZRTitleObject.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <climits>
#include <cmath>

namespace {

constexpr int kSaveAsMenuItem = 2904;
constexpr int kBusyCursor = ZRCursor::Busy;

} // namespace

// Sets the project's modified flag and enables the hub's Save As menu item. Without a hub, only
// the flag is set. Every drop calls it before anything is inserted, and insertFiles calls it again
// after at least one insertion.
void ZRStoryboard::markModified() {
    appState().setModified(true);
    if (ZRAppState::Hub* hub = appState().hub) hub->setMenuItemEnabled(kSaveAsMenuItem, true);
}

// A disabled storyboard accepts nothing. Otherwise it accepts titles, browser items, images and
// URLs, and leaves every other drag unaccepted.
void ZRStoryboard::dragEnterEvent(QDragEnterEvent* e) {
    if (!isEnabled()) return;
    const QMimeData* data = e->mimeData();
    if (ZRTitleDrag::canDecode(data) || ZREngineDrag::canDecode(data) || data->hasImage() ||
        data->hasUrls())
        e->acceptProposedAction();
}

// The branch order decides what a mixed drag does. An image is tested first, so an image drag that
// also carries URLs inserts nothing. A title comes before URLs, and browser items come last. The
// drop is marked modified and accepted whatever the branch does. setFocus makes the editing keys
// (Delete, Ctrl+A) go to the storyboard next.
void ZRStoryboard::dropEvent(QDropEvent* e) {
    const QMimeData* data = e->mimeData();
    markModified();
    // The pointer rests where it dropped: the status line describes the clip there after the
    // edit, as after one made by a click.
    m_lastMousePoint = e->position().toPoint();
    m_pointerInside = true;
    if (data->hasImage()) {
        // Decoded and dropped: the storyboard inserts no still images.
        (void)qvariant_cast<QImage>(data->imageData());
    } else if (ZRTitleSettings title; ZRTitleDrag::decode(data, title)) {
        dropTitle(title);
    } else if (data->hasUrls()) {
        dropUrls(data);
    } else if (ZREngineDrag::canDecode(data)) {
        dropEngineItem(data);
    }
    e->acceptProposedAction();
    setFocus();
}

// Inserts a new title object before the clip under the drop point. cellAt gives -1 over gaps, over
// scrolled-out cells and past the last clip, and the title is then appended. An object the editor
// refuses is destroyed, so nothing stays behind.
void ZRStoryboard::dropTitle(const ZRTitleSettings& title) {
    if (!m_editor || !m_timeline) return;
    IZRObjectFactory* factory = m_timeline->factory();
    IZRObject* object = createTitleObject(m_timeline, title, title.opaqueBackground, 0);
    if (!object) return;
    const int n = clipCount();
    int index = cellAt(m_lastMousePoint);
    if (index < 0) index = n;
    if (!m_editor->insertClip(object, index)) {
        factory->destroyObject(object);
        return;
    }
    // The area is repainted and the layout is updated before the cursor moves, so that the scroll
    // range already counts the new clip.
    repaintCursorArea();
    updateLayout();
    // In a project that was empty, the first title gets the cursor at its start, and
    // setCursorPosition sends the object and position signals. contentsChanged is sent only when
    // clips were already there.
    if (n == 0) {
        if (m_editor->firstObject()) {
            m_projectEmpty = false;
            setCursorPosition(0, 0.0);
        }
    } else {
        Q_EMIT contentsChanged(this);
    }
}

// Only local files are inserted, and URLs of other schemes are skipped. The insertion starts at
// the cell under the drop point, or each file is appended when there is none. Whether or not
// anything went in, the cursor is then put back on the hub's current object, as long as the editor
// still holds it.
void ZRStoryboard::dropUrls(const QMimeData* data) {
    QStringList files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.append(url.toLocalFile());
    if (!files.isEmpty()) insertFiles(files, cellAt(m_lastMousePoint));
    ZRAppState::Hub* hub = appState().hub;
    IZRObject* current = hub ? hub->currentObject() : nullptr;
    ZRUserData* record = current ? ZRUserData::of(current) : nullptr;
    if (record && m_editor && m_editor->indexOf(current) >= 0) {
        // The record's number is the cell the current clip holds now, after insertions before it
        // have shifted it. The cursor keeps its fraction.
        m_currentCell = record->number;
        setCursorPosition(m_currentCell, m_currentFraction);
        Q_EMIT objectChanged(current, this);
    }
}

// Transitions go into the gap that insertionIndexAt gives, counted as the clip they follow. Video
// effects go onto the clip under the pointer, and any other kind is ignored. For example, with 3
// clips a transition can follow clip 0 or 1. A gap index of 2 or more is refused, because t >= n
// first becomes -1, and t = n - 1 is the last clip.
void ZRStoryboard::dropEngineItem(const QMimeData* data) {
    int id = 0;
    QString kind, group, name;
    if (!ZREngineDrag::decode(data, id, kind, group, name) || !m_editor || !m_timeline) return;
    const int index = cellAt(m_lastMousePoint);
    const int n = clipCount();
    int t = insertionIndexAt(m_lastMousePoint);
    if (t >= n) t = -1;
    IZRObjectFactory* factory = m_timeline->factory();
    // The byte arrays hold the UTF-8 text alive while the factory reads their constData pointers.
    const QByteArray k = kind.toUtf8(), g = group.toUtf8(), m = name.toUtf8();
    if (kind == QLatin1String("Transition")) {
        // The last clip takes no transition: a drop right of its middle gives nothing.
        if (t < 0 || t >= n - 1) return;
        IZRObject* object =
            factory->createObject(k.constData(), g.constData(), m.constData(), nullptr);
        if (!object) return;
        // Each new transition gets a mark-out of 5000 frames before the editor takes it. The
        // scoped position owns that temporary.
        ZRScopedPos length(factory);
        length->setTotalFrames(5000);
        m_timeline->setObjectMarkOut(object, length);
        if (!m_editor->setTransition(t, object)) {
            factory->destroyObject(object);
            return;
        }
        // Repaints both transition boxes around gap t, plus the cell under the pointer and the box
        // to its left.
        QRect changed =
            ZRStoryboardGeometry::transitionBox(t) | ZRStoryboardGeometry::transitionBox(t + 1);
        if (index >= 0) changed |= ZRStoryboardGeometry::cell(index);
        if (index > 0) changed |= ZRStoryboardGeometry::transitionBox(index - 1);
        update(onScreen(changed).intersected(m_contentRect));
        Q_EMIT contentsChanged(this);
    } else if (kind == QLatin1String("Video Effect") && index >= 0 && index < n) {
        // An effect the editor refuses is destroyed, as a refused transition is above.
        ZREffect* effect = factory->createEffect(k.constData(), g.constData(), m.constData());
        if (!effect) return;
        if (!m_editor->setEffect(index, effect)) {
            factory->destroyEffect(effect);
            return;
        }
        repaintCell(index);
        Q_EMIT contentsChanged(this);
    }
}

// Shows the skin's busy cursor, or Qt's when the skin has none, until the end of the call. With
// index >= 0 the files go to consecutive cells: `at` starts at index and grows by one for each
// file, inserted or not. With -1 each file is appended.
int ZRStoryboard::insertFiles(const QStringList& files, int index) {
    if (QCursor* busy = skinCursor(kBusyCursor))
        QApplication::setOverrideCursor(*busy);
    else
        QApplication::setOverrideCursor(Qt::BusyCursor);
    const bool wasEmpty = clipCount() == 0;
    int inserted = 0;
    QString refused; // the first file refused, with its reason
    try {
        int at = index;
        for (const QString& file : files) {
            // Cleared before each file so that the reason read below belongs to this file.
            m_refusal.clear();
            if (insertFileAt(file, index < 0 ? -1 : at))
                ++inserted;
            else if (refused.isEmpty())
                refused = tr("'%1': %2").arg(QFileInfo(file).fileName(), m_refusal);
            if (index >= 0) ++at;
        }
    } catch (...) {
        qWarning("Exception in decode UrlDrag");
    }
    if (inserted > 0) {
        markModified();
        if (hasClips()) m_projectEmpty = false;
        repaintCursorArea();
        updateLayout();
        ZRAppState::Hub* hub = appState().hub;
        // A project that was empty puts the cursor at the start of cell 0 when the first clip has
        // a record. Otherwise the current object is sent again, because its cell may have shifted.
        if (wasEmpty) {
            if (m_editor->firstObject() && ZRUserData::of(m_editor->firstObject()))
                setCursorPosition(0, 0.0);
        } else if (hub && hub->currentObject()) {
            Q_EMIT objectChanged(hub->currentObject(), this);
        }
    }
    // Gives texts such as "Not inserted ('a.txt': it has no picture)", or one starting with
    // "Error: no objects inserted" when nothing went in. The text is stored as the last one, so a
    // hover giving the same text is filtered afterwards.
    if (!refused.isEmpty()) {
        // The user must learn which file was refused and why, also when the same text was the
        // last one shown: the hover texts' repeat filter does not apply.
        const QString text =
            (inserted > 0 ? tr("Not inserted") : QStringLiteral("Error: no objects inserted")) +
            QLatin1String(" (") + refused + QLatin1Char(')');
        m_lastStatusText = text;
        Q_EMIT status_message(text, 0);
    } else if (inserted == 0) {
        setStatusText(QStringLiteral("Error: no objects inserted"), 0);
    }
    QApplication::restoreOverrideCursor();
    // The cells under the pointer may have changed, so the mouse cursor is chosen again.
    updateHoverCursor();
    return inserted;
}

// refuse stores the reason for refusal() and returns false. Index -1 and index n both append, and
// a larger index is refused. File-system checks come before the import so that the user gets the
// specific reason. A clip without video, or one the editor will not insert, is destroyed.
bool ZRStoryboard::insertFileAt(const QString& file, int index) {
    const auto refuse = [this](const QString& reason) {
        m_refusal = reason;
        return false;
    };
    if (!m_editor || !m_timeline) return refuse(tr("there is no project"));
    const int n = clipCount();
    if (index < 0) index = n;
    if (index > n) return refuse(tr("there is no cell there"));
    // The reasons the system can tell are told before the engine is asked.
    const QFileInfo info(file);
    if (!info.exists()) return refuse(tr("the file does not exist"));
    if (!info.isFile()) return refuse(tr("not a regular file"));
    if (!info.isReadable()) return refuse(tr("the file cannot be read (permission denied)"));
    IZRObject* clip = m_editor->importFile(file);
    if (!clip) return refuse(tr("not a video, picture or sound file that can be read"));
    // An object that does not become a clip is not kept.
    if (!clip->hasVideo()) {
        m_timeline->factory()->destroyObject(clip);
        return refuse(tr("it has no picture"));
    }
    if (!m_editor->insertClip(clip, index)) {
        m_timeline->factory()->destroyObject(clip);
        return refuse(tr("it cannot be inserted there"));
    }
    return true;
}
