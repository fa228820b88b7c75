// The project's format changes with every frame view's render passes held off, the produce
// page's player among them, and for a project file's own format lines as for the window's: a
// pass reads the engine's positions, which a new frame rate rewrites on the GUI thread. Run
// under the thread sanitizer, a pass let through shows as a data race.
#include "tests/app/MainWindowFixture.h"

#include "editor/ZRCallbacks.h"
#include "engine/api/IZRImage.h"
#include "output/ZRExportView.h"
#include "views/ZRSBPreview.h"

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

namespace {

/// What the project file's `puts` lines hand the test: on the GUI thread, amid the run.
std::function<void(const QString&)>& scriptLines() {
    static std::function<void(const QString&)> lines;
    return lines;
}

void seeScriptOutput(const char* text) {
    keepScriptOutput(text);
    if (scriptLines()) scriptLines()(QString::fromUtf8(text ? text : ""));
}

/// Returns once `view`'s painting thread holds its paint lock (a pass has started) or after
/// five seconds, and gives the pass a moment to reach the engine. Watched from a thread of its
/// own: the calling thread may hold the lock itself.
void waitForPass(ZRSBVideoView* view) {
    std::thread watcher([view] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            if (!view->tryLock()) return;
            view->unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    watcher.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

class MainWindowFormat : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        callbacks.scriptOutput = seeScriptOutput;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        scriptLines() = nullptr;
        MainWindowTest::TearDown();
    }

    QTemporaryDir dir;
};

} // namespace

// A pass of the produce page's player is asked for amid a project file's run, between its clip
// and its frame rate, and kept in flight: it has made its position and waits in `videoAt` for
// the frame buffer, which the test holds until the file's "Framerate" line (25 after the first
// profile's 29.97) has run. The window holds the passes off for the whole run, from Open as at
// start: the pass runs once the run is over, and the project opens at the file's rate.
TEST_F(MainWindowFormat, AProjectFilesFrameRateWaitsForTheFrameViewsPasses) {
    const QString file = dir.filePath(QStringLiteral("pal.zrs"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(
            "zrSetSetting( \"Video Dimensions\", 720, 576 );\n"
            "zrSetSetting( \"Audio Settings\", 48000, 16, 2 );\n"
            "integer a = zrObjectFactory( \"Solid Color\", \"RGB(40,80,120)\", \"\", \"\" );\n"
            "zrSetObjectMarkOut( a, \"00:00:02.00\" );\n"
            "zrInsertObject( a, 1, \"00:00:00.00\" );\n"
            "puts( \"hold\" );\n"
            "zrSetSetting( \"Framerate\", 25 );\n"
            "puts( \"release\" );\n");
    }
    IZRImage* held = nullptr;
    int holds = 0;
    scriptLines() = [&](const QString& line) {
        if (line == QLatin1String("hold")) {
            ++holds;
            {
                ZRScopedPos start(factory());
                held = timeline->videoAt(start.get(), 0);
            }
            ZRSBPreview* player = window->producePage()->preview();
            IZRPos* at = pos(10);
            player->gotoPosition(at, nullptr);
            factory()->destroyPos(at);
            waitForPass(player);
        } else if (line == QLatin1String("release") && held) {
            held->unlock();
            held = nullptr;
        }
    };
    for (const bool atStart : {false, true}) {
        SCOPED_TRACE(atStart ? "at start" : "from Open");
        window.reset();
        makeWindow();
        openProjectFile(file, atStart);
        ASSERT_EQ(held, nullptr);
        EXPECT_EQ(holds, atStart ? 2 : 1);
        EXPECT_TRUE(window->isTitled());
        EXPECT_EQ(window->editor()->objectCount(), 1);
        double rate = 0.0;
        timeline->settings()->getDoubleSetting("Framerate", &rate);
        EXPECT_EQ(rate, 25.0);
        EXPECT_EQ(appState().frameRate, 25.0);
        // The pass let through after the run ends.
        ZRSBPreview* player = window->producePage()->preview();
        player->lock();
        player->unlock();
    }
}
