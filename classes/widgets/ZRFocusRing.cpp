#include "classes/widgets/ZRFocusRing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool takesTyping(const QWidget* focus, const QWidget* target) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(focus)) return !edit->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox*>(target)) return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(target)) return combo->isEditable();
    if (const auto* text = qobject_cast<const QTextEdit*>(target)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(target))
        return !plain->isReadOnly();
    return false;
}

} // namespace

ZRFocusRing::Frame::Frame(const QColor& colour, QWidget* parent)
    : QFocusFrame(parent), m_colour(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ZRFocusRing::Frame::raiseAboveSiblings() {
    QWidget* parent = parentWidget();
    if (!isVisible() || !parent) return;
    // Raising repaints: only when a sibling lies above.
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.size() - 1; i >= 0; --i) {
        if (siblings[i] == this) return;
        if (siblings[i]->isWidgetType()) break;
    }
    raise();
}

// Qt's frame stacks itself just under its widget whenever the widget moves, resizes, shows or
// is restacked; a neighbour above the widget then covers the ring where it reaches over it.
bool ZRFocusRing::Frame::eventFilter(QObject* watched, QEvent* e) {
    const bool handled = QFocusFrame::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ZOrderChange:
    case QEvent::ParentChange:
        raiseAboveSiblings();
        break;
    default:
        break;
    }
    return handled;
}

void ZRFocusRing::Frame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(m_colour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

ZRFocusRing::ZRFocusRing(const QColor& colour, QObject* parent)
    : QObject(parent), m_colour(colour) {
    // The focus events carry how the focus came; `focusChanged` tells when it went nowhere.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now) show(nullptr, false);
    });
    show(QApplication::focusWidget(), false);
}

ZRFocusRing::~ZRFocusRing() {
    qApp->removeEventFilter(this);
    delete m_frame.data();
}

QWidget* ZRFocusRing::ringedWidget() const {
    return m_frame && m_frame->isVisible() ? m_frame->widget() : nullptr;
}

QWidget* ZRFocusRing::ringTarget(QWidget* focus) {
    QWidget* parent = focus ? focus->parentWidget() : nullptr;
    if (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent)) return parent;
    return focus;
}

bool ZRFocusRing::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn && watched->isWidgetType() &&
        watched == QApplication::focusWidget()) {
        auto* focus = static_cast<QWidget*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                          reason == Qt::ShortcutFocusReason;
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            byKeyboard = focus == m_last && m_lastByKeyboard;
        show(focus, byKeyboard);
    }
    return false;
}

void ZRFocusRing::show(QWidget* focus, bool byKeyboard) {
    m_last = focus;
    m_lastByKeyboard = byKeyboard;
    QWidget* target = ringTarget(focus);
    if (!target || target->isWindow() || !(byKeyboard || takesTyping(focus, target))) {
        if (m_frame) m_frame->setWidget(nullptr);
        return;
    }
    if (!m_frame) m_frame = new Frame(m_colour, target->parentWidget());
    m_frame->setWidget(target);
    m_frame->raiseAboveSiblings();
}
