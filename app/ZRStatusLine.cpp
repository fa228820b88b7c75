#include "app/ZRStatusLine.h"

#include <QEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The base class's own margins around its message.
constexpr int kLeftMargin = 6;
constexpr int kRightMargin = 12;

} // namespace

ZRStatusLine::ZRStatusLine(QWidget* parent) : QStatusBar(parent) {
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) {
        // Written past `report` (or its time ran out): a report that stands until replaced.
        if (!m_writing) {
            m_report = text;
            m_reportEnds = QDeadlineTimer(QDeadlineTimer::Forever);
            m_tipShown = false;
        }
        fitHeight();
    });
}

void ZRStatusLine::report(const QString& text, int ms) {
    m_report = text;
    m_reportEnds = ms > 0 ? QDeadlineTimer(ms) : QDeadlineTimer(QDeadlineTimer::Forever);
    m_tipShown = false;
    write(text, ms);
}

void ZRStatusLine::showTip(const QString& tip) {
    if (!tip.isEmpty()) {
        m_tipShown = true;
        write(tip, 0);
        return;
    }
    if (!m_tipShown) return;
    m_tipShown = false;
    if (m_reportEnds.hasExpired()) m_report.clear();
    const qint64 left = m_reportEnds.remainingTime();
    write(m_report, m_reportEnds.isForever() ? 0 : int(std::max<qint64>(left, 1)));
}

QString ZRStatusLine::currentReport() const {
    return m_reportEnds.hasExpired() ? QString() : m_report;
}

void ZRStatusLine::write(const QString& text, int ms) {
    const QScopedValueRollback<bool> writing(m_writing, true);
    if (text.isEmpty())
        clearMessage();
    else
        showMessage(text, ms);
}

QRect ZRStatusLine::textRect() const {
    int left = kLeftMargin;
    int right = width() - kRightMargin;
    // The grip takes the corner at the line's trailing end.
    const auto* grip = findChild<QSizeGrip*>(QString(), Qt::FindDirectChildrenOnly);
    if (grip && grip->isVisible()) {
        if (layoutDirection() == Qt::RightToLeft)
            left = std::max(left, grip->geometry().right() + 1);
        else
            right = std::min(right, grip->x());
    }
    return QRect(left, 0, std::max(right - left, 1), height());
}

int ZRStatusLine::textWidth() const {
    return textRect().width();
}

qreal ZRStatusLine::layOut(QTextLayout& layout, int width) const {
    QString text = currentMessage();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(font());
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int ZRStatusLine::lineCount() const {
    if (currentMessage().isEmpty()) return 0;
    QTextLayout layout;
    layOut(layout, textWidth());
    return layout.lineCount();
}

void ZRStatusLine::fitHeight() {
    int wanted = 0; // the base class's own height
    if (!currentMessage().isEmpty()) {
        QTextLayout layout;
        const qreal lines = layOut(layout, textWidth());
        const int oneLine = minimumSizeHint().height();
        if (layout.lineCount() > 1)
            wanted = std::max(oneLine, oneLine - fontMetrics().height() + int(std::ceil(lines)));
    }
    if (wanted != minimumHeight()) setMinimumHeight(wanted);
}

void ZRStatusLine::paintEvent(QPaintEvent* e) {
    if (currentMessage().isEmpty()) {
        QStatusBar::paintEvent(e);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    const QRect area = textRect();
    QTextLayout layout;
    const qreal height = layOut(layout, area.width());
    painter.setPen(palette().windowText().color());
    // Centred as the base class centres its one line; a text higher than the line (while the
    // window lays the line out anew) shows its start.
    const qreal top = area.top() + std::max<qreal>((area.height() - height) / 2, 0);
    layout.draw(&painter, QPointF(area.left(), top));
}

void ZRStatusLine::resizeEvent(QResizeEvent* e) {
    QStatusBar::resizeEvent(e);
    fitHeight();
}

void ZRStatusLine::changeEvent(QEvent* e) {
    QStatusBar::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange) fitHeight();
}
