// The window's commands while the produce page records the timeline to the program's simulated
// camcorder: closing the window, New and Open ask first and end the record cleanly before the
// project's own question.
#include "tests/app/MainWindowFixture.h"
#include "tests/output/CameraTabTools.h"

#include "capture/ZRDVPathMakers.h"
#include "capture/ZRGraphFactory.h"
#include "classes/widgets/ZRPushButton.h"
#include "output/ZRExportCameraView.h"
#include "output/ZRExportView.h"
#include "output/ZRLiveOutput.h"
#include "platform/ieee1394/ZRAvcCommands.h"
#include "platform/ieee1394/ZRIeee1394Backend.h"
#include "platform/ieee1394/ZRSimulatedCamcorder.h"

#include <QCloseEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

class MainWindowCamera : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        camcorder = zrieee1394::registerSimulatedCamcorder();
        // A minute of tape: a slow machine's repeated frames do not run it out before the
        // record's end, which each case reads.
        tapeFrames = camcorder->tapeFrames();
        camcorder->setTapeLength(25 * 60);
        tell(4297);
        camcorder->setPosition(0);
    }
    void TearDown() override {
        window.reset();
        tell(4297);
        camcorder->setPosition(0);
        camcorder->setTapeLength(tapeFrames);
        appState().formatIndex = 3;
        MainWindowTest::TearDown();
    }

    void tell(long code) {
        std::vector<uint8_t> reply;
        camcorder->transact(camcorder->guid(), zravc::request(code, 0, false).frame, &reply);
    }

    /// A changed DV PAL project of six seconds, shown on the produce page's camera tab in
    /// "Timeline" with the camcorder chosen; its Record button.
    ZRPushButton* readyToRecord() {
        makeWindow();
        IZRSettings* engine = timeline->settings();
        engine->setIntPairSetting("Video Dimensions", 720, 576);
        engine->setDoubleSetting("Framerate", 25.0);
        engine->setIntTripleSetting("Audio Settings", 48000, 16, 2);
        appState().formatIndex = 0;
        addClips({75, 75});
        showWindow();
        window->modeButton(2)->click();
        produce = window->producePage();
        camera = cameratab::showCameraTab(*produce);
        EXPECT_TRUE(cameratab::chooseDevice(
            camera, QStringLiteral("ieee1394:") +
                        QString::fromStdString(zr1394GuidText(camcorder->guid()))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return camera->timelineButton()->isEnabled(); }, 5000));
        camera->timelineButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return produce->liveOutput() != nullptr; }, 5000));
        return camera->findChild<ZRPushButton*>(QStringLiteral("RECORD"));
    }

    /// Runs `knock` once, inside the record, once the camcorder has recorded a second of it.
    void duringTheRecord(ZRPushButton* record, std::function<void()> knock) {
        const size_t before = camcorder->recorded().size();
        QTimer timer;
        bool knocked = false;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (knocked || camcorder->recorded().size() < before + 25) return;
            knocked = true;
            knock();
        });
        timer.start(10);
        record->click(); // returns when the play has ended
        EXPECT_TRUE(knocked);
    }

    /// The transport commands the camcorder got from its `from`th request on, in order.
    std::vector<std::pair<int, int>> commandsSince(size_t from) const {
        std::vector<std::pair<int, int>> commands;
        const auto requests = camcorder->requests();
        for (size_t i = from; i < requests.size(); ++i)
            if (requests[i].size() >= 4 && requests[i][0] == zravc::kControl)
                commands.emplace_back(requests[i][2], requests[i][3]);
        return commands;
    }

    std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> camcorder;
    int64_t tapeFrames = 0;
    ZRExportView* produce = nullptr;
    ZRExportCameraView* camera = nullptr;
};

constexpr std::pair<int, int> kRecord{0xC2, 0x75}, kRecordPause{0xC2, 0x7D}, kStop{0xC4, 0x60};

} // namespace

// Closing the window, New and Open during a record to the camcorder ask first, Keep Working
// being the default: the record goes on to its end, each frame once on the tape. Close (Stop the
// Record) pauses the camcorder's recording and stops it before the project's own question comes.
TEST_F(MainWindowCamera, CommandsDuringARecordToTheCamcorderAskFirst) {
    enum class Command { Close, New, Open };
    for (const Command command : {Command::Close, Command::New, Command::Open}) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::string(command == Command::Close ? "close"
                                     : command == Command::New ? "new"
                                                               : "open") +
                         (stop ? ", stopped" : ", kept working"));
            ZRPushButton* record = readyToRecord();
            ASSERT_NE(record, nullptr);
            services.questions.clear();
            services.answers = {stop ? 0 : 1};
            // The project question ends the command: what the camcorder did by then is noted.
            services.saveAnswer = ZRWindowServices::SaveAnswer::Cancel;
            services.savePrompts = 0;
            const size_t asked = camcorder->requests().size();
            std::vector<std::pair<int, int>> byTheQuestion;
            std::optional<bool> recordingAtTheQuestion;
            services.onSavePrompt = [&] {
                byTheQuestion = commandsSince(asked);
                recordingAtTheQuestion = camcorder->modeOpcode() == 0xC2;
            };
            duringTheRecord(record, [&] {
                switch (command) {
                case Command::Close: {
                    QCloseEvent close;
                    QCoreApplication::sendEvent(window.get(), &close);
                    break;
                }
                case Command::New:
                    window->slotNewProject();
                    break;
                case Command::Open:
                    window->slotOpenProject();
                    break;
                }
            });
            services.onSavePrompt = nullptr;
            ASSERT_EQ(services.questions.size(), 1);
            EXPECT_TRUE(services.questions[0].startsWith(
                QStringLiteral("A record to the camcorder is running.")))
                << services.questions[0].toStdString();
            EXPECT_EQ(services.savePrompts, stop ? 1 : 0);
            const auto commands = commandsSince(asked);
            const auto recordAt = std::find(commands.begin(), commands.end(), kRecord);
            ASSERT_NE(recordAt, commands.end());
            // After the record: a record pause, then a stop, then nothing more.
            EXPECT_EQ(std::vector(recordAt + 1, commands.end()),
                      (std::vector<std::pair<int, int>>{kRecordPause, kStop}));
            if (stop) {
                EXPECT_EQ(recordingAtTheQuestion, std::optional<bool>(false));
                EXPECT_EQ(byTheQuestion, commands);
            }
            // Kept working, the record ran to the end of the six seconds and ended as a record
            // does; stopped, it ended where it was, paused and stopped as above.
            const QString said = window->statusBar()->currentMessage();
            EXPECT_TRUE(said.startsWith(
                stop ? QStringLiteral("The camcorder recorded the timeline from 00:00:00.00 to ")
                     : QStringLiteral("The camcorder recorded the timeline from 00:00:00.00 to "
                                      "00:00:05.24 (150 frames) and stopped recording")))
                << said.toStdString();
            window.reset();
            appState().modified = false;
            tell(4297);
            camcorder->setPosition(0);
        }
    }
}

// A record's report stays on the status line while the pointer crosses the menus, and is read
// whole: the menus' empty tips emptied the line as the pointer crossed "File" or "Options".
TEST_F(MainWindowCamera, ARecordsReportOutlivesThePointerOverTheMenus) {
    ZRPushButton* record = readyToRecord();
    ASSERT_NE(record, nullptr);
    record->click(); // returns when the play has ended
    const QString start = QStringLiteral("The camcorder recorded the timeline from 00:00:00.00 to "
                                         "00:00:05.24 (150 frames) and stopped recording; its "
                                         "tape stands at ");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->statusBar()->currentMessage().startsWith(start); }, 5000))
        << window->statusBar()->currentMessage().toStdString();
    const QString said = window->statusBar()->currentMessage();
    crossTheMenuBar(window->menuBar());
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), said.toStdString());
    QStatusBar* line = window->statusBar();
    EXPECT_GE(line->height(),
              line->fontMetrics()
                  .boundingRect(QRect(0, 0, line->width() - 40, 10000), Qt::TextWordWrap, said)
                  .height());
}

// In "Browser" mode with no file chosen, Record has the camcorder record its own input, no play
// running: closing the window and Open ask first as well, and Close (Stop the Record) pauses and
// stops the camcorder before the project's question; Keep Working leaves it recording.
TEST_F(MainWindowCamera, ABrowserModeRecordAsksFirstToo) {
    // Browser mode drives the camcorder through its playback path.
    zrcapture::registerDVPathMakers();
    const std::shared_ptr<void> unregister(nullptr, [](void*) {
        ZRGraphFactory::registerPathMaker(ZRGraphFactory::WDMCapture, {});
        ZRGraphFactory::registerPathMaker(ZRGraphFactory::WDMPlayback, {});
    });
    for (const bool open : {false, true}) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::string(open ? "open" : "close") + (stop ? ", stopped" : ", kept"));
            ZRPushButton* record = readyToRecord();
            ASSERT_NE(record, nullptr);
            camera->browserButton()->click();
            // The playback path takes the camcorder over from the live output first.
            QTest::qWait(1000);
            record->click();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return camcorder->modeOpcode() == 0xC2 && camcorder->modeOperand() == 0x75; },
                5000));
            services.questions.clear();
            services.answers = {stop ? 0 : 1};
            services.saveAnswer = ZRWindowServices::SaveAnswer::Cancel;
            const size_t asked = camcorder->requests().size();
            std::vector<std::pair<int, int>> byTheQuestion;
            services.onSavePrompt = [&] { byTheQuestion = commandsSince(asked); };
            if (open) {
                window->slotOpenProject();
            } else {
                QCloseEvent close;
                QCoreApplication::sendEvent(window.get(), &close);
            }
            services.onSavePrompt = nullptr;
            ASSERT_EQ(services.questions.size(), 1);
            EXPECT_TRUE(services.questions[0].startsWith(
                QStringLiteral("A record to the camcorder is running.")));
            if (stop) {
                EXPECT_EQ(byTheQuestion, (std::vector<std::pair<int, int>>{kRecordPause, kStop}));
            } else {
                EXPECT_TRUE(commandsSince(asked).empty());
                EXPECT_EQ(camcorder->modeOpcode(), 0xC2);
            }
            window.reset();
            appState().modified = false;
            tell(4297);
            camcorder->setPosition(0);
        }
    }
}

// New and Open, the record stopped and the changes not saved: the record ends in full before the
// project's question, its status line included and the export flag clear, so that the project
// the command then makes or loads is not told about the record after it (an opened one keeps its
// "Done.").
TEST_F(MainWindowCamera, ARecordEndsInFullBeforeTheProjectQuestion) {
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("other.zrs"));
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "new");
        ZRPushButton* record = readyToRecord();
        ASSERT_NE(record, nullptr);
        if (open) {
            ASSERT_TRUE(timeline->saveProject(QFile::encodeName(project).constData()));
            services.fileAnswers = {project};
        }
        services.questions.clear();
        services.answers = {0};
        services.saveAnswer = ZRWindowServices::SaveAnswer::DontSave;
        services.savePrompts = 0;
        QString saidAtTheQuestion;
        std::optional<bool> exportRunningAtTheQuestion;
        bool asked = false;
        QStringList saidAfter;
        services.onSavePrompt = [&] {
            asked = true;
            saidAtTheQuestion = window->statusBar()->currentMessage();
            exportRunningAtTheQuestion = appState().exportRunning.load();
        };
        const QMetaObject::Connection watch = QObject::connect(
            window->statusBar(), &QStatusBar::messageChanged, [&](const QString& text) {
                if (asked) saidAfter << text;
            });
        duringTheRecord(record, [&] {
            if (open)
                window->slotOpenProject();
            else
                window->slotNewProject();
        });
        QObject::disconnect(watch);
        services.onSavePrompt = nullptr;
        ASSERT_EQ(services.savePrompts, 1);
        EXPECT_TRUE(saidAtTheQuestion.startsWith(
            QStringLiteral("The camcorder recorded the timeline from 00:00:00.00 to ")))
            << saidAtTheQuestion.toStdString();
        EXPECT_EQ(exportRunningAtTheQuestion, std::optional<bool>(false));
        for (const QString& text : saidAfter)
            EXPECT_FALSE(text.startsWith(QStringLiteral("The camcorder"))) << text.toStdString();
        if (open) {
            EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Done."));
        }
        EXPECT_EQ(camcorder->modeOpcode(), 0xC4);
        EXPECT_FALSE(appState().exportRunning.load());
        window.reset();
        appState().modified = false;
        tell(4297);
        camcorder->setPosition(0);
    }
}
