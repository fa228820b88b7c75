#include "classes/widgets/ZRFocusRing.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr QRgb kRing = 0xFFFF0000u;

// The ring's colour on the window's pixels just outside each side of `w`.
bool ringedOnScreen(QWidget& window, const QWidget* w) {
    const QImage shot = window.grab().toImage();
    const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
    const QPoint outside[] = {{r.left() - 1, r.center().y()},
                              {r.right() + 1, r.center().y()},
                              {r.center().x(), r.top() - 1},
                              {r.center().x(), r.bottom() + 1}};
    for (const QPoint& p : outside)
        if (shot.pixel(p) != kRing) return false;
    return true;
}

// Tab and shortcuts show the ring around the control they reach; a click shows it only on fields
// that take typing; a field inside a combo or spin box rings the whole box.
TEST(ZRFocusRing, FollowsTheKeyboardFocusAndEveryTypingField) {
    QWidget window;
    window.resize(300, 200);
    auto* first = new QPushButton(QStringLiteral("First"), &window);
    auto* second = new QPushButton(QStringLiteral("Second"), &window);
    auto* edit = new QLineEdit(&window);
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    auto* spin = new QSpinBox(&window);
    int y = 10;
    for (QWidget* w : std::initializer_list<QWidget*>{first, second, edit, combo, spin}) {
        w->setGeometry(20, y, 120, 22);
        w->setFocusPolicy(Qt::StrongFocus);
        y += 34;
    }
    ZRFocusRing ring{QColor::fromRgba(kRing)};
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(ring.ringedWidget(), nullptr) << "a click on a button";
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(ring.ringedWidget(), second);
    EXPECT_TRUE(ringedOnScreen(window, second));
    EXPECT_FALSE(ringedOnScreen(window, first));

    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(ring.ringedWidget(), edit) << "a field shows it however it got the focus";
    EXPECT_TRUE(ringedOnScreen(window, edit));

    combo->lineEdit()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(ring.ringedWidget(), combo);
    spin->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(ring.ringedWidget(), spin);
    EXPECT_TRUE(ringedOnScreen(window, spin));

    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(ring.ringedWidget(), nullptr);
    EXPECT_FALSE(ringedOnScreen(window, spin));
}

// A neighbour that reaches over the ringed widget's edge (a panel above a view) does not hide
// that side of the ring, also after the widget moved or was resized.
TEST(ZRFocusRing, StandsAboveANeighbourOverItsEdge) {
    QWidget window;
    window.resize(300, 200);
    auto* ringed = new QPushButton(QStringLiteral("View"), &window);
    ringed->setGeometry(20, 60, 200, 80);
    ringed->setFocusPolicy(Qt::StrongFocus);
    auto* panel = new QWidget(&window); // made later: above the view
    panel->setGeometry(10, 10, 220, 51);
    panel->setAutoFillBackground(true);
    QPalette blue = panel->palette();
    blue.setColor(QPalette::Window, Qt::blue);
    panel->setPalette(blue);
    ZRFocusRing ring{QColor::fromRgba(kRing)};
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ringed->clearFocus(); // the window gave it the focus when shown
    ringed->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(ring.ringedWidget(), ringed);
    EXPECT_TRUE(ringedOnScreen(window, ringed));
    ringed->setGeometry(24, 60, 190, 90);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ringedOnScreen(window, ringed));
    ringed->raise();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ringedOnScreen(window, ringed));
}

} // namespace
