/*
 * Tests for the main window, run on the MainWindowTest fixture's window, fake services and shared
 * application state. They cover the settings a first start writes, how a stored, changed or
 * restored background is accepted or refused, the sizes and layout of the window's bars, pages and
 * views, and how positions and clips pass between the storyboard, slider, preview and trimmers.
 * They also check the status bar after edits, drops and trims, the single box that collects one
 * load's notices, and a renderer that halts. Tests that loop over stored settings reset the window
 * and the state's settings after each case, so every case starts from its own settings file.
 */
#include "tests/app/MainWindowFixture.h"

#include "app/ZRVeskTopBar.h"
#include "browser/ZRSBBrowser.h"
#include "capture/ZRImportView.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/widgets/QSBWidget.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSlider.h"
#include "editor/ZREngineEvents.h"
#include "output/ZRExportView.h"
#include "output/ZRProfileDialog.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/InkContrast.h"
#include "tests/support/TestEnvironment.h"
#include "views/ZRClipStatusText.h"
#include "views/ZRSBPSlider.h"
#include "views/ZRSBPreview.h"
#include "views/ZRSBPreviewFrame.h"
#include "views/ZRSBTrimmer.h"
#include "views/ZRStoryboard.h"
#include "views/ZRTimelineTrack.h"
#include "views/ZRTimelineView.h"

#include <QAction>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// Counts each call, keeps the format the dialog holds and returns the preset profileResult instead
// of showing the dialog, so AHaltedRendererStaysOff can check that a new project asked for a
// profile exactly once.
int FakeServices::runProfileDialog(ZRProfileDialog& dialog) {
    ++profileDialogs;
    profileFormat = dialog.profile();
    return profileResult;
}

using editorfixture::frames;

namespace {

// The value the settings hold whenever start-up or a restore falls back to the default background;
// the fallback cases below compare the stored entry against this string.
const QString kDefaultBackground = QStringLiteral("backgrounds/Gold Reflection.bmp");

// Builds a path into the default skin folder under skinBaseFolder(), where StoredBackgrounds finds
// a real PSD to copy.
QString skinFile(const char* name) {
    return skinBaseFolder() + QStringLiteral("/skins/default/") + QLatin1String(name);
}

} // namespace

TEST_F(MainWindowTest, FirstStartWritesTheDefaultKeys) {
    makeWindow(true);
    // The settings file must exist once the window is made, and must begin with the comment line
    // followed by the general section.
    QFile file(settingsfile::path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("# Config File\n[General Settings]"));
    // Both the media folder and the snapshot folder must have been created on disk, somewhere
    // under the test's home folder.
    for (const char* folder : {settingsfile::kMediaFolder, settingsfile::kSnapshotFolder}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(QFileInfo(entry(folder)).isDir());
        EXPECT_TRUE(entry(folder).startsWith(testsupport::homeFolder()));
    }
    // With no Videos folder in the home folder (the next test but one makes one and removes it
    // again), the media folder is one ending in "My Videos".
    EXPECT_TRUE(entry(settingsfile::kMediaFolder).endsWith(QStringLiteral("My Videos")));
    EXPECT_EQ(entry(settingsfile::kBackgroundImage), kDefaultBackground);
    EXPECT_EQ(entry(settingsfile::kStretchedBackground), QStringLiteral("true"));
    EXPECT_EQ(entry(settingsfile::kFileSplitScene), QStringLiteral("true"));
    EXPECT_FALSE(window->background()->skinImage()->isNull());
    EXPECT_TRUE(window->stretchBackground());
    EXPECT_TRUE(window->isMenuItemChecked(ZRSBMainWindow::StretchItem));
    // A missing "UseBackgroundRenderer" leaves rendering on, and the menu says so.
    EXPECT_TRUE(window->isMenuItemChecked(ZRSBMainWindow::BackgroundRendererItem));
    // The engine takes the renderer switch as an integer, so on means 1.
    EXPECT_EQ(engineInt("Enable Background Rendering"), 1);
    // No project has been opened or edited yet, so saving is off.
    EXPECT_FALSE(window->isMenuItemEnabled(ZRSBMainWindow::SaveItem));
    EXPECT_FALSE(window->isMenuItemEnabled(ZRSBMainWindow::SaveAsItem));
    // 3201 is the split-size item checked when no size is stored; StoredSplitSizes maps that case
    // to 3784704 bytes under this item.
    EXPECT_TRUE(window->isMenuItemChecked(3201));
    EXPECT_TRUE(window->isMenuItemChecked(ZRSBMainWindow::BmpFileItem));
}

// The window is centred at the size it is shown with, not Qt's size before the layouts ran.
TEST_F(MainWindowTest, TheWindowIsCentredAtItsShownSize) {
    // The window is built by hand rather than through makeWindow, so that its size can be read
    // before showWindow runs the layouts.
    writeSettings({});
    window = std::make_unique<ZRSBMainWindow>();
    window->setTimeline(timeline);
    const QSize before = window->size();
    showWindow();
    // Showing the window must not change the size it was built with.
    EXPECT_EQ(window->size(), before);
    // Within the few pixels of frame the platform adds once the window is shown.
    const QPoint offset =
        window->geometry().center() - QGuiApplication::primaryScreen()->geometry().center();
    // The distance is summed over x and y: an offset of (3, 1) passes, while (3, 2) fails.
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << ", " << offset.y();
}

TEST_F(MainWindowTest, TheDesktopsOwnFoldersWinWhenTheyExist) {
    // A Videos folder in the home folder takes precedence over the "My Videos" default.
    const QString videos = testsupport::homeFolder() + QStringLiteral("/Videos");
    ASSERT_TRUE(QDir().mkpath(videos));
    makeWindow(true);
    // The entry stores the folder with the platform's separators, so the comparison uses them too.
    EXPECT_EQ(entry(settingsfile::kMediaFolder), QDir::toNativeSeparators(videos));
    // Removed again so that later tests see a home folder with no Videos folder.
    QDir(videos).removeRecursively();
}

// What start-up makes of a stored "BackgroundImage": a PSD by its composite, whatever the case
// of its suffix; a missing or broken file falls back to the default, stretched.
TEST_F(MainWindowTest, StoredBackgrounds) {
    // The temporary folder and every file written into it go away when the test ends.
    QTemporaryDir dir;
    // The suffix is upper case, so the PSD must be recognised whatever the case of its suffix.
    const QString psd = dir.filePath(QStringLiteral("About.PSD"));
    ASSERT_TRUE(QFile::copy(skinFile("about.psd"), psd));
    const QString corrupt = dir.filePath(QStringLiteral("broken.png"));
    {
        QFile file(corrupt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Bytes that are no image at all, behind a .png suffix.
        file.write("not a picture at all");
    }
    const QString headless = dir.filePath(QStringLiteral("empty.psd"));
    {
        QFile file(headless);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only the four-byte PSD signature and nothing after it, so the file passes for a PSD by
        // its first bytes but holds no picture.
        file.write("8BPS");
    }
    // Each case is the path written to the settings and whether start-up keeps it rather than
    // falling back to the default.
    struct Case {
        QString stored;
        bool kept;
    } cases[] = {
        {psd, true},
        {dir.filePath(QStringLiteral("missing.jpg")), false},
        {corrupt, false},
        {headless, false},
    };
    // Every case writes its path together with stretching off, so a fallback shows up both in the
    // stored path and in stretching turned back on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        writeSettings({QStringLiteral("BackgroundImage=") + c.stored,
                       QStringLiteral("StretchedBackgroundImage=false")});
        makeWindow();
        showWindow();
        // A kept picture keeps its path; any refused one is replaced by the default path.
        EXPECT_EQ(entry(settingsfile::kBackgroundImage), c.kept ? c.stored : kDefaultBackground);
        // A kept picture stays unstretched as written, while the fallback is stretched.
        EXPECT_EQ(window->stretchBackground(), !c.kept);
        const QImage* image = window->background()->skinImage();
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->isNull());
        if (!c.kept) {
            // Stretched, the default picture is scaled to exactly the size of the background
            // widget.
            EXPECT_EQ(image->size(), window->background()->size());
        }
        // The window is dropped and the state's settings cleared, so the next case reads its own
        // settings file.
        window.reset();
        appState().setSettings(nullptr, nullptr);
    }
}

TEST_F(MainWindowTest, RestoreSwapsAndFallsBack) {
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.bmp"));
    // A plain red picture, so pixel (0, 0) later proves that this file was the one loaded.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(other, "BMP"));
    writeSettings({QStringLiteral("BackgroundImage=") + other,
                   QStringLiteral("StretchedBackgroundImage=false")});
    makeWindow();

    // No old key: the default, stretched, and both old keys gone.
    window->restoreBackground();
    // With no old key stored, a restore falls back to the default and removes both old keys.
    EXPECT_EQ(entry(settingsfile::kBackgroundImage), kDefaultBackground);
    EXPECT_TRUE(window->stretchBackground());
    EXPECT_FALSE(has(settingsfile::kOldBackgroundImage));
    EXPECT_FALSE(has(settingsfile::kStretchedOldBackground));

    // Change to the picture, then two restores return to it.
    services.fileAnswers = {other};
    window->changeBackground();
    EXPECT_EQ(entry(settingsfile::kBackgroundImage), other);
    // A change keeps the picture it replaced as the old one.
    EXPECT_EQ(entry(settingsfile::kOldBackgroundImage), kDefaultBackground);
    // Each restore swaps the current and old entries, so two restores in a row come back to the
    // red picture.
    window->restoreBackground();
    EXPECT_EQ(entry(settingsfile::kBackgroundImage), kDefaultBackground);
    EXPECT_EQ(entry(settingsfile::kOldBackgroundImage), other);
    window->restoreBackground();
    EXPECT_EQ(entry(settingsfile::kBackgroundImage), other);
    EXPECT_EQ(entry(settingsfile::kOldBackgroundImage), kDefaultBackground);
    // Checks the loaded image itself, not only the keys.
    EXPECT_EQ(window->background()->skinImage()->pixel(0, 0), QColor(Qt::red).rgb());

    // Default keeps the current one as the old one.
    window->defaultBackground();
    // Choosing the default keeps the current picture as the old one, just as a change does, and
    // turns stretching on.
    EXPECT_EQ(entry(settingsfile::kBackgroundImage), kDefaultBackground);
    EXPECT_EQ(entry(settingsfile::kOldBackgroundImage), other);
    EXPECT_TRUE(window->isMenuItemChecked(ZRSBMainWindow::StretchItem));

    // A previous picture that exists but no longer loads is refused.
    {
        // The old picture still exists but no longer decodes.
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("garbage");
    }
    // The restore warns once and leaves both entries as they were.
    window->restoreBackground();
    EXPECT_EQ(services.warnings.size(), 1);
    EXPECT_EQ(entry(settingsfile::kBackgroundImage), kDefaultBackground);
    EXPECT_EQ(entry(settingsfile::kOldBackgroundImage), other);
}

TEST_F(MainWindowTest, ChangeCancelledOrRefusedChangesNothing) {
    makeWindow();
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("junk");
    }
    // If the settings file doesn't exist yet, the expected entry is an empty string.
    const QString before =
        QFile(settingsfile::path()).exists() ? entry(settingsfile::kBackgroundImage) : QString();
    // An empty answer is a cancelled dialog and gives no warning, while a file that doesn't load
    // gives one; in neither case is the entry changed or an old key written.
    for (const QString& answer : {QString(), broken}) {
        SCOPED_TRACE(answer.toStdString());
        services.fileAnswers = {answer};
        // Cleared for each case, so the count checks only this change.
        services.warnings.clear();
        window->changeBackground();
        EXPECT_EQ(entry(settingsfile::kBackgroundImage), before);
        EXPECT_FALSE(has(settingsfile::kOldBackgroundImage));
        EXPECT_EQ(services.warnings.size(), answer.isEmpty() ? 0 : 1);
    }
}

TEST_F(MainWindowTest, StretchFollowsTheMenu) {
    makeWindow();
    // Triggering the checked menu item turns stretching off everywhere: in the window, the menu,
    // the background widget and the stored entry.
    window->menuItem(ZRSBMainWindow::StretchItem)->trigger();
    EXPECT_FALSE(window->stretchBackground());
    EXPECT_FALSE(window->isMenuItemChecked(ZRSBMainWindow::StretchItem));
    EXPECT_FALSE(window->background()->scaledBackground());
    EXPECT_EQ(entry(settingsfile::kStretchedBackground), QStringLiteral("false"));
    // setStretch() with no argument here turns stretching back on and stores "true".
    window->setStretch();
    EXPECT_TRUE(window->stretchBackground());
    EXPECT_EQ(entry(settingsfile::kStretchedBackground), QStringLiteral("true"));
}

TEST_F(MainWindowTest, ModeButtonsAndTopBar) {
    makeWindow();
    showWindow();
    // Each of the three mode buttons is at least 68 wide, exactly 16 high, checkable, and carries
    // its index as its id in the group.
    for (int mode = 0; mode < 3; ++mode) {
        ZRPushButton* button = window->modeButton(mode);
        EXPECT_GE(button->width(), 68);
        EXPECT_EQ(button->height(), 16);
        EXPECT_TRUE(button->isCheckable());
        EXPECT_EQ(window->modeGroup()->id(button), mode);
    }
    // The editing mode, button 1, is the one checked at start.
    EXPECT_TRUE(window->modeButton(1)->isChecked());
    EXPECT_EQ(window->modeButton(0)->width(), window->modeButton(2)->width());

    ZRVeskTopBar* bar = window->topBar();
    const int height = bar->height();
    // The bar keeps this height even when resized to 60 below.
    EXPECT_EQ(height, 22);
    int lastGap = -1;
    // At each width the right part ends on the last pixel and the middle part takes whatever the
    // left and right parts leave; the gap between the version label and the right edge must be the
    // same at both widths.
    for (int width : {400, 700}) {
        bar->setMinimumWidth(width);
        bar->resize(width, 60);
        EXPECT_EQ(bar->height(), height);
        EXPECT_EQ(bar->rightRect().right(), width - 1);
        EXPECT_EQ(bar->middleRect().width(),
                  width - bar->leftRect().width() - bar->rightRect().width());
        const int gap = width - 1 - bar->versionRect().right();
        if (lastGap >= 0) {
            EXPECT_EQ(gap, lastGap);
        }
        lastGap = gap;
    }
    // With the minimum lifted, a bar 20 pixels wide leaves no room in the middle.
    bar->setMinimumWidth(0);
    bar->resize(20, height);
    EXPECT_TRUE(bar->middleRect().isEmpty());
}

// The version label at the bar's right reads on every shade of the bar's gradient, so that no
// row of it comes near the limit: the label's brightest pixel against the lightest colour of
// the bar left of it.
TEST_F(MainWindowTest, TheVersionLabelReadsOnEveryShadeOfTheBar) {
    makeWindow();
    showWindow();
    ZRVeskTopBar* bar = window->topBar();
    const QRect label = bar->versionRect();
    ASSERT_TRUE(label.isValid());
    // Needed because the ground is sampled four pixels left of the label, and that column must lie
    // inside the image.
    ASSERT_GT(label.left(), 4);
    const QImage shot = bar->grab().toImage();
    double ink = 0, ground = 0;
    for (int y = 0; y < shot.height(); ++y) {
        // The ground is the lightest pixel of that column over every row of the bar, and the ink
        // the brightest pixel inside the label.
        ground = std::max(ground, inkcontrast::luminance(shot.pixel(label.left() - 4, y)));
        for (int x = label.left(); x <= label.right(); ++x)
            if (label.contains(x, y)) ink = std::max(ink, inkcontrast::luminance(shot.pixel(x, y)));
    }
    // 4.5 is the WCAG contrast minimum for normal text.
    EXPECT_GE(inkcontrast::ratio(ink, ground), 4.5);
}

TEST_F(MainWindowTest, TransportButtonsSitOnTheirSkinSets) {
    makeWindow();
    // The preloaded "preview_panel" sets give the bounds each button must match, in the same order
    // as the button indices 0 to 5.
    QDict<PSDLayerSet>* panel = preloadedSkinSets("preview_panel");
    const char* sets[6] = {"rewind_button",        "frame_backward_button", "play_button",
                           "frame_forward_button", "fast_forward_button",   "loop_button"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(sets[i]);
        EXPECT_EQ(window->transportButton(i)->geometry(),
                  panel->find(QLatin1String(sets[i]))->bounds);
        // Every button sits on the position slider, so its geometry is in the slider's
        // coordinates.
        EXPECT_EQ(window->transportButton(i)->parentWidget(),
                  static_cast<QWidget*>(window->positionSlider()));
    }
    // Play (2) and loop (5) stay down once pressed; frame back (1) repeats while it is held.
    EXPECT_TRUE(window->transportButton(2)->isCheckable());
    EXPECT_TRUE(window->transportButton(5)->isCheckable());
    EXPECT_TRUE(window->transportButton(1)->autoRepeat());
}

TEST_F(MainWindowTest, TheTimelineViewHoldsSixTracks) {
    makeWindow();
    ZRTimelineView* view = window->timelineView();
    ASSERT_EQ(view->trackCount(), 6);
    // The name, id and video flag are checked for every track, but the number only where it is
    // above zero.
    struct Row {
        const char* name;
        int id;
        int number;
        bool video;
    } rows[] = {{"TRANSITION", 1000, 2, true}, {"VIDEO", 1001, -1, true},
                {"AUDIO1", 1002, -1, false},   {"TITLES", -1, 4, true},
                {"AUDIO2", 2, 10, false},      {"AUDIO3", 3, 11, false}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].name);
        ZRTimelineTrack* track = view->trackAt(i);
        EXPECT_EQ(track->label(), QLatin1String(rows[i].name));
        EXPECT_EQ(track->trackId(), rows[i].id);
        if (rows[i].number > 0) {
            EXPECT_EQ(track->trackNumber(), rows[i].number);
        }
        EXPECT_EQ(track->isVideo(), rows[i].video);
    }
    // The storyboard is the view shown first, so the timeline starts hidden.
    EXPECT_FALSE(view->isVisible());
}

// Every edit leaves the project modified, the storyboard's and trimmers' too.
TEST_F(MainWindowTest, AnEditEnablesSaveAndSaveAs) {
    makeWindow();
    addClips({30, 30});
    // The modified flag and both menu items are switched off by hand, so that only the mark-out
    // edit can turn them back on.
    appState().setModified(false);
    window->setMenuItemEnabled(ZRSBMainWindow::SaveItem, false);
    window->setMenuItemEnabled(ZRSBMainWindow::SaveAsItem, false);
    IZRObject* clip = window->editor()->firstObject();
    window->editor()->setClipMarkOut(clip, pos(20));
    EXPECT_TRUE(appState().modified);
    EXPECT_TRUE(window->isMenuItemEnabled(ZRSBMainWindow::SaveItem));
    EXPECT_TRUE(window->isMenuItemEnabled(ZRSBMainWindow::SaveAsItem));
}

// Each case is the stored text (nullptr for none), the size read from it, and the only menu item
// that may be checked.
TEST_F(MainWindowTest, StoredSplitSizes) {
    struct Case {
        const char* stored;
        int size;
        int item;
    } cases[] = {
        {nullptr, 3784704, 3201}, {"645000", 645000, 3204}, {"1490000", 1490000, 3203},
        {"5120", 5120, 3207},     {"12345", 12345, 3202},   {"0", 2096000, 3202},
        {"-7", 2096000, 3202},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        writeSettings(c.stored ? QStringList{QStringLiteral("FileSplitSize=") + c.stored}
                               : QStringList{});
        // Reset before each case, so a size left by the previous case cannot pass for one read
        // from this file.
        appState().splitSize = settingsfile::kDefaultSplitSize;
        makeWindow();
        EXPECT_EQ(appState().splitSize, c.size);
        // Goes over every split-size item: only the case's item is checked.
        for (const settingsfile::SplitSize& entry : settingsfile::kSplitSizes)
            EXPECT_EQ(window->isMenuItemChecked(entry.menuId), entry.menuId == c.item)
                << entry.menuId;
        window.reset();
        appState().setSettings(nullptr, nullptr);
    }
}

TEST_F(MainWindowTest, StoredOptionsCheckTheirItems) {
    // Each stored option reaches its menu item and, where one exists, the application state and
    // the engine; with clipboard copying on, the BMP-file item is left unchecked.
    writeSettings({"Snapshot_Deinterlace=true", "Snapshot_CopyToClipboard=true",
                   "UseBackgroundRenderer=false", "FileSplitSzene=false"});
    makeWindow();
    EXPECT_TRUE(window->isMenuItemChecked(ZRSBMainWindow::DeinterlaceItem));
    EXPECT_TRUE(window->isMenuItemChecked(ZRSBMainWindow::ClipboardItem));
    EXPECT_FALSE(window->isMenuItemChecked(ZRSBMainWindow::BmpFileItem));
    EXPECT_FALSE(window->isMenuItemChecked(ZRSBMainWindow::BackgroundRendererItem));
    EXPECT_FALSE(appState().useBackgroundRenderer);
    EXPECT_EQ(engineInt("Enable Background Rendering"), 0);
    EXPECT_FALSE(window->isMenuItemChecked(ZRSBMainWindow::SceneDetectionItem));
    EXPECT_FALSE(appState().sceneDetection);
}

TEST_F(MainWindowTest, PositionsTravelThroughTheHub) {
    makeWindow();
    showWindow();
    addClips({50, 50});
    window->updateContents(window.get());
    // Two clips of 50 frames give 100 frames, so the last frame is 99.
    const int last = frames(window->editor()->endPosition()) - 1;
    ASSERT_GT(last, 0);

    // From the storyboard: the slider and the preview follow; the storyboard sent it.
    ZRStoryboard* storyboard = window->storyboard();
    const int cell = storyboard->currentCell();
    const double fraction = storyboard->currentFraction();
    // The storyboard is named as the sender, so its own cell and fraction must stay as they were.
    Q_EMIT storyboard->positionChanged(pos(30), storyboard);
    EXPECT_EQ(storyboard->currentCell(), cell);
    EXPECT_EQ(storyboard->currentFraction(), fraction);
    // The slider takes the position as a fraction of the last frame: 30 / 99.
    EXPECT_NEAR(window->positionSlider()->position(), 30.0 / last, 1e-9);
    EXPECT_EQ(frames(window->currentPosition()), 30);
    ASSERT_NE(window->previewFrame()->preview()->currentPosition(), nullptr);
    EXPECT_EQ(frames(window->previewFrame()->preview()->currentPosition()), 30);

    // From the slider: the fraction of the project, the clip under it reaches the trimmers.
    Q_EMIT window->positionSlider()->positionChanged(1.0, window->positionSlider());
    EXPECT_EQ(frames(window->currentPosition()), last);
    EXPECT_EQ(window->currentObject(), window->editor()->lastObject());
    EXPECT_EQ(window->trimmerLeft()->getCurrentObject(), window->editor()->lastObject());

    // Fractions off the range stay inside the project.
    for (double fraction : {-0.5, std::nan(""), 7.0}) {
        window->gotoPosition(fraction, nullptr);
        EXPECT_GE(frames(window->currentPosition()), 0);
        EXPECT_LE(frames(window->currentPosition()), last);
    }
}

TEST_F(MainWindowTest, ShortProjectsNeverMoveTheSlider) {
    makeWindow();
    // For a project that is empty or one frame long, the slider keeps the 0.25 it was set to when
    // the window goes to frame 0.
    for (int length : {0, 1}) {
        SCOPED_TRACE(length);
        window->editor()->newProject();
        if (length) addClips({1});
        window->positionSlider()->setEnabled(true);
        window->positionSlider()->gotoPosition(0.25, nullptr);
        window->gotoPosition(pos(0), nullptr);
        EXPECT_DOUBLE_EQ(window->positionSlider()->position(), 0.25);
    }
}

// The status bar that showed a clip's times (the storyboard's or a track's hover text) shows
// them as a trim in a trimmer has made them, not as they were.
TEST_F(MainWindowTest, ATrimInATrimmerShowsTheClipsNewTimes) {
    makeWindow();
    addClips({40, 40, 40});
    IZRObject* middle = window->editor()->objectAt(1);
    // Going to the middle clip loads it into the right trimmer.
    window->gotoObject(middle, nullptr);
    ASSERT_EQ(window->trimmerRight()->getCurrentObject(), middle);
    const QString before = clipStatusText(factory(), middle);
    // The storyboard's hover text puts the clip's times on the status bar before the trim.
    Q_EMIT window->storyboard()->status_message(before, 0);
    ASSERT_EQ(window->statusBar()->currentMessage(), before);
    ZRSlider* slider = window->trimmerRight()->currentSlider();
    // Moves the mark to half the slider's value, which shortens the clip below its 40 frames.
    window->trimmerRight()->setMarkInOut(slider, slider->value() / 2);
    ASSERT_LT(frames(middle->duration()), 40);
    const QString after = window->statusBar()->currentMessage();
    EXPECT_NE(after, before);
    // The bar now shows the text the clip gives after the trim.
    EXPECT_EQ(after, clipStatusText(factory(), middle));
}

// After an edit the status bar describes what the edit left under the pointer, not the clip
// as it was: a cut with the knife shows the part under the pointer, a deletion by key the clip
// that moved up under it, and with the pointer off the timeline the clip selected.
TEST_F(MainWindowTest, AfterAnEditTheStatusShowsTheClipUnderThePointer) {
    makeWindow();
    showWindow();
    // The window must be active for the mouse and key events below to reach the view.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Button 1 of the storyboard's group shows the timeline.
    window->storyboard()->modeGroup()->button(1)->click();
    QCoreApplication::processEvents();
    ZRTimelineView* view = window->timelineView();
    ASSERT_TRUE(view->isVisible());
    addClips({100, 100});
    QCoreApplication::processEvents();
    ZRTimelineTrack* video = view->trackAt(1);
    // The pointer rests 30 pixels into the time area, in the middle of the video track's height.
    const int y = video->contentRect().center().y();
    const QPoint over(view->timeAreaRect().left() + 30, y);
    const auto status = [&] { return window->statusBar()->currentMessage(); };
    // Finds the clip at the frame under x = 30 by the timeline's scale (rounded to a whole frame),
    // frees the position it made, and returns that clip's text.
    const auto underPointer = [&] {
        IZRPos* at = pos(int(std::lround(view->timeScale().framesAt(30))));
        IZRObject* clip = window->editor()->clipAtPosition(at);
        factory()->destroyPos(at);
        return clipStatusText(factory(), clip);
    };

    QTest::mouseMove(view, over);
    const QString whole = clipStatusText(factory(), window->editor()->objectAt(0));
    ASSERT_EQ(status(), whole);
    // Tool button 2 is used as the knife: the click at the pointer splits the first clip, giving
    // three objects.
    QTest::mouseClick(view->toolButton(2), Qt::LeftButton);
    QTest::mouseMove(view, over);
    QTest::mouseClick(view, Qt::LeftButton, {}, over);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->editor()->objectCount(), 3);
    EXPECT_NE(status(), whole);
    EXPECT_EQ(status(), underPointer());

    // The arrow again: the part under the pointer selected and deleted with the key.
    QTest::mouseClick(view->toolButton(0), Qt::LeftButton);
    QTest::mouseMove(view, over);
    window->editor()->clearAllSelections();
    window->editor()->select(1);
    const QString cut = status();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->editor()->objectCount(), 2);
    EXPECT_NE(status(), cut);
    EXPECT_EQ(status(), underPointer());

    // Off the timeline: the clip selected.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view, &leave);
    const QString before = status();
    window->editor()->clearAllSelections();
    window->editor()->select(0);
    IZRObject* last = window->editor()->objectAt(1);
    // The split is made 20 frames into the last clip, away from the selected clip 0, which the
    // status must then show.
    IZRPos* inside = pos(int(last->startPos()->toFrames()) + 20);
    ASSERT_NE(window->editor()->splitObject(last, inside), nullptr);
    factory()->destroyPos(inside);
    QCoreApplication::processEvents();
    EXPECT_NE(status(), before);
    EXPECT_EQ(status(), clipStatusText(factory(), window->editor()->objectAt(0)));
}

// Whichever control made the edit, the status bar describes the clip left under the pointer or
// the one selected: files dropped on the storyboard and on the timeline (the pointer resting
// where they fell), and a frame step in a trimmer, which leaves the storyboard's selection as it
// was.
TEST_F(MainWindowTest, AfterADropOrATrimmerStepTheStatusShowsTheClip) {
    makeWindow();
    showWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTemporaryDir media;
    // Makes an empty file, then sends a Leave, a drag enter that must be accepted and a drop, all
    // at the same point, and lets the events run.
    const auto dropFile = [&](QWidget* target, const char* name, QPoint at) {
        const QString path = media.filePath(QLatin1String(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // The pointer went to the browser for the file and comes back dragging it: the view
        // sees it leave and then only the drag.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(target, &leave);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QCoreApplication::processEvents();
    };
    const auto status = [&] { return window->statusBar()->currentMessage(); };
    const auto textOf = [&](int i) {
        return clipStatusText(factory(), window->editor()->objectAt(i));
    };
    ZRStoryboard* board = window->storyboard();
    // The point in cell i: for cell 0 that is (167 + 34, 74) = (201, 74); each further cell lies
    // 80 pixels to the right.
    const auto cellPoint = [](int i) { return QPoint(167 + 80 * i + 34, 49 + 25); };

    // On the storyboard: into the empty project, then onto the first cell, where it goes in.
    dropFile(board, "first.avi", cellPoint(0));
    ASSERT_EQ(window->editor()->objectCount(), 1);
    EXPECT_EQ(status(), textOf(0));
    // A file dropped on the first cell goes in before the clip there, so it becomes object 0.
    dropFile(board, "second.avi", cellPoint(0));
    ASSERT_EQ(window->editor()->objectCount(), 2);
    EXPECT_EQ(status(), textOf(0));
    EXPECT_TRUE(QString::fromUtf8(window->editor()->objectAt(0)->name()).endsWith("second.avi"));

    // On the timeline's video track, near its start.
    board->modeGroup()->button(1)->click();
    QCoreApplication::processEvents();
    ZRTimelineView* view = window->timelineView();
    ASSERT_TRUE(view->isVisible());
    const QPoint over(view->timeAreaRect().left() + 30,
                      view->trackAt(1)->contentRect().center().y());
    dropFile(view, "third.avi", over);
    ASSERT_EQ(window->editor()->objectCount(), 3);
    // The clip under the drop point, found the same way as underPointer in the previous test.
    IZRPos* at = pos(int(std::lround(view->timeScale().framesAt(30))));
    const QString underPointer = clipStatusText(factory(), window->editor()->clipAtPosition(at));
    factory()->destroyPos(at);
    EXPECT_FALSE(status().isEmpty());
    EXPECT_EQ(status(), underPointer);

    // A trimmer's step: the clip clicked on the storyboard, then the right trimmer's Frame Back.
    window->editor()->newProject();
    board->modeGroup()->button(0)->click();
    QCoreApplication::processEvents();
    addClips({40, 40});
    QCoreApplication::processEvents();
    board->setFocus();
    QTest::mouseClick(board, Qt::LeftButton, {}, cellPoint(0));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->editor()->isSelected(0));
    ASSERT_EQ(status(), textOf(0));
    ZRPushButton* frameBack = nullptr;
    // The Frame Back button is found by its tooltip among the right trimmer's buttons.
    for (ZRPushButton* b : window->trimmerRight()->findChildren<ZRPushButton*>())
        if (b->toolTip() == QStringLiteral("Frame Back")) frameBack = b;
    ASSERT_NE(frameBack, nullptr);
    const QString before = status();
    // The pointer moves over the button and the board is told it has left, so the status can't
    // come from hovering the board.
    QTest::mouseMove(frameBack);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(board, &leave);
    QTest::mouseClick(frameBack, Qt::LeftButton);
    QCoreApplication::processEvents();
    // One frame back shortens clip 0 from 40 frames to 39, and it stays selected.
    EXPECT_EQ(frames(window->editor()->objectAt(0)->duration()), 39);
    EXPECT_TRUE(window->editor()->isSelected(0));
    EXPECT_NE(status(), before);
    EXPECT_EQ(status(), textOf(0));
}

// The player that stops as the capture or produce page takes its place leaves the editing views
// greyed under that page: they take no part in its Tab order.
TEST_F(MainWindowTest, APlayerStoppedByAnotherPageLeavesTheViewsGreyed) {
    makeWindow();
    showWindow();
    addClips({30});
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        // On the capture page (0) and the produce page (2) the player reports that it has stopped;
        // the views stay disabled until the editing mode (1) comes back.
        window->slotSetVeskMode(mode);
        ZRSBPreview* player = window->previewFrame()->preview();
        Q_EMIT player->playingChanged(false);
        Q_EMIT window->previewFrame()->stateChanged();
        EXPECT_FALSE(window->storyboard()->isEnabled());
        EXPECT_FALSE(window->timelineView()->isEnabled());
        window->slotSetVeskMode(1);
        EXPECT_TRUE(window->storyboard()->isEnabled());
    }
}

TEST_F(MainWindowTest, ObjectsTravelThroughTheHub) {
    makeWindow();
    addClips({40, 40, 40});
    IZRObject* middle = window->editor()->objectAt(1);

    // A clip from one trimmer reaches the other.
    Q_EMIT window->trimmerLeft()->objectChanged(middle, window->trimmerLeft());
    EXPECT_EQ(window->currentObject(), middle);
    EXPECT_EQ(window->trimmerRight()->getCurrentObject(), middle);
    EXPECT_TRUE(window->positionSlider()->isEnabled());

    // An object the editor deletes is dropped everywhere.
    window->editor()->removeClip(middle, true, true);
    EXPECT_EQ(window->currentObject(), nullptr);
    EXPECT_NE(window->trimmerLeft()->getCurrentObject(), middle);
    EXPECT_NE(window->trimmerRight()->getCurrentObject(), middle);
    EXPECT_NE(window->trimmerLeft()->neighbourObject(), middle);
    EXPECT_NE(window->trimmerRight()->neighbourObject(), middle);

    // Emptying the project empties the hub and the trimmers.
    window->gotoObject(window->editor()->objectAt(1), nullptr);
    ASSERT_NE(window->trimmerRight()->getCurrentObject(), nullptr);
    window->editor()->newProject();
    EXPECT_EQ(window->trimmerLeft()->getCurrentObject(), nullptr);
    EXPECT_EQ(window->trimmerRight()->getCurrentObject(), nullptr);
    EXPECT_EQ(window->trimmerLeft()->neighbourObject(), nullptr);
    EXPECT_EQ(window->trimmerRight()->neighbourObject(), nullptr);
    EXPECT_EQ(window->currentObject(), nullptr);
    EXPECT_EQ(frames(window->currentPosition()), 0);
    EXPECT_FALSE(window->trimmerLeft()->isEnabled());
    EXPECT_FALSE(window->positionSlider()->isEnabled());
}

TEST_F(MainWindowTest, ModesShowTheirWidgets) {
    makeWindow();
    showWindow();
    QWidget* editing[] = {window->previewFrame(), window->positionSlider(), window->trimmerLeft(),
                          window->trimmerRight()};
    struct Case {
        int mode;
        QWidget* page;
    } cases[] = {{0, window->importView()}, {2, window->producePage()}, {1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        window->modeButton(c.mode)->click();
        for (QWidget* w : editing)
            EXPECT_EQ(w->isVisible(), c.mode == 1) << w->objectName().toStdString();
        EXPECT_EQ(window->importView()->isVisible(), c.mode == 0);
        EXPECT_EQ(window->producePage()->isVisible(), c.mode == 2);
        EXPECT_EQ(window->storyboard()->isEnabled(), c.mode == 1);
        EXPECT_EQ(window->timelineView()->isEnabled(), c.mode == 1);
        if (c.page) {
            // Each page is wider than the preview frame and starts where the left trimmer does.
            EXPECT_GT(c.page->width(), window->previewFrame()->width());
            EXPECT_EQ(c.page->x(), window->trimmerLeft()->x());
        }
    }
    // An unknown mode number leaves the preview frame shown.
    window->slotSetVeskMode(5);
    EXPECT_TRUE(window->previewFrame()->isVisible());
}

// The smallest window, on every page and in both views, fits a 1024x768 screen with room left
// for the window frame and title bar.
TEST_F(MainWindowTest, TheSmallestWindowFitsA1024By768Screen) {
    makeWindow();
    showWindow();
    // 1008 by 720: the screen less 16 pixels for the frame and 48 for the title bar.
    const QSize screen(1024 - 16, 768 - 48);
    for (int mode : {1, 0, 2}) {
        window->modeButton(mode)->click();
        for (int view : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", view " << view);
            // Only the editing mode has two views to switch between; the other pages are checked
            // twice over.
            if (mode == 1) window->storyboard()->modeGroup()->button(view)->click();
            QCoreApplication::processEvents();
            // The least size the window can take is the larger of its hint and its set minimum.
            const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
            EXPECT_LE(least.width(), screen.width());
            EXPECT_LE(least.height(), screen.height());
            window->resize(least);
            QCoreApplication::processEvents();
            // At that size, no visible edge widget may end past the window's right edge.
            QWidget* const edges[] = {window->browser(), window->producePage(),
                                      window->importView(), window->previewFrame(),
                                      window->trimmerRight()};
            for (QWidget* w : edges) {
                if (!w->isVisible()) continue;
                EXPECT_LE(w->mapTo(window.get(), QPoint(w->width(), 0)).x(), window->width())
                    << w->objectName().toStdString() << " " << w->width();
            }
            // Nothing on the page shown runs past its right edge.
            QWidget* page = mode == 0   ? static_cast<QWidget*>(window->importView())
                            : mode == 2 ? window->producePage()
                                        : nullptr;
            // Every visible child of the capture or produce page must also end inside the page.
            const QList<QWidget*> parts = page ? page->findChildren<QWidget*>() : QList<QWidget*>();
            for (QWidget* w : parts) {
                if (!w->isVisible() || w->isWindow()) continue;
                EXPECT_LE(w->mapTo(page, QPoint(w->width(), 0)).x(), page->width())
                    << w->metaObject()->className() << " " << w->objectName().toStdString();
            }
        }
    }
    // Back to the editing mode for the next test.
    window->modeButton(1)->click();
}

// Grown on the produce page (as when maximised), the window shows its background at once in the
// gaps between the page, the browser and the storyboard: what reached the screen is what a fresh
// paint gives.
TEST_F(MainWindowTest, AWindowGrownOnTheProducePageShowsItsWholeBackground) {
    makeWindow();
    showWindow();
    window->modeButton(2)->click();
    QCoreApplication::processEvents();
    window->resize(1500, 950);
    QCoreApplication::processEvents();
    ASSERT_NE(window->screen(), nullptr);
    // The grab from the screen is what reached the display; widget grab() paints the window
    // afresh; the two must be the same size to compare.
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    const QImage fresh = window->grab().toImage();
    ASSERT_EQ(shown.size(), fresh.size());
    QWidget* page = window->producePage();
    const QRect pageRect(page->mapTo(window.get(), QPoint(0, 0)), page->size());
    const int browserLeft = window->browser()->mapTo(window.get(), QPoint(0, 0)).x();
    // The column between the page and the browser, and the row under the page.
    int differing = 0;
    // Counts differing pixels in the column between the page and the browser, and in the row two
    // pixels under the page across the whole width.
    for (int y = pageRect.top(); y <= pageRect.bottom(); ++y)
        for (int x = pageRect.right() + 1; x < browserLeft; ++x)
            differing += shown.pixel(x, y) != fresh.pixel(x, y);
    for (int x = 0; x < window->width(); ++x)
        differing += shown.pixel(x, pageRect.bottom() + 2) != fresh.pixel(x, pageRect.bottom() + 2);
    EXPECT_EQ(differing, 0);
    window->modeButton(1)->click();
}

// A window made wide on the capture or produce page and narrowed again comes back as narrow
// as it was: the page it showed wide sets no minimum beyond what the pages need at the start.
TEST_F(MainWindowTest, AWidePageDoesNotKeepTheWindowWide) {
    makeWindow();
    showWindow();
    const QSize start = window->size();
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        window->modeButton(mode)->click();
        QCoreApplication::processEvents();
        // What the page needs before the window is widened, which is the limit after narrowing.
        const QSize need = window->minimumSizeHint();
        window->resize(1600, 900);
        QCoreApplication::processEvents();
        // Switching to the other page and back shows both pages at the wide size.
        window->modeButton(mode == 0 ? 2 : 0)->click(); // the other page, shown wide
        window->modeButton(mode)->click();
        QCoreApplication::processEvents();
        window->resize(start);
        QCoreApplication::processEvents();
        EXPECT_LE(window->minimumSizeHint().width(), need.width());
        EXPECT_LE(window->minimumSizeHint().height(), need.height());
        // The resize back to the starting size must succeed in full.
        EXPECT_EQ(window->size(), start);
        QWidget* page =
            mode == 0 ? static_cast<QWidget*>(window->importView()) : window->producePage();
        // The page must not run into the browser once narrowed.
        EXPECT_LE(page->geometry().right(), window->browser()->x());
    }
    window->modeButton(1)->click();
}

TEST_F(MainWindowTest, ViewSwitchesShowOneView) {
    makeWindow();
    showWindow();
    EXPECT_TRUE(window->storyboard()->isVisible());
    EXPECT_FALSE(window->timelineView()->isVisible());
    // The storyboard's own Timeline button.
    window->storyboard()->modeGroup()->button(1)->click();
    EXPECT_TRUE(window->timelineView()->isVisible());
    EXPECT_FALSE(window->storyboard()->isVisible());
    EXPECT_TRUE(window->timelineView()->modeGroup()->button(1)->isChecked());
    window->timelineView()->modeGroup()->button(0)->click();
    EXPECT_TRUE(window->storyboard()->isVisible());
    EXPECT_FALSE(window->timelineView()->isVisible());
    EXPECT_TRUE(window->storyboard()->modeGroup()->button(0)->isChecked());
    // An unknown view number leaves the storyboard shown.
    window->slotViewModeChanged(2);
    EXPECT_TRUE(window->storyboard()->isVisible());
}

// A tall window gives its spare height to the timeline, not to empty ground under the player;
// the storyboard keeps its height and the browser takes the rest in its mode.
TEST_F(MainWindowTest, SpareHeightGoesToTheTimeline) {
    makeWindow();
    showWindow();
    window->resize(1600, 1170);
    window->storyboard()->modeGroup()->button(1)->click();
    QCoreApplication::processEvents();
    ZRTimelineView* timeline = window->timelineView();
    ASSERT_TRUE(timeline->isVisible());
    // At 1600 by 1170 the timeline takes at least 300 pixels above its hint.
    EXPECT_GE(timeline->height(), timeline->sizeHint().height() + 300);
    EXPECT_GE(window->browser()->height(), window->browser()->sizeHint().height());
    const int timelineTop = timeline->mapTo(window.get(), QPoint(0, 0)).y();
    const int browserBottom =
        window->browser()->mapTo(window.get(), QPoint(0, window->browser()->height())).y();
    // The browser's bottom comes within 20 pixels of the view beneath it, with the timeline shown
    // and again with the storyboard.
    EXPECT_LE(timelineTop - browserBottom, 20);

    window->timelineView()->modeGroup()->button(0)->click();
    QCoreApplication::processEvents();
    ZRStoryboard* storyboard = window->storyboard();
    ASSERT_TRUE(storyboard->isVisible());
    const int storyboardTop = storyboard->mapTo(window.get(), QPoint(0, 0)).y();
    const int tallBrowserBottom =
        window->browser()->mapTo(window.get(), QPoint(0, window->browser()->height())).y();
    EXPECT_LE(storyboardTop - tallBrowserBottom, 20);
}

// The notices of one load make one box, which names what is missing by kind (a few names,
// then how many more) and speaks of clips only when clips are missing.
TEST_F(MainWindowTest, LoadFailuresShowOneBoxThatNamesThem) {
    makeWindow();
    using What = ZRLoadFailedEvent::What;
    // The fixed clip text opens the box whenever clips are missing.
    const QString clips = QStringLiteral(
        "One or more clips could not be loaded. Maybe they have\nbeen deleted or removed from "
        "their original position.\nBlank clips will be inserted into the project");
    struct Case {
        const char* what;
        QList<std::pair<What, QString>> notices;
        QString text;
    };
    QList<std::pair<What, QString>> many;
    // Eight clip names, so the box lists the first four and adds "and 4 more".
    for (int i = 1; i <= 8; ++i)
        many.append({What::Clip, QStringLiteral("/media/clip%1.avi").arg(i)});
    const Case cases[] = {
        {"a clip, told twice, and one with no name",
         {{What::Clip, QStringLiteral("x.avi")},
          {What::Clip, QStringLiteral("x.avi")},
          {What::Clip, QString()}},
         clips + QStringLiteral("\nx.avi")},
        {"only a transition",
         {{What::Transition, QStringLiteral("Cross Fade")}},
         QStringLiteral("These transitions are not installed. Blank ones keep their places, "
                        "shown as cuts, and the project keeps them:\nCross Fade")},
        {"many clips, an effect and a transition left out",
         many + QList<std::pair<What, QString>>{{What::Effect, QStringLiteral("Amber Haze")},
                                                {What::StrayTransition,
                                                 QStringLiteral("Slide (00:00:40.00)")}},
         clips + QStringLiteral("\n/media/clip1.avi\n/media/clip2.avi\n/media/clip3.avi\n"
                                "/media/clip4.avi\nand 4 more\n\n"
                                "These effects are not installed. The project keeps them; they "
                                "leave the picture as it is:\nAmber Haze\n\n"
                                "These transitions lay where no two clips overlap and were left "
                                "out:\nSlide (00:00:40.00)")},
        {"clips laid elsewhere",
         {{What::MovedClip, QStringLiteral("Beach moved from 00:00:01.00 to 00:00:00.00")},
          {What::MovedClip, QStringLiteral("moved from -00:00:05.06 to 00:00:04.00")}},
         QStringLiteral("These clips were laid elsewhere than the file placed them, one after "
                        "another from the start as the storyboard holds them:\nBeach moved "
                        "from 00:00:01.00 to 00:00:00.00\nmoved from -00:00:05.06 to "
                        "00:00:04.00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.warnings.clear();
        services.warningTexts.clear();
        appState().clipLoadWarnings = 0;
        // Every notice is posted as its own event before any of them is processed, so that one
        // load's notices arrive together.
        for (const auto& [what, text] : c.notices)
            QCoreApplication::postEvent(window.get(), new ZRLoadFailedEvent(text, what));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // One box, titled "Loading project", holding the whole text.
        EXPECT_EQ(services.warnings, QStringList{QStringLiteral("Loading project")});
        EXPECT_EQ(services.warningTexts, QStringList{c.text});
        // The count takes every notice, repeated, nameless and non-clip ones included: 3 in the
        // first case and 1 in the second.
        EXPECT_EQ(appState().clipLoadWarnings, c.notices.size());
    }
}

TEST_F(MainWindowTest, AHaltedRendererStaysOff) {
    makeWindow(true);
    // Two halts in a row: each leaves the item unchecked, the engine at 0 and the setting "false",
    // and each warns, giving two warnings.
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::postEvent(window.get(), new ZRRendererHaltedEvent());
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isMenuItemChecked(ZRSBMainWindow::BackgroundRendererItem));
        EXPECT_EQ(engineInt("Enable Background Rendering"), 0);
        EXPECT_EQ(entry(settingsfile::kUseBackgroundRenderer), QStringLiteral("false"));
    }
    EXPECT_EQ(services.warnings.size(), 2);
    // A new project asks for a profile once through the fake dialog and does not switch rendering
    // back on.
    window->slotNewProject();
    EXPECT_EQ(services.profileDialogs, 1);
    EXPECT_EQ(engineInt("Enable Background Rendering"), 0);
}

TEST_F(MainWindowTest, ThePlayersStateReachesTheViews) {
    makeWindow();
    addClips({30});
    ZRPushButton* play = window->transportButton(2);
    {
        // The blocker keeps the checked play button from sending its signals, so only stateChanged
        // can uncheck it.
        const QSignalBlocker block(play);
        play->setChecked(true);
    }
    // The views are disabled by hand, so that only the player's stopped state can enable them
    // again.
    window->storyboard()->setEnabled(false);
    window->positionSlider()->setEnabled(false);
    // The player is stopped: the views come back and the play button goes off.
    Q_EMIT window->previewFrame()->stateChanged();
    EXPECT_FALSE(play->isChecked());
    EXPECT_TRUE(window->storyboard()->isEnabled());
    EXPECT_TRUE(window->positionSlider()->isEnabled());
}
