/*
 * Tests ZRSkinStyle, which draws scroll bars and combo boxes from skin templates and adjusts
 * button, menu and palette behaviour of its base style. Subcontrol rectangles are computed from
 * hand-built style options, and paints go into images or into a recording device, so the geometry,
 * the pixels and the drawn strings can be checked directly. SkinView stands in for a scroll view
 * that draws on its skinned parent and counts composition requests. StyleFixture loads the default
 * skin before the style and the scroll-bar sets are read.
 */
#include "classes/widgets/ZRSkinStyle.h"
#include "classes/widgets/QSBWidget.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRScrollBar.h"
#include "classes/widgets/ZRSkinDrawingView.h"
#include "tests/classes/widgets/SkinFixtures.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

namespace {

// A scroll view that draws on its skinned parent, as the media browser's icon view does.
class SkinView : public QScrollArea, public ZRSkinDrawingView {
public:
    using QScrollArea::QScrollArea;
    bool drawsOnSkin() const override { return onSkin; }
    // The region is moved into the parent's coordinates by the view's position. The count grows
    // even when the view is off the skin, so a test can see that the style asked for the
    // background.
    void composeParentRegion(const QRegion& region) override {
        if (auto* parent = qobject_cast<QSBWidget*>(parentWidget()); parent && onSkin)
            parent->composeRegion(region.translated(pos()));
        ++composed;
    }
    bool onSkin = true;
    int composed = 0;
};

// Fills the option from the bar's current range, page step and position, so each call reflects the
// latest setRange, setPageStep or setValue without waiting for a paint.
QRect rectOf(const ZRSkinStyle& style, QScrollBar& bar, QStyle::SubControl sub) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.pageStep = bar.pageStep();
    option.sliderPosition = bar.sliderPosition();
    option.upsideDown = false;
    return style.subControlRect(QStyle::CC_ScrollBar, &option, sub, &bar);
}

// A pixel where the image is opaque and differs from `other`.
QPoint opaqueDifference(const QImage& image, const QImage& other) {
    // Returns the first such pixel in row order, or (-1, -1) if there is none; callers assert x >=
    // 0 before using it.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255 && image.pixel(x, y) != other.pixel(x, y))
                return QPoint(x, y);
    return QPoint(-1, -1);
}

// A paint device that keeps the texts drawn on it and draws nothing.
class TextRecorder : public QPaintEngine {
public:
    // Claiming every feature lets QPainter pass its calls straight to this engine rather than
    // emulating them.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // The recorded text is the string the style handed to the painter, after any elision, so tests
    // see exactly what would be shown.
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
};

// A 400×40 device at 96 dpi with a pixel ratio of 1. The default branch also answers the dpi
// metrics, so fonts measure the same as on a common screen.
class TextDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 400;
        case PdmHeight:
            return 40;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 96;
        }
    }
    // It is mutable because paintEngine() is const but must return a non-const engine.
    mutable TextRecorder engine;
};

struct StyleFixture {
    // The comma expression loads the default skin while members are initialised in declaration
    // order, so the sets and the style below already see it.
    bool loaded = (useDefaultSkin(), true);
    QDict<PSDLayerSet>* bars = preloadedSkinSets("big_scrollbar");
    ZRSkinStyle style{nullptr};
};

} // namespace

// The extent and the minimum slider length come from the skin pieces: the minimum is the sum of
// the slider's first, middle and last widths. The groove spans the bar less both arrow buttons
// plus one pixel; with 16-pixel arrows on the 200-pixel bar it would be 169.
TEST(ZRSkinStyle, ScrollBarGeometryComesFromTheSkin) {
    StyleFixture f;
    ASSERT_NE(f.bars, nullptr);
    QSBWidget root;
    ZRScrollBar bar(Qt::Horizontal, &root, f.bars);
    bar.setStyle(&f.style);
    bar.resize(200, bar.skinExtent());
    const ZRScrollBarPieces& p = bar.pieces();
    EXPECT_EQ(f.style.pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &bar), bar.skinExtent());
    const int sliderMin =
        p.first[0].image->width() + p.middle[0].image->width() + p.last[0].image->width();
    EXPECT_EQ(f.style.pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, &bar), sliderMin);

    const int sub = p.sub[0].image->width();
    const int add = p.add[0].image->width();
    const int track = 200 - sub - add + 1;
    EXPECT_EQ(rectOf(f.style, bar, QStyle::SC_ScrollBarSubLine),
              QRect(0, 0, sub, bar.skinExtent()));
    EXPECT_EQ(rectOf(f.style, bar, QStyle::SC_ScrollBarAddLine).left(), 200 - add);

    const struct {
        const char* name;
        int minimum, maximum, pageStep, value;
    } cases[] = {
        {"range 0: the whole track", 0, 0, 10, 0},
        {"half a page", 0, 100, 100, 50},
        {"huge page step", 0, 10, INT_MAX, 5},
        {"huge range", INT_MIN, INT_MAX, INT_MAX, 0},
        {"huge range at the end", 0, INT_MAX, 1, INT_MAX},
    };
    for (const auto& c : cases) {
        bar.setRange(c.minimum, c.maximum);
        bar.setPageStep(c.pageStep);
        bar.setValue(c.value);
        const QRect slider = rectOf(f.style, bar, QStyle::SC_ScrollBarSlider);
        const QRect groove = rectOf(f.style, bar, QStyle::SC_ScrollBarGroove);
        EXPECT_EQ(groove.width(), track) << c.name;
        EXPECT_GE(slider.left(), groove.left()) << c.name;
        EXPECT_LE(slider.right(), groove.right()) << c.name;
        EXPECT_GE(slider.width(), c.minimum == c.maximum ? track : sliderMin) << c.name;
        const QRect subPage = rectOf(f.style, bar, QStyle::SC_ScrollBarSubPage);
        const QRect addPage = rectOf(f.style, bar, QStyle::SC_ScrollBarAddPage);
        EXPECT_EQ(subPage.width() + slider.width() + addPage.width(), track) << c.name;
    }
    bar.setRange(0, 0);
    EXPECT_EQ(rectOf(f.style, bar, QStyle::SC_ScrollBarSlider).width(), track);
    bar.setRange(0, 100);
    bar.setPageStep(100);
    // Range 0..100 with page 100 gives the slider 100/(100+100) of the track, e.g. 84 of 169.
    EXPECT_EQ(rectOf(f.style, bar, QStyle::SC_ScrollBarSlider).width(), 100 * track / 200);
}

TEST(ZRSkinStyle, BarsOfASkinDrawingViewTakeTheTemplateOfTheirOrientation) {
    StyleFixture f;
    QSBWidget root;
    root.resize(200, 200);
    auto* view = new SkinView(&root);
    view->setGeometry(10, 10, 150, 150);
    view->setStyle(&f.style);
    QScrollBar* bar = view->verticalScrollBar();
    bar->setStyle(&f.style);
    // viewOfBar finds the SkinView that owns the bar, so the vertical template sets the extent and
    // the up-arrow size; a bar with no such view falls back to the base style's metric.
    EXPECT_EQ(ZRSkinStyle::viewOfBar(bar), view);
    EXPECT_EQ(f.style.pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar),
              f.style.verticalTemplate()->skin().vertical.size.height());
    const QImage* up = f.style.verticalTemplate()->skin().vertical.sub[0].image;
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(rectOf(f.style, *bar, QStyle::SC_ScrollBarSubLine).size(), up->size());

    QScrollBar loose(Qt::Vertical);
    EXPECT_EQ(ZRSkinStyle::viewOfBar(&loose), nullptr);
    EXPECT_EQ(f.style.pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &loose),
              f.style.baseStyle()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &loose));

    // Drawn on the skin: every part composes the parent's background through the view first.
    view->setWidget(new QWidget);
    view->widget()->resize(400, 400);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    const QImage shot = bar->grab().toImage();
    const QPoint opaque = opaqueDifference(*up, QImage(up->size(), QImage::Format_ARGB32));
    ASSERT_GE(opaque.x(), 0);
    EXPECT_EQ(shot.pixel(opaque), up->pixel(opaque));
    // The view must have been asked to compose the parent's background at least once while its bar
    // painted.
    EXPECT_GT(view->composed, 0);
}

// A plain QScrollBar placed directly on a skinned widget, with no skin view around it, is still
// sized and painted from the vertical template.
TEST(ZRSkinStyle, APlainBarOnASkinnedWidgetIsDrawnFromTheTemplate) {
    StyleFixture f;
    QSBWidget root;
    root.resize(200, 200);
    auto* bar = new QScrollBar(Qt::Vertical, &root);
    bar->setStyle(&f.style);
    bar->setRange(0, 100);
    const ZRScrollBarPieces& pieces = f.style.verticalTemplate()->skin().vertical;
    const QImage* up = pieces.sub[0].image;
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(f.style.pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar), pieces.size.height());
    bar->setGeometry(20, 10, pieces.size.height(), 150);
    EXPECT_EQ(rectOf(f.style, *bar, QStyle::SC_ScrollBarSubLine).size(), up->size());
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    const QImage shot = bar->grab().toImage();
    const QPoint opaque = opaqueDifference(*up, QImage(up->size(), QImage::Format_ARGB32));
    ASSERT_GE(opaque.x(), 0);
    EXPECT_EQ(shot.pixel(opaque), up->pixel(opaque));
}

TEST(ZRSkinStyle, ComboArrowShowsItsStateOverAFreshlyComposedBox) {
    StyleFixture f;
    QSBWidget root;
    root.resize(200, 40);
    auto* combo = new ZRComboBox(&root);
    combo->setSkin(preloadedSkinSets("combo_box"));
    combo->setGeometry(10, 10, 120, 18);
    const QImage* normal = combo->arrowImage(ZRComboBox::ArrowNormal);
    const QImage* pressed = combo->arrowImage(ZRComboBox::ArrowPressed);
    const QImage* disabled = combo->arrowImage(ZRComboBox::ArrowDisabled);
    ASSERT_TRUE(normal && pressed && disabled);

    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.subControls = QStyle::SC_All;
    const QRect arrow =
        f.style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    // The arrow is placed flush against the box's right edge, with a 2-pixel inset kept, and at
    // the arrow image's own size; the edit field fills the space to its left, e.g. 120 - 14 - 4 =
    // 102 wide for a 14-pixel arrow.
    EXPECT_EQ(arrow.right(), combo->width() - 2); // its distance from the right edge kept
    EXPECT_EQ(arrow.size(), normal->size());
    EXPECT_EQ(
        f.style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo),
        QRect(3, 3, 120 - normal->width() - 4, 13));

    // Each render starts from a fully transparent image with the arrow as the active subcontrol,
    // so no pixels carry over between renders.
    const auto render = [&](QStyle::State extra, bool enabled) {
        QStyleOptionComboBox o = option;
        o.activeSubControls = QStyle::SC_ComboBoxArrow;
        o.state |= extra;
        if (!enabled) o.state &= ~QStyle::State_Enabled;
        QImage out(combo->size(), QImage::Format_ARGB32);
        out.fill(0);
        QPainter painter(&out);
        f.style.drawComplexControl(QStyle::CC_ComboBox, &o, &painter, combo);
        return out;
    };
    // The sample points sit where two state images differ, so a matching pixel proves which image
    // was drawn; disabled takes precedence over sunken.
    const QPoint p = opaqueDifference(*pressed, *normal);
    const QPoint d = opaqueDifference(*disabled, *pressed);
    ASSERT_GE(p.x(), 0);
    ASSERT_GE(d.x(), 0);
    EXPECT_EQ(render(QStyle::State_Sunken, true).pixel(arrow.topLeft() + p), pressed->pixel(p));
    EXPECT_EQ(render(QStyle::State_Sunken, false).pixel(arrow.topLeft() + d), disabled->pixel(d));
    // Back to normal after a pressed rendering: no pressed pixels left over.
    const QPoint n = opaqueDifference(*normal, *pressed);
    ASSERT_GE(n.x(), 0);
    // Rendered after a pressed state, the normal arrow must come back, so no pressed pixels may
    // remain from the earlier paint.
    EXPECT_EQ(render(QStyle::State_None, true).pixel(arrow.topLeft() + n), normal->pixel(n));
}

// A fixed-size box shows an entry too long for its field shortened with an ellipsis, never cut.
TEST(ZRSkinStyle, ComboEntriesTooLongForTheFieldEndInAnEllipsis) {
    StyleFixture f;
    QSBWidget root;
    root.resize(200, 40);
    auto* combo = new ZRComboBox(&root);
    combo->setSkin(preloadedSkinSets("combo_box"));
    combo->setGeometry(10, 10, 100, 18);
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    const QRect field =
        f.style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    enum Shown { Whole, EndCut, MiddleCut };
    struct Case {
        QString text;
        Shown shown;
    };
    // A short name is shown whole, a long name loses its end, and a path is cut in the middle so
    // both its start and its end stay readable.
    for (const Case& c :
         {Case{QStringLiteral("Arial"), Whole},
          Case{QStringLiteral("Times New Roman Condensed Italic"), EndCut},
          Case{QStringLiteral("/home/ann/Videos/holidays/2026/august/final"), MiddleCut}}) {
        SCOPED_TRACE(c.text.toStdString());
        option.currentText = c.text;
        TextDevice device;
        {
            QPainter painter(&device);
            painter.setFont(combo->font());
            f.style.drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, combo);
        }
        ASSERT_EQ(device.engine.texts.size(), 1);
        const QString shown = device.engine.texts.first();
        // 0x2026 is the Unicode horizontal ellipsis; its position shows where the entry was cut.
        const qsizetype dots = shown.indexOf(QChar(0x2026));
        switch (c.shown) {
        case Whole:
            EXPECT_EQ(shown, c.text);
            break;
        case EndCut:
            EXPECT_EQ(dots, shown.size() - 1) << shown.toStdString();
            EXPECT_TRUE(c.text.startsWith(shown.chopped(1)));
            break;
        case MiddleCut:
            ASSERT_GT(dots, 0) << shown.toStdString();
            ASSERT_LT(dots, shown.size() - 1) << shown.toStdString();
            EXPECT_TRUE(c.text.startsWith(shown.left(dots)));
            EXPECT_TRUE(c.text.endsWith(shown.mid(dots + 1)));
            break;
        }
        // Whatever the case, the drawn text must fit within the edit field's width.
        EXPECT_LE(option.fontMetrics.horizontalAdvance(shown), field.width());
    }
}

TEST(ZRSkinStyle, ButtonsMenusAndThePalette) {
    StyleFixture f;
    ZRPushButton button(QStringLiteral("OK"), nullptr);
    QPushButton plain(QStringLiteral("OK"));
    // ZRPushButton gets no horizontal press shift and a vertical shift of -1; other buttons keep
    // the base style's shift.
    EXPECT_EQ(f.style.pixelMetric(QStyle::PM_ButtonShiftHorizontal, nullptr, &button), 0);
    EXPECT_EQ(f.style.pixelMetric(QStyle::PM_ButtonShiftVertical, nullptr, &button), -1);
    EXPECT_EQ(f.style.pixelMetric(QStyle::PM_ButtonShiftVertical, nullptr, &plain),
              f.style.baseStyle()->pixelMetric(QStyle::PM_ButtonShiftVertical, nullptr, &plain));
    EXPECT_EQ(f.style.styleHint(QStyle::SH_Menu_SubMenuPopupDelay), 96);

    QStyleOptionMenuItem item;
    item.menuItemType = QStyleOptionMenuItem::Separator;
    // A separator item is 10×2 whatever content size it is given; a normal item is at least 8
    // pixels taller than the font.
    EXPECT_EQ(f.style.sizeFromContents(QStyle::CT_MenuItem, &item, QSize(50, 1)), QSize(10, 2));
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.text = QStringLiteral("Open");
    item.fontMetrics = QFontMetrics(QApplication::font());
    EXPECT_GE(f.style.sizeFromContents(QStyle::CT_MenuItem, &item, QSize(30, 1)).height(),
              item.fontMetrics.height() + 8);

    // The palette in effect at polish time is restored on unpolish, even if the application
    // palette changed in between.
    const QPalette before = QApplication::palette();
    f.style.polish(qApp);
    QPalette changed = before;
    changed.setColor(QPalette::Window, QColor(1, 2, 3));
    QApplication::setPalette(changed);
    f.style.unpolish(qApp);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
}

// Light is set to red and disabled text to blue, so red pixels would reveal a copy in the Light
// role, as some base styles draw behind disabled text. The test expects blue ink and no red.
TEST(ZRSkinStyle, DisabledTextIsDrawnOnceWithoutALightCopy) {
    StyleFixture f;
    QPalette palette;
    palette.setColor(QPalette::Light, QColor(255, 0, 0));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 255));
    QImage image(120, 30, QImage::Format_ARGB32);
    image.fill(QColor(30, 30, 30));
    QPainter painter(&image);
    painter.setPen(palette.color(QPalette::Disabled, QPalette::WindowText));
    f.style.drawItemText(&painter, image.rect(), Qt::AlignCenter, palette, false,
                         QStringLiteral("Stereo"), QPalette::NoRole);
    painter.end();
    int light = 0, ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            light += c.red() > 128 && c.blue() < 100;
            ink += c.blue() > 128;
        }
    EXPECT_EQ(light, 0);
    EXPECT_GT(ink, 0);
}
