#pragma once

#include "editor/ZRAppState.h"
#include "editor/ZRVeskEditor.h"
#include "views/ZRTransportButtons.h"

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class IZRObject;
class IZRPos;
class IZRTimeline;
class QAction;
class QConfig;
class QGridLayout;
class QMenu;
class QSBWidget;
class ZRExportView;
class ZRImportView;
class ZRPushButton;
class ZRSBBrowser;
class ZRSBPSlider;
class ZRSBPreviewFrame;
class ZRSBTrimmer;
class ZRStatusLine;
class ZRStoryboard;
class ZRTimelineView;
class ZRVeskTopBar;

/// The program's one top-level window and the hub of the views. Its constructor opens the
/// settings file (published in `appState()`, which owns it), creates every view, page, button
/// and menu, lays them out and connects them; `setTimeline` then hands them the engine timeline
/// and pushes the stored options into the engine and the menus. The views never talk to each
/// other: they signal the window, whose slots pass positions, objects and changes on, with the
/// sender, so that a view ignores its own echo. The model reaches the window through the hub
/// (`ZRAppState::Hub`), which the window implements for it.
///
/// Owns its child widgets (Qt parents) and the editor object; the timeline is borrowed and must
/// outlive the window. Publishes itself and its components in `appState()` while it lives.
/// GUI thread only. It holds its frame views' render passes off (their paint locks) only while
/// the project's format changes (`holdingFrameViews`).
class ZRSBMainWindow : public QMainWindow, public ZRAppState::Hub {
    Q_OBJECT

public:
    /// Menu item ids.
    enum MenuId {
        FileMenu = 7000,
        NewItem = 2901,
        OpenItem = 2902,
        SaveItem = 2903,
        SaveAsItem = 2904,
        OptionsMenu = 3000,
        SnapshotMenu = 3001,
        DeinterlaceItem = 3002,
        ClipboardItem = 3003,
        BmpFileItem = 3004,
        BackgroundRendererItem = 3005,
        SplitSizeMenu = 3200,
        // The split sizes; 3203 and 3207 have no entry of their own (a settings file may hold
        // them).
        Split4GBItem = 3201,
        Split2GBItem = 3202,
        Split1490000KBItem = 3203,
        Split650MBItem = 3204,
        Split700MBItem = 3205,
        Split800MBItem = 3206,
        Split5120KBItem = 3207,
        SceneDetectionItem = 3210,
        InterfaceMenu = 8000,
        StretchItem = 8002,
        HelpMenu = 3100,
        DocumentationItem = 3101,
        WebsiteItem = 3102,
        SupportItem = 3103,
        UpdateItem = 3104,
        AboutItem = 3105,
    };

    /// `caption` empty: the translated "Clipstead 5 - [Untitled]".
    explicit ZRSBMainWindow(QWidget* parent = nullptr, const QString& caption = QString());
    /// Switches background rendering off and gives the current position back.
    ~ZRSBMainWindow() override;

    /// Hands the engine timeline to the window and its components once; later calls do nothing.
    virtual void setTimeline(IZRTimeline* timeline);
    IZRTimeline* timeline() const { return m_timeline; }

    /// Makes a menu item reachable by its id.
    void registerMenuItem(int id, QAction* action);
    /// The menu item of an id; null when there is none.
    QAction* menuItem(int id) const;
    bool isMenuItemChecked(int id) const;
    bool isMenuItemEnabled(int id) const;

    // The hub.
    IZRObject* currentObject() override;
    IZRPos* currentPosition() override;
    void setMenuItemEnabled(int id, bool enabled) override;
    void setMenuItemChecked(int id, bool checked) override;
    void addBrowserFile(const QString& folder, const QString& path, int kind) override;
    QString selectedBrowserFile() override;
    void exportProgress(IZRPos* position, bool recompressing) override;

    /// True once the user confirmed aborting the running export; the produce page polls it.
    bool abortRequested() override { return m_abortRequested; }
    void clearAbortRequest() override { m_abortRequested = false; }
    /// The project file (absolute), or the translated "Untitled".
    QString projectName() const { return m_projectName; }
    bool isTitled() const { return m_titled; }
    bool stretchBackground() const { return m_stretchBackground; }
    /// The project to load when the window is first shown (given by start-up).
    void setStartupProject(const QString& path) { m_startupProject = path; }
    /// Why a project named at start cannot be opened; `show` tells it ("Open Project") before
    /// it starts a new project. Empty: nothing to tell.
    void setStartupWarning(const QString& text) { m_startupWarning = text; }
    /// Shows the window; loads the start-up project, or starts a new project without one.
    void show();

    // Components, for start-up and tests.
    QSBWidget* background() const { return m_background; }
    ZRVeskEditor* editor() const { return m_editor.get(); }
    ZRStoryboard* storyboard() const { return m_storyboard; }
    ZRTimelineView* timelineView() const { return m_timelineView; }
    ZRSBPreviewFrame* previewFrame() const { return m_previewFrame; }
    ZRSBBrowser* browser() const { return m_browser; }
    ZRSBTrimmer* trimmerLeft() const { return m_trimmerLeft; }
    ZRSBTrimmer* trimmerRight() const { return m_trimmerRight; }
    ZRSBPSlider* positionSlider() const { return m_positionSlider; }
    ZRImportView* importView() const { return m_importView; }
    ZRExportView* producePage() const { return m_producePage; }
    ZRVeskTopBar* topBar() const { return m_topBar; }
    QButtonGroup* modeGroup() { return &m_modeGroup; }
    ZRPushButton* modeButton(int mode) const;
    /// 0 skip back, 1 frame back, 2 play, 3 frame forward, 4 skip forward, 5 loop.
    ZRPushButton* transportButton(int index) const;

public Q_SLOTS:
    /// One status line, kept until replaced: CR and LF removed, tabs as four spaces.
    void message(const QString& text);
    /// Shows `text` in the status line for `ms` milliseconds (0: until replaced), painted at once
    /// (at most every 50 ms; a line in between is painted with the next events). Every report of
    /// the pages and views comes this way.
    void message(const QString& text, int ms) override;

    // Project commands.
    virtual void slotNewProject();
    virtual void slotOpenProject();
    /// Saves under the project's name, asking for one when untitled; true when written.
    virtual bool slotSaveProject();
    virtual void slotSaveProjectAs();
    virtual void slotUpdateCaption();

    // Options.
    virtual void slotMenuItemActivated(int id);
    /// Renders the frame at `position` and copies it to the clipboard or saves it as BMP.
    virtual void slotSnapshot(IZRPos* position);

    // Backgrounds.
    void defaultBackground();
    void restoreBackground();
    void changeBackground();
    void setStretch();

    // Modes.
    /// 0 capture, 1 editing, 2 produce; other values do nothing.
    void slotSetVeskMode(int mode);
    /// 0 storyboard, 1 timeline; other ids do nothing.
    void slotViewModeChanged(int id);

    // Relays.
    void pvStateChanged();
    void deleteObject(IZRObject* object);
    void allItemsDeleted();
    void updateContents(QWidget* sender);
    void gotoPosition(IZRPos* position, QWidget* sender);
    void gotoPosition(double fraction, QWidget* sender);
    void gotoObject(IZRObject* object, QWidget* sender);
    void updateObject(IZRObject* object, QWidget* sender);
    /// After a trimmer changed `object`'s marks: the visible view redraws, the status bar shows
    /// the clip's new times.
    void slotUpdateClip(QWidget* sender, IZRObject* object);
    /// A clip's thumbnails were rendered: the storyboard or the timeline shows them.
    void slotThumbnailsChanged();
    void slotAddCapturedFile(const QString& file);
    void draggingMode(bool on);
    /// The player's play position: to the visible storyboard, else the visible timeline view,
    /// without their echo back.
    void followPlayback(IZRPos* position);
    /// The storyboard and the timeline view are off while the project plays.
    void playingChanged(bool playing);
    /// A play is asked for: the browser's previews stop unless its clip page shows.
    void aboutToPlay();

protected:
    /// Status tips go to the status line, which puts its report back when they end.
    bool event(QEvent* e) override;
    void customEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    /// The save-changes prompt; true cancels the command that asked.
    virtual bool maybeSave();
    /// Asks before a close would stop the produce page's render or Video CD burn, or a record
    /// to the camcorder (Keep Working is the default); true when nothing runs or the user chose
    /// to close. A record is then ended before this returns: the camcorder paused and stopped.
    bool mayStopWorkToClose();
    /// Before New and Open replace the project: a play to the camcorder ends, one that records
    /// only when the user agrees (Keep Working is the default); true when the command goes on.
    bool mayStopCameraPlay();

private:
    void setUp();
    /// One notice for everything a load could not take as it was, gathered from its 3002
    /// events: what is missing, by kind, each named.
    void showLoadNotice();
    QConfig* openSettings();
    void createBackground(QConfig& settings);
    void createViews();
    /// Makes the timeline view's six tracks; the one place that names the track classes.
    void createTracks();
    void createPagesAndTransport();
    void createModeButtons();
    void createMenus();
    void createLayouts();
    void connectViews();
    void centreOnScreen();
    QAction* addItem(QMenu* menu, const QString& text, int id);
    /// Loads a background into the central widget; false (nothing changed) when it does not
    /// load.
    bool applyBackground(const QString& path, bool stretch);
    void storeBackground(QConfig& settings, const QString& path, bool stretch);
    /// Copies "BackgroundImage" and its stretch flag to the "Old" keys (each when present).
    void keepOldBackground(QConfig& settings);
    void applyStoredOptions(QConfig& settings);
    /// Marks the project modified after an edit: Save and Save As are enabled.
    /// An empty project greys the transport (the produce page's too), and the player and the
    /// slider read its start; one with frames gives the transport back.
    void showProjectExtent();
    /// After an edit: the status bar describes the object under the pointer, else the first
    /// selected clip, else nothing, in place of a description the edit made stale (other texts
    /// stand). Queued, so that the views have taken the edit in first.
    void renewObjectStatus();
    void projectChanged();
    /// Shows the page of cell (1, 0) for `mode` (0 capture, 2 produce) over the editing area.
    void showPage(QWidget* page, QWidget* other);
    void setLayoutEnabled(bool on);
    /// The state after a loaded project: titled, caption, menus, views on its first clip.
    void projectOpened(const QString& path);
    /// The state after a load that failed: an empty, untitled project in the format of the last
    /// profile chosen, with nothing to save, and `status` in the status bar.
    void projectLoadFailed(const QString& status);
    /// `path` as the project writes it: its folder, its name up to the first '.', ".zrs".
    static QString normalisedName(const QString& path, const QString& extension);
    /// The project file a name stands for: that name made absolute, ".zrs" added unless it
    /// already ends so (as the engine adds it). The name is never cut, so that "trip.2019.zrs"
    /// is not written as "trip.zrs", another project.
    static QString projectFileName(const QString& path);
    /// The name to write, after the overwrite question (which names the file) when `path`
    /// exists; empty when refused.
    QString confirmedName(const QString& path);
    /// Writes the project; false (with an error shown) when the engine could not write it.
    bool writeProject(const QString& path);
    void setUntitled();
    /// The profile New chose last ("ProfileDialogFormat", "ProfileDialogStandard"): the
    /// default format and NTSC when the settings hold none, or a format off the list.
    void lastProfile(int& format, bool& standard);
    /// Makes the format of `profile` the project's, with these frame values: the state object,
    /// the engine's settings (inside `holdingFrameViews`), the produce page's profile. The
    /// project then starts whole (`startProjectWhole`).
    void applyProjectFormat(int profile, bool ntsc, int width, int height, double frameRate,
                            int sampleRate);
    /// Runs `change` with every frame view's render passes held off: their painting threads
    /// read the engine's positions, which a change of the project's format rewrites on this
    /// thread (a new "Framerate"), whether the window or a project file's lines make it. Every
    /// path that changes the format goes through here (the editor's project runs too).
    ///
    /// Holds the views' paint locks (ZRSBVideoView.h) in the one order written here, and
    /// nowhere else are several taken: the player, the left trimmer's current and neighbour
    /// views, the right trimmer's, the produce page's player; released in reverse. They come
    /// before the state object's lock and every engine lock (ZRTimeline.h), as each view's own
    /// thread takes its paint lock before anything else. `change` must wait neither for a frame
    /// view (a paint lock is not recursive: `setTimeline`, `deleteObject`, a render's start) nor
    /// for anything that waits for a render pass; the views' paint handlers only try the lock.
    void holdingFrameViews(const std::function<void()>& change);
    /// The slider's marks at the project's ends and its knob at the start: marks and knob
    /// belong to the project they were set in, and New, Open, a failed load and a format change
    /// start the next one with its whole range. The produce page takes the marks over at the
    /// next `updateContents`.
    void startProjectWhole();
    /// Before a project file runs: the format of the first profile (the one a first start
    /// offers), which the file's own format lines then replace. A file that states no format
    /// opens so whatever project was open before.
    void applyFirstStartFormat();
    /// Opens the project file `path` (at start or by Open): runs it in the first-start format;
    /// a file that leaves format lines out takes the whole format of the profile that agrees
    /// with the lines it has (`completeFileFormat`) and, when that is another format, is run
    /// again in it, so that its positions are read at the project's rate. A file no profile
    /// completes is refused with its cause, as one the engine refused. True when loaded.
    bool loadProjectFile(const QString& path);
    /// Writes `path` (native separators) under `key` of "General Settings".
    void rememberPath(const char* key, const QString& path);
    QString projectStartPath() const;
    QConfig* settings() const;

    IZRTimeline* m_timeline = nullptr;
    IZRPos* m_currentPosition = nullptr;
    IZRObject* m_currentObject = nullptr;

    QSBWidget* m_background = nullptr;
    std::unique_ptr<ZRVeskEditor> m_editor;
    ZRStoryboard* m_storyboard = nullptr;
    ZRTimelineView* m_timelineView = nullptr;
    ZRSBPreviewFrame* m_previewFrame = nullptr;
    ZRSBBrowser* m_browser = nullptr;
    ZRSBTrimmer* m_trimmerLeft = nullptr;
    ZRSBTrimmer* m_trimmerRight = nullptr;
    ZRSBPSlider* m_positionSlider = nullptr;
    ZRImportView* m_importView = nullptr;
    ZRExportView* m_producePage = nullptr;
    ZRVeskTopBar* m_topBar = nullptr;
    ZRStatusLine* m_statusLine = nullptr;
    ZRPushButton* m_transport[ZRTransportButtons::ButtonCount] = {};
    ZRTransportButtons m_transportButtons;
    ZRPushButton* m_modeButtons[3] = {};
    QButtonGroup m_modeGroup;
    QGridLayout* m_mainLayout = nullptr;
    QGridLayout* m_editingLayout = nullptr; ///< trimmers, preview and slider, in m_mainLayout
    QSize m_pageNeed; ///< the least size of the capture and produce pages: the editing area's
    QMenu* m_optionsMenu = nullptr;
    QMenu* m_snapshotMenu = nullptr;
    QMenu* m_splitSizeMenu = nullptr;
    QHash<int, QPointer<QAction>> m_menuItems;

    QString m_projectName;
    QString m_startupProject;
    QString m_startupWarning;
    /// The names a load's notices told, by `ZRLoadFailedEvent::What`, until the notice shows.
    QMap<int, QStringList> m_loadMisses;
    bool m_titled = false;
    bool m_stretchBackground = true;
    bool m_abortRequested = false;
    bool m_objectStatusQueued = false;
    /// The status line is painted at once at most this often.
    static constexpr qint64 kStatusPaintMs = 50;
    QElapsedTimer m_sinceStatusPaint;
};
