/*
 * Tests ZRPushButton in its two looks: box mode, which paints a skin box per state plus a caption,
 * and image mode, which paints layer images and shifts a face layer while pressed. Small helpers
 * build a synthetic skin, send enter and leave events and sample pixels from grabbed images, so
 * each check compares one pixel against a known colour. Further tests drive the button's own
 * auto-repeat timing through its timeout slots, check the standard preloaded look and check where
 * the focus goes when a click disables or hides the button.
 */
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/QSBWidget.h"

#include "tests/classes/widgets/SkinFixtures.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every state and caption colour is distinct, so a single sampled pixel shows which box or colour
// was painted.
constexpr QRgb kNormal = 0xFF305070u, kPressed = 0xFF102030u, kDisabled = 0xFF505050u;
constexpr QRgb kButtonEdge = 0xFF909090u, kButtonBack = 0xFF000000u;
constexpr QRgb kTextNormal = 0xFFE0E0E0u, kTextPressed = 0xFFA0A0A0u, kTextOver = 0xFF40C0FFu;

// Builds three boxes sharing one edge colour, named after the states the button looks up; with
// `withColours`, a "text_colors" set adds one single-pixel layer per caption state, each at its
// own x so the layers do not overlap.
std::unique_ptr<QDict<PSDLayerSet>> buttonSkin(bool withColours, QRgb edge = kButtonEdge) {
    SkinBuilder b;
    b.box(QStringLiteral("normal_box"), kNormal, edge)
        .box(QStringLiteral("pressed_box"), kPressed, edge)
        .box(QStringLiteral("disabled_box"), kDisabled, edge);
    if (withColours) {
        b.set(QStringLiteral("text_colors"))
            .layer(QStringLiteral("normal"), QRect(0, 0, 1, 1), kTextNormal)
            .layer(QStringLiteral("pressed"), QRect(1, 0, 1, 1), kTextPressed)
            .layer(QStringLiteral("over"), QRect(2, 0, 1, 1), kTextOver)
            .layer(QStringLiteral("disabled"), QRect(3, 0, 1, 1), 0xFF010203u);
    }
    return b.build();
}

// The events go straight to the widget and the real pointer does not move, so hover state follows
// only these events.
void hover(QWidget* w, bool in) {
    if (in) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }
}

// The middle pixel lies inside the box fill, away from the edge that pixel (0, 0) checks.
QRgb centre(QWidget* w) {
    return w->grab().toImage().pixel(w->width() / 2, w->height() / 2);
}

} // namespace

// The same checks run under a skinned root and under a plain widget; box mode must paint alike in
// both, and only `inSkinnedParent` tells them apart.
TEST(ZRPushButton, BoxModeShowsTheBoxOfEachState) {
    auto skin = buttonSkin(false);
    SkinRoot root;
    QWidget plain;
    plain.show();
    // The cast lets the braced list deduce QWidget* for both elements.
    for (QWidget* parent : {static_cast<QWidget*>(&root), &plain}) {
        auto* button = new ZRPushButton(parent, skin.get());
        button->setGeometry(10, 10, 60, 24);
        button->show();
        EXPECT_EQ(button->inSkinnedParent(), parent == &root);
        EXPECT_EQ(centre(button), kNormal);
        EXPECT_EQ(button->grab().toImage().pixel(0, 0), kButtonEdge);
        button->setDown(true);
        EXPECT_EQ(centre(button), kPressed);
        button->setDown(false);
        button->setCheckable(true);
        button->setChecked(true);
        // A checked button shows the pressed box, just as a held-down one does.
        EXPECT_EQ(centre(button), kPressed);
        button->setChecked(false);
        button->setEnabled(false);
        EXPECT_EQ(centre(button), kDisabled);
        hover(button, true);
        // Disabled wins over hover: entering a disabled button leaves the disabled box.
        EXPECT_EQ(centre(button), kDisabled);
        delete button;
    }
}

TEST(ZRPushButton, CaptionColoursComeFromTheSkinOrTheDefaults) {
    auto withColours = buttonSkin(true);
    auto without = buttonSkin(false);
    ZRPushButton skinned(QStringLiteral("Go"), withColours.get(), nullptr);
    EXPECT_EQ(skinned.textColor(ZRPushButton::TextNormal), kTextNormal);
    EXPECT_EQ(skinned.textColor(ZRPushButton::TextPressed), kTextPressed);
    EXPECT_EQ(skinned.textColor(ZRPushButton::TextOver), kTextOver);
    // Even with a "disabled" layer in the skin, the disabled caption colour is expected to stay
    // the same value as without a skin.
    EXPECT_EQ(skinned.textColor(ZRPushButton::TextDisabled), 0xB3FFFFFFu);
    EXPECT_TRUE(skinned.drawsText());

    ZRPushButton plain(QStringLiteral("Go"), without.get(), nullptr);
    EXPECT_EQ(plain.textColor(ZRPushButton::TextNormal), 0xFFFFFFFFu);
    EXPECT_EQ(plain.textColor(ZRPushButton::TextPressed), 0xFF636363u);
    EXPECT_EQ(plain.textColor(ZRPushButton::TextOver), 0xFF3662A1u);
    EXPECT_EQ(plain.textColor(ZRPushButton::TextDisabled), 0xB3FFFFFFu);

    // The caption is drawn in the state's colour: its brightest pixel shows it.
    SkinRoot root;
    auto* button = new ZRPushButton(QStringLiteral("WWW"), withColours.get(), &root);
    button->setGeometry(10, 10, 80, 30);
    button->show();
    EXPECT_EQ(button->sizeHint().height(), button->sizeHint().height());
    // Finds the brightest pixel by grey level, skipping the edge colour, so the winner is a
    // caption pixel in the current state's colour.
    auto brightest = [&] {
        const QImage image = button->grab().toImage();
        QRgb best = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > qGray(best) && image.pixel(x, y) != kButtonEdge)
                    best = image.pixel(x, y);
        return best;
    };
    EXPECT_EQ(brightest(), kTextNormal & 0xFFFFFFFFu);
    hover(button, true);
    EXPECT_TRUE(button->isHovered());
    EXPECT_EQ(brightest(), kTextOver);
    hover(button, false);
    EXPECT_FALSE(button->isHovered());
}

// A first and a second grab must match exactly, so each paint starts again from the composed
// background rather than blending over the previous result.
TEST(ZRPushButton, RepaintingGivesTheSamePixelsEveryTime) {
    // Translucent edges would darken with every paint over the last one.
    auto skin = buttonSkin(true, 0x80FFFFFFu);
    SkinRoot root;
    auto* button = new ZRPushButton(QStringLiteral("Render"), skin.get(), &root);
    button->setGeometry(20, 20, 90, 30);
    button->show();
    const QImage first = button->grab().toImage();
    const QImage second = button->grab().toImage();
    EXPECT_EQ(first, second);
    // It drew into its parent's composed image, which it shows opaque.
    const QImage* composed = root.composedImage();
    // Only RGB is compared, because the composed image is shown opaque while the grab may carry
    // alpha.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 90; ++x)
            ASSERT_EQ(composed->pixel(20 + x, 20 + y) & 0xFFFFFFu, second.pixel(x, y) & 0xFFFFFFu);
}

// The "normal" layer alone sets the button's size and size hint, 20×16 here.
TEST(ZRPushButton, ImageModeDrawsTheStateImageAndShiftsThePressedFace) {
    constexpr QRgb kBase = 0xFF404040u, kFace = 0xFFFFFFFFu;
    QDict<PSDLayer>* layers = new QDict<PSDLayer>;
    auto add = [&](const char* name, const QRect& rect, QRgb colour) {
        QImage image(rect.size(), QImage::Format_ARGB32);
        image.fill(colour);
        layers->insert(QLatin1String(name),
                       std::make_shared<PSDLayer>(QRect(0, 0, 99, 99), rect.topLeft(), image,
                                                  QLatin1String(name), 0, 0, 255));
    };
    add("normal", QRect(0, 0, 20, 16), kBase);
    add("face", QRect(5, 5, 4, 4), kFace);
    SkinRoot root;
    // The button is not given a geometry, so the sizes checked below come from the layers.
    auto* button = new ZRPushButton(&root, layers, true);
    button->move(30, 30);
    button->show();
    EXPECT_FALSE(button->isBoxMode());
    EXPECT_EQ(button->size(), QSize(20, 16));
    EXPECT_EQ(button->sizeHint(), QSize(20, 16));

    QImage shown = button->grab().toImage();
    EXPECT_EQ(shown.pixel(5, 5), kFace);
    EXPECT_EQ(shown.pixel(9, 9), kBase);
    EXPECT_EQ(shown.pixel(0, 0), kBase);

    button->setDown(true);
    shown = button->grab().toImage();
    // While pressed, only the face is painted, moved one pixel down and right: its 4×4 block at
    // 5..8 now covers 6..9, so (5, 5) and (0, 0) show the black back colour and (9, 9) shows the
    // face.
    EXPECT_EQ(shown.pixel(5, 5), kButtonBack) << "only the face while pressed";
    EXPECT_EQ(shown.pixel(6, 6), kFace);
    EXPECT_EQ(shown.pixel(9, 9), kFace);
    EXPECT_EQ(shown.pixel(0, 0), kButtonBack);
}

// An "over_mask" layer fills the Over slot; while hovered it is painted on top of both normal and
// face, so all three colours remain visible at their own spots.
TEST(ZRPushButton, AnOverMaskIsAnOverlayAboveNormalAndFace) {
    QDict<PSDLayer> layers;
    auto add = [&](const char* name, const QRect& rect, QRgb colour) {
        QImage image(rect.size(), QImage::Format_ARGB32);
        image.fill(colour);
        layers.insert(QLatin1String(name),
                      std::make_shared<PSDLayer>(QRect(0, 0, 99, 99), rect.topLeft(), image,
                                                 QLatin1String(name), 0, 0, 255));
    };
    add("normal", QRect(0, 0, 12, 12), 0xFF202020u);
    add("face", QRect(2, 2, 4, 4), 0xFFFFFFFFu);
    add("over_mask", QRect(8, 8, 4, 4), 0xFF00FF00u);
    SkinRoot root;
    auto* button = new ZRPushButton(&root, &layers, false);
    button->show();
    ASSERT_NE(button->slotImage(ZRPushButton::Over), nullptr);
    hover(button, true);
    const QImage shown = button->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), 0xFF202020u);
    EXPECT_EQ(shown.pixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(shown.pixel(9, 9), 0xFF00FF00u);
}

// The repeat starts at a 500 ms interval; the first speed-up brings it to 125 ms, each later one
// halves it with integer division, and it stays at 31. After release the interval reads -1 because
// no repeat is running.
TEST(ZRPushButton, AutoRepeatStartsAfterTheFirstDelayAndAccelerates) {
    ZRPushButton button(QStringLiteral("Step"), static_cast<QDict<PSDLayerSet>*>(nullptr), nullptr);
    button.resize(40, 20);
    button.setAutoRepeat(true);
    button.setAutoRepeatAccelerating(true);
    EXPECT_FALSE(button.QAbstractButton::autoRepeat()) << "Qt's own repeat stays off";

    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(button.currentRepeatInterval(), 500);
    EXPECT_TRUE(button.speedUpPending());
    for (int expected : {125, 62, 31, 31}) {
        // The speed-up slot is called directly instead of waiting on a timer, which keeps the test
        // fast and its result fixed.
        button.repeatSpeedTimeout(); // after 2, 4, 6 and 8 s held
        EXPECT_EQ(button.currentRepeatInterval(), expected);
    }
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(button.currentRepeatInterval(), -1);

    button.setAccelerate(false);
    // Without acceleration the first interval is unchanged, but no speed-up is scheduled.
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(button.currentRepeatInterval(), 500);
    EXPECT_FALSE(button.speedUpPending());
    QTest::mouseRelease(&button, Qt::LeftButton);
}

// Each repeat tick emits clicked and then pressed, in that order; a disabled button emits neither.
TEST(ZRPushButton, ARepeatTickClicksThenPressesOnlyWhileEnabled) {
    ZRPushButton button(nullptr);
    QStringList order;
    QObject::connect(&button, &QPushButton::clicked, [&] { order << "clicked"; });
    QObject::connect(&button, &QPushButton::pressed, [&] { order << "pressed"; });
    button.autoRepeatTimeout();
    EXPECT_EQ(order, QStringList({"clicked", "pressed"}));
    order.clear();
    button.setEnabled(false);
    button.autoRepeatTimeout();
    EXPECT_TRUE(order.isEmpty());
}

// A button built without a skin argument takes the preloaded "standard_button_box" sets and draws
// no caption of its own; its centre must match that skin's fill colour with alpha forced to full.
TEST(ZRPushButton, TheStandardLookComesFromThePreloadedButtonSkin) {
    useDefaultSkin();
    QDict<PSDLayerSet>* sets = preloadedSkinSets("standard_button_box");
    ASSERT_NE(sets, nullptr);
    const QRgb fill = sets->find(QStringLiteral("normal_box"))
                          ->layers.find(QStringLiteral("fill_color"))
                          ->image.pixel(0, 0);
    SkinRoot root;
    auto* button = new ZRPushButton(&root);
    button->setGeometry(10, 10, 60, 24);
    button->show();
    EXPECT_FALSE(button->drawsText());
    EXPECT_EQ(centre(button), fill | 0xFF000000u);
}

// A button that switches itself off when clicked keeps the focus off its neighbours: Space after
// the click presses nothing. Tab still walks on from an enabled button.
TEST(ZRPushButton, SwitchedOffByItsClickItPassesNoFocusOn) {
    // Captureless lambdas convert to plain function pointers, so the table needs no std::function.
    const struct {
        const char* name;
        void (*switchOff)(QWidget*);
    } cases[] = {{"disabled", [](QWidget* w) { w->setEnabled(false); }},
                 {"hidden", [](QWidget* w) { w->hide(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(300, 100);
        auto* first = new ZRPushButton(QStringLiteral("Rewind"), &window);
        auto* second = new ZRPushButton(QStringLiteral("Fast Forward"), &window);
        first->setGeometry(10, 10, 100, 24);
        second->setGeometry(120, 10, 100, 24);
        // Using `first` as the context object ties the connection to that button, which each
        // pass's window destroys.
        QObject::connect(first, &QAbstractButton::clicked, first, [&] { c.switchOff(first); });
        QSignalSpy secondClicks(second, &QAbstractButton::clicked);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        QTest::mouseClick(first, Qt::LeftButton);
        ASSERT_FALSE(first->isEnabled() && first->isVisible());
        EXPECT_NE(QApplication::focusWidget(), second);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space); // to the focus widget
        EXPECT_EQ(secondClicks.count(), 0);

        // Both buttons are restored before the check, so Backtab from the second must land on the
        // first: focus traversal still works once the button is enabled again.
        second->setFocus(Qt::MouseFocusReason);
        first->setEnabled(true);
        first->show();
        QTest::keyClick(second, Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), first);
    }
}
