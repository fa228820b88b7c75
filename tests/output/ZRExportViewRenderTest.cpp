// Render to file through the produce page, on the real engine and export modules.
#include "tests/output/RenderFixture.h"

#include "classes/widgets/ZRTabBar.h"
#include "engine/api/IZRPos.h"
#include "engine/export/ZRExportComposers.h"
#include "output/ZRModuleSettings.h"
#include "tests/plugins/export/FFprobe.h"
#include "tests/support/FullDisk.h"
#include "views/ZRSBPreview.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rendertest;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Files of the folder, hidden ones (".part") included.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

struct Triple {
    int rate = 0, bits = 0, channels = 0;
    bool operator==(const Triple&) const = default;
};

Triple audioSettings(IZRTimeline* timeline, const char* key = "Audio Settings") {
    Triple t;
    timeline->settings()->getIntTripleSetting(key, &t.rate, &t.bits, &t.channels);
    return t;
}

} // namespace

// Every format renders the marked range into a file the profile describes, shown in "Produced",
// the sound mixed in the profile's format during the render while the project keeps its own.
TEST_F(RenderTest, ProfilesRenderTheMarkedRange) {
    struct Case {
        int profile;
        const char* file;
        const char* probed; ///< the file ffprobe reads ("" = the file itself)
        const char* codec;
        int width, height, sampleRate, channels;
        double fps;
        double markIn, markOut; ///< slider fractions
    };
    const Case cases[] = {
        {0, "avi.avi", "", "", 320, 200, 22050, 2, 30.0, 0.0, 0.0},
        {1, "dv.ovl", "dv01.avi", "dvvideo", 720, 576, 48000, 2, 25.0, 0.0, 0.0},
        {3, "vcd.mpg", "", "mpeg1video", 352, 288, 44100, 2, 25.0, 0.25, 0.25},
        {5, "svcd.mpg", "", "mpeg2video", 480, 576, 44100, 2, 25.0, 0.0, 0.5},
        {7, "dvdpal.mpg", "", "mpeg2video", 720, 576, 48000, 2, 25.0, 0.5, 0.0},
        {8, "dvdntsc.mpg", "", "mpeg2video", 720, 480, 48000, 2, 29.97, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        makeProject(49, c.profile);
        view->slider()->setMarkIn(c.markIn);
        view->slider()->setMarkOut(c.markOut);
        services.file = path(c.file);
        hub.produced.clear();
        Triple during, projectDuring;
        bool stopShown = false;
        hub.onProgress = [&](int call, IZRPos*) {
            if (call != 1) return;
            during = audioSettings(timeline.get(), "Output Audio Settings");
            projectDuring = audioSettings(timeline.get());
            stopShown = view->renderButton()->text() == QStringLiteral("Stop") &&
                        !view->profileBox()->isEnabled() && !view->diskSpaceLabel()->isHidden();
        };
        view->slotRenderClicked();

        EXPECT_EQ(during, (Triple{c.sampleRate, 16, c.channels}));
        EXPECT_EQ(projectDuring, (Triple{32000, 16, 1}));
        EXPECT_TRUE(stopShown);
        EXPECT_EQ(audioSettings(timeline.get()), (Triple{32000, 16, 1}));
        EXPECT_EQ(audioSettings(timeline.get(), "Output Audio Settings"), (Triple{32000, 16, 1}));
        ASSERT_EQ(hub.produced.size(), 1u);
        EXPECT_EQ(QFileInfo(hub.produced[0]).absoluteFilePath(), path(c.file));
        expectIdle();

        const QString probed = *c.probed ? path(c.probed) : path(c.file);
        const ffprobe::Probe probe = ffprobe::probe(probed.toStdString());
        ASSERT_TRUE(probe.ok);
        const ffprobe::Stream* video = probe.first("video");
        ASSERT_TRUE(video);
        if (*c.codec) {
            EXPECT_EQ(video->codec, c.codec);
        }
        EXPECT_EQ(video->width, c.width);
        EXPECT_EQ(video->height, c.height);
        EXPECT_NEAR(video->rate, c.fps, 0.01);
        if (const ffprobe::Stream* audio = probe.first("audio")) {
            EXPECT_EQ(audio->sampleRate, c.sampleRate);
            EXPECT_EQ(audio->channels, c.channels);
        }
        // The range: last frame (48) x the fractions, the mark-out frame included.
        const double first = std::lround(48 * c.markIn);
        const double last = std::lround(48 * (1.0 - c.markOut));
        EXPECT_NEAR(probe.duration, (last - first + 1) / 25.0, 1.5 / c.fps);
    }
}

// A render of the whole project holds its last frame at 29.97 too: 483 frames end on frame 482,
// which a truncated millisecond names as 481. The file decodes to every frame.
TEST_F(RenderTest, ARenderAtNtscHoldsEveryFrameOfTheProject) {
    makeProject(483, 4, 29.97, 352, 240); // MPEG-I VCD NTSC
    services.file = path("ntsc.mpg");
    std::vector<int64_t> written;
    hub.onProgress = [&](int, IZRPos* position) { written.push_back(zrFrameOf(position)); };
    view->slotRenderClicked();
    ASSERT_EQ(hub.produced.size(), 1u);
    EXPECT_EQ(zrFrameOf(view->markOutPosition()), 482);
    ASSERT_EQ(written.size(), 483u);
    EXPECT_EQ(written.front(), 0);
    EXPECT_EQ(written.back(), 482);
    expectIdle();
    EXPECT_EQ(ffprobe::decoded(path("ntsc.mpg").toStdString()).pictures, 483);
}

TEST_F(RenderTest, RefusalsLeaveThePageIdle) {
    // An empty project asks nothing.
    makeProject(0, 3);
    services.file = path("empty.mpg");
    view->slotRenderClicked();
    EXPECT_EQ(services.fileAsked, 0);
    expectIdle(true);

    // A cancelled file dialog, then a declined overwrite: nothing is written.
    makeProject(10, 3);
    services.file.clear();
    view->slotRenderClicked();
    EXPECT_EQ(services.fileAsked, 1);
    expectIdle();
    ASSERT_TRUE(writeFile(path("kept.mpg"), "old"));
    services.file = path("kept.mpg");
    services.overwrite = false;
    view->slotRenderClicked();
    EXPECT_EQ(services.overwriteAsked, 1);
    EXPECT_EQ(hub.calls, 0);
    EXPECT_EQ(readAll(path("kept.mpg")), QByteArray("old"));
    EXPECT_TRUE(hub.produced.empty());
    expectIdle();
}

// After a render, whether it ran to its end or was stopped, sample rate and channels are greyed
// again where the profile's format fixes the sound, and editable where it does not.
TEST_F(RenderTest, SettingsTheFormatFixesStayGreyedAfterARender) {
    const struct {
        int profile;
        bool editable;
    } cases[] = {{7, false}, {3, false}, {1, false}, {0, true}};
    for (const auto& c : cases) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.profile << (stop ? " stopped" : ""));
            makeProject(10, c.profile);
            services.file = path("fixed");
            hub.onProgress = [&](int call, IZRPos*) {
                if (stop && call == 2) view->slotRenderClicked();
            };
            view->slotRenderClicked();
            EXPECT_GT(hub.calls, 0);
            expectIdle();
            EXPECT_EQ(view->sampleRateBox()->isEnabled(), c.editable);
            EXPECT_EQ(view->channelsBox()->isEnabled(), c.editable);
            EXPECT_TRUE(view->frameRateBox()->isEnabled());
        }
    }
}

// The module file that cannot be written ends the render with the failure box, before the
// file is asked for.
TEST_F(RenderTest, AModuleFileThatCannotBeSavedEndsTheRender) {
    const QString modules = modulesettings::defaultPath();
    const QString kept = modules + QStringLiteral(".kept");
    QFile::remove(kept);
    const bool existed = QFile::rename(modules, kept);
    ASSERT_TRUE(QDir().mkpath(modules)); // a folder in its place cannot be saved over
    makeProject(10, 3);
    services.file = path("nomodules.mpg");
    view->slotRenderClicked();
    QDir(modules).removeRecursively();
    if (existed) QFile::rename(kept, modules);
    EXPECT_EQ(services.boxes, std::vector<QString>{QStringLiteral(
                                  "An unspecified error occured during the export process!")});
    EXPECT_EQ(services.fileAsked, 0);
    EXPECT_EQ(hub.calls, 0);
    expectIdle();
}

// The name's first dot on gives way to the format's extension; the folder stays.
TEST_F(RenderTest, TwoDotsForMpegBecomeOneMpg) {
    makeProject(5, 3);
    QDir(dir.path()).mkdir(QStringLiteral("with.dot"));
    services.file = path("with.dot/a.b.avi");
    view->slotRenderClicked();
    ASSERT_EQ(hub.produced.size(), 1u);
    EXPECT_EQ(QFileInfo(hub.produced[0]).absoluteFilePath(), path("with.dot/a.mpg"));
    EXPECT_EQ(filesIn(path("with.dot")), QStringList{QStringLiteral("a.mpg")});
    appState().settings()->setGroup(QStringLiteral("General Settings"));
    EXPECT_EQ(appState().settings()->readEntry(QStringLiteral("ExportFileName")), path("with.dot"));
}

// A render stopped by a second click or by Escape is discarded: nothing in "Produced", no new
// file, an older file of the name as it was; the next render runs whole. The status bar says so,
// and the preview stands where the render stopped, as the knob does.
TEST_F(RenderTest, AStoppedRenderLeavesNothing) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "click");
        makeProject(100, 3);
        ASSERT_TRUE(writeFile(path("movie.mpg"), "old"));
        services.file = path("movie.mpg");
        hub.produced.clear();
        hub.messages.clear();
        QString textAfterClick;
        hub.onProgress = [&](int call, IZRPos*) {
            if (call != 10) return;
            if (escape) {
                hub.abort = true;
            } else {
                view->renderButton()->click();
                textAfterClick = view->renderButton()->text();
            }
        };
        view->slotRenderClicked();
        // A click stops after its frame; Escape's abort is read at the next one.
        EXPECT_EQ(hub.calls, escape ? 11 : 10);
        EXPECT_EQ(textAfterClick, escape ? QString() : QStringLiteral("Stop"));
        EXPECT_TRUE(hub.produced.empty());
        EXPECT_EQ(readAll(path("movie.mpg")), QByteArray("old"));
        EXPECT_EQ(filesIn(dir.path()).filter(QStringLiteral("movie")),
                  QStringList{QStringLiteral("movie.mpg")});
        ASSERT_FALSE(hub.messages.empty());
        EXPECT_EQ(hub.messages.back(),
                  QStringLiteral("The render was stopped; its file was not kept."));
        const double stoppedAt = view->preview()->currentPosition()->toFrames();
        EXPECT_NEAR(stoppedAt, escape ? 10 : 9, 1.0);
        EXPECT_NEAR(view->slider()->position(), stoppedAt / 99.0, 0.011);
        expectIdle();
    }
    hub.onProgress = nullptr;
    hub.calls = 0;
    view->slotRenderClicked();
    EXPECT_EQ(hub.calls, 100);
    EXPECT_EQ(hub.produced.size(), 1u);
    EXPECT_NE(readAll(path("movie.mpg")), QByteArray("old"));
}

// Runs `body` in a child process in which `folder` is a read-only file system (a read-only bind
// mount in a mount namespace of its own). 77 when the system allows no such mount.
template <class Body> int onReadOnlyFolder(const QString& folder, Body body) {
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        const QByteArray path = QFile::encodeName(folder);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                    nullptr) != 0)
            ::_exit(77);
        ::alarm(120);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

// A render that cannot write says so in its fixed message, with what failed and where on a
// second line; nothing reaches "Produced", and nothing stays under the name or a temporary one.
TEST_F(RenderTest, AFailedRenderSaysWhatFailedAndWhere) {
    const QString unspecified =
        QStringLiteral("An unspecified error occured during the export process!");
    const auto failedWith = [&](const QString& file, const char* cause) {
        makeProject(100, 7, 25.0, 720, 576);
        view->slotRenderClicked();
        const QStringList lines =
            services.boxes.size() == 1 ? services.boxes[0].split('\n') : QStringList();
        const bool ok = lines.size() == 2 && lines[0] == unspecified && lines[1].contains(file) &&
                        lines[1].contains(QLatin1String(cause)) && hub.produced.empty() &&
                        !appState().exportRunning.load();
        if (!ok)
            qWarning("boxes: %s",
                     qPrintable(services.boxes.empty() ? QString() : services.boxes[0]));
        return ok;
    };
    {
        SCOPED_TRACE("a disk that fills up under the render");
        services.file = path("full.mpg");
        // The page and its threads are made in the child: a lock another thread of the parent
        // held at the fork would never be released there. A child that hangs all the same fails.
        EXPECT_TRUE(testsupport::onFullDisk(200 << 10, [&] {
            ::alarm(120);
            return failedWith(path("full.mpg"), "File too large");
        }));
        EXPECT_TRUE(filesIn(dir.path()).filter(QStringLiteral("full")).isEmpty());
    }
    {
        SCOPED_TRACE("a read-only file system");
        const QString folder = path("readonly");
        ASSERT_TRUE(QDir().mkpath(folder));
        services.file = folder + QStringLiteral("/race.mpg");
        const int result = onReadOnlyFolder(
            folder, [&] { return failedWith(services.file, "Read-only file system"); });
        if (result == 77) GTEST_SKIP() << "no read-only mount here";
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(filesIn(folder).isEmpty());
    }
}

// A folder under the render's name is refused before the overwrite question and stays as it was.
// The box asks for another name with one OK button: nothing started that an Abort could stop.
TEST_F(RenderTest, AFolderUnderTheNameIsRefusedBeforeTheQuestion) {
    makeProject(25, 3);
    ASSERT_TRUE(QDir().mkpath(path("folder.mpg")));
    services.file = path("folder");
    view->slotRenderClicked();
    EXPECT_EQ(services.overwriteAsked, 0);
    EXPECT_TRUE(services.boxes.empty());
    ASSERT_EQ(services.notes.size(), 1u);
    EXPECT_TRUE(services.notes[0].contains(path("folder.mpg"))) << services.notes[0].toStdString();
    EXPECT_TRUE(hub.produced.empty());
    EXPECT_TRUE(QFileInfo(path("folder.mpg")).isDir());
    EXPECT_TRUE(QDir(path("folder.mpg")).isEmpty());
    EXPECT_FALSE(appState().exportRunning.load());
}

// A file the user puts under the render's name, or under the DV list's, while it renders stays:
// the render takes a free name, "Produced" shows that name, and the status bar says where the
// render went.
TEST_F(RenderTest, AFileThatComesUnderTheNameWhileRenderingStays) {
    struct Case {
        int profile;
        const char* chosen;
        const char* appears;
        const char* written;
        const char* segment; ///< the first segment a DV list names ("" for MPEG)
        bool told;           ///< a file of the render took another name than its own
    };
    const Case cases[] = {
        {7, "race2", "race2.mpg", "race2 (2).mpg", "", true},
        {0, "race3", "race3.avi", "race3 (2).avi", "", true},
        {1, "race4", "race4.ovl", "race4 (2).ovl", "race401.avi", true},
        {1, "race5", "race501.avi", "race5.ovl", "race501 (2).avi", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appears);
        makeProject(30, c.profile, 25.0, 720, 576);
        services.file = path(c.chosen);
        services.boxes.clear();
        hub.produced.clear();
        hub.messages.clear();
        hub.onProgress = [&](int call, IZRPos*) {
            if (call == 10) {
                ASSERT_TRUE(writeFile(path(c.appears), QByteArray(4321, 'u')));
            }
        };
        view->slotRenderClicked();
        EXPECT_TRUE(services.boxes.empty());
        EXPECT_EQ(readAll(path(c.appears)), QByteArray(4321, 'u'));
        ASSERT_EQ(hub.produced.size(), 1u);
        EXPECT_EQ(hub.produced[0], path(c.written));
        // Only a name other than the one chosen is told.
        const bool told =
            std::any_of(hub.messages.begin(), hub.messages.end(), [&](const QString& m) {
                return m.contains(path(c.written)) && m.contains(path(c.appears));
            });
        EXPECT_EQ(told, c.told);
        const QString content = *c.segment ? path(c.segment) : path(c.written);
        EXPECT_GT(QFileInfo(content).size(), 4321);
        if (*c.segment) {
            EXPECT_TRUE(readAll(path(c.written)).contains(c.segment));
        }
        EXPECT_TRUE(filesIn(dir.path()).filter(QStringLiteral(".part")).isEmpty());
    }
}

// A file that stood under a name of the render before it began stays too, and the status bar
// names that file, not the name chosen: a further file of a split MPEG render, a DV segment.
TEST_F(RenderTest, ARenderMovedOffANameNamesTheFileThatStoodThere) {
    const struct {
        int profile;
        const char* chosen;
        const char* standing;
        const char* written;
        const char* notNamed; ///< a name the message must not give as the file in the way
    } cases[] = {
        {3, "split", "split02.mpg", "split (2).mpg", "split.mpg"},
        {1, "seg", "seg01.avi", "seg.ovl", "seg01 (2).avi"},
    };
    const int splitSize = appState().splitSize;
    appState().splitSize = 150; // kilobytes: a VCD render of four seconds makes several files
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standing);
        ASSERT_TRUE(writeFile(path(c.standing), "user"));
        makeProject(100, c.profile, 25.0, 352, 288);
        services.file = path(c.chosen);
        hub.produced.clear();
        hub.messages.clear();
        view->slotRenderClicked();
        EXPECT_EQ(services.overwriteAsked, 0);
        EXPECT_EQ(readAll(path(c.standing)), QByteArray("user"));
        ASSERT_FALSE(hub.produced.empty());
        EXPECT_EQ(hub.produced[0], path(c.written));
        QStringList toldLines;
        for (const QString& message : hub.messages)
            if (message.contains(QLatin1String("stood under"))) toldLines << message;
        ASSERT_EQ(toldLines.size(), 1);
        const QString& told = toldLines[0];
        EXPECT_TRUE(told.startsWith(
            QStringLiteral("A file stood under %1 and was kept").arg(path(c.standing))))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(path(c.written))) << told.toStdString();
        EXPECT_FALSE(told.contains(path(c.notNamed) + QLatin1Char(' '))) << told.toStdString();
    }
    appState().splitSize = splitSize;
    EXPECT_TRUE(QFileInfo::exists(path("split (2)02.mpg")));
}

TEST_F(RenderTest, OneFrameProjectRendersWithTheKnobAtZero) {
    makeProject(1, 3);
    services.file = path("one.mpg");
    double knob = -1;
    hub.onProgress = [&](int, IZRPos*) { knob = view->slider()->position(); };
    view->slotRenderClicked();
    EXPECT_EQ(hub.calls, 1);
    EXPECT_EQ(knob, 0.0);
    EXPECT_EQ(hub.produced.size(), 1u);
    EXPECT_EQ(view->slider()->markIn(), 0.0);
}

// Stored values the validators would refuse never reach the engine.
TEST_F(RenderTest, AStoredProfileOutOfRangeIsRefused) {
    struct Case {
        const char* key;
        const char* box;
    };
    const Case cases[] = {
        {"Width", "The video settings were not accepted by the choosen video codec!"},
        {"NumberOfChannels", "The audio settings were not accepted by the choosen audio codec!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QConfig& config = *appState().settings();
        config.setGroup(QStringLiteral("ProfilesList"));
        config.writeEntry(QStringLiteral("NumProfiles"), 1);
        config.writeEntry(QStringLiteral("Profile0"), QStringLiteral("Broken"));
        config.setGroup(QStringLiteral("Broken"));
        const std::pair<const char*, int> values[] = {{"Width", 352},
                                                      {"Height", 288},
                                                      {"FormatId", 3},
                                                      {"SamplesPerSecond", 44100},
                                                      {"NumberOfChannels", 2}};
        for (const auto& [key, value] : values)
            config.writeEntry(QLatin1String(key),
                              QLatin1String(key) == QLatin1String(c.key) ? 0 : value);
        config.writeEntry(QStringLiteral("Fps"), 25.0);
        makeProject(10, 9);
        ASSERT_EQ(view->currentProfile()->name, QStringLiteral("Broken"));
        services.boxes.clear();
        services.file = path("broken.mpg");
        services.fileAsked = 0;
        view->slotRenderClicked();
        EXPECT_EQ(services.boxes, std::vector<QString>{QLatin1String(c.box)});
        EXPECT_EQ(services.fileAsked, 0);
        EXPECT_EQ(hub.calls, 0);
        expectIdle();
    }
}

// Once a second of output the preview shows the frame being written: with several composers
// (each composing into frames of its own) as with the export's own thread, whatever the
// preview's own thread was drawing when the render started.
TEST_F(RenderTest, ThePreviewShowsTheFrameBeingWritten) {
    for (const int composers : {4, 1}) {
        SCOPED_TRACE(composers);
        ZRExportComposers::setThreadsForTesting(composers);
        // Two seconds of the project's blue, then a second of red.
        makeProject(50, 3);
        IZRObject* red = timeline->createObject("Solid Color", "RGB(220,30,30)", nullptr, nullptr);
        const ZRPos length(0, 0, 0, 25, 25.0);
        red->duration()->assign(&length);
        red->markOut()->assign(&length);
        ZRPos at(0, 0, 0, 50, 25.0);
        timeline->insertObject(1, &at, red);
        view->syncMarksFromTimeline();
        services.file = path("shown.mpg");
        std::vector<QColor> shown;
        hub.onProgress = [&](int, IZRPos* position) {
            if (position->frames() != 0) return;
            const QImage grabbed = view->preview()->grab().toImage();
            shown.push_back(grabbed.pixelColor(grabbed.width() / 2, grabbed.height() / 2));
        };
        view->slotRenderClicked();
        ZRExportComposers::setThreadsForTesting(0);
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_NEAR(shown[1].red(), 20, 6);
        EXPECT_NEAR(shown[1].green(), 120, 6);
        EXPECT_NEAR(shown[1].blue(), 220, 6);
        EXPECT_NEAR(shown[2].red(), 220, 6);
        EXPECT_NEAR(shown[2].green(), 30, 6);
        EXPECT_NEAR(shown[2].blue(), 30, 6);
    }
}
