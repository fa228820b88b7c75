#include "output/ZRExportCameraView.h"

#include "capture/ZRGraphFactory.h"
#include "capture/ZRJogShuttle.h"
#include "capture/ZRRemoteCtrl.h"
#include "capture/ZRVideoWidget.h"
#include "classes/skins/PSDLayerSet.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSkinBox.h"
#include "classes/widgets/ZRTCWidget.h"
#include "editor/ZRAppState.h"
#include "engine/api/IZRTimeline.h"
#include "output/ExportProfile.h"
#include "output/ZRDVDeviceAsker.h"
#include "platform/dvcodec/DVFrame.h"
#include "platform/ieee1394/ZRAvcCommands.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

Q_LOGGING_CATEGORY(lcCameraPage, "clipstead.output.camera")

namespace {

struct TransportButton {
    const char* set;
    const char* tip;
    int command; ///< the remote control's control number
};

constexpr TransportButton kTransport[] = {
    {"RECORD", QT_TRANSLATE_NOOP("ZRExportCameraView", "Record"), ZRRemoteCtrl::Rec},
    {"FRAME_BWD", QT_TRANSLATE_NOOP("ZRExportCameraView", "Frame Backward"), ZRRemoteCtrl::StepRev},
    {"FRAME_FWD", QT_TRANSLATE_NOOP("ZRExportCameraView", "Frame Forward"), ZRRemoteCtrl::StepFwd},
    {"PAUSE", QT_TRANSLATE_NOOP("ZRExportCameraView", "Pause"), ZRRemoteCtrl::PausFwd},
    {"STOP", QT_TRANSLATE_NOOP("ZRExportCameraView", "Stop"), ZRRemoteCtrl::Stop},
    {"PLAY", QT_TRANSLATE_NOOP("ZRExportCameraView", "Play"), ZRRemoteCtrl::PlayFwd},
    {"REWIND", QT_TRANSLATE_NOOP("ZRExportCameraView", "Rewind"), ZRRemoteCtrl::WindRev},
    {"FFWD", QT_TRANSLATE_NOOP("ZRExportCameraView", "Fast Forward"), ZRRemoteCtrl::FastFwd},
};

constexpr const char* kCaptions[] = {
    QT_TRANSLATE_NOOP("ZRExportCameraView", "Video Device"),
    QT_TRANSLATE_NOOP("ZRExportCameraView", "Camera Control"),
    QT_TRANSLATE_NOOP("ZRExportCameraView", "Timecode"),
    QT_TRANSLATE_NOOP("ZRExportCameraView", "Playback"),
};

// The record, play and wind reports (0x30C2-0x30C4) are the ones the timeline understands.
constexpr long kFirstReport = zravc::kRequestRecord;
constexpr long kLastReport = zravc::kRequestWind;
constexpr long kPassedBelow = 12288;
// How long a file waits for the camcorder's answer to the record before it plays anyway.
constexpr int kRecordAnswerMs = 1000;

// A factory call that throws is traced and the page goes on.
template <class F> void guarded(int line, F&& call) {
    try {
        call();
    } catch (...) {
        qCWarning(lcCameraPage, "%s(%i): DSF failure", "zrexportcameraview", line);
    }
}

} // namespace

ZRExportCameraView::ZRExportCameraView(QWidget* parent, const char* name)
    : QSBWidget(parent, name), m_asker(std::make_unique<ZRDVDeviceAsker>()) {
    setFocusPolicy(Qt::ClickFocus);
    if (QDict<PSDLayer>* box = preloadedSkinSetLayers("capture_buttons", "box"))
        for (auto& painter : m_boxes)
            painter = std::make_unique<ZRSkinBox>(box);
    QFont captionFont = font();
    captionFont.setBold(true);
    const QFontMetrics metrics(captionFont);
    for (size_t i = 0; i < m_captions.size(); ++i) {
        const QString text = tr(kCaptions[i]);
        QImage image(metrics.horizontalAdvance(text) + 2, metrics.height(),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(captionFont);
        painter.setPen(QColor(225, 225, 225));
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_captions[i] = image;
    }

    m_deviceBox = new ZRComboBox(false, this, "camera device list");
    // The skinned box, frame and arrow of every other page's combo boxes, and its text colour.
    m_deviceBox->setFontTag();
    m_deviceBox->setToolTip(tr("Select Device"));
    m_refresh = new ZRPushButton(tr("Refresh"), this, "playback devicelist refresh");
    m_refresh->setToolTip(tr("Refresh Device List"));
    m_refresh->setFixedHeight(18);
    m_refresh->setMinimumWidth(54);
    m_timeCode = new ZRTCWidget(preloadedSkinLayers("timecode"), this, "camera time code");
    m_jog = new ZRJogShuttle(this, nullptr, "ZRJogShuttle");
    m_jog->setToolTip(tr("Jog Shuttle"));
    if (PSDLayerSet* jog =
            preloadedSkinSets("capture_buttons")
                ? preloadedSkinSets("capture_buttons")->find(QStringLiteral("JOG_SHUTTLE"))
                : nullptr)
        m_jog->setFixedSize(jog->bounds.size().expandedTo(QSize(16, 40)));
    else
        m_jog->setFixedSize(20, 90);

    QDict<PSDLayerSet>* buttonSets = preloadedSkinSets("recorder_player_buttons");
    for (size_t i = 0; i < m_transport.size(); ++i) {
        PSDLayerSet* set =
            buttonSets ? buttonSets->find(QLatin1String(kTransport[i].set)) : nullptr;
        auto* b = new ZRPushButton(this, set ? &set->layers : nullptr, false, kTransport[i].set);
        b->setFixedSize(set && !set->bounds.isEmpty() ? set->bounds.size() : QSize(28, 22));
        b->setToolTip(tr(kTransport[i].tip));
        m_transport[i] = b;
    }
    m_timelineButton = new ZRPushButton(tr("Timeline"), this, "Timeline");
    m_timelineButton->setToolTip(tr("Play Timeline to Camcorder"));
    m_browserButton = new ZRPushButton(tr("Browser"), this, "Browser");
    m_browserButton->setToolTip(tr("Play File from Browser to Camcorder"));
    m_sourceGroup = new QButtonGroup(this);
    m_sourceGroup->setExclusive(true);
    for (ZRPushButton* b : {m_timelineButton, m_browserButton}) {
        b->setCheckable(true);
        b->setFixedSize(70, 20);
    }
    m_sourceGroup->addButton(m_timelineButton, 0);
    m_sourceGroup->addButton(m_browserButton, 1);

    m_remote = new ZRRemoteCtrl(this);
    m_remote->setObjectName(QStringLiteral("mpRemoteCtrl export"));

    connect(m_deviceBox, qOverload<int>(&QComboBox::activated), this,
            &ZRExportCameraView::slotVideoDeviceSelected);
    connect(m_refresh, &QAbstractButton::clicked, this, &ZRExportCameraView::clearSaid);
    connect(m_refresh, &QAbstractButton::clicked, this, &ZRExportCameraView::slotResetDeviceList);
    connect(m_sourceGroup, &QButtonGroup::idClicked, this,
            &ZRExportCameraView::slotSourceModeSelect);
    m_remote->storeVisibleMask(ZRRemoteCtrl::kAllControls);
    constexpr std::pair<int, int> kWiring[] = {
        {ZRRemoteCtrl::WindRev, 6}, {ZRRemoteCtrl::StepRev, 1}, {ZRRemoteCtrl::PausFwd, 3},
        {ZRRemoteCtrl::StepFwd, 2}, {ZRRemoteCtrl::PlayFwd, 5}, {ZRRemoteCtrl::FastFwd, 7},
        {ZRRemoteCtrl::Rec, 0},     {ZRRemoteCtrl::Stop, 4}};
    for (const auto& [command, button] : kWiring)
        m_remote->connectButtons(command, m_transport[size_t(button)]);
    m_remote->connectJogShuttle(m_jog);
    // Connected after the remote control's own: the record command reaches the device before
    // the play it starts sends the first frame (the play runs inside this click).
    connect(m_transport[0], &QAbstractButton::clicked, this, &ZRExportCameraView::slotVcrRecord);
    connect(m_remote, &ZRRemoteCtrl::rcStateChanged, this, &ZRExportCameraView::clearSaid);
    connect(m_remote, &ZRRemoteCtrl::rcStateChanged, this, &ZRExportCameraView::slotCmdToTimeline);
    m_remote->guiEnable(false);
    setSourceButtons(1);
    setModeButtons(2);
}

ZRExportCameraView::~ZRExportCameraView() {
    // Nothing may call back into a half-destroyed page while the factory goes.
    if (m_factory) m_factory->disconnect(this);
    m_factory.reset();
    m_asker.reset();
}

void ZRExportCameraView::setVideoWidget(ZRVideoWidget* widget) {
    m_videoWidget = widget;
}

QString ZRExportCameraView::deviceLabel(const VidCapDevInfo& record) {
    if (record.familyMask == kDVCamera)
        return QStringLiteral("DV CAM/VCR") + QStringLiteral(" - ") + record.vendorName;
    if (record.familyMask != kAnalogue) {
        qCDebug(lcCameraPage, "unknown capture type %d", record.familyMask);
        return QStringLiteral("Unknown Device");
    }
    switch (record.modelMask) {
    case 16:
    case 32:
    case 64:
    case 128: {
        const QString& name = record.friendlyName;
        if (name.contains(QLatin1String("Brackwell USB 2")) ||
            name.contains(QLatin1String("Kestrel Studio 250")))
            return QStringLiteral("Brackwell USB 2.0");
        if (name.contains(QLatin1String("Kestrel Studio 200")))
            return QStringLiteral("Kestrel 200");
        if (name.contains(QLatin1String("Wren Deck 150"))) return QStringLiteral("Wren 150");
        if (name.contains(QLatin1String("Wren Deck 100"))) return QStringLiteral("Wren 100");
        return QStringLiteral("Kestrel 200 / Wren 100");
    }
    case 1024:
        return QStringLiteral("USB-PLM");
    default:
        qCDebug(lcCameraPage, "unknown driver type %d", record.modelMask);
        return QStringLiteral("MPEG Capture");
    }
}

long ZRExportCameraView::playbackKind(const VidCapDevInfo& record) {
    if (record.familyMask != kAnalogue) return ZRGraphFactory::WDMPlayback;
    switch (record.modelMask) {
    case 16:
        return ZRGraphFactory::Kestrel250Playback;
    case 32:
    case 64:
        return ZRGraphFactory::Kestrel200Playback;
    case 1024:
        return ZRGraphFactory::CirrusPlayback;
    default:
        qCDebug(lcCameraPage, "facBuildPath: unknown driver type");
        return ZRGraphFactory::Kestrel200Playback;
    }
}

bool ZRExportCameraView::timelineEmpty() const {
    IZRPos* end = m_timeline ? m_timeline->endPosition() : nullptr;
    return !end || end->toFrames() <= 0;
}

std::optional<bool> ZRExportCameraView::projectNtsc() const {
    if (!m_timeline) return std::nullopt;
    int width = 0, height = 0;
    if (!m_timeline->settings()->getIntPairSetting("Video Dimensions", &width, &height))
        return std::nullopt;
    switch (platform::dvFrameSize(width, height)) {
    case platform::kDVFrameSizeNTSC:
        return true;
    case platform::kDVFrameSizePAL:
        return false;
    default:
        return std::nullopt;
    }
}

// The live output sends the project's own DV frames: a camcorder of the other standard would
// record them in the middle of its tape, a picture it cannot play.
bool ZRExportCameraView::standardsDiffer() const {
    if (m_captureType != kDVCamera || !m_deviceNtsc) return false;
    const std::optional<bool> project = projectNtsc();
    return project && *project != *m_deviceNtsc;
}

bool ZRExportCameraView::timelineAllowed() const {
    if (appState().formatIndex != 0 || !m_timeline) return false;
    return !timelineEmpty() && !standardsDiffer();
}

void ZRExportCameraView::setSourceButtons(int selection) {
    const QSignalBlocker timeline(m_timelineButton), browser(m_browserButton);
    if (selection == 0) m_timelineButton->setChecked(true);
    if (selection == 1) m_browserButton->setChecked(true);
}

void ZRExportCameraView::setModeButtons(int bits) {
    m_modeBits = bits;
    enableTimeline((bits & 1) && timelineAllowed());
    m_browserButton->setEnabled((bits & 2) != 0);
}

void ZRExportCameraView::adaptToFormat(int format) {
    if (format == 0)
        enableTimeline(timelineAllowed());
    else if (format >= 1 && format <= 4)
        enableTimeline(false);
}

void ZRExportCameraView::enableTimeline(bool on) {
    m_timelineButton->setEnabled(on);
    const QString tip = tr("Play Timeline to Camcorder");
    const QString why = on ? QString() : timelineOffReason();
    m_timelineButton->setToolTip(why.isEmpty() ? tip : tip + u'\n' + why);
}

QString ZRExportCameraView::timelineOffReason() const {
    if (m_timelineButton->isEnabled()) return {};
    if (!(m_modeBits & 1))
        return tr("Choose a DV camcorder or deck in the device list to play the project to it.");
    // The names the profile dialog gives the formats.
    static const char* const kFormats[] = {QT_TRANSLATE_NOOP("ZRExportCameraView", "DV"),
                                           QT_TRANSLATE_NOOP("ZRExportCameraView", "Video CD"),
                                           QT_TRANSLATE_NOOP("ZRExportCameraView", "S-Video CD"),
                                           QT_TRANSLATE_NOOP("ZRExportCameraView", "DVD"),
                                           QT_TRANSLATE_NOOP("ZRExportCameraView", "multimedia")};
    const int format = appState().formatIndex;
    if (format != 0) {
        // What to do holds for the profile the produce page shows: render with it when it
        // writes DV of the project's standard, else choose that DV profile first.
        const bool ntsc = appState().ntsc;
        const QString dvProfile =
            ntsc ? QStringLiteral("DV-AVI NTSC") : QStringLiteral("DV-AVI PAL");
        QString todo;
        if (m_shownProfile.isEmpty())
            todo = tr("render it with a DV-AVI profile on the \"Produce Project\" tab, then play "
                      "that file with \"Browser\".");
        else if (m_shownFormatId == exportformat::kAviDvMultifile &&
                 (m_shownHeight == platform::kDVHeightNTSC) == ntsc)
            todo = tr("render it with the \"%1\" profile the \"Produce Project\" tab shows, then "
                      "play that file with \"Browser\".")
                       .arg(m_shownProfile);
        else
            todo = tr("choose the \"%1\" profile on the \"Produce Project\" tab, render the "
                      "project with it, then play that file with \"Browser\".")
                       .arg(dvProfile);
        return tr("The project is a %1 project%2, and the camcorder takes DV: %3")
            .arg(format > 0 && format < 5 ? tr(kFormats[format]) : tr("non-DV"), projectNotDV(),
                 todo);
    }
    if (timelineEmpty()) return tr("The project is empty: put clips on the timeline first.");
    if (standardsDiffer()) {
        const QString project = *projectNtsc() ? tr("NTSC") : tr("PAL");
        const QString device = *m_deviceNtsc ? tr("NTSC") : tr("PAL");
        return tr("The project is %1 DV and the camcorder takes %2 DV: choose a camcorder of the "
                  "project's standard, or render the project as %2 DV and play that file with "
                  "\"Browser\".")
            .arg(project, device);
    }
    return {};
}

QString ZRExportCameraView::projectNotDV() const {
    if (!m_timeline) return {};
    IZRSettings* settings = m_timeline->settings();
    int width = 0, height = 0, rate = 0, bits = 0, channels = 0;
    if (settings->getIntPairSetting("Video Dimensions", &width, &height) &&
        platform::dvFrameSize(width, height) == 0)
        return tr(" (its pictures are %1 x %2; DV takes 720 x 576 or 720 x 480)")
            .arg(width)
            .arg(height);
    if (settings->getIntTripleSetting("Audio Settings", &rate, &bits, &channels) && rate != 48000)
        return tr(" (its sound is %1 Hz; DV takes 48000 Hz)").arg(rate);
    return {};
}

void ZRExportCameraView::setShownProfile(const QString& name, int formatId, int height) {
    if (name == m_shownProfile && formatId == m_shownFormatId && height == m_shownHeight) return;
    m_shownProfile = name;
    m_shownFormatId = formatId;
    m_shownHeight = height;
    // The tool tip tells what to do with the profile shown.
    if (!m_timelineButton->isEnabled()) enableTimeline(false);
}

void ZRExportCameraView::message(const QString& text) {
    if (appState().hub) appState().hub->message(text, 0);
}

void ZRExportCameraView::say(const QString& text) {
    m_said = text;
    message(text);
}

void ZRExportCameraView::ensureFactory() {
    if (m_factory) return;
    m_factory = std::make_unique<ZRGraphFactory>(m_videoWidget.data());
    connect(m_factory.get(), &ZRGraphFactory::graphStopped, this,
            &ZRExportCameraView::slotGraphStopped);
    connect(m_factory.get(), &ZRGraphFactory::devicesChanged, this,
            &ZRExportCameraView::slotDevicesChanged);
}

void ZRExportCameraView::teardown() {
    if (!m_factory) return;
    bool stopped = false;
    guarded(__LINE__, [&] {
        m_factory->setGraphState(0);
        stopped = true;
    });
    if (!stopped) return;
    guarded(__LINE__, [&] { m_factory->teardownPath(); });
    guarded(__LINE__, [&] { m_factory->destroyGraph(); });
}

void ZRExportCameraView::deleteFactory() {
    teardown();
    if (m_factory) m_factory->disconnect(this);
    m_factory.reset();
}

void ZRExportCameraView::buildOutputGraph() {
    ensureFactory();
    guarded(__LINE__, [&] {
        m_factory->buildGraph(appState().mainWindow.data(), m_videoWidget.data(),
                              ZRSignalLink{m_remote, "rcStateChanged(long,long)"},
                              ZRSignalLink{this, "slotDeviceState(long,long)"},
                              ZRSignalLink{this, "slotShowTimeCode(long)"});
        const VidCapDevInfo* record = recordOf(m_deviceName);
        if (m_captureType == kAnalogue) {
            const int format = appState().formatIndex;
            const long standard = appState().ntsc ? 1 : 2;
            std::array<long, 17> s{};
            if (format >= 0 && format <= 3)
                s = {format == 0 ? 4 : format,
                     0,
                     standard,
                     15,
                     3,
                     720,
                     576,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     44100,
                     2,
                     16,
                     0};
            else
                s = {0, 2, standard, 15, 3,  720, appState().ntsc ? 480 : 576, 6000000, 0, 0, 0,
                     3, 0, 48000,    2,  16, 4};
            m_factory->setCaptureSettings(s);
        }
        const long kind = record ? playbackKind(*record) : ZRGraphFactory::WDMPlayback;
        message(tr("Initializing DirectShow..."));
        m_factory->buildPath(kind, m_deviceName, m_sourceFile, QString());
        // What the page said of the last record stays until the user acts.
        message(m_said.isEmpty() ? QStringLiteral(" ") : m_said);
    });
}

void ZRExportCameraView::runGraph() {
    if (m_factory) guarded(__LINE__, [&] { m_factory->setGraphState(2); });
}

const VidCapDevInfo* ZRExportCameraView::recordOf(const QString& displayName) const {
    const VidCapDevInfoList* list = m_factory ? m_factory->videoDevices() : nullptr;
    if (!list || displayName.isEmpty()) return nullptr;
    for (const auto& record : *list)
        if (record->displayName == displayName) return record.get();
    return nullptr;
}

void ZRExportCameraView::lookUpRecord() {
    const VidCapDevInfo* record = recordOf(m_deviceName);
    const uint64_t id = record ? record->extDeviceId : 0;
    // Another device's standard says nothing of this one.
    if (id != m_extDeviceId || !record) m_deviceNtsc.reset();
    m_captureType = record ? record->familyMask : 0;
    m_driverType = record ? record->modelMask : 0;
    m_extDeviceId = id;
    readDeviceStandard();
}

void ZRExportCameraView::readDeviceStandard() {
    if (m_captureType != kDVCamera) {
        m_deviceNtsc.reset();
        return;
    }
    const QString device = m_deviceName;
    m_asker->askStandard(device, [this, device](std::optional<bool> ntsc) {
        if (device != m_deviceName || m_captureType != kDVCamera) return;
        m_deviceNtsc = ntsc;
        // In timeline mode the live output plays already: the button stays as it is.
        if (m_browserMode) setModeButtons(m_modeBits);
    });
}

void ZRExportCameraView::slotResetDeviceList() {
    const QSignalBlocker block(m_deviceBox);
    m_deviceBox->clear();
    ensureFactory();
    const VidCapDevInfoList* list = nullptr;
    guarded(__LINE__, [&] { list = m_factory->getVidCapDevInfoList(kFamilyMask, kModelMask); });
    m_names = list ? m_factory->getIndex2VidCapDevDisplayNameDict() : nullptr;
    if (!list) {
        m_deviceName.clear();
        lookUpRecord();
        return;
    }
    m_deviceBox->addItem(tr(kNoDevice));
    int current = -1;
    for (size_t i = 0; i < list->size(); ++i) {
        const VidCapDevInfo& record = *(*list)[i];
        m_deviceBox->addItem(deviceLabel(record));
        if (!m_deviceName.isEmpty() && record.displayName == m_deviceName) current = int(i) + 1;
    }
    if (current > 0) {
        m_deviceBox->setCurrentIndex(current);
        lookUpRecord();
        return;
    }
    // The device went away: nothing stays built for it.
    teardown();
    m_deviceName.clear();
    lookUpRecord();
    m_deviceBox->setCurrentIndex(0);
}

void ZRExportCameraView::slotSelectDevice() {
    if (m_playing) {
        const QSignalBlocker block(m_deviceBox);
        m_deviceBox->setCurrentIndex(m_lastIndex);
        m_deviceBox->setToolTip(m_deviceBox->currentText());
        m_deviceBox->clearFocus();
        return;
    }
    teardown();
    m_remote->resetLastStates();
    if (m_refreshList) {
        m_refreshList = false;
        slotResetDeviceList();
    }
    const int index = m_deviceBox->currentIndex();
    m_deviceName = m_names && m_names->count(index) ? m_names->at(index) : QString();
    m_lastIndex = std::max(index, 0);
    lookUpRecord();
    m_sourceFile = appState().selectedBrowserFile();
    m_deviceBox->clearFocus();
    if (!m_deviceName.isEmpty()) {
        ensureFactory();
        if (m_captureType == kDVCamera) buildOutputGraph();
    }
    switch (m_captureType) {
    case kDVCamera:
        m_remote->guiEnable(true);
        m_browserMode = true;
        setSourceButtons(1);
        setModeButtons(3);
        break;
    case kAnalogue:
        m_remote->guiEnable(false);
        m_browserMode = true;
        setSourceButtons(1);
        setModeButtons(2);
        break;
    default:
        if (m_captureType != 0) qCDebug(lcCameraPage, "unknown capture type %d", m_captureType);
        m_remote->guiEnable(false);
        m_browserMode = true;
        setSourceButtons(1);
        setModeButtons(0);
        break;
    }
    stackVideo();
}

void ZRExportCameraView::slotSelectFile() {
    if (m_playing) return;
    teardown();
    m_remote->resetLastStates();
    m_sourceFile = appState().selectedBrowserFile();
    if (!m_deviceName.isEmpty()) {
        ensureFactory();
        if (m_captureType == kDVCamera) buildOutputGraph();
    }
    stackVideo();
}

void ZRExportCameraView::browserMediaFileDClicked(const QString&) {
    slotSelectFile();
}

void ZRExportCameraView::slotStartPlay() {
    if (m_playing || m_deviceName.isEmpty()) {
        m_recordWatch = RecordWatch::Off;
        return;
    }
    m_sourceFile = appState().selectedBrowserFile();
    if (m_sourceFile.isEmpty()) {
        m_recordWatch = RecordWatch::Off;
        return;
    }
    m_playing = true;
    ensureFactory();
    // A DV camera's path may stand built since the selection; a fresh one plays the file now.
    teardown();
    buildOutputGraph();
    // The record the button sent went to the path just torn down, where it may still have been
    // queued: the camcorder gets it again, and the file's frames wait for its answer. The
    // camcorder takes the first frames into its queue at once, and what it takes before it
    // records never reaches the tape. One that does not answer gets the file after a second.
    if (m_recordWatch == RecordWatch::Asked && m_captureType == kDVCamera) {
        const uint64_t start = m_waitingStart = ++m_starts;
        const auto run = [page = QPointer(this), start] {
            if (page) page->runGraphOf(start);
        };
        QTimer::singleShot(kRecordAnswerMs, this, run);
        const auto record = [page = QPointer(this), run] {
            if (!page || !page->m_factory) return;
            guarded(__LINE__,
                    [&] { page->m_factory->sendCamState(kRecordCode, 0, [run](bool) { run(); }); });
        };
        // The camcorder records its own input still: that record ends first, and the file's
        // starts anew.
        if (std::exchange(m_endOwnRecord, false)) {
            m_asker->command(m_deviceName, ZRLiveOutput::kRecordPauseCode);
            m_asker->command(m_deviceName, ZRLiveOutput::kStopCode, [record](bool) { record(); });
            return;
        }
        record();
        return;
    }
    m_waitingStart = 0;
    runGraph();
    stackVideo();
}

void ZRExportCameraView::runGraphOf(uint64_t start) {
    if (start == 0 || start != m_waitingStart) return;
    m_waitingStart = 0;
    if (!m_playing) return;
    runGraph();
    stackVideo();
}

void ZRExportCameraView::slotStopPlay() {
    const RecordWatch watch = m_recordWatch;
    const bool wasPlaying = m_playing;
    m_playing = false;
    m_waitingStart = 0;
    m_recordWatch = RecordWatch::Off;
    // The graph stops once the device took the frames the bus still holds.
    teardown();
    if (wasPlaying && watch != RecordWatch::Off && m_captureType == kDVCamera)
        stopRecording(QFileInfo(m_sourceFile).fileName(), watch == RecordWatch::Recording);
    m_remote->resetLastStates();
    slotSelectDevice();
}

void ZRExportCameraView::endBrowserRecord() {
    if (!recordsInBrowserMode()) return;
    m_recordWatch = RecordWatch::Off;
    if (std::exchange(m_playing, false)) {
        m_waitingStart = 0;
        deleteFactory();
        Q_EMIT disablePlaybackButton();
    }
    // Asked in order behind what the page asked before, and waited for: a question the program
    // ends with would drop commands still queued.
    m_asker->commandInOrder(m_deviceName, ZRLiveOutput::kRecordPauseCode);
    m_asker->commandInOrder(m_deviceName, ZRLiveOutput::kStopCode);
    say(tr("The record to the camcorder was stopped."));
}

void ZRExportCameraView::stopRecording(const QString& file, bool seenRecording) {
    const QString device = m_deviceName;
    m_asker->askState(device, [this, device, file, seenRecording](std::optional<long> state) {
        if (device != m_deviceName) return;
        // A camcorder that stopped by itself (its tape ran out) or never recorded is not put
        // into record pause.
        if (state != kRecordCode) {
            reportRecordEnd(seenRecording);
            return;
        }
        // Left recording, it would record what the bus gives it (nothing, or the last frame
        // again) over the rest of its tape.
        m_asker->command(device, ZRLiveOutput::kRecordPauseCode);
        m_asker->command(device, ZRLiveOutput::kStopCode);
        m_asker->askTimeCode(device, [this, device, file](std::optional<uint32_t> at) {
            if (device != m_deviceName) return;
            if (at && m_browserMode) slotShowTimeCode(long(*at));
            say(at ? tr("The camcorder recorded \"%1\" and stopped recording; its tape stands at "
                        "%2.")
                         .arg(file, timeCodeText(*at))
                   : tr("The camcorder recorded \"%1\" and stopped recording.").arg(file));
        });
    });
}

namespace {

QString framesText(int frames) {
    return frames == 1 ? ZRExportCameraView::tr("1 frame")
                       : ZRExportCameraView::tr("%1 frames").arg(frames);
}

// The frames the bus gave the camcorder again, which it recorded in the place of the next ones:
// the engine made them too late (`makingLate`), or the machine held the sender up; empty for
// none.
QString repeatsText(int repeats, int onTape, bool makingLate) {
    if (repeats <= 0) return {};
    if (makingLate)
        return repeats == 1
                   ? ZRExportCameraView::tr(" The frames were made too late for 1 frame: the "
                                            "camcorder recorded the frame before it again, so the "
                                            "tape holds %1 frames.")
                         .arg(onTape)
                   : ZRExportCameraView::tr(" The frames were made too late for %1 frames: the "
                                            "camcorder recorded the frame before each again, so "
                                            "the tape holds %2 frames.")
                         .arg(repeats)
                         .arg(onTape);
    if (repeats == 1)
        return ZRExportCameraView::tr(" The machine was late with 1 frame: the camcorder recorded "
                                      "the frame before it again, so the tape holds %1 frames.")
            .arg(onTape);
    return ZRExportCameraView::tr(" The machine was late with %1 frames: the camcorder recorded "
                                  "the frame before each again, so the tape holds %2 frames.")
        .arg(repeats)
        .arg(onTape);
}

} // namespace

void ZRExportCameraView::timelinePlayEnded(const ZRLiveOutput::PlayEnd& play) {
    // The window's events run while the play's end still asks the camcorder where its tape
    // stands: a record asked meanwhile ("Browser", then Record) is not the play's, and stays
    // watched, so that "Timeline" still ends it.
    if (m_records == m_timelineRecord) m_recordWatch = RecordWatch::Off;
    // After a record the time code box shows where the tape stands, as the status line does,
    // not the timeline's frame the play rests on.
    if ((play.recordAsked || play.recorded) && play.tapeEnd) slotShowTimeCode(long(*play.tapeEnd));
    if (play.writeFailed) {
        sayWriteFailed(play);
        return;
    }
    if (play.deviceLost) {
        // The camcorder left the bus: the play ended there; the end of a record it was told to
        // start was sent to it all the same, and failed.
        if (play.frames == 0)
            say(tr("The camcorder was lost before the first frame of the timeline reached it."));
        else if (play.recordTaken && play.tapeEnd)
            say(tr("The camcorder was lost during the record: it recorded the timeline from %1 to "
                   "%2 (%3); its tape stood at %4 when it was lost.")
                    .arg(play.first, play.last, framesText(play.frames),
                         timeCodeText(*play.tapeEnd)));
        else if (play.recordTaken)
            say(tr("The camcorder was lost during the record: it recorded the timeline from %1 to "
                   "%2 (%3).")
                    .arg(play.first, play.last, framesText(play.frames)));
        else
            say(tr("The camcorder was lost during the play: it took the timeline from %1 to %2 "
                   "(%3).")
                    .arg(play.first, play.last, framesText(play.frames)));
        // The device list and the controls follow at once, once the play has returned: the
        // live output it ran on is closed then.
        QTimer::singleShot(0, this, [this, device = m_deviceName] {
            if (device == m_deviceName && !device.isEmpty()) followDeviceLoss();
        });
        return;
    }
    if (play.frames == 0 || !(play.recordAsked || play.recorded)) return;
    const QString where = play.tapeEnd ? timeCodeText(*play.tapeEnd) : tr("an unknown place");
    // A record the tape ended ends the play there too: the range would have gone on to its out
    // point.
    const QString upTo = play.outPoint.isEmpty() ? play.last : play.outPoint;
    QString text;
    if (play.recorded) {
        text = tr("The camcorder recorded the timeline from %1 to %2 (%3) and stopped recording")
                   .arg(play.first, play.last, framesText(play.frames));
        text += play.tapeEnd ? tr("; its tape stands at %1.").arg(where) : QStringLiteral(".");
        text += repeatsText(play.repeated, play.frames + play.repeated, play.makingLate);
    } else if (play.framesOnTape > 0) {
        const QString held = framesText(play.framesOnTape);
        text = play.steered
                   ? tr("The camcorder recorded the timeline from %1 to %2 (%3) until it was "
                        "stopped; its tape stands at %4.")
                         .arg(play.first, play.lastOnTape, held, where)
                   : tr("The tape ran out at %1: the camcorder recorded the timeline from %2 to %3 "
                        "(%4), not up to %5.")
                         .arg(where, play.first, play.lastOnTape, held, upTo);
        text += repeatsText(play.repeatedOnTape, play.framesOnTape + play.repeatedOnTape,
                            play.makingLate);
    } else if (play.recordTaken && (!play.tapeStart || !play.tapeEnd)) {
        // Without the tape's time codes the frames it holds are not known, only where they begin.
        if (play.steered) return;
        text = tr("The camcorder stopped recording before the end: it recorded the timeline from "
                  "%1 on, not up to %2.")
                   .arg(play.first, upTo);
    } else {
        // The user's own stop needs no word.
        if (play.steered && play.recordTaken) return;
        text = tr("The camcorder records nothing: its tape stands at %1, at its end or where it "
                  "cannot record. Wind the tape back or put in another one, then press Record "
                  "again.")
                   .arg(where);
    }
    if (play.endedRecord)
        text = tr("The camcorder was recording; that record ended before this one. ") + text;
    say(text);
}

void ZRExportCameraView::sayWriteFailed(const ZRLiveOutput::PlayEnd& play) {
    const QString cause = tr("The frames could not be sent to the camcorder, though it is still "
                             "connected");
    QString text;
    if (play.frames == 0)
        text = cause + (play.recordTaken ? tr(": it recorded none of the timeline")
                                         : tr(": it took none of the timeline"));
    else if (play.recordTaken)
        text = cause + tr(": it recorded the timeline from %1 to %2 (%3)")
                           .arg(play.first, play.last, framesText(play.frames));
    else
        text = cause + tr(": it took the timeline from %1 to %2 (%3)")
                           .arg(play.first, play.last, framesText(play.frames));
    if (play.recordAsked)
        text += play.tapeEnd ? tr(", and its record was stopped; its tape stands at %1.")
                                   .arg(timeCodeText(*play.tapeEnd))
                             : tr(", and its record was stopped.");
    else
        text += u'.';
    say(text);
}

void ZRExportCameraView::followDeviceLoss() {
    // Nothing plays or records on a device gone; the list is read again without it.
    m_playing = false;
    m_waitingStart = 0;
    m_recordWatch = RecordWatch::Off;
    // Timeline mode ends first: the produce page closes the live output on the device gone.
    if (!m_browserMode) {
        m_browserMode = true;
        Q_EMIT timelineModeActivated(false);
    }
    // Then the list is read again and its row taken as a choice of the user's: the controls
    // come off, what they showed pressed (the state of a tape no longer there) cleared.
    slotResetDeviceList();
    slotSelectDevice();
}

void ZRExportCameraView::checkDevicePresent() {
    if (m_askingPresent) return;
    m_askingPresent = true;
    const QString device = m_deviceName;
    m_asker->askPresent(device, [this, device](bool present) {
        m_askingPresent = false;
        if (present || device != m_deviceName || device.isEmpty()) return;
        say(tr("The camcorder was lost: it is no longer connected."));
        followDeviceLoss();
    });
}

void ZRExportCameraView::slotSourceModeSelect(int id) {
    clearSaid();
    if (id == 0) {
        m_browserMode = false;
        teardown();
        m_remote->guiEnable(m_captureType == kDVCamera);
        stackVideo();
        const bool browserRecord = m_records != m_timelineRecord;
        if (std::exchange(m_recordWatch, RecordWatch::Off) != RecordWatch::Off && browserRecord) {
            // The camcorder records what "Browser" mode had it record (its own input, a file):
            // it would record the timeline's picture too, which the live output sends it at
            // once. It stops first.
            const QString device = m_deviceName;
            m_asker->command(device, ZRLiveOutput::kRecordPauseCode);
            m_asker->command(device, ZRLiveOutput::kStopCode, [this, device](bool) {
                if (device == m_deviceName && !m_browserMode) Q_EMIT timelineModeActivated(true);
            });
            return;
        }
        Q_EMIT timelineModeActivated(true);
    } else if (id == 1) {
        m_browserMode = true;
        Q_EMIT timelineModeActivated(false);
        slotSelectDevice();
    }
}

void ZRExportCameraView::slotVideoDeviceSelected(int) {
    clearSaid();
    if (m_browserMode) {
        slotSelectDevice();
        return;
    }
    slotSourceModeSelect(1);
    if (m_timelineButton->isEnabled()) {
        m_browserMode = false;
        setSourceButtons(0);
        slotSourceModeSelect(0);
    }
}

void ZRExportCameraView::slotPBControl(int button) {
    if (button == 0) {
        slotPBStart();
        return;
    }
    if (button != 1) qCDebug(lcCameraPage, "only two buttons, start and stop");
    slotPBStop();
}

void ZRExportCameraView::slotPBStart() {
    // A play the record button started keeps what the record is watched for.
    if (m_recordWatch == RecordWatch::Off) clearSaid();
    if (m_browserMode)
        slotStartPlay();
    else
        m_playing = true;
}

void ZRExportCameraView::slotPBStop() {
    if (m_browserMode) {
        slotStopPlay();
    } else {
        m_playing = false;
        m_recordWatch = RecordWatch::Off;
    }
}

void ZRExportCameraView::cameraTogglePlayMode(bool on) {
    m_playToggle = on;
    if (on)
        slotPBStart();
    else
        slotPBStop();
}

void ZRExportCameraView::stackVideo() {
    if (!m_videoWidget || m_videoWidget->parentWidget() != parentWidget()) return;
    // The playback path's picture is built with the device chosen, long before a file plays:
    // until then it would hide the page's controls.
    if (m_playing && m_browserMode)
        m_videoWidget->raise();
    else
        m_videoWidget->stackUnder(this);
}

void ZRExportCameraView::cameraModeActivated(bool on) {
    if (on && m_captureType == kDVCamera) {
        // Another tape may have gone in since the camcorder was chosen.
        readDeviceStandard();
        m_remote->guiEnable(true);
        setSourceButtons(m_browserMode ? 1 : 0);
        setModeButtons(3);
        stackVideo();
        return;
    }
    if (on && m_captureType == kAnalogue) {
        m_remote->guiEnable(false);
        m_browserMode = true;
        setSourceButtons(1);
        setModeButtons(2);
        stackVideo();
        return;
    }
    if (on && m_captureType != 0) qCDebug(lcCameraPage, "unknown capture type %d", m_captureType);
    m_remote->guiEnable(false);
    m_browserMode = true;
    setSourceButtons(1);
    setModeButtons(0);
    stackVideo();
}

void ZRExportCameraView::cameraGotoPosition(IZRPos* position) {
    if (position) m_timeCode->setTimeCode(position);
}

void ZRExportCameraView::slotVcrRecord() {
    if (m_playing) return;
    clearSaid();
    // Browser mode with no file chosen plays nothing: the record the remote control sent records
    // the camcorder's own input, until its Stop. The status line says so. A file chosen since
    // is recorded anew, that record ended first.
    m_endOwnRecord = m_recordWatch == RecordWatch::OwnInput;
    if (m_browserMode && m_captureType == kDVCamera && appState().selectedBrowserFile().isEmpty()) {
        m_recordWatch = RecordWatch::OwnInput;
        const QString device = m_deviceName;
        const uint64_t record = ++m_records;
        m_asker->askTimeCode(device, [this, device, record](std::optional<uint32_t> at) {
            if (device != m_deviceName || record != m_records ||
                m_recordWatch != RecordWatch::OwnInput)
                return;
            say(at ? tr("No file is chosen in the browser: the camcorder records its own input "
                        "from %1. Press Stop to end the record.")
                         .arg(timeCodeText(*at))
                   : tr("No file is chosen in the browser: the camcorder records its own input. "
                        "Press Stop to end the record."));
        });
        return;
    }
    // The record is watched: the camcorder may record nothing, or stop before the file or the
    // timeline ends, and the user is told; when it ends, the camcorder is stopped.
    m_recordWatch = RecordWatch::Asked;
    // Where the tape stands: a camcorder that records nothing leaves it there. The answer comes
    // before those of the record's end, which are asked later.
    const uint64_t record = ++m_records;
    if (!m_browserMode) m_timelineRecord = record;
    m_recordStart.reset();
    if (m_captureType == kDVCamera)
        m_asker->askTimeCode(m_deviceName, [this, record](std::optional<uint32_t> at) {
            if (record == m_records) m_recordStart = at;
        });
    Q_EMIT enablePlaybackButton();
}

void ZRExportCameraView::slotDeviceState(long state, long parameter) {
    // In timeline mode the produce page's query gives 0 for a camcorder that did not answer,
    // which may have left the bus: the page follows it then.
    if (state == 0 && !m_browserMode && m_captureType == kDVCamera) checkDevicePresent();
    m_remote->rcChangeState(state, parameter);
    // A state the device did not give (the live output's query of a closed device) says nothing.
    // A record of the timeline is told by its play's end, which knows what the tape holds.
    if (state == 0 || !m_browserMode || !m_playing) return;
    if (m_recordWatch != RecordWatch::Asked && m_recordWatch != RecordWatch::Recording) return;
    // The produce page's query gives transport codes, the playback path AV/C pairs.
    const long code = state < zravc::kRequestBase ? state : zravc::modeCode(state, parameter);
    if (code == kRecordCode) {
        m_recordWatch = RecordWatch::Recording;
        return;
    }
    const bool sawRecording = m_recordWatch == RecordWatch::Recording;
    m_recordWatch = RecordWatch::Off;
    reportRecordEnd(sawRecording);
    // The play was for the record, which the camcorder ended (its tape ran out, or it never
    // recorded): the file stops there, as the Play button's stop stops it, rather than playing
    // on past the tape. Not from inside the path's own report.
    const uint64_t start = m_starts;
    QTimer::singleShot(0, this, [this, start] {
        if (m_playing && m_browserMode && start == m_starts) Q_EMIT disablePlaybackButton();
    });
}

void ZRExportCameraView::reportRecordEnd(bool sawRecording) {
    const QString device = m_deviceName;
    const uint64_t record = m_records;
    // Where the tape stands now: the time code poll may not have reached it yet. A recording
    // shorter than a poll is seen by the tape having moved on from where it started (the digits
    // of packed BCD from the hours down compare as the times do); that answer came before this
    // one.
    m_asker->askTimeCode(device, [this, device, record, sawRecording](std::optional<uint32_t> at) {
        if (device != m_deviceName) return;
        const bool moved =
            at && record == m_records && m_recordStart &&
            zravc::timeCodeDigits(*at) > zravc::timeCodeDigits(m_recordStart.value_or(0));
        const bool recorded = sawRecording || moved;
        if (at && m_browserMode) slotShowTimeCode(long(*at));
        const QString where = at ? timeCodeText(*at) : tr("an unknown place");
        if (recorded)
            say(tr("The tape ran out at %1: the camcorder recorded the file only up to there.")
                    .arg(where));
        else
            say(tr("The camcorder records nothing: its tape stands at %1, at its end or where it "
                   "cannot record. Wind the tape back or put in another one, then press Record "
                   "again.")
                    .arg(where));
    });
}

QString ZRExportCameraView::timeCodeText(uint32_t code) {
    // A drop-frame code is written with its digits alone, as the camcorder shows it.
    const auto field = [code = zravc::timeCodeDigits(code)](int shift) {
        const uint32_t b = (code >> shift) & 0xFF;
        return QStringLiteral("%1%2").arg(b >> 4).arg(b & 0xF);
    };
    return field(24) + u':' + field(16) + u':' + field(8) + u'.' + field(0);
}

void ZRExportCameraView::slotGraphStopped(long) {
    if (!m_factory) return;
    slotDevicesChanged();
    if (!m_playing) {
        teardown();
        m_remote->resetLastStates();
        slotSelectDevice();
    } else {
        Q_EMIT disablePlaybackButton();
    }
}

void ZRExportCameraView::slotDevicesChanged() {
    if (m_factory) m_refreshList = true;
}

void ZRExportCameraView::show() {
    QSBWidget::show();
    slotMyShow();
}

void ZRExportCameraView::hide() {
    slotMyHide();
    QSBWidget::hide();
}

void ZRExportCameraView::slotMyShow() {
    ensureFactory();
    slotResetDeviceList();
    slotSelectDevice();
    // The page keeps its mode while the window shows another: left in timeline mode, it plays
    // the timeline to the camcorder again.
    if (std::exchange(m_timelineBeforeHide, false) && m_captureType == kDVCamera &&
        m_timelineButton->isEnabled()) {
        setSourceButtons(0);
        slotSourceModeSelect(0);
    }
}

void ZRExportCameraView::slotMyHide() {
    // What the page said is done with once the user left it.
    clearSaid();
    m_timelineBeforeHide = !m_browserMode && m_captureType == kDVCamera;
    // A file playing ends with the page: a camcorder recording it is stopped as at the file's
    // end, once it took what the bus still holds.
    const RecordWatch watch = std::exchange(m_recordWatch, RecordWatch::Off);
    const bool wasPlaying = std::exchange(m_playing, false);
    m_waitingStart = 0;
    deleteFactory();
    if (wasPlaying && watch != RecordWatch::Off && m_captureType == kDVCamera)
        stopRecording(QFileInfo(m_sourceFile).fileName(), watch == RecordWatch::Recording);
}

void ZRExportCameraView::slotCmdToTimeline(long code, long operand) {
    // The user steers the transport: a stop or pause is no tape running out.
    if (code != kRecordCode) m_recordWatch = RecordWatch::Off;
    if (m_browserMode) return;
    if (code < kPassedBelow && operand == 0) {
        Q_EMIT timelineModeDeviceCommand(code);
        return;
    }
    if (code < kFirstReport || code > kLastReport) return;
    if (const long translated = zravc::modeCode(code, operand))
        Q_EMIT timelineModeDeviceCommand(translated);
}

void ZRExportCameraView::slotShowTimeCode(long code) {
    const auto packed = uint32_t(code);
    if ((packed & 0xFF) >= 0x99) return;
    m_timeCode->setTimeCode(zravc::timeCodeDigits(packed));
}

void ZRExportCameraView::resizeEvent(QResizeEvent* e) {
    QSBWidget::resizeEvent(e);
    // The label offset a translation may shift: two signed one-digit numbers, x then y.
    QPoint shift(7, -1);
    static const QRegularExpression pattern(
        QStringLiteral("\\(\\s*([+-]?\\d)+\\s*,\\s*([+-]?\\d)+\\s*\\)"));
    const QRegularExpressionMatch match = pattern.match(tr("ZRLabel TextPos::(7,-1)"));
    if (match.hasMatch()) shift = QPoint(match.captured(1).toInt(), match.captured(2).toInt());
    const int w = width() - 16;
    const int captionHeight = 18;
    int y = 8;
    m_rects[0] = QRect(8, y, w, 60); // device panel
    m_rects[4] = QRect(QPoint(8, y) + shift + QPoint(0, 4), m_captions[0].size());
    m_deviceBox->setGeometry(16, y + captionHeight + 8, std::max(w - 90, 80), 20);
    m_refresh->move(m_deviceBox->geometry().right() + 8, y + captionHeight + 9);
    y += 68;
    m_rects[1] = QRect(8, y, w, 110); // camera control panel
    m_rects[5] = QRect(QPoint(8, y) + shift + QPoint(0, 4), m_captions[1].size());
    int x = 16;
    for (ZRPushButton* b : m_transport) {
        b->move(x, y + captionHeight + 12);
        x += b->width() + 4;
    }
    m_jog->move(std::min(x + 12, width() - m_jog->width() - 12), y + 12);
    y += 118;
    m_rects[2] = QRect(8, y, w / 2 - 4, 60); // time code panel
    m_rects[6] = QRect(QPoint(8, y) + shift + QPoint(0, 4), m_captions[2].size());
    m_rects[8] = QRect(16, y + captionHeight + 10, 110, 22);
    m_timeCode->setGeometry(m_rects[8].adjusted(6, 3, -6, -3));
    m_rects[3] = QRect(8 + w / 2 + 4, y, w / 2 - 4, 60); // playback panel
    m_rects[7] = QRect(m_rects[3].topLeft() + shift + QPoint(0, 4), m_captions[3].size());
    m_timelineButton->move(m_rects[3].left() + 8, y + captionHeight + 10);
    m_browserButton->move(m_timelineButton->geometry().right() + 6, y + captionHeight + 10);
    m_rects[9] = rect();
    composeBackground(rect());
}

void ZRExportCameraView::composeBackground(int x, int y, int w, int h) {
    QSBWidget::composeBackground(x, y, w, h);
    QImage* target = composedImage();
    if (!target || target->isNull()) return;
    const QRect r = QRect(x, y, w, h).intersected(rect());
    if (r.isEmpty()) return;
    // The composed image is the skin root's: widget coordinates move by this page's offset.
    QPainter painter(target);
    painter.translate(mapPointToSkinRoot(QPoint(0, 0)));
    painter.setClipRect(r);
    painter.fillRect(r, QColor(48, 52, 60));
    for (size_t i = 0; i < 3; ++i) {
        const QRect panel = i == 2 ? m_rects[2].united(m_rects[3]) : m_rects[i];
        if (m_boxes[i] && panel.isValid()) {
            m_boxes[i]->setGeometry(panel);
            m_boxes[i]->draw(painter);
        }
    }
    for (size_t i = 0; i < m_captions.size(); ++i)
        if (!m_captions[i].isNull()) painter.drawImage(m_rects[4 + i].topLeft(), m_captions[i]);
    if (QDict<PSDLayer>* tc = preloadedSkinSetLayers("capture_buttons", "TC_BOX"))
        if (PSDLayer* box = tc->find(QStringLiteral("timecode")))
            painter.drawImage(m_rects[8].topLeft(), box->image);
}
