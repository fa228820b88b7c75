/*
 * Shows saved titles as a grid of icons, each holding a text engine object, and keeps them in step
 * with the application's settings object. Loading waits until an engine is set and the view is
 * shown or a title is added. From there, loadTitles walks the stored labels, creates one object
 * per label, fills it from that title's group through applyStoredKeys and renders its icon through
 * updateTitleIcon. saveTitles rewrites the label list and every title group from the items in view
 * order, and does nothing until a load has run. Deleting goes through deleteSelectedItems, and the
 * panel's shared remove button is connected to it only while the view is shown.
 */
#include "browser/ZRBrowserTitlesBrowser.h"

#include "browser/ZRTitleIconItem.h"
#include "browser/ZRTitleMarkup.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/widgets/QSBWidget.h"
#include "common/config/QConfig.h"
#include "editor/ZRAppState.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRTitleDuration.h"
#include "engine/api/IZRImage.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"

#include <QAbstractButton>
#include <QDrag>
#include <QKeyEvent>
#include <QRegularExpression>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace {

// The list group holds the count and one label per title, each under kLabelKey followed by its
// index. Each title's own values live in the group titlemarkup::groupName builds. Before writing,
// saveTitles deletes every group whose name starts with kObjectGroupPrefix.
constexpr char kListGroup[] = "TextList";
constexpr char kCountKey[] = "NumProfiles";
constexpr char kLabelKey[] = "Profile";
constexpr char kObjectGroupPrefix[] = "TextObject";
// The object's setting holding the markup is named kMarkupKey, but a title's group stores that
// markup under kStoredMarkupKey. The colour, duration and safe frame keys carry the same name in
// both places.
constexpr char kMarkupKey[] = "Text Text(U)";
constexpr char kStoredMarkupKey[] = "Text";
constexpr char kColourKey[] = "Text Background Color";
constexpr char kDurationKey[] = "Text Duration";
constexpr char kSafeFrameKey[] = "Text Safe Frame Size";
/// Longest title the page allows, in milliseconds.
constexpr int kMaxDurationMs = 100000;

/// The stored integer keys, in the order they are applied; the object's settings bear the
/// same names.
constexpr const char* kIntegerKeys[] = {
    "Text Alignment",  "Text Separator Width", "Text Separator Height", "Text Opaque Background",
    "Text StartX Pos", "Text StartY Pos",      "Text EndX Pos",         "Text EndY Pos",
    "Text Movement",   "Overlay Fade In",      "Overlay Fade Out",      "Overlay Fade Time"};

// Null for a null object or for one without a settings interface, so every caller checks the
// result before use.
IZRSettings* settingsOf(IZRObject* object) {
    return dynamic_cast<IZRSettings*>(object);
}

// Gives an empty string when the object has no settings, the read fails, or the engine hands back
// a null pointer.
QString markupOf(IZRObject* object) {
    IZRSettings* s = settingsOf(object);
    const char16_t* text = nullptr;
    if (!s || !s->getUnicodeStringSetting(kMarkupKey, &text) || !text) return {};
    return QString::fromUtf16(text);
}

// The value starts at 0, so with no settings object the result is 0.
int intSetting(IZRSettings* s, const char* key) {
    int value = 0;
    if (s) s->getIntSetting(key, &value);
    return value;
}

// The whole text must be an integer: "12" gives 12, while "12x", "" and a number beyond int range
// give nothing, because toInt then reports failure.
std::optional<int> strictInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// The grid uses 75 by 55 cells with 5 pixels between them and rearranges itself. m_box carries the
// inner frame skin that repaintSkinRegion draws over the view.
ZRBrowserTitlesBrowser::ZRBrowserTitlesBrowser(QWidget* parent, const char* name,
                                               Qt::WindowFlags flags)
    : ZRIconView(parent, name, flags) {
    m_box.setSkin(preloadedSkinSetLayers("text_inner_frame", "inner_frame"));
    setFocusPolicy(Qt::ClickFocus);
    setFrameStyle(QFrame::NoFrame);
    setLineWidth(0);
    setSelectionMode(Extended);
    setWordWrapIconText(true);
    setResizeMode(Adjust);
    setAutoArrange(true);
    setGridX(75);
    setGridY(55);
    setSpacing(5);
}

// Saving comes first because saveTitles reads the items; clearing first would write an empty list
// over the stored one.
ZRBrowserTitlesBrowser::~ZRBrowserTitlesBrowser() {
    saveTitles();
    // The items' objects go back to the engine while the items still know it.
    clear();
}

// Setting the same engine again does nothing, so repeated calls never reload or duplicate titles.
void ZRBrowserTitlesBrowser::setEngine(IZRTimeline* engine) {
    if (engine == m_engine) return;
    // Titles made on another engine cannot outlive it here.
    if (m_engine && firstItem()) clear();
    m_engine = engine;
    // With the flag cleared, the next loadStoredTitles loads again for the new engine, and
    // saveTitles stays idle until then.
    m_loaded = false;
    if (isVisible()) loadStoredTitles();
}

// Each title is an engine object whose icon is rendered: hundreds of them cost a start whose
// first screen does not show them a good part of its time.
void ZRBrowserTitlesBrowser::loadStoredTitles() {
    // The flag limits loading to once per engine; without an engine nothing can be created.
    if (m_loaded || !m_engine) return;
    loadTitles();
    if (ZRIconViewItem* first = firstItem()) setSelected(first, true, false);
}

void ZRBrowserTitlesBrowser::loadTitles() {
    // Without a settings object the method returns before setting m_loaded, so a later call tries
    // again.
    QConfig* settings = appState().settings();
    if (!m_engine || !settings) return;
    // The flag is set before the count checks, so a missing or empty list still counts as loaded
    // and later saves may write.
    m_loaded = true;
    settings->setGroup(QLatin1String(kListGroup));
    if (!settings->hasKey(QLatin1String(kCountKey))) return;
    // A count that is not a whole number reads as 0, and nothing is loaded.
    const int count = strictInt(settings->readEntry(QLatin1String(kCountKey))).value_or(0);
    if (count <= 0) return;
    // Only the labels present are walked: a count read from the file makes nothing by itself,
    // so a huge one costs no more than the file holds.
    static const QRegularExpression labelKey(QStringLiteral("^Profile(\\d{1,10})$"));
    // The map orders titles by index whatever order the file lists its entries in. "Profile01" and
    // "Profile1" both give index 1, and emplace keeps whichever comes first.
    std::map<int, QString> labels;
    if (auto entries = settings->entryIterator(QLatin1String(kListGroup))) {
        for (; !entries->atEnd(); entries->next()) {
            const QRegularExpressionMatch m = labelKey.match(entries->current().key);
            if (!m.hasMatch()) continue;
            const std::optional<int> index = strictInt(m.captured(1));
            if (index && *index < count) labels.emplace(*index, entries->current().value);
        }
    }
    IZRObjectFactory* factory = m_engine->factory();
    for (const auto& [index, stored] : labels) {
        // Each object starts with kLoadMarkup, and its stored keys overwrite it afterwards. A
        // label whose object cannot be created is skipped, so no empty item appears.
        IZRObject* object = factory->createObject("2D-Text", "ZR-Engine", nullptr, kLoadMarkup);
        if (!object) continue;
        auto* item = new ZRTitleIconItem(this, m_engine, object);
        const QString label = titlemarkup::fromStoredForm(stored);
        item->setText(label);
        // The group name comes from the stored index and the decoded label, the same pair
        // saveTitles used to write it.
        applyStoredKeys(*settings, item, titlemarkup::groupName(index, label));
        updateTitleIcon(item);
    }
    // applyStoredKeys changes the current group, so the list group is selected again for the
    // caller.
    settings->setGroup(QLatin1String(kListGroup));
}

// Keys that are missing, unreadable or refused by the object leave the values of a new title.
void ZRBrowserTitlesBrowser::applyStoredKeys(QConfig& settings, ZRTitleIconItem* item,
                                             const QString& group) {
    // Writes one stored title group onto a freshly created object; an object without settings is
    // left as created.
    IZRObject* object = item->object();
    IZRSettings* s = settingsOf(object);
    if (!s) return;
    settings.setGroup(group);
    if (settings.hasKey(QLatin1String(kStoredMarkupKey))) {
        const QString markup =
            titlemarkup::fromStoredForm(settings.readEntry(QLatin1String(kStoredMarkupKey)));
        // The engine reads the UTF-16 buffer of markup, which lives until the end of this block.
        s->setUnicodeStringSetting(kMarkupKey, reinterpret_cast<const char16_t*>(markup.utf16()));
        // The object's name comes from the first line only: markup "Hello\nWorld" gives its name
        // from "Hello".
        const QString firstLine = markup.section(QLatin1Char('\n'), 0, 0);
        object->setName(titlemarkup::leading(firstLine).toUtf8().constData());
    }
    // The colour before the integers: setting it turns the filled ground on, and a title stored
    // transparent must stay so.
    if (settings.hasKey(QLatin1String(kColourKey))) {
        // A colour entry that does not parse is ignored, so the object keeps the colour it was
        // created with.
        const QColor colour = settings.readColorEntry(QLatin1String(kColourKey));
        if (colour.isValid())
            s->setIntTripleSetting(kColourKey, colour.red(), colour.green(), colour.blue());
    }
    // Each key is applied on its own; a missing entry reads as empty text, strictInt rejects it,
    // and that setting keeps its value.
    for (const char* key : kIntegerKeys) {
        if (const auto value = strictInt(settings.readEntry(QLatin1String(key))))
            s->setIntSetting(key, *value);
    }
    // A length is stored as the time of its frames: the longest the page takes may lie up to
    // half a frame past its limit.
    if (const auto ms = strictInt(settings.readEntry(QLatin1String(kDurationKey)));
        ms && *ms >= 1) {
        // The limit check needs the frame rate, which is read from a position made by the engine's
        // factory.
        const double rate = ZRScopedPos(m_engine->factory())->framerate();
        if (zrFrameAtMilliseconds(*ms, rate) <= zrFrameAtMilliseconds(kMaxDurationMs, rate))
            setTitleDuration(m_engine, object, *ms);
    }
    bool ok = false;
    const double safeFrame = settings.readEntry(QLatin1String(kSafeFrameKey)).toDouble(&ok);
    if (ok) s->setDoubleSetting(kSafeFrameKey, safeFrame);
}

// Writes every item into the settings object, replacing the stored list rather than merging with
// it.
void ZRBrowserTitlesBrowser::saveTitles() {
    QConfig* settings = appState().settings();
    // A view that never loaded the stored titles must not write its empty list over them.
    if (!settings || !m_engine || !m_loaded) return;
    // Groups of deleted or relabelled titles would otherwise stay in the file for ever.
    for (const QString& group : settings->groupList()) {
        if (group.startsWith(QLatin1String(kObjectGroupPrefix))) settings->deleteGroup(group, true);
    }
    settings->setGroup(QLatin1String(kListGroup));
    // Every stored label is removed first. Without this, saving 3 titles over 5 would leave
    // Profile3 and Profile4 behind.
    if (auto entries = settings->entryIterator(QLatin1String(kListGroup))) {
        for (; !entries->atEnd(); entries->next()) {
            if (entries->current().key.startsWith(QLatin1String(kLabelKey)))
                settings->deleteEntry(entries->current().key);
        }
    }
    // count() covers every item in the view, and each one gets a label below, so the count always
    // matches the labels written.
    settings->writeEntry(QLatin1String(kCountKey), count());
    int index = 0;
    // The index advances for every item, including items that are not titles, keeping labels
    // numbered from 0 with no gaps.
    for (ZRIconViewItem* i = firstItem(); i; i = i->nextItem(), ++index) {
        auto* item = dynamic_cast<ZRTitleIconItem*>(i);
        IZRObject* object = item ? item->object() : nullptr;
        IZRSettings* s = settingsOf(object);
        const QString label = i->text();
        settings->setGroup(QLatin1String(kListGroup));
        settings->writeEntry(QLatin1String(kLabelKey) + QString::number(index),
                             titlemarkup::storedForm(label));
        // An item without a settings object gets only its label; loading it back gives a title
        // with kLoadMarkup's values.
        if (!s) continue;
        settings->setGroup(titlemarkup::groupName(index, label));
        settings->writeEntry(QLatin1String(kStoredMarkupKey),
                             titlemarkup::storedForm(markupOf(object)));
        for (const char* key : kIntegerKeys)
            settings->writeEntry(QLatin1String(key), intSetting(s, key));
        int r = 0, g = 0, b = 0;
        s->getIntTripleSetting(kColourKey, &r, &g, &b);
        // The colour is written as a colour entry so that applyStoredKeys can read it back with
        // readColorEntry.
        settings->writeEntry(QLatin1String(kColourKey), QColor(r, g, b));
        // The duration is cut to whole milliseconds before it is stored.
        settings->writeEntry(QLatin1String(kDurationKey), int(durationMs(object)));
        double safeFrame = 0.0;
        s->getDoubleSetting(kSafeFrameKey, &safeFrame);
        settings->writeEntry(QLatin1String(kSafeFrameKey), safeFrame);
    }
    // The file is the settings object's to save (a few seconds later, and at exit): saving a
    // large file here would hold the page at each title added.
    settings->setGroup(QLatin1String(kListGroup));
}

ZRTitleIconItem* ZRBrowserTitlesBrowser::addTitle(IZRObject* object) {
    if (!m_engine || !object) return nullptr;
    // Added behind the stored titles, which the save that follows writes too.
    loadStoredTitles();
    // The title keeps its own copy, so later edits to the caller's object do not change the saved
    // title.
    IZRObject* copy = m_engine->factory()->duplicateObject(object);
    if (!copy) return nullptr;
    auto* item = new ZRTitleIconItem(this, m_engine, copy);
    // The label is derived from the copy's markup, not taken from its engine name.
    item->setText(titlemarkup::label(markupOf(copy)));
    updateTitleIcon(item);
    setSelected(item, true, false);
    setCurrentItem(item);
    // The whole list is saved after each addition.
    saveTitles();
    return item;
}

// The title is drawn at the middle of its duration; the engine sizes it to the icon against
// the project's frame itself.
void ZRBrowserTitlesBrowser::updateTitleIcon(ZRIconViewItem* viewItem) {
    // Items that are not titles, and titles without an object or engine, keep their picture.
    auto* item = dynamic_cast<ZRTitleIconItem*>(viewItem);
    if (!item || !item->object() || !m_engine) return;
    IZRObject* object = item->object();
    IZRObjectFactory* factory = m_engine->factory();
    QImage icon(kIconWidth, kIconHeight, QImage::Format_ARGB32);
    // The picture starts transparent, so a failed render still gives a bordered, empty icon.
    icon.fill(Qt::transparent);
    IZRImage* frame = factory->createImage(kIconWidth, kIconHeight, 0);
    if (frame) {
        ZRScopedPos position(factory);
        if (const IZRPos* duration = object->duration())
            zrSetFrame(position, zrFrameOf(duration) / 2, duration->framerate());
        object->renderVideo(position, frame);
        frame->lock();
        // Pixels are copied only when the engine image has exactly the icon's size. Each row
        // copies 4 bytes per pixel from the start of that row, since the stride may be wider than
        // the row.
        if (frame->pixels() && frame->width() == kIconWidth && frame->height() == kIconHeight) {
            for (int y = 0; y < kIconHeight; ++y)
                std::memcpy(icon.scanLine(y), frame->pixels() + ptrdiff_t(y) * frame->stride(),
                            size_t(kIconWidth) * 4);
        }
        frame->unlock();
        factory->destroyImage(frame);
    }
    // The one-pixel opaque black border is drawn after the copy so the rendered frame cannot cover
    // it.
    const QRgb black = 0xFF000000;
    for (int x = 0; x < kIconWidth; ++x) {
        icon.setPixel(x, 0, black);
        icon.setPixel(x, kIconHeight - 1, black);
    }
    for (int y = 0; y < kIconHeight; ++y) {
        icon.setPixel(0, y, black);
        icon.setPixel(kIconWidth - 1, y, black);
    }
    item->setPixmap(icon);
}

// Gathers everything a drag needs into one record; an object without settings gives a default
// record.
ZRTitleSettings ZRBrowserTitlesBrowser::titleSettings(IZRObject* object) {
    ZRTitleSettings record;
    IZRSettings* s = settingsOf(object);
    if (!s) return record;
    record.text = markupOf(object);
    record.alignment = intSetting(s, "Text Alignment");
    record.letterSpacing = intSetting(s, "Text Separator Width");
    record.lineSpacing = intSetting(s, "Text Separator Height");
    int r = 0, g = 0, b = 0;
    s->getIntTripleSetting(kColourKey, &r, &g, &b);
    // qRgb packs the colour with full alpha, so white gives 0xFFFFFFFF.
    record.backgroundColor = qRgb(r, g, b);
    record.opaqueBackground = intSetting(s, "Text Opaque Background");
    record.startX = intSetting(s, "Text StartX Pos");
    record.startY = intSetting(s, "Text StartY Pos");
    record.endX = intSetting(s, "Text EndX Pos");
    record.endY = intSetting(s, "Text EndY Pos");
    record.movement = intSetting(s, "Text Movement");
    record.fadeIn = intSetting(s, "Overlay Fade In");
    record.fadeOut = intSetting(s, "Overlay Fade Out");
    record.fadeTime = intSetting(s, "Overlay Fade Time");
    record.duration = durationMs(object);
    s->getDoubleSetting(kSafeFrameKey, &record.safeFrameSize);
    return record;
}

double ZRBrowserTitlesBrowser::durationMs(IZRObject* object) {
    return titleDurationMs(object);
}

void ZRBrowserTitlesBrowser::setToolButtons(QAbstractButton* newFolder, QAbstractButton* copy,
                                            QAbstractButton* paste, QAbstractButton* remove) {
    // The old connection is dropped first so a previous remove button no longer deletes titles
    // here.
    QObject::disconnect(m_removeConnection);
    m_newFolder = newFolder;
    m_copy = copy;
    m_paste = paste;
    m_remove = remove;
    // While hidden, nothing is connected; showEvent connects the button when the view appears.
    if (isVisible() && m_remove)
        m_removeConnection = connect(m_remove, &QAbstractButton::clicked, this,
                                     &ZRBrowserTitlesBrowser::deleteSelectedItems);
}

QDrag* ZRBrowserTitlesBrowser::dragObject() {
    ZRIconViewItem* current = currentItem();
    if (!current) return nullptr;
    // Only selected title items go into the drag, in view order, and each carries its
    // titleSettings record.
    auto* data = new ZRTitleDrag(viewport());
    for (ZRIconViewItem* i = firstItem(); i; i = i->nextItem()) {
        auto* item = dynamic_cast<ZRTitleIconItem*>(i);
        if (item && item->isSelected())
            data->append(ZRIconDragItem(), QRect(), QRect(), titleSettings(item->object()));
    }
    auto* drag = new QDrag(viewport());
    drag->setMimeData(data);
    const QImage* icon = current->pixmap();
    // The drag shows the current item's picture, or no picture when the item has none.
    drag->setPixmap(icon ? QPixmap::fromImage(*icon) : QPixmap());
    // The hot spot is the icon's centre, point (30, 20).
    drag->setHotSpot(QPoint(kIconWidth / 2, kIconHeight / 2));
    return drag;
}

void ZRBrowserTitlesBrowser::deleteSelectedItems() {
    // Collects the selected titles and the first unselected item after the first of them. With A,
    // B, C, D and B and C selected, B and C are deleted and D becomes current.
    QList<ZRTitleIconItem*> doomed;
    ZRIconViewItem* next = nullptr;
    bool afterDeleted = false;
    for (ZRIconViewItem* i = firstItem(); i; i = i->nextItem()) {
        if (i->isSelected()) {
            if (auto* item = dynamic_cast<ZRTitleIconItem*>(i)) {
                doomed << item;
                afterDeleted = true;
                continue;
            }
        }
        // A selected item that is not a title is not deleted, so it can also become the next item.
        if (afterDeleted && !next) next = i;
    }
    if (doomed.isEmpty()) return;
    // Every signal goes out before any deletion, so receivers still see live objects.
    for (ZRTitleIconItem* item : doomed)
        Q_EMIT deletingTextObject(item->object());
    // Each deletion takes the item out of the view and gives its object back to the engine.
    qDeleteAll(doomed);
    if (isVisible()) {
        // When nothing follows the deleted items, the first remaining item is shown; with no items
        // left the preview is told null.
        ZRIconViewItem* shown = next ? next : firstItem();
        if (shown) setCurrentItem(shown);
        Q_EMIT previewBrowserItem(shown);
    }
    arrangeItemsInGrid(true);
}

void ZRBrowserTitlesBrowser::keyPressEvent(QKeyEvent* e) {
    // The Delete key removes the selection instead of reaching the base view.
    if (e->key() == Qt::Key_Delete) {
        deleteSelectedItems();
        return;
    }
    ZRIconView::keyPressEvent(e);
}

void ZRBrowserTitlesBrowser::showEvent(QShowEvent* e) {
    // Loading comes first so the search for a selected item below sees the stored titles.
    loadStoredTitles();
    ZRIconView::showEvent(e);
    if (m_remove) m_remove->setEnabled(true);
    for (QAbstractButton* button : {m_newFolder.data(), m_copy.data(), m_paste.data()})
        if (button) button->setEnabled(false);
    // Without this disconnect, each show would add one more connection and a single click would
    // delete repeatedly.
    QObject::disconnect(m_removeConnection);
    if (m_remove)
        m_removeConnection = connect(m_remove, &QAbstractButton::clicked, this,
                                     &ZRBrowserTitlesBrowser::deleteSelectedItems);
    ZRIconViewItem* selected = nullptr;
    for (ZRIconViewItem* i = firstItem(); i && !selected; i = i->nextItem())
        if (i->isSelected()) selected = i;
    // A null item is announced too, so the preview hides when nothing is selected.
    Q_EMIT previewBrowserItem(selected);
    if (selected) setCurrentItem(selected);
}

void ZRBrowserTitlesBrowser::hideEvent(QHideEvent* e) {
    // While the view is hidden, the shared remove button no longer deletes titles here.
    QObject::disconnect(m_removeConnection);
    ZRIconView::hideEvent(e);
}

void ZRBrowserTitlesBrowser::resizeEvent(QResizeEvent* e) {
    // The skin frame always covers the view's whole rectangle.
    m_box.setGeometry(rect());
    ZRIconView::resizeEvent(e);
}

void ZRBrowserTitlesBrowser::repaintSkinRect(int x, int y, int w, int h) {
    repaintSkinRegion(QRegion(x, y, w, h));
}

// Adds this view's part to the parent's composed skin image; nothing happens unless the parent is
// a skin widget and the view has a skin parent.
void ZRBrowserTitlesBrowser::repaintSkinRegion(const QRegion& region) {
    ZRIconView::repaintSkinRegion(region);
    auto* parent = qobject_cast<QSBWidget*>(parentWidget());
    if (!hasSkinParent() || !parent) return;
    QImage* image = parent->composedImage();
    if (!image || image->isNull()) return;
    const QPoint offset = parent->mapPointToSkinRoot(pos());
    // The region is moved into skin root coordinates and clipped to the image, so the loops below
    // stay inside it.
    const QRegion target = region.translated(offset).intersected(image->rect());
    // The view's own area is opaque whatever the skin under it holds.
    for (const QRect& r : target) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                line[x] |= 0xFF000000u;
        }
    }
    // The frame is drawn last, over the now opaque area, clipped to the view's own rectangle.
    m_box.drawInto(region.intersected(rect()), *image, offset);
}
