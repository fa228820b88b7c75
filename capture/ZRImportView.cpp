// The capture page's life: its children and wiring, shown and hidden, refresh, the graph build
// and tear-down, and the disk buttons.
#include "capture/ZRImportView.h"

#include "capture/ZRGraphBase.h"
#include "capture/ZRGraphFactory.h"
#include "capture/ZRImportViewFiles.h"
#include "capture/ZRJogShuttle.h"
#include "capture/ZRRemoteCtrl.h"
#include "capture/ZRVideoWidget.h"
#include "classes/skins/PSDImage.h"
#include "classes/skins/PSDLayerSet.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRLabel.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSkinBox.h"
#include "classes/widgets/ZRSkinPalette.h"
#include "classes/widgets/ZRTCWidget.h"
#include "classes/widgets/ZRTab.h"
#include "classes/widgets/ZRTabBar.h"
#include "common/config/QConfig.h"
#include "editor/ZRAppState.h"
#include "platform/ieee1394/ZRAvcCommands.h"
#include "platform/system/FileNameCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcImport, "clipstead.capture.page", QtWarningMsg)

const char* const ZRImportView::kCaptions[6] = {"Video Device", "File Location", "File Name",
                                                "Resolution",   "Camcorder",     "Record"};

namespace {

struct ButtonSkin {
    const char* set;
    const char* tip;
    bool toggle;
    int command; ///< the transport command, -1 for none
};
constexpr ButtonSkin kButtons[ZRImportView::ButtonCount] = {
    {"REWIND", QT_TRANSLATE_NOOP("ZRImportView", "Rewind"), true, 0},
    {"FFWD", QT_TRANSLATE_NOOP("ZRImportView", "Fast Forward"), true, 10},
    {"FRAME_BWD", QT_TRANSLATE_NOOP("ZRImportView", "Frame Back"), false, 4},
    {"FRAME_FWD", QT_TRANSLATE_NOOP("ZRImportView", "Frame Forward"), false, 6},
    {"PAUSE", QT_TRANSLATE_NOOP("ZRImportView", "Pause"), true, 5},
    {"STOP", QT_TRANSLATE_NOOP("ZRImportView", "Stop"), false, 14},
    {"PLAY", QT_TRANSLATE_NOOP("ZRImportView", "Play"), true, 8},
    // Recording onto the camcorder's tape is not this page's: capturing reads that tape, and a
    // record command would write over what is being captured. The button stays greyed and its
    // tip points at the capture.
    {"RECORD",
     QT_TRANSLATE_NOOP("ZRImportView", "Record to tape is not available here: press "
                                       "Start Record to capture to disk"),
     false, -1},
    {"STOP_HDD", QT_TRANSLATE_NOOP("ZRImportView", "Stop Record"), false, -1},
    {"PLAY_HDD", QT_TRANSLATE_NOOP("ZRImportView", "Play"), true, -1},
    {"RECORD_HDD", QT_TRANSLATE_NOOP("ZRImportView", "Start Record"), true, -1},
};

constexpr long kVisibleTransport = 0xFE7FF;
constexpr int kPreviewWidth = 360;
constexpr int kPreviewHeight = 270;
constexpr QPoint kOrigin(12, 34);
constexpr int kColumn = 400;
constexpr int kCaptionWidth = 88;
constexpr int kRow = 24;
constexpr int kBoxHeight = 20;
constexpr int kCaptionLine = 18;

// The folder captures go to when the chosen one cannot take them: the user's videos folder,
// else the home folder (never the root, which users cannot write).
QString standInFolder() {
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return !videos.isEmpty() && QFileInfo(videos).isDir() ? videos : QDir::homePath();
}

std::optional<int64_t> storageFree(const QString& folder) {
    const QStorageInfo info(folder);
    if (!info.isValid() || !info.isReady()) return std::nullopt;
    const qint64 free = info.bytesAvailable();
    return free < 0 ? std::nullopt : std::optional<int64_t>(free);
}

} // namespace

ZRImportView::ZRImportView(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : ZRFrame(parent, name, flags) {
    setCaption(tr("CAPTURE"));
    m_clock = [] { return int64_t(QDateTime::currentSecsSinceEpoch()); };
    m_freeSpace = storageFree;

    const QByteArray path =
        (skinBaseFolder() + QStringLiteral("/skins/default/capture_opt_frame.psd")).toLocal8Bit();
    m_skinLayers = LoadPSDImage(path.constData(), kPSDApplyLayerOpacity);
    if (m_skinLayers) {
        m_skinSets = groupLayersIntoSets(m_skinLayers.get(), true);
        applyLayerSetOpacity(m_skinSets.get(), nullptr);
    }
    if (m_skinSets) {
        if (PSDLayerSet* inner = m_skinSets->find(QStringLiteral("inner_frame")))
            m_innerBox = std::make_unique<ZRSkinBox>(&inner->layers);
        if (PSDLayerSet* bottom = m_skinSets->find(QStringLiteral("bottom_frame")))
            m_bottomBox = std::make_unique<ZRSkinBox>(&bottom->layers);
        if (PSDLayerSet* status = m_skinSets->find(QStringLiteral("status_box")))
            m_statusBox = std::make_unique<ZRSkinBox>(&status->layers);
    }
    createChildren();
    connectChildren();
    setTransport(m_remote);
    updateLayout();
}

ZRImportView::~ZRImportView() {
    // The factory's own destructor tears path and graph down; nothing must call back into a
    // half-destroyed page meanwhile.
    if (m_factory) m_factory->disconnect(this);
    m_factory.reset();
}

void ZRImportView::createChildren() {
    m_preview = new ZRVideoWidget(this, "Capture Preview Window");
    m_preview->setAutoFillBackground(true);
    QPalette black = m_preview->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_preview->setPalette(black);

    QDict<PSDLayerSet>* buttonSets = preloadedSkinSets("recorder_player_buttons");
    for (int i = 0; i < ButtonCount; ++i) {
        PSDLayerSet* set = buttonSets ? buttonSets->find(QLatin1String(kButtons[i].set)) : nullptr;
        auto* b = new ZRPushButton(this, set ? &set->layers : nullptr, false, kButtons[i].set);
        if (set && !set->bounds.isEmpty())
            b->setFixedSize(set->bounds.size());
        else
            b->setFixedSize(28, 22);
        b->setCheckable(kButtons[i].toggle);
        b->setToolTip(tr(kButtons[i].tip));
        m_buttons[size_t(i)] = b;
    }
    m_buttons[Record]->setEnabled(false);

    m_jogShuttle = new ZRJogShuttle(this, nullptr, "mp_jogShuttle import");
    m_jogShuttle->setToolTip(tr("Jog Shuttle"));
    m_jogShuttle->setFixedSize(m_jogShuttle->sizeHint());

    // The camera's digits are the time-code glyphs; the "TC_BOX" set of the transport skin
    // holds the box they sit in.
    m_cameraCode = new ZRTCWidget(preloadedSkinLayers("timecode"), this, "camera time code");
    m_cameraCode->hide();

    m_tabBar = new ZRTabBar(preloadedSkinSets("capture_opt_tabs"), this, "CAPTURE TabBar");
    QDict<PSDLayer>* icons = preloadedSkinSetLayers("capture_produce_icons", "icons");
    const PSDLayer* camera = icons ? icons->find(QStringLiteral("camera")) : nullptr;
    m_tabBar->addTab(new ZRTab(camera ? &camera->image : nullptr, QPoint(0, 0), 0));
    m_tabBar->setCurrentTab(0);
    m_optionTabs = new ZRTabBar(preloadedSkinSets("capture_opt_tabs"), this, "OPTION_TABS");
    m_optionTabs->hide();

    m_elapsedCode = new ZRTCWidget(preloadedSkinLayers("timecode"), this, "elapsed time code");

    const auto combo = [this](bool editable, const char* name, const QString& tip) {
        auto* box = new ZRComboBox(editable, this, name);
        box->setFontTag();
        box->setFixedHeight(kBoxHeight);
        if (!tip.isEmpty()) box->setToolTip(tip);
        return box;
    };
    m_videoCombo = combo(false, "import video dev combo", tr("Refresh Device List"));
    m_audioCombo = combo(false, "import audio dev combo", tr("Audio Device"));
    m_encoderCombo = combo(false, "import video enc combo", tr("Video Encoder"));
    m_folderCombo = combo(false, "import dir combo", QString());
    m_fileCombo = combo(true, "import filename combo", QString());
    m_resolutionCombo = combo(false, "import video resolution combo", tr("Video Resolution"));
    m_audioFormatCombo = combo(false, "import audio resolution combo", tr("Audio Settings"));

    // The folder in force: "MediaFolder", else the user's videos folder (never the root, which
    // users cannot write).
    QString folder;
    QString file;
    if (QConfig* config = appState().settings()) {
        config->setGroup(QStringLiteral("General Settings"));
        folder = config->readEntry(QStringLiteral("MediaFolder"));
        file = config->readEntry(QStringLiteral("MediaFile"));
    }
    const QString stored = folder;
    const QString why = folderProblem(stored);
    if (folder.isEmpty() || !why.isEmpty()) folder = standInFolder();
    setFolder(folder);
    if (!why.isEmpty() && folder != stored) {
        m_standInFolder = folderText();
        m_standInFor = stored;
        m_standInNote =
            tr("The capture folder '%1' %2: captures go to '%3' until another folder is chosen")
                .arg(QDir::toNativeSeparators(stored), why, m_standInFolder);
    }
    m_fileCombo->setInsertPolicy(QComboBox::InsertAtTop);
    m_fileCombo->setDuplicatesEnabled(false);
    m_fileCombo->setMaxCount(6);
    m_fileCombo->setFocusPolicy(Qt::ClickFocus);
    m_fileCombo->setCompleter(nullptr);
    if (QLineEdit* edit = m_fileCombo->lineEdit()) {
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[^*?:.\\\\/\\x00-\\x1f\\x7f]+")), m_fileCombo));
        edit->installEventFilter(this);
    }
    // The box itself has the focus (its line edit's focus proxy) and hands the keys it gets to
    // the line edit directly, past any filter there: the page watches the box as well.
    m_fileCombo->installEventFilter(this);
    if (!capturefiles::acceptsBaseName(file)) file = QStringLiteral("capture0001");
    setFileName(file);
    m_rememberedFolder = folderText();
    m_rememberedFile = fileText();

    m_refreshButton = new ZRPushButton(tr("Refresh"), this, "Refresh");
    m_folderBrowse = new ZRPushButton(tr("Browse"), this, "Browse folder");
    m_fileBrowse = new ZRPushButton(tr("Browse"), this, "Browse file");
    for (ZRPushButton* b : {m_refreshButton, m_folderBrowse, m_fileBrowse})
        b->setFixedSize(60, 18);

    for (int i = 0; i < 6; ++i)
        m_captions[size_t(i)] = new ZRLabel(tr(kCaptions[i]), this, kCaptions[i]);

    m_timerLabel = new ZRLabel(tr("Record Timer"), this, "Record Timer");
    const char* const units[] = {"Hrs", "Min", "Sec"};
    const char* const spinNames[] = {"import rec time hrs", "import rec time min",
                                     "import rec time sec"};
    const char* const spinTips[] = {"Hours", "Minutes", "Seconds"};
    const int maxima[] = {99, 59, 59};
    const int initial[] = {0, 30, 0};
    for (int i = 0; i < 3; ++i) {
        m_timeLabels[size_t(i)] = new ZRLabel(tr(units[i]), this, units[i]);
        auto* spin = new QSpinBox(this);
        spin->setObjectName(QLatin1String(spinNames[i]));
        spin->setRange(0, maxima[i]);
        spin->setSingleStep(1);
        spin->setValue(initial[i]);
        spin->setEnabled(false);
        spin->setToolTip(tr(spinTips[i]));
        spin->setFixedHeight(kBoxHeight);
        m_timeSpins[size_t(i)] = spin;
    }
    m_timerCheck = new QCheckBox(this);
    m_timerCheck->setObjectName(QStringLiteral("import rec time enable"));
    m_timerCheck->setToolTip(tr("Enable Record Timer"));
    m_toGoLabel = new ZRLabel(this, "import time to go");
    m_freeLabel = new ZRLabel(this, "import time free on hdd");

    m_propSelector = combo(false, "av prop selector", QString());
    const char* const sliderNames[] = {
        "av prop v brightness", "av prop v contrast", "av prop v hue",    "av prop v saturation",
        "av prop v sharpness",  "av prop a volume",   "av prop a balance"};
    for (int i = 0; i < 7; ++i) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QLatin1String(sliderNames[i]));
        slider->setRange(0, 1);
        m_propSliders[size_t(i)] = slider;
    }
    m_bitrateSpin = new QSpinBox(this);
    m_bitrateSpin->setObjectName(QStringLiteral("av prop v bitrate max"));
    m_bitrateSpin->setRange(0, 100000000);
    // Spin boxes stand among the skinned combo boxes: their ground and text, not Qt's white field.
    for (QSpinBox* spin : {m_timeSpins[0], m_timeSpins[1], m_timeSpins[2], m_bitrateSpin}) {
        QPalette field = spin->palette();
        applySkinFieldColours(field);
        spin->setPalette(field);
    }
    m_bitrateAccept = new ZRPushButton(tr("Accept"), this, "av prop v bitrate max accept");
    m_inputCombo = combo(false, "av prop v input sel", tr("Select Input Connection"));
    m_inputCombo->setDuplicatesEnabled(true);
    m_tunerButton = new ZRPushButton(tr("TV Tuner Dialog"), this, "TV Tuner Dialog");
    m_tvFormatCombo = combo(false, "av prop v tv format combo", QString());
    m_tvAudioButton = new ZRPushButton(tr("TV Audio Dialog"), this, "TV Audio Dialog");
    hidePropertyControls();
    m_propSelector->hide();
    // The property band and its caption take room only while one of its controls is shown.
    for (QWidget* w : propertyControls())
        w->installEventFilter(this);

    m_displayTimer = new QTimer(this);
    m_displayTimer->setObjectName(QStringLiteral("import rec time display timer"));
    m_firstFrameTimer = new QTimer(this);
    m_firstFrameTimer->setSingleShot(true);

    // The camera transport: every control visible but the tape's own recording pair ("Rec",
    // "RecPause"); the mask is only stored, nothing is shown or hidden yet.
    m_remote = new ZRRemoteCtrl(this);
    m_remote->setObjectName(QStringLiteral("mpRemoteCtrl import"));
    m_remote->storeVisibleMask(kVisibleTransport);
}

void ZRImportView::connectChildren() {
    using Self = ZRImportView;
    // `slot_destroy` does nothing and stays unconnected: by the time `destroyed` is emitted
    // the page part of the object is gone.
    connect(m_videoCombo, &QComboBox::activated, this, &Self::slotVideoDeviceSelected);
    connect(m_audioCombo, &QComboBox::activated, this, &Self::slotAudioDeviceSelected);
    connect(m_encoderCombo, &QComboBox::activated, this, &Self::slotVideoEncoderSelected);
    connect(m_refreshButton, &QAbstractButton::clicked, this, &Self::slotResetDeviceList);
    connect(m_folderCombo, &QComboBox::textActivated, this, &Self::slotTempFolderActivated);
    connect(m_folderBrowse, &QAbstractButton::clicked, this, &Self::slotTempFolderSelected);
    connect(m_fileCombo, &QComboBox::textActivated, this, &Self::slotFilenameActivated);
    connect(m_fileBrowse, &QAbstractButton::clicked, this, &Self::slotOutputFilenameSelected);
    connect(m_buttons[RecordHddButton], &QAbstractButton::toggled, this,
            &Self::slotToggleHDDRecordButton);
    connect(m_buttons[StopHddButton], &QAbstractButton::clicked, this, &Self::slotHDDStop);
    connect(m_buttons[Stop], &QAbstractButton::clicked, this, &Self::slotStop);
    connect(m_resolutionCombo, &QComboBox::activated, this, &Self::slotResolutionSelected);
    connect(m_audioFormatCombo, &QComboBox::activated, this, &Self::slotAudioResolutionSelected);
    connect(m_timerCheck, &QAbstractButton::toggled, this, &Self::slotRecTimerEnabled);
    connect(m_displayTimer, &QTimer::timeout, this, &Self::slotRecTimer);
    connect(m_firstFrameTimer, &QTimer::timeout, this, &Self::checkTapeFrames);
    // What the user does to the tape from the camera controls while a capture runs: a capture
    // that then ends for want of pictures says so.
    for (int i = 0; i < ButtonCount; ++i)
        if (kButtons[i].command >= 0)
            connect(m_buttons[size_t(i)], &QAbstractButton::clicked, this,
                    [this, command = kButtons[i].command] { noteTapeCommand(command); });
    connect(m_jogShuttle, &ZRJogShuttle::valueChanged, this, [this](long value) {
        static constexpr int kByValue[11] = {
            ZRRemoteCtrl::WindRev, ZRRemoteCtrl::FastRev, ZRRemoteCtrl::PlayRev,
            ZRRemoteCtrl::SlowRev, ZRRemoteCtrl::StepRev, ZRRemoteCtrl::PausFwd,
            ZRRemoteCtrl::StepFwd, ZRRemoteCtrl::SlowFwd, ZRRemoteCtrl::PlayFwd,
            ZRRemoteCtrl::FastFwd, ZRRemoteCtrl::WindFwd};
        if (value >= -5 && value <= 5) noteTapeCommand(kByValue[value + 5]);
    });
    for (QSpinBox* spin : m_timeSpins)
        connect(spin, &QSpinBox::valueChanged, this, &Self::slotRecTimeSet);
    connect(m_propSelector, &QComboBox::activated, this, &Self::slotAVPropSelect);
    connect(m_propSliders[0], &QSlider::valueChanged, this, &Self::slotAVPropVBrightness);
    connect(m_propSliders[1], &QSlider::valueChanged, this, &Self::slotAVPropVContrast);
    connect(m_propSliders[2], &QSlider::valueChanged, this, &Self::slotAVPropVHue);
    connect(m_propSliders[3], &QSlider::valueChanged, this, &Self::slotAVPropVSaturation);
    connect(m_propSliders[4], &QSlider::valueChanged, this, &Self::slotAVPropVSharpness);
    connect(m_bitrateSpin, &QSpinBox::valueChanged, this, &Self::slotAVPropVBitrateMax);
    connect(m_bitrateAccept, &QAbstractButton::clicked, this, &Self::slotAVPropVBitrateMaxAccept);
    connect(m_inputCombo, &QComboBox::activated, this, &Self::slotAVPropVInputSelect);
    connect(m_tunerButton, &QAbstractButton::clicked, this, &Self::slotAVPropVTVTunerDlg);
    connect(m_tvFormatCombo, &QComboBox::activated, this, &Self::slotAVPropVTVFormat);
    connect(m_propSliders[5], &QSlider::valueChanged, this, &Self::slotAVPropAVolume);
    connect(m_propSliders[6], &QSlider::valueChanged, this, &Self::slotAVPropABalance);
    connect(m_tvAudioButton, &QAbstractButton::clicked, this, &Self::slotAVPropATVAudioDlg);
    // Every combo box names its current entry in its tool tip, also when the page sets it.
    for (ZRComboBox* box : findChildren<ZRComboBox*>(Qt::FindDirectChildrenOnly))
        connect(box, &QComboBox::currentIndexChanged, box,
                [box] { box->setToolTip(box->currentText()); });
}

void ZRImportView::setTransport(IZRCaptureTransport* transport) {
    if (m_transport) {
        // Only the old controller's own connections go; the page's stay.
        QObject* old = m_transport->object();
        for (QObject* control : std::initializer_list<QObject*>{
                 m_buttons[Rewind], m_buttons[Ffwd], m_buttons[FrameBwd], m_buttons[FrameFwd],
                 m_buttons[Pause], m_buttons[Stop], m_buttons[Play], m_jogShuttle}) {
            QObject::disconnect(control, nullptr, old, nullptr);
            QObject::disconnect(old, nullptr, control, nullptr);
            // What the old controller showed on the control is no longer its state.
            if (auto* w = qobject_cast<QWidget*>(control)) w->setEnabled(true);
        }
    }
    m_transport = transport;
    if (m_transport) {
        for (int i = 0; i < ButtonCount; ++i)
            if (kButtons[i].command >= 0)
                m_transport->connectButtons(kButtons[i].command, m_buttons[size_t(i)]);
        m_transport->connectJogShuttle(m_jogShuttle);
    }
    enableTransport(false);
    refresh();
}

ZRPushButton* ZRImportView::button(int index) const {
    return index >= 0 && index < ButtonCount ? m_buttons[size_t(index)] : nullptr;
}

QSlider* ZRImportView::propertySlider(int code) const {
    if (code >= Brightness && code <= Sharpness) return m_propSliders[size_t(code - 1)];
    if (code == Volume) return m_propSliders[5];
    if (code == Balance) return m_propSliders[6];
    return nullptr;
}

void ZRImportView::setVisible(bool visible) {
    const bool change = visible != m_shown;
    if (change && !visible) pageHidden();
    ZRFrame::setVisible(visible);
    if (change && visible) pageShown();
}

QString ZRImportView::folderProblem(const QString& folder) {
    if (folder.isEmpty()) return {};
    // Bytes that are no text in the system's encoding read as replacement characters: the
    // folder may well exist, but no path the page forms reaches it.
    if (folder.contains(QChar::ReplacementCharacter))
        return tr("has a name the system's encoding cannot hold");
    const QFileInfo info(folder);
    if (!info.exists()) return tr("does not exist");
    if (!info.isDir()) return tr("is not a folder");
    const int problem = platform::fileCreationProblem(QFile::encodeName(folder).toStdString(), {});
    if (problem != 0)
        return tr("cannot be written (%1)").arg(QString::fromLocal8Bit(std::strerror(problem)));
    return {};
}

void ZRImportView::checkFolderInForce() {
    if (!m_standInFolder.isEmpty() && folderText() == m_standInFolder) {
        // The folder is back (the drive plugged in again, the folder made anew): captures go
        // where the user chose, and the note that it is gone is no longer true.
        if (m_standInFor.isEmpty() || !folderProblem(m_standInFor).isEmpty()) return;
        setFolder(m_standInFor);
        m_rememberedFolder = folderText();
        m_standInFolder.clear();
        m_standInFor.clear();
        m_standInNote.clear();
        return;
    }
    const QString folder = QDir::fromNativeSeparators(folderText());
    const QString why = folderProblem(folder);
    if (why.isEmpty()) return;
    // Gone or closed since it was chosen (a drive unplugged, rights taken): captures go to the
    // stand-in as for a stored folder that cannot take them, and the settings keep the choice.
    const QString standIn = standInFolder();
    if (QDir(standIn) == QDir(folder)) return;
    setFolder(standIn);
    m_standInFolder = folderText();
    m_standInFor = folder;
    m_rememberedFolder = folderText();
    m_standInNote =
        tr("The capture folder '%1' %2: captures go to '%3' until another folder is chosen")
            .arg(QDir::toNativeSeparators(folder), why, m_standInFolder);
}

void ZRImportView::pageShown() {
    m_shown = true;
    checkFolderInForce();
    m_startTime = 0;
    clearTiming();
    m_displayTimer->start(1000);
    m_propSelector->setCurrentIndex(0);
    slotMyShow();
    if (!m_standInFolder.isEmpty() && folderText() == m_standInFolder) status(m_standInNote);
}

void ZRImportView::pageHidden() {
    m_shown = false;
    // A running capture is finished and collected rather than deleted as the pending file.
    if (m_recordState == Recording) slotStopRec();
    slotMyHide();
    releaseFactory();
    for (ZRComboBox* c : {m_videoCombo, m_folderCombo, m_fileCombo, m_resolutionCombo})
        c->clearFocus();
    m_displayTimer->stop();
    clearTiming();
    writeMediaKeys();
    // The note on the capture folder speaks of this page, which tells it anew each time it is
    // shown: it does not stay on the other pages, where the folder may come back meanwhile.
    if (!m_standInNote.isEmpty() && m_lastStatus == m_standInNote) status(QString());
}

void ZRImportView::slotMyShow() {
    createFactory();
    slotResetDeviceList();
    lookUpDeviceTypes();
    showDeviceControls();
    if (!m_videoName.isEmpty()) {
        targetFileCheck();
        buildCaptureGraph();
    }
    refresh();
}

void ZRImportView::slotMyHide() {
    setButtonsEnabled(0, StopHdd | PlayHdd | RecordHdd);
    enableTransport(false);
    m_recordState = Idle;
    if (m_transport) m_transport->clickStop();
    tearDown();
    if (m_transport) m_transport->resetStates();
    cleanFolders();
    deletePendingFile();
}

void ZRImportView::createFactory() {
    if (m_factory) return;
    m_factory = std::make_unique<ZRGraphFactory>(m_preview);
    connect(m_factory.get(), &ZRGraphFactory::graphStopped, this, &ZRImportView::slotGraphStopped);
    connect(m_factory.get(), &ZRGraphFactory::devicesChanged, this,
            &ZRImportView::slotDevicesChanged);
}

void ZRImportView::releaseFactory() {
    tearDown();
    m_factory.reset();
}

void ZRImportView::tearDown() {
    if (!m_factory) return;
    m_factory->setGraphState(0);
    // Only a path that is built can leave a file behind: after a capture the factory still
    // names the collected file, which must not become the next leftover to delete.
    if (m_factory->activePath() && !m_factory->outputFileName().isEmpty())
        m_pendingFile = m_factory->outputFileName();
    m_factory->teardownPath();
    m_factory->releaseGraph();
}

bool ZRImportView::graphRunning() {
    if (!m_factory || !m_factory->graph()) return false;
    const std::optional<long> state = m_factory->graphState();
    return state && (*state == 1 || *state == 2);
}

void ZRImportView::status(const QString& text) {
    m_lastStatus = text;
    if (appState().hub) appState().hub->message(text, 0);
}

void ZRImportView::buildCaptureGraph() {
    if (!m_factory) return;
    ZRSignalLink stateSignal, stateSlot;
    if (m_transport) {
        stateSignal = {m_transport->object(), QByteArrayLiteral("rcStateChanged(long,long)")};
        stateSlot = {m_transport->object(), QByteArrayLiteral("rcChangeState(long,long)")};
    }
    m_factory->buildGraph(appState().mainWindow.data(), m_preview, stateSignal, stateSlot,
                          {this, QByteArrayLiteral("slotShowTimeCode(long)")});

    long kind = ZRGraphFactory::WDMCap;
    if (m_videoClass & 0x15) {
        std::array<long, 17> settings{};
        switch (appState().formatIndex) {
        case 0:
            settings[0] = 4;
            break;
        case 1:
            settings[0] = 1;
            break;
        case 2:
            settings[0] = 2;
            break;
        case 3:
            settings[0] = 3;
            break;
        default:
            settings[0] = 0;
            break;
        }
        settings[2] = appState().ntsc ? 1 : 2;
        settings[9] = m_appliedBitrate;
        settings[14] = 2;
        settings[15] = 16;
        m_factory->setCaptureSettings(settings);
        switch (m_videoType) {
        case 0x1:
            kind = ZRGraphFactory::WDMCap;
            break;
        case 0x10:
            kind = ZRGraphFactory::Kestrel250Capture;
            break;
        case 0x20:
        case 0x40:
            kind = ZRGraphFactory::Kestrel200Capture;
            break;
        case 0x200:
            kind = ZRGraphFactory::Wren80Capture;
            break;
        case 0x400:
            kind = ZRGraphFactory::CirrusCapture;
            break;
        default:
            qCDebug(lcImport) << "facBuildPath: unknown driver type";
            break;
        }
    } else if (m_videoClass == 2) {
        kind = ZRGraphFactory::WDMCapture;
    } else {
        qCDebug(lcImport) << "facBuildPath: unknown driver type";
    }
    m_lastKind = kind;
    m_factory->setSplitLimit(appState().splitSize);
    m_factory->setSecondPathFlag(appState().sceneDetection);
    status(tr("Initializing DirectShow..."));
    m_factory->setAudioDeviceName(m_audioName);
    m_factory->setVideoEncoderName(m_encoderName);
    m_factory->buildPath(kind, m_videoName, QString(), m_capturePath);
    if (!m_factory->activePath()) {
        // Nothing could be built: say so and leave no half graph behind.
        status(tr("Can't initialize DirectShow"));
        m_nameNote.clear();
        tearDown();
        return;
    }
    // A name the capture moved to is told once the graph for it stands.
    status(m_nameNote.isEmpty() ? QStringLiteral(" ") : m_nameNote);
    m_nameNote.clear();
}

void ZRImportView::refresh() {
    if (graphRunning()) {
        setButtonsEnabled(0xFFFFFC7F, 0xFFFF);
        enableTransport(m_videoClass == 2);
    } else {
        setButtonsEnabled(0, StopHdd | PlayHdd | RecordHdd);
        enableTransport(false);
    }
    fillPropertySelector();
    fillFormatLists();
    for (ZRComboBox* c : {m_videoCombo, m_audioCombo, m_encoderCombo, m_folderCombo, m_fileCombo})
        c->setToolTip(c->currentText());
}

void ZRImportView::enableTransport(bool on) {
    if (m_transport) m_transport->setEnabled(on);
    if (on) return;
    // A greyed row shows no tape state: what a button showed pressed was the state of a tape
    // that is no longer driven. The next report of the tape presses its button again.
    for (int i = Rewind; i <= Record; ++i) {
        ZRPushButton* b = m_buttons[size_t(i)];
        const QSignalBlocker block(b);
        b->setChecked(false);
        b->setDown(false);
    }
}

void ZRImportView::setButtonsEnabled(unsigned bits, unsigned mask) {
    const std::pair<unsigned, int> disk[] = {
        {StopHdd, StopHddButton}, {PlayHdd, PlayHddButton}, {RecordHdd, RecordHddButton}};
    for (auto [bit, index] : disk)
        if (mask & bit) m_buttons[size_t(index)]->setEnabled(bits & bit);
}

void ZRImportView::setButtonsToggled(unsigned bits, unsigned mask) {
    const std::pair<unsigned, int> disk[] = {
        {StopHdd, StopHddButton}, {PlayHdd, PlayHddButton}, {RecordHdd, RecordHddButton}};
    for (auto [bit, index] : disk) {
        if (!(mask & bit)) continue;
        ZRPushButton* b = m_buttons[size_t(index)];
        const QSignalBlocker block(b);
        if (b->isCheckable()) b->setChecked(bits & bit);
    }
}

void ZRImportView::clearAllFocus() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_videoCombo, m_audioCombo, m_encoderCombo, m_folderCombo, m_fileCombo,
             m_resolutionCombo, m_audioFormatCombo, m_timeSpins[0], m_timeSpins[1], m_timeSpins[2],
             m_propSelector, m_bitrateSpin})
        w->clearFocus();
}

void ZRImportView::slotToggleHDDRecordButton(bool) {
    clearAllFocus();
    slotStartRec();
}

void ZRImportView::slotHDDStop() {
    if (m_recordState == Recording) slotStopRec();
}

void ZRImportView::slotStop() {
    slotHDDStop();
}

void ZRImportView::slotShowTimeCode(long tc) {
    // The camcorder reports: by now its stream, or its answer when the graph started, tells the
    // system it sends, which the page may have shown before it was known.
    if (m_videoClass == 2 && m_resolutionCombo->count() == 1) {
        const QString dv = dvResolutionText();
        if (m_resolutionCombo->itemText(0) != dv) {
            m_resolutionCombo->setItemText(0, dv);
            m_resolutionCombo->setToolTip(dv);
        }
    }
    if ((tc & 0xFF) >= 0x99) {
        m_cameraCode->setEnabled(false);
        return;
    }
    // A drop-frame code shows its digits; the flag is no part of the frames field.
    m_cameraCode->setTimeCode(zravc::timeCodeDigits(uint32_t(tc)));
    m_cameraCode->setEnabled(true);
}

void ZRImportView::slotSplitSettingsChange() {
    ++m_splitSettingsChanges;
    if (m_recordState != Recording && m_factory) slotSelectFile();
}

void ZRImportView::slotVideoDeviceSelected(int) {
    m_videoChosen = true;
    slotSelectDevice();
    m_videoChosen = false;
}

void ZRImportView::slotAudioDeviceSelected(int) {
    slotSelectDevice();
}

void ZRImportView::slotVideoEncoderSelected(int) {
    slotSelectDevice();
}

void ZRImportView::slotDevicesChanged() {
    if (m_factory) m_devicesChanged = true;
}

void ZRImportView::slot_destroy() {}

void ZRImportView::slotGraphStopped(long) {
    if (m_inGraphStopped || !m_factory) return;
    m_inGraphStopped = true;
    if (m_recordState == Recording) {
        finishCapture(true);
    } else {
        deletePendingFile();
    }
    slotDevicesChanged();
    slotResetDeviceList();
    slotSelectDevice();
    m_inGraphStopped = false;
}

void ZRImportView::updateLayout() {
    ZRFrame::updateLayout();
    if (!m_preview) return;
    // The boxes are drawn into the page's own background: where one moves from must be drawn
    // again too, or its old outline stays behind the rows that moved over it.
    const auto boxes = [this] {
        QRegion region;
        for (const ZRSkinBox* box : {m_innerBox.get(), m_bottomBox.get(), m_statusBox.get()})
            if (box) region += box->boxRect();
        return region;
    };
    const QRegion before = boxes();
    const QRect preview(kOrigin + QPoint(0, 30), QSize(kPreviewWidth, kPreviewHeight));
    m_tabBar->setGeometry(kOrigin.x(), kOrigin.y(), 120, std::max(26, m_tabBar->minimumHeight()));
    m_preview->setGeometry(preview);
    m_cameraCode->move(preview.left(), preview.bottom() + 6);
    m_elapsedCode->move(preview.right() - m_elapsedCode->width(), preview.bottom() + 6);
    int x = preview.left();
    const int transportTop = preview.bottom() + 34;
    for (int i = 0; i < ButtonCount; ++i) {
        if (i == StopHddButton) x += 12;
        m_buttons[size_t(i)]->move(x, transportTop);
        x += m_buttons[size_t(i)]->width() + 2;
    }
    // The jog shuttle stands upright beside the picture, the option column right of both.
    m_jogShuttle->move(preview.right() + 16,
                       preview.top() + (preview.height() - m_jogShuttle->height()) / 2);
    if (m_innerBox) m_innerBox->setInnerGeometry(preview);

    // Captions stand left of their boxes, so the column fits beside a picture of 270 lines.
    const int column = std::max(kColumn, m_jogShuttle->geometry().right() + 16);
    const int width = std::max(180, this->width() - column - 16);
    const int left = column + kCaptionWidth;
    const int boxWidth = width - kCaptionWidth;
    int y = preview.top();
    const auto row = [&](QWidget* caption, QWidget* w, QWidget* side = nullptr) {
        if (caption) caption->setGeometry(column, y + 2, kCaptionWidth - 4, 16);
        const int sideWidth = side ? side->width() + 4 : 0;
        if (w) w->setGeometry(left, y, boxWidth - sideWidth, kBoxHeight);
        if (side) side->move(left + boxWidth - side->width(), y + 1);
        y += kRow;
    };
    // Device names and folders are long: their boxes take the column's whole width under a line
    // of their own for the caption and the button.
    const auto wideRow = [&](QWidget* caption, QWidget* w, QWidget* side) {
        caption->setGeometry(column, y + 1, width - side->width() - 8, 16);
        side->move(column + width - side->width(), y);
        y += kCaptionLine;
        w->setGeometry(column, y, width, kBoxHeight);
        y += kRow;
    };
    wideRow(m_captions[0], m_videoCombo, m_refreshButton);
    row(nullptr, m_audioCombo);
    row(nullptr, m_encoderCombo);
    wideRow(m_captions[1], m_folderCombo, m_folderBrowse);
    row(m_captions[2], m_fileCombo, m_fileBrowse);
    row(m_captions[3], m_resolutionCombo);
    row(nullptr, m_audioFormatCombo);
    // Without a property control (a camcorder has none) the band and its caption go: the
    // caption would head an empty band.
    const std::vector<QWidget*> properties = propertyControls();
    const bool anyProperty = std::any_of(properties.begin(), properties.end(),
                                         [](QWidget* w) { return !w->isHidden(); });
    m_captions[4]->setVisible(anyProperty);
    const int bandTop = y;
    row(m_captions[4], m_propSelector);
    // Under the selector, the row of the one control it shows, then the input row; a row whose
    // controls are all hidden takes no room.
    const int controlTop = y;
    for (QSlider* s : m_propSliders)
        s->setGeometry(left, controlTop, boxWidth, kBoxHeight);
    m_bitrateSpin->setGeometry(left, controlTop, boxWidth - 70, kBoxHeight);
    m_bitrateAccept->setGeometry(left + boxWidth - 66, controlTop, 66, kBoxHeight);
    for (QWidget* w : {static_cast<QWidget*>(m_tvFormatCombo), static_cast<QWidget*>(m_tunerButton),
                       static_cast<QWidget*>(m_tvAudioButton)})
        w->setGeometry(left, controlTop, boxWidth, kBoxHeight);
    const bool controlShown = std::any_of(properties.begin(), properties.end(), [&](QWidget* w) {
        return !w->isHidden() && w != m_propSelector && w != m_inputCombo;
    });
    if (controlShown) y += kRow;
    m_inputCombo->setGeometry(left, y, boxWidth, kBoxHeight);
    if (!m_inputCombo->isHidden()) y += kRow;
    if (!anyProperty) y = bandTop;
    row(m_captions[5], nullptr);
    y -= kRow;
    m_timerCheck->setGeometry(left, y, 20, kBoxHeight);
    m_timerLabel->setGeometry(left + 22, y, 100, kBoxHeight);
    y += kRow;
    // Three spin boxes, each wide enough for its widest value beside its arrows (a few pixels
    // more than the style's least, where "30" ran into the arrows), with their units. Beside the
    // main window's picture the box column is narrower than that row: it then starts under the
    // captions, which this row has none of.
    int spinWidth = 0, unitWidth = 0;
    for (int i = 0; i < 3; ++i) {
        spinWidth = std::max(spinWidth, m_timeSpins[size_t(i)]->minimumSizeHint().width() + 6);
        const ZRLabel* unit = m_timeLabels[size_t(i)];
        unitWidth = std::max(unitWidth, unit->fontMetrics().horizontalAdvance(unit->text()) + 4);
    }
    const int step = spinWidth + 2 + unitWidth + 8;
    const int timerLeft = 3 * step - 8 <= boxWidth ? left : column;
    for (int i = 0; i < 3; ++i) {
        const int x = timerLeft + i * step;
        m_timeSpins[size_t(i)]->setGeometry(x, y, spinWidth, kBoxHeight);
        m_timeLabels[size_t(i)]->setGeometry(x + spinWidth + 2, y, unitWidth, kBoxHeight);
    }
    y += kRow;
    // The two space lines sit inside the light status strip, a few pixels in from its edges.
    const QRect status(left, y, boxWidth, 36);
    if (m_statusBox) m_statusBox->setGeometry(status);
    m_toGoLabel->setGeometry(status.left() + 6, status.top() + 2, status.width() - 12, 16);
    m_freeLabel->setGeometry(status.left() + 6, status.top() + 18, status.width() - 12, 16);
    if (m_bottomBox)
        m_bottomBox->setInnerGeometry(
            QRect(column - 4, preview.top() - 4, width + 8, status.bottom() + 6 - preview.top()));
    const QRegion after = boxes();
    if (after == before) return;
    const QRegion changed = before + after;
    update(changed);
    // Labels, combo boxes and skinned buttons paint the page's ground under them but are opaque
    // to Qt, which repaints no opaque child for an update of its parent: without their own
    // update they keep the boxes as they stood before (a row that moved onto the old space
    // strip kept its light ground and edge lines).
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !w->isWindow() && w->testAttribute(Qt::WA_OpaquePaintEvent) &&
            changed.intersects(w->geometry()))
            w->update();
}

std::vector<QWidget*> ZRImportView::propertyControls() const {
    std::vector<QWidget*> controls(m_propSliders.begin(), m_propSliders.end());
    controls.insert(controls.end(), {m_propSelector, m_bitrateSpin, m_bitrateAccept, m_inputCombo,
                                     m_tunerButton, m_tvFormatCombo, m_tvAudioButton});
    return controls;
}

bool ZRImportView::eventFilter(QObject* watched, QEvent* e) {
    // The combo box takes no name typed into a full list (Return neither inserts nor
    // activates): the page takes it as the box would with room to spare.
    if (e->type() == QEvent::KeyPress && m_fileCombo->lineEdit() &&
        (watched == m_fileCombo || watched == m_fileCombo->lineEdit()) &&
        m_fileCombo->count() >= m_fileCombo->maxCount()) {
        const auto* key = static_cast<QKeyEvent*>(e);
        QLineEdit* edit = m_fileCombo->lineEdit();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !edit->text().isEmpty() && edit->hasAcceptableInput()) {
            slotFilenameActivated(edit->text());
            return true;
        }
    }
    // A property control shown or hidden moves the rows under the band: one layout for all the
    // changes of one refill.
    if ((e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) &&
        !m_layoutQueued) {
        m_layoutQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_layoutQueued = false;
                updateLayout();
            },
            Qt::QueuedConnection);
    }
    return ZRFrame::eventFilter(watched, e);
}

void ZRImportView::resizeEvent(QResizeEvent* e) {
    ZRFrame::resizeEvent(e);
    if (m_factory) m_factory->resizePreview(m_preview->width(), m_preview->height());
}

void ZRImportView::composeBackground(int x, int y, int w, int h) {
    ZRFrame::composeBackground(x, y, w, h);
    QImage* target = composedImage();
    if (!target || target->isNull()) return;
    const QRect r = QRect(x, y, w, h).intersected(rect());
    if (r.isEmpty()) return;
    const QPoint offset = mapPointToSkinRoot(QPoint(0, 0));
    if (m_innerBox) m_innerBox->drawInto(QRegion(r), *target, offset);
    if (m_bottomBox) m_bottomBox->drawInto(QRegion(r), *target, offset);
    if (m_statusBox) m_statusBox->drawInto(QRegion(r), *target, offset);
}
