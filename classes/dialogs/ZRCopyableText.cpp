#include "classes/dialogs/ZRCopyableText.h"

#include "classes/helpers/ZRTextFormat.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <utility>

namespace {

// A text as the box shows it: without the invisible breaks of a wrapped name and the joiners
// that keep a number with its unit, whose no-break spaces read as spaces.
QString shownText(QString text) {
    text = unwrappedText(text);
    text.remove(QChar(0x2060));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}

// A label's selection as plain text: its line ends are paragraph separators.
QString plainSelection(QString selection) {
    selection.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    selection.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return shownText(selection);
}

/// Watches the box's keys and the clipboard while the box lives; `whole` is the box's message.
class CopyGuard : public QObject {
public:
    CopyGuard(QWidget& box, QLabel* label, std::function<QString()> whole)
        : QObject(&box), m_box(&box), m_label(label), m_whole(std::move(whole)) {
        box.installEventFilter(this);
        if (label) label->installEventFilter(this);
        // The label's own copy (its menu, a mouse selection) puts the text as it holds it, with
        // the breaks; it is put back as shown before anyone pastes it.
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            connect(clipboard, &QClipboard::changed, this, &CopyGuard::cleanCopy);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
            return QObject::eventFilter(watched, event);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard || !m_box) return false;
        const bool selected = m_label && m_label->hasSelectedText();
        clipboard->setText(selected ? plainSelection(m_label->selectedText()) : whole());
        return true;
    }

private:
    QString whole() const { return m_box ? shownText(m_whole()) : QString(); }

    void cleanCopy(QClipboard::Mode mode) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!m_box || !clipboard) return;
        const QString copied = clipboard->text(mode);
        if (copied.isEmpty()) return;
        const QString shown = shownText(copied);
        // Only copies of this box's text are touched; the loop ends as the clean text comes back.
        if (shown == copied || !whole().contains(shown)) return;
        clipboard->setText(shown, mode);
    }

    QPointer<QWidget> m_box;
    QPointer<QLabel> m_label;
    std::function<QString()> m_whole;
};

// The property that marks a box already made copyable.
constexpr const char* kCopyable = "zrCopyableText";

/// Makes each message box copyable as it is first shown.
class BoxWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            if (auto* box = qobject_cast<QMessageBox*>(watched);
                box && !box->property(kCopyable).toBool())
                makeTextCopyable(*box);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void makeTextCopyable(QMessageBox& box) {
    if (box.property(kCopyable).toBool()) return;
    box.setProperty(kCopyable, true);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QLabel* label = nullptr;
    for (QLabel* candidate : box.findChildren<QLabel*>())
        if (candidate->text() == box.text()) label = candidate;
    QPointer<QMessageBox> held(&box);
    new CopyGuard(box, label, [held] { return held ? held->text() : QString(); });
}

void makeTextCopyable(QWidget& box, QLabel& label) {
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPointer<QLabel> held(&label);
    new CopyGuard(box, &label, [held] { return held ? held->text() : QString(); });
}

void makeEveryMessageBoxCopyable() {
    static QPointer<BoxWatcher> watcher;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || watcher) return;
    watcher = new BoxWatcher(application);
    application->installEventFilter(watcher);
}
