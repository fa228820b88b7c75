// The produce page's player side: tabs, preview, slider, transport, marks and layout.
#include "output/ZRExportView.h"

#include "capture/ZRVideoWidget.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRLabel.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSkinBox.h"
#include "classes/widgets/ZRTCWidget.h"
#include "classes/widgets/ZRTab.h"
#include "classes/widgets/ZRTabBar.h"
#include "editor/ZRAppState.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"
#include "output/ZRDiskWatch.h"
#include "output/ZRExportCameraView.h"
#include "output/ZRExportDiscwrightView.h"
#include "output/ZRExportECIView.h"
#include "output/ZRExportWebCastView.h"
#include "output/ZRLiveOutput.h"
#include "platform/dvcodec/DVFrame.h"
#include "views/ZRSBPSlider.h"
#include "views/ZRSBPreview.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kPreviewWidth = 400;
constexpr int kPreviewHeight = 300;
constexpr QPoint kContentOrigin(10, 56);

struct TabIcon {
    const char* layer;
    const char* tip;
};
constexpr TabIcon kTabs[] = {
    {"harddisk", QT_TRANSLATE_NOOP("ZRExportView", "Produce Project")},
    {"camera", QT_TRANSLATE_NOOP("ZRExportView", "Output to Camcorder/VCR/TV")},
    {"web", QT_TRANSLATE_NOOP("ZRExportView", "Webcast")},
    {"vcd", QT_TRANSLATE_NOOP("ZRExportView", "Create VCD/S-VCD")},
    {"dvd", QT_TRANSLATE_NOOP("ZRExportView", "Create DVD")},
};

struct TransportSkin {
    const char* set;
    const char* tip;
};
constexpr TransportSkin kTransportSkins[ZRExportView::TransportCount] = {
    {"rewind_button", QT_TRANSLATE_NOOP("ZRExportView", "Skip Back")},
    {"frame_backward_button", QT_TRANSLATE_NOOP("ZRExportView", "Frame Back")},
    {"play_button", QT_TRANSLATE_NOOP("ZRExportView", "Play / Stop")},
    {"frame_forward_button", QT_TRANSLATE_NOOP("ZRExportView", "Frame Forward")},
    {"fast_forward_button", QT_TRANSLATE_NOOP("ZRExportView", "Skip Forward")},
    {"loop_button", QT_TRANSLATE_NOOP("ZRExportView", "Loop")},
};

} // namespace

void ZRExportView::createPlayerArea() {
    m_freeSpace = diskwatch::freeBytes;
    if (QDict<PSDLayerSet>* sets = preloadedSkinSets("vesk_modes_inner_frame")) {
        if (PSDLayerSet* inner = sets->find(QStringLiteral("inner_frame")))
            m_innerBox = std::make_unique<ZRSkinBox>(&inner->layers);
        if (PSDLayerSet* bottom = sets->find(QStringLiteral("bottom_frame")))
            m_bottomBox = std::make_unique<ZRSkinBox>(&bottom->layers);
    }

    m_tabBar = new ZRTabBar(preloadedSkinSets("capture_opt_tabs"), this, "Export TabBar");
    QDict<PSDLayer>* icons = preloadedSkinSetLayers("capture_produce_icons", "icons");
    for (int i = 0; i < int(std::size(kTabs)); ++i) {
        const PSDLayer* icon = icons ? icons->find(QLatin1String(kTabs[i].layer)) : nullptr;
        m_tabBar->addTab(new ZRTab(icon ? &icon->image : nullptr, QPoint(0, 0), i));
        m_tabBar->setTabToolTip(i, tr(kTabs[i].tip));
    }
    m_tabBar->setCurrentTab(DiskTab);

    m_preview = new ZRSBPreview(this, "Export Preview");
    m_preview->setFixedSize(kPreviewWidth, kPreviewHeight);
    auto* camera = new ZRExportCameraView(this, "ZRExportCameraView");
    camera->QSBWidget::hide();
    m_cameraPage = camera;
    auto* video = new ZRVideoWidget(this, "ZRExportView videowidget");
    // It is raised over the camera page in the same place and takes no input of its own: the
    // clicks are the page's (its device list and buttons would never get one otherwise).
    video->setAttribute(Qt::WA_TransparentForMouseEvents);
    video->hide();
    m_cameraVideo = video;
    camera->setVideoWidget(video);
    m_queryTimer = new QTimer(this);
    m_queryTimer->setObjectName(QStringLiteral("mpNativeDVQueryTimer"));
    m_queryTimer->setInterval(1000);
    m_vcdPage = new ZRExportECIView(this, "ZRExportECIView");
    m_vcdPage->hide();
    m_webPage = new ZRExportWebCastView(this, "ZRExportWebCastView");
    m_webPage->hide();
    m_dvdPage = new ZRExportDiscwrightView(this, "ZRExportDiscwrightView");
    m_dvdPage->hide();

    QDict<PSDLayerSet>* panel = preloadedSkinSets("preview_panel");
    m_slider = new ZRSBPSlider(panel, this, "Export Slider");
    m_slider->setPanel(QStringLiteral("panel_raw"));
    m_preview->setPositionSlider(m_slider);
    for (int i = 0; i < TransportCount; ++i) {
        PSDLayerSet* set = panel ? panel->find(QLatin1String(kTransportSkins[i].set)) : nullptr;
        auto* button = new ZRPushButton(this, set ? &set->layers : nullptr, false, nullptr);
        if (set) m_transportRects[size_t(i)] = set->bounds;
        button->setCheckable(i == Play || i == Loop);
        button->setToolTip(tr(kTransportSkins[i].tip));
        m_transport[size_t(i)] = button;
    }

    m_markInButton = new ZRPushButton(tr("Start"), this, "Set Output Start");
    m_markInButton->setToolTip(tr("Set Output Start"));
    m_markOutButton = new ZRPushButton(tr("End"), this, "Set Output End");
    m_markOutButton->setToolTip(tr("Set Output End"));
    for (ZRPushButton* b : {m_markInButton, m_markOutButton})
        b->setFixedSize(61, 20);
    m_markInCode = new ZRTCWidget(preloadedSkinLayers("timecode"), this, "mark-in time code");
    m_markOutCode = new ZRTCWidget(preloadedSkinLayers("timecode"), this, "mark-out time code");

    m_renderButton = new ZRPushButton(tr("Render"), this, "Render");
    m_renderButton->setFixedSize(85, 20);
    m_renderButton->setToolTip(tr("Start/Stop Rendering"));
    m_diskLabel = new ZRLabel(tr("Space for 24h 59min 59sec left on device"), this, "disk space");
    m_diskLabel->hide();

    using Self = ZRExportView;
    connect(m_tabBar, &ZRTabBar::selected, this, &Self::tabBarChanged);
    connect(m_transport[Play], &QAbstractButton::toggled, this, &Self::toggle_play_stop);
    ZRExportCameraView* cameraView = cameraPage();
    connect(cameraView, &ZRExportCameraView::timelineModeActivated, this,
            &Self::slotTimelineModeActivated);
    connect(cameraView, &ZRExportCameraView::timelineModeDeviceCommand, this,
            &Self::slotTimelineModeDeviceCommand);
    connect(cameraView, &ZRExportCameraView::enablePlaybackButton, this,
            &Self::slotEnablePlaybackButton);
    connect(cameraView, &ZRExportCameraView::disablePlaybackButton, this,
            &Self::slotDisablePlaybackButton);
    connect(m_queryTimer, &QTimer::timeout, this, &Self::slotTimelineQuery);
    // The camera page shows the state on its buttons and watches a record with it.
    connect(this, &Self::sigTimelineStateChanged, cameraView, &ZRExportCameraView::slotDeviceState);
    connect(m_preview, &ZRSBPreview::atPosition, this,
            qOverload<IZRPos*, QWidget*>(&Self::gotoPosition));
    connect(m_slider, &ZRSBPSlider::positionChanged, this,
            qOverload<double, QWidget*>(&Self::gotoPosition));
    connect(m_slider, &ZRSBPSlider::markInChanged, this, &Self::slotMarkInChanged);
    connect(m_slider, &ZRSBPSlider::markOutChanged, this, &Self::slotMarkOutChanged);
    connect(m_transport[Rewind], &QAbstractButton::clicked, this, &Self::rewind);
    connect(m_transport[FrameBack], &QAbstractButton::clicked, this, &Self::framerew);
    connect(m_transport[FrameForward], &QAbstractButton::clicked, this, &Self::framefwd);
    connect(m_transport[Forward], &QAbstractButton::clicked, this, &Self::forward);
    connect(m_transport[Loop], &QAbstractButton::clicked, this, &Self::loop);
    connect(m_preview, &ZRSBPreview::stateChanged, this, &Self::stateChanged);
    connect(m_renderButton, &QAbstractButton::clicked, this, &Self::slotRenderClicked);
    connect(m_markInButton, &QAbstractButton::clicked, this, &Self::slotMarkInClicked);
    connect(m_markOutButton, &QAbstractButton::clicked, this, &Self::slotMarkOutClicked);
    layoutPlayerArea();
}

ZRPushButton* ZRExportView::transportButton(int index) const {
    return index >= 0 && index < TransportCount ? m_transport[size_t(index)] : nullptr;
}

QSBWidget* ZRExportView::subPage(int tab) const {
    switch (tab) {
    case CameraTab:
        return m_cameraPage;
    case WebTab:
        return m_webPage;
    case VcdTab:
        return m_vcdPage;
    case DvdTab:
        return m_dvdPage;
    default:
        return nullptr;
    }
}

bool ZRExportView::burning() const {
    return m_vcdPage->burning();
}

void ZRExportView::stopBurn() {
    m_vcdPage->stopBurn();
}

bool ZRExportView::playingToCamcorder() const {
    return (m_liveOutput && m_liveOutput->isPlaying()) || recordingToCamcorder();
}

bool ZRExportView::recordingToCamcorder() const {
    if (m_liveOutput && m_liveOutput->isRecording()) return true;
    return m_cameraPage && cameraPage()->recordsInBrowserMode();
}

void ZRExportView::stopCameraPlay() {
    if (m_liveOutput) m_liveOutput->stopPlay();
    if (m_cameraPage) cameraPage()->endBrowserRecord();
}

void ZRExportView::slotShowInTimeCode(long) {}
void ZRExportView::slotShowOutTimeCode(long) {}

// The live output to a camcorder comes with the camera page; until then timeline mode has no
// device to drive.
ZRExportCameraView* ZRExportView::cameraPage() const {
    return static_cast<ZRExportCameraView*>(m_cameraPage);
}

ZRLiveOutput* ZRExportView::openLiveOutput() const {
    return m_liveOutput && m_liveOutput->isOpen() && !m_deleteLiveOutputAfterPlay
               ? m_liveOutput.get()
               : nullptr;
}

void ZRExportView::deleteLiveOutput() {
    m_queryTimer->stop();
    if (!m_liveOutput) return;
    // The play loop runs below this call (its event processing brought us here): deleting the
    // object now would pull it from under the loop, so the loop is asked to stop instead.
    if (m_liveOutput->isPlaying()) {
        appState().stopRequested = true;
        m_deleteLiveOutputAfterPlay = true;
        return;
    }
    m_liveOutput.reset();
    applyTransportRule();
}

void ZRExportView::slotTimelineModeActivated(bool on) {
    if (!on) {
        deleteLiveOutput();
        return;
    }
    if (m_liveOutput || !m_timeline) return;
    // The frame size is the project's DV frame: the TV standard flag need not match the
    // loaded project.
    int width = 0, height = 0;
    m_timeline->settings()->getIntPairSetting("Video Dimensions", &width, &height);
    const int frameSize = int(platform::dvFrameSize(width, height));
    // The transport is asked on the camera page's thread: the window never waits on it.
    m_liveOutput = std::make_unique<ZRLiveOutput>(m_timeline, cameraPage()->deviceAsker());
    // The camera page's time code shows the timeline position of each frame the device took.
    m_liveOutput->setFrameSent([camera = QPointer(cameraPage())](IZRPos* sent) {
        if (camera) camera->cameraGotoPosition(sent);
    });
    // However a play ends (its own end, Stop, or a command that must end it first), the page
    // and the camera tab say so before anything else happens.
    m_liveOutput->setPlayEnded([this] { livePlayEnded(); });
    if (!m_liveOutput->open(cameraPage()->deviceName(), frameSize)) {
        // A closed device would report state 0 every second: no object, no timer.
        m_liveOutput.reset();
        if (ZRAppState::Hub* hub = appState().hub)
            hub->message(tr("The device cannot be opened to play the timeline to it."), 5000);
        return;
    }
    // The camcorder starts on the frame under the knob, where the other tab left it, so that the
    // knob, the frame buttons and the device agree from the first frame.
    IZRPos* start = m_timeline->factory()->createPos();
    updateLastFrame();
    setToFraction(start, m_slider->position());
    m_liveOutput->sendFrameAt(start);
    m_timeline->factory()->destroyPos(start);
    gotoPosition(m_liveOutput->position(), this);
    m_queryTimer->start(1000);
    applyTransportRule();
}

void ZRExportView::slotTimelineModeDeviceCommand(long command) {
    if (command == 0) return;
    ZRLiveOutput* live = openLiveOutput();
    if (!live) return;
    // Recording now, the camcorder would put the still it shows on its tape until the play's
    // first frame comes: the play the record button starts next records from that frame. A
    // record no play took by the time the event loop runs again records nothing: the still
    // alone would go onto the tape.
    if (command == ZRLiveOutput::kRecordingState && !live->isPlaying()) {
        m_recordPending = true;
        QTimer::singleShot(0, this, [this] { m_recordPending = false; });
        return;
    }
    m_recordPending = false;
    live->command(command);
}

void ZRExportView::slotTimelineQuery() {
    ZRLiveOutput* live = openLiveOutput();
    if (!live) return;
    // The answer comes later, from the camera page's thread: a camcorder that does not answer
    // holds no window.
    live->askState([page = QPointer(this)](long state) {
        if (page) Q_EMIT page->sigTimelineStateChanged(state, 0);
    });
}

void ZRExportView::sendLiveFrame(IZRPos* position) {
    ZRLiveOutput* live = openLiveOutput();
    if (!live) return;
    live->sendFrameAt(position);
    gotoPosition(live->position(), this);
}

void ZRExportView::slotEnablePlaybackButton() {
    if (!m_transport[Play]->isChecked()) m_transport[Play]->setChecked(true);
}

void ZRExportView::slotDisablePlaybackButton() {
    if (m_transport[Play]->isChecked()) m_transport[Play]->setChecked(false);
}

void ZRExportView::updateLastFrame() {
    if (!m_timeline || !m_lastFrame) return;
    IZRPos* end = m_timeline->endPosition();
    // An empty project has no last frame: it stays at 0 rather than one frame before it.
    zrSetFrame(m_lastFrame, zrFrameOf(end) - 1, end->framerate());
}

double ZRExportView::fractionOf(const IZRPos* position) const {
    if (!position || !m_lastFrame) return 0.0;
    const int64_t last = zrFrameOf(m_lastFrame);
    // A one-frame or empty project would divide by zero.
    if (last <= 0) return 0.0;
    return std::clamp(double(zrFrameOf(position)) / double(last), 0.0, 1.0);
}

void ZRExportView::setToFraction(IZRPos* target, double fraction) {
    if (!target || !m_lastFrame || !std::isfinite(fraction)) return;
    zrSetFrame(target, zrFrameAtFraction(fraction, zrFrameOf(m_lastFrame)),
               m_lastFrame->framerate());
}

void ZRExportView::showMarksOnSlider() {
    m_slider->setMarkIn(fractionOf(m_markIn));
    m_slider->setMarkOut(1.0 - fractionOf(m_markOut));
}

void ZRExportView::gotoPosition(IZRPos* position, QWidget* sender) {
    if (!m_timeline || !position) return;
    updateLastFrame();
    m_slider->gotoPosition(fractionOf(position), sender);
    if (m_tab != CameraTab && sender != m_preview) m_preview->gotoPosition(position, sender);
}

void ZRExportView::gotoPosition(double fraction, QWidget*) {
    if (!m_timeline) return;
    updateLastFrame();
    IZRObjectFactory* factory = m_timeline->factory();
    IZRPos* position = factory->createPos();
    setToFraction(position, fraction);
    if (m_tab != CameraTab) {
        m_preview->gotoPosition(position, this);
    } else if (ZRLiveOutput* live = openLiveOutput()) {
        // The knob is already where the user put it: only the device follows.
        live->sendFrameAt(position);
    }
    factory->destroyPos(position);
}

void ZRExportView::slotMarkInChanged(double fraction, QWidget*) {
    if (!m_timeline) return;
    updateLastFrame();
    setToFraction(m_markIn, fraction);
    m_markInCode->setTimeCode(m_markIn);
}

void ZRExportView::slotMarkOutChanged(double fraction, QWidget*) {
    if (!m_timeline) return;
    updateLastFrame();
    setToFraction(m_markOut, 1.0 - fraction);
    m_markOutCode->setTimeCode(m_markOut);
}

IZRPos* ZRExportView::markSource() const {
    if (m_tab != CameraTab) return m_preview->currentPosition();
    ZRLiveOutput* live = openLiveOutput();
    return live ? live->position() : nullptr;
}

void ZRExportView::slotMarkInClicked() {
    if (!m_timeline) return;
    IZRPos* current = markSource();
    if (!current || !(*current < m_markOut)) return;
    m_markIn->assign(current);
    m_markInCode->setTimeCode(m_markIn);
    updateLastFrame();
    showMarksOnSlider();
}

void ZRExportView::slotMarkOutClicked() {
    if (!m_timeline) return;
    IZRPos* current = markSource();
    if (!current || !(*current > m_markIn)) return;
    m_markOut->assign(current);
    m_markOutCode->setTimeCode(m_markOut);
    updateLastFrame();
    showMarksOnSlider();
}

void ZRExportView::syncMarksFromTimeline() {
    auto* main = qobject_cast<ZRSBPSlider*>(appState().positionSlider.data());
    if (main && main != m_slider) {
        m_slider->setMarkIn(main->markIn());
        m_slider->setMarkOut(main->markOut());
        m_slider->gotoPosition(main->position(), nullptr);
    }
    slotMarkInChanged(m_slider->markIn(), m_slider);
    slotMarkOutChanged(m_slider->markOut(), m_slider);
    projectExtentChanged();
    // The preview shows the frame under the knob it took over; on the camera tab the camcorder
    // the live output plays to does.
    gotoPosition(m_slider->position(), m_slider);
    m_preview->updateContents(this);
}

bool ZRExportView::projectEmpty() const {
    return !m_timeline || m_timeline->endPosition()->toFrames() < 1.0;
}

void ZRExportView::projectExtentChanged() {
    if (m_rendering) return;
    applyTransportRule();
    applySliderRule();
    applyRenderRule();
}

void ZRExportView::applySliderRule() {
    switch (m_tab) {
    case DiskTab:
        m_slider->setEnabled(!projectEmpty() && m_preview->playState() == ZRSBPreview::Stopped);
        break;
    case CameraTab:
        m_slider->setEnabled(true);
        break;
    default:
        m_slider->setEnabled(false);
        break;
    }
}

void ZRExportView::tabBarChanged(int tab) {
    if (tab < DiskTab || tab > DvdTab) return;
    if (m_tab == CameraTab && tab != CameraTab) {
        deleteLiveOutput();
        cameraPage()->cameraModeActivated(false);
    }
    m_tab = tab;
    for (int t = CameraTab; t <= DvdTab; ++t) {
        if (t == tab) continue;
        if (t == CameraTab)
            cameraPage()->hide();
        else
            subPage(t)->hide();
    }
    if (tab != CameraTab) m_cameraVideo->hide();
    const bool camera = tab == CameraTab;
    applyTransportRule();
    if (camera) {
        showCameraPageOnTop();
        cameraPage()->cameraModeActivated(true);
    } else {
        m_preview->raise();
        if (QSBWidget* page = subPage(tab)) {
            page->show();
            page->raise();
        }
    }
    applySliderRule();
    Q_EMIT sigTabBarChanged(tab);
}

void ZRExportView::applyTransportRule() {
    if (m_tab == CameraTab) {
        // Play plays a file of the browser as well as the timeline: it is the camera page's to
        // refuse.
        const bool on = openLiveOutput() && !m_liveOutput->isPlaying();
        for (int i = 0; i < TransportCount; ++i)
            m_transport[size_t(i)]->setEnabled(i == Play || on);
        return;
    }
    // An empty project has nothing to play or step through; a playing one keeps Play to stop.
    const bool playing = m_preview->playState() != ZRSBPreview::Stopped;
    const bool empty = projectEmpty();
    for (int i = 0; i < TransportCount; ++i)
        m_transport[size_t(i)]->setEnabled(i == Play ? !empty || playing : !empty && !playing);
}

void ZRExportView::applyRenderRule() {
    const bool idle = !projectEmpty() && m_preview->playState() == ZRSBPreview::Stopped;
    m_renderButton->setEnabled(m_rendering || idle);
}

void ZRExportView::show() {
    ZRFrame::show();
    projectExtentChanged();
}

void ZRExportView::showCameraPageOnTop() {
    cameraPage()->show();
    m_cameraPage->raise();
    m_cameraVideo->show();
    // The page decides which of the two is on top: its video widget, black until a file plays,
    // raised here hid the device list and the buttons until another tab was chosen.
    cameraPage()->stackVideo();
}

void ZRExportView::hideEvent(QHideEvent* e) {
    ZRFrame::hideEvent(e);
    // A minimised window hides it too: a play to the camcorder goes on.
    if (!e->spontaneous()) leavePage();
}

void ZRExportView::leavePage() {
    if (m_tab == CameraTab) {
        cameraPage()->hide();
        m_cameraVideo->hide();
    }
    for (ZRComboBox* box : {m_profileBox, m_videoCodecBox, m_frameRateBox, m_widthBox, m_heightBox,
                            m_audioCodecBox, m_sampleRateBox, m_channelsBox})
        box->clearFocus();
    deleteLiveOutput();
}

void ZRExportView::showEvent(QShowEvent* e) {
    ZRFrame::showEvent(e);
    // hide() hid the camera page itself, and the window shows this page as a plain widget: the
    // page comes back here, or the camera tab would open on the preview's picture.
    if (m_tab == CameraTab) showCameraPageOnTop();
    syncMarksFromTimeline();
}

void ZRExportView::toggle_play_stop(bool on) {
    if (m_tab == CameraTab) {
        ZRLiveOutput* live = openLiveOutput();
        if (!live) {
            ZRExportCameraView* camera = cameraPage();
            camera->cameraTogglePlayMode(on);
            if (on && !(camera->isBrowserMode() && camera->isPlaying())) refusePlay(camera);
            return;
        }
        ZRAppState& state = appState();
        if (!on || state.exportRunning.load()) {
            state.stopRequested = true;
            return;
        }
        m_timeline->settings()->setIntSetting("Pause Background Rendering", 1);
        state.stopRequested = false;
        // The play moves the live position itself: steps and skips wait until it ends.
        for (int i = 0; i < TransportCount; ++i)
            if (i != Play) m_transport[size_t(i)]->setEnabled(false);
        // The state query tells the camera page, while the play runs, whether the camcorder
        // records it. The play's end is told as it ends (`livePlayEnded`), maybe before
        // `playRange` returns here; a range with nothing to play is told here.
        m_livePlayEndPending = true;
        live->playRange(m_slider, m_loop, std::exchange(m_recordPending, false));
        if (m_livePlayEndPending) livePlayEnded();
        if (m_deleteLiveOutputAfterPlay) {
            m_deleteLiveOutputAfterPlay = false;
            m_liveOutput.reset();
        }
        // The steps and skips come back only now: the live output was in use until here.
        applyTransportRule();
        return;
    }
    if (on && m_preview->playState() == ZRSBPreview::Stopped) {
        m_preview->play();
        // A press that started nothing (no frames, no playback graph) leaves Play out and the
        // controls as they were: lit, it would wait for a stop that never comes.
        if (m_preview->playState() == ZRSBPreview::Stopped) {
            const QSignalBlocker block(m_transport[Play]);
            m_transport[Play]->setChecked(false);
        }
        projectExtentChanged();
    } else {
        m_preview->stop();
    }
}

void ZRExportView::livePlayEnded() {
    m_livePlayEndPending = false;
    m_timeline->settings()->setIntSetting("Pause Background Rendering", 0);
    if (m_liveOutput) cameraPage()->timelinePlayEnded(m_liveOutput->lastPlay());
    // The camera controls show the camcorder's state now, not at the next query.
    slotTimelineQuery();
    const QSignalBlocker block(m_transport[Play]);
    m_transport[Play]->setChecked(false);
}

// Nothing plays on the camera tab without a file from the browser (browser mode) or an open
// device (timeline mode): the play button comes back out, the page is not left playing (which
// would refuse device changes) and the status bar says why.
void ZRExportView::refusePlay(ZRExportCameraView* camera) {
    if (!camera->isBrowserMode()) camera->cameraTogglePlayMode(false);
    {
        const QSignalBlocker block(m_transport[Play]);
        m_transport[Play]->setChecked(false);
    }
    ZRAppState::Hub* hub = appState().hub;
    if (!hub) return;
    if (camera->deviceName().isEmpty())
        hub->message(tr("Select a device first."), 5000);
    else if (camera->isBrowserMode() && camera->timelineOffReason().isEmpty())
        hub->message(tr("Select a file in the browser, or press Timeline to play the project."),
                     5000);
    else if (camera->isBrowserMode())
        hub->message(tr("Select a file in the browser to play it. ") + camera->timelineOffReason(),
                     10000);
    else
        hub->message(tr("The device cannot be opened to play the timeline to it."), 5000);
}

void ZRExportView::stateChanged() {
    if (m_preview->playState() != ZRSBPreview::Stopped) return;
    {
        const QSignalBlocker block(m_transport[Play]);
        m_transport[Play]->setChecked(false);
    }
    projectExtentChanged();
}

void ZRExportView::framerew() {
    if (m_tab != CameraTab) {
        m_preview->framerew();
        return;
    }
    ZRLiveOutput* live = openLiveOutput();
    if (!live || !m_timeline) return;
    const int64_t frame = zrFrameOf(live->position());
    if (frame <= 0) return;
    zrSetFrame(live->position(), frame - 1, m_timeline->endPosition()->framerate());
    sendLiveFrame(live->position());
}

void ZRExportView::framefwd() {
    if (m_tab != CameraTab) {
        m_preview->framefwd();
        return;
    }
    ZRLiveOutput* live = openLiveOutput();
    if (!live || !m_timeline) return;
    // The last frame is one before the end: the step stops there, as the preview's does.
    IZRPos* end = m_timeline->endPosition();
    const int64_t frame = zrFrameOf(live->position());
    if (frame + 1 >= zrFrameOf(end)) return;
    zrSetFrame(live->position(), frame + 1, end->framerate());
    sendLiveFrame(live->position());
}

void ZRExportView::rewind() {
    if (m_tab != CameraTab) {
        m_preview->rewind();
        return;
    }
    ZRLiveOutput* live = openLiveOutput();
    if (!live || !m_timeline) return;
    zrSetFrame(live->position(), 0, m_timeline->endPosition()->framerate());
    sendLiveFrame(live->position());
}

void ZRExportView::forward() {
    if (m_tab != CameraTab) {
        m_preview->forward();
        return;
    }
    ZRLiveOutput* live = openLiveOutput();
    if (!live || !m_timeline) return;
    IZRPos* end = m_timeline->endPosition();
    // An empty project has no last frame: the camcorder stays on frame 0.
    zrSetFrame(live->position(), std::max<int64_t>(zrFrameOf(end) - 1, 0), end->framerate());
    sendLiveFrame(live->position());
}

void ZRExportView::loop() {
    m_loop = !m_loop;
    if (m_tab != CameraTab) m_preview->loop();
}

void ZRExportView::composeBackground(int x, int y, int w, int h) {
    ZRFrame::composeBackground(x, y, w, h);
    QImage* target = composedImage();
    if (!target || target->isNull()) return;
    const QRect r = QRect(x, y, w, h).intersected(rect());
    if (r.isEmpty()) return;
    const QPoint offset = mapPointToSkinRoot(QPoint(0, 0));
    if (m_innerBox) m_innerBox->drawInto(QRegion(r), *target, offset);
    if (m_bottomBox) m_bottomBox->drawInto(QRegion(r), *target, offset);
}

// The preview at the content origin with the slider and its transport under it, inside the
// inner box; the range row is the profile column's (`layoutProfileArea`).
void ZRExportView::layoutPlayerArea() {
    if (!m_preview) return;
    m_tabBar->setGeometry(kContentOrigin.x(), kContentOrigin.y() - 30, kPreviewWidth,
                          std::max(26, m_tabBar->minimumHeight()));
    const QRect preview(kContentOrigin, QSize(kPreviewWidth, kPreviewHeight));
    m_preview->setGeometry(preview);
    m_cameraVideo->setGeometry(preview);
    for (int t = CameraTab; t <= DvdTab; ++t)
        subPage(t)->setGeometry(preview);
    m_slider->move(preview.left(), preview.bottom() + 6);
    for (int i = 0; i < TransportCount; ++i) {
        m_transport[size_t(i)]->setGeometry(
            m_transportRects[size_t(i)].translated(m_slider->pos()));
        m_transport[size_t(i)]->raise();
    }
    if (m_innerBox) m_innerBox->setInnerGeometry(preview);
}
