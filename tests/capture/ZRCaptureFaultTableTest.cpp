// The capture page's captures under the faults of a disk and a program, device by device: the
// card's uncompressed and H.264 captures, the MPEG encoder card's in PAL and NTSC, and the
// camcorder's, each onto a disk that fills while it
// records, a disk without room for its start, the file size limit, a folder that refuses the
// rename, a closing refused even with its room kept back, and the program ended before the page
// listed the capture. Each row checks the file left (whole, decoding clean, holding the frames the
// box counts, its sound no longer than its pictures), the box's cause, that the capture is listed
// once (this run or the next start's), and that its name is not offered again as if it were no
// capture.

#include "capture/ZRCardPathMakers.h"
#include "capture/ZRDVPathMakers.h"
#include "capture/ZRImportViewDisplay.h"
#include "capture/ZRWDMCapPath.h"
#include "classes/widgets/ZRPushButton.h"
#include "platform/aviwriter/AviCompletion.h"
#include "platform/aviwriter/AviCompressors.h"
#include "platform/graph/ZRSceneSplitWriterNode.h"
#include "platform/v4l2/ZRMvlWriterNode.h"
#include "tests/capture/CardTestSupport.h"
#include "tests/capture/DVCameraFixture.h"
#include "tests/capture/ImportViewFixture.h"
#include "tests/plugins/export/FFprobe.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Unwritable.h"

#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>

namespace capturefaults {

enum class Device { CardUncompressed, CardH264, MpegPal, MpegNtsc, Camcorder };

bool isMpeg(Device d) {
    return d == Device::MpegPal || d == Device::MpegNtsc;
}
enum class Fault { DiskFull, NoRoomToBegin, SizeLimit, RenameRefused, CloseRefused, EndedUnlisted };

const char* nameOf(Device d) {
    switch (d) {
    case Device::CardUncompressed:
        return "TV card, uncompressed";
    case Device::CardH264:
        return "TV card, H.264";
    case Device::MpegPal:
        return "MPEG encoder card, PAL";
    case Device::MpegNtsc:
        return "MPEG encoder card, NTSC";
    case Device::Camcorder:
        return "DV camcorder";
    }
    return "";
}

const char* nameOf(Fault f) {
    switch (f) {
    case Fault::DiskFull:
        return "disk full while recording";
    case Fault::NoRoomToBegin:
        return "no room for the first write";
    case Fault::SizeLimit:
        return "file size limit";
    case Fault::RenameRefused:
        return "rename refused";
    case Fault::CloseRefused:
        return "closing refused";
    case Fault::EndedUnlisted:
        return "program ended before the listing";
    }
    return "";
}

/// How a reservation behaves: as the disk does until `after` calls, then fails with `error`;
/// with `lies`, succeeds without reserving anything.
platform::ffmpeg::ReserveSpace reserveFailing(int after, int error, bool lies = false) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    return [calls, after, error, lies](int fd, int64_t at, int64_t length) {
        if (lies) return 0;
        return ++*calls > after ? error : ::posix_fallocate(fd, off_t(at), off_t(length));
    };
}

class CaptureFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        useShellSkin();
        zrcapture::registerCardPathMakers();
        zrcapture::registerDVPathMakers();
        appState().setSettings(
            new QConfig(QConfig::Flavour::Program, dir.filePath(QStringLiteral("clipstead.ini"))),
            [](QConfig* c) { delete c; });
        appState().hub = &hub;
        appState().formatIndex = 0;
        appState().ntsc = false;
        appState().sceneDetection = false;
        appState().splitSize = 3784704;
        ZRWindowServices::install(&services);
        zrv4l2::SimConfig card = zrv4l2::SimConfig::captureCard("Fault TV Card");
        card.speed = 25;
        tv = cards.backend->addCard("simfault:tv", card);
        cards.backend->addSound("simfault line in", 1.0);
        zrv4l2::SimConfig mpeg = zrv4l2::SimConfig::mpegEncoder("Fault MPEG Encoder");
        mpeg.speed = 25;
        cards.backend->addCard("simfault:mpeg", mpeg);
    }
    void TearDown() override {
        page.reset();
        camera.reset();
        ZRWindowServices::install(nullptr);
        appState().hub = nullptr;
        appState().splitSize = 0;
        appState().ntsc = false;
        appState().formatIndex = 0;
        appState().setSettings(nullptr, nullptr);
        for (long kind : ZRGraphFactory::kSlotKinds)
            ZRGraphFactory::registerPathMaker(kind, {});
    }
    QConfig& settings() {
        appState().settings()->setGroup(QStringLiteral("General Settings"));
        return *appState().settings();
    }
    QString folder() const { return dir.filePath(QStringLiteral("into")); }
    QString file(const char* name) const { return QDir(folder()).filePath(QLatin1String(name)); }

    /// A row begins: an empty capture folder whose next name is "capture0001", nothing told.
    void startAfresh() {
        page.reset();
        camera.reset();
        hub.captured.clear();
        hub.messages.clear();
        services.informations.clear();
        services.questions.clear();
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        settings().writeEntry(QStringLiteral("MediaFolder"), folder());
        settings().writeEntry(QStringLiteral("MediaFile"), QStringLiteral("capture0001"));
    }
    ZRImportView& showPage() {
        page = std::make_unique<ZRImportView>(nullptr, "ZRImportView");
        page->resize(800, 560);
        page->show();
        return *page;
    }
    /// `device` chosen on the page (the card with its sound input and compressor); a page is
    /// shown first when none is.
    void choose(Device device) {
        if (device == Device::Camcorder && !camera) {
            camera = std::make_unique<capturetest::DVCameraFixture>(capturetest::tape250());
            camera->camera->setFreeRunningGate([gate = gate] { return gate->load(); });
        }
        // The encoder's project: a VCD stream, small enough to fill a disk soon.
        appState().ntsc = device == Device::MpegNtsc;
        appState().formatIndex = isMpeg(device) ? 1 : 0;
        ZRImportView& view = page ? *page : showPage();
        if (device == Device::CardUncompressed || device == Device::CardH264) {
            const int sound = view.audioDeviceCombo()->findText(QStringLiteral("simfault line in"),
                                                                Qt::MatchContains);
            ASSERT_GT(sound, 0);
            view.audioDeviceCombo()->setCurrentIndex(sound);
            view.slotAudioDeviceSelected(sound);
            const int encoder = view.encoderCombo()->findText(
                device == Device::CardH264 ? QStringLiteral("H.264")
                                           : QStringLiteral("-Select Video Encoder-"));
            ASSERT_GE(encoder, 0);
            view.encoderCombo()->setCurrentIndex(encoder);
            view.slotVideoEncoderSelected(encoder);
        }
        const int row = view.videoDeviceCombo()->findText(
            device == Device::Camcorder ? QStringLiteral("DV CAM/VCR")
            : isMpeg(device)            ? QStringLiteral("Kestrel 200 / Wren 100")
                                        : QStringLiteral("WDM Fault TV Card"),
            Qt::MatchStartsWith);
        ASSERT_GT(row, 0);
        view.videoDeviceCombo()->setCurrentIndex(row);
        view.slotVideoDeviceSelected(row);
        ASSERT_NE(view.factory(), nullptr);
        ASSERT_NE(view.factory()->activePath(), nullptr);
    }
    ZRSceneSplitWriterNode* dvWriter() const {
        ZRGraphBase* g = page && page->factory() ? page->factory()->graph() : nullptr;
        if (!g || !g->graph()) return nullptr;
        for (ZRGraph::NodeId id : g->graph()->nodeIds())
            if (auto* w = g->graph()->node(id)->as<ZRSceneSplitWriterNode>()) return w;
        return nullptr;
    }
    ZRMvlWriterNode* mvlWriter() const {
        ZRGraphBase* g = page && page->factory() ? page->factory()->graph() : nullptr;
        if (!g || !g->graph()) return nullptr;
        for (ZRGraph::NodeId id : g->graph()->nodeIds())
            if (auto* w = g->graph()->node(id)->as<ZRMvlWriterNode>()) return w;
        return nullptr;
    }
    /// The camcorder's writer replaced by one that reserves through `reserve`, as the graph
    /// stands still.
    void replaceDvWriter(segments::ZRDVSceneSplitWriter::Reserve reserve) {
        ZRGraphBase* g = page->factory()->graph();
        page->factory()->setGraphState(0);
        ZRSceneSplitWriterNode* built = dvWriter();
        ASSERT_TRUE(built);
        ZRGraphPin* feed = built->inputPin(0)->peer();
        const std::string name = built->fileName();
        ZRGraphBase::Filter old = g->graph()->idOf(built);
        ASSERT_EQ(g->kill(&old), kZRGraphOk);
        auto writer = std::make_unique<ZRSceneSplitWriterNode>(std::move(reserve));
        ASSERT_EQ(writer->setFileName(name), kZRGraphOk);
        ZRGraphNode* added = writer.get();
        ASSERT_EQ(g->addFilter(std::move(writer), "replaced writer"), kZRGraphOk);
        ASSERT_EQ(g->connectPins(feed, added->inputPin(0)), kZRGraphOk);
        page->factory()->setGraphState(2);
    }
    /// The event loop run until `done`, for half a minute at most: a capture on a busy machine.
    static bool waitFor(const std::function<bool()>& done) {
        return capturetest::DVCameraFixture::waitFor(done, 30000);
    }
    /// Frames the capture's writer wrote so far.
    int64_t framesWritten() const {
        long captured = 0, dropped = 0;
        return page && page->factory() && page->factory()->frameCounts(&captured, &dropped)
                   ? captured
                   : 0;
    }
    /// The listings of captures named `stem` (this run's and later ones'), by file name.
    QStringList listingsOf(const char* stem) const {
        QStringList names;
        for (const QString& entry : hub.captured)
            if (entry.section(u':', 1).startsWith(QLatin1String(stem))) names << entry;
        return names;
    }

    QTemporaryDir dir;
    importtest::FakeHub hub;
    importtest::ScriptedServices services;
    cardtest::SimulatedCards cards;
    std::shared_ptr<zrv4l2::SimDevice> tv;
    std::unique_ptr<capturetest::DVCameraFixture> camera;
    /// Whether the camcorder sends frames (its tape runs past the page's start of a record).
    std::shared_ptr<std::atomic<bool>> gate = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<ZRImportView> page;
};

/// What the file a capture left holds.
struct Left {
    int64_t frames = 0; ///< counted by its header and index, once whole
    double videoSeconds = 0, audioSeconds = 0;
    /// How much longer than the pictures the sound may be: what one sound frame lasts.
    double soundFrame = 1e-3;
    bool whole = false;
    std::string decodeErrors;
};

Left examine(const QString& path) {
    Left left;
    const std::string name = QFile::encodeName(path).toStdString();
    const platform::AviCompletion completion = platform::completeCutShortAvi(name);
    left.whole = completion.outcome == platform::AviCompletion::Outcome::WasWhole;
    left.frames = completion.frames;
    const cardtest::AviContents contents = cardtest::readAvi(name);
    left.videoSeconds = contents.videoSeconds;
    left.audioSeconds = contents.audioSeconds;
    left.decodeErrors = ffprobe::decodeErrors(name);
    return left;
}

/// What an MPEG program stream a capture left holds: pictures and sound as decoded.
Left examineMpeg(const QString& path, double rate) {
    Left left;
    const std::string name = QFile::encodeName(path).toStdString();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // Whole: it starts with a pack and ends with the program end code.
        left.whole = bytes.startsWith(QByteArray("\0\0\1\xBA", 4)) &&
                     bytes.endsWith(QByteArray("\0\0\1\xB9", 4));
    }
    const ffprobe::Decoded decoded = ffprobe::decoded(name);
    left.frames = decoded.pictures;
    left.videoSeconds = double(decoded.pictures) / rate;
    left.audioSeconds = decoded.soundSeconds();
    if (decoded.sampleRate > 0)
        left.soundFrame = double(decoded.samplesPerSoundFrame) / decoded.sampleRate;
    left.decodeErrors = ffprobe::decodeErrors(name);
    return left;
}

class CaptureFaultTable : public CaptureFaultTest, public ::testing::WithParamInterface<Device> {};

TEST_P(CaptureFaultTable, EndsWholeToldAndListedOnceUnderEveryFault) {
    const Fault faults[] = {Fault::DiskFull,      Fault::NoRoomToBegin, Fault::SizeLimit,
                            Fault::RenameRefused, Fault::CloseRefused,  Fault::EndedUnlisted};
    const Device device = GetParam();
    const auto compressors = platform::aviCompressorNames(true);
    if (device == Device::CardH264 &&
        std::find(compressors.begin(), compressors.end(), "H.264") == compressors.end())
        GTEST_SKIP() << "no H.264 compressor here";
    {
        const bool mpeg = isMpeg(device);
        const bool camcorder = device == Device::Camcorder;
        const bool card = !mpeg && !camcorder;
        const double rate = device == Device::MpegNtsc ? 30000.0 / 1001.0 : 25.0;
        // Reservations before the disk fills: an encoder that looks ahead holds its first
        // pictures for a while, during which only the sound takes room; the MPEG writer
        // reserves a quarter megabyte at a time.
        const int roomCalls = device == Device::CardH264 ? 250 : mpeg ? 2 : 50;
        const auto examineLeft = [mpeg, rate](const QString& path) {
            return mpeg ? examineMpeg(path, rate) : examine(path);
        };
        for (const Fault fault : faults) {
            SCOPED_TRACE(std::string(nameOf(device)) + ": " + nameOf(fault));
            startAfresh();
            ASSERT_NO_FATAL_FAILURE(choose(device));
            ZRImportView& view = *page;
            std::optional<testsupport::FileSizeLimit> limit;
            std::optional<testsupport::Unwritable> unwritable;
            platform::ffmpeg::ReserveSpace reserve;
            switch (fault) {
            case Fault::DiskFull:
                reserve = reserveFailing(roomCalls, ENOSPC);
                break;
            case Fault::NoRoomToBegin:
                reserve = reserveFailing(0, ENOSPC);
                break;
            case Fault::SizeLimit:
                reserve = reserveFailing(roomCalls, EFBIG);
                break;
            case Fault::CloseRefused:
                reserve = reserveFailing(0, 0, true);
                break;
            case Fault::RenameRefused:
                // The camcorder's capture reaches a segment split once its folder refuses.
                if (camcorder) appState().splitSize = 3000;
                break;
            case Fault::EndedUnlisted:
                break;
            }
            if (reserve) {
                if (card) {
                    dynamic_cast<ZRWDMCapPath*>(view.factory()->activePath())
                        ->setWriterReserve(reserve);
                } else if (mpeg) {
                    ZRMvlWriterNode* writer = mvlWriter();
                    ASSERT_NE(writer, nullptr);
                    writer->setReserveFunction(reserve);
                } else {
                    ASSERT_NO_FATAL_FAILURE(replaceDvWriter(reserve));
                }
            }
            if (fault == Fault::CloseRefused)
                limit.emplace(device == Device::CardH264 || mpeg ? (1 << 20) : (6 << 20));

            view.slotStartRec();
            gate->store(true);
            if (fault == Fault::NoRoomToBegin && card) {
                // The card's writer cannot begin: the record ends at once. (The encoder's
                // writer learns it with the first pack, a moment after Record: the record ends
                // then, below.)
                EXPECT_EQ(view.recordState(), ZRImportView::Idle);
            }
            // The capture runs until its writer ends it, or for some frames.
            const bool endsByItself = fault == Fault::DiskFull || fault == Fault::NoRoomToBegin ||
                                      fault == Fault::SizeLimit || fault == Fault::CloseRefused;
            if (fault == Fault::RenameRefused) {
                ASSERT_TRUE(waitFor([&] { return framesWritten() >= 5; }));
                if (camcorder) gate->store(false);
                unwritable.emplace(QFile::encodeName(folder()).toStdString());
                if (!unwritable->works()) {
                    // Nothing here refuses a rename: the row cannot be run.
                    unwritable.reset();
                    view.slotStopRec();
                    RecordProperty("rename refused", "not run: no folder here refuses a rename");
                    continue;
                }
                gate->store(true);
            }
            if (endsByItself) {
                ASSERT_TRUE(waitFor([&] { return view.recordState() == ZRImportView::Idle; }));
            } else if (fault == Fault::RenameRefused && camcorder) {
                // The split's next segment cannot be made: the writer ends the capture.
                ASSERT_TRUE(waitFor([&] { return view.recordState() == ZRImportView::Idle; }));
            } else {
                ASSERT_TRUE(waitFor([&] { return framesWritten() >= 30; }));
                if (fault == Fault::EndedUnlisted) {
                    // The program ends between the capture's naming and its listing.
                    page.reset();
                } else {
                    view.slotStopRec();
                }
            }
            gate->store(false);
            limit.reset();
            unwritable.reset();
            appState().splitSize = 3784704;

            const QString told = services.informations.value(0);
            EXPECT_LE(services.informations.size(), 1)
                << services.informations.join('|').toStdString();
            const QString native = QDir::toNativeSeparators(folder());
            // What the capture's own box says, and where the capture went.
            QString capture = file(mpeg ? "capture0001.mpg" : "capture0001.avi");
            bool keptForTheNextStart = false;
            switch (fault) {
            case Fault::DiskFull:
            case Fault::SizeLimit: {
                const int reason =
                    fault == Fault::DiskFull ? capturedisplay::DiskFull : capturedisplay::SizeLimit;
                EXPECT_TRUE(told.startsWith(capturedisplay::stopMessage(reason)))
                    << told.toStdString();
                if (fault == Fault::DiskFull) {
                    EXPECT_TRUE(told.contains(" in '" + native + "'.")) << told.toStdString();
                }
                const QRegularExpressionMatch counted =
                    QRegularExpression(QStringLiteral("\nThe (\\d+) frames captured until then "
                                                      "are kept in '(.*)'\\.$"))
                        .match(told);
                ASSERT_TRUE(counted.hasMatch()) << told.toStdString();
                EXPECT_EQ(counted.captured(2), QDir::toNativeSeparators(capture));
                EXPECT_EQ(examineLeft(capture).frames, counted.captured(1).toLongLong());
                EXPECT_EQ(listingsOf("capture0001"),
                          QStringList{"Captured:" + QFileInfo(capture).fileName()});
                break;
            }
            case Fault::NoRoomToBegin:
                EXPECT_TRUE(told.startsWith("The capture could not begin because the disk space "
                                            "was exhausted in '" +
                                            native + "'"))
                    << told.toStdString();
                EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
                    << QDir(folder()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
                EXPECT_TRUE(hub.captured.isEmpty()) << hub.captured.join(' ').toStdString();
                // Its name stays free, and the preview runs again for the next Record.
                EXPECT_TRUE(view.capturePath().endsWith(QStringLiteral("capture0001.avi")) ||
                            view.capturePath().endsWith(QStringLiteral("capture0001.mvl")) ||
                            view.capturePath().endsWith(QStringLiteral("capture0001.ovl")));
                EXPECT_NE(view.factory()->activePath(), nullptr);
                EXPECT_TRUE(view.button(ZRImportView::RecordHddButton)->isEnabled());
                continue;
            case Fault::RenameRefused:
                if (card) {
                    // Completed, only its name waits: the words of the start-up's box.
                    EXPECT_EQ(told,
                              "What was captured until then was completed and is kept under its "
                              "\".part\" name, because its folder did not allow the rename: '" +
                                  QDir::toNativeSeparators(capture) +
                                  ".part'. Its name is tried again at the next start.");
                    EXPECT_TRUE(hub.captured.isEmpty()) << hub.captured.join(' ').toStdString();
                    EXPECT_TRUE(examine(capture + ".part").whole);
                    keptForTheNextStart = true;
                } else {
                    // Listed under its segment's name, and no file is said to have come: the
                    // camcorder's writer ends the capture at the split it cannot make, the
                    // encoder's cannot give the name when Stop ends it.
                    capture = file(mpeg ? "capture000101.mpg" : "capture000101.avi");
                    EXPECT_TRUE(told.contains(QString::fromLocal8Bit(std::strerror(EPERM))) ||
                                told.contains(QString::fromLocal8Bit(std::strerror(EACCES))))
                        << told.toStdString();
                    EXPECT_EQ(listingsOf("capture0001"),
                              QStringList{"Captured:" + QFileInfo(capture).fileName()});
                    EXPECT_TRUE(hub.messages.filter("a file had come under its name").isEmpty())
                        << hub.messages.join('|').toStdString();
                    EXPECT_FALSE(hub.messages.filter("could not take its own name").isEmpty())
                        << hub.messages.join('|').toStdString();
                }
                break;
            case Fault::CloseRefused: {
                EXPECT_TRUE(told.startsWith(capturedisplay::stopMessage(capturedisplay::SizeLimit)))
                    << told.toStdString();
                if (mpeg) {
                    // A program stream has no closing index to be refused: the write the limit
                    // refuses ends it at its last whole pack, and it is named and listed now.
                    const QRegularExpressionMatch counted =
                        QRegularExpression(QStringLiteral("\nThe (\\d+) frames captured until "
                                                          "then are kept in '(.*)'\\.$"))
                            .match(told);
                    ASSERT_TRUE(counted.hasMatch()) << told.toStdString();
                    EXPECT_EQ(counted.captured(2), QDir::toNativeSeparators(capture));
                    EXPECT_EQ(examineLeft(capture).frames, counted.captured(1).toLongLong());
                    EXPECT_EQ(listingsOf("capture0001"), QStringList{"Captured:capture0001.mpg"});
                    break;
                }
                EXPECT_TRUE(told.endsWith("and tried again at the next start."))
                    << told.toStdString();
                EXPECT_TRUE(hub.captured.isEmpty()) << hub.captured.join(' ').toStdString();
                if (camcorder) capture = file("capture000101.avi");
                keptForTheNextStart = true;
                break;
            }
            case Fault::EndedUnlisted:
                EXPECT_TRUE(told.isEmpty()) << told.toStdString();
                EXPECT_TRUE(hub.captured.isEmpty()) << hub.captured.join(' ').toStdString();
                keptForTheNextStart = true;
                break;
            }

            // The next start lists what the page could not, once, saying how it ended; a
            // capture listed already is not listed again.
            page.reset();
            hub.messages.clear();
            // As at a start: the page lists before it is shown with its device.
            ZRImportView& next = showPage();
            next.listUnfinishedCaptures();
            ASSERT_NO_FATAL_FAILURE(choose(device));
            const QString listed = "Captured:" + QFileInfo(capture).fileName();
            EXPECT_EQ(listingsOf("capture0001"), QStringList{listed});
            if (keptForTheNextStart) {
                const char* cause = fault == Fault::CloseRefused
                                        ? "stopped because the system's file size limit was "
                                          "reached"
                                    : fault == Fault::RenameRefused
                                        ? "that could not take its name"
                                        : "not yet listed when the program ended";
                EXPECT_FALSE(
                    hub.messages
                        .filter(QStringLiteral("Kept from a capture %1").arg(QLatin1String(cause)))
                        .isEmpty())
                    << hub.messages.join('|').toStdString();
                // Its name is moved on past it, and asked for again it is named as kept.
                EXPECT_FALSE(next.capturePath().endsWith(QStringLiteral("capture0001.avi")));
                next.fileNameCombo()->setEditText(QStringLiteral("capture0001"));
                next.slotFilenameActivated(QStringLiteral("capture0001"));
                ASSERT_FALSE(services.questions.isEmpty());
                EXPECT_TRUE(services.questions.last().startsWith("Kept from a capture"))
                    << services.questions.last().toStdString();
            } else {
                EXPECT_TRUE(services.questions.isEmpty())
                    << services.questions.join('|').toStdString();
            }

            // The file: whole, decoding clean, its sound no longer than its pictures.
            const Left left = examineLeft(capture);
            EXPECT_TRUE(left.whole) << capture.toStdString();
            EXPECT_GT(left.frames, 3);
            EXPECT_EQ(left.decodeErrors, "");
            EXPECT_NEAR(left.videoSeconds, double(left.frames) / rate, 0.01);
            EXPECT_LE(left.audioSeconds, left.videoSeconds + left.soundFrame)
                << left.audioSeconds << " s of sound, " << left.videoSeconds << " s of pictures";
            EXPECT_GT(left.audioSeconds, 0.0);
        }
    }
}

// One row a device; a device added here runs every fault.
INSTANTIATE_TEST_SUITE_P(Devices, CaptureFaultTable,
                         ::testing::Values(Device::CardUncompressed, Device::CardH264,
                                           Device::MpegPal, Device::MpegNtsc, Device::Camcorder),
                         [](const ::testing::TestParamInfo<Device>& info) {
                             switch (info.param) {
                             case Device::CardUncompressed:
                                 return std::string("CardUncompressed");
                             case Device::CardH264:
                                 return std::string("CardH264");
                             case Device::MpegPal:
                                 return std::string("MpegPal");
                             case Device::MpegNtsc:
                                 return std::string("MpegNtsc");
                             case Device::Camcorder:
                                 return std::string("Camcorder");
                             }
                             return std::string();
                         });

} // namespace capturefaults
