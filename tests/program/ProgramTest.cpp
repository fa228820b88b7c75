// The whole program under a display server (the test runs under xvfb-run): each case starts
// copies of the program as child processes, in fresh state folders, and watches what they do.
// A child is this same program called with "--session <scenario>": it runs the program's own
// start-up (clipsteadMain) with a test timer that reports what the shown window holds.
#include "app/ZRProgram.h"
#include "app/ZRProjectArgument.h"
#include "app/ZRSBMainWindow.h"
#include "app/ZRSettingsFile.h"
#include "app/ZRSingleInstance.h"
#include "browser/ZRBrowserIconView.h"
#include "browser/ZRBrowserTitlesBrowser.h"
#include "browser/ZRBrowserTitlesView.h"
#include "browser/ZRIconViewItem.h"
#include "browser/ZRSBBrowser.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/widgets/ZRComboBox.h"
#include "common/config/QConfig.h"
#include "editor/ZRAppState.h"
#include "editor/ZRNotifier.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRObjectFactory.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"
#include "tests/program/CameraRecordScenario.h"
#include "tests/program/CameraScenario.h"
#include "tests/program/DragScenario.h"
#include "tests/program/RenderScenario.h"
#include "views/ZRTimelineTrack.h"
#include "views/ZRTimelineView.h"
#include "views/ZRTitleTrack.h"
#include "views/ZRWindowServices.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// --- The child: one run of the program -------------------------------------------------------

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Dialogs and boxes of the window, answered without a user: file dialogs with the name in
// CLIPSTEAD_TEST_SAVE_AS, the profile dialog accepted, the save prompt with `saveAnswer`; each
// question is told on the output.
class ScriptedServices : public ZRWindowServices {
public:
    SaveAnswer saveAnswer = SaveAnswer::Save;

    QString fileName(QWidget*, bool, const QString&, const QString&, const QString&) override {
        say(QStringLiteral("asked file"));
        return qEnvironmentVariable("CLIPSTEAD_TEST_SAVE_AS");
    }
    SaveAnswer askSaveChanges(QWidget*, const QString&, const QString& text) override {
        say(QStringLiteral("asked save ") + text);
        return saveAnswer;
    }
    bool confirmOverwrite(QWidget*, const QString&, const QString&) override {
        say(QStringLiteral("asked overwrite"));
        return true;
    }
    void warning(QWidget*, const QString& caption, const QString& text) override {
        say(QStringLiteral("warning ") + caption + QLatin1Char('|') + text);
    }
    void informAbort(QWidget*, const QString& caption, const QString& text) override {
        say(QStringLiteral("inform ") + caption + QLatin1Char('|') + text);
    }
    int runProfileDialog(ZRProfileDialog&) override { return 1; }
    void showAbout(QWidget*) override {}
};

class ScriptedNotifier : public ZRNotifier {
public:
    void critical(const QString& caption, const QString& text) override {
        say(QStringLiteral("error ") + caption + QLatin1Char('|') + text);
    }
};

IZRPos* framesPos(int frames) {
    IZRPos* pos = appState().timeline->factory()->createPos();
    pos->addFrames(frames);
    return pos;
}

// The clips of the project as "<count> <mark-in>-<mark-out> ...".
QString clipList(ZRVeskEditor& editor) {
    QString list = QString::number(editor.objectCount());
    for (int i = 0; i < editor.objectCount(); ++i) {
        IZRObject* clip = editor.objectAt(i);
        list += QLatin1Char(' ') + QString::fromLatin1(clip->markIn()->toText()) +
                QLatin1Char('-') + QString::fromLatin1(clip->markOut()->toText());
    }
    return list;
}

void report(ZRSBMainWindow& window) {
    say(QStringLiteral("caption ") + window.windowTitle());
    say(QStringLiteral("project ") + commandLineProject());
    say(QStringLiteral("folder ") + QDir::currentPath());
    say(QStringLiteral("locked ") +
        (QFile::exists(ZRSingleInstance().path()) ? QStringLiteral("yes") : QStringLiteral("no")));
    say(QStringLiteral("clips ") + clipList(*window.editor()));
    say(QStringLiteral("modified ") +
        (appState().modified ? QStringLiteral("yes") : QStringLiteral("no")));
}

// Tells "drag <from x> <from y> <timeline top> <first top> <first bottom> <track top> <track
// bottom> <to x>" in screen pixels: the centre of the last icon of `view`, the top of the timeline
// (above its ruler), the rows of its first track (TRANSITION, which takes no media or title) and of
// `track` as the time area shows them, and an x on the track `toX` pixels right of its left edge;
// then waits up to 30 s for `landed` (by default, an object on the track) and tells "<name> yes" or
// "<name> no".
void dropAndTell(const QString& name, ZRIconView* view, ZRTimelineView* timeline,
                 ZRTimelineTrack* track, int toX = 60, std::function<bool()> landed = nullptr) {
    if (!landed) landed = [track] { return track && track->firstObject(); };
    const ZRIconViewItem* item = view ? view->lastItem() : nullptr;
    if (item && track) {
        const QPoint from = view->viewport()->mapToGlobal(
            view->contentsToViewport(item->pixmapRect(false).center()));
        // The part of a track's row the time area shows.
        auto rowOf = [timeline](const ZRTimelineTrack* t) {
            const QRect r = t->contentRect()
                                .translated(0, -timeline->verticalValue())
                                .intersected(timeline->timeAreaRect());
            return QRect(timeline->mapToGlobal(r.topLeft()), r.size());
        };
        const QRect row = rowOf(track), first = rowOf(timeline->trackAt(0));
        say(QStringLiteral("drag %1 %2 %3 %4 %5 %6 %7 %8")
                .arg(from.x())
                .arg(from.y())
                .arg(timeline->mapToGlobal(QPoint()).y())
                .arg(first.top())
                .arg(first.bottom())
                .arg(row.top())
                .arg(row.bottom())
                .arg(row.left() + toX));
        for (int i = 0; i < 300 && !landed(); ++i)
            QTest::qWait(100);
    }
    say(name + (landed() ? QStringLiteral(" yes") : QStringLiteral(" no")));
}

// What the test timer does once the window is up, by scenario:
// "report": tells what the window shows and where the program runs, then closes the window
// (and does not save).
// "make": builds a project of three solid-colour clips, saves it, tells its clips and closes.
// "edit": tells, saves, trims the first clip, tells the clips, closes: the prompt comes.
// "render": edits a project and renders it in four profiles (RenderScenario.h), then closes.
// "drops": makes a clip, shows the timeline, adds the sound file CLIPSTEAD_TEST_MEDIA to the
// media page and tells where to drag it onto AUDIO2 (`dropAndTell`), waits up to 30 s for a sound
// on AUDIO2 and tells "audio2 yes" or "audio2 no"; then saves a title on the titles page, shows the
// titles browser, tells where to drag the title onto TITLES, waits for it as long and tells
// "titles yes" or "titles no"; then adds the movie "A.avi" beside the sound to the media page,
// tells where to drag it onto VIDEO 12 pixels right of the time area's left edge (where the view
// scrolls by itself), and tells "video yes" or "video no" when it did or did not go before the
// clip there; then closes without saving.
// "camera": plays a project's marked range to the simulated camcorder and captures it back
// (CameraScenario.h), then closes without saving. "camera-records" and "camera-ntsc": the
// records of CameraRecordScenario.h, likewise.
// "moves": builds a project of the media in the folder CLIPSTEAD_TEST_MEDIA and answers the
// parent's commands while it drags (DragScenario.h), then closes without saving.
// "combos": opens the list of every drop-down box of the window that holds entries and tells
// "combo <name> <list width> <box width>", then closes.
void act(const QByteArray& scenario, ZRSBMainWindow& window) {
    ZRVeskEditor& editor = *window.editor();
    report(window);
    if (scenario == "drops") {
        // The window manager places the window in its own time: the points told must hold.
        (void)QTest::qWaitForWindowExposed(&window, 30000);
        QPoint placed;
        for (int i = 0; i < 100 && placed != window.mapToGlobal(QPoint()); ++i) {
            placed = window.mapToGlobal(QPoint());
            QTest::qWait(200);
        }
        // A sound goes beside the movie: the project holds a clip of 10 seconds.
        IZRObject* clip = appState().timeline->factory()->createObject(
            "Solid Color", "RGB(40,80,120)", nullptr, nullptr);
        appState().timeline->setObjectMarkOut(clip, framesPos(300));
        editor.insertClip(clip, 0);
        window.slotViewModeChanged(1);
        ZRTimelineView* timeline = window.timelineView();
        ZRBrowserIconView* media = window.browser()->clipView();
        media->addClip(qEnvironmentVariable("CLIPSTEAD_TEST_MEDIA"), false, false);
        QTest::qWait(500);
        ZRTimelineTrack* audio2 = timeline->trackAt(4);
        dropAndTell(QStringLiteral("audio2"), media, timeline, audio2);

        ZRTitleTrack* titles = nullptr;
        for (int i = 0; i < timeline->trackCount() && !titles; ++i)
            titles = dynamic_cast<ZRTitleTrack*>(timeline->trackAt(i));
        window.browser()->selectTab(ZRSBBrowser::TitlesTab);
        ZRBrowserTitlesView* page = window.browser()->titlesPage();
        if (page) page->confirmClicked();
        QTest::qWait(500);
        dropAndTell(QStringLiteral("titles"), page ? page->titlesBrowser() : nullptr, timeline,
                    titles);

        window.browser()->selectTab(ZRSBBrowser::MediaTab);
        media->addClip(QFileInfo(qEnvironmentVariable("CLIPSTEAD_TEST_MEDIA"))
                           .dir()
                           .filePath(QStringLiteral("A.avi")),
                       false, false);
        QTest::qWait(500);
        dropAndTell(QStringLiteral("video"), media, timeline, timeline->trackAt(1), 12,
                    [&editor, clip] { return editor.indexOf(clip) == 1; });
    }
    if (scenario == "combos") {
        for (ZRComboBox* box : window.findChildren<ZRComboBox*>()) {
            if (box->count() == 0) continue;
            box->window()->activateWindow();
            box->showPopup();
            QWidget* list = box->view()->window();
            // The list is shown through the window manager: wait until it is up.
            for (int i = 0; i < 100 && !list->isVisible(); ++i)
                QTest::qWait(20);
            QTest::qWait(50);
            say(QStringLiteral("combo %1 %2 %3")
                    .arg(box->objectName())
                    .arg(list->isVisible() ? list->width() : 0)
                    .arg(box->width()));
            box->hidePopup();
        }
    }
    if (scenario == "make") {
        for (int frames : {30, 45, 60}) {
            IZRObject* clip = appState().timeline->factory()->createObject(
                "Solid Color", "RGB(40,80,120)", nullptr, nullptr);
            appState().timeline->setObjectMarkOut(clip, framesPos(frames));
            editor.insertClip(clip, editor.objectCount());
        }
        say(QStringLiteral("saved ") +
            (window.slotSaveProject() ? QStringLiteral("yes") : QStringLiteral("no")));
    } else if (scenario == "edit") {
        say(QStringLiteral("saved ") +
            (window.slotSaveProject() ? QStringLiteral("yes") : QStringLiteral("no")));
        editor.setClipMarkOut(editor.objectAt(0), framesPos(20));
    } else if (scenario == "render") {
        renderscenario::run(window);
    } else if (scenario == "moves") {
        dragscenario::run(window);
    } else if (scenario == "camera") {
        camerascenario::run(window);
    } else if (scenario == "camera-records") {
        camerascenario::runRecords(window);
    } else if (scenario == "camera-ntsc") {
        camerascenario::runNtsc(window);
    }
    say(QStringLiteral("after ") + clipList(editor));
    // The shut-down gives the lock up before it tears the window down.
    QObject::connect(&window, &QObject::destroyed, [] {
        say(QStringLiteral("locked at teardown ") + (QFile::exists(ZRSingleInstance().path())
                                                         ? QStringLiteral("yes")
                                                         : QStringLiteral("no")));
    });
    window.close();
}

// "hold": tells that it runs and keeps running until it is killed.
// "depth8": runs on a display of 8 bits per pixel.
// "noengine": the engine cannot be made.
int runSession(const QByteArray& scenario, int argc, char** argv) {
    ScriptedServices services;
    // A project only looked at is left as it is (an opened project counts as changed).
    if (scenario == "report" || scenario == "drops" || scenario == "moves" ||
        scenario.startsWith("camera"))
        services.saveAnswer = ZRWindowServices::SaveAnswer::DontSave;
    ZRWindowServices::install(&services);
    ScriptedNotifier notifier;
    ZRNotifier::install(&notifier);
    ZRStartupHooks hooks;
    hooks.critical = [](const QString& title, const QString& text) {
        say(QStringLiteral("critical ") + title + QLatin1Char('|') + text);
    };
    if (scenario == "depth8") hooks.colourDepth = [] { return 8; };
    // "noskins": the skins are looked for in a folder without any.
    if (scenario == "noskins") setSkinBaseFolder(QDir::currentPath());
    if (scenario == "noengine")
        hooks.createTimeline = [](IZRCallbacks*) -> IZRTimeline* { return nullptr; };
    hooks.started = [scenario](QWidget* shown) {
        auto* window = qobject_cast<ZRSBMainWindow*>(shown);
        if (scenario == "hold" || !window) {
            say(QStringLiteral("running"));
            return;
        }
        QTimer::singleShot(0, window, [scenario, window] { act(scenario, *window); });
    };
    const int status = clipsteadMain(argc, argv, hooks);
    ZRWindowServices::install(nullptr);
    ZRNotifier::install(nullptr);
    return status;
}

// --- The parent: starting children ---------------------------------------------------------

QString programFolder() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

struct Outcome {
    int exitCode = -1;
    bool crashed = false;
    QStringList lines;
    QString errors;
};

// A fresh set of user folders (settings, cache, runtime) for the copies a test starts.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (const char* sub : {"config", "cache", "runtime", "elsewhere"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(sub)));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(runtime));
        if (!saveAs.isEmpty()) env.insert(QStringLiteral("CLIPSTEAD_TEST_SAVE_AS"), saveAs);
        if (!media.isEmpty()) env.insert(QStringLiteral("CLIPSTEAD_TEST_MEDIA"), media);
        if (!argumentHex.isEmpty())
            env.insert(QStringLiteral("CLIPSTEAD_TEST_ARGUMENT_HEX"), argumentHex);
        if (simulatedDevices) env.insert(QStringLiteral("CLIPSTEAD_SIMULATED_DEVICES"), "1");
        if (!simulatedTape.isEmpty())
            env.insert(QStringLiteral("CLIPSTEAD_SIMULATED_TAPE"), simulatedTape);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.contains(QStringLiteral("DISPLAY"))
                                                          ? QStringLiteral("xcb")
                                                          : QStringLiteral("offscreen"));
        return env;
    }

    QString lockPath() const {
        return home.filePath(QStringLiteral("runtime/VESK_STARTUP_INDICATOR.lock"));
    }

    // Starts a child in `folder` (the "elsewhere" folder when empty): a session of this program,
    // or the program itself when `scenario` is null.
    void start(QProcess& process, const char* scenario, const QStringList& arguments,
               const QString& folder = QString()) const {
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(folder.isEmpty() ? home.filePath(QStringLiteral("elsewhere"))
                                                     : folder);
        if (scenario) {
            process.setProgram(QCoreApplication::applicationFilePath());
            process.setArguments(
                QStringList{QStringLiteral("--session"), QString::fromLatin1(scenario)} +
                arguments);
        } else {
            process.setProgram(programFolder() + QStringLiteral("/clipstead"));
            process.setArguments(arguments);
        }
        process.start();
    }

    // Waits for the child to end (a generous limit that only stops a hung child).
    static Outcome finish(QProcess& process, int limitMs = 120000) {
        Outcome outcome;
        if (!process.waitForFinished(limitMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        outcome.crashed = process.exitStatus() != QProcess::NormalExit;
        outcome.exitCode = process.exitCode();
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        outcome.lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QByteArray errors = process.readAllStandardError();
        outcome.errors = QString::fromLocal8Bit(errors);
        if (!errors.isEmpty()) std::fprintf(stderr, "%s", errors.constData());
        return outcome;
    }

    Outcome run(const char* scenario, const QStringList& arguments,
                const QString& folder = QString()) const {
        QProcess process;
        start(process, scenario, arguments, folder);
        return finish(process);
    }

    // Starts the window manager on the test's display and waits until it manages the screen.
    void startWindowManager(QProcess& manager) const {
        manager.setProcessEnvironment(environment());
        manager.setProgram(QStringLiteral("openbox"));
        manager.setArguments({QStringLiteral("--sm-disable")});
        manager.start();
        ASSERT_TRUE(manager.waitForStarted()) << "openbox is missing (scripts/setup installs it)";
        // openbox says nothing when it is ready: give it the moment it takes to take the screen.
        QTest::qWait(1000);
        ASSERT_EQ(manager.state(), QProcess::Running);
    }

    // Waits until the child prints a line starting with `prefix` and gives it; false when the
    // child ended first.
    static bool waitForPrefix(QProcess& process, const QString& prefix, QString* line) {
        while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
            if (!process.canReadLine() && !process.waitForReadyRead(120000)) return false;
            while (process.canReadLine()) {
                const QString read = QString::fromLocal8Bit(process.readLine()).trimmed();
                if (read.startsWith(prefix)) {
                    *line = read;
                    return true;
                }
            }
        }
        return false;
    }

    // Two seconds of 48 kHz 16-bit stereo silence with a tone, as a WAV file.
    static void writeWav(const QString& path) {
        const int rate = 48000, frames = rate * 2;
        QByteArray data(frames * 4, '\0');
        for (int i = 0; i < frames; ++i) {
            const qint16 v = qint16((i / 50) % 2 ? 8000 : -8000);
            for (int c = 0; c < 2; ++c)
                std::memcpy(data.data() + i * 4 + c * 2, &v, 2);
        }
        auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
        QByteArray wav = "RIFF" + u32(36 + quint32(data.size())) + "WAVEfmt " + u32(16) + u16(1) +
                         u16(2) + u32(rate) + u32(rate * 4) + u16(4) + u16(16) + "data" +
                         u32(quint32(data.size())) + data;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(wav);
    }

    // Waits until the child prints `line`; false when it ended first.
    static bool waitForLine(QProcess& process, const QString& line) {
        QByteArray seen;
        while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
            if (!process.canReadLine() && !process.waitForReadyRead(120000)) return false;
            while (process.canReadLine()) {
                if (QString::fromLocal8Bit(process.readLine()).trimmed() == line) return true;
            }
        }
        return false;
    }

    QTemporaryDir home;
    /// The children's runtime folder, in `home`.
    QString runtime = QStringLiteral("runtime");
    /// What the children's file dialogs answer.
    QString saveAs;
    /// The bytes of one more argument for the children, in hex.
    QString argumentHex;
    /// The media file a child adds.
    QString media;
    /// The children list the simulated devices (a camcorder, capture cards, a CD writer).
    bool simulatedDevices = false;
    /// The simulated camcorder's tape (CLIPSTEAD_SIMULATED_TAPE); empty: the default one.
    QString simulatedTape;
};

QString valueOf(const Outcome& outcome, const QString& key) {
    for (const QString& line : outcome.lines)
        if (line.startsWith(key + QLatin1Char(' '))) return line.mid(key.size() + 1);
    return QStringLiteral("<none>");
}

} // namespace

TEST_F(ProgramRun, EditsARelativeProjectFromAnotherFolderAndSavesOnQuit) {
    const QString films = home.filePath(QStringLiteral("films"));
    ASSERT_TRUE(QDir().mkpath(films));
    const QString project = films + QStringLiteral("/holiday.zrs");

    // A first start makes the project: three clips, saved through the file dialog.
    saveAs = project;
    const Outcome made = run("make", {});
    EXPECT_FALSE(made.crashed);
    EXPECT_EQ(made.exitCode, 0);
    EXPECT_EQ(valueOf(made, QStringLiteral("saved")), QStringLiteral("yes"));
    const QString madeClips = valueOf(made, QStringLiteral("after"));
    EXPECT_TRUE(madeClips.startsWith(QStringLiteral("3 "))) << madeClips.toStdString();
    EXPECT_FALSE(made.lines.join('\n').contains(QStringLiteral("asked save")));
    ASSERT_TRUE(QFile::exists(project));

    // The first start left the settings every later start reads.
    {
        const std::unique_ptr<QConfig> settings(settingsfile::open(
            home.filePath(QStringLiteral("config/clipstead/")) + settingsfile::kFileName));
        ASSERT_NE(settings, nullptr);
        settings->setGroup(QLatin1String(settingsfile::kGeneral));
        for (const char* key : {settingsfile::kMediaFolder, settingsfile::kSnapshotFolder,
                                settingsfile::kBackgroundImage})
            EXPECT_TRUE(settings->hasKey(QLatin1String(key))) << key;
    }

    // Started elsewhere with the project named relative to there: it opens, is saved, trimmed,
    // and the window's close asks about the trim; the answer Save writes it.
    saveAs.clear();
    const Outcome edited = run("edit", {QStringLiteral("../films/holiday.zrs")});
    EXPECT_FALSE(edited.crashed);
    EXPECT_EQ(edited.exitCode, 0);
    EXPECT_EQ(valueOf(edited, QStringLiteral("project")), project);
    EXPECT_TRUE(valueOf(edited, QStringLiteral("caption")).contains(QStringLiteral("holiday")));
    EXPECT_EQ(valueOf(edited, QStringLiteral("clips")), madeClips);
    EXPECT_EQ(valueOf(edited, QStringLiteral("saved")), QStringLiteral("yes"));
    // Started elsewhere, the program works in its own folder.
    EXPECT_EQ(valueOf(edited, QStringLiteral("folder")), programFolder());
    EXPECT_EQ(valueOf(edited, QStringLiteral("locked")), QStringLiteral("yes"));
    const QString trimmed = valueOf(edited, QStringLiteral("after"));
    EXPECT_NE(trimmed, madeClips);
    EXPECT_EQ(edited.lines.filter(QStringLiteral("asked save")).size(), 1)
        << edited.lines.join('\n').toStdString();
    EXPECT_TRUE(edited.lines.filter(QStringLiteral("asked file")).isEmpty());
    EXPECT_FALSE(QFile::exists(lockPath()));

    // The project reloads as it was when the program ended.
    const Outcome reloaded = run("report", {project});
    EXPECT_EQ(reloaded.exitCode, 0);
    EXPECT_EQ(valueOf(reloaded, QStringLiteral("clips")), trimmed);
    EXPECT_TRUE(reloaded.lines.filter(QStringLiteral("asked file")).isEmpty());
    EXPECT_FALSE(QFile::exists(lockPath()));
}

// An edited project whose costly frames the background renderer stored renders through the
// produce page in four profiles, one after another, the export composing on four threads that
// read the stored frames at once.
TEST_F(ProgramRun, RendersAnEditedProjectFromStoredFramesInFourProfiles) {
    const QString folder = home.filePath(QStringLiteral("render"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(renderscenario::makeMedia(folder));
    ASSERT_TRUE(renderscenario::writeSettings(home.filePath(QStringLiteral("config/clipstead/")) +
                                              settingsfile::kFileName));
    saveAs = folder + QStringLiteral("/edited.zrs");
    QProcess process;
    start(process, "render", {});
    const Outcome outcome = finish(process, 480000);
    EXPECT_FALSE(outcome.crashed) << outcome.lines.join('\n').toStdString();
    EXPECT_EQ(outcome.exitCode, 0);
    renderscenario::checkRenders(outcome.lines, folder);
}

// A range marked on the camera tab, played to the simulated camcorder while it records and
// captured back from its tape, holds every frame from the in point to the out point, pictures
// and sound, as a render of the same marks does.
TEST_F(ProgramRun, ARangePlayedToTheCamcorderCapturesBackAsItsRender) {
    const QString folder = home.filePath(QStringLiteral("camera"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(renderscenario::makeMedia(folder));
    ASSERT_TRUE(camerascenario::writeSettings(
        home.filePath(QStringLiteral("config/clipstead/")) + settingsfile::kFileName, folder));
    saveAs = folder + QStringLiteral("/camera.zrs");
    simulatedDevices = true;
    QProcess process;
    start(process, "camera", {});
    const Outcome outcome = finish(process, 240000);
    EXPECT_FALSE(outcome.crashed) << outcome.lines.join('\n').toStdString();
    EXPECT_EQ(outcome.exitCode, 0);
    camerascenario::checkRoundTrip(outcome.lines, folder);
}

// On the camera tab: Record with no file chosen records the camcorder's own input and says so,
// "Timeline" stops it; PRODUCE shown again with the EDIT page's knob moved keeps "Timeline" and
// starts there; a record that runs out of tape names the frames the tape holds, which the tape
// taken back on the capture page holds, pictures and sound, as a render of them does.
TEST_F(ProgramRun, CameraTabRecordsSayWhatTheTapeHolds) {
    const QString folder = home.filePath(QStringLiteral("records"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(renderscenario::makeMedia(folder));
    ASSERT_TRUE(camerascenario::writeSettings(
        home.filePath(QStringLiteral("config/clipstead/")) + settingsfile::kFileName, folder));
    saveAs = folder + QStringLiteral("/records.zrs");
    simulatedDevices = true;
    QProcess process;
    start(process, "camera-records", {});
    const Outcome outcome = finish(process, 240000);
    EXPECT_FALSE(outcome.crashed) << outcome.lines.join('\n').toStdString();
    EXPECT_EQ(outcome.exitCode, 0);
    camerascenario::checkRecords(outcome.lines, folder);
}

// Over a minute of an NTSC project recorded to an NTSC tape: the tape holds every frame and every
// sample of the sound as the DV-AVI NTSC render holds them.
TEST_F(ProgramRun, AnNtscTapeHoldsTheRenderSampleForSample) {
    const QString folder = home.filePath(QStringLiteral("ntsc"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(camerascenario::makeNtscMedia(folder));
    ASSERT_TRUE(camerascenario::writeNtscSettings(
        home.filePath(QStringLiteral("config/clipstead/")) + settingsfile::kFileName, folder));
    saveAs = folder + QStringLiteral("/ntsc.zrs");
    simulatedDevices = true;
    simulatedTape = QLatin1String(camerascenario::kNtscTape);
    QProcess process;
    start(process, "camera-ntsc", {});
    const Outcome outcome = finish(process, 300000);
    EXPECT_FALSE(outcome.crashed) << outcome.lines.join('\n').toStdString();
    EXPECT_EQ(outcome.exitCode, 0);
    camerascenario::checkNtsc(outcome.lines, folder);
}

// Under a window manager, as a user runs the program: each drop-down list opens at least as wide
// as its box.
TEST_F(ProgramRun, DropDownListsOpenAsWideAsTheirBoxes) {
    QProcess manager;
    startWindowManager(manager);
    const Outcome outcome = run("combos", {});
    manager.kill();
    manager.waitForFinished();
    EXPECT_EQ(outcome.exitCode, 0);
    const QStringList combos = outcome.lines.filter(QRegularExpression(QStringLiteral("^combo ")));
    EXPECT_GE(combos.size(), 4) << outcome.lines.join('\n').toStdString();
    for (const QString& line : combos) {
        // "combo <name, which may hold spaces> <list width> <box width>"
        const QStringList f = line.split(QLatin1Char(' '));
        EXPECT_GE(f.value(f.size() - 2).toInt(), f.last().toInt()) << line.toStdString();
    }
}

// A hand's drag from the media page or the titles browser down onto a track, under a window
// manager, the window at its first-start size: a straight line in a few coarse moves 80 ms apart,
// then 0.3 s still and the release. The pointer crosses the ruler and enters the timeline over a
// track that is not the target, and the target sees one move before the drop: each lands at the
// first try. A movie released on VIDEO in the strip at the time area's left edge, where the view
// starts scrolling with that single move, goes before the clip there.
TEST_F(ProgramRun, ASoundAndATitleDraggedInByHandOverTheRulerLandOnTheirTracks) {
    // The sound, and a movie beside it for the drop at the left edge of VIDEO.
    const QString folder = home.filePath(QStringLiteral("drops"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(dragscenario::makeMedia(folder));
    const QString sound = folder + QStringLiteral("/music.wav");
    writeWav(sound);
    media = sound;
    QProcess manager;
    startWindowManager(manager);
    QProcess program;
    start(program, "drops", {});
    for (const QString& name :
         {QStringLiteral("audio2"), QStringLiteral("titles"), QStringLiteral("video")}) {
        QString told;
        ASSERT_TRUE(waitForPrefix(program, QStringLiteral("drag "), &told)) << name.toStdString();
        const QStringList p = told.split(QLatin1Char(' '));
        ASSERT_EQ(p.size(), 9) << told.toStdString();
        const QPoint icon(p[1].toInt(), p[2].toInt());
        const int timelineTop = p[3].toInt();
        const int firstTop = p[4].toInt(), firstBottom = p[5].toInt();
        const int trackTop = p[6].toInt(), trackBottom = p[7].toInt();
        // As few moves as a hand makes from a point of the icon to a point on the track, the way
        // that failed: the first move onto the timeline passes over its ruler and stops on the
        // first track (which refuses the drag), and only the last one stops on the target track.
        QPoint from;
        QList<QPoint> moves;
        for (int count = 6; count <= 16 && moves.isEmpty(); ++count) {
            for (int grab = -10; grab <= 10 && moves.isEmpty(); ++grab) {
                for (int y = trackTop + 1; y < trackBottom && moves.isEmpty(); ++y) {
                    const QPoint start = icon + QPoint(0, grab), to(p[8].toInt(), y);
                    QList<QPoint> line;
                    int onTrack = 0, firstOnTimeline = -1;
                    for (int i = 1; i <= count; ++i) {
                        const QPoint at = start + (to - start) * i / count;
                        line << at;
                        onTrack += at.y() >= trackTop && at.y() <= trackBottom;
                        if (firstOnTimeline < 0 && at.y() >= timelineTop) firstOnTimeline = at.y();
                    }
                    if (onTrack == 1 && firstOnTimeline >= firstTop &&
                        firstOnTimeline <= firstBottom) {
                        from = start;
                        moves = line;
                    }
                }
            }
        }
        ASSERT_FALSE(moves.isEmpty()) << told.toStdString();
        QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()),
                          QString::number(from.y()),   QStringLiteral("sleep"),
                          QStringLiteral("0.3"),       QStringLiteral("mousedown"),
                          QStringLiteral("1")};
        for (const QPoint& at : moves)
            steps << QStringLiteral("mousemove") << QString::number(at.x())
                  << QString::number(at.y()) << QStringLiteral("sleep") << QStringLiteral("0.08");
        steps << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup")
              << QStringLiteral("1");
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment());
        xdotool.start(QStringLiteral("xdotool"), steps);
        EXPECT_TRUE(xdotool.waitForFinished(60000))
            << "xdotool is missing (scripts/setup installs it)";
        QString landed;
        ASSERT_TRUE(waitForPrefix(program, name + QLatin1Char(' '), &landed));
        QStringList path;
        for (const QPoint& at : moves)
            path << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
        EXPECT_EQ(landed.toStdString(), (name + QStringLiteral(" yes")).toStdString())
            << told.toStdString() << " moves " << path.join(' ').toStdString();
    }
    const Outcome outcome = finish(program);
    manager.kill();
    manager.waitForFinished();
    EXPECT_FALSE(outcome.crashed);
}

// Objects moved and copied along and between the tracks by hand, with and without Ctrl and
// Shift, under a window manager: after each drag the saved project holds the object pressed at
// its new place (and its copy beside the original with Ctrl), and nothing else changed.
TEST_F(ProgramRun, ObjectsDraggedByHandMoveAndWithCtrlAreCopied) {
    const QString folder = home.filePath(QStringLiteral("moves"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(dragscenario::makeMedia(folder));
    ASSERT_TRUE(renderscenario::writeSettings(home.filePath(QStringLiteral("config/clipstead/")) +
                                              settingsfile::kFileName));
    media = folder;
    saveAs = folder + QStringLiteral("/moved.zrs");
    QProcess manager;
    startWindowManager(manager);
    QProcess program;
    start(program, "moves", {});
    dragscenario::dragAndCheck(program, environment(), saveAs);
    program.closeWriteChannel();
    const Outcome outcome = finish(program);
    manager.kill();
    manager.waitForFinished();
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, 0);
}

// A project named that is not there opens none: the user is told which and why, once, and the
// program goes on with a new project.
TEST_F(ProgramRun, ArgumentsThatAreNoProjectOpenNone) {
    const Outcome outcome =
        run("report", {QStringLiteral("missing.zrs"), QStringLiteral("LOCALEID=de")});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(valueOf(outcome, QStringLiteral("project")), QString());
    EXPECT_EQ(valueOf(outcome, QStringLiteral("warning")),
              QStringLiteral("Open Project|The project could not be opened: there is no such "
                             "file."))
        << outcome.lines.join('\n').toStdString();
    EXPECT_EQ(outcome.lines.filter(QStringLiteral("missing.zrs")).size(), 1)
        << outcome.lines.join('\n').toStdString();
    EXPECT_EQ(valueOf(outcome, QStringLiteral("caption")),
              QStringLiteral("Clipstead 5 - [Untitled]"));
    EXPECT_FALSE(QFile::exists(lockPath()));
}

// A saved project with one line more after its sound line, named on the command line: the
// temporary folder's address (which crashed the program), the title renderer's lock (which hung
// it at the next frame) and a track's level past its knob are each refused with the file and the
// line; the program goes on with a new project and ends as asked, and the file stays as it was.
TEST_F(ProgramRun, AProjectThatSetsWhatNoProjectHoldsIsRefusedAndTheProgramGoesOn) {
    const QString project = home.filePath(QStringLiteral("made.zrs"));
    saveAs = project;
    ASSERT_EQ(valueOf(run("make", {}), QStringLiteral("saved")), QStringLiteral("yes"));
    saveAs.clear();
    QFile made(project);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray whole = made.readAll();
    const qsizetype sound = whole.indexOf('\n', whole.indexOf("\"Audio Settings\"")) + 1;
    ASSERT_GT(sound, 0);
    const int line = int(whole.left(sound).count('\n')) + 1;
    const struct {
        const char* setting;
        const char* refused;
    } cases[] = {
        {"\"Temporary Directory\", -1",
         "the setting \"Temporary Directory\" does not take -1: the program's temporary folder "
         "is the program's own"},
        {"\"Lock Text Renderer\", 1",
         "the setting \"Lock Text Renderer\" does not take 1: only the program holds the title "
         "renderer, for its own work"},
        {"\"Track Audio Level\", 1, 1000000.0",
         "the setting \"Track Audio Level\" does not take 1, 1.0e+06: a track's level is -1 to "
         "1, as its knob sets it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const QString file = home.filePath(QStringLiteral("changed.zrs"));
        const QByteArray bytes =
            whole.left(sound) + "zrSetSetting( " + c.setting + " );\r\n" + whole.mid(sound);
        QFile changed(file);
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        changed.write(bytes);
        changed.close();
        const Outcome outcome = run("report", {file});
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_TRUE(outcome.lines.contains(QDir::toNativeSeparators(file) +
                                           QStringLiteral(", line %1: ").arg(line) +
                                           QString::fromUtf8(c.refused)))
            << outcome.lines.join('\n').toStdString();
        EXPECT_EQ(valueOf(outcome, QStringLiteral("caption")),
                  QStringLiteral("Clipstead 5 - [Untitled]"));
        EXPECT_EQ(valueOf(outcome, QStringLiteral("clips")), QStringLiteral("0"));
        ASSERT_TRUE(changed.open(QIODevice::ReadOnly));
        EXPECT_EQ(changed.readAll(), bytes);
    }
}

TEST_F(ProgramRun, RefusesDisplaysBelowSixteenBitsAndReleasesTheLock) {
    const Outcome outcome = run("depth8", {});
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(valueOf(outcome, QStringLiteral("critical")),
              QStringLiteral("Clipstead 5|You must set your monitor display properties to a "
                             "minimum of 16 bit color"));
    EXPECT_FALSE(QFile::exists(lockPath()));
}

TEST_F(ProgramRun, EndsWithAMessageWhenTheEngineCannotBeMade) {
    const Outcome outcome = run("noengine", {});
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(valueOf(outcome, QStringLiteral("critical")),
              QStringLiteral("Clipstead 5|The editing engine could not be started."));
    EXPECT_FALSE(QFile::exists(lockPath()));
}

TEST_F(ProgramRun, OneCopyAtATimeAndAKilledCopyBlocksNoOne) {
    QProcess first;
    start(first, "hold", {});
    ASSERT_TRUE(waitForLine(first, QStringLiteral("running")));
    ASSERT_TRUE(QFile::exists(lockPath()));

    // A second copy leaves at once, with success, and says why in a box as well as on the
    // terminal; so does one started with another runtime folder (XDG_RUNTIME_DIR unset, say) on
    // the same settings, whose start-up would otherwise repair the files the first one writes.
    const QStringList refused{QStringLiteral("critical Clipstead 5|Clipstead is already running. "
                                             "Only one copy of the program runs at a time.")};
    const Outcome second = run("report", {});
    EXPECT_FALSE(second.crashed);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.lines, refused) << second.lines.join('\n').toStdString();
    EXPECT_TRUE(second.errors.contains(QStringLiteral("already running")))
        << second.errors.toStdString();
    runtime = QStringLiteral("other-runtime");
    ASSERT_TRUE(QDir(home.path()).mkpath(runtime));
    QFile::setPermissions(home.filePath(runtime),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const Outcome otherRuntime = run("report", {});
    EXPECT_EQ(otherRuntime.exitCode, 0);
    EXPECT_EQ(otherRuntime.lines, refused) << otherRuntime.lines.join('\n').toStdString();
    runtime = QStringLiteral("runtime");
    EXPECT_TRUE(QFile::exists(lockPath()));

    first.kill();
    ASSERT_TRUE(first.waitForFinished(120000));
    const Outcome after = run("report", {});
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(valueOf(after, QStringLiteral("caption")),
              QStringLiteral("Clipstead 5 - [Untitled]"));
    EXPECT_EQ(valueOf(after, QStringLiteral("locked at teardown")), QStringLiteral("no"));
    EXPECT_FALSE(QFile::exists(lockPath()));

    // A lock that names no owner (a copy killed while writing it, a full disk) blocks no one.
    {
        QFile empty(lockPath());
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    const Outcome overEmpty = run("report", {});
    EXPECT_EQ(overEmpty.exitCode, 0);
    EXPECT_EQ(valueOf(overEmpty, QStringLiteral("caption")),
              QStringLiteral("Clipstead 5 - [Untitled]"));
    EXPECT_FALSE(QFile::exists(lockPath()));
}

// A program killed while it runs keeps what it changed in its settings a few seconds before:
// the first start's folders here, as much as browser entries, titles or profiles.
TEST_F(ProgramRun, AKilledProgramKeepsItsSettingsChanges) {
    const QString settings = home.filePath(QStringLiteral("config/clipstead/clipstead.ini"));
    QProcess running;
    start(running, "hold", {});
    ASSERT_TRUE(waitForLine(running, QStringLiteral("running")));
    QByteArray text;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QFile file(settings);
        if (file.open(QIODevice::ReadOnly)) text = file.readAll();
        if (text.contains("MediaFolder=")) break;
        QThread::msleep(100);
    }
    running.kill();
    ASSERT_TRUE(running.waitForFinished(120000));
    EXPECT_TRUE(text.startsWith("# Config File\n")) << text.constData();
    EXPECT_TRUE(text.contains("MediaFolder=")) << text.constData();
    EXPECT_TRUE(text.contains("BackgroundImage=")) << text.constData();
}

// The image of a Video CD burn that a killed program left in the cache goes at the next start;
// a second copy, refused, touches nothing.
TEST_F(ProgramRun, AKilledBurnsImageGoesAtTheNextStart) {
    const QString folder = home.filePath(QStringLiteral("cache/clipstead/temp/vcd"));
    const QString image = folder + QStringLiteral("/vcdImage.bin");
    const auto leave = [&] {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("part of an image");
    };
    QProcess first;
    start(first, "hold", {});
    ASSERT_TRUE(waitForLine(first, QStringLiteral("running")));
    leave();
    EXPECT_EQ(run("report", {}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(image));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(120000));

    EXPECT_EQ(run("report", {}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(ProgramRun, EndsWithAMessageWithoutAnySkins) {
    const Outcome outcome = run("noskins", {});
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(valueOf(outcome, QStringLiteral("critical"))
                    .startsWith(QStringLiteral("Clipstead 5|The program's skins could not be "
                                               "loaded from:")))
        << outcome.lines.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(lockPath()));
}

// A project whose file name holds bytes that are no text in the locale's encoding cannot be
// opened by any name the program can form: the user is told which one.
TEST_F(ProgramRun, AProjectNameThatIsNoTextIsReported) {
    const QByteArray name = QFile::encodeName(home.path()) + "/caf\xe9.zrs";
    {
        std::FILE* file = std::fopen(name.constData(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("// empty project\n", file);
        std::fclose(file);
    }
    // QProcess takes the arguments as text: the child adds the bytes to its own arguments.
    argumentHex = QString::fromLatin1(name.toHex());
    const Outcome outcome = run("report", {});
    EXPECT_EQ(outcome.exitCode, 0);
    const QString warning = valueOf(outcome, QStringLiteral("warning"));
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Open Project|The project could not be opened")))
        << outcome.lines.join('\n').toStdString();
    EXPECT_TRUE(outcome.lines.join('\n').contains(QStringLiteral("caf")));
    // Said once and plainly: no attempt to load it that reports a missing file.
    EXPECT_FALSE(outcome.lines.join('\n').contains(QStringLiteral("File not found")))
        << outcome.lines.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(lockPath()));
    // The temporary folder's removal cannot name the file either.
    std::remove(name.constData());
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--session") == 0) {
        // The program sees its own name and the arguments after the scenario.
        std::vector<char*> arguments{argv[0]};
        arguments.insert(arguments.end(), argv + 3, argv + argc);
        // An argument given as the hex of its bytes, for bytes that are no text.
        static QByteArray extra =
            QByteArray::fromHex(qgetenv("CLIPSTEAD_TEST_ARGUMENT_HEX")) + QByteArray(1, '\0');
        if (extra.size() > 1) arguments.push_back(extra.data());
        arguments.push_back(nullptr);
        int count = int(arguments.size()) - 1;
        return runSession(QByteArray(argv[2]), count, arguments.data());
    }
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
