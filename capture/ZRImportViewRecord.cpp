// The capture page's recording side: folder and file name, the target check, start and stop,
// the record timer and display, and collecting a finished capture.
#include "capture/ZRImportView.h"

#include "capture/ZRGraphFactory.h"
#include "capture/ZRImportViewDisplay.h"
#include "capture/ZRImportViewFiles.h"
#include "capture/ZRRemoteCtrl.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRLabel.h"
#include "classes/widgets/ZRTCWidget.h"
#include "common/config/QConfig.h"
#include "editor/ZRAppState.h"
#include "platform/segments/MpegJoiner.h"
#include "platform/system/FileNameCheck.h"
#include "platform/system/OwnFiles.h"
#include "platform/system/RecordingRecords.h"
#include "platform/system/RegistryFile.h"
#include "views/ZRWindowServices.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcImport)

namespace {

constexpr const char* kGeneral = "General Settings";
constexpr const char* kPostProcKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\PostProc";

// Puts `text` at the top of `combo` (once) and makes it current, signals blocked.
void putOnTop(ZRComboBox* combo, const QString& text) {
    const QSignalBlocker block(combo);
    const int existing = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (existing >= 0) combo->removeItem(existing);
    // A full list refuses insertions: the oldest name makes room for the new one.
    while (combo->count() > 0 && combo->count() >= combo->maxCount())
        combo->removeItem(combo->count() - 1);
    combo->insertItem(0, text);
    combo->setCurrentIndex(0);
    combo->clearFocus();
    combo->setToolTip(text);
}

void setLabelColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    if (p.color(QPalette::WindowText) == colour) return;
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

int64_t ZRImportView::now() const {
    return m_clock ? m_clock() : 0;
}

std::optional<int64_t> ZRImportView::freeBytes() const {
    return m_freeSpace ? m_freeSpace(folderText()) : std::nullopt;
}

QString ZRImportView::folderText() const {
    return m_folderCombo->currentText();
}

QString ZRImportView::fileText() const {
    return m_fileCombo->currentText();
}

void ZRImportView::setFolder(const QString& text) {
    if (text.isEmpty()) return;
    putOnTop(m_folderCombo, QDir::toNativeSeparators(text));
}

void ZRImportView::setFileName(const QString& text) {
    if (text.isEmpty()) return;
    const QString base = capturefiles::withoutCaptureExtension(text);
    // A name the file-name box would refuse could leave the folder or name no file.
    if (!capturefiles::acceptsBaseName(base)) return;
    putOnTop(m_fileCombo, base);
}

void ZRImportView::recomputeCapturePath() {
    const QString folder = folderText();
    const QString base = fileText();
    if (folder.isEmpty() || base.isEmpty()) {
        m_capturePath.clear();
        return;
    }
    m_capturePath =
        QDir(QDir::fromNativeSeparators(folder))
            .absoluteFilePath(base + u'.' + capturefiles::extensionForClass(m_videoClass));
}

void ZRImportView::targetFileCheck() {
    const QString folder = QDir::fromNativeSeparators(folderText());
    const QString base = fileText();
    if (!capturefiles::nameInUse(folder, base)) return;
    // The question names the files the capture would write over, and Yes deletes those alone:
    // other files that share the name are no part of the capture and stay.
    const QStringList atStake = capturefiles::filesAtStake(folder, base);
    if (atStake.isEmpty()) return;
    // No is the default: Enter keeps what may be the only copy of a recording.
    const QStringList kept = keptAmong(folder, atStake);
    QHash<QString, QString> causes;
    for (const QString& name : kept)
        causes.insert(
            name, m_keptCauses.value(QFileInfo(QDir(folder).filePath(name)).absoluteFilePath()));
    const int answer = ZRWindowServices::current().question(
        this, tr("Overwriting Media Files"),
        capturefiles::overwriteQuestion(folder, atStake, kept, causes),
        {tr("Yes"), tr("No"), tr("Abort")}, 1, 2);
    if (answer == 0) {
        capturefiles::removeFiles(folder, atStake);
    } else {
        setFileName(capturefiles::nextFreeName(folder, QStringLiteral("capture0000")));
        recomputeCapturePath();
        m_nameNote =
            tr("The files of '%1' are kept: the capture goes to '%2'").arg(base, fileText());
    }
}

bool ZRImportView::moveToFreeName() {
    const QString folder = QDir::fromNativeSeparators(folderText());
    const QString base = fileText();
    if (capturefiles::filesAtStake(folder, base).isEmpty()) return false;
    takeNextFreeName(folder);
    m_nameNote = tr("'%1' was taken meanwhile: the capture goes to '%2'").arg(base, fileText());
    return true;
}

void ZRImportView::takeNextFreeName(const QString& folder) {
    setFileName(capturefiles::nextFreeName(folder, fileText()));
    m_rememberedFile = fileText();
    recomputeCapturePath();
    writeMediaKeys();
}

QStringList ZRImportView::keptAmong(const QString& folder, const QStringList& names) const {
    const QDir dir(folder);
    QStringList kept;
    for (const QString& name : names)
        if (m_keptCaptures.contains(QFileInfo(dir.filePath(name)).absoluteFilePath())) kept << name;
    return kept;
}

void ZRImportView::cleanFolders() {
    if (!m_rememberedFolder.isEmpty() && QFileInfo(m_rememberedFolder).isDir())
        capturefiles::removeEmptyCaptureFiles(QDir::fromNativeSeparators(m_rememberedFolder));
    m_rememberedFolder = folderText();
    capturefiles::removeEmptyCaptureFiles(QDir::fromNativeSeparators(m_rememberedFolder));
}

void ZRImportView::deletePendingFile() {
    // Only an empty file the capture itself left: the name may belong to the user's file now.
    if (!m_pendingFile.isEmpty()) capturefiles::removeEmptyOwnFile(m_pendingFile);
    m_pendingFile.clear();
}

void ZRImportView::clearTiming() {
    m_startTime = 0;
    m_freeAtStart.reset();
}

void ZRImportView::writeMediaKeys() {
    QConfig* config = appState().settings();
    if (!config) return;
    config->setGroup(QLatin1String(kGeneral));
    // The stored folder the page could not use stays in the settings until another is chosen.
    if (m_standInFolder.isEmpty() || folderText() != m_standInFolder) {
        m_standInFolder.clear();
        config->writeEntry(QStringLiteral("MediaFolder"), QDir::toNativeSeparators(folderText()));
    }
    config->writeEntry(QStringLiteral("MediaFile"), fileText());
}

void ZRImportView::slotSelectFile() {
    if (m_recordState == Recording) {
        if (folderText() != m_rememberedFolder) setFolder(m_rememberedFolder);
        if (fileText() != m_rememberedFile) setFileName(m_rememberedFile);
        return;
    }
    recomputeCapturePath();
    tearDown();
    if (m_transport) m_transport->resetStates();
    cleanFolders();
    deletePendingFile();
    m_rememberedFolder = folderText();
    m_rememberedFile = fileText();
    if (!m_videoName.isEmpty()) {
        targetFileCheck();
        createFactory();
        buildCaptureGraph();
    }
    refresh();
    writeMediaKeys();
}

void ZRImportView::slotTempFolderSelected() {
    const QString folder = ZRWindowServices::current().folderName(
        this, tr("Choose Media Files Directory"), QDir::fromNativeSeparators(folderText()));
    if (folder.isEmpty()) return;
    m_standInFolder.clear(); // chosen, even when it is the folder in force
    setFolder(folder);
    slotSelectFile();
}

void ZRImportView::slotTempFolderActivated(const QString& text) {
    if (!text.isEmpty())
        slotSelectFile();
    else if (!m_rememberedFolder.isEmpty())
        setFolder(m_rememberedFolder);
}

void ZRImportView::slotTempFolderFocusLost() {
    if (folderText() != m_rememberedFolder) slotSelectFile();
}

void ZRImportView::slotOutputFilenameSelected() {
    const QString chosen =
        ZRWindowServices::current().fileName(this, false, tr("Capture file dialog"), m_capturePath,
                                             capturefiles::dialogFilterForClass(m_videoClass));
    if (chosen.isEmpty()) {
        setFileName(fileText());
        return;
    }
    const QFileInfo info(chosen);
    if (QDir(info.absolutePath()) != QDir(QDir::fromNativeSeparators(folderText())))
        setFolder(info.absolutePath());
    setFileName(info.fileName());
    slotSelectFile();
}

void ZRImportView::slotFilenameActivated(const QString& text) {
    setFileName(QFileInfo(text).fileName());
    slotSelectFile();
}

void ZRImportView::slotFilenameFocusLost() {
    slotFilenameActivated(fileText());
}

bool ZRImportView::takeRecordName() {
    const QString folder = QDir::fromNativeSeparators(folderText());
    // The box may show a name typed since the last one was taken (the list takes no more
    // names once full, and leaving the box takes none): the capture goes where the box says.
    const QString typed = capturefiles::withoutCaptureExtension(fileText());
    const QString extension = capturefiles::extensionForClass(m_videoClass);
    const QByteArray stem = QFile::encodeName(typed);
    // The longest names the writers make: a list or single file, and numbered segments.
    const int problem = capturefiles::acceptsBaseName(typed)
                            ? platform::fileCreationProblem(
                                  QFile::encodeName(folder).toStdString(),
                                  {(stem + '.' + QFile::encodeName(extension)).toStdString(),
                                   (stem + "999.avi").toStdString()})
                            : EINVAL;
    if (problem != 0) {
        const QString target = QDir::toNativeSeparators(
            problem == ENOENT || problem == ENOTDIR || problem == EACCES || problem == EROFS
                ? folder
                : QDir(folder).filePath(typed + u'.' + extension));
        ZRWindowServices::current().information(
            this, tr("Capture Not Started"),
            tr("The capture cannot be written to '%1': %2.\nPlease choose another folder or "
               "name, then record again.")
                .arg(target, QString::fromLocal8Bit(std::strerror(problem))));
        return false;
    }
    if (typed != fileText() || typed != m_rememberedFile) {
        setFileName(typed);
        m_rememberedFile = fileText();
    }
    // A file may have come under the name since it was chosen: the capture then goes to the
    // next free name.
    if (!moveToFreeName()) {
        recomputeCapturePath();
        writeMediaKeys();
    }
    return true;
}

void ZRImportView::slotStartRec() {
    if (!m_factory || !m_factory->graph() || m_videoName.isEmpty()) return;
    if (m_recordState != Recording) {
        if (!takeRecordName()) {
            setButtonsToggled(0, RecordHdd);
            return;
        }
        // The running graph takes the new name as it stands, so no frame the device plays
        // meanwhile is lost; only a writer that opened its file already needs a new build.
        if (m_factory->outputFileName() != m_capturePath &&
            !m_factory->renameCapture(m_capturePath)) {
            tearDown();
            if (m_transport) m_transport->resetStates();
            buildCaptureGraph();
            refresh();
            if (!m_factory || !m_factory->graph()) return;
        } else if (!m_nameNote.isEmpty()) {
            status(m_nameNote);
            m_nameNote.clear();
        }
    }
    m_recordState = Recording;
    m_tapeCommand = -1;
    // The capture streams are on before a stopped tape is started: every frame the camcorder
    // sends once it plays is written, however long its transport takes to come up to speed. A
    // writer that cannot begin (no room for its start, a folder that refuses its file) ends the
    // record at once, saying why, rather than a counter running over nothing.
    if (!m_factory->start()) {
        finishCapture(false);
        return;
    }
    if (m_videoClass == 2) {
        if (m_transport && !m_transport->isPlaying()) m_transport->clickPlayFwd();
        m_framesAtTapeCheck = 0;
        m_firstFrameTimer->start(m_tapeStartMs);
    }
    for (QWidget* w : {appState().editButton.data(), appState().produceButton.data()})
        if (w) w->setEnabled(false);
    m_startTime = now();
    m_freeAtStart = freeBytes();
    setButtonsEnabled(StopHdd, StopHdd | RecordHdd);
    m_resolutionCombo->setEnabled(false);
    m_audioFormatCombo->setEnabled(false);
}

void ZRImportView::slotStopRec() {
    if (!m_factory || !m_factory->graph() || m_videoName.isEmpty()) return;
    // A capture that ended by itself (its tape stopped, its timer ran out) is collected already:
    // a late stop must not tear down the next capture's graph and report it empty.
    if (m_recordState != Recording) return;
    finishCapture(false);
}

std::optional<int64_t> ZRImportView::reportFrames() {
    long captured = 0, dropped = 0;
    if (!m_factory || !m_factory->frameCounts(&captured, &dropped)) return std::nullopt;
    status(tr("%1 frames captured, %2 dropped").arg(captured).arg(dropped));
    return captured;
}

std::optional<int64_t> ZRImportView::capturedBytes() const {
    const QString target = m_factory && !m_factory->outputFileName().isEmpty()
                               ? m_factory->outputFileName()
                               : m_capturePath;
    if (target.isEmpty()) return std::nullopt;
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QStringList files =
        capturefiles::filesAtStake(folder.absolutePath(), info.completeBaseName());
    if (files.isEmpty()) return std::nullopt;
    int64_t total = 0;
    for (const QString& name : files)
        total += QFileInfo(folder.filePath(name)).size();
    return total;
}

std::optional<int64_t> ZRImportView::framesCaptured() const {
    long captured = 0, dropped = 0;
    if (!m_factory || !m_factory->frameCounts(&captured, &dropped)) return std::nullopt;
    return captured;
}

void ZRImportView::checkTapeFrames() {
    if (m_recordState != Recording || m_videoClass != 2 || !m_factory || !m_factory->graph())
        return;
    const std::optional<int64_t> frames = framesCaptured();
    // A path that does not count its frames cannot tell a stopped tape from a running one.
    if (!frames) return;
    const bool cameSince = *frames > m_framesAtTapeCheck;
    m_framesAtTapeCheck = *frames;
    // A tape that plays may still reach a recorded part; frames that come keep the capture.
    if (cameSince || (m_transport && m_transport->isPlaying())) {
        m_firstFrameTimer->start(m_tapeStartMs);
        return;
    }
    // The user stopped or moved the tape: that is why no picture comes, not the tape's end.
    if (const QString moved = tapeCommandText(m_tapeCommand); !moved.isEmpty()) {
        finishCapture(false,
                      tr("Nothing was captured: the camcorder's tape was %1 from the camera "
                         "controls before it sent a picture, so no file was written.")
                          .arg(moved),
                      tr("The capture has been stopped because the camcorder's tape was %1 from "
                         "the camera controls and no more pictures came")
                          .arg(moved));
        return;
    }
    finishCapture(false,
                  tr("Nothing was captured: the camcorder sent no picture and is not "
                     "playing (the tape may be at its end), so no file was written. "
                     "Wind the tape to a recorded part, then record again."),
                  tr("The capture has been stopped because the camcorder's tape stopped (it may "
                     "be at its end) and no more pictures came"));
}

void ZRImportView::noteTapeCommand(int command) {
    if (m_recordState != Recording) return;
    m_tapeCommand = command == ZRRemoteCtrl::PlayFwd ? -1 : command;
}

QString ZRImportView::tapeCommandText(int command) {
    switch (command) {
    case -1:
        return {};
    case ZRRemoteCtrl::WindRev:
    case ZRRemoteCtrl::FastRev:
    case ZRRemoteCtrl::PlayRev:
    case ZRRemoteCtrl::SlowRev:
        return tr("wound back");
    case ZRRemoteCtrl::WindFwd:
    case ZRRemoteCtrl::FastFwd:
        return tr("wound forward");
    case ZRRemoteCtrl::PausFwd:
    case ZRRemoteCtrl::StepRev:
    case ZRRemoteCtrl::StepFwd:
        return tr("paused");
    case ZRRemoteCtrl::Stop:
        return tr("stopped");
    default:
        return tr("moved");
    }
}

void ZRImportView::finishCapture(bool fromGraphStop, const QString& nothingCame,
                                 const QString& ended) {
    m_firstFrameTimer->stop();
    if (!fromGraphStop && m_transport) m_transport->clickStop();
    m_factory->stop();
    const std::optional<int64_t> frames = reportFrames();
    const int writerReason = m_factory->writerStopReason();
    const QString writerError = m_factory->writerError();
    const int writerErrorNumber = m_factory->writerErrorNumber();
    const std::optional<QString> written = m_factory->capturedFile();
    const QStringList writtenAlso = m_factory->furtherCapturedFiles();
    const QString unfinished = m_factory->unfinishedCapture();
    const bool unfinishedWhole = m_factory->unfinishedCaptureIsWhole();
    const std::vector<platform::RecordingRecord> records = m_factory->captureRecords();
    clearTiming();
    m_recordState = Idle;
    for (QWidget* w : {appState().editButton.data(), appState().produceButton.data()})
        if (w) w->setEnabled(true);
    m_propSelector->setCurrentIndex(0);
    tearDown();
    // The finished capture is no leftover.
    m_pendingFile.clear();
    if (m_transport) m_transport->resetStates();
    // A capture its writer could not close is no file to list yet: the next start completes
    // and lists it.
    QString kept = unfinished.isEmpty() ? collectCapture(fromGraphStop, written) : QString();
    const bool captured = !kept.isEmpty();
    // Segments no list could name are the capture themselves: each is listed, and named.
    if (captured)
        for (const QString& segment : writtenAlso)
            if (QFileInfo(segment).isFile()) {
                announce(QFileInfo(segment).absoluteFilePath());
                kept += QStringLiteral("', '") + QFileInfo(segment).absoluteFilePath();
            }

    // A capture that wrote nothing leaves its name free for the next one.
    if (captured || capturefiles::nameInUse(QDir::fromNativeSeparators(folderText()), fileText()))
        setFileName(
            capturefiles::nextFreeName(QDir::fromNativeSeparators(folderText()), fileText()));
    m_rememberedFile = fileText();
    recomputeCapturePath();
    if (!fromGraphStop && !QFileInfo::exists(m_capturePath)) buildCaptureGraph();
    refresh();
    setButtonsEnabled(RecordHdd, StopHdd | RecordHdd);
    setButtonsToggled(0, RecordHdd);
    writeMediaKeys();
    // The capture's entry under "Captured" and the name moved on past it are saved now, not a
    // few seconds later: a program killed meanwhile would list the capture nowhere and offer
    // its name to the next one. The writer's records of its files go only once that is on the
    // disk: until then a program killed leaves the capture for the next start to list.
    if (captured && !records.empty()) {
        if (saveSettingsAndWait()) platform::forgetRecordings(records);
    } else if (captured || !unfinished.isEmpty()) {
        saveSettingsNow();
    }
    // Nothing reached the disk: the writer could not begin, and says why.
    const bool neverBegan = !captured && unfinished.isEmpty() && frames == 0 &&
                            (capturedisplay::isWriterStop(writerReason) || !writerError.isEmpty());
    if (neverBegan)
        ZRWindowServices::current().information(
            this, tr("Capture Not Started"),
            notBegunText(writerReason, writerErrorNumber, writerError));
    else if (fromGraphStop && capturedisplay::isWriterStop(writerReason))
        ZRWindowServices::current().information(
            this, tr("Capture Stopped"),
            writerStopText(writerReason, kept, frames, unfinished, unfinishedWhole));
    else if (!unfinished.isEmpty())
        ZRWindowServices::current().information(this, tr("Capture Stopped"),
                                                unfinishedText(unfinished, unfinishedWhole));
    else if (!writerError.isEmpty())
        ZRWindowServices::current().information(
            this, tr("Capture Stopped"),
            (captured ? tr("The capture stopped early: %1.") : tr("Nothing was captured: %1."))
                .arg(writerError));
    else if (captured && !ended.isEmpty())
        ZRWindowServices::current().information(this, tr("Capture Stopped"),
                                                ended + u'.' + u'\n' + keptText(kept, frames));
    else if (!captured)
        ZRWindowServices::current().information(
            this, tr("Capture Stopped"),
            !nothingCame.isEmpty()
                ? nothingCame
                : tr("Nothing was captured: no picture came from the device, so no file was "
                     "written. Check that the device is playing a recorded part of the tape or "
                     "a signal, then record again."));
}

QString ZRImportView::writerStopText(int reason, const QString& kept, std::optional<int64_t> frames,
                                     const QString& unfinished, bool unfinishedWhole) const {
    const QString file = unfinished.isEmpty() ? kept : unfinished;
    const QString folder = QDir::toNativeSeparators(
        file.isEmpty() ? QDir::fromNativeSeparators(folderText()) : QFileInfo(file).absolutePath());
    QString text = capturedisplay::stopMessage(reason);
    text += reason == capturedisplay::DiskFull ? tr(" in '%1'.").arg(folder) : QStringLiteral(".");
    return text + u'\n' +
           (unfinished.isEmpty() ? keptText(kept, frames)
                                 : unfinishedText(unfinished, unfinishedWhole));
}

QString ZRImportView::unfinishedText(const QString& unfinished, bool whole) const {
    // The words of the start-up's box on the same case: the file is whole, only its name waits.
    if (whole)
        return tr("What was captured until then was completed and is kept under its \".part\" "
                  "name, because its folder did not allow the rename: '%1'. Its name is tried "
                  "again at the next start.")
            .arg(QDir::toNativeSeparators(unfinished));
    return tr("What was captured until then could not be completed: it is left as it is in '%1' "
              "and tried again at the next start.")
        .arg(QDir::toNativeSeparators(unfinished));
}

QString ZRImportView::notBegunText(int reason, int errorNumber, const QString& writerError) const {
    const QString folder = QDir::toNativeSeparators(QDir::fromNativeSeparators(folderText()));
    switch (reason) {
    case capturedisplay::DiskFull:
        return tr("The capture could not begin because the disk space was exhausted in '%1': "
                  "nothing was written.\nFree some space on that disk or choose another folder, "
                  "then record again.")
            .arg(folder);
    case capturedisplay::SizeLimit:
        return tr("The capture could not begin because the system's file size limit was "
                  "reached in '%1': nothing was written.")
            .arg(folder);
    default:
        break;
    }
    switch (errorNumber) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
        return tr("The capture could not begin because the folder '%1' refused its file: %2. "
                  "Nothing was written.\nPlease choose another folder, then record again.")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errorNumber)));
    default:
        return tr("The capture could not begin: %1. Nothing was written.").arg(writerError);
    }
}

QString ZRImportView::keptText(const QString& kept, std::optional<int64_t> frames) const {
    const QString file = QDir::toNativeSeparators(kept);
    if (kept.isEmpty()) return tr("Nothing of it could be kept.");
    if (frames == 1) return tr("The frame captured until then is kept in '%1'.").arg(file);
    if (frames)
        return tr("The %1 frames captured until then are kept in '%2'.").arg(*frames).arg(file);
    return tr("What was captured until then is kept in '%1'.").arg(file);
}

void ZRImportView::announce(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    appState().addBrowserFile(QLatin1String(kCapturedFolder), native, 0);
    Q_EMIT capturedFile(native);
}

int ZRImportView::listUnfinishedCaptures() {
    const capturefiles::UnfinishedCaptures found = capturefiles::takeUnfinishedCaptures();
    for (const QString& path : found.kept)
        announce(path);
    m_keptCaptures += found.kept;
    m_keptCauses.insert(found.causes);
    if (!found.kept.isEmpty()) {
        status(capturefiles::unfinishedCapturesNote(found.kept, found.causes));
        // The capture cut short never reached the step that moves the name on: the next capture
        // would be asked to write over it.
        const QString folder = QDir::fromNativeSeparators(folderText());
        if (m_recordState != Recording &&
            !keptAmong(folder, capturefiles::filesAtStake(folder, fileText())).isEmpty())
            takeNextFreeName(folder);
    }
    // Their records go only once the settings that list them are on the disk: a start stopped
    // before finds them again, whole, and lists them then.
    if (!found.records.empty() && saveSettingsAndWait()) capturefiles::forgetTakenCaptures(found);
    // Those not kept stay where they are: the user learns which and why, so that the cause (a
    // disk read-only or full) can be put right before the next start tries again.
    if (!found.notKept.isEmpty())
        ZRWindowServices::current().information(this, tr("Capture Cut Short"),
                                                capturefiles::notKeptMessage(found.notKept));
    return int(found.kept.size());
}

bool ZRImportView::saveSettingsAndWait() {
    QConfig* config = appState().settings();
    return config && (!config->isModified() || config->writeFile());
}

void ZRImportView::saveSettingsNow() {
    QConfig* config = appState().settings();
    if (!config || !config->isModified()) return;
    // A save still running takes no more changes: this one then waits for it.
    if (!config->saveInBackground() && config->isModified()) (void)config->writeFile();
}

QString ZRImportView::collectCapture(bool fromGraphStop, const std::optional<QString>& written) {
    // The writer tells what it left, under the name it took; the names are searched only for
    // a writer that does not tell.
    if (written) {
        const QFileInfo file(*written);
        if (written->isEmpty() || !file.isFile()) {
            qCDebug(lcImport) << "it seems no file had been captured";
            status(tr("Nothing was captured"));
            return {};
        }
        if (file.suffix() == QLatin1String("mvl"))
            joinSegments(file.absoluteFilePath(), fromGraphStop);
        if (file.completeBaseName() != QFileInfo(m_capturePath).completeBaseName())
            status((capturefiles::isFreeNameOf(file.completeBaseName(),
                                               QFileInfo(m_capturePath).completeBaseName())
                        ? tr("The capture was saved as '%1': a file had come under its name")
                        : tr("The capture was saved as '%1': it could not take its own name"))
                       .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
        announce(file.absoluteFilePath());
        return file.absoluteFilePath();
    }
    const QFileInfo info(m_capturePath);
    const QString ext = info.suffix();
    if (info.isFile()) {
        if (ext == QLatin1String("mvl")) joinSegments(m_capturePath, fromGraphStop);
        announce(m_capturePath);
        return m_capturePath;
    }
    // A capture of one segment leaves its single file instead of the list.
    const char* single = ext == QLatin1String("ovl")   ? "avi"
                         : ext == QLatin1String("mvl") ? "mpg"
                                                       : nullptr;
    if (single) {
        const QString file =
            info.dir().filePath(info.completeBaseName() + u'.' + QLatin1String(single));
        if (QFileInfo(file).isFile()) {
            announce(file);
            return file;
        }
        qCDebug(lcImport).noquote() << QStringLiteral("it seems no file had been captured (%1>%2)")
                                           .arg(ext, QLatin1String(single));
    } else {
        qCDebug(lcImport) << "it seems no file had been captured";
    }
    status(tr("Nothing was captured"));
    return {};
}

void ZRImportView::joinSegments(const QString& list, bool fromGraphStop) {
    if (!fromGraphStop &&
        platform::registryValue(QString::fromLatin1(kPostProcKey), u"EnableDialog")
                .value_or(QString())
                .left(300) == QLatin1String("1"))
        ZRWindowServices::current().information(
            this, tr("DEBUG: Before PostProcessing"),
            tr("You should now save the captured files (before they are post-processed)."));
    segments::MpegSegmentList(QFile::encodeName(list).toStdString());
}

void ZRImportView::slotRecTimerEnabled(bool on) {
    for (QSpinBox* spin : m_timeSpins)
        spin->setEnabled(on);
}

void ZRImportView::slotRecTimeSet(int) {
    if (m_inRecTimeSet) return;
    const int h = m_timeSpins[0]->value(), m = m_timeSpins[1]->value(), s = m_timeSpins[2]->value();
    const int64_t elapsed = m_recordState == Recording ? now() - m_startTime : 0;
    if (capturedisplay::acceptsRecordTime(m_recordState == Recording, elapsed, h, m, s, m_hours,
                                          m_minutes, m_seconds)) {
        m_hours = h;
        m_minutes = m;
        m_seconds = s;
        m_recordTime = h * 3600 + m * 60 + s;
        return;
    }
    m_inRecTimeSet = true;
    const int values[] = {m_hours, m_minutes, m_seconds};
    for (int i = 0; i < 3; ++i) {
        m_timeSpins[size_t(i)]->setValue(values[i]);
        m_timeSpins[size_t(i)]->clearFocus();
    }
    m_inRecTimeSet = false;
}

void ZRImportView::slotRecTimer() {
    capturedisplay::Input in;
    in.recording = m_recordState == Recording;
    in.elapsed = in.recording && m_startTime ? now() - m_startTime : 0;
    in.freeNow = freeBytes();
    in.deviceClass = m_videoClass;
    in.formatIndex = appState().formatIndex;
    in.maxBitrate = m_appliedBitrate;
    in.timerOn = m_timerCheck->isChecked();
    in.recordTime = m_recordTime;
    if (in.recording) {
        in.framesCaptured = framesCaptured();
        in.capturedBytes = capturedBytes();
    }
    const capturedisplay::Result r = capturedisplay::compute(in);

    m_elapsedCode->setTimeCode(0, 0, uint32_t(std::clamp<int64_t>(in.elapsed, 0, 359999)), 0);
    m_toGoLabel->setText(r.toGoText);
    m_freeLabel->setText(r.freeText);
    m_toGoLabel->setVisible(r.showToGo);
    // A deep red: pure red stands at 3.3:1 on the light status strip, too faint for small type.
    const QColor colour = r.low ? QColor(190, 0, 0) : QColor(0, 0, 0);
    setLabelColour(m_toGoLabel, colour);
    setLabelColour(m_freeLabel, colour);

    if (!r.stop) return;
    slotHDDStop();
    const QString message = capturedisplay::stopMessage(r.reason);
    if (message.isEmpty()) {
        qCDebug(lcImport) << "Capture stopped for unknown reason";
        return;
    }
    ZRWindowServices::current().information(this, tr("Capture Stopped"), message);
}
