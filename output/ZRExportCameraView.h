#pragma once

#include "capture/ZRDeviceInfo.h"
#include "classes/widgets/QSBWidget.h"
#include "output/ZRLiveOutput.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class IZRPos;
class IZRTimeline;
class QAbstractButton;
class QButtonGroup;
class ZRComboBox;
class ZRGraphFactory;
class ZRJogShuttle;
class ZRPushButton;
class ZRDVDeviceAsker;
class ZRRemoteCtrl;
class ZRSkinBox;
class ZRTCWidget;
class ZRVideoWidget;

/// The produce page's camera tab: sends video back to a camcorder, recorder or card output.
/// The user picks an output device, then plays a file chosen in the browser (browser mode: the
/// graph factory's playback path of the device's kind) or the timeline (timeline mode: the
/// produce page's DV live output, which opens this page's device name). Transport buttons and
/// the jog shuttle drive a remote control; in timeline mode its requests are translated into
/// the transport codes the produce page passes to the live output (`slotCmdToTimeline`).
///
/// In browser mode a DV camcorder's playback path stands built from its choice on, with a file
/// or without one (then as the camera's transport alone): the transport buttons and the jog
/// shuttle drive the tape and the time code box follows it. A record ends with the play or the
/// file: the camcorder is told to pause its recording and stop, and the status line says what
/// it recorded, or that it recorded nothing and why; that line stays until the user's next
/// action on the page. Record does what the mode names: in timeline mode it records the
/// timeline's play, in browser mode the file chosen, and with no file chosen the camcorder's own
/// input, which the status line says (no play starts). "Timeline" ends a record that browser
/// mode started before the timeline's picture reaches the camcorder. The page asks the camcorder
/// its standard, time code and state, and sends it the end of a record, on a thread of its own
/// (`ZRDVDeviceAsker`, which the produce page's live output uses too): the window never waits
/// on the device.
///
/// A DV camcorder that leaves the bus in timeline mode (a play finds it gone, or it no longer
/// answers the produce page's state question and is not on the bus) is dropped at once: the
/// list is read again, timeline mode ends and the camera controls go off (`followDeviceLoss`).
/// After a timeline record the time code box shows where the tape stands, as the status line.
///
/// Modes: browser (initial) and timeline; the page keeps its mode while the window shows
/// another page. While playing, device changes are refused. The graph factory lives from page
/// show (or first need) to page hide; its calls are guarded, a failure is traced and the page
/// stays usable. GUI thread only.
class ZRExportCameraView : public QSBWidget {
    Q_OBJECT
public:
    /// The device list's masks: DV cameras (2) and analogue devices (4), and their models.
    static constexpr int32_t kFamilyMask = 6;
    static constexpr int32_t kModelMask = 1662;
    /// Capture types.
    static constexpr int32_t kDVCamera = 2;
    static constexpr int32_t kAnalogue = 4;
    static constexpr const char* kNoDevice = "-Select Device-";
    /// The transport code of recording.
    static constexpr long kRecordCode = 4302;

    explicit ZRExportCameraView(QWidget* parent = nullptr, const char* name = nullptr);
    ~ZRExportCameraView() override;

    /// Not owned; outlives the page.
    void setTimeline(IZRTimeline* timeline) { m_timeline = timeline; }
    /// The widget the playback paths show in; not owned.
    void setVideoWidget(ZRVideoWidget* widget);
    /// The chosen device's display name; empty when none.
    QString deviceName() const { return m_deviceName; }
    /// After the profile dialog: format 0 enables "Timeline" for a non-empty timeline, 1-4
    /// disable it, others change nothing.
    void adaptToFormat(int format);
    /// Stacks the video widget (the page's sibling in the same place) over the page while a
    /// file plays in browser mode, else under it: the playback path built for the chosen device
    /// paints it black long before a file plays.
    void stackVideo();
    /// Why "Timeline" is off and what to do (no DV camcorder chosen, a project of another
    /// format than the camcorder's DV, an empty project, a DV project of the other TV standard
    /// than the camcorder's); empty while it is on. What it tells to do holds for the profile
    /// the produce page shows (`setShownProfile`). Its tool tip says the same.
    QString timelineOffReason() const;
    /// The profile the produce page shows: its name, format id and picture height.
    void setShownProfile(const QString& name, int formatId, int height);
    /// The thread the page asks the camcorder on; it lives as long as the page.
    ZRDVDeviceAsker* deviceAsker() const { return m_asker.get(); }

    /// The combo box's text for a device record.
    static QString deviceLabel(const VidCapDevInfo& record);
    /// The playback kind of a record: by driver type for analogue devices, else DV (0x002).
    static long playbackKind(const VidCapDevInfo& record);

    ZRComboBox* deviceBox() const { return m_deviceBox; }
    ZRPushButton* refreshButton() const { return m_refresh; }
    ZRPushButton* timelineButton() const { return m_timelineButton; }
    ZRPushButton* browserButton() const { return m_browserButton; }
    ZRRemoteCtrl* remoteControl() const { return m_remote; }
    ZRJogShuttle* jogShuttle() const { return m_jog; }
    ZRTCWidget* timeCodeBox() const { return m_timeCode; }
    ZRGraphFactory* factory() const { return m_factory.get(); }
    bool isBrowserMode() const { return m_browserMode; }
    bool isPlaying() const { return m_playing; }
    int32_t captureType() const { return m_captureType; }
    int32_t driverType() const { return m_driverType; }
    uint64_t externalDeviceId() const { return m_extDeviceId; }
    QString sourceFile() const { return m_sourceFile; }
    /// The camcorder was asked to record the play that is starting or running.
    bool isRecordAsked() const { return m_recordWatch != RecordWatch::Off; }
    /// Browser mode has the camcorder record: a file's play, or the camcorder's own input.
    bool recordsInBrowserMode() const {
        return m_browserMode && m_captureType == kDVCamera && m_recordWatch != RecordWatch::Off;
    }
    /// Ends that record now: a file's play stops, and the camcorder is told to pause its
    /// recording and stop. Returns once the camcorder was told, so that the program may end
    /// next (the window's thread waits for the device meanwhile, its time-out at most).
    void endBrowserRecord();
    /// The produce page's play of the timeline ended: what the tape holds of a record it made
    /// is told (the frames of the timeline from the first to the last, and the frames the bus
    /// repeated among them; where the tape ran out), or what kept the camcorder from recording.
    /// A record asked after the play's own keeps its watch.
    void timelinePlayEnded(const ZRLiveOutput::PlayEnd& play);

public Q_SLOTS:
    virtual void slotSelectFile();
    virtual void slotSelectDevice();
    virtual void slotStartPlay();
    virtual void slotStopPlay();
    virtual void slotMyShow();
    virtual void slotMyHide();
    virtual void slotGraphStopped(long code);
    virtual void slotDevicesChanged();
    void show();
    void hide();
    /// Timeline mode only: a code below 12288 with operand 0 goes out unchanged; record, play
    /// and wind reports (12482-12484) are translated; others are dropped.
    virtual void slotCmdToTimeline(long code, long operand);
    void slotVcrRecord();
    void slotSourceModeSelect(int id);
    void slotPBControl(int button);
    void slotPBStart();
    void slotPBStop();
    virtual void slotResetDeviceList();
    void slotVideoDeviceSelected(int index);
    void browserMediaFileDClicked(const QString& file);
    void cameraModeActivated(bool on);
    void cameraTogglePlayMode(bool on);
    /// Shows `position` in the time code box: in timeline mode, the frame the device took.
    void cameraGotoPosition(IZRPos* position);
    /// Shows the device's packed BCD time code; a frame byte of 0x99 or more is none.
    void slotShowTimeCode(long code);
    /// The device's transport state (an AV/C pair from the playback path, a transport code with
    /// 0 from the produce page's query in timeline mode), for the remote control; while the
    /// record of a file is watched, a state other than recording tells the user that the
    /// camcorder records nothing, or that its tape ran out, and where the tape stands.
    void slotDeviceState(long state, long parameter);

Q_SIGNALS:
    void timelineModeActivated(bool on);
    void timelineModeDeviceCommand(long code);
    void enablePlaybackButton();
    void disablePlaybackButton();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void composeBackground(int x, int y, int w, int h) override;
    using QSBWidget::composeBackground;

private:
    void setSourceButtons(int selection);
    void setModeButtons(int bits);
    /// Enables "Timeline" or not, its tool tip saying why it is off.
    void enableTimeline(bool on);
    void ensureFactory();
    void teardown();
    void deleteFactory();
    void buildOutputGraph();
    void runGraph();
    /// Runs the graph of the play `start` stood for, once: the record's answer and its
    /// time limit both call it, and a play stopped or begun again since makes it do nothing.
    void runGraphOf(uint64_t start);
    /// Takes types and ID of the current row's record; zero when none.
    void lookUpRecord();
    const VidCapDevInfo* recordOf(const QString& displayName) const;
    bool timelineAllowed() const;
    bool timelineEmpty() const;
    /// The project's TV standard by its DV picture size: true for NTSC; none for another size.
    std::optional<bool> projectNtsc() const;
    /// A DV camcorder of the other TV standard than the project's is chosen.
    bool standardsDiffer() const;
    /// Asks the chosen DV camcorder for its TV standard (none for other devices); "Timeline"
    /// follows the answer.
    void readDeviceStandard();
    void message(const QString& text);
    /// Shows `text` in the status line until the user's next action on the page.
    void say(const QString& text);
    /// The user acts on the page: what `say` showed is done with.
    void clearSaid() { m_said.clear(); }
    /// Tells the camcorder, when it still records, to pause its recording and stop, then says
    /// that it recorded `file` (a browser file's name); one that stopped by itself is told of
    /// as `reportRecordEnd` does.
    void stopRecording(const QString& file, bool seenRecording);
    /// The watched record of a file ended without the page stopping it: the tape ran out
    /// (`sawRecording`) or the camcorder recorded nothing; says which, with where the tape
    /// stands.
    void reportRecordEnd(bool sawRecording);
    /// Says that the frames of the timeline play `play` could not be sent to the camcorder,
    /// still connected, what it took of them and where its stopped record left the tape.
    void sayWriteFailed(const ZRLiveOutput::PlayEnd& play);
    /// The chosen camcorder left the bus: the device list is read again (without it the row
    /// falls back to "-Select Device-"), nothing plays or records, timeline mode ends (the
    /// produce page closes its live output) and the camera controls are off, none shown
    /// pressed. Plugged in again, it is listed by Refresh and chosen as before.
    void followDeviceLoss();
    /// Asks on the asker's thread whether the chosen camcorder is still on its bus, and follows
    /// its loss when it is not; one question at a time.
    void checkDevicePresent();
    /// A packed BCD time code as "hh:mm:ss.ff", without its drop-frame flag.
    static QString timeCodeText(uint32_t code);
    /// What the project's settings have that DV has not (its picture size or its sound rate),
    /// as a clause for `timelineOffReason`; empty when they are DV's.
    QString projectNotDV() const;

    IZRTimeline* m_timeline = nullptr;
    QPointer<ZRVideoWidget> m_videoWidget;
    std::unique_ptr<ZRGraphFactory> m_factory;
    std::unique_ptr<ZRDisplayNameDict> m_names;
    QString m_deviceName;
    QString m_sourceFile;
    int32_t m_captureType = 0;
    int32_t m_driverType = 0;
    uint64_t m_extDeviceId = 0;
    /// The chosen DV camcorder's TV standard (true: NTSC) when it told it.
    std::optional<bool> m_deviceNtsc;
    /// What `say` shows until the next action.
    QString m_said;
    /// The produce page's profile: name, format id, picture height.
    QString m_shownProfile;
    int m_shownFormatId = -1;
    int m_shownHeight = 0;
    /// The page was in timeline mode when the window left it for another page.
    bool m_timelineBeforeHide = false;
    std::unique_ptr<ZRDVDeviceAsker> m_asker;
    bool m_refreshList = false;
    bool m_askingPresent = false;
    int m_lastIndex = 0;
    bool m_playing = false;
    bool m_browserMode = true;
    bool m_playToggle = false;
    int m_modeBits = 2; ///< the mode buttons' bits last set: 1 "Timeline", 2 "Browser"
    /// A record of a browser file or of the timeline: asked by the record button, seen
    /// recording, or not watched; or the camcorder's own input recorded (no file chosen).
    enum class RecordWatch { Off, Asked, Recording, OwnInput };
    RecordWatch m_recordWatch = RecordWatch::Off;
    /// The file's record starting ends the camcorder's own-input record first.
    bool m_endOwnRecord = false;
    /// The tape's time code when the watched record began, as far as it is known.
    std::optional<uint32_t> m_recordStart;
    uint64_t m_records = 0; ///< records asked, so that a late answer finds its own
    /// The last record asked in timeline mode: the watch is the timeline play's while it is
    /// the last one asked, else a record of browser mode's.
    uint64_t m_timelineRecord = 0;
    uint64_t m_starts = 0;       ///< plays started with a record, for runGraphOf
    uint64_t m_waitingStart = 0; ///< the one whose graph waits for the record's answer; 0: none

    std::array<std::unique_ptr<ZRSkinBox>, 3> m_boxes;
    std::array<QRect, 10> m_rects;
    std::array<QImage, 4> m_captions;
    ZRComboBox* m_deviceBox = nullptr;
    ZRPushButton* m_refresh = nullptr;
    ZRTCWidget* m_timeCode = nullptr;
    ZRJogShuttle* m_jog = nullptr;
    std::array<ZRPushButton*, 8> m_transport{};
    QButtonGroup* m_sourceGroup = nullptr;
    ZRPushButton* m_timelineButton = nullptr;
    ZRPushButton* m_browserButton = nullptr;
    ZRRemoteCtrl* m_remote = nullptr;
};
