#pragma once

#include <QDeadlineTimer>
#include <QStatusBar>
#include <QString>

class QTextLayout;

/// The main window's status line, which shows the program's reports whole and keeps them.
///
/// A report (`report`) stays until the program writes another, or until the time it was given
/// runs out. A status tip (a menu item's or a widget's, which the window hands on to `showTip`)
/// shows over the report while it is not empty; an empty tip ends the tip shown and puts the
/// report back as it was (with what is left of its time), and changes nothing while no tip is
/// shown: menus send one for every item the pointer crosses. A text written straight through
/// `showMessage` or `clearMessage` counts as a report.
///
/// The text breaks at its line breaks and wraps at word boundaries (inside a word only where one
/// word is wider than the line), and the line grows to hold every line of it at the width it
/// has, so that no report is cut whatever the window's width; a text of one line leaves the line
/// at its own height. The line draws its text itself; it frames no widgets of its own (the
/// window gives it none).
/// GUI thread only.
class ZRStatusLine : public QStatusBar {
    Q_OBJECT

public:
    explicit ZRStatusLine(QWidget* parent = nullptr);

    /// Shows `text` for `ms` milliseconds; until replaced when `ms` is 0 or less.
    void report(const QString& text, int ms = 0);
    /// A status tip: one with text shows over the report, an empty one puts the report back.
    void showTip(const QString& tip);
    /// The report the line holds, also while a tip covers it; empty once its time ran out.
    QString currentReport() const;
    /// The width, in pixels, of one line of text.
    int textWidth() const;
    /// The lines the text shown takes at the present width.
    int lineCount() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    /// Where the text stands: the line less its margins and the size grip.
    QRect textRect() const;
    /// Lays the text shown out in `layout` at `width`; answers the height of its lines.
    qreal layOut(QTextLayout& layout, int width) const;
    /// Makes the line as high as its text needs at its width.
    void fitHeight();
    /// Shows `text` through the base class as the line's own writing, not a report.
    void write(const QString& text, int ms);

    QString m_report;
    QDeadlineTimer m_reportEnds{QDeadlineTimer::Forever};
    bool m_tipShown = false;
    bool m_writing = false;
};
