#pragma once

#include "classes/widgets/ZRFrame.h"
#include "output/ZRExportProfiles.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class IZRPos;
class IZRTimeline;
class QDoubleValidator;
class QIntValidator;
class QValidator;
class QSBWidget;
class QTimer;
class ZRComboBox;
class ZRExportCameraView;
class ZRExportECIView;
class ZRLabel;
class ZRLiveOutput;
class ZRPushButton;
class ZRSBPSlider;
class ZRSBPreview;
class ZRSkinBox;
class ZRTabBar;
class ZRTCWidget;

/// The produce page: five output tabs, a preview with its position slider, transport and range
/// buttons, the mark time codes, the profile area and Render.
///
/// Profile area: the ten profile combo boxes (profile, video codec, frame rate, width, height,
/// audio compression, sample rate, channels, maximum and average MPEG bit rate) with their
/// validators, Save and Delete, over the profile list (`ZRExportProfiles`) stored in
/// "clipstead.ini". Only user actions write settings back: while the page fills a box it blocks
/// the box's signals. Edits of a built-in profile derive a user profile first. An edit is stored
/// only when its validator accepts it and, for an MPEG disc format, when the export module writes
/// the size it makes (`ExportProfile::discSizes`; a stored size the disc does not take may move
/// one side at a time to a width or height the disc has). A size, frame rate or sample rate typed
/// and not stored is refused with a message naming what is written (the disc's sizes, the
/// limits), and the stored one comes back, when it is committed: Return or focus out of its box,
/// Save, Render.
///
/// Render (`slotRenderClicked`) renders the marked range into one file through the engine on
/// the GUI thread; the engine's progress callback reaches `exportProgress` for every frame, which
/// moves the knob, shows a frame a second, watches the free space of the target's file system
/// and turns a stop (Render clicked again, Escape confirmed, too little space) into the state
/// object's stop request. Only a render that ran to its end adds its file to "Produced".
///
/// Positions are fractions of the last frame (end - 1 frame); a last frame of 0 or less puts
/// every fraction at 0. Tabs 1-4 (camera, web cast, Video CD, DVD) hold their pages' places;
/// on the camera tab transport does nothing without a live output. GUI thread only.
class ZRExportView : public ZRFrame {
    Q_OBJECT

public:
    /// The keys of "General Settings" the page reads and writes.
    static constexpr const char* kMaxBitrateKey = "MPEGMaxBitrate";
    static constexpr const char* kAvgBitrateKey = "MPEGAvgBitrate";
    static constexpr const char* kWarningOffKey = "ExportDiscwrightCheckBox";
    /// The title of the page's message boxes.
    static constexpr const char* kMessageCaption = "Clipstead 5";

    /// Tab ids, in the tab bar's order.
    enum Tab { DiskTab = 0, CameraTab = 1, WebTab = 2, VcdTab = 3, DvdTab = 4 };
    /// Transport buttons by index.
    enum Transport { Rewind = 0, FrameBack, Play, FrameForward, Forward, Loop, TransportCount };
    /// Renders with less free space than this stop at once.
    static constexpr int64_t kMinimumFreeBytes = 5 * 1024 * 1024;
    /// The folder of the "Produced" files in the browser.
    static constexpr const char* kProducedFolder = "Produced";
    static constexpr const char* kExportFileNameKey = "ExportFileName";
    static constexpr const char* kMediaFolderKey = "MediaFolder";
    /// Free bytes for the user on the file system holding a folder; nothing when unknown.
    using FreeSpaceQuery = std::function<std::optional<int64_t>(const QString& folder)>;

    /// What a render is given for the current profile (`applyExportSettings`).
    struct ExportTarget {
        QString formatName;         ///< "AVI", "AVI-DV Multifile", "MPEG"; empty for other ids
        QString filter;             ///< the file dialog's filter, translated
        QString extension;          ///< without the dot
        bool settingsSaved = false; ///< false: the module file could not be written
    };

    explicit ZRExportView(QWidget* parent = nullptr, const char* name = nullptr,
                          Qt::WindowFlags flags = {});
    ~ZRExportView() override;

    /// Keeps the engine timeline (not owned, outlives the page; a second call is ignored),
    /// makes the mark positions, hands it to the preview, fills the list with the built-in and
    /// the stored profiles, takes the stored bit rates and selects entry 0.
    virtual void setTimeline(IZRTimeline* timeline);
    /// Called once per exported frame, inside the engine's export: moves the knob, shows the
    /// composed frame once a second while recompressing, watches the free space and may
    /// request a stop through the state object. Turns a confirmed Escape into the stop request
    /// and lets pending events run at least every 50 ms.
    virtual void exportProgress(IZRPos* position, bool recompressing);
    /// Selects the profile of the state object's output format and TV standard: format 0 DV
    /// (position 1 PAL, 2 NTSC), 1 VCD (3, 4), 2 S-VCD (5, 6), 3 DVD (7, 8), 4 multimedia (0);
    /// any other format keeps the current position. Then `slotFormatActivated` runs on it.
    virtual void selectChosenProfile();
    /// Copies mark-in, mark-out and knob of the main window's slider into the page's slider,
    /// applies the marks and repaints the preview.
    virtual void syncMarksFromTimeline();
    /// Enables or disables together the eight setting boxes, the five transport buttons other
    /// than play, the two range buttons and the tab bar; Save and Delete go off, or on only for
    /// a user-made profile. Enabled, sample rate and channels stay greyed where the profile's
    /// format fixes the sound, and the transport follows its rule (greyed in an empty project).
    virtual void setControlsEnabled(bool on);
    /// Replaces the free-space query of the disk watch (statvfs by default).
    void setFreeSpaceQuery(FreeSpaceQuery query);
    /// True while Render renders into the file chosen.
    bool rendering() const { return m_rendering; }
    /// True while the Video CD page burns a disc.
    bool burning() const;
    /// Stops the Video CD page's burn at once, its temporary files removed.
    void stopBurn();
    /// True while the camera tab plays the timeline to the camcorder or records to it, and
    /// while it records to it (`recordingToCamcorder`): the timeline's play recorded, or in
    /// browser mode a file's or the camcorder's own input.
    bool playingToCamcorder() const;
    bool recordingToCamcorder() const;
    /// Ends the camera tab's play of the timeline now, as its stop does: a camcorder that
    /// records it is told to pause its recording and stop once it took the last frame. A record
    /// of browser mode ends too. Returns once that was done; the window's events run meanwhile
    /// for the timeline's play.
    void stopCameraPlay();

    void show();
    /// The project's length changed (an edit, a New, a load): the transport, the slider and
    /// Render are greyed while it is empty and usable once it has a frame. Nothing while a
    /// render runs.
    void projectExtentChanged();

    /// Appends the nine built-in profiles to the list and the profile box.
    virtual void createBuiltInProfiles();
    /// Appends one profile that is not the user's to the list and the profile box.
    virtual void addBuiltInProfile(const QString& name, const QString& videoCodec,
                                   const QString& audioCodec, int width, int height, double fps,
                                   int sampleRate, int channels, int formatId, bool saved);
    /// Appends the profiles stored in the settings file to the list and the profile box.
    virtual void readProfiles();
    /// Writes the saved profiles to the settings file and saves it; false (after a status-bar
    /// message) when the file could not be written.
    virtual bool writeProfiles();

    /// Applies the current profile's export settings: for AVI the two compressor names to the
    /// engine; for AVI-DV Multifile and MPEG the module groups of "tmp_modules.ini"
    /// (`modulesettings::write`). Without a current profile: an empty target, not saved.
    virtual ExportTarget applyExportSettings();

    /// The profile list.
    const ZRExportProfiles& profiles() const { return m_profiles; }
    /// The current profile; null before one is selected. A render refuses one whose `check()`
    /// fails.
    const ExportProfile* currentProfile() const;
    int currentProfileIndex() const { return m_current; }

    /// The profile area's boxes and buttons, by their role.
    ZRComboBox* profileBox() const { return m_profileBox; }
    ZRComboBox* videoCodecBox() const { return m_videoCodecBox; }
    ZRComboBox* frameRateBox() const { return m_frameRateBox; }
    ZRComboBox* widthBox() const { return m_widthBox; }
    ZRComboBox* heightBox() const { return m_heightBox; }
    ZRComboBox* audioCodecBox() const { return m_audioCodecBox; }
    ZRComboBox* sampleRateBox() const { return m_sampleRateBox; }
    ZRComboBox* channelsBox() const { return m_channelsBox; }
    ZRComboBox* maxBitrateBox() const { return m_maxBitrateBox; }
    ZRComboBox* avgBitrateBox() const { return m_avgBitrateBox; }
    ZRPushButton* saveButton() const { return m_saveButton; }
    ZRPushButton* deleteButton() const { return m_deleteButton; }
    ZRPushButton* renderButton() const { return m_renderButton; }
    ZRPushButton* transportButton(int index) const;
    ZRPushButton* markInButton() const { return m_markInButton; }
    ZRPushButton* markOutButton() const { return m_markOutButton; }
    ZRTCWidget* markInCode() const { return m_markInCode; }
    ZRTCWidget* markOutCode() const { return m_markOutCode; }
    ZRTabBar* tabBar() const { return m_tabBar; }
    ZRSBPSlider* slider() const { return m_slider; }
    ZRSBPreview* preview() const { return m_preview; }
    /// The estimate line under Render, shown while a render runs.
    ZRLabel* diskSpaceLabel() const { return m_diskLabel; }
    /// The page of tab `tab` (1-4; the camera page for 1), null for others.
    QSBWidget* subPage(int tab) const;
    QWidget* cameraVideoWidget() const { return m_cameraVideo; }
    ZRExportCameraView* cameraPage() const;
    /// The live output of timeline mode; null when off.
    ZRLiveOutput* liveOutput() const { return m_liveOutput.get(); }
    QTimer* nativeDVQueryTimer() const { return m_queryTimer; }
    int currentTab() const { return m_tab; }
    bool loopOn() const { return m_loop; }
    IZRPos* markInPosition() const { return m_markIn; }
    IZRPos* markOutPosition() const { return m_markOut; }
    /// End - 1 frame as of the last render or mark click; null before the timeline.
    IZRPos* lastFramePosition() const { return m_lastFrame; }
    QString exportFolder() const { return m_exportFolder; }
    int64_t freeSpaceAtStart() const { return m_freeAtStart; }

public Q_SLOTS:
    /// Accept device time codes; the page shows none.
    virtual void slotShowInTimeCode(long code);
    virtual void slotShowOutTimeCode(long code);
    virtual void slotFormatActivated(int index);
    virtual void slotCodecActivated(int index);
    /// Empty: the value arrives through `slotFpsChanged`.
    virtual void slotFrameRateActivated(const QString& text);
    /// Empty: the value arrives through `slotWidthChanged`.
    virtual void slotWidthActivated(const QString& text);
    /// Empty: the value arrives through `slotHeightChanged`.
    virtual void slotHeightActivated(const QString& text);
    virtual void slotCompressionActivated(int index);
    /// Empty: the value arrives through `slotSamplerateChanged`.
    virtual void slotSampleRateActivated(int index);
    virtual void slotChannelsActivated(int index);
    virtual void slotMaxBitrateActivated(int index);
    virtual void slotAvgBitrateActivated(int index);
    virtual void slotSaveClicked();
    virtual void slotDeleteClicked();
    /// Renders into a file, or asks the running render to stop.
    virtual void slotRenderClicked();
    virtual void slotWidthChanged(const QString& text);
    virtual void slotHeightChanged(const QString& text);
    virtual void slotFpsChanged(const QString& text);
    virtual void slotSamplerateChanged(const QString& text);
    virtual void slotMaxBitrateChanged(const QString& text);
    virtual void slotAvgBitrateChanged(const QString& text);
    /// Mark-in = last frame x `fraction`; shown in its time code. Nothing without a timeline.
    virtual void slotMarkInChanged(double fraction, QWidget* sender);
    /// Mark-out = last frame x (1 - `fraction`) (the handle counts from the right end).
    virtual void slotMarkOutChanged(double fraction, QWidget* sender);
    /// Takes the preview's position (on the camera tab the open live output's) as mark-in when
    /// it lies before mark-out.
    virtual void slotMarkInClicked();
    /// Takes the preview's position (on the camera tab the open live output's) as mark-out when
    /// it lies after mark-in.
    virtual void slotMarkOutClicked();
    virtual void tabBarChanged(int tab);
    /// The camera page's timeline mode; the live output comes with the camera page.
    virtual void slotTimelineModeActivated(bool on);
    /// Passes a transport code to the open live output (on the camera page's thread). A record
    /// while no play runs goes with the play the camera page's record button starts next (then
    /// the device records from the play's first frame, not the still it shows before); without
    /// one it is dropped once the event loop runs again.
    virtual void slotTimelineModeDeviceCommand(long command);
    /// Switches the play toggle on (or off) when it is not already.
    virtual void slotEnablePlaybackButton();
    virtual void slotDisablePlaybackButton();
    /// Asks the open live output's device its state; `sigTimelineStateChanged` carries the
    /// answer when it comes.
    virtual void slotTimelineQuery();
    /// Return in the profile name: renames a user profile; a refused name puts the old one back.
    virtual void slotUpdateFormat();
    /// Return in the frame rate: commits it (`commitFrameRate`).
    virtual void slotUpdateFrameRate();
    virtual void slotUpdateMaxBitrate();
    virtual void slotUpdateAvgBitrate();
    /// Return in the width: commits the frame size (`commitFrameSize`).
    virtual void slotUpdateWidth();
    /// Return in the height: commits the frame size (`commitFrameSize`).
    virtual void slotUpdateHeight();
    /// Transport off the camera tab: the preview's operations of the same names.
    virtual void framerew();
    virtual void framefwd();
    virtual void rewind();
    virtual void forward();
    /// Flips the loop flag and, off the camera tab, the preview's loop.
    virtual void loop();
    /// From the preview: a stopped preview gives the controls back, the play toggle off.
    virtual void stateChanged();

    /// Plays or stops the preview (off the camera tab), disabling the other controls meanwhile.
    void toggle_play_stop(bool on);
    /// From the preview: the knob follows `position`; nothing without a timeline or position.
    void gotoPosition(IZRPos* position, QWidget* sender);
    /// From the slider: the preview moves to last frame x `fraction`; on the camera tab the open
    /// live output sends the frame there to the device.
    void gotoPosition(double fraction, QWidget* sender);

Q_SIGNALS:
    void sigTimelineStateChanged(long state, long code);
    void sigTabBarChanged(int tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    /// However the page is hidden (the window hides it through a plain widget pointer on its way
    /// to the capture page), the camera tab lets go of the camcorder here.
    void hideEvent(QHideEvent* e) override;
    void composeBackground(int x, int y, int w, int h) override;
    using ZRFrame::composeBackground;

private:
    /// Shows the camera tab's page and its picture area above the preview.
    void showCameraPageOnTop();
    enum class Edit { Width, Height, Fps, SampleRate, Channels };

    ZRComboBox* makeBox(bool editable, const char* name, const QString& toolTip);
    void setProfileBoxEditable(bool editable);
    /// Sample rate and channels are editable only where the current profile's format leaves
    /// the sound to the user (not for DV and the MPEG discs, whose modules fix it).
    void applyAudioRule();
    void fillCodecLists(ExportProfile& profile);
    /// The profile an edit goes to: the current one, or a profile derived from a built-in one.
    ExportProfile* editTarget();
    void deriveProfile();
    void applyEdit(Edit edit, const QString& text);
    /// Stores `value` typed as the width (else the height), with the other box's value when
    /// the two make a size the format takes, else with the stored other side, else not at all.
    void applySize(bool widthEdited, int value);
    bool isSizeEdit(const QObject* object) const;
    /// True when the boxes show a size that is stored: the current profile's where the format
    /// fixes the sizes, any size in the limits elsewhere; else tells the user which sizes are
    /// written (the disc's, or the limits), puts the stored size back and answers false.
    bool commitFrameSize();
    /// Commits what the watched `box` shows by its own rule (bit rates, frame rate, sample rate,
    /// size); nothing for any other object.
    void commitBox(const QObject* box);
    /// True when `box` shows a value its validator accepts (and so the one stored); else puts
    /// `inUse` back, shows `refusal` and answers false.
    bool commitTypedValue(ZRComboBox* box, const QValidator* validator, const QString& inUse,
                          const QString& refusal);
    bool commitFrameRate();
    bool commitSampleRate();
    /// Commits the frame rate, the sample rate and the size, stopping at the first refused.
    bool commitTypedValues();
    void showBitrate(ZRComboBox* box, const QString& text);
    void commitMaximum();
    void commitAverage();
    void showBitrates(const QString& maximum, const QString& average, int beeps);
    void layoutProfileArea();
    void createPlayerArea();
    void layoutPlayerArea();
    /// The fraction of the last frame that `position`'s frame is (0 when the last frame is 0).
    double fractionOf(const IZRPos* position) const;
    /// Sets `target` to the frame at `fraction` of the last frame (`zrFrameAtFraction`), so
    /// that 1 names the last frame and step k of the last frame's count frame k.
    void setToFraction(IZRPos* target, double fraction);
    /// Recomputes the last frame (end - 1 frame) from the engine.
    void updateLastFrame();
    /// Puts the slider's handles where the marks are.
    void showMarksOnSlider();
    /// True without a timeline or while the project has no frame.
    bool projectEmpty() const;
    void applySliderRule();
    /// The transport buttons: on the camera tab the five beside Play move the live output, so
    /// they are on while it is open and not playing, and Play is on; on the other tabs all six
    /// drive the preview, greyed while the project is empty and the five while it plays.
    void applyTransportRule();
    /// Render is on while a render runs (it stops it) and, otherwise, while the project has
    /// something to render and the preview does not play.
    void applyRenderRule();
    // The render's steps after the file is chosen; false ends the render early.
    bool checkProfile(const ExportProfile& profile);
    /// False, after telling the user why, when the render's files cannot take `fileName`.
    bool checkRenderName(const QString& fileName, const ExportTarget& target);
    void runRender(const ExportProfile& profile, const ExportTarget& target,
                   const QString& fileName);
    void endRender();
    /// The message for the engine's `result`; `cause` (what failed and why, naming the file)
    /// goes on a second line of the unspecified failure's message when known.
    void showRenderFailure(int result, const QString& cause = QString());
    /// Tells in the status bar which files stood under names the render was to take
    /// (`passedOver`; `chosen` when it is empty and the render took another name) and where it
    /// went (`written`).
    void reportRenderName(const QString& chosen, const QString& written, QStringList passedOver);
    /// Steps 3-11 of the disk watch on `position`; true when the handler goes on.
    void watchDiskSpace(IZRPos* position);
    void processEventsEvery50ms();
    /// Ends timeline mode's live output; while it plays, a stop is requested and the object goes
    /// once its play returned.
    void deleteLiveOutput();
    /// What leaving the page undoes: the camera tab's page and video go, the boxes lose the focus
    /// and the live output to the camcorder is closed.
    void leavePage();
    /// The live output when open, else null.
    ZRLiveOutput* openLiveOutput() const;
    /// Moves the live output to `position`, sends that frame and moves the page there.
    void sendLiveFrame(IZRPos* position);
    /// The camera tab's play found nothing to play: the button back out, the reason shown.
    void refusePlay(ZRExportCameraView* camera);
    /// A play of the live output ended in full: the background renderer may go on, the camera
    /// tab tells how it ended and shows the camcorder's state, Play comes out.
    void livePlayEnded();
    /// Where the range buttons take their mark: the live output's position on the camera tab
    /// (null without an open one), else the preview's.
    IZRPos* markSource() const;

    IZRTimeline* m_timeline = nullptr;
    ZRExportProfiles m_profiles;
    int m_current = -1;
    bool m_committing = false;
    bool m_rendering = false;

    ZRComboBox* m_profileBox;
    ZRComboBox* m_videoCodecBox;
    ZRComboBox* m_frameRateBox;
    ZRComboBox* m_widthBox;
    ZRComboBox* m_heightBox;
    ZRComboBox* m_audioCodecBox;
    ZRComboBox* m_sampleRateBox;
    ZRComboBox* m_channelsBox;
    ZRComboBox* m_maxBitrateBox;
    ZRComboBox* m_avgBitrateBox;
    ZRPushButton* m_saveButton;
    ZRPushButton* m_deleteButton;
    QIntValidator* m_sizeValidator;
    QDoubleValidator* m_fpsValidator;
    QIntValidator* m_sampleRateValidator;
    QIntValidator* m_bitrateValidator;
    std::vector<ZRLabel*> m_labels; ///< label, box pairs in `layoutProfileArea` order

    ZRTabBar* m_tabBar = nullptr;
    ZRSBPSlider* m_slider = nullptr;
    ZRSBPreview* m_preview = nullptr;
    std::array<ZRPushButton*, TransportCount> m_transport{};
    /// The buttons' places on the slider's panel (they are the page's children: the slider is
    /// disabled on its own while they work).
    std::array<QRect, TransportCount> m_transportRects{};
    ZRPushButton* m_markInButton = nullptr;
    ZRPushButton* m_markOutButton = nullptr;
    ZRTCWidget* m_markInCode = nullptr;
    ZRTCWidget* m_markOutCode = nullptr;
    ZRPushButton* m_renderButton = nullptr;
    ZRLabel* m_diskLabel = nullptr;
    QSBWidget* m_cameraPage = nullptr;
    std::unique_ptr<ZRLiveOutput> m_liveOutput;
    bool m_deleteLiveOutputAfterPlay = false;
    /// A record for the live output waits for the play that follows it
    /// (`slotTimelineModeDeviceCommand`).
    bool m_recordPending = false;
    /// Play pressed for the live output, its end not told yet (`livePlayEnded`).
    bool m_livePlayEndPending = false;
    QTimer* m_queryTimer = nullptr;
    QWidget* m_cameraVideo = nullptr;
    ZRExportECIView* m_vcdPage = nullptr;
    QSBWidget* m_webPage = nullptr;
    QSBWidget* m_dvdPage = nullptr;
    std::unique_ptr<ZRSkinBox> m_innerBox;
    std::unique_ptr<ZRSkinBox> m_bottomBox;

    IZRPos* m_markIn = nullptr;
    IZRPos* m_markOut = nullptr;
    IZRPos* m_lastFrame = nullptr;
    int m_tab = DiskTab;
    bool m_loop = false;
    QString m_exportFolder;
    int64_t m_freeAtStart = 0;
    /// The start of the rendered range, for the elapsed time of the disk watch.
    double m_renderStartMs = 0.0;
    FreeSpaceQuery m_freeSpace;
    QElapsedTimer m_sinceEvents;
};
