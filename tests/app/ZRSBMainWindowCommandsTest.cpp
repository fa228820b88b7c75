#include "tests/app/MainWindowFixture.h"
#include "tests/support/FullDisk.h"

#include "browser/ZRBrowserIconView.h"
#include "browser/ZRBrowserIconViewItem.h"
#include "browser/ZRBrowserTitlesBrowser.h"
#include "browser/ZRBrowserTitlesView.h"
#include "browser/ZRSBBrowser.h"
#include "browser/ZRTitleIconItem.h"
#include "capture/ZRImportView.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRTCWidget.h"
#include "classes/widgets/ZRTabBar.h"
#include "editor/ZRChainLinks.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRUserData.h"
#include "engine/api/IZRImage.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRPos.h"
#include "output/ZRExportECIView.h"
#include "output/ZRExportView.h"
#include "platform/cdwriter/ZRVcdWriter.h"
#include "platform/playback/ZRNullOutput.h"
#include "platform/playback/ZRPlaybackClock.h"
#include "platform/playback/ZRPreviewOutput.h"
#include "platform/system/SystemPaths.h"
#include "views/ZRAudioTrack.h"
#include "views/ZRSBPSlider.h"
#include "views/ZRSBPreview.h"
#include "views/ZRSBPreviewFrame.h"
#include "views/ZRStoryboard.h"
#include "views/ZRTimelineView.h"
#include "views/ZRTransportButtons.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>
#include <thread>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class MainWindowCommands : public MainWindowTest {
protected:
    /// A window with a two-clip project that has unsaved changes.
    void makeEditedProject() {
        makeWindow();
        addClips({25, 25});
        ASSERT_TRUE(appState().modified);
    }

    /// Asks the window to close as the window system does; true when it agreed.
    bool closeWindow() {
        QCloseEvent close;
        QCoreApplication::sendEvent(window.get(), &close);
        return close.isAccepted();
    }

    QTemporaryDir dir;
};

// The name a save writes is the name typed, ".zrs" added when it does not end so; a file of
// that name is asked about first (the question names it), by Save through the dialog and by
// Save As alike. Another project whose name is a part of the one typed is never touched.
TEST_F(MainWindowCommands, SaveNames) {
    struct Case {
        const char* chosen;
        const char* written;
        bool exists;
        bool overwrite;
    } cases[] = {
        {"trip.2019.zrs", "trip.2019.zrs", false, false},
        {"trip.v2", "trip.v2.zrs", false, false},
        {"film", "film.zrs", false, false},
        {"Film.ZRS", "Film.ZRS.zrs", false, false},
        {"trip.2019.zrs", "trip.2019.zrs", true, false},
        {"trip.2019.zrs", "trip.2019.zrs", true, true},
        {"trip.v2", "trip.v2.zrs", true, true},
    };
    for (bool saveAs : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(saveAs ? "Save As " : "Save ") + c.chosen +
                         (c.exists ? " over an existing file" : ""));
            QTemporaryDir folder;
            const QString written = folder.filePath(QLatin1String(c.written));
            // Another project beside it, named as the typed name up to its first dot.
            const QString other = folder.filePath(QStringLiteral("trip.zrs"));
            writeFile(other, "other");
            if (c.exists) writeFile(written, "old");
            makeEditedProject();
            services.fileAnswers = {folder.filePath(QLatin1String(c.chosen))};
            services.overwrite = c.overwrite;
            services.overwritePrompts = 0;
            services.overwriteTexts.clear();
            bool saved = true;
            if (saveAs)
                window->slotSaveProjectAs();
            else
                saved = window->slotSaveProject();
            const bool expectWritten = !c.exists || c.overwrite;
            EXPECT_EQ(services.overwritePrompts, c.exists ? 1 : 0);
            if (c.exists) {
                EXPECT_TRUE(services.overwriteTexts.value(0).startsWith(
                    QDir::toNativeSeparators(QFileInfo(written).absoluteFilePath()) +
                    QLatin1Char('\n')))
                    << services.overwriteTexts.value(0).toStdString();
            }
            EXPECT_EQ(contents(written) != "old", expectWritten);
            EXPECT_TRUE(QFileInfo::exists(written));
            EXPECT_EQ(contents(other), "other");
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
            if (!saveAs) {
                EXPECT_EQ(saved, expectWritten);
            }
            if (expectWritten) {
                EXPECT_EQ(window->projectName(), QFileInfo(written).absoluteFilePath());
                EXPECT_TRUE(window->windowTitle().endsWith(
                    QLatin1Char('[') + QFileInfo(written).absoluteFilePath() + QLatin1Char(']')));
                // Both name the project after the file written; Save leaves it saved, Save As
                // leaves Save enabled.
                EXPECT_TRUE(window->isTitled());
                EXPECT_EQ(window->isMenuItemEnabled(ZRSBMainWindow::SaveItem), saveAs);
            } else {
                EXPECT_FALSE(window->isTitled());
                EXPECT_TRUE(appState().modified);
            }
            window.reset();
            appState().setSettings(nullptr, nullptr);
            appState().modified = false;
        }
    }
}

// A project opened from the menu or named at start is saved to the file it came from, by Save
// and by the close prompt's Save alike, whatever dots its name holds; the project beside it
// whose name is that name up to its first dot keeps every byte.
TEST_F(MainWindowCommands, SaveWritesTheFileThatWasOpened) {
    makeEditedProject();
    const QString opened = dir.filePath(QStringLiteral("trip.2019.zrs"));
    const QString other = dir.filePath(QStringLiteral("trip.zrs"));
    services.fileAnswers = {opened};
    ASSERT_TRUE(window->slotSaveProject());
    writeFile(other, "another project");
    enum class How { Save, ClosePrompt };
    for (const bool atStart : {false, true}) {
        for (const How how : {How::Save, How::ClosePrompt}) {
            SCOPED_TRACE(std::string(atStart ? "at start" : "from the menu") +
                         (how == How::Save ? ", Save" : ", the close prompt's Save"));
            window.reset();
            appState().modified = false;
            makeWindow();
            openProjectFile(opened, atStart);
            ASSERT_TRUE(window->isTitled());
            addClips({10});
            const QByteArray before = contents(opened);
            const int dialogs = services.fileDialogs;
            if (how == How::Save) {
                EXPECT_TRUE(window->slotSaveProject());
            } else {
                services.saveAnswer = ZRWindowServices::SaveAnswer::Save;
                EXPECT_TRUE(closeWindow());
            }
            EXPECT_EQ(services.fileDialogs, dialogs);
            EXPECT_NE(contents(opened), before);
            EXPECT_EQ(contents(other), "another project");
            EXPECT_TRUE(window->windowTitle().endsWith(
                QLatin1Char('[') + QFileInfo(opened).absoluteFilePath() + QLatin1Char(']')));
        }
    }
}

TEST_F(MainWindowCommands, SaveOnATitledProjectAsksNothing) {
    makeEditedProject();
    const QString path = dir.filePath(QStringLiteral("p.zrs"));
    services.fileAnswers = {path};
    ASSERT_TRUE(window->slotSaveProject());
    EXPECT_EQ(entry(settingsfile::kSaveProjectFolder), QDir::toNativeSeparators(path));
    window->editor()->setClipMarkOut(window->editor()->firstObject(), pos(10));
    EXPECT_TRUE(window->isMenuItemEnabled(ZRSBMainWindow::SaveItem));
    const QByteArray before = contents(path);
    EXPECT_TRUE(window->slotSaveProject());
    EXPECT_EQ(services.fileDialogs, 1);
    EXPECT_NE(contents(path), before);
    EXPECT_FALSE(window->isMenuItemEnabled(ZRSBMainWindow::SaveItem));
    EXPECT_FALSE(appState().modified);
}

// A save that fails changes nothing and says so; the close prompt still comes, and its Save
// answer, failing again, keeps the window open.
TEST_F(MainWindowCommands, AFailedSaveKeepsTheChanges) {
    makeEditedProject();
    const QString path = dir.filePath(QStringLiteral("missing/x.zrs"));
    services.fileAnswers = {path};
    EXPECT_FALSE(window->slotSaveProject());
    EXPECT_EQ(services.warnings.size(), 1);
    EXPECT_FALSE(window->isTitled());
    EXPECT_TRUE(appState().modified);
    EXPECT_TRUE(window->isMenuItemEnabled(ZRSBMainWindow::SaveItem));

    services.saveAnswer = ZRWindowServices::SaveAnswer::Save;
    services.fileAnswers = {path};
    EXPECT_FALSE(closeWindow());
    EXPECT_EQ(services.savePrompts, 1);
    EXPECT_EQ(services.warnings.size(), 2);
}

// An edit after a save brings the close prompt back; Cancel keeps everything as it was.
TEST_F(MainWindowCommands, TheClosePromptAfterAnEdit) {
    makeEditedProject();
    services.fileAnswers = {dir.filePath(QStringLiteral("p.zrs"))};
    ASSERT_TRUE(window->slotSaveProject());
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(services.savePrompts, 0);

    window->editor()->setClipMarkOut(window->editor()->firstObject(), pos(12));
    const QString caption = window->windowTitle();
    services.saveAnswer = ZRWindowServices::SaveAnswer::Cancel;
    EXPECT_FALSE(closeWindow());
    EXPECT_EQ(services.savePrompts, 1);
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(window->editor()->objectCount(), 2);

    services.saveAnswer = ZRWindowServices::SaveAnswer::DontSave;
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(engineInt("Enable Background Rendering"), 0);
}

// Muting AUDIO1 or turning its level after a save changes the project as an edit does: closing
// the window asks, and its Save writes what the header shows.
TEST_F(MainWindowCommands, ATracksSoundChangedAfterASaveIsAskedAboutOnClosing) {
    for (const bool knob : {false, true}) {
        SCOPED_TRACE(knob ? "the level knob" : "the speaker");
        makeEditedProject();
        showWindow();
        const QString file =
            dir.filePath(knob ? QStringLiteral("level.zrs") : QStringLiteral("mute.zrs"));
        services.fileAnswers = {file};
        ASSERT_TRUE(window->slotSaveProject());
        ASSERT_FALSE(appState().modified);
        window->storyboard()->modeGroup()->button(1)->click();
        ZRTimelineView* view = window->timelineView();
        ASSERT_TRUE(view->isVisible());
        auto* audio1 = static_cast<ZRAudioTrack*>(view->trackAt(view->indexOfTrackId(1002)));
        ASSERT_NE(audio1, nullptr);
        const auto mouse = [view](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, view->mapToGlobal(at),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(view, &event);
        };
        const auto click = [&](QPoint at) {
            mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        };
        if (knob) {
            click(audio1->switchArea().center());
            ASSERT_TRUE(audio1->isOpen());
            const QPoint from = audio1->knobArea().center();
            const QPoint to = from - QPoint(8, 0);
            mouse(QEvent::MouseMove, from, Qt::NoButton); // a hand comes over the knob first
            mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
            mouse(QEvent::MouseMove, to, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
            ASSERT_LT(audio1->level(), 0.0);
        } else {
            click(audio1->speakerArea().center());
            ASSERT_TRUE(audio1->isMuted());
        }
        EXPECT_TRUE(appState().modified);
        services.savePrompts = 0;
        services.saveAnswer = ZRWindowServices::SaveAnswer::Save;
        EXPECT_TRUE(closeWindow());
        EXPECT_EQ(services.savePrompts, 1);
        const QByteArray written = contents(file);
        if (knob) {
            for (const char* track : {"1", "3"})
                EXPECT_TRUE(written.contains(QByteArray("zrSetSetting( \"Track Audio Level\", ") +
                                             track + ", -"))
                    << written.constData();
        } else {
            for (const char* track : {"1", "3"})
                EXPECT_TRUE(written.contains(QByteArray("zrSetSetting( \"Mute Track\", ") + track +
                                             ", 1 );"))
                    << written.constData();
        }
        window.reset();
    }
}

// The sound tracks' headers show the mute and the level of the project open, whichever way it
// came (named at start, opened from the menu), and a new or refused project's, which start over.
TEST_F(MainWindowCommands, TheSoundTracksShowTheProjectsMuteAndLevel) {
    const QString loud = dir.filePath(QStringLiteral("loud.zrs"));
    const QString refused = dir.filePath(QStringLiteral("refused.zrs"));
    writeFile(loud, "zrSetSetting( \"Mute Track\", 1, 1 );\n"
                    "zrSetSetting( \"Mute Track\", 3, 1 );\n"
                    "zrSetSetting( \"Track Audio Level\", 10, -0.5 );\n"
                    "integer a = zrObjectFactory( \"Solid Color\", \"RGB(1,2,3)\", \"\", \"\" );\n"
                    "zrSetObjectMarkOut( a, \"00:00:01.00\" );\n"
                    "zrInsertObject( a, 1, \"00:00:00.00\" );\n");
    writeFile(refused, "this is no project (\n");
    const auto expectHeaders = [this](bool muted, double level) {
        ZRTimelineView* view = window->timelineView();
        auto* audio1 = static_cast<ZRAudioTrack*>(view->trackAt(view->indexOfTrackId(1002)));
        auto* audio2 = static_cast<ZRAudioTrack*>(view->trackAt(view->indexOfTrackId(2)));
        ASSERT_TRUE(audio1 && audio2);
        EXPECT_EQ(audio1->isMuted(), muted);
        EXPECT_EQ(audio2->level(), level);
    };
    makeWindow();
    services.saveAnswer = ZRWindowServices::SaveAnswer::DontSave;
    window->setStartupProject(loud);
    window->show();
    ASSERT_EQ(window->editor()->objectCount(), 1);
    expectHeaders(true, -0.5);
    window->slotNewProject();
    expectHeaders(false, 0.0);
    services.fileAnswers = {loud};
    window->slotOpenProject();
    expectHeaders(true, -0.5);
    services.fileAnswers = {refused};
    window->slotOpenProject();
    ASSERT_FALSE(window->isTitled());
    expectHeaders(false, 0.0);
}

// With every clip deleted, an object left on another track (a title, music) is still worth the
// question, on closing and before New alike.
TEST_F(MainWindowCommands, ThePromptCountsObjectsOnEveryTrack) {
    const struct {
        const char* what;
        int track;
        bool video;
    } cases[] = {{"title", chainlinks::kTitleTrack, true},
                 {"free video", chainlinks::kTitleTrack + 5, true}};
    for (const auto& c : cases) {
        makeEditedProject();
        window->editor()->selectAll();
        window->editor()->deleteSelected(false);
        ASSERT_EQ(window->editor()->objectCount(), 0) << c.what;
        IZRObject* kept = factory()->createObject("Solid Color", "RGB(1,2,3)", nullptr, nullptr);
        ASSERT_NE(kept, nullptr) << c.what;
        timeline->setObjectMarkOut(kept, pos(25));
        ASSERT_TRUE(timeline->insertObject(c.track, pos(0), kept)) << c.what;
        ASSERT_EQ(timeline->track(c.track, c.video)->count(), 1u) << c.what;
        appState().setModified(true);

        services.savePrompts = 0;
        services.saveAnswer = ZRWindowServices::SaveAnswer::Cancel;
        EXPECT_FALSE(closeWindow()) << c.what;
        window->slotNewProject();
        EXPECT_EQ(services.savePrompts, 2) << c.what;
        EXPECT_EQ(timeline->track(c.track, c.video)->count(), 1u) << c.what;

        timeline->removeObject(kept);
        factory()->destroyObject(kept);
        EXPECT_TRUE(closeWindow()) << c.what << ": an empty project asks nothing";
        EXPECT_EQ(services.savePrompts, 2) << c.what;
        window.reset();
    }
}

// A project saved with Save As and changed since: the close prompt's Cancel keeps the window;
// New asks again, its Save writes the file Save As named, whole and without another dialog, and
// New goes on to the profile dialog and starts the new project.
TEST_F(MainWindowCommands, NewAfterSavingFromItsQuestionGoesOnToTheProfileDialog) {
    makeEditedProject();
    showWindow();
    const QString first = dir.filePath(QStringLiteral("proj.zrs"));
    services.fileAnswers = {first};
    window->slotSaveProjectAs();
    ASSERT_TRUE(QFileInfo::exists(first));
    window->editor()->setClipMarkOut(window->editor()->firstObject(), pos(12));

    services.saveAnswer = ZRWindowServices::SaveAnswer::Cancel;
    EXPECT_FALSE(closeWindow());
    EXPECT_EQ(services.savePrompts, 1);

    services.saveAnswer = ZRWindowServices::SaveAnswer::Save;
    const int dialogs = services.fileDialogs;
    window->slotNewProject();
    EXPECT_EQ(services.savePrompts, 2);
    EXPECT_EQ(services.fileDialogs, dialogs);
    const QByteArray written = contents(first);
    EXPECT_EQ(written.count("zrInsertObject"), 2) << written.constData();
    EXPECT_EQ(services.profileDialogs, 1);
    EXPECT_EQ(window->editor()->objectCount(), 0);
    EXPECT_FALSE(window->isTitled());
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("[Untitled]")));
    EXPECT_FALSE(appState().modified);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
}

// An empty project has nothing to play: its transport is greyed, a click on Play lights
// nothing, and the player and the slider read the start, where they had shown a place in the
// project before: after a failed load, a New and the deletion of the last clip.
TEST_F(MainWindowCommands, AnEmptyProjectGreysTheTransportAndReadsItsStart) {
    makeEditedProject();
    showWindow();
    const QString bad = dir.filePath(QStringLiteral("bad.zrs"));
    writeFile(bad, "this is { not a project");
    const auto atStart = [&] {
        const ZRTCWidget::Fields f = window->previewFrame()->timecodeWidget()->fields();
        return f.hours == 0 && f.minutes == 0 && f.seconds == 0 && f.frames == 0 &&
               window->positionSlider()->position() == 0.0;
    };
    const auto enabledButtons = [&] {
        int enabled = 0;
        for (int i = 0; i < ZRTransportButtons::ButtonCount; ++i)
            enabled += window->transportButton(i)->isEnabled() ? 1 : 0;
        return enabled;
    };
    ZRPushButton* play = window->transportButton(ZRTransportButtons::Play);
    const char* const emptiedBy[] = {"a failed load", "New", "deleting the last clip"};
    for (const char* how : emptiedBy) {
        SCOPED_TRACE(how);
        IZRPos* middle = pos(30);
        window->gotoPosition(middle, nullptr);
        factory()->destroyPos(middle);
        ASSERT_EQ(enabledButtons(), int(ZRTransportButtons::ButtonCount));
        ASSERT_FALSE(atStart());
        appState().modified = false;
        if (how == emptiedBy[0]) {
            services.fileAnswers = {bad};
            window->slotOpenProject();
        } else if (how == emptiedBy[1]) {
            window->slotNewProject();
        } else {
            ZRStoryboard* storyboard = window->storyboard();
            window->slotViewModeChanged(0);
            storyboard->setFocus();
            QTest::keyClick(storyboard, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(storyboard, Qt::Key_Delete);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(window->editor()->objectCount(), 0);
        EXPECT_EQ(enabledButtons(), 0);
        EXPECT_TRUE(atStart());
        QTest::mouseClick(play, Qt::LeftButton);
        EXPECT_FALSE(play->isChecked());
        addClips({25, 25});
        EXPECT_EQ(enabledButtons(), int(ZRTransportButtons::ButtonCount));
    }
}

// The produce page's transport and Render follow the project as the editing page's transport
// does: greyed on the first start's empty project (Play pressed there lights nothing and greys
// nothing for good), usable once a clip was added on EDIT, greyed again by New on the page.
TEST_F(MainWindowCommands, TheProducePagesTransportAndRenderFollowTheProject) {
    makeWindow();
    showWindow();
    ZRExportView* page = window->producePage();
    ZRPushButton* play = page->transportButton(ZRExportView::Play);
    const auto lit = [&] {
        int n = page->renderButton()->isEnabled() ? 1 : 0;
        for (int i = 0; i < ZRExportView::TransportCount; ++i)
            n += page->transportButton(i)->isEnabled() ? 1 : 0;
        return n;
    };
    const int all = ZRExportView::TransportCount + 1;
    QTest::mouseClick(window->modeButton(2), Qt::LeftButton);
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(lit(), 0);
    for (int press = 0; press < 2; ++press)
        QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(play->isChecked());

    QTest::mouseClick(window->modeButton(1), Qt::LeftButton);
    addClips({82});
    QTest::mouseClick(window->modeButton(2), Qt::LeftButton);
    EXPECT_EQ(lit(), all);
    EXPECT_TRUE(page->slider()->isEnabled());

    // Emptied on the page by a failed load, then by New after a clip came back.
    const QString bad = dir.filePath(QStringLiteral("bad.zrs"));
    writeFile(bad, "this is { not a project");
    for (bool load : {true, false}) {
        SCOPED_TRACE(load ? "a failed load" : "New");
        appState().modified = false;
        if (load) {
            services.fileAnswers = {bad};
            window->slotOpenProject();
        } else {
            window->slotNewProject();
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(window->editor()->objectCount(), 0);
        EXPECT_EQ(lit(), 0);
        EXPECT_FALSE(page->slider()->isEnabled());
        addClips({40});
        EXPECT_EQ(lit(), all);
    }
}

// On PRODUCE the storyboard and the timeline view stay greyed after every play of the page's
// player, on each of its tabs, stopped or played to its end: lit, the storyboard took drops
// that changed the project behind the page's marks. The rest of the window comes back, and on
// EDIT a play lights the views again.
TEST_F(MainWindowCommands, APlayOnTheProducePageLeavesTheEditingViewsGreyed) {
    // The players play through a null output on this clock, which outlives the window.
    static ZRManualClock clock;
    zrSetPreviewOutputFactory([] { return std::make_unique<ZRNullOutput>(&clock); });
    struct Restore {
        ~Restore() { zrSetPreviewOutputFactory({}); }
    } restore;
    makeWindow();
    showWindow();
    addClips({50});
    QWidget* views[] = {window->storyboard(), window->timelineView()};
    const auto greyed = [&] { return !views[0]->isEnabled() && !views[1]->isEnabled(); };
    const auto runOut = [](ZRSBPreview* player) {
        for (int i = 0; i < 2500 && player->playState() != ZRSBPreview::Stopped; ++i) {
            clock.advance(400000);
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return player->playState() == ZRSBPreview::Stopped;
    };

    QTest::mouseClick(window->modeButton(2), Qt::LeftButton);
    ZRExportView* page = window->producePage();
    ASSERT_TRUE(page->isVisible());
    ASSERT_TRUE(greyed());
    ZRPushButton* play = page->transportButton(ZRExportView::Play);
    for (int tab : {ZRExportView::DiskTab, ZRExportView::WebTab, ZRExportView::VcdTab,
                    ZRExportView::DvdTab}) {
        for (bool toTheEnd : {false, true}) {
            SCOPED_TRACE(testing::Message() << "tab " << tab << (toTheEnd ? ", to its end" : ""));
            page->tabBarChanged(tab);
            page->gotoPosition(0.0, nullptr);
            QTest::mouseClick(play, Qt::LeftButton);
            ASSERT_EQ(page->preview()->playState(), ZRSBPreview::Playing);
            EXPECT_FALSE(window->modeButton(1)->isEnabled());
            if (!toTheEnd) QTest::mouseClick(play, Qt::LeftButton);
            ASSERT_TRUE(runOut(page->preview()));
            EXPECT_TRUE(greyed());
            EXPECT_TRUE(window->modeButton(1)->isEnabled());
        }
    }

    QTest::mouseClick(window->modeButton(1), Qt::LeftButton);
    ASSERT_FALSE(greyed());
    ZRSBPreview* player = window->previewFrame()->preview();
    player->play();
    ASSERT_EQ(player->playState(), ZRSBPreview::Playing);
    EXPECT_TRUE(greyed());
    player->stop();
    EXPECT_TRUE(views[0]->isEnabled());
}

TEST_F(MainWindowCommands, OpenLoadsAndAFailedOpenLeavesUntitled) {
    makeEditedProject();
    const QString good = dir.filePath(QStringLiteral("good.zrs"));
    services.fileAnswers = {good};
    ASSERT_TRUE(window->slotSaveProject());

    window->slotNewProject();
    ASSERT_EQ(window->editor()->objectCount(), 0);
    services.fileAnswers = {good};
    window->slotOpenProject();
    EXPECT_EQ(window->editor()->objectCount(), 2);
    EXPECT_EQ(window->projectName(), good);
    EXPECT_TRUE(window->isTitled());
    EXPECT_TRUE(window->isMenuItemEnabled(ZRSBMainWindow::SaveAsItem));
    EXPECT_EQ(window->currentObject(), window->editor()->firstObject());
    EXPECT_EQ(entry(settingsfile::kOpenProjectFolder), QDir::toNativeSeparators(good));

    const QString bad = dir.filePath(QStringLiteral("bad.zrs"));
    writeFile(bad, "this is { not a project");
    appState().modified = false;
    services.fileAnswers = {bad};
    window->slotOpenProject();
    EXPECT_EQ(window->editor()->objectCount(), 0);
    EXPECT_FALSE(window->isTitled());
    EXPECT_EQ(window->projectName(), QStringLiteral("Untitled"));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("[Untitled]")));
    EXPECT_FALSE(window->isMenuItemEnabled(ZRSBMainWindow::SaveItem));

    // The next Save asks for a name instead of writing over the file that was open.
    addClips({10});
    const QByteArray before = contents(good);
    services.fileAnswers = {};
    const int dialogs = services.fileDialogs;
    EXPECT_FALSE(window->slotSaveProject());
    EXPECT_EQ(services.fileDialogs, dialogs + 1);
    EXPECT_EQ(contents(good), before);
}

// A file that does not run to its end (no text at all, a saved project cut short, an error at a
// middle line), or sets a format no player or render can use, or a setting no project holds (the
// temporary folder's address, which crashed the program, the title renderer's lock, which hung
// the next frame), or a track's level past its knob, or holds only its head line, opened from
// the menu or named at start: the box says which file, where and why; the project is emptied
// and untitled, so neither Save nor the close prompt can write over the file, which stays as it
// was, byte for byte; the program goes on, and renders a frame.
TEST_F(MainWindowCommands, AFileThatIsNoWholeProjectIsToldAndNeverWrittenOver) {
    makeEditedProject();
    const QString saved = dir.filePath(QStringLiteral("saved.zrs"));
    services.fileAnswers = {saved};
    ASSERT_TRUE(window->slotSaveProject());
    const QByteArray whole = contents(saved);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString said; ///< what the box's second line says after the file's name
    };
    const QByteArray half = whole.left(whole.size() / 2);
    // The saved project with `line` after its sound line, and the number `line` then has.
    const qsizetype sound = whole.indexOf('\n', whole.indexOf("\"Audio Settings\"")) + 1;
    const int soundLine = int(whole.left(sound).count('\n')) + 1;
    const auto withLine = [&](const char* line) {
        return whole.left(sound) + line + "\r\n" + whole.mid(sound);
    };
    const Case cases[] = {
        {"bad2.zrs", QByteArray("garbage\0\1 not a project", 23),
         QStringLiteral("line 1: the file holds binary data, not project text")},
        {"half.zrs", half,
         QStringLiteral("line %1: the project ends before its closing line: the file was cut "
                        "short")
             .arg(half.left(half.lastIndexOf('\n') + 1).count('\n') + 1)},
        {"middle.zrs",
         "integer a = zrObjectFactory( \"Solid Color\", \"RGB(1,1,1)\", \"\", \"\" );\n"
         "zrSetObjectMarkOut( a, ;\n"
         "zrInsertObject( a, 1, \"00:00:00.00\" );\n",
         QStringLiteral("line 2: invalid function call syntax")},
        // Formats no player or render can use, and a head line with no project after it.
        {"noframe.zrs",
         "zrClearTimeline();\nzrSetSetting( \"Video Dimensions\", 0, 0 );\n"
         "zrSetSetting( \"Audio Settings\", 44100, 16, 2 );\n",
         QStringLiteral("line 2: the setting \"Video Dimensions\" does not take 0, 0: a frame is "
                        "1 to 16384 pixels wide and high")},
        {"hugeframe.zrs",
         "zrClearTimeline();\nzrSetSetting( \"Video Dimensions\", 16384, 16384 );\n"
         "zrSetSetting( \"Audio Settings\", 44100, 16, 2 );\n",
         QStringLiteral("line 2: the setting \"Video Dimensions\" does not take 16384, 16384: a "
                        "frame has at most 2073600 pixels, as 1920 x 1080 has")},
        {"rate.zrs",
         "zrClearTimeline();\nzrSetSetting( \"Video Dimensions\", 720, 576 );\n"
         "zrSetSetting( \"Framerate\", 1000000000 );\n",
         QStringLiteral("line 3: the setting \"Framerate\" does not take 1000000000: a project "
                        "runs at 25, 29.97 or 30 frames a second, the rates its profiles make")},
        {"rendersound.zrs",
         "zrClearTimeline();\nzrSetSetting( \"Video Dimensions\", 720, 576 );\n"
         "zrSetSetting( \"Output Audio Settings\", 44100, 16, 2 );\n",
         QStringLiteral("line 3: the setting \"Output Audio Settings\" does not take 44100, 16, "
                        "2: a render or a play sets it for its run; a project's sound is its "
                        "\"Audio Settings\"")},
        {"nosound.zrs",
         "zrClearTimeline();\nzrSetSetting( \"Video Dimensions\", 720, 576 );\n"
         "zrSetSetting( \"Audio Settings\", 44100, 16, 0 );\n",
         QStringLiteral("line 3: the setting \"Audio Settings\" does not take 44100, 16, 0: the "
                        "sound has 1 to 8 channels")},
        {"head.zrs", "// Timeline Configuration File\r\n",
         QStringLiteral("line 1: the file holds nothing but comments: it holds no project")},
        // A file that leaves format lines out, whose other lines no profile makes.
        {"mix.zrs",
         "zrClearTimeline();\nzrSetSetting( \"Video Dimensions\", 640, 480 );\n"
         "zrSetSetting( \"Framerate\", 25 );\n",
         QStringLiteral("the file says 640 x 480, 25 frames a second and leaves out the lines "
                        "Audio Settings; no profile makes 640 x 480, 25 frames a second, and a "
                        "project takes either the whole format its file gives or one profile's")},
        // Settings no project holds, and a level past the knob, in a saved project.
        {"folder.zrs", withLine("zrSetSetting( \"Temporary Directory\", -1 );"),
         QStringLiteral("line %1: the setting \"Temporary Directory\" does not take -1: the "
                        "program's temporary folder is the program's own")
             .arg(soundLine)},
        {"folder64k.zrs", withLine("zrSetSetting( \"Temporary Directory\", 65536 );"),
         QStringLiteral("line %1: the setting \"Temporary Directory\" does not take 65536: the "
                        "program's temporary folder is the program's own")
             .arg(soundLine)},
        {"lock.zrs", withLine("zrSetSetting( \"Lock Text Renderer\", 1 );"),
         QStringLiteral("line %1: the setting \"Lock Text Renderer\" does not take 1: only the "
                        "program holds the title renderer, for its own work")
             .arg(soundLine)},
        {"loud.zrs", withLine("zrSetSetting( \"Track Audio Level\", 1, 1000000.0 );"),
         QStringLiteral("line %1: the setting \"Track Audio Level\" does not take 1, 1.0e+06: "
                        "a track's level is -1 to 1, as its knob sets it")
             .arg(soundLine)},
        {"language.zrs", withLine("zrSetSetting( \"Language\", 99 );"),
         QStringLiteral("line %1: the setting \"Language\" does not take 99: a project file "
                        "sets only what a project holds (its frame and the frame's shape, its "
                        "frame rate, its sound, its sound tracks' mute and level); this is the "
                        "program's own setting")
             .arg(soundLine)},
    };
    for (const Case& c : cases) {
        for (const bool atStart : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (atStart ? " at start" : " from the menu"));
            const QString file = dir.filePath(QString::fromLatin1(c.name));
            writeFile(file, c.bytes);
            notifier.texts.clear();
            if (atStart) {
                window.reset();
                makeWindow();
                window->setStartupProject(file);
                window->show();
            } else {
                appState().modified = false;
                services.fileAnswers = {file};
                window->slotOpenProject();
            }
            ASSERT_EQ(notifier.texts.size(), 1);
            EXPECT_EQ(notifier.texts[0],
                      QStringLiteral("An error occured during load process...\n") +
                          QDir::toNativeSeparators(file) + QStringLiteral(", ") + c.said);
            EXPECT_EQ(window->editor()->objectCount(), 0);
            // The status stays for its time: emptying the project does not wipe it.
            EXPECT_EQ(window->statusBar()->currentMessage(),
                      atStart ? QStringLiteral("An error occured during load process...")
                              : QStringLiteral("Error while loading project."));
            EXPECT_FALSE(window->isTitled());
            EXPECT_FALSE(window->windowTitle().contains(QString::fromLatin1(c.name)));
            EXPECT_FALSE(window->isMenuItemEnabled(ZRSBMainWindow::SaveItem));
            // Quitting asks nothing and writes nothing; a Save asks for a name.
            const int prompts = services.savePrompts;
            EXPECT_TRUE(closeWindow());
            EXPECT_EQ(services.savePrompts, prompts);
            services.fileAnswers = {};
            const int dialogs = services.fileDialogs;
            EXPECT_FALSE(window->slotSaveProject());
            EXPECT_EQ(services.fileDialogs, dialogs + 1);
            EXPECT_EQ(contents(file), c.bytes);
            ZRScopedPos start(factory());
            IZRImage* frame = timeline->videoAt(start.get(), 0);
            ASSERT_NE(frame, nullptr);
            frame->unlock();
        }
    }
}

// A refused file (one that stops at a syntax error, or an empty one, which holds no project)
// leaves the empty project in the format a New gives, that of the last profile chosen (here DV
// PAL), at start as from the menu: neither the engine's own defaults nor what the file set
// before it stopped.
TEST_F(MainWindowCommands, ARefusedFileLeavesTheLastProfilesFormat) {
    writeSettings(
        {QStringLiteral("ProfileDialogFormat=0"), QStringLiteral("ProfileDialogStandard=false")});
    const QString stopping = dir.filePath(QStringLiteral("refused.zrs"));
    const QString empty = dir.filePath(QStringLiteral("empty.zrs"));
    writeFile(stopping, "zrSetSetting( \"Video Dimensions\", 352, 240 );\n"
                        "zrSetSetting( \"Framerate\", 29.97 );\n"
                        "zrSetSetting( \"Audio Settings\", 44100, 16, 2 );\n"
                        "zrSetObjectMarkOut( a, ;\n");
    writeFile(empty, QByteArray());
    for (const auto& [atStart, file] : {std::pair{true, stopping}, std::pair{false, stopping},
                                        std::pair{true, empty}, std::pair{false, empty}}) {
        SCOPED_TRACE((atStart ? "at start, " : "from the menu, ") + file.toStdString());
        window.reset();
        makeWindow();
        openProjectFile(file, atStart);
        ASSERT_EQ(window->editor()->objectCount(), 0);
        ASSERT_FALSE(window->isTitled());
        int width = 0, height = 0, rate = 0, bits = 0, channels = 0;
        double fps = 0.0;
        timeline->settings()->getIntPairSetting("Video Dimensions", &width, &height);
        timeline->settings()->getDoubleSetting("Framerate", &fps);
        timeline->settings()->getIntTripleSetting("Audio Settings", &rate, &bits, &channels);
        EXPECT_EQ(width, 720);
        EXPECT_EQ(height, 576);
        EXPECT_EQ(fps, 25.0);
        EXPECT_EQ(rate, 48000);
        EXPECT_EQ(appState().formatIndex, 0);
        EXPECT_FALSE(appState().ntsc);
        EXPECT_EQ(appState().frameWidth, 720);
        EXPECT_EQ(appState().frameHeight, 576);
        EXPECT_EQ(appState().frameRate, 25.0);
        EXPECT_EQ(engineInt("Force Background Rendering Video Format"), 1);
        // Nothing was chosen: the settings keep the profile as it was.
        EXPECT_EQ(entry(settingsfile::kProfileDialogFormat), QStringLiteral("0"));
    }
}

// A file that says nothing of its frame, frame rate or sound opens in the format of the first
// profile (DVD, NTSC), whatever project was open before (here a DV PAL one) and whatever
// profile New chose last, at start as from the menu. A file that leaves some of them out takes
// the whole format of the first profile that agrees with the lines it has, never a mix of its
// lines and another format, reads its times at that profile's rate, and is saved so; the
// load's notice names that format and the lines the file lacks. A file that says its format
// keeps it.
TEST_F(MainWindowCommands, AFileWithoutFormatLinesOpensInTheFirstProfilesFormat) {
    writeSettings(
        {QStringLiteral("ProfileDialogFormat=0"), QStringLiteral("ProfileDialogStandard=false")});
    // A clip of one second and 24 frames: 49 frames at 25, 54 at 29.97.
    const std::string clip =
        "integer a = zrObjectFactory( \"Solid Color\", \"RGB(1,1,1)\", \"\", \"\" );\n"
        "zrSetObjectMarkOut( a, \"00:00:01.24\" );\nzrInsertObject( a, 1, \"00:00:00.00\" );\n";
    const auto project = [&](const char* name, const std::string& lines) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeFile(path, QByteArray::fromStdString(lines + clip));
        return path;
    };
    const std::string frame = "zrSetSetting( \"Video Dimensions\", 720, 576 );\n";
    const std::string sound = "zrSetSetting( \"Audio Settings\", 48000, 16, 2 );\n";
    const QString pal = project("pal.zrs", frame + "zrSetSetting( \"Framerate\", 25 );\n" + sound);
    const QString notice = QStringLiteral(
        "The project file does not say its frame size, frame rate or sound: the project has the "
        "whole format of the first profile that agrees with the lines it has, %1. The lines "
        "missing:\n%2");
    const auto format = [&] {
        int width = 0, height = 0, rate = 0, bits = 0, channels = 0;
        double fps = 0.0;
        timeline->settings()->getIntPairSetting("Video Dimensions", &width, &height);
        timeline->settings()->getDoubleSetting("Framerate", &fps);
        timeline->settings()->getIntTripleSetting("Audio Settings", &rate, &bits, &channels);
        return QStringLiteral("%1x%2 %3 fps %4 Hz, shown %5x%6 %7 fps")
            .arg(width)
            .arg(height)
            .arg(fps)
            .arg(rate)
            .arg(appState().frameWidth)
            .arg(appState().frameHeight)
            .arg(appState().frameRate);
    };
    struct Case {
        QString file;
        QString format;
        int frames;   ///< the clip's
        QString took; ///< the notice's format; empty: no notice
        QString lacks;
    };
    const Case cases[] = {
        {project("bare.zrs", ""),
         QStringLiteral("720x480 29.97 fps 44100 Hz, shown 720x480 29.97 fps"), 54,
         QStringLiteral("DVD NTSC: 720 x 480 at 29.97 frames a second with 44100 Hz sound"),
         QStringLiteral("Video Dimensions, Framerate, Audio Settings")},
        {project("rate.zrs", "zrSetSetting( \"Framerate\", 25 );\n"),
         QStringLiteral("720x576 25 fps 44100 Hz, shown 720x576 25 fps"), 49,
         QStringLiteral("DVD PAL: 720 x 576 at 25 frames a second with 44100 Hz sound"),
         QStringLiteral("Video Dimensions, Audio Settings")},
        // A DV PAL project without its rate opened as 720 x 576 at 29.97 with 48000 Hz sound.
        {project("dvnorate.zrs", frame + sound),
         QStringLiteral("720x576 25 fps 48000 Hz, shown 720x576 25 fps"), 49,
         QStringLiteral("DV PAL: 720 x 576 at 25 frames a second with 48000 Hz sound"),
         QStringLiteral("Framerate")},
        {project("vcdsound.zrs", "zrSetSetting( \"Video Dimensions\", 352, 288 );\n"
                                 "zrSetSetting( \"Audio Settings\", 44100, 16, 2 );\n"),
         QStringLiteral("352x288 25 fps 44100 Hz, shown 352x288 25 fps"), 49,
         QStringLiteral("VIDEO CD PAL: 352 x 288 at 25 frames a second with 44100 Hz sound"),
         QStringLiteral("Framerate")},
        {project("dvsound.zrs", sound),
         QStringLiteral("720x480 29.97 fps 48000 Hz, shown 720x480 29.97 fps"), 54,
         QStringLiteral("DV NTSC: 720 x 480 at 29.97 frames a second with 48000 Hz sound"),
         QStringLiteral("Video Dimensions, Framerate")},
        {project("round.zrs", "zrSetSetting( \"Framerate\", 30 );\n"),
         QStringLiteral("720x480 30 fps 44100 Hz, shown 720x480 30 fps"), 54,
         QStringLiteral("DVD NTSC: 720 x 480 at 30 frames a second with 44100 Hz sound"),
         QStringLiteral("Video Dimensions, Audio Settings")},
        {pal, QStringLiteral("720x576 25 fps 48000 Hz, shown 720x576 25 fps"), 49, QString(),
         QString()},
    };
    for (const Case& c : cases) {
        for (const bool atStart : {true, false}) {
            SCOPED_TRACE((atStart ? "at start, " : "from the menu after a DV PAL project, ") +
                         c.file.toStdString());
            window.reset();
            makeWindow();
            if (atStart) {
                window->setStartupProject(c.file);
                window->show();
            } else {
                services.fileAnswers = {pal};
                window->slotOpenProject();
                ASSERT_EQ(format(),
                          QStringLiteral("720x576 25 fps 48000 Hz, shown 720x576 25 fps"));
                appState().modified = false;
                services.fileAnswers = {c.file};
                window->slotOpenProject();
            }
            services.warningTexts.clear();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            ASSERT_EQ(window->editor()->objectCount(), 1);
            EXPECT_EQ(format(), c.format);
            EXPECT_EQ(zrFrameOf(window->editor()->firstObject()->duration()), c.frames);
            EXPECT_EQ(services.warningTexts,
                      c.took.isEmpty() ? QStringList() : QStringList{notice.arg(c.took, c.lacks)});
        }
        // Saved, the file holds the format the project has, whole.
        const QString saved =
            dir.filePath(QFileInfo(c.file).baseName() + QLatin1String("-saved.zrs"));
        services.fileAnswers = {saved};
        window->slotSaveProjectAs();
        const QString text = QString::fromUtf8(contents(saved));
        const QStringList numbers =
            c.format.section(QLatin1Char(','), 0, 0)
                .split(QRegularExpression(QStringLiteral("[x ]")), Qt::SkipEmptyParts);
        EXPECT_TRUE(text.contains(
            QStringLiteral("\"Video Dimensions\", %1, %2 );").arg(numbers[0], numbers[1])))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"Framerate\", %1 );").arg(numbers[2])));
        EXPECT_TRUE(
            text.contains(QStringLiteral("\"Audio Settings\", %1, 16, 2 );").arg(numbers[4])));
    }
}

// A title stored in the browser keeps its text and settings through New, whether it was shown
// from the browse tab or being edited, and so does its drag and the settings file after quit;
// New starts the title being made over.
TEST_F(MainWindowCommands, AStoredTitleKeepsItsTextThroughNewAndQuit) {
    makeWindow();
    ZRBrowserTitlesView* page = window->browser()->titlesPage();
    ASSERT_NE(page, nullptr);
    ZRBrowserTitlesBrowser* titles = page->titlesBrowser();
    const auto markup = [](IZRObject* object) {
        return ZRBrowserTitlesBrowser::titleSettings(object).text;
    };
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "being edited" : "shown");
        page->textEdit()->setPlainText(QStringLiteral("Second"));
        page->confirmClicked();
        auto* item = static_cast<ZRTitleIconItem*>(titles->lastItem());
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(markup(item->object()).endsWith(QStringLiteral("Second")));
        if (editing)
            page->browserItemDClicked(item);
        else
            page->browserItemClicked(item);
        services.saveAnswer = ZRWindowServices::SaveAnswer::DontSave;
        window->slotNewProject();
        EXPECT_TRUE(markup(item->object()).endsWith(QStringLiteral("Second")))
            << markup(item->object()).toStdString();
        EXPECT_STREQ(item->object()->name(), "Second");
        EXPECT_EQ(page->editedObject(), page->scratchObject());
        EXPECT_TRUE(markup(page->scratchObject()).endsWith(QStringLiteral("New Title")));
    }
    window.reset();
    QConfig* settings = appState().settings();
    for (const char* group : {"TextObject0_Second", "TextObject1_Second"}) {
        settings->setGroup(QLatin1String(group));
        EXPECT_TRUE(settings->readEntry(QStringLiteral("Text")).endsWith(QStringLiteral("Second")))
            << group;
    }
}

// Opening a project the engine cannot wholly make: the notice names what is missing, and
// speaks of transitions or effects where only they are missing, and of what the file made but
// placed nowhere (with the line that made it).
TEST_F(MainWindowCommands, TheLoadNoticeNamesWhatIsMissing) {
    makeWindow();
    // The format on the first line, so that the lines below keep their numbers.
    const std::string clips =
        "zrSetSetting( \"Video Dimensions\", 720, 480 ); zrSetSetting( \"Framerate\", 30 ); "
        "zrSetSetting( \"Audio Settings\", 48000, 16, 2 ); "
        "integer a = zrObjectFactory( \"Solid Color\", \"RGB(9,9,9)\", \"\", \"\" );\n"
        "zrSetObjectMarkOut( a, \"00:00:04.00\" );\n"
        "zrObjectAppConfigString( a, \"<ZR_EDITOR_DATA>$@@$VIDEO$@@$0$@@$1$@@$\" );\n"
        "zrInsertObject( a, 1, \"00:00:00.00\" );\n"
        "integer b = zrObjectFactory( \"Solid Color\", \"RGB(9,9,9)\", \"\", \"\" );\n"
        "zrSetObjectMarkOut( b, \"00:00:04.00\" );\n"
        "zrObjectAppConfigString( b, \"<ZR_EDITOR_DATA>$@@$VIDEO$@@$1$@@$0$@@$\" );\n"
        "zrInsertObject( b, 3, \"00:00:03.00\" );\n";
    const std::string transition =
        "integer t = zrObjectFactory( \"Transition\", \"Basic\", \"Cross Haze\", \"\" );\n"
        "zrSetObjectMarkOut( t, \"00:00:01.00\" );\n"
        "zrSetObjectSetting( t, \"Transition Direction\", 0 );\n"
        "zrInsertObject( t, 2, \"00:00:03.00\" );\n";
    const std::string effect =
        "zrAddEffect( a, zrEffectFactory( \"Video Effect\", \"Colour\", \"Amber Haze\" ) );\n";
    const std::string clip =
        "integer m = zrObjectFactory( \"Import\", \"Misc\", \"\", \"/media/missing interview.avi\" "
        ");\n"
        "zrSetObjectMarkOut( m, \"00:00:01.00\" );\n"
        "zrObjectAppConfigString( m, \"<ZR_EDITOR_DATA>$@@$AUDIO$@@$-1$@@$$@@$\" );\n"
        "zrInsertObject( m, 10, \"00:00:00.00\" );\n";
    // Made after the clips and the transition (line 13), named, and placed nowhere.
    const std::string unplaced =
        "integer u = zrObjectFactory( \"Solid Color\", \"RGB(7,7,7)\", \"\", \"\" );\n"
        "zrSetObjectName( u, \"second clip\" );\n";
    const QString transitionText = QStringLiteral(
        "These transitions are not installed. Blank ones keep their places, shown as cuts, and "
        "the project keeps them:\nCross Haze");
    struct Case {
        const char* what;
        std::string script;
        QString text;
    };
    const Case cases[] = {
        {"only a transition", clips + transition, transitionText},
        {"a clip, a transition and an effect", clips + transition + effect + clip,
         QStringLiteral("One or more clips could not be loaded. Maybe they have\nbeen deleted or "
                        "removed from their original position.\nBlank clips will be inserted "
                        "into the project\n/media/missing interview.avi\n\n") +
             transitionText +
             QStringLiteral("\n\nThese effects are not installed. The project keeps them; they "
                            "leave the picture as it is:\nAmber Haze")},
        {"an object placed nowhere", clips + transition + unplaced,
         transitionText +
             QStringLiteral("\n\nThe project file makes these but places them on no track: they "
                            "are left out of the project, and saving it does not keep them:\n"
                            "second clip (line 13)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QStringLiteral("missing.zrs"));
        writeFile(file, QByteArray::fromStdString(c.script));
        services.warningTexts.clear();
        appState().modified = false;
        services.fileAnswers = {file};
        window->slotOpenProject();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(window->editor()->objectCount(), 2);
        EXPECT_EQ(services.warningTexts, QStringList{c.text});
    }
}

// The folders last opened and saved are kept in "General Settings", whichever group another
// part of the program selected last (the thumbnail cache's, say).
TEST_F(MainWindowCommands, ProjectFoldersAreKeptInTheGeneralGroup) {
    makeEditedProject();
    const QString saved = dir.filePath(QStringLiteral("kept.zrs"));
    const QString saveAs = dir.filePath(QStringLiteral("copy.zrs"));
    const QLatin1String elsewhere("Thumbnails60x40Timestamps");
    QConfig* settings = appState().settings();
    const auto inGroup = [settings](QLatin1String group, const char* key) {
        settings->setGroup(group);
        return settings->hasKey(QLatin1String(key));
    };
    settings->setGroup(elsewhere);
    services.fileAnswers = {saved};
    ASSERT_TRUE(window->slotSaveProject());
    settings->setGroup(elsewhere);
    services.fileAnswers = {saveAs};
    window->slotSaveProjectAs();
    settings->setGroup(elsewhere);
    appState().modified = false;
    services.fileAnswers = {saved};
    window->slotOpenProject();
    for (const char* key : {settingsfile::kSaveProjectFolder, settingsfile::kOpenProjectFolder}) {
        EXPECT_FALSE(inGroup(elsewhere, key)) << key;
        EXPECT_TRUE(inGroup(QLatin1String(settingsfile::kGeneral), key)) << key;
    }
    EXPECT_EQ(entry(settingsfile::kSaveProjectFolder), QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(entry(settingsfile::kOpenProjectFolder), QDir::toNativeSeparators(saved));
}

TEST_F(MainWindowCommands, NewAsksOnlyAboutChanges) {
    makeWindow();
    window->slotNewProject(); // an empty project: no prompt
    EXPECT_EQ(services.savePrompts, 0);
    EXPECT_EQ(services.profileDialogs, 1);

    addClips({20});
    appState().setModified(false);
    window->slotNewProject(); // nothing changed since: no prompt
    EXPECT_EQ(services.savePrompts, 0);
    EXPECT_EQ(window->editor()->objectCount(), 0);

    addClips({20});
    services.saveAnswer = ZRWindowServices::SaveAnswer::Cancel;
    window->slotNewProject();
    EXPECT_EQ(services.savePrompts, 1);
    EXPECT_EQ(window->editor()->objectCount(), 1);
    EXPECT_EQ(services.profileDialogs, 2);

    // A cancelled profile dialog keeps the project.
    services.saveAnswer = ZRWindowServices::SaveAnswer::DontSave;
    services.profileResult = 0;
    window->slotNewProject();
    EXPECT_EQ(window->editor()->objectCount(), 1);
    // Rendering comes back as the flag says: off here (the fixture's settings).
    EXPECT_EQ(engineInt("Enable Background Rendering"), 0);
}

// New starts the player over: its header, its position and the slider show the start.
TEST_F(MainWindowCommands, NewShowsThePlayerAtTheStart) {
    makeWindow();
    addClips({100, 100});
    window->gotoPosition(pos(130), nullptr);
    ZRSBPreviewFrame* player = window->previewFrame();
    const auto shownFrames = [player] {
        const ZRTCWidget::Fields f = player->timecodeWidget()->fields();
        return ((f.hours * 60 + f.minutes) * 60 + f.seconds) * 100 + f.frames;
    };
    ASSERT_NE(shownFrames(), 0);
    ASSERT_NE(player->preview()->currentPosition()->toFrames(), 0.0);
    services.saveAnswer = ZRWindowServices::SaveAnswer::DontSave;
    window->slotNewProject();
    ASSERT_EQ(window->editor()->objectCount(), 0);
    EXPECT_EQ(shownFrames(), 0);
    EXPECT_EQ(player->preview()->currentPosition()->toFrames(), 0.0);
    EXPECT_EQ(window->positionSlider()->position(), 0.0);
}

// No status text about an object outlives it: deleting it, deleting everything and New clear it.
TEST_F(MainWindowCommands, StatusTextAboutObjectsGoesWithThem) {
    makeWindow();
    const char* ways[] = {"a selected title deleted", "every clip deleted", "New"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        addClips({50, 50});
        IZRObject* title = factory()->createObject("Solid Color", "RGB(200,0,0)", nullptr, nullptr);
        ASSERT_NE(title, nullptr);
        timeline->setObjectMarkOut(title, pos(20));
        auto* record = new ZRTitleUserData;
        title->setUserValue(reinterpret_cast<intptr_t>(record));
        ASSERT_TRUE(timeline->insertObject(chainlinks::kTitleTrack, pos(10), title));
        window->message(QStringLiteral("[Big Red] start 00:00:00.10"), 0);
        ASSERT_FALSE(window->statusBar()->currentMessage().isEmpty());
        if (std::string(way) == ways[0]) {
            record->setSelected(true);
            window->editor()->deleteSelected(true);
            ASSERT_EQ(timeline->track(chainlinks::kTitleTrack, true)->count(), 0u);
            ASSERT_EQ(window->editor()->objectCount(), 2);
        } else if (std::string(way) == ways[1]) {
            window->editor()->selectAll();
            window->editor()->deleteSelected(true);
            ASSERT_EQ(window->editor()->objectCount(), 0);
        } else {
            services.saveAnswer = ZRWindowServices::SaveAnswer::DontSave;
            window->slotNewProject();
            ASSERT_EQ(window->editor()->objectCount(), 0);
        }
        EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
        window->editor()->newProject();
    }
}

TEST_F(MainWindowCommands, NewTakesTheProfileDialogsChoice) {
    makeWindow();
    struct Case {
        const char* stored;
        int preset;
    } cases[] = {{nullptr, 3}, {"1", 1}, {"0", 0}, {"7", 3}, {"-1", 3}, {"x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored)
            config().writeEntry(QLatin1String(settingsfile::kProfileDialogFormat),
                                QString::fromLatin1(c.stored));
        else
            config().deleteEntry(QLatin1String(settingsfile::kProfileDialogFormat));
        window->modeButton(2)->click();
        window->slotNewProject();
        EXPECT_EQ(services.profileFormat, c.preset);
        EXPECT_EQ(entry(settingsfile::kProfileDialogFormat), QString::number(c.preset));
        int width = 0, height = 0;
        timeline->settings()->getIntPairSetting("Video Dimensions", &width, &height);
        EXPECT_EQ(width, appState().frameWidth);
        EXPECT_EQ(height, appState().frameHeight);
        EXPECT_TRUE(window->modeButton(1)->isChecked());
        EXPECT_FALSE(window->previewFrame()->isHidden());
    }
}

// An NTSC project counts in its media's frames: a clip of 599 NTSC frames covers 599 frames of
// the timeline, so that three such clips make as many frames on the timeline as in the movie.
TEST_F(MainWindowCommands, AnNtscProjectCountsItsClipsInTheirOwnFrames) {
    makeWindow();
    config().writeEntry(QLatin1String(settingsfile::kProfileDialogFormat), 0);
    config().writeEntry(QLatin1String(settingsfile::kProfileDialogStandard), true);
    window->slotNewProject();
    double rate = 0.0;
    timeline->settings()->getDoubleSetting("Framerate", &rate);
    EXPECT_DOUBLE_EQ(rate, 29.97);
    EXPECT_TRUE(appState().ntsc);
    QStringList files;
    for (const char* name :
         {"a ntsc frames300.avi", "b ntsc frames599.avi", "c ntsc frames599.avi"}) {
        files.append(dir.filePath(QLatin1String(name)));
        writeFile(files.back(), QByteArray());
    }
    window->timelineView()->insertObjects(files, -1);
    ASSERT_EQ(window->editor()->objectCount(), 3);
    EXPECT_EQ(zrFrameOf(window->editor()->objectAt(1)->duration()), 599);
    EXPECT_EQ(zrFrameOf(window->editor()->objectAt(2)->startPos()), 899);
    EXPECT_EQ(zrFrameOf(window->editor()->endPosition()), 1498);
}

TEST_F(MainWindowCommands, EscapeAsksOnlyDuringAnExport) {
    makeWindow();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &escape);
    EXPECT_EQ(services.abortPrompts, 0);
    appState().exportRunning = true;
    services.abort = true;
    QCoreApplication::sendEvent(window.get(), &escape);
    EXPECT_EQ(services.abortPrompts, 1);
    EXPECT_TRUE(window->abortRequested());
}

TEST_F(MainWindowCommands, OptionsToggleTheirOwnKeys) {
    makeWindow(true);
    // Through the menu, as a click reaches it.
    window->menuItem(ZRSBMainWindow::SceneDetectionItem)->trigger();
    EXPECT_FALSE(window->isMenuItemChecked(ZRSBMainWindow::SceneDetectionItem));
    EXPECT_FALSE(appState().sceneDetection);
    EXPECT_EQ(entry(settingsfile::kFileSplitScene), QStringLiteral("false"));
    EXPECT_FALSE(has(settingsfile::kSnapshotDeinterlace));
    EXPECT_FALSE(window->isMenuItemChecked(ZRSBMainWindow::DeinterlaceItem));
    EXPECT_EQ(window->importView()->splitSettingsChanges(), 1);

    window->menuItem(ZRSBMainWindow::BackgroundRendererItem)->trigger();
    EXPECT_FALSE(window->isMenuItemChecked(ZRSBMainWindow::BackgroundRendererItem));
    EXPECT_FALSE(appState().useBackgroundRenderer);
    EXPECT_EQ(engineInt("Enable Background Rendering"), 0);

    window->menuItem(3205)->trigger();
    EXPECT_EQ(appState().splitSize, 695000);
    EXPECT_EQ(entry(settingsfile::kFileSplitSize), QStringLiteral("695000"));
    for (const settingsfile::SplitSize& size : settingsfile::kSplitSizes)
        EXPECT_EQ(window->isMenuItemChecked(size.menuId), size.menuId == 3205);
    window->menuItem(3205)->trigger(); // the checked one stays checked
    EXPECT_TRUE(window->isMenuItemChecked(3205));

    window->menuItem(ZRSBMainWindow::DeinterlaceItem)->trigger();
    EXPECT_TRUE(window->isMenuItemChecked(ZRSBMainWindow::DeinterlaceItem));
    window->menuItem(ZRSBMainWindow::ClipboardItem)->trigger();
    EXPECT_TRUE(window->isMenuItemChecked(ZRSBMainWindow::ClipboardItem));
    EXPECT_FALSE(window->isMenuItemChecked(ZRSBMainWindow::BmpFileItem));
    EXPECT_EQ(entry(settingsfile::kSnapshotToClipboard), QStringLiteral("true"));
}

// The help document the Help menu opens is built into the program folder: a PDF of several
// pages.
TEST(HelpDocument, IsBuiltIntoTheProgramFolder) {
    QFile document(QStringLiteral(CLIPSTEAD_BIN_DIR "/cs5_help.pdf"));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly)) << "no cs5_help.pdf in the program folder";
    const QByteArray bytes = document.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    const qsizetype pages = bytes.count("/Type /Page") - bytes.count("/Type /Pages");
    EXPECT_GE(pages, 3);
}

TEST_F(MainWindowCommands, HelpGoesThroughTheLauncher) {
    makeWindow();
    window->slotMenuItemActivated(ZRSBMainWindow::WebsiteItem);
    window->slotMenuItemActivated(ZRSBMainWindow::SupportItem);
    window->slotMenuItemActivated(ZRSBMainWindow::UpdateItem); // no updater installed
    ASSERT_EQ(launcher.urls.size(), 3);
    EXPECT_TRUE(launcher.urls[2].contains(QStringLiteral("update")));
    EXPECT_TRUE(launcher.programs.isEmpty());

    // The updater's folder from the registry file gets its separator; a failed start opens the
    // updates page.
    writeFile(platform::stateFolder() + QStringLiteral("/registry.ini"),
              "[HKEY_LOCAL_MACHINE\\Software\\Orvand "
              "Multimedia\\Patchwell\\App]\npatchwelldirectory=/opt/patchwell\n");
    launcher.starts = false;
    window->slotMenuItemActivated(ZRSBMainWindow::UpdateItem);
    EXPECT_EQ(launcher.programs, QStringList{QStringLiteral("/opt/patchwell/Patchwell")});
    EXPECT_EQ(launcher.urls.size(), 4);
    launcher.starts = true;
    window->slotMenuItemActivated(ZRSBMainWindow::UpdateItem);
    EXPECT_EQ(launcher.urls.size(), 4);
    EXPECT_TRUE(services.warnings.isEmpty());
    // Neither the updater nor a browser: the user is told where to look, not left unanswered;
    // so are the website and support items without a browser.
    launcher.starts = false;
    launcher.opens = false;
    window->slotMenuItemActivated(ZRSBMainWindow::UpdateItem);
    window->slotMenuItemActivated(ZRSBMainWindow::WebsiteItem);
    window->slotMenuItemActivated(ZRSBMainWindow::SupportItem);
    EXPECT_EQ(services.warnings,
              (QStringList{QStringLiteral("Check for update"), QStringLiteral("Orvand Website"),
                           QStringLiteral("Orvand Interactive Tech Support")}));
    services.warnings.clear();
    launcher.starts = true;
    launcher.opens = true;
    QFile::remove(platform::stateFolder() + QStringLiteral("/registry.ini"));

    // The help document, in a program folder of its own: missing (the box says where it was
    // looked for), then present without a viewer, then opened.
    QTemporaryDir programFolder;
    const QString keptBase = skinBaseFolder();
    setSkinBaseFolder(programFolder.path());
    const QString document = programFolder.path() + QStringLiteral("/cs5_help.pdf");
    window->slotMenuItemActivated(ZRSBMainWindow::DocumentationItem);
    EXPECT_EQ(services.warnings, QStringList{QStringLiteral("Documentation Error")});
    EXPECT_TRUE(services.warningTexts.last().contains(QDir::toNativeSeparators(document)))
        << services.warningTexts.last().toStdString();
    writeFile(document, "%PDF-1.4\n");
    launcher.opens = false;
    window->slotMenuItemActivated(ZRSBMainWindow::DocumentationItem);
    EXPECT_EQ(services.warnings.size(), 2);
    EXPECT_TRUE(services.warningTexts.last().startsWith(QStringLiteral("No PDF viewer installed")));
    EXPECT_TRUE(services.warningTexts.last().endsWith(QDir::toNativeSeparators(document)))
        << services.warningTexts.last().toStdString();
    launcher.opens = true;
    window->slotMenuItemActivated(ZRSBMainWindow::DocumentationItem);
    EXPECT_EQ(services.warnings.size(), 2);
    EXPECT_EQ(launcher.urls.last(), QUrl::fromLocalFile(document).toString());
    setSkinBaseFolder(keptBase);

    window->slotMenuItemActivated(ZRSBMainWindow::AboutItem);
    EXPECT_EQ(services.abouts, 1);
}

TEST_F(MainWindowCommands, SnapshotToTheClipboardAsksNothing) {
    writeSettings({"Snapshot_CopyToClipboard=true"});
    makeEditedProject();
    QGuiApplication::clipboard()->clear();
    window->slotSnapshot(pos(5));
    EXPECT_EQ(services.fileDialogs, 0);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(720, 480));
    EXPECT_EQ(copied.pixel(10, 10), qRgb(40, 80, 120));
}

// Deinterlace takes the snapshot from the frame's first field: the comb of an interlaced clip
// (its second field's lines red 0xC0, the first field's 0x40) is gone; off, both fields show.
TEST_F(MainWindowCommands, SnapshotDeinterlacedShowsOneField) {
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("interlaced.avi"));
    writeFile(clip, "");
    for (bool deinterlace : {false, true}) {
        SCOPED_TRACE(deinterlace ? "deinterlaced" : "as it is");
        writeSettings({deinterlace ? "Snapshot_Deinterlace=true" : "Snapshot_Deinterlace=false",
                       "Snapshot_CopyToClipboard=true"});
        makeWindow();
        timeline->settings()->setIntPairSetting("Video Dimensions", 720, 576);
        IZRObject* object = window->editor()->importFile(clip);
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(window->editor()->insertClip(object, 0));
        QGuiApplication::clipboard()->clear();
        window->slotSnapshot(pos(5));
        const QImage copied = QGuiApplication::clipboard()->image();
        ASSERT_EQ(copied.size(), QSize(720, 576));
        for (int y : {100, 101, 300, 301})
            EXPECT_EQ(qRed(copied.pixel(360, y)), deinterlace || y % 2 == 0 ? 0x40 : 0xC0)
                << "line " << y;
        window.reset();
        appState().setSettings(nullptr, nullptr);
    }
}

TEST_F(MainWindowCommands, SnapshotToABitmap) {
    makeEditedProject();
    // Another frame size than the window set: the picture takes the engine frame's own.
    timeline->settings()->setIntPairSetting("Video Dimensions", 352, 288);
    services.fileAnswers = {dir.filePath(QStringLiteral("shot.x.png"))};
    window->slotSnapshot(pos(3));
    // The dialog says what it saves: not the project's "Save As...".
    EXPECT_EQ(services.fileCaptions, QStringList{QStringLiteral("Save Snapshot As...")});
    const QImage saved(dir.filePath(QStringLiteral("shot.bmp")));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(352, 288));
    EXPECT_EQ(saved.pixel(5, 5), qRgb(40, 80, 120));
    ZRBrowserIconView& clips = *window->browser()->clipView();
    settleBrowser(clips);
    const int shown = clips.count();
    EXPECT_NE(clips.findPath(dir.filePath(QStringLiteral("shot.bmp"))), nullptr);

    // A refused overwrite and a failed write add nothing.
    services.fileAnswers = {dir.filePath(QStringLiteral("shot.bmp"))};
    services.overwrite = false;
    window->slotSnapshot(pos(3));
    services.fileAnswers = {dir.filePath(QStringLiteral("missing/shot.bmp"))};
    window->slotSnapshot(pos(3));
    EXPECT_EQ(services.overwritePrompts, 1);
    EXPECT_EQ(services.warnings.size(), 1);
    EXPECT_EQ(clips.count(), shown);
}

// A snapshot over a picture that cannot be written whole (the disk fills up) is said to have
// failed and leaves that picture byte for byte, with no temporary beside it.
TEST_F(MainWindowCommands, AFailedSnapshotKeepsThePictureItWasToReplace) {
    makeEditedProject();
    const QString picture = dir.filePath(QStringLiteral("pic.bmp"));
    QByteArray old(5000, 'p');
    old.replace(0, 2, "BM");
    writeFile(picture, old);
    services.fileAnswers = {dir.filePath(QStringLiteral("pic"))};
    services.overwrite = true;
    {
        const testsupport::FileSizeLimit full(4096);
        window->slotSnapshot(pos(3));
    }
    EXPECT_EQ(services.overwritePrompts, 1);
    ASSERT_EQ(services.warnings.size(), 1);
    // The message names the file and the cause.
    EXPECT_EQ(services.warningTexts[0].toStdString(),
              QStringLiteral("The snapshot could not be saved to:\n%1\nFile too large")
                  .arg(QDir::toNativeSeparators(picture))
                  .toStdString());
    EXPECT_EQ(contents(picture), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("pic.bmp")});
}

// A project save that fails says why under the file's name: the disk filled up, the folder is
// not there.
TEST_F(MainWindowCommands, AFailedProjectSaveNamesTheCause) {
    makeEditedProject();
    const QString project = dir.filePath(QStringLiteral("p.zrs"));
    services.fileAnswers = {project};
    {
        const testsupport::FileSizeLimit full(64);
        EXPECT_FALSE(window->slotSaveProject());
    }
    const QString missing = dir.filePath(QStringLiteral("missing/p.zrs"));
    services.fileAnswers = {missing};
    EXPECT_FALSE(window->slotSaveProject());
    ASSERT_EQ(services.warningTexts.size(), 2);
    EXPECT_EQ(services.warningTexts[0].toStdString(),
              QStringLiteral("The project could not be saved to:\n%1\nFile too large")
                  .arg(QDir::toNativeSeparators(project))
                  .toStdString());
    EXPECT_TRUE(services.warningTexts[1].startsWith(
        QStringLiteral("The project could not be saved to:\n%1\n")
            .arg(QDir::toNativeSeparators(missing))))
        << services.warningTexts[1].toStdString();
    EXPECT_GT(services.warningTexts[1].count(QLatin1Char('\n')), 1);
    EXPECT_FALSE(QFileInfo::exists(project));
    // A save that works leaves no cause behind.
    services.fileAnswers = {project};
    EXPECT_TRUE(window->slotSaveProject());
    char* cause = nullptr;
    ASSERT_TRUE(window->timeline()->settings()->getStringSetting("Save Failure", &cause));
    EXPECT_STREQ(cause, "");
}

// The window answers the state object's browser calls with its own browser.
TEST_F(MainWindowCommands, BrowserFilesAreAddedOnceAndShown) {
    makeWindow();
    ZRSBBrowser& browser = *window->browser();
    browser.selectTab(3);
    ASSERT_EQ(browser.tabBar()->currentTab(), 3);
    const QString a = dir.filePath(QStringLiteral("a.wav"));
    const QString b = dir.filePath(QStringLiteral("b.wav"));
    for (const QString& path : {a, b}) {
        QFile wav(path);
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        // 0.1 s of 16-bit mono silence at 8 kHz.
        QByteArray data(1600, '\0');
        QByteArray header("RIFF");
        auto le32 = [&](quint32 v) { header.append(reinterpret_cast<const char*>(&v), 4); };
        auto le16 = [&](quint16 v) { header.append(reinterpret_cast<const char*>(&v), 2); };
        le32(36 + data.size());
        header.append("WAVEfmt ");
        le32(16), le16(1), le16(1), le32(8000), le32(16000), le16(2), le16(16);
        header.append("data");
        le32(data.size());
        wav.write(header + data);
    }
    ZRAppState& state = appState();
    state.addBrowserFile("Captured", a, 1);
    state.addBrowserFile("Captured", a, 1);
    state.addBrowserFile("Captured", b, 1);
    ZRBrowserIconView& clips = *browser.clipView();
    settleBrowser(clips);
    EXPECT_EQ(clips.folderPath(), "Captured");
    EXPECT_EQ(clips.count(), 2);
    EXPECT_EQ(browser.currentTab(), 0);
    EXPECT_TRUE(clips.isVisibleTo(&browser));
    EXPECT_TRUE(state.selectedBrowserFile().isNull());
    clips.setSelected(clips.findPath(b), true);
    EXPECT_EQ(state.selectedBrowserFile(), b);
}

// Closing the window during a render and answering Save writes the user's project, never the
// render's sound format: a DVD project at 44.1 kHz rendered to a DVD (48 kHz) is saved at 44.1
// kHz, and reopens as the DVD project it is, not as DV.
TEST_F(MainWindowCommands, SavingWhileARenderRunsWritesTheProjectsOwnSound) {
    makeEditedProject();
    IZRSettings* engine = timeline->settings();
    engine->setIntPairSetting("Video Dimensions", 720, 576);
    engine->setDoubleSetting("Framerate", 25.0);
    engine->setIntTripleSetting("Audio Settings", 44100, 16, 2);
    ZRExportView* produce = window->producePage();
    constexpr int kDvdPal = 7;
    produce->profileBox()->setCurrentIndex(kDvdPal);
    produce->slotFormatActivated(kDvdPal);
    const QString project = dir.filePath(QStringLiteral("dvd.zrs"));
    services.saveAnswer = ZRWindowServices::SaveAnswer::Save;
    services.answers = {0}; // Close, in the question about the render
    services.fileAnswers = {dir.filePath(QStringLiteral("movie")), project};
    std::optional<bool> accepted;
    int renderRate = 0;
    QTimer knock;
    QObject::connect(&knock, &QTimer::timeout, [&] {
        if (accepted || !produce->rendering()) return;
        int bits = 0, channels = 0;
        engine->getIntTripleSetting("Output Audio Settings", &renderRate, &bits, &channels);
        accepted = closeWindow();
    });
    knock.start(0);
    produce->slotRenderClicked();
    ASSERT_TRUE(accepted.value_or(false));
    EXPECT_EQ(services.savePrompts, 1);
    EXPECT_EQ(renderRate, 48000);
    EXPECT_TRUE(contents(project).contains("zrSetSetting( \"Audio Settings\", 44100, 16, 2 );"))
        << contents(project).toStdString();
    int rate = 0, bits = 0, channels = 0;
    engine->getIntTripleSetting("Audio Settings", &rate, &bits, &channels);
    EXPECT_EQ(rate, 44100);

    window.reset();
    makeWindow();
    appState().modified = false;
    services.fileAnswers = {project};
    window->slotOpenProject();
    EXPECT_EQ(window->editor()->objectCount(), 2);
    EXPECT_EQ(appState().formatIndex, 3);
}

// Closing the window while the produce page renders or burns a Video CD asks first, Keep
// Working being the default (and what Escape answers): the work goes on. Close stops it: the
// render as its own Stop does (its file is not kept), the burn at once, its image gone.
TEST_F(MainWindowCommands, ClosingDuringARenderOrABurnAsksFirst) {
    for (const bool burn : {false, true}) {
        for (const bool close : {false, true}) {
            SCOPED_TRACE(std::string(burn ? "burning, " : "rendering, ") +
                         (close ? "Close" : "Keep Working"));
            makeEditedProject();
            services.saveAnswer = ZRWindowServices::SaveAnswer::DontSave;
            services.questions.clear();
            services.answers.clear();
            if (close) services.answers = {0};
            ZRExportView* produce = window->producePage();
            std::optional<bool> accepted;
            bool stillWorking = false;
            if (burn) {
                // A burn is under way from its start until its end has come through the event
                // loop: here one that failed at once (no unit 0), which starts no outside
                // program, with part of an image in its folder.
                auto* page = static_cast<ZRExportECIView*>(produce->subPage(ZRExportView::VcdTab));
                page->vcdWriter().write(0, 1, false, nullptr);
                ASSERT_TRUE(produce->burning());
                const QDir folder(ZRVcdWriter::imageFolder());
                ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
                writeFile(folder.filePath(QStringLiteral("vcdImage.bin")), "part of an image");
                accepted = closeWindow();
                stillWorking = !folder.isEmpty();
                ASSERT_TRUE(QTest::qWaitFor([&] { return !produce->burning(); }, 60000));
            } else {
                services.fileAnswers = {
                    dir.filePath(close ? QStringLiteral("stopped") : QStringLiteral("whole"))};
                // The close comes as the render lets events through.
                QTimer knock;
                QObject::connect(&knock, &QTimer::timeout, [&] {
                    if (accepted || !produce->rendering()) return;
                    accepted = closeWindow();
                    stillWorking = !appState().stopRequested.load();
                });
                knock.start(0);
                produce->slotRenderClicked();
                EXPECT_FALSE(produce->rendering());
            }
            ASSERT_TRUE(accepted.has_value());
            EXPECT_EQ(*accepted, close);
            ASSERT_EQ(services.questions.size(), 1);
            EXPECT_TRUE(services.questions[0].contains(burn ? QStringLiteral("Video CD")
                                                            : QStringLiteral("render")))
                << services.questions[0].toStdString();
            EXPECT_EQ(stillWorking, !close);
            EXPECT_EQ(services.savePrompts, close ? 1 : 0);
            if (!burn) {
                EXPECT_EQ(window->statusBar()->currentMessage().contains(QStringLiteral("stopped")),
                          close);
            }
            window.reset();
            services.savePrompts = 0;
            appState().setSettings(nullptr, nullptr);
            appState().modified = false;
        }
    }
}
