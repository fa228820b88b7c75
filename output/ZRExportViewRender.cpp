// The produce page's render to file and its progress: the disk watch and the stop requests.
#include "output/ZRExportView.h"

#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRLabel.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRTabBar.h"
#include "common/config/QConfig.h"
#include "editor/ZRAppState.h"
#include "engine/api/IZRTimeline.h"
#include "output/RenderName.h"
#include "output/ZRDiskWatch.h"
#include "views/ZRSBPSlider.h"
#include "views/ZRSBPreview.h"
#include "views/ZRWindowServices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>

namespace {

constexpr const char* kGeneralGroup = "General Settings";
// The render's own sound format for its run: the project's "Audio Settings", which a save
// during the render writes, stay as they are.
constexpr const char* kOutputAudioSettings = "Output Audio Settings";
constexpr const char* kPreviewMode = "Preview Mode";
// The format that writes numbered segments beside its list.
constexpr const char* kSegmentedFormat = "AVI-DV Multifile";
// The format whose output the split size cuts into numbered files, each a stream of its own.
constexpr const char* kSplitFormat = "MPEG";
// Pending events run at least this often while the engine renders on the GUI thread.
constexpr qint64 kEventIntervalMs = 50;

void inform(QWidget* parent, const QString& text) {
    ZRWindowServices::current().informAbort(parent, QLatin1String(ZRExportView::kMessageCaption),
                                            text);
}

// A name refused before anything started: the user chooses another, so the box offers OK; there
// is nothing to abort.
void askAnotherName(QWidget* parent, const QString& text) {
    ZRWindowServices::current().information(parent, QLatin1String(ZRExportView::kMessageCaption),
                                            text);
}

// Fills the "%d" places of a translated text in turn; a translation with fewer places loses
// the numbers it has no room for rather than reading past them.
QString fillNumbers(QString text, std::initializer_list<int64_t> numbers) {
    int from = 0;
    for (int64_t n : numbers) {
        const int at = text.indexOf(QLatin1String("%d"), from);
        if (at < 0) break;
        const QString value = QString::number(n);
        text.replace(at, 2, value);
        from = at + int(value.size());
    }
    return text;
}

} // namespace

void ZRExportView::setFreeSpaceQuery(FreeSpaceQuery query) {
    m_freeSpace = std::move(query);
}

void ZRExportView::setControlsEnabled(bool on) {
    for (ZRComboBox* box : {m_profileBox, m_videoCodecBox, m_frameRateBox, m_widthBox, m_heightBox,
                            m_audioCodecBox, m_sampleRateBox, m_channelsBox})
        box->setEnabled(on);
    // Enabled together, the boxes a format fixes would take edits the render never uses.
    if (on) applyAudioRule();
    if (on) {
        applyTransportRule();
    } else {
        for (int i = 0; i < TransportCount; ++i)
            if (i != Play) m_transport[size_t(i)]->setEnabled(false);
    }
    m_markInButton->setEnabled(on);
    m_markOutButton->setEnabled(on);
    m_tabBar->setEnabled(on);
    const ExportProfile* profile = currentProfile();
    const bool editable = on && profile && profile->userMade;
    m_saveButton->setEnabled(editable);
    m_deleteButton->setEnabled(editable);
}

void ZRExportView::showRenderFailure(int result, const QString& cause) {
    switch (result) {
    case 1: {
        QString text = tr("An unspecified error occured during the export process!");
        if (!cause.isEmpty()) text += QLatin1Char('\n') + cause;
        inform(this, text);
        break;
    }
    case 2:
        inform(this, tr("The video settings were not accepted by the choosen video codec!"));
        break;
    case 3:
        inform(this, tr("The audio settings were not accepted by the choosen audio codec!"));
        break;
    default:
        break;
    }
}

// A stored profile can hold values the validators would never let through (a group written by
// hand, keys missing): the engine is not handed a frame of no pixels or a sound of no channels.
bool ZRExportView::checkProfile(const ExportProfile& profile) {
    if (!profile.checkVideo()) {
        showRenderFailure(2);
        return false;
    }
    if (!profile.checkAudio()) {
        showRenderFailure(3);
        return false;
    }
    return true;
}

// Refused before anything is written: files that could not be named as the user chose, or
// that lists and settings could not name again.
bool ZRExportView::checkRenderName(const QString& fileName, const ExportTarget& target) {
    const bool segmented = target.formatName == QLatin1String(kSegmentedFormat);
    switch (rendername::check(fileName, segmented)) {
    case rendername::Problem::None:
        break;
    case rendername::Problem::ControlCharacter:
        askAnotherName(this, tr("The file name holds a line break or another control character.\n"
                                "Please choose a name without them."));
        return false;
    case rendername::Problem::TooLong:
        askAnotherName(this, tr("The file name is too long for the files of this format.\n"
                                "Please choose a shorter name."));
        return false;
    }
    // A folder is never replaced by a render: refused before the overwrite question.
    const QFileInfo info(fileName);
    if (info.isDir()) {
        askAnotherName(this, tr("A folder has this name: %1\nPlease choose another name.")
                                 .arg(QDir::toNativeSeparators(fileName)));
        return false;
    }
    return true;
}

void ZRExportView::reportRenderName(const QString& chosen, const QString& written,
                                    QStringList passedOver) {
    // An engine that names no file in the way still moved off the name chosen.
    if (passedOver.isEmpty() && !written.isEmpty() && written != chosen) passedOver << chosen;
    ZRAppState::Hub* hub = appState().hub;
    if (passedOver.isEmpty() || !hub) return;
    hub->message(rendername::keptFilesText(passedOver, written), 0);
}

void ZRExportView::endRender() {
    m_rendering = false;
    ZRAppState& state = appState();
    state.exportRunning = false;
    state.stopRequested = false;
    if (state.hub) state.hub->clearAbortRequest();
}

void ZRExportView::slotRenderClicked() {
    ZRAppState& state = appState();
    const ExportProfile* current = currentProfile();
    if (!current) return;
    if (state.exportRunning.load()) {
        // The engine's next progress call answers the stop.
        state.stopRequested = true;
        return;
    }
    if (!m_timeline || m_timeline->endPosition()->toFrames() == 0.0) return;
    if (!commitTypedValues()) return;

    state.exportRunning = true;
    const ExportProfile profile = *current;
    if (!checkProfile(profile)) {
        endRender();
        return;
    }
    const ExportTarget target = applyExportSettings();
    if (!target.settingsSaved) {
        showRenderFailure(1);
        endRender();
        return;
    }

    QConfig* config = appState().settings();
    QString start;
    if (config) {
        config->setGroup(QLatin1String(kGeneralGroup));
        if (config->hasKey(QLatin1String(kExportFileNameKey)))
            start = config->readEntry(QLatin1String(kExportFileNameKey));
        else if (config->hasKey(QLatin1String(kMediaFolderKey)))
            start = config->readEntry(QLatin1String(kMediaFolderKey));
    }
    start += tr("/Untitled");
    const QString filter = target.filter + QLatin1String(";;") + tr("All Files (*.*)");
    const QString chosen =
        ZRWindowServices::current().fileName(this, false, tr("Produce As..."), start, filter);
    if (chosen.isEmpty()) {
        endRender();
        return;
    }

    // The name keeps its folder; from the first dot of the file's own name on it is replaced by
    // the format's extension (a dot in a folder name is no extension).
    const QFileInfo info(chosen);
    QString base = info.fileName();
    if (const qsizetype dot = base.indexOf(QLatin1Char('.')); dot >= 0) base.truncate(dot);
    if (!target.extension.isEmpty()) base += QLatin1Char('.') + target.extension;
    QString fileName = QDir(info.absolutePath()).filePath(base);
    if (!checkRenderName(fileName, target)) {
        endRender();
        return;
    }
    if (QFileInfo::exists(fileName)) {
        const QString caption = state.mainWindow ? state.mainWindow->windowTitle() : QString();
        const bool segmented = target.formatName == QLatin1String(kSegmentedFormat);
        if (!ZRWindowServices::current().confirmOverwrite(
                this, caption, rendername::overwriteQuestion(fileName, segmented)))
            fileName.clear();
    }
    QCoreApplication::processEvents();

    if (fileName.isEmpty()) {
        endRender();
        return;
    }
    m_exportFolder = QFileInfo(fileName).absolutePath();
    if ((config = appState().settings())) {
        config->setGroup(QLatin1String(kGeneralGroup));
        config->writeEntry(QLatin1String(kExportFileNameKey), m_exportFolder);
    }
    if (int64_t(m_timeline->endPosition()->toFrames()) == 0) {
        endRender();
        return;
    }
    runRender(profile, target, fileName);
}

void ZRExportView::runRender(const ExportProfile& profile, const ExportTarget& target,
                             const QString& fileName) {
    ZRAppState& state = appState();
    // From here on the render's own steps let events through, the window's close among them.
    m_rendering = true;
    IZRSettings* engine = m_timeline->settings();
    engine->setIntTripleSetting(kOutputAudioSettings, profile.sampleRate, 16, profile.channels);

    setControlsEnabled(false);
    state.setComponentsEnabled(false, ZRAppState::AllComponents);
    const bool sliderWasBlocked = m_slider->blockSignals(true);
    {
        const QSignalBlocker block(m_transport[Play]);
        m_transport[Play]->setChecked(false);
    }
    m_transport[Play]->setEnabled(false);
    m_renderButton->setText(tr("Stop"));
    updateLastFrame();
    engine->setIntSetting(kPreviewMode, 0);
    {
        const QSignalBlocker block(this);
        slotMarkInChanged(m_slider->markIn(), m_slider);
        slotMarkOutChanged(m_slider->markOut(), m_slider);
    }
    // The engine renders the marked range only when it is in order; otherwise from the start.
    m_renderStartMs = *m_markIn <= m_markOut ? m_markIn->toMilliseconds() : 0.0;
    // The whole path, in the file system's encoding: a cut one would name another file.
    const QByteArray path = QFile::encodeName(QDir::toNativeSeparators(fileName));
    const QByteArray format = target.formatName.toLatin1();
    m_freeAtStart = 0;
    m_diskLabel->clear();
    m_diskLabel->show();
    m_diskLabel->raise();
    if (state.hub) state.hub->clearAbortRequest();
    m_sinceEvents.start();
    QCoreApplication::processEvents();
    // The preview's own thread stays idle while the render runs: it would compose frames beside
    // the export, and while it waits for the frame buffer the render holds, its paint lock drops
    // every frame the render hands the preview. A pass in progress ends first.
    m_preview->suspendThread();
    m_preview->lock();
    m_preview->unlock();

    const QDateTime started = QDateTime::currentDateTime();
    const int result =
        m_timeline->exportProject(path.constData(), format.constData(), m_markIn, m_markOut,
                                  profile.width, profile.height, profile.fps);
    // The engine answers 0 also for a render it stopped: its file is not the whole range.
    const bool stopped = state.stopRequested.load();
    QString cause;
    char* failure = nullptr;
    if (result != 0 && engine->getStringSetting("Export Failure", &failure) && failure)
        cause = QString::fromUtf8(failure);
    showRenderFailure(result, cause);
    engine->setIntSetting(kPreviewMode, 1);
    m_preview->resumeThread();
    if (result == 0 && !stopped) {
        char* written = nullptr;
        if (engine->getStringSetting("Export Filename", &written) && written && *written) {
            const QString name = QFile::decodeName(written);
            // A DV render's list is added as it is, the one item that plays the render; an
            // MPEG render cut into files of their own adds each of them.
            for (const QString& file : rendername::producedFiles(
                     name, target.formatName == QLatin1String(kSplitFormat), started))
                state.addBrowserFile(QLatin1String(kProducedFolder), file, 0);
            QStringList passedOver;
            char* names = nullptr;
            if (engine->getStringSetting("Export Passed Over", &names) && names && *names)
                for (const QByteArray& line : QByteArray(names).split('\n'))
                    passedOver << QFile::decodeName(line);
            reportRenderName(QFile::decodeName(path), name, passedOver);
        }
    }

    setControlsEnabled(true);
    state.setComponentsEnabled(true, ZRAppState::ModeButtons | ZRAppState::Browser |
                                         ZRAppState::MenuBar | ZRAppState::Trimmers);
    m_slider->blockSignals(sliderWasBlocked);
    m_transport[Play]->setEnabled(true);
    engine->setIntTripleSetting(kOutputAudioSettings, 0, 0, 0);
    m_renderButton->setText(tr("Render"));
    m_diskLabel->hide();
    // The render drew its frames into the preview and moved the knob without moving the
    // preview's position: both go to where the render ended, so that what shows, the time and
    // Play agree.
    gotoPosition(m_slider->position(), nullptr);
    if (stopped && state.hub)
        state.hub->message(tr("The render was stopped; its file was not kept."), 0);
    endRender();
}

void ZRExportView::processEventsEvery50ms() {
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEventIntervalMs) return;
    QCoreApplication::processEvents();
    m_sinceEvents.start();
}

void ZRExportView::exportProgress(IZRPos* position, bool recompressing) {
    ZRAppState& state = appState();
    // Without events a render of a slow project would freeze the page between the once-a-second
    // disk checks; they also bring the Render click and Escape that stop it.
    processEventsEvery50ms();
    if (state.hub && state.hub->abortRequested()) state.stopRequested = true;
    if (!position || !m_timeline) return;

    {
        const QSignalBlocker block(m_slider);
        m_slider->gotoPosition(fractionOf(position), this);
    }
    // Buffer 1 holds the frame the export composed (the others are the engine's work buffers).
    if (recompressing && position->frames() == 0)
        m_preview->slotDisplayIZRImage(m_timeline->imageBuffer(1));
    if (m_freeAtStart != 0 && position->frames() != 0) return;
    watchDiskSpace(position);
}

void ZRExportView::watchDiskSpace(IZRPos* position) {
    ZRAppState& state = appState();
    const std::optional<int64_t> free =
        m_freeSpace ? m_freeSpace(m_exportFolder) : std::optional<int64_t>();
    // Unknown free space (the folder went away) stops nothing, as on the capture page.
    if (!free) {
        m_diskLabel->clear();
        return;
    }
    if (*free < kMinimumFreeBytes) {
        inform(this, tr("Less than 5 MB free disk space left, aborting export progress!"));
        state.stopRequested = true;
        return;
    }
    // The events pending now, once: with a time budget a steady stream of posted events (timers,
    // frame notices) would hold the render for the whole budget every second of output.
    QCoreApplication::processEvents();
    m_sinceEvents.start();
    if (m_freeAtStart == 0) {
        m_freeAtStart = *free;
        m_diskLabel->setText(tr("Initializing ..."));
        return;
    }
    // Elapsed output time counts from the start of the rendered range, not of the timeline.
    const int64_t elapsed = int64_t((position->toMilliseconds() - m_renderStartMs) * 0.001);
    const diskwatch::Estimate estimate = diskwatch::estimate(m_freeAtStart, *free, elapsed);
    if (estimate.kind == diskwatch::Estimate::Kind::None) return;
    if (estimate.kind == diskwatch::Estimate::Kind::Empty) {
        m_diskLabel->clear();
        return;
    }
    if (estimate.tooLittle) {
        inform(this, tr("Less than 1 minute left on device, aborting export progress!"));
        state.stopRequested = true;
    }
    m_diskLabel->setText(fillNumbers(tr("Space for %dh %dmin %ds left on device"),
                                     {estimate.hours(), estimate.minutes(), estimate.seconds()}));
}
