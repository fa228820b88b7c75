/*
 * Tests ZRIconView and ZRIconViewItem through the BrowserTest fixture: each test takes a view from
 * viewOnPanel, fills it with items built from icon() images, and then checks layout, hit testing,
 * captions, pixmaps, renaming and tool tips. Positions are read after arrangeItemsInGrid or after
 * a setter that re-lays the items, so the expected numbers come from the view's spacing of 5 and
 * its gridX. Strips are the bands the view files items into for findItem. Each test builds its own
 * view, so no state carries from one test to the next.
 */
#include "tests/browser/BrowserFixture.h"

#include "classes/painting/ZRImagePainting.h"
#include "classes/widgets/ZRSkinStyle.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolTip>

namespace {

using browsertest::BrowserTest;
using browsertest::icon;

// Adds nothing to BrowserTest; it only gives these tests a fixture name of their own.
class IconViewTest : public BrowserTest {};

// --- layout ----------------------------------------------------------------------------------

TEST_F(IconViewTest, EmptyViewHintsFiftyAndFindsNothing) {
    ZRIconView* view = viewOnPanel();
    // An empty view hints 50 x 50 even though its minimum size hint, checked below, is 100 x 100.
    EXPECT_EQ(view->sizeHint(), QSize(50, 50));
    // Arranging with no items must do nothing: the count stays 0 and a point finds no item.
    view->arrangeItemsInGrid(true);
    EXPECT_EQ(view->count(), 0);
    EXPECT_EQ(view->findItem(QPoint(5, 5)), nullptr);
    EXPECT_EQ(view->minimumSizeHint(), QSize(100, 100));
    EXPECT_STREQ(view->metaObject()->className(), "ZRIconView");
}

TEST_F(IconViewTest, DefaultsAndSettersThatCheck) {
    ZRIconView* view = viewOnPanel();
    EXPECT_EQ(view->selectionMode(), ZRIconView::Single);
    EXPECT_EQ(view->spacing(), 5);
    EXPECT_EQ(view->gridX(), -1);
    EXPECT_EQ(view->maxItemWidth(), 100);
    EXPECT_EQ(view->maxItemTextLength(), 255);
    EXPECT_TRUE(view->autoArrange());
    EXPECT_TRUE(view->showToolTips());
    EXPECT_FALSE(view->itemsMovable());
    EXPECT_TRUE(view->wordWrapIconText());
    EXPECT_TRUE(view->hasSkinParent());
    EXPECT_TRUE(view->drawsOnSkin());
    EXPECT_EQ(view->font().pointSize(), 8);
    EXPECT_EQ(view->font().family(), "MS Sans Serif");

    // A negative width other than -1 is refused, and gridX stays at -1 (no grid).
    view->setGridX(-7);
    EXPECT_EQ(view->gridX(), -1);
    // The item width follows the grid as gridX - 2, so 80 gives 78.
    view->setGridX(80);
    EXPECT_EQ(view->maxItemWidth(), 78);
    view->setGridX(-1);
    // 2 names no text position, so the view keeps Bottom.
    view->setItemTextPos(2);
    EXPECT_EQ(view->itemTextPos(), ZRIconView::Bottom);
}

TEST_F(IconViewTest, OneItemLandsAtTheSpacingAndSizesTheContents) {
    ZRIconView* view = viewOnPanel();
    auto* item = new ZRIconViewItem(view, "one", icon(40, 30));
    view->arrangeItemsInGrid(true);
    // The first item sits one spacing (5) in from the top left.
    EXPECT_EQ(item->pos(), QPoint(5, 5));
    EXPECT_EQ(view->contentsWidth(), item->x() + item->width());
    // The contents end at the item's right edge but one spacing below its bottom.
    EXPECT_EQ(view->contentsHeight(), item->y() + item->height() + 5);
    EXPECT_FALSE(item->isDirty());
    EXPECT_FALSE(view->isDirty());
}

TEST_F(IconViewTest, IconBottomsLineUpInARow) {
    ZRIconView* view = viewOnPanel(QSize(400, 200));
    auto* small = new ZRIconViewItem(view, "a", icon(20, 10));
    auto* tall = new ZRIconViewItem(view, "b", icon(20, 40));
    auto* mid = new ZRIconViewItem(view, "c", icon(20, 25));
    // Icons in one row share a bottom, so shorter icons are pushed down by the difference in
    // height.
    for (ZRIconViewItem* i : {small, tall, mid})
        EXPECT_EQ(i->pixmapRect(false).bottom(), tall->pixmapRect(false).bottom());
    EXPECT_EQ(tall->y(), 5);
    // The tall icon is 40 high and the small one 10, so the small item starts 30 lower.
    EXPECT_EQ(small->y(), 5 + 30);
    EXPECT_EQ(mid->x(), tall->x() + tall->width() + 5);
}

// An item takes as many 60-wide cells as its width needs, rounded up, and is centred in them. For
// example, 121 takes 3 cells and sits at 5 + (180 - 121) / 2 = 34, and the next item starts at 5 *
// 4 + 180 = 200.
TEST_F(IconViewTest, GridCellsCountWidthsRoundingUp) {
    struct Case {
        int width;
        int cells;
    } const cases[] = {{100, 2}, {120, 2}, {121, 3}, {60, 1}, {61, 2}};
    for (const Case& c : cases) {
        ZRIconView* view = viewOnPanel(QSize(400, 200));
        view->setGridX(60);
        // The icon rectangle is the image plus 2; a caption cut to gridX - 2 is narrower.
        auto* item = new ZRIconViewItem(view, "", icon(c.width - 2, 20));
        ASSERT_EQ(item->width(), c.width);
        view->arrangeItemsInGrid(true);
        EXPECT_EQ(item->x(), 5 + (60 * c.cells - c.width) / 2) << c.width;
        auto* second = new ZRIconViewItem(view, "", icon(58, 20));
        view->arrangeItemsInGrid(true);
        // The second item follows after the first one's cells and one spacing for each cell
        // boundary passed, plus the margin.
        EXPECT_EQ(second->x(), 5 * (c.cells + 1) + 60 * c.cells) << c.width;
    }
}

TEST_F(IconViewTest, TextAtTheRightLaysOutAndIgnoresOtherPositions) {
    ZRIconView* view = viewOnPanel();
    auto* item = new ZRIconViewItem(view, "caption", icon(30, 30));
    view->setItemTextPos(ZRIconView::Right);
    // With the text on the right, the icon starts at x 0 and the caption is pushed to the item's
    // right edge.
    EXPECT_EQ(item->pixmapRect().x(), 0);
    EXPECT_EQ(item->textRect().x(), item->width() - item->textRect().width());
    EXPECT_EQ(item->width(), item->pixmapRect().width() + item->textRect().width() + 1);
    const QRect before = item->rect();
    // A position with no name is ignored, so the item's rectangle keeps its size and place.
    view->setItemTextPos(2);
    EXPECT_EQ(item->rect(), before);
}

TEST_F(IconViewTest, StripsOverlapOnTheirEdgeRow) {
    ZRIconView* view = viewOnPanel();
    view->setItemTextPos(ZRIconView::Right);
    auto* straddling = new ZRIconViewItem(view, "s", icon(30, 18));
    auto* below = new ZRIconViewItem(view, "b", icon(30, 18));
    // The icon rectangle is 18 + 2, and the strip test below depends on the item being exactly 20
    // high.
    ASSERT_EQ(straddling->height(), 20) << "the caption must not be taller than the icon";
    // At y 290 and 20 high, the item spans rows 290 to 309, across the strip boundary at 300.
    EXPECT_TRUE(straddling->move(10, 290));
    EXPECT_TRUE(below->move(100, 300));
    const auto& strips = view->strips();
    ASSERT_GE(strips.size(), 2u);
    EXPECT_EQ(strips[0]->rect, QRect(0, 0, ZRIconView::kStripLength, 300));
    // Strip 0 ends on row 299 and strip 1 starts on it, so neighbouring strips share their edge
    // row.
    EXPECT_EQ(strips[1]->rect.top(), 299);
    EXPECT_TRUE(strips[0]->items.contains(straddling));
    EXPECT_TRUE(strips[1]->items.contains(straddling));
    EXPECT_FALSE(strips[0]->items.contains(below));
    EXPECT_TRUE(strips[1]->items.contains(below));
    const QRect icon = straddling->pixmapRect(false);
    // Points above and below the boundary both find the straddling item, because it is filed in
    // both strips.
    EXPECT_EQ(view->findItem(QPoint(icon.x() + 2, 295)), straddling);
    EXPECT_EQ(view->findItem(QPoint(icon.x() + 2, 305)), straddling);
    EXPECT_EQ(view->findItem(below->pixmapRect(false).center()), below);
}

TEST_F(IconViewTest, ItemRectangleOutsideIconAndTextFindsNothing) {
    ZRIconView* view = viewOnPanel();
    auto* item = new ZRIconViewItem(view, "a rather long caption here", icon(10, 10));
    // The long caption makes the item much wider than its icon, which leaves an empty corner at
    // its top left.
    ASSERT_GT(item->width(), item->pixmapRect().width() + 4);
    // findItem hits only the icon or the caption, not the rest of the item's rectangle.
    EXPECT_EQ(view->findItem(item->pos() + QPoint(1, 1)), nullptr);
    EXPECT_TRUE(item->rect().contains(item->pos() + QPoint(1, 1)));
    EXPECT_EQ(view->findItem(item->pixmapRect(false).center()), item);
    EXPECT_EQ(view->findItem(item->textRect(false).center()), item);
}

TEST_F(IconViewTest, TopToBottomFillsColumnsAndSortRelinks) {
    ZRIconView* view = viewOnPanel(QSize(300, 140));
    for (const char* name : {"delta", "alpha", "charlie", "bravo"})
        new ZRIconViewItem(view, name, icon(30, 30));
    // Sorting relinks the firstItem / nextItem chain into ascending text order.
    view->sort(true);
    QStringList order;
    for (ZRIconViewItem* i = view->firstItem(); i; i = i->nextItem())
        order << i->text();
    EXPECT_EQ(order, (QStringList{"alpha", "bravo", "charlie", "delta"}));
    // Top to bottom, each item is placed under the one before it, and the strips become horizontal
    // bands as wide as the view.
    view->setArrangement(ZRIconView::TopToBottom);
    ZRIconViewItem* first = view->firstItem();
    ZRIconViewItem* second = first->nextItem();
    EXPECT_EQ(second->y(), first->y() + first->height() + 5);
    EXPECT_EQ(view->strips()[0]->rect, QRect(0, 0, 300, ZRIconView::kStripLength));
}

TEST_F(IconViewTest, WithoutASkinnedParentItemsShowOnBase) {
    QWidget plain;
    plain.resize(200, 150);
    auto* view = new ZRIconView(&plain);
    view->setGeometry(0, 0, 200, 150);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    auto* item = new ZRIconViewItem(view, "x", icon(40, 30, qRgba(0, 200, 0, 255)));
    // The parent is a plain QWidget, so the view has no skin to paint on and uses its Base colour
    // instead.
    EXPECT_FALSE(view->hasSkinParent());
    EXPECT_FALSE(view->drawsOnSkin());
    const QImage shot = view->viewport()->grab().toImage();
    const QPoint inside = view->contentsToViewport(item->pixmapRect(false).center());
    // The alpha is forced to full so that only the colour channels are compared.
    EXPECT_EQ(shot.pixel(inside) | 0xFF000000u, qRgb(0, 200, 0));
    // The bottom right corner lies outside every item, so it shows the Base colour.
    EXPECT_EQ(shot.pixel(195, 145) | 0xFF000000u, view->palette().color(QPalette::Base).rgb());
}

// --- items -----------------------------------------------------------------------------------

TEST_F(IconViewTest, ItemCaptionsKeysAndMoves) {
    ZRIconView* view = viewOnPanel();
    // With word wrap off, a long caption is shortened with "..." instead of wrapped.
    view->setWordWrapIconText(false);
    const QFontMetrics fm = view->fontMetrics();

    auto* fits = new ZRIconViewItem(view, "short", icon(20, 20));
    EXPECT_EQ(fits->shownText(), "short");
    auto* longer = new ZRIconViewItem(view, "a caption far too long for the item width of the view",
                                      icon(20, 20));
    EXPECT_TRUE(longer->shownText().endsWith("..."));
    EXPECT_LT(fm.horizontalAdvance(longer->shownText()), view->maxItemWidth());
    // The shortened caption is a prefix of the full text with "..." added.
    EXPECT_TRUE(QString(longer->text()).startsWith(longer->shownText().chopped(3)));

    auto* empty = new ZRIconViewItem(view, "", icon(20, 20));
    // An empty caption still reserves at least the width of an 'X'.
    EXPECT_GE(empty->textRect().width(), fm.horizontalAdvance(QLatin1Char('X')));
    EXPECT_EQ(empty->key(), "");
    empty->setText("named");
    // Until setKey is called, the key follows the text. After setKey, renaming no longer changes
    // it.
    EXPECT_EQ(empty->key(), "named");
    empty->setKey("k");
    empty->setText("renamed");
    EXPECT_EQ(empty->key(), "k");

    // Moving to the current position reports no change.
    EXPECT_FALSE(fits->move(fits->pos()));
    // A negative x is clamped to 0.
    EXPECT_TRUE(fits->move(-5, 10));
    EXPECT_EQ(fits->pos(), QPoint(0, 10));
    EXPECT_EQ(view->findItem(fits->pixmapRect(false).center()), fits);
    EXPECT_EQ(fits->picture(), nullptr);
    EXPECT_FALSE(fits->acceptDrop(nullptr));
}

TEST_F(IconViewTest, WrappedCaptionsBreakAtSpacesAndCutOnlyAWordTooWide) {
    ZRIconView* view = viewOnPanel();
    const QFontMetrics fm = view->fontMetrics();
    // A box a little narrower than the whole caption: the words go to two lines.
    view->setGridX(fm.horizontalAdvance("Happy Birthday!") - 2);
    const int box = view->maxItemWidth() - 4;
    ASSERT_LT(box, fm.horizontalAdvance("Happy Birthday!"));
    ASSERT_GT(box, fm.horizontalAdvance("Birthday!"));

    auto* words = new ZRIconViewItem(view, "Happy Birthday!", icon(20, 20));
    // The caption breaks at the space, so it is no wider than its longer word.
    EXPECT_LE(words->textRect().width(), fm.horizontalAdvance("Birthday!") + 1);
    EXPECT_GE(words->textRect().height(), 2 * fm.height() - 2);

    auto* oneWord = new ZRIconViewItem(view, "Happy_Birthday_to_everyone!", icon(20, 20));
    // One word that is too wide for the box is cut at the box width and runs onto a second line.
    EXPECT_LE(oneWord->textRect().width(), box);
    EXPECT_GE(oneWord->textRect().height(), 2 * fm.height() - 2);

    auto* fits = new ZRIconViewItem(view, "Happy", icon(20, 20));
    EXPECT_LE(fits->textRect().height(), fm.height() + 1);
}

// A file name too wide for its box breaks before its extension, not inside it ("capture0001.a"
// / "vi").
TEST_F(IconViewTest, WrappedFileNamesBreakBeforeTheirExtension) {
    ZRIconView* view = viewOnPanel();
    const QFontMetrics fm = view->fontMetrics();
    struct Case {
        const char* text;
        const char* firstLine; ///< the line before the extension, the widest
        const char* room;      ///< the box is a little narrower than this
    };
    const Case cases[] = {
        {"capture0001.avi", "capture0001", "capture0001.avi"},
        {"my.holiday.2019.mpg", "my.holiday.2019", "my.holiday.2019.mpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // maxItemWidth is gridX - 2, so this gives maxItemWidth = width of room and a text box
        // (maxItemWidth - 4) just narrower than the whole name.
        view->setGridX(fm.horizontalAdvance(QLatin1String(c.room)) + 4 - 2);
        ASSERT_GT(view->maxItemWidth() - 4, fm.horizontalAdvance(QLatin1String(c.firstLine)));
        auto* item = new ZRIconViewItem(view, QLatin1String(c.text), icon(20, 20));
        EXPECT_LE(item->textRect().width(), fm.horizontalAdvance(QLatin1String(c.firstLine)) + 1);
        EXPECT_GE(item->textRect().height(), 2 * fm.height() - 2);
        // Exactly two lines: the stem on the first line and the extension on the second.
        EXPECT_LT(item->textRect().height(), 3 * fm.height() - 2);
        // Wrapping changes only the layout, never the stored text.
        EXPECT_EQ(item->text(), QLatin1String(c.text));
    }
}

TEST_F(IconViewTest, SetPixmapCopiesAndNeverTouchesTheSharedDefault) {
    ZRIconView* view = viewOnPanel();
    const QImage before = ZRIconView::defaultImage().copy();
    // The shared default image is 32 x 32, and an item with no pixmap of its own is laid out from
    // it (34 x 34 with the 2 added).
    EXPECT_EQ(before.size(), QSize(32, 32));
    auto* item = new ZRIconViewItem(view, "x");
    EXPECT_EQ(item->pixmap(), nullptr);
    EXPECT_EQ(item->pixmapRect().size(), QSize(34, 34));
    QImage mine = icon(10, 12, qRgba(1, 2, 3, 255));
    item->setPixmap(mine);
    ASSERT_NE(item->pixmap(), nullptr);
    // Changing the caller's image afterwards must not reach the item, so setPixmap kept a copy of
    // its own.
    mine.fill(Qt::white);
    EXPECT_EQ(item->pixmap()->pixel(5, 5), qRgba(1, 2, 3, 255));
    EXPECT_EQ(item->pixmapRect().size(), QSize(12, 14));
    delete item;
    // Deleting the item must leave the shared default image as it was.
    EXPECT_EQ(ZRIconView::defaultImage(), before);
}

TEST_F(IconViewTest, RenameAcceptsOnReturnAndCancelsOnEscape) {
    ZRIconView* view = viewOnPanel();
    auto* item = new ZRIconViewItem(view, "old", icon(20, 20));
    QStringList renamed;
    QObject::connect(view, qOverload<ZRIconViewItem*, const QString&>(&ZRIconView::itemRenamed),
                     [&](ZRIconViewItem*, const QString& t) { renamed << t; });

    item->rename();
    ASSERT_NE(item->renameBox(), nullptr);
    EXPECT_EQ(item->renameBox()->objectName(), "qt_renamebox");
    // The rename box is a child of the viewport, not of the item.
    EXPECT_EQ(item->renameBox()->parentWidget(), view->viewport());
    // Escape closes the box, keeps the old text and emits no itemRenamed.
    QTest::keyClick(item->renameBox(), Qt::Key_Escape);
    EXPECT_EQ(item->renameBox(), nullptr);
    EXPECT_EQ(item->text(), "old");
    EXPECT_TRUE(renamed.isEmpty());

    item->rename();
    item->renameBox()->setPlainText("new");
    // Return commits the typed text and emits itemRenamed exactly once.
    QTest::keyClick(item->renameBox(), Qt::Key_Return);
    EXPECT_EQ(item->text(), "new");
    EXPECT_EQ(renamed, QStringList{"new"});
    QCoreApplication::processEvents();
}

TEST_F(IconViewTest, ToolTipShowsTheFullCaptionOfAShortenedItemOnly) {
    ZRIconView* view = viewOnPanel();
    view->setWordWrapIconText(false);
    auto* shortened =
        new ZRIconViewItem(view, "a caption far too long to be shown whole", icon(20, 20));
    auto* whole = new ZRIconViewItem(view, "ok", icon(20, 20));
    // Sends a tool tip help event at the caption's centre in viewport coordinates. It returns an
    // empty string when no tip is shown.
    const auto tipAt = [&](ZRIconViewItem* item) {
        QToolTip::hideText();
        const QPoint at = view->contentsToViewport(item->textRect(false).center());
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // A caption shown whole gets no tip, and a shortened one shows its full text.
    EXPECT_EQ(tipAt(whole), QString());
    EXPECT_EQ(tipAt(shortened), shortened->text());
    QToolTip::hideText();
}

} // namespace
