#pragma once

#include <QColor>
#include <QFocusFrame>
#include <QObject>
#include <QPointer>

/// Shows where the keyboard focus is: one ring, 2 pixels wide in `colour`, around the widget that
/// has the focus (around the combo box or spin box whose field has it). Fields that take typing
/// (line edits, editable combo boxes, spin boxes, editable text) show it however they got the
/// focus; other controls while the focus came from the keyboard (Tab, Backtab, a shortcut), as a
/// click already shows where the user is. The ring follows the focus through every window of the
/// application from construction to destruction. GUI thread only.
class ZRFocusRing : public QObject {
    Q_OBJECT
public:
    explicit ZRFocusRing(const QColor& colour, QObject* parent = nullptr);
    ~ZRFocusRing() override;

    /// The widget the ring is drawn around now; null while none is.
    QWidget* ringedWidget() const;
    /// The widget a ring stands around for the focus widget `focus`: the combo box or spin box a
    /// field belongs to, else `focus` itself.
    static QWidget* ringTarget(QWidget* focus);

private:
    /// The ring itself: Qt's focus frame (which follows its widget's moves, size and visibility
    /// and masks all but its edge) drawn in the ring's colour, stacked above the widget's
    /// siblings: a neighbour that reaches over the ringed widget's edge would hide that side.
    class Frame : public QFocusFrame {
    public:
        Frame(const QColor& colour, QWidget* parent);
        /// Puts the ring on top of its siblings when it is not there yet.
        void raiseAboveSiblings();

    protected:
        void paintEvent(QPaintEvent* e) override;
        bool eventFilter(QObject* watched, QEvent* e) override;

    private:
        QColor m_colour;
    };

    bool eventFilter(QObject* watched, QEvent* e) override;
    /// Rings `target` (the focus widget `focus` or its box) or hides the ring.
    void show(QWidget* focus, bool byKeyboard);

    QColor m_colour;
    /// The last focus widget shown and whether the keyboard brought it: a window that comes
    /// back to the front gives the focus back to it as it was.
    QPointer<QWidget> m_last;
    bool m_lastByKeyboard = false;
    /// Lives in the ringed widget's parent: gone with it when that parent is destroyed.
    QPointer<Frame> m_frame;
};
