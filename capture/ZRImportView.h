#pragma once

#include "capture/ZRDeviceInfo.h"
#include "capture/ZRImportViewTransport.h"
#include "classes/widgets/ZRFrame.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct PSDLayer;
struct PSDLayerSet;
class QCheckBox;
class QSlider;
class QSpinBox;
class QTimer;
class ZRComboBox;
class ZRGraphFactory;
class ZRJogShuttle;
class ZRLabel;
class ZRPushButton;
class ZRRemoteCtrl;
class ZRSkinBox;
class ZRTabBar;
class ZRTCWidget;
class ZRVideoWidget;
template <class T> class QDict;

/// The main window's "CAPTURE" page: the live picture of the chosen capture device, the device,
/// folder, file name and format choices, the device's properties, a record timer and the
/// recording to disk, all through one graph factory that exists while the page is shown.
///
/// A capture goes to "<folder>/<name>.<extension by device class>", the name being what the box
/// shows when Record is pressed (typed or chosen), checked then; when it ends it is found
/// (segment list, or its single file), MPEG lists are joined, and it is added to the browser's
/// "Captured" folder; the next free name follows. The record display runs once a second while
/// the page is shown and stops a capture when the timer expires; a full disk ends it when the
/// writer cannot write the next frame, and the box then names the folder and what was kept,
/// with the frames written. A camcorder
/// capture that got no frame within the tape's start time, with the tape not playing (at its
/// end, say), ends at once with a message. While
/// recording, device and file changes are refused. Hiding the page stops and collects a running
/// capture first.
///
/// The clock, the free-space query and the tape's start time are injectable for tests.
/// GUI thread only.
class ZRImportView : public ZRFrame {
    Q_OBJECT
public:
    /// Recording states.
    enum RecordState { Recording = 1, Idle = 4 };
    /// Disk button bits of `setButtonsEnabled` and `setButtonsToggled`.
    enum DiskButton : unsigned { StopHdd = 0x100, PlayHdd = 0x200, RecordHdd = 0x400 };
    /// The seven transport buttons (then "RECORD" and the three disk buttons), skin set order.
    enum Button {
        Rewind,
        Ffwd,
        FrameBwd,
        FrameFwd,
        Pause,
        Stop,
        Play,
        Record,
        StopHddButton,
        PlayHddButton,
        RecordHddButton,
        ButtonCount
    };
    /// Property codes of `getAVProp` and `setAVProp`.
    enum AVProp {
        Brightness = 1,
        Contrast,
        Hue,
        Saturation,
        Sharpness,
        Bitrate,
        Input,
        TVTuner,
        TVFormat,
        Volume,
        Balance,
        TVAudio
    };

    static constexpr const char* kCapturedFolder = "Captured";
    static constexpr int kDefaultBitrate = 8000000;
    /// How long a camcorder's tape may take to start sending once Record was pressed.
    static constexpr int kTapeStartMs = 2800;
    /// Seconds from "now" (the clock) and free bytes of a folder (nothing when unknown).
    using Clock = std::function<int64_t()>;
    using FreeSpaceQuery = std::function<std::optional<int64_t>(const QString& folder)>;

    ZRImportView(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~ZRImportView() override;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setFreeSpaceQuery(FreeSpaceQuery query) { m_freeSpace = std::move(query); }
    void setTapeStartTime(int ms) { m_tapeStartMs = ms; }
    /// The camera transport controller (not owned; null for none): the seven transport buttons
    /// and the jog shuttle drive it from now on. The page starts with its own `ZRRemoteCtrl`.
    void setTransport(IZRCaptureTransport* transport);
    IZRCaptureTransport* transport() const { return m_transport; }
    /// The page's own transport controller, "mpRemoteCtrl import".
    ZRRemoteCtrl* remoteControl() const { return m_remote; }
    ZRJogShuttle* jogShuttle() const { return m_jogShuttle; }

    /// Shown and hidden run here on a real change: Qt's show() and hide() are not virtual.
    void setVisible(bool visible) override;

    // Read by tests and the main window.
    int splitSettingsChanges() const { return m_splitSettingsChanges; }
    int recordState() const { return m_recordState; }
    ZRGraphFactory* factory() const { return m_factory.get(); }
    const QString& capturePath() const { return m_capturePath; }
    const QString& pendingFile() const { return m_pendingFile; }
    int videoClass() const { return m_videoClass; }
    int videoType() const { return m_videoType; }
    long graphKind() const { return m_lastKind; }
    const QString& videoDeviceName() const { return m_videoName; }
    int recordTimeSet() const { return m_recordTime; }
    int appliedBitrate() const { return m_appliedBitrate; }
    ZRComboBox* videoDeviceCombo() const { return m_videoCombo; }
    ZRComboBox* audioDeviceCombo() const { return m_audioCombo; }
    ZRComboBox* encoderCombo() const { return m_encoderCombo; }
    ZRComboBox* folderCombo() const { return m_folderCombo; }
    ZRComboBox* fileNameCombo() const { return m_fileCombo; }
    ZRComboBox* resolutionCombo() const { return m_resolutionCombo; }
    ZRComboBox* audioFormatCombo() const { return m_audioFormatCombo; }
    ZRComboBox* propertySelector() const { return m_propSelector; }
    ZRComboBox* inputCombo() const { return m_inputCombo; }
    ZRComboBox* tvFormatCombo() const { return m_tvFormatCombo; }
    QSlider* propertySlider(int code) const;
    QSpinBox* bitrateSpin() const { return m_bitrateSpin; }
    ZRPushButton* bitrateAccept() const { return m_bitrateAccept; }
    ZRPushButton* tunerButton() const { return m_tunerButton; }
    ZRPushButton* tvAudioButton() const { return m_tvAudioButton; }
    ZRPushButton* button(int index) const;
    QSpinBox* timeSpin(int index) const { return m_timeSpins[size_t(index)]; }
    QCheckBox* timerCheck() const { return m_timerCheck; }
    ZRLabel* toGoLabel() const { return m_toGoLabel; }
    ZRLabel* freeLabel() const { return m_freeLabel; }
    ZRTCWidget* cameraTimeCode() const { return m_cameraCode; }
    ZRTCWidget* elapsedTimeCode() const { return m_elapsedCode; }
    ZRVideoWidget* previewWindow() const { return m_preview; }
    QTimer* displayTimer() const { return m_displayTimer; }
    /// The text the video device list shows for a record of `deviceClass` and driver `type`; a
    /// camcorder is named by its maker, as the produce page's camera tab names it.
    static QString deviceListText(int deviceClass, int type, const QString& friendlyName,
                                  const QString& makerName);
    /// The captions drawn on the frame, in order.
    static const char* const kCaptions[6];

public Q_SLOTS:
    virtual void slotSelectFile();
    virtual void slotSelectDevice();
    virtual void slotStartRec();
    virtual void slotStopRec();
    virtual void slotMyShow();
    virtual void slotMyHide();
    virtual void slotGraphStopped(long code);
    virtual void slotDevicesChanged();
    virtual void slotToggleHDDRecordButton(bool on);
    virtual void slotHDDStop();
    virtual void slotStop();
    virtual void slotShowTimeCode(long tc);
    virtual void slotResetDeviceList();
    virtual void slotVideoDeviceSelected(int index);
    virtual void slotAudioDeviceSelected(int index);
    virtual void slotVideoEncoderSelected(int index);
    virtual void slotTempFolderSelected();
    virtual void slotOutputFilenameSelected();
    virtual void slotResolutionSelected(int index);
    virtual void slotAudioResolutionSelected(int index);
    virtual void slotTempFolderActivated(const QString& text);
    virtual void slotFilenameActivated(const QString& text);
    /// Rebuilds the graph with the state object's split size and scene split, when a graph
    /// exists and nothing is recording.
    virtual void slotSplitSettingsChange();
    virtual void slot_destroy();
    void slotTempFolderFocusLost();
    void slotFilenameFocusLost();
    void slotRecTimerEnabled(bool on);
    void slotRecTimer();
    void slotRecTimeSet(int value);
    virtual void slotAVPropSelect(int index);
    virtual void slotAVPropVBrightness(int value);
    virtual void slotAVPropVContrast(int value);
    virtual void slotAVPropVHue(int value);
    virtual void slotAVPropVSaturation(int value);
    virtual void slotAVPropVSharpness(int value);
    virtual void slotAVPropVBitrateMax(int value);
    virtual void slotAVPropVBitrateMaxAccept();
    virtual void slotAVPropVInputSelect(int index);
    virtual void slotAVPropVTVTunerDlg();
    virtual void slotAVPropVTVFormat(int index);
    virtual void slotAVPropAVolume(int value);
    virtual void slotAVPropABalance(int value);
    virtual void slotAVPropATVAudioDlg();

public:
    virtual void clearAllFocus();
    /// For each disk button bit set in `mask`, the button is set on (signals blocked) when the
    /// bit is set in `bits`, else off.
    virtual void setButtonsToggled(unsigned bits, unsigned mask);
    /// For each disk button bit set in `mask`, the button is enabled when the bit is set in
    /// `bits`.
    virtual void setButtonsEnabled(unsigned bits, unsigned mask);
    /// Refreshes buttons, property selector, format lists and tool tips.
    void refresh();
    /// Why captures cannot go to `folder` (a phrase after the folder's name); empty when they
    /// can or no folder is named.
    static QString folderProblem(const QString& folder);
    /// At show: a folder in force that can no longer take captures gives way to the stand-in
    /// folder, with a note the page tells once shown; a stand-in in force gives way to the folder
    /// it stands for once that can take captures again, and nothing is told.
    void checkFolderInForce();
    /// Enables or greys the transport row; a greyed row shows no button pressed.
    void enableTransport(bool on);
    /// Lists under "Captured" what captures of an earlier run wrote without finishing (the
    /// program was killed while recording, or the writer could not close or name the file),
    /// completed so that they play in full, and the captures it finished but ended before it
    /// listed them, and says so in the status bar with how each ended (as far as the program's
    /// records know). Their records go once the settings that list them are saved, so that each
    /// is told once, and a start stopped before that lists them at the next. When they hold the
    /// name in force, the next free name takes its place, as after a capture. Those that could
    /// not be completed or named now (a disk read-only or full), or that hold nothing the
    /// program can read, are named in a box with why, and whether they are tried again at the
    /// next start. Called at start; the number of files listed.
    int listUnfinishedCaptures();

Q_SIGNALS:
    /// A capture ended in `file`.
    void capturedFile(const QString& file);

protected:
    void updateLayout() override;
    void resizeEvent(QResizeEvent* e) override;
    void composeBackground(int x, int y, int w, int h) override;
    using ZRFrame::composeBackground;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Page life (ZRImportView.cpp)
    void createChildren();
    void connectChildren();
    void pageShown();
    void pageHidden();
    void createFactory();
    void releaseFactory();
    void tearDown();
    void buildCaptureGraph();
    bool graphRunning();
    void status(const QString& text);
    // Devices and formats (ZRImportViewDevices.cpp)
    void lookUpDeviceTypes();
    void showDeviceControls();
    void fillFormatLists();
    /// The resolution entry of a DV camcorder: the system its stream has, or the device says it
    /// plays, else the project's standard.
    QString dvResolutionText() const;
    void setDeviceComboItem(ZRComboBox* combo, int index);
    void maybeWarnWren80();
    // Files and recording (ZRImportViewRecord.cpp)
    /// Starts saving the settings file now, so that what was just stored in it survives the
    /// program being killed.
    void saveSettingsNow();
    /// Saves the settings file and waits for it; true when what it holds is on the disk.
    bool saveSettingsAndWait();
    void setFolder(const QString& text);
    void setFileName(const QString& text);
    QString folderText() const;
    QString fileText() const;
    void recomputeCapturePath();
    void targetFileCheck();
    /// Takes the name the box shows for the capture about to start, once the folder and name
    /// are found fit to write (else the user is told which file or folder and why, and false);
    /// the settings keep it. Moves on to a free name as `moveToFreeName` does.
    bool takeRecordName();
    /// When a file the capture would write over came under the name since it was chosen, the
    /// next free name becomes the file name (told in the status bar once the graph for it is
    /// built); true then.
    bool moveToFreeName();
    /// The next free name beside the one shown in `folder` becomes the file name, kept by the
    /// settings.
    void takeNextFreeName(const QString& folder);
    /// Those of `names` in `folder` that are captures kept from one cut short.
    QStringList keptAmong(const QString& folder, const QStringList& names) const;
    void cleanFolders();
    void deletePendingFile();
    void clearTiming();
    void writeMediaKeys();
    /// Adds the finished capture to "Captured": `written` is what the writer left, when it
    /// tells. The file added; empty when nothing was captured.
    QString collectCapture(bool fromGraphStop, const std::optional<QString>& written);
    /// The box's text for a capture its writer ended (disk full, file too large): why, the
    /// folder of a full disk, and the file `kept` with its `frames` (empty: nothing kept), or
    /// the file `unfinished` left for the next start to complete.
    QString writerStopText(int reason, const QString& kept, std::optional<int64_t> frames,
                           const QString& unfinished = QString(),
                           bool unfinishedWhole = false) const;
    /// That the capture could not be completed and is left in `unfinished` for the next start,
    /// or (`whole`) that it was completed and only its name waits for the next start, one
    /// sentence.
    QString unfinishedText(const QString& unfinished, bool whole = false) const;
    /// The box's text for a capture whose writer could not begin: a full disk or the file size
    /// limit (`reason`) in the capture folder, a folder that refused the file (`errorNumber`),
    /// or else the writer's own words (`writerError`).
    QString notBegunText(int reason, int errorNumber, const QString& writerError) const;
    /// Where the capture's `frames` are kept (`kept` empty: nothing kept), one sentence.
    QString keptText(const QString& kept, std::optional<int64_t> frames) const;
    void joinSegments(const QString& list, bool fromGraphStop);
    void announce(const QString& path);
    /// Stops, collects and names the next capture. `nothingCame` replaces the message of a
    /// capture that wrote nothing; `ended` is told for one that wrote something.
    void finishCapture(bool fromGraphStop, const QString& nothingCame = QString(),
                       const QString& ended = QString());
    /// Every tape start time while a camcorder captures: a capture that took no frame since
    /// the last look ends when the tape does not play (never started, stopped at its end, or
    /// stopped, paused or wound from the camera controls), and says which; a tape that plays or
    /// sends frames is looked at again a start time later.
    void checkTapeFrames();
    /// The user gave transport command `command` (a `ZRRemoteCtrl` control) from the page's
    /// camera controls: while a capture runs it is what became of the tape, until Play.
    void noteTapeCommand(int command);
    /// What a transport command did to the tape, for the user ("wound back", "paused" ...);
    /// empty for none (-1).
    static QString tapeCommandText(int command);
    /// Bytes the running capture's own files (list, single file, segments) hold so far;
    /// nothing when none is found.
    std::optional<int64_t> capturedBytes() const;
    /// Frames the capture took so far; nothing when the path does not count them.
    std::optional<int64_t> framesCaptured() const;
    /// Says in the status bar how many frames were captured and dropped; returns the captured.
    std::optional<int64_t> reportFrames();
    int64_t now() const;
    std::optional<int64_t> freeBytes() const;
    // Properties (ZRImportViewProperties.cpp)
    void fillPropertySelector();
    void hidePropertyControls();
    /// The selector and every control it can show.
    std::vector<QWidget*> propertyControls() const;

    std::unique_ptr<QDict<PSDLayer>> m_skinLayers;
    std::unique_ptr<QDict<PSDLayerSet>> m_skinSets;
    std::unique_ptr<ZRSkinBox> m_innerBox;
    std::unique_ptr<ZRSkinBox> m_bottomBox;
    std::unique_ptr<ZRSkinBox> m_statusBox; ///< the light strip under the space lines

    ZRVideoWidget* m_preview = nullptr;
    std::array<ZRPushButton*, ButtonCount> m_buttons{};
    ZRJogShuttle* m_jogShuttle = nullptr;
    ZRRemoteCtrl* m_remote = nullptr;
    ZRTCWidget* m_cameraCode = nullptr;
    ZRTabBar* m_tabBar = nullptr;
    ZRTabBar* m_optionTabs = nullptr;
    ZRTCWidget* m_elapsedCode = nullptr;
    ZRComboBox* m_videoCombo = nullptr;
    ZRComboBox* m_audioCombo = nullptr;
    ZRComboBox* m_encoderCombo = nullptr;
    ZRComboBox* m_folderCombo = nullptr;
    ZRComboBox* m_fileCombo = nullptr;
    ZRComboBox* m_resolutionCombo = nullptr;
    ZRComboBox* m_audioFormatCombo = nullptr;
    ZRPushButton* m_refreshButton = nullptr;
    ZRPushButton* m_folderBrowse = nullptr;
    ZRPushButton* m_fileBrowse = nullptr;
    std::array<ZRLabel*, 6> m_captions{};
    ZRLabel* m_timerLabel = nullptr;
    std::array<ZRLabel*, 3> m_timeLabels{};
    std::array<QSpinBox*, 3> m_timeSpins{};
    QCheckBox* m_timerCheck = nullptr;
    ZRLabel* m_toGoLabel = nullptr;
    ZRLabel* m_freeLabel = nullptr;
    ZRComboBox* m_propSelector = nullptr;
    std::array<QSlider*, 7> m_propSliders{}; ///< codes 1-5, then volume and balance
    QSpinBox* m_bitrateSpin = nullptr;
    ZRPushButton* m_bitrateAccept = nullptr;
    ZRComboBox* m_inputCombo = nullptr;
    ZRPushButton* m_tunerButton = nullptr;
    ZRComboBox* m_tvFormatCombo = nullptr;
    ZRPushButton* m_tvAudioButton = nullptr;
    QTimer* m_displayTimer = nullptr;
    QTimer* m_firstFrameTimer = nullptr; ///< single shot: the tape's start time after Record
    int64_t m_framesAtTapeCheck = 0;     ///< frames captured at the last `checkTapeFrames`
    int m_tapeCommand = -1; ///< the user's last transport command during the capture; -1 none
    IZRCaptureTransport* m_transport = nullptr;

    std::unique_ptr<ZRGraphFactory> m_factory;
    int m_recordState = Idle;
    bool m_devicesChanged = false;
    bool m_videoChosen = false; ///< true while slotSelectDevice answers the video device list
    bool m_inGraphStopped = false;
    bool m_inRecTimeSet = false;
    QString m_videoName;
    QString m_audioName;
    QString m_encoderName;
    int m_videoClass = 0;
    int m_videoType = 0;
    int m_audioClass = 0;
    int m_audioType = 0;
    int m_encoderClass = 0;
    int m_encoderType = 0;
    QString m_rememberedFolder;
    QString m_rememberedFile;
    std::array<int, 3> m_previousIndexes{};
    QString m_capturePath;
    QString m_pendingFile;
    QString m_nameNote; ///< where the capture went when its name was taken, told after the build
    QStringList m_keptCaptures; ///< the captures cut short found at start (absolute paths)
    QHash<QString, QString> m_keptCauses; ///< how each of them ended, by path
    /// The folder in force in place of a stored "MediaFolder" that cannot take captures: its
    /// name is no text in the system's encoding (no path the page forms can reach it), it does
    /// not exist, or it is no folder; empty when there is none. While it is in force the page
    /// says so (and why) when shown, and the settings keep the stored name.
    QString m_standInFolder;
    QString m_standInFor;  ///< the folder the stand-in takes the place of
    QString m_standInNote; ///< what the page says while the stand-in folder is in force
    QString m_lastStatus;  ///< the last text the page put into the status bar
    int64_t m_startTime = 0;
    std::optional<int64_t> m_freeAtStart;
    int m_recordTime = 1800;
    int m_hours = 0;
    int m_minutes = 30;
    int m_seconds = 0;
    int m_requestedBitrate = kDefaultBitrate;
    int m_appliedBitrate = kDefaultBitrate;
    ZRVideoResolutions m_videoFormats;
    ZRAudioResolutions m_audioFormats;
    long m_lastKind = 0;
    int m_splitSettingsChanges = 0;
    bool m_shown = false;
    bool m_layoutQueued = false; ///< a layout after property controls changed is on its way

    Clock m_clock;
    FreeSpaceQuery m_freeSpace;
    int m_tapeStartMs = kTapeStartMs;
};
