#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSkinStyle.h"
#include "tests/classes/widgets/SkinFixtures.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QStyleOption>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/InkContrast.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The skin's style with the application palette it polishes, over a dark skin ground.
class ZRSkinPalette : public ::testing::Test {
protected:
    ZRSkinPalette() {
        style.polish(palette);
        root.setPalette(palette);
    }
    struct DefaultSkin {
        DefaultSkin() { useDefaultSkin(); }
    } skin; // before the style, which reads the skin
    ZRSkinStyle style{nullptr};
    QPalette palette = QApplication::palette();
    SkinRoot root{0xFF2A2C30u};
};

} // namespace

// Labels and combo boxes stand on the dark skin: their text, enabled or not, must read there.
TEST_F(ZRSkinPalette, TextOnTheSkinReads) {
    QPalette ground = root.palette();
    ground.setColor(QPalette::Window, QColor(0x2A, 0x2C, 0x30));
    root.setPalette(ground);
    auto* label = new QLabel(QStringLiteral("Channels"), &root);
    label->setGeometry(4, 4, 90, 20);
    ZRComboBox* combos[2];
    for (int i = 0; i < 2; ++i) {
        combos[i] = new ZRComboBox(i == 0, &root);
        combos[i]->setFontTag();
        combos[i]->addItem(QStringLiteral("Stereo"));
        combos[i]->setGeometry(100, 4 + 30 * i, 120, 20);
        combos[i]->show();
    }
    auto* disabled = new ZRComboBox(false, &root);
    disabled->setFontTag();
    disabled->addItem(QStringLiteral("Stereo"));
    disabled->setGeometry(100, 64, 120, 20);
    disabled->setEnabled(false);
    for (QWidget* w : root.findChildren<QWidget*>())
        w->setStyle(&style);
    label->show();
    disabled->show();
    QTest::qWait(50);
    const QImage shot = root.grab().toImage();

    EXPECT_GE(inkcontrast::ofInk(shot, label->geometry()), 4.5) << "label";
    EXPECT_GE(inkcontrast::ofInk(shot, combos[0]->geometry().adjusted(3, 3, -24, -3)), 4.5)
        << "editable";
    EXPECT_GE(inkcontrast::ofInk(shot, combos[1]->geometry().adjusted(3, 3, -24, -3)), 4.5)
        << "fixed";
    const double off = inkcontrast::ofInk(shot, disabled->geometry().adjusted(3, 3, -24, -3));
    EXPECT_GE(off, 4.5) << "disabled";
    EXPECT_LT(off, inkcontrast::ofInk(shot, combos[1]->geometry().adjusted(3, 3, -24, -3)));
}

// Plain combo boxes, such as the file dialogs' "Files of type", stand on the button ground of the
// palette: their entry reads there, enabled or not.
TEST_F(ZRSkinPalette, PlainComboBoxEntriesRead) {
    struct Case {
        const char* label;
        bool enabled;
        double least;
    };
    const Case cases[] = {{"enabled", true, 4.5}, {"disabled", false, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QComboBox box;
        box.setStyle(&style);
        box.setPalette(palette);
        box.addItem(QStringLiteral("All Media types ( *.AVI *.OVL *.MVL *.MPG )"));
        box.resize(300, 22);
        box.setEnabled(c.enabled);
        const QImage shot = box.grab().toImage();
        QStyleOptionComboBox option;
        option.initFrom(&box);
        const QRect field =
            style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
        EXPECT_GE(inkcontrast::ofInk(shot, field), c.least);
    }
}

// A text button's label is drawn by the style over the button's own box: enabled, it reads;
// disabled, it is dimmer than enabled but still reads.
TEST_F(ZRSkinPalette, ButtonLabelsReadAndDimWhenDisabled) {
    ZRPushButton* buttons[2];
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new ZRPushButton(QStringLiteral("Delete"), &root);
        buttons[i]->setStyle(&style);
        buttons[i]->setGeometry(10 + 100 * i, 10, 80, 22);
        buttons[i]->setEnabled(i == 0);
        buttons[i]->show();
    }
    QTest::qWait(50);
    const QImage shot = root.grab().toImage();
    const double on = inkcontrast::ofInk(shot, buttons[0]->geometry().adjusted(4, 4, -4, -4));
    const double off = inkcontrast::ofInk(shot, buttons[1]->geometry().adjusted(4, 4, -4, -4));
    EXPECT_GE(on, 4.5);
    EXPECT_GE(off, 3.0);
    EXPECT_LT(off, on);
}

// A selected row of a list, such as a file dialog's, shows its text in the selection colours:
// the text reads on the selection ground.
TEST_F(ZRSkinPalette, SelectedRowsRead) {
    QListWidget list;
    list.setStyle(&style);
    list.setPalette(palette);
    list.addItem(QStringLiteral("holiday_2026_august.avi"));
    list.resize(240, 60);
    list.setCurrentRow(0);
    list.show();
    QTest::qWait(50);
    const QImage shot = list.grab().toImage();
    const QRect row = list.visualItemRect(list.item(0)).translated(list.viewport()->pos());
    EXPECT_GE(inkcontrast::ofInk(shot, row.adjusted(2, 1, -2, -1)), 4.5);
}

// Text buttons of the standard look, whether the style draws the label or the button its own
// caption (with the standard skin given, or none): in every state a user meets them (on,
// pressed, under the pointer, holding the focus, on under the pointer) the caption reads on the
// box of that state.
TEST_F(ZRSkinPalette, TextButtonsReadInEveryState) {
    struct State {
        const char* label;
        bool checked, down, hover, focus;
    };
    const State states[] = {
        {"normal", false, false, false, false},   {"on", true, false, false, false},
        {"pressed", false, true, false, false},   {"hover", false, false, true, false},
        {"focused", false, false, false, true},   {"on, hover", true, false, true, false},
        {"on, focused", true, false, false, true},
    };
    const std::function<ZRPushButton*()> looks[] = {
        [&] { return new ZRPushButton(QStringLiteral("NTSC"), &root); },
        [&] {
            return new ZRPushButton(QStringLiteral("DVD"), preloadedSkinSets("standard_button_box"),
                                    &root);
        },
        [&] { return new ZRPushButton(QStringLiteral("DVD"), nullptr, &root); },
    };
    for (size_t look = 0; look < std::size(looks); ++look)
        for (const State& c : states) {
            SCOPED_TRACE(std::string(c.label) + ", look " + std::to_string(look));
            std::unique_ptr<ZRPushButton> button(looks[look]());
            button->setStyle(&style);
            button->setCheckable(true);
            button->setGeometry(10, 10, 90, 27);
            button->show();
            button->setChecked(c.checked);
            button->setDown(c.down);
            if (c.hover) {
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(15, 15));
                QApplication::sendEvent(button.get(), &enter);
            }
            if (c.focus) {
                root.activateWindow();
                button->setFocus(Qt::OtherFocusReason);
            }
            QTest::qWait(20);
            const QImage shot = root.grab().toImage();
            EXPECT_GE(inkcontrast::ofInk(shot, button->geometry().adjusted(4, 4, -4, -4)), 4.5);
        }
}
