#include "tests/browser/TitlesFixture.h"

#include "browser/ZRTextPreview.h"
#include "classes/widgets/ZRPushButton.h"
#include "editor/ZRScopedPos.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"
#include "tests/support/InkContrast.h"
#include "views/ZRSBPreview.h"

#include <QAbstractButton>
#include <QTextEdit>

namespace {

using titlestest::TitlesTest;

class TitlePreviewTest : public TitlesTest {
protected:
    QAbstractButton* button(ZRBrowserTitlesView::Control c) {
        return static_cast<QAbstractButton*>(page->control(c));
    }
    void setFrames(IZRObject* object, int frames) {
        ZRScopedPos markOut(timeline->factory());
        markOut->setFrames(frames);
        timeline->setObjectMarkOut(object, markOut);
    }
};

TEST_F(TitlePreviewTest, SafeAreaIsEightyPercentAndThree) {
    EXPECT_EQ(ZRTextPreview::safeAreaFor(QSize(320, 240)), QRect(30, 22, 259, 195));
    EXPECT_EQ(ZRTextPreview::safeAreaFor(QSize(0, 0)), QRect(-2, -2, 3, 3));
}

TEST_F(TitlePreviewTest, StillPreviewShowsTheTitleUnfadedWithItsSafeArea) {
    makePage();
    tabBar->setCurrentTab(1);
    ZRTextPreview* preview = page->textPreview();
    ASSERT_TRUE(preview->isVisible());
    IZRObject* title = page->editedObject();
    settingsOf(title)->setIntSetting("Overlay Fade In", 1);
    settingsOf(title)->setIntSetting("Overlay Fade Time", 3000);
    page->generatePreview(QRegion(preview->rect()));
    EXPECT_EQ(intOf(title, "Overlay Fade In"), 1);
    EXPECT_GE(titlestest::inkRows(page->previewImage()).first, 0);
    EXPECT_EQ(preview->safeArea(), ZRTextPreview::safeAreaFor(preview->size()));
    EXPECT_EQ(preview->frame(), page->previewImage());
    const QImage shot = preview->grab().toImage();
    const QRect safe = preview->safeArea();
    // The dashed outline changes pixels along the safe area's edge.
    int changed = 0;
    for (int x = safe.left(); x < safe.right(); ++x)
        changed += shot.pixel(x, safe.top()) != shot.pixel(x, safe.top() + 1);
    EXPECT_GT(changed, safe.width() / 4);

    // Playing renders the fades as set: frame 0 of a fade-in shows nothing.
    page->previewClicked();
    ASSERT_TRUE(page->isPreviewRunning());
    EXPECT_EQ(static_cast<ZRPushButton*>(button(ZRBrowserTitlesView::PreviewButton))->text(),
              "Stop Preview");
    page->generatePreview(QRegion(preview->rect()));
    EXPECT_EQ(titlestest::inkRows(page->previewImage()).first, -1);
    EXPECT_TRUE(preview->safeArea().isNull());
    page->previewClicked();
    EXPECT_FALSE(page->isPreviewRunning());
    EXPECT_EQ(button(ZRBrowserTitlesView::PreviewButton)->text(), "Preview");
}

TEST_F(TitlePreviewTest, EndToggleShowsTheLastFrameAndOneFrameStopsAtOnce) {
    makePage();
    tabBar->setCurrentTab(1);
    IZRObject* title = page->editedObject();
    button(ZRBrowserTitlesView::ScrollToggle)->setChecked(true);
    button(ZRBrowserTitlesView::EndToggle)->setChecked(true);
    page->generatePreview(QRegion(page->textPreview()->rect()));
    EXPECT_EQ(page->previewPosition()->toFrames(), title->duration()->toFrames() - 1);
    button(ZRBrowserTitlesView::StartToggle)->setChecked(true);
    page->generatePreview(QRegion(page->textPreview()->rect()));
    EXPECT_EQ(page->previewPosition()->toFrames(), 0);

    setFrames(title, 1);
    page->previewClicked();
    page->preview();
    EXPECT_FALSE(page->isPreviewRunning());
    EXPECT_EQ(page->previewPosition()->toFrames(), 0);

    setFrames(title, 3);
    page->previewClicked();
    page->preview();
    EXPECT_TRUE(page->isPreviewRunning());
    EXPECT_EQ(page->previewPosition()->toFrames(), 1);
    page->preview();
    page->preview();
    EXPECT_FALSE(page->isPreviewRunning());
}

// A scroll that ends wholly off screen, above or below, shows nothing at its end, whatever size
// the title's text is set in.
TEST_F(TitlePreviewTest, AScrollEndingOffScreenLeavesNoGlyphRows) {
    makePage();
    tabBar->setCurrentTab(1);
    IZRObject* title = page->editedObject();
    page->findChild<QTextEdit*>(QStringLiteral("title text"))
        ->setPlainText(QStringLiteral("Happy Birthday!\nfrom all of us"));
    button(ZRBrowserTitlesView::ScrollToggle)->setChecked(true);
    for (const char* size : {"20", "40", "72"}) {
        page->fontSizeChanged(QString::fromLatin1(size));
        for (int end : {0, 2}) { // off screen at the top, at the bottom
            SCOPED_TRACE(testing::Message() << size << " " << end);
            settingsOf(title)->setIntSetting("Text EndX Pos", 4);
            settingsOf(title)->setIntSetting("Text EndY Pos", end);
            button(ZRBrowserTitlesView::EndToggle)->setChecked(true);
            page->generatePreview(QRegion(page->textPreview()->rect()));
            EXPECT_EQ(titlestest::inkRows(page->previewImage()).first, -1);
        }
    }
}

TEST_F(TitlePreviewTest, PreviewInkScalesWithTheFrameHeight) {
    makePage();
    tabBar->setCurrentTab(1);
    IZRObject* title = page->editedObject();
    const int previewHeight = page->textPreview()->height();
    page->generatePreview(QRegion(page->textPreview()->rect()));
    const auto [top, bottom] = titlestest::inkRows(page->previewImage());
    ASSERT_GE(top, 0);
    double ratio = 0.0;
    ASSERT_TRUE(settingsOf(title)->getDoubleSetting("Text Size Ratio", &ratio));
    EXPECT_EQ(ratio, 1.0);

    IZRImage* full = timeline->factory()->createImage(720, 576, 0);
    ZRScopedPos start(timeline->factory());
    title->renderVideo(start, full);
    const auto [fullTop, fullBottom] = titlestest::inkRows(full);
    timeline->factory()->destroyImage(full);
    ASSERT_GE(fullTop, 0);
    const double expected = (fullBottom - fullTop + 1) * double(previewHeight) / 576.0;
    EXPECT_NEAR(bottom - top + 1, expected, 2.0)
        << "preview " << previewHeight << " lines, full-frame ink " << fullBottom - fullTop + 1;
}

// The title preview stands over the player whole, a clip's frame in it or not, and the default
// black title reads on its ground; a light title gets the dark ground.
TEST_F(TitlePreviewTest, TheTitleCoversTheClipAndReadsOnItsGround) {
    ZRSBPreviewFrame* frame = makePreviewFrame();
    IZRObject* clip =
        timeline->factory()->createObject("Solid Color", "RGB(255,0,0)", nullptr, nullptr);
    setFrames(clip, 100);
    ZRScopedPos start(timeline->factory());
    ASSERT_TRUE(timeline->insertObject(1, start, clip));
    frame->setTimeline(timeline);
    frame->gotoPosition(start, nullptr);
    ZRSBPreview* player = frame->preview();
    const auto redIn = [&](const QRect& area) {
        const QImage shot = frameHost->grab().toImage();
        int red = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                red += shot.pixel(x, y) == qRgb(255, 0, 0);
        return red;
    };
    const QRect picture = player->geometry().translated(frame->pos());
    ASSERT_TRUE(QTest::qWaitFor([&] { return redIn(picture) > picture.width() * 4; }, 10000))
        << "the player shows the clip";

    makePage();
    tabBar->setCurrentTab(1);
    ZRTextPreview* preview = page->textPreview();
    ASSERT_TRUE(preview->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview->geometry().contains(player->geometry()));
    EXPECT_EQ(redIn(picture), 0) << "clip pixels round the title";

    const QRect inside = preview->safeArea().adjusted(2, 2, -2, -2);
    const double black = inkcontrast::ofInk(preview->grab().toImage(), inside);
    EXPECT_GE(black, 4.5) << "black title";
    settingsOf(page->editedObject())
        ->setUnicodeStringSetting(
            "Text Text(U)",
            u"<!Font=Times New Roman!><!Size=40!><!Color=R:255,G:255,B:255!>New Title");
    page->adjustGUIToObject(page->editedObject());
    page->generatePreview(QRegion(preview->rect()));
    const double white = inkcontrast::ofInk(preview->grab().toImage(), inside);
    EXPECT_GE(white, 4.5) << "white title";
    EXPECT_NE(preview->ground(), QColor());
    tabBar->setCurrentTab(0);
}

TEST_F(TitlePreviewTest, GroundIsTheOneTheInkReadsOn) {
    const QColor light(0xE8, 0xE9, 0xEB), dark(0x2A, 0x2C, 0x30);
    EXPECT_EQ(ZRTextPreview::groundFor(Qt::black, light, dark), light);
    EXPECT_EQ(ZRTextPreview::groundFor(Qt::white, light, dark), dark);
    EXPECT_EQ(ZRTextPreview::groundFor(QColor(255, 255, 0), light, dark), dark);
    EXPECT_EQ(ZRTextPreview::groundFor(QColor(0, 0, 160), light, dark), light);
    EXPECT_EQ(ZRTextPreview::groundFor(Qt::white, light, QColor()), light);
    EXPECT_EQ(ZRTextPreview::groundFor(Qt::black, QColor(), dark), dark);
}

} // namespace
