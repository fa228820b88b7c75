// The produce page's player side: tabs, transport, marks and the enabling of its controls.
#include "tests/output/RenderFixture.h"

#include "classes/widgets/ZRTCWidget.h"
#include "classes/widgets/ZRTabBar.h"
#include "engine/api/IZRPos.h"
#include "tests/support/FrameFractionTable.h"
#include "views/ZRSBPreview.h"

#include <QTest>

using namespace rendertest;

using PlayerTest = RenderTest;

TEST_F(PlayerTest, TabsShowTheirPagesAndSetTheTransport) {
    makeProject(50, 3);
    view->show();
    struct Case {
        int tab;
        QSBWidget* shown; ///< the one sub-page visible (null: none)
        bool slider;
        bool transport; ///< the five buttons other than play
    };
    const Case cases[] = {
        {ZRExportView::CameraTab, view->subPage(1), true, false},
        {ZRExportView::VcdTab, view->subPage(3), false, true},
        {ZRExportView::WebTab, view->subPage(2), false, true},
        {ZRExportView::DvdTab, view->subPage(4), false, true},
        {ZRExportView::DiskTab, nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        view->tabBarChanged(c.tab);
        EXPECT_EQ(view->currentTab(), c.tab);
        for (int t = 1; t <= 4; ++t)
            EXPECT_EQ(view->subPage(t)->isVisible(), view->subPage(t) == c.shown) << t;
        EXPECT_EQ(view->cameraVideoWidget()->isVisible(), c.tab == ZRExportView::CameraTab);
        EXPECT_EQ(view->slider()->isEnabled(), c.slider);
        EXPECT_TRUE(view->transportButton(ZRExportView::Play)->isEnabled());
        EXPECT_EQ(view->transportButton(ZRExportView::Rewind)->isEnabled(), c.transport);
        EXPECT_EQ(view->transportButton(ZRExportView::Loop)->isEnabled(), c.transport);
    }
    EXPECT_EQ(view->subPage(1)->objectName(), QStringLiteral("ZRExportCameraView"));
    EXPECT_EQ(view->subPage(3)->objectName(), QStringLiteral("ZRExportECIView"));

    // Without a live output the camera tab's transport does nothing; elsewhere it drives the
    // preview.
    view->tabBarChanged(ZRExportView::CameraTab);
    view->forward();
    EXPECT_EQ(view->preview()->currentPosition()->toFrames(), 0.0);
    view->loop();
    EXPECT_TRUE(view->loopOn());
    EXPECT_FALSE(view->preview()->loopEnabled());
    view->tabBarChanged(ZRExportView::DiskTab);
    view->forward();
    EXPECT_GT(view->preview()->currentPosition()->toFrames(), 0.0);

    // An empty project keeps the slider off on the first tab.
    makeProject(0, 3);
    view->show();
    view->tabBarChanged(ZRExportView::DiskTab);
    EXPECT_FALSE(view->slider()->isEnabled());
}

// Marks are fractions of the last frame; a click that would cross the other mark is ignored.
TEST_F(PlayerTest, MarksFollowTheSliderAndTheClicks) {
    makeProject(101, 3); // last frame 100, 4 s
    view->slotMarkInChanged(0.25, view->slider());
    view->slotMarkOutChanged(0.5, view->slider());
    EXPECT_EQ(view->markInPosition()->toFrames(), 25.0);
    EXPECT_EQ(view->markOutPosition()->toFrames(), 50.0);
    EXPECT_EQ(int(view->markInCode()->fields().frames), 0);
    EXPECT_EQ(int(view->markInCode()->fields().seconds), 1);

    IZRPos* at = timeline->factory()->createPos();
    at->setTotalFrames(75); // after mark-out: not a mark-in
    view->preview()->gotoPosition(at, nullptr);
    view->slotMarkInClicked();
    EXPECT_EQ(view->markInPosition()->toFrames(), 25.0);
    view->slotMarkOutClicked();
    EXPECT_EQ(view->markOutPosition()->toFrames(), 75.0);
    EXPECT_DOUBLE_EQ(view->slider()->markOut(), 0.25);
    at->setTotalFrames(10);
    view->preview()->gotoPosition(at, nullptr);
    view->slotMarkOutClicked(); // before mark-in: ignored
    EXPECT_EQ(view->markOutPosition()->toFrames(), 75.0);
    view->slotMarkInClicked();
    EXPECT_EQ(view->markInPosition()->toFrames(), 10.0);
    EXPECT_DOUBLE_EQ(view->slider()->markIn(), 0.1);
    timeline->factory()->destroyPos(at);

    // A one-frame project has no length to divide: everything sits at 0.
    makeProject(1, 3);
    view->slotMarkInChanged(0.5, view->slider());
    view->slotMarkOutChanged(0.5, view->slider());
    EXPECT_EQ(view->markInPosition()->toFrames(), 0.0);
    EXPECT_EQ(view->markOutPosition()->toFrames(), 0.0);
    view->gotoPosition(timeline->endPosition(), nullptr);
    EXPECT_EQ(view->slider()->position(), 0.0);
}

// The marks and the knob name whole frames of the project: step k of its last frame is frame k,
// at 29.97 (where a frame's time is not a whole millisecond) as at 25, and the End of the whole
// project names its last frame as the engine spells it (00:00:50.01 for frame 1500 at 29.97).
TEST_F(PlayerTest, EveryStepOfTheMarksAndTheKnobIsAFrame) {
    for (const framefractions::Range& range : framefractions::kRanges) {
        SCOPED_TRACE(framefractions::nameOf(range));
        const bool pal = range.rate == 25.0;
        makeProject(range.frames, pal ? 1 : 2, range.rate, 720, pal ? 576 : 480);
        ZRTCWidget::Fields end = view->markOutCode()->fields();
        ZRPos last(0, 0, 0, 0, range.rate);
        zrSetFrame(&last, range.frames - 1, range.rate);
        EXPECT_EQ(QString::asprintf("%.2i:%.2i:%.2i.%.2i", end.hours, end.minutes, end.seconds,
                                    end.frames)
                      .toStdString(),
                  std::string(last.toText()));
        EXPECT_EQ(zrFrameOf(view->markOutPosition()), range.frames - 1);

        framefractions::expectEveryStep(range, [&](double fraction) {
            view->slotMarkInChanged(fraction, view->slider());
            return zrFrameOf(view->markInPosition());
        });
        framefractions::expectEveryStep(range, [&](double fraction) {
            // The mark-out is counted back from the end.
            view->slotMarkOutChanged(1.0 - fraction, view->slider());
            return zrFrameOf(view->markOutPosition());
        });
        framefractions::expectEveryStep(range, [&](double fraction) {
            view->gotoPosition(fraction, view->slider());
            return zrFrameOf(view->preview()->currentPosition());
        });
        if (HasFatalFailure()) return;
        // A mark set by a click comes back as the same frame through the slider's handle.
        view->slotMarkInChanged(0.0, view->slider());
        IZRPos* at = timeline->factory()->createPos();
        zrSetFrame(at, range.frames - 2, range.rate);
        view->preview()->gotoPosition(at, nullptr);
        view->slotMarkOutClicked();
        view->slotMarkOutChanged(view->slider()->markOut(), view->slider());
        EXPECT_EQ(zrFrameOf(view->markOutPosition()), range.frames - 2);
        timeline->factory()->destroyPos(at);
    }
}

TEST_F(PlayerTest, ControlsGoOffTogetherAndSaveFollowsTheProfile) {
    makeProject(10, 3);
    view->setControlsEnabled(false);
    for (ZRComboBox* box : {view->profileBox(), view->widthBox(), view->channelsBox()})
        EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(view->maxBitrateBox()->isEnabled());
    EXPECT_FALSE(view->tabBar()->isEnabled());
    EXPECT_FALSE(view->markOutButton()->isEnabled());
    EXPECT_FALSE(view->transportButton(ZRExportView::FrameBack)->isEnabled());
    EXPECT_TRUE(view->transportButton(ZRExportView::Play)->isEnabled());
    view->setControlsEnabled(true);
    EXPECT_TRUE(view->profileBox()->isEnabled());
    EXPECT_FALSE(view->saveButton()->isEnabled()); // a built-in profile
    EXPECT_TRUE(view->tabBar()->isEnabled());
}

// The camera page's play request works as a click on the play toggle: the preview plays with
// the other controls off, and its stop gives them back.
TEST_F(PlayerTest, PlaybackButtonRequestsToggleThePlayButton) {
    makeProject(25, 3);
    view->show();
    view->slotEnablePlaybackButton();
    EXPECT_TRUE(view->transportButton(ZRExportView::Play)->isChecked());
    EXPECT_FALSE(view->renderButton()->isEnabled());
    EXPECT_FALSE(view->slider()->isEnabled());
    EXPECT_FALSE(view->transportButton(ZRExportView::Rewind)->isEnabled());
    view->slotDisablePlaybackButton();
    EXPECT_FALSE(view->transportButton(ZRExportView::Play)->isChecked());
    view->stateChanged();
    if (view->preview()->playState() == ZRSBPreview::Stopped) {
        EXPECT_TRUE(view->renderButton()->isEnabled());
        EXPECT_TRUE(view->transportButton(ZRExportView::Rewind)->isEnabled());
    }
}

// The transport and Render say what they can do: greyed while the project is empty (a click on
// them does nothing), usable once it has a clip, back after every play however it ended.
TEST_F(PlayerTest, AnEmptyProjectGreysTheTransportAndRenderUntilItHasAClip) {
    makeProject(0, 3);
    view->show();
    ZRPushButton* play = view->transportButton(ZRExportView::Play);
    const auto lit = [&] {
        int n = view->renderButton()->isEnabled() ? 1 : 0;
        for (int i = 0; i < ZRExportView::TransportCount; ++i)
            n += view->transportButton(i)->isEnabled() ? 1 : 0;
        return n;
    };
    const int all = ZRExportView::TransportCount + 1;
    services.file = path("empty.mpg");
    for (int tab : {ZRExportView::DiskTab, ZRExportView::WebTab, ZRExportView::VcdTab,
                    ZRExportView::DvdTab}) {
        SCOPED_TRACE(tab);
        view->tabBarChanged(tab);
        EXPECT_EQ(lit(), 0);
        QTest::mouseClick(play, Qt::LeftButton);
        QTest::mouseClick(view->renderButton(), Qt::LeftButton);
        EXPECT_FALSE(play->isChecked());
        EXPECT_EQ(services.fileAsked, 0);
    }
    view->tabBarChanged(ZRExportView::DiskTab);
    EXPECT_FALSE(view->slider()->isEnabled());
    // The toggle switched on from elsewhere starts nothing: it goes out again.
    view->slotEnablePlaybackButton();
    EXPECT_FALSE(play->isChecked());
    EXPECT_EQ(lit(), 0);

    // A clip added while the page was away (on the editing page): it comes back usable.
    view->hide();
    IZRObject* colour = timeline->createObject("Solid Color", "RGB(20,120,220)", nullptr, nullptr);
    const ZRPos length(0, 0, 0, 50, 25.0);
    colour->duration()->assign(&length);
    colour->markOut()->assign(&length);
    ZRPos start(0, 0, 0, 0, 25.0);
    timeline->insertObject(1, &start, colour);
    view->show();
    EXPECT_EQ(lit(), all);
    EXPECT_TRUE(view->slider()->isEnabled());

    // Play, then Play again: whether the preview could play or not, everything is lit again
    // with Play out.
    QTest::mouseClick(play, Qt::LeftButton);
    if (view->preview()->playState() != ZRSBPreview::Stopped) {
        EXPECT_TRUE(play->isChecked());
        EXPECT_EQ(lit(), 1);
        QTest::mouseClick(play, Qt::LeftButton);
    }
    EXPECT_EQ(view->preview()->playState(), ZRSBPreview::Stopped);
    EXPECT_FALSE(play->isChecked());
    EXPECT_EQ(lit(), all);
    EXPECT_TRUE(view->slider()->isEnabled());
}
