#include "classes/dialogs/ZRCopyableText.h"

#include "classes/helpers/ZRTextFormat.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace {

// A label's selection as plain text: its line ends are paragraph separators, and the breaks of a
// wrapped name are none of the text.
QString plainSelection(QString selection) {
    selection.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    selection.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return unwrappedText(selection);
}

/// Watches the box's keys and the clipboard while the box lives.
class CopyGuard : public QObject {
public:
    CopyGuard(QMessageBox& box, QLabel* label) : QObject(&box), m_box(&box), m_label(label) {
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
        clipboard->setText(selected ? plainSelection(m_label->selectedText())
                                    : unwrappedText(m_box->text()));
        return true;
    }

private:
    void cleanCopy(QClipboard::Mode mode) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!m_box || !clipboard) return;
        const QString copied = clipboard->text(mode);
        if (copied.isEmpty()) return;
        const QString shown = unwrappedText(copied);
        // Only copies of this box's text are touched; the loop ends as the clean text comes back.
        if (shown.size() == copied.size() || !unwrappedText(m_box->text()).contains(shown)) return;
        clipboard->setText(shown, mode);
    }

    QPointer<QMessageBox> m_box;
    QPointer<QLabel> m_label;
};

} // namespace

void makeTextCopyable(QMessageBox& box) {
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QLabel* label = nullptr;
    for (QLabel* candidate : box.findChildren<QLabel*>())
        if (candidate->text() == box.text()) label = candidate;
    new CopyGuard(box, label);
}
