// The File menu's project commands, the caption, the save-changes prompt, the keys, showing the
// window and closing it.

#include "app/ZRSBMainWindow.h"

#include "app/ZRFormatCompletion.h"
#include "app/ZRSettingsFile.h"
#include "app/ZRVeskSplash.h"
#include "browser/ZRSBBrowser.h"
#include "capture/ZRImportView.h"
#include "classes/widgets/ZRPushButton.h"
#include "common/config/QConfig.h"
#include "editor/ZRCallbacks.h"
#include "editor/ZRNotifier.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRThumbnailRenderer.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRObjectFactory.h"
#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"
#include "output/ZRExportView.h"
#include "output/ZRProfileDialog.h"
#include "views/ZRSBPSlider.h"
#include "views/ZRSBPreview.h"
#include "views/ZRSBPreviewFrame.h"
#include "views/ZRSBTrimmer.h"
#include "views/ZRSBVideoView.h"
#include "views/ZRStoryboard.h"
#include "views/ZRTimelineView.h"
#include "views/ZRWindowServices.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStandardPaths>

#include <array>
#include <mutex>

using namespace settingsfile;

namespace {

QString projectFilter() {
    return ZRSBMainWindow::tr("Project File (*.zrs)") + QLatin1String(";;") +
           ZRSBMainWindow::tr("All Files (*.*)");
}

void setBackgroundRendering(IZRTimeline* timeline, bool on) {
    if (timeline) timeline->settings()->setIntSetting("Enable Background Rendering", on ? 1 : 0);
}

} // namespace

QString ZRSBMainWindow::projectStartPath() const {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return (documents.isEmpty() ? QDir::homePath() : documents) + QStringLiteral("/My Projects");
}

// The settings table keeps these in "General Settings": another part of the program may have
// selected any group last.
void ZRSBMainWindow::rememberPath(const char* key, const QString& path) {
    QConfig* config = settings();
    if (!config) return;
    config->setGroup(QLatin1String(kGeneral));
    config->writeEntry(QLatin1String(key), QDir::toNativeSeparators(path));
}

QString ZRSBMainWindow::normalisedName(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    return QFileInfo(info.absolutePath() + QLatin1Char('/') + info.baseName() + QLatin1Char('.') +
                     extension)
        .absoluteFilePath();
}

QString ZRSBMainWindow::projectFileName(const QString& path) {
    // The engine adds ".zrs" to any other name, this exact ending only: the name shown is then
    // the one written.
    QString name = QFileInfo(path).absoluteFilePath();
    if (!name.endsWith(QLatin1String(".zrs"))) name += QLatin1String(".zrs");
    return name;
}

QString ZRSBMainWindow::confirmedName(const QString& path) {
    if (!QFileInfo::exists(path)) return path;
    // The file is named: the question is about what will be written, not what was typed.
    const bool overwrite = ZRWindowServices::current().confirmOverwrite(
        this, windowTitle(),
        QDir::toNativeSeparators(path) + QLatin1String("\n\n") +
            tr("Saving the file will overwrite the original file on the disk.\nDo you really "
               "want to continue ?"));
    return overwrite ? path : QString();
}

bool ZRSBMainWindow::writeProject(const QString& path) {
    if (m_editor->saveProject(path)) return true;
    QString text = tr("The project could not be saved to:") + QLatin1Char('\n') +
                   QDir::toNativeSeparators(path);
    char* cause = nullptr;
    if (m_timeline && m_timeline->settings()->getStringSetting("Save Failure", &cause) && cause &&
        *cause)
        text += QLatin1Char('\n') + QString::fromUtf8(cause);
    ZRWindowServices::current().warning(this, tr("Save Project"), text);
    return false;
}

void ZRSBMainWindow::slotUpdateCaption() {
    QString caption = windowTitle();
    static const QRegularExpression bracketed(QStringLiteral("\\[.*\\]"));
    const QRegularExpressionMatch match = bracketed.match(caption);
    if (match.hasMatch())
        caption.replace(match.capturedStart(), match.capturedLength(),
                        QLatin1Char('[') + m_projectName + QLatin1Char(']'));
    setWindowTitle(caption);
}

namespace {

// Titles, music and effects tracks count as much as the clip chain: a project whose clips are
// all gone may still hold edits worth saving.
bool holdsAnyObject(IZRTimeline* timeline) {
    if (!timeline) return false;
    for (const bool video : {true, false}) {
        for (int track = 1; track <= 100; ++track) {
            ZRGuardedList* list = timeline->track(track, video);
            if (!list) continue;
            std::lock_guard listLock(*list);
            if (list->count() > 0) return true;
        }
    }
    return false;
}

} // namespace

bool ZRSBMainWindow::maybeSave() {
    if (!appState().modified || !holdsAnyObject(m_timeline)) return false;
    const QString text = tr("Save the latest changes for") + QLatin1String(" [") +
                         QFileInfo(m_projectName).fileName() + QLatin1String("] ?");
    switch (ZRWindowServices::current().askSaveChanges(this, QStringLiteral("Clipstead 5"), text)) {
    case ZRWindowServices::SaveAnswer::Cancel:
        return true;
    case ZRWindowServices::SaveAnswer::DontSave:
        return false;
    case ZRWindowServices::SaveAnswer::Save:
        return !slotSaveProject();
    }
    return true;
}

void ZRSBMainWindow::setUntitled() {
    setMenuItemEnabled(SaveItem, false);
    setMenuItemEnabled(SaveAsItem, false);
    m_titled = false;
    m_projectName = tr("Untitled");
    slotUpdateCaption();
}

void ZRSBMainWindow::lastProfile(int& format, bool& standard) {
    format = kDefaultProfileFormat;
    standard = true;
    if (QConfig* config = settings()) {
        config->setGroup(QLatin1String(kGeneral));
        format = readInt(*config, kProfileDialogFormat, kDefaultProfileFormat);
        standard = readBool(*config, kProfileDialogStandard, true);
    }
    // A hand-edited format off the dialog's list reads as the default.
    if (format < 0 || format >= ZRProfileDialog::kProfileCount) format = kDefaultProfileFormat;
}

void ZRSBMainWindow::holdingFrameViews(const std::function<void()>& change) {
    using PaintLock = std::unique_lock<ZRSBVideoView>;
    // The order of ZRSBMainWindow.h; an array's elements go in reverse.
    const std::array<PaintLock, 6> held{
        PaintLock(*m_previewFrame->preview()),       PaintLock(*m_trimmerLeft->currentView()),
        PaintLock(*m_trimmerLeft->neighbourView()),  PaintLock(*m_trimmerRight->currentView()),
        PaintLock(*m_trimmerRight->neighbourView()), PaintLock(*m_producePage->preview())};
    change();
}

void ZRSBMainWindow::applyProjectFormat(int profile, bool ntsc, int width, int height,
                                        double frameRate, int sampleRate) {
    ZRAppState& state = appState();
    holdingFrameViews([&] {
        // The thumbnails' thread renders with positions the new rate rewrites.
        std::unique_lock<ZRThumbnailRenderer> thumbnails;
        if (ZRThumbnailRenderer* renderer = m_editor->thumbnailRenderer())
            thumbnails = std::unique_lock(*renderer);
        {
            std::lock_guard lock(state.lock);
            state.formatIndex = profile;
            state.ntsc = ntsc;
            state.frameWidth = width;
            state.frameHeight = height;
            state.frameRate = frameRate;
        }
        IZRSettings* engine = m_timeline->settings();
        engine->setIntPairSetting("Video Dimensions", width, height);
        engine->setDoubleSetting("Framerate", frameRate);
        engine->setIntTripleSetting("Audio Settings", sampleRate, 16, 2);
    });
    IZRSettings* engine = m_timeline->settings();
    engine->setIntSetting("Force Background Rendering Video Format", profile == 0);
    m_producePage->selectChosenProfile();
    engine->setIntSetting("Preview Mode", 1);
    // Every New, Open and failed load passes here: none of them keeps the range or the place
    // the user marked in the project before, which a render of the next would otherwise cut.
    startProjectWhole();
}

void ZRSBMainWindow::startProjectWhole() {
    m_positionSlider->setMarkIn(0.0);
    m_positionSlider->setMarkOut(0.0);
    m_positionSlider->gotoPosition(0.0, this);
}

void ZRSBMainWindow::applyFirstStartFormat() {
    if (!m_timeline) return;
    const ZRProfileDialog::Format format = ZRProfileDialog::formatOf(kDefaultProfileFormat, 1);
    applyProjectFormat(kDefaultProfileFormat, true, format.width, format.height, format.frameRate,
                       format.sampleRate);
}

bool ZRSBMainWindow::loadProjectFile(const QString& path) {
    if (!m_timeline) return false;
    applyFirstStartFormat();
    (void)takeFormatLinesNotSet();
    if (!m_editor->loadProject(path)) return false;
    const QStringList missing = takeFormatLinesNotSet();
    if (missing.isEmpty()) return true;

    ZRFileFormat file;
    file.hasFrame = !missing.contains(QLatin1String("Video Dimensions"));
    file.hasRate = !missing.contains(QLatin1String("Framerate"));
    file.hasSound = !missing.contains(QLatin1String("Audio Settings"));
    IZRSettings* engine = m_timeline->settings();
    int bits = 0, channels = 0;
    engine->getIntPairSetting("Video Dimensions", &file.width, &file.height);
    engine->getDoubleSetting("Framerate", &file.frameRate);
    engine->getIntTripleSetting("Audio Settings", &file.sampleRate, &bits, &channels);
    const std::optional<ZRFormatChoice> choice = completeFileFormat(file);
    if (!choice) {
        discardLoadNotices();
        m_editor->newProject();
        ZRNotifier::current().critical(
            QCoreApplication::translate("QApplication", "Load error"),
            QCoreApplication::translate("QApplication", "An error occured during load process...") +
                QLatin1Char('\n') + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
                QLatin1String(", ") + formatCompletionRefusal(file, missing));
        return false;
    }
    const ZRProfileDialog::Format first = ZRProfileDialog::formatOf(kDefaultProfileFormat, 1);
    const ZRProfileDialog::Format& whole = choice->format;
    if (whole.width == first.width && whole.height == first.height &&
        whole.frameRate == first.frameRate && whole.sampleRate == first.sampleRate)
        return true;
    // The file read its positions at the first-start rate and made its titles for that frame:
    // it runs again in the format it takes, whose lines it has set the same.
    discardLoadNotices();
    applyProjectFormat(choice->profile, choice->ntsc, whole.width, whole.height, whole.frameRate,
                       whole.sampleRate);
    const bool loaded = m_editor->loadProject(path);
    (void)takeFormatLinesNotSet();
    return loaded;
}

void ZRSBMainWindow::slotNewProject() {
    if (!m_timeline || !mayStopCameraPlay() || maybeSave()) return;
    ZRAppState& state = appState();
    int format = kDefaultProfileFormat;
    bool standard = true;
    lastProfile(format, standard);
    {
        std::lock_guard lock(state.lock);
        state.formatIndex = format;
        state.ntsc = standard;
    }
    ZRProfileDialog dialog(this, "zrprofiledialog");
    dialog.slotSetProfile(format);
    dialog.slotSetStandard(standard ? 1 : 0);
    setBackgroundRendering(m_timeline, false);
    // The window paints before the dialog opens. Timers wait for the dialog's own loop: a large
    // media folder lists itself a slice per timer turn, and those slices would all run first.
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers, 500);
    const int result = ZRWindowServices::current().runProfileDialog(dialog);
    QCoreApplication::processEvents();
    if (result == 1 && m_timeline) {
        if (m_browser->currentTab() == 1) m_browser->hideAllPreviews();
        m_modeButtons[1]->setChecked(true);
        slotSetVeskMode(1);
        if (QConfig* config = settings()) {
            config->setGroup(QLatin1String(kGeneral));
            config->writeEntry(QLatin1String(kProfileDialogFormat), dialog.profile());
            config->writeEntry(QLatin1String(kProfileDialogStandard), dialog.standard() == 1);
        }
        applyProjectFormat(dialog.profile(), dialog.standard() == 1, dialog.frameWidth(),
                           dialog.frameHeight(), dialog.frameRate(), dialog.sampleRate());

        m_storyboard->slotNewProject();
        m_previewFrame->preview()->update();
        m_browser->slotNewProject();
        setUntitled();
        m_editor->newProject();
        // After the project is emptied: the sound tracks' headers show the engine's mute and
        // level, which a new project starts over.
        m_timelineView->slotNewProject();
        allItemsDeleted();
        updateContents(this);
        m_positionSlider->gotoPosition(0.0, this);
        {
            // The player starts over with the project: its header and frame show the start.
            ZRScopedPos start(m_timeline->factory());
            const QSignalBlocker block(m_previewFrame);
            m_previewFrame->gotoPosition(start.get(), this);
        }
        state.setModified(false);
    }
    if (state.useBackgroundRenderer) setBackgroundRendering(m_timeline, true);
}

void ZRSBMainWindow::projectOpened(const QString& path) {
    // The sound tracks' headers show the mute and level the project set, at start as from Open.
    m_timelineView->slotNewProject();
    m_projectName = QFileInfo(path).absoluteFilePath();
    slotUpdateCaption();
    m_titled = true;
    setMenuItemEnabled(SaveItem, true);
    setMenuItemEnabled(SaveAsItem, true);
    updateContents(this);
    m_storyboard->updateLayout();
    gotoObject(m_editor->firstObject(), this);
    {
        ZRScopedPos start(m_timeline->factory());
        gotoPosition(start.get(), this);
    }
    appState().setModified(true);
    message(tr("Done."), 2000);
}

void ZRSBMainWindow::projectLoadFailed(const QString& status) {
    m_currentObject = nullptr;
    m_editor->newProject();
    m_timelineView->slotNewProject();
    // The refused file may have set a format before it stopped, and at start no New set one:
    // the empty project takes the format a New gives, that of the last profile chosen.
    if (m_timeline) {
        int profile = kDefaultProfileFormat;
        bool ntsc = true;
        lastProfile(profile, ntsc);
        const ZRProfileDialog::Format format = ZRProfileDialog::formatOf(profile, ntsc ? 1 : 0);
        applyProjectFormat(profile, ntsc, format.width, format.height, format.frameRate,
                           format.sampleRate);
    }
    updateContents(this);
    // The project was emptied: a later Save must not write it over the file that was open.
    setUntitled();
    appState().setModified(false);
    // Emptying the project clears the status bar (no text about an object outlives it): the
    // status comes after it.
    message(status, 2000);
}

void ZRSBMainWindow::slotOpenProject() {
    if (!m_timeline || !mayStopCameraPlay() || maybeSave()) return;
    const QString name = ZRWindowServices::current().fileName(this, true, tr("Open Project..."),
                                                              projectStartPath(), projectFilter());
    if (name.isEmpty()) return;
    rememberPath(kOpenProjectFolder, QFileInfo(name).absoluteFilePath());
    QCoreApplication::processEvents();
    setBackgroundRendering(m_timeline, false);
    message(tr("Loading project '") + name + QLatin1String("' ..."), 2000);
    if (!loadProjectFile(name)) {
        projectLoadFailed(tr("Error while loading project."));
    } else {
        m_modeButtons[1]->setChecked(true);
        slotSetVeskMode(1);
        projectOpened(name);
    }
    if (appState().useBackgroundRenderer) setBackgroundRendering(m_timeline, true);
}

bool ZRSBMainWindow::slotSaveProject() {
    if (!m_timeline) return false;
    QString name = m_projectName;
    if (!m_titled) {
        const QString start =
            projectStartPath() + QLatin1Char('/') + QFileInfo(m_projectName).fileName();
        name = ZRWindowServices::current().fileName(this, false, tr("Save As..."), start,
                                                    projectFilter());
        if (name.isEmpty()) return false;
        rememberPath(kSaveProjectFolder, QFileInfo(name).absoluteFilePath());
        name = confirmedName(projectFileName(name));
        if (name.isEmpty()) return false;
    } else if (const QString written = projectFileName(name); written != name) {
        // A project opened under another ending is written beside it, as another file.
        name = confirmedName(written);
        if (name.isEmpty()) return false;
    }
    if (!writeProject(name)) return false;
    m_projectName = name;
    slotUpdateCaption();
    m_titled = true;
    appState().setModified(false);
    return true;
}

void ZRSBMainWindow::slotSaveProjectAs() {
    if (!m_timeline) return;
    const QString start =
        projectStartPath() + QLatin1Char('/') + QFileInfo(m_projectName).fileName();
    const QString chosen =
        ZRWindowServices::current().fileName(this, false, tr("Save As..."), start, projectFilter());
    if (chosen.isEmpty()) return;
    const QString name = confirmedName(projectFileName(chosen));
    if (name.isEmpty()) return;
    rememberPath(kSaveProjectFolder, QFileInfo(chosen).absolutePath());
    if (!writeProject(name)) return;
    m_projectName = name;
    slotUpdateCaption();
    // The caption and the close question now name the file written: a later Save writes it
    // there, rather than asking again and writing wherever the dialog starts.
    m_titled = true;
    appState().setModified(true);
}

void ZRSBMainWindow::show() {
    delete ZRVeskSplash::current();
    QMainWindow::show();
    draggingMode(false);
    if (m_startupProject.isEmpty()) {
        if (!m_startupWarning.isEmpty())
            ZRWindowServices::current().warning(this, tr("Open Project"), m_startupWarning);
        slotNewProject();
    } else {
        message(tr("Loading project '") + m_startupProject + QLatin1String("' ..."), 2000);
        if (!loadProjectFile(m_startupProject))
            projectLoadFailed(tr("An error occured during load process..."));
        else
            projectOpened(m_startupProject);
    }
    // A capture the program was killed in left its segments: they are the user's recording.
    // Told last, so that no message of the start-up replaces the line that says so.
    m_importView->listUnfinishedCaptures();
}

void ZRSBMainWindow::keyPressEvent(QKeyEvent* e) {
    // A focused storyboard has seen the key first: it reaches the window only when unhandled.
    switch (e->key()) {
    case Qt::Key_Plus:
        if (m_timelineView->isVisible()) m_timelineView->slotZoomIn();
        break;
    case Qt::Key_Minus:
        if (m_timelineView->isVisible()) m_timelineView->slotZoomOut();
        break;
    case Qt::Key_Escape:
        if (appState().exportRunning.load() &&
            ZRWindowServices::current().confirmAbort(this, tr("Exporting"),
                                                     tr("Do you want to abort export?")))
            m_abortRequested = true;
        break;
    default:
        QMainWindow::keyPressEvent(e);
        break;
    }
}

void ZRSBMainWindow::keyReleaseEvent(QKeyEvent* e) {
    QMainWindow::keyReleaseEvent(e);
}

bool ZRSBMainWindow::mayStopWorkToClose() {
    QString text;
    if (m_producePage && m_producePage->burning())
        text = tr("A Video CD is being burnt. Closing the program stops the burn, and the disc "
                  "will not be usable.\nDo you want to close the program?");
    else if (m_producePage && m_producePage->rendering())
        text = tr("A render is running. Closing the program stops it, and its file is not "
                  "kept.\nDo you want to close the program?");
    else if (m_producePage && m_producePage->recordingToCamcorder())
        text = tr("A record to the camcorder is running. Closing the program stops it; the tape "
                  "keeps what was recorded up to then.\nDo you want to close the program?");
    else
        return true;
    enum { Close, KeepWorking };
    if (ZRWindowServices::current().question(this, QStringLiteral("Clipstead 5"), text,
                                             {tr("Close"), tr("Keep Working")}, KeepWorking,
                                             KeepWorking) != Close)
        return false;
    // The camcorder pauses and stops before anything else is asked: left recording behind a
    // question, it would record the last frame again until its tape ends.
    if (m_producePage && m_producePage->recordingToCamcorder()) m_producePage->stopCameraPlay();
    return true;
}

bool ZRSBMainWindow::mayStopCameraPlay() {
    if (!m_producePage || !m_producePage->playingToCamcorder()) return true;
    if (m_producePage->recordingToCamcorder()) {
        enum { Stop, KeepWorking };
        const QString text =
            tr("A record to the camcorder is running. Another project stops it; the tape keeps "
               "what was recorded up to then.\nDo you want to stop the record?");
        if (ZRWindowServices::current().question(this, QStringLiteral("Clipstead 5"), text,
                                                 {tr("Stop the Record"), tr("Keep Working")},
                                                 KeepWorking, KeepWorking) != Stop)
            return false;
    }
    // The play reads the project the command replaces: it ends first.
    m_producePage->stopCameraPlay();
    return true;
}

void ZRSBMainWindow::closeEvent(QCloseEvent* e) {
    ZRAppState& state = appState();
    if (state.previewPlaying.load() || !mayStopWorkToClose() || maybeSave()) {
        e->ignore();
        return;
    }
    // A render stops as its own Stop stops it, at the engine's next frame.
    if (state.exportRunning.load()) state.stopRequested = true;
    // The burn's outside programs and image go now: the program may end before another event.
    if (m_producePage) m_producePage->stopBurn();
    setBackgroundRendering(m_timeline, false);
    e->accept();
}
