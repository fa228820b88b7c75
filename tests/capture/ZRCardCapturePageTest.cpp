// The capture page on the simulated capture card and MPEG encoder, through the registered card
// paths: preview, format lists, property controls reaching the device, recording into
// "Captured", and captures ended by the writer.

#include "capture/ZRCardPathMakers.h"
#include "capture/ZRImportViewDisplay.h"
#include "capture/ZRKestrelCapPath.h"
#include "capture/ZRTunerDialog.h"
#include "capture/ZRVideoWidget.h"
#include "capture/ZRWDMCapPath.h"
#include "classes/widgets/ZRLabel.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSkinStyle.h"
#include "platform/aviwriter/AviCompletion.h"
#include "platform/playback/ZRAlsaOutput.h"
#include "platform/segments/MpegJoiner.h"
#include "platform/segments/ZRSegmentList.h"
#include "platform/v4l2/ZRMvlWriterNode.h"
#include "tests/capture/CardTestSupport.h"
#include "tests/capture/ImportViewFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/InkContrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <linux/videodev2.h>

#include <fstream>
#include <optional>

using importtest::FakeHub;
using importtest::ScriptedServices;
using zrv4l2::SimConfig;
using zrv4l2::SimDevice;

namespace cardpagetest {

constexpr long kCardKinds[] = {0x011, 0x021, 0x022, 0x081, 0x201, 0x202, 0x251, 0x252};

class CardPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        useShellSkin();
        zrcapture::registerCardPathMakers();
        appState().setSettings(
            new QConfig(QConfig::Flavour::Program, dir.filePath(QStringLiteral("clipstead.ini"))),
            [](QConfig* c) { delete c; });
        settings().writeEntry(QStringLiteral("MediaFolder"), dir.path());
        settings().writeEntry(QStringLiteral("MediaFile"), QStringLiteral("capture0001"));
        appState().hub = &hub;
        appState().formatIndex = 1; // VCD: the encoder's stream stays small
        appState().ntsc = false;
        appState().sceneDetection = false;
        appState().splitSize = 150;
        ZRWindowServices::install(&services);
        SimConfig card = SimConfig::captureCard("Simulated TV Card");
        card.speed = 25;
        tv = cards.backend->addCard("simpage:tv", card);
        cards.backend->addSound("simpage line in", 1.0);
        SimConfig mpeg = SimConfig::mpegEncoder("Simulated MPEG Encoder");
        mpeg.speed = 25;
        encoder = cards.backend->addCard("simpage:mpeg", mpeg);
    }
    void TearDown() override {
        page.reset();
        ZRWindowServices::install(nullptr);
        appState().hub = nullptr;
        appState().splitSize = 0;
        appState().formatIndex = 0;
        appState().setSettings(nullptr, nullptr);
        for (long kind : kCardKinds)
            ZRGraphFactory::registerPathMaker(kind, {});
    }
    QConfig& settings() {
        appState().settings()->setGroup(QStringLiteral("General Settings"));
        return *appState().settings();
    }
    ZRImportView& shown() {
        page = std::make_unique<ZRImportView>(nullptr, "ZRImportView");
        page->resize(800, 560);
        page->show();
        return *page;
    }
    /// The page shown afresh over an empty capture folder, proposing "capture0001", with nothing
    /// captured or told yet.
    ZRImportView& shownOnAnEmptyFolder() {
        hub.captured.clear();
        services.informations.clear();
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        settings().writeEntry(QStringLiteral("MediaFile"), QStringLiteral("capture0001"));
        return shown();
    }
    /// Selects the card's sound input as the page's sound device; false when it is not listed.
    bool selectLineIn() {
        const int sound = page->audioDeviceCombo()->findText(QStringLiteral("simpage line in"),
                                                             Qt::MatchContains);
        if (sound <= 0) return false;
        page->audioDeviceCombo()->setCurrentIndex(sound);
        page->slotAudioDeviceSelected(sound);
        return true;
    }
    /// Selects the device whose list text starts with `text`.
    void select(const char* text) {
        const int row =
            page->videoDeviceCombo()->findText(QString::fromUtf8(text), Qt::MatchStartsWith);
        ASSERT_GT(row, 0) << text;
        page->videoDeviceCombo()->setCurrentIndex(row);
        page->slotVideoDeviceSelected(row);
        ASSERT_NE(page->factory(), nullptr);
        ASSERT_NE(page->factory()->activePath(), nullptr) << text;
    }
    /// Lets queued events through until `done` or `ms` passed.
    template <class Fn> bool waitFor(Fn done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return true;
    }
    int selectorRow(const char* text) const {
        return page->propertySelector()->findText(QString::fromUtf8(text));
    }
    void choose(const char* text) {
        const int i = selectorRow(text);
        ASSERT_GE(i, 0) << text;
        page->propertySelector()->setCurrentIndex(i);
        page->slotAVPropSelect(i);
    }
    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    FakeHub hub;
    ScriptedServices services;
    cardtest::SimulatedCards cards;
    std::shared_ptr<SimDevice> tv, encoder;
    std::unique_ptr<ZRImportView> page;
};

int64_t sizeOf(const QString& path) {
    return QFileInfo(path).size();
}

bool startsWithPack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char b[4] = {};
    in.read(reinterpret_cast<char*>(b), 4);
    return in.gcount() == 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA;
}

TEST_F(CardPageTest, TheCardPreviewsListsFormatsAndRecordsAnAviIntoCaptured) {
    ZRImportView& view = shown();
    ASSERT_TRUE(selectLineIn());
    select("WDM Simulated TV Card");
    EXPECT_EQ(view.graphKind(), 0x011);
    // Live preview: the card's frames reach the preview window.
    ASSERT_TRUE(waitFor([&] { return tv->framesMade() >= 5; }, 5000));
    EXPECT_TRUE(view.button(ZRImportView::RecordHddButton)->isEnabled());

    // The card's sizes and the sound device's formats, the keys following the choice.
    ASSERT_GT(view.resolutionCombo()->count(), 1);
    EXPECT_TRUE(view.resolutionCombo()->isEnabled());
    EXPECT_GT(view.audioFormatCombo()->count(), 0);
    const int small = view.resolutionCombo()->findText(QStringLiteral("352x288"));
    ASSERT_GE(small, 0);
    view.resolutionCombo()->setCurrentIndex(small);
    view.slotResolutionSelected(small);
    EXPECT_EQ(tv->format().width, 352u);
    EXPECT_EQ(settings().readNumEntry(QStringLiteral("lastVResX")), 352);

    QWidget edit;
    appState().editButton = &edit;
    view.button(ZRImportView::RecordHddButton)->click();
    ASSERT_EQ(view.recordState(), ZRImportView::Recording);
    EXPECT_FALSE(edit.isEnabled());
    // Two seconds of pictures.
    const int64_t before = tv->framesMade();
    ASSERT_TRUE(waitFor([&] { return tv->framesMade() >= before + 50; }, 15000));
    view.button(ZRImportView::StopHddButton)->click();
    appState().editButton = nullptr;

    EXPECT_EQ(view.recordState(), ZRImportView::Idle);
    EXPECT_EQ(hub.captured, QStringList{QStringLiteral("Captured:capture0001.avi")});
    EXPECT_TRUE(hub.messages.filter(QStringLiteral("frames captured")).size() == 1)
        << hub.messages.join(u'|').toStdString();
    const auto avi = cardtest::readAvi(file(QStringLiteral("capture0001.avi")).toStdString());
    EXPECT_GE(avi.frameNumbers.size(), 25u);
    EXPECT_GT(avi.audioSeconds, 0.5);
    // The next capture is prepared under the next name, the preview running again.
    EXPECT_TRUE(view.capturePath().endsWith(QStringLiteral("capture0002.avi")));
    EXPECT_NE(view.factory()->activePath(), nullptr);
}

// In an NTSC project a card that offers NTSC is driven in it and delivers its rate; a card that
// offers only PAL keeps delivering 25 pictures a second, and its file says so. Either way the
// pictures last as long as the sound.
TEST_F(CardPageTest, TheFileSaysTheRateOfThePicturesItHolds) {
    appState().ntsc = true;
    const auto restore = qScopeGuard([] { appState().ntsc = false; });
    SimConfig both = SimConfig::captureCard("Standards Card");
    both.paceByStandard = true;
    SimConfig palOnly = SimConfig::captureCard("Pal Card");
    palOnly.paceByStandard = true;
    palOnly.standards = {{V4L2_STD_PAL_BG, "PAL-BG"}};
    const struct {
        const char* device;
        std::shared_ptr<SimDevice> card;
        double rate;
        bool ntsc;
    } cases[] = {
        {"WDM Standards Card", cards.backend->addCard("simpage:both", both), 30000.0 / 1001, true},
        {"WDM Pal Card", cards.backend->addCard("simpage:pal", palOnly), 25.0, false},
    };
    ZRImportView& view = shown();
    ASSERT_TRUE(selectLineIn());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        hub.captured.clear();
        select(c.device);
        EXPECT_EQ((c.card->currentStandard() & V4L2_STD_525_60) != 0, c.ntsc);
        ASSERT_TRUE(waitFor([&] { return c.card->framesMade() >= 5; }, 5000));
        view.slotStartRec();
        ASSERT_EQ(view.recordState(), ZRImportView::Recording);
        const int64_t before = c.card->framesMade();
        ASSERT_TRUE(waitFor([&] { return c.card->framesMade() >= before + 75; }, 20000));
        view.slotStopRec();
        ASSERT_EQ(hub.captured.size(), 1);
        const auto avi =
            cardtest::readAvi(file(hub.captured.front().section(u':', 1)).toStdString());
        ASSERT_GE(avi.frameNumbers.size(), 50u);
        // Half the step between the two rates' frame durations: a frame the card drops under
        // load does not tip one into the other.
        EXPECT_NEAR(avi.videoSeconds / double(avi.frameNumbers.size()), 1.0 / c.rate, 0.003);
        EXPECT_NEAR(avi.videoSeconds, avi.audioSeconds, 0.1 * avi.audioSeconds);
    }
}

TEST_F(CardPageTest, TheEncoderSplitsItsCaptureIntoAJoinedList) {
    ZRImportView& view = shown();
    select("Kestrel 200 / Wren 100");
    EXPECT_EQ(view.graphKind(), 0x251);
    EXPECT_TRUE(view.capturePath().endsWith(QStringLiteral("capture0001.mvl")));
    view.slotStartRec();
    ASSERT_EQ(view.recordState(), ZRImportView::Recording);
    // A VCD stream of 1150 kbit/s fills a 150 kB segment about once a second.
    ASSERT_TRUE(
        waitFor([&] { return QFile::exists(file(QStringLiteral("capture000103.mpg"))); }, 20000));
    view.slotStopRec();

    EXPECT_EQ(hub.captured, QStringList{QStringLiteral("Captured:capture0001.mvl")});
    std::string error;
    const auto list = segments::ZRSegmentList::read(
        file(QStringLiteral("capture0001.mvl")).toStdString(), &error);
    ASSERT_TRUE(list) << error;
    const auto parts = list->readableSegments();
    ASSERT_GE(parts.size(), 3u);
    for (const std::string& part : parts)
        EXPECT_TRUE(startsWithPack(part)) << part;
    EXPECT_TRUE(view.capturePath().endsWith(QStringLiteral("capture0002.mvl")));
}

/// ALSA's "default" made a device that cannot open, and the previews' sound sent there, for
/// the scope.
class UnopenableSoundOutput {
public:
    UnopenableSoundOutput() {
        EXPECT_TRUE(dir.isValid());
        const QString conf = dir.filePath(QStringLiteral("alsa.conf"));
        QFile file(conf);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pcm.!default { type hw card 63 }\n");
        file.close();
        had = qEnvironmentVariableIsSet("ALSA_CONFIG_PATH");
        before = qgetenv("ALSA_CONFIG_PATH");
        qputenv("ALSA_CONFIG_PATH", conf.toLocal8Bit());
        zrSetPreviewOutputFactory([] { return std::make_unique<ZRAlsaOutput>("default"); });
    }
    ~UnopenableSoundOutput() {
        zrSetPreviewOutputFactory([] { return std::make_unique<ZRNullOutput>(nullptr); });
        if (had)
            qputenv("ALSA_CONFIG_PATH", before);
        else
            qunsetenv("ALSA_CONFIG_PATH");
    }
    QTemporaryDir dir;
    bool had = false;
    QByteArray before;
};

TEST_F(CardPageTest, CapturesGoOnUnheardWhenTheSoundOutputDoesNotOpen) {
    UnopenableSoundOutput silent;
    {
        ZRAlsaOutput probe("default");
        ZRAudioFormat format;
        format.sampleRate = 44100;
        format.channels = 2;
        format.bitsPerSample = 16;
        ASSERT_FALSE(probe.open(format, nullptr));
    }
    ZRImportView& view = shown();
    ASSERT_TRUE(selectLineIn());

    // The card with its sound input: a moving preview, and a capture with pictures and sound.
    select("WDM Simulated TV Card");
    ASSERT_TRUE(waitFor([&] { return tv->framesMade() >= 5; }, 5000));
    EXPECT_TRUE(view.button(ZRImportView::RecordHddButton)->isEnabled());
    EXPECT_FALSE(hub.messages.contains(QStringLiteral("Can't initialize DirectShow")));
    view.slotStartRec();
    ASSERT_EQ(view.recordState(), ZRImportView::Recording);
    const int64_t before = tv->framesMade();
    ASSERT_TRUE(waitFor([&] { return tv->framesMade() >= before + 25; }, 15000));
    view.slotStopRec();
    ASSERT_EQ(hub.captured, QStringList{QStringLiteral("Captured:capture0001.avi")});
    const auto avi = cardtest::readAvi(file(QStringLiteral("capture0001.avi")).toStdString());
    EXPECT_GE(avi.frameNumbers.size(), 12u);
    EXPECT_GT(avi.audioSeconds, 0.3);

    // The MPEG encoder, whose preview plays its sound too.
    hub.captured.clear();
    select("Kestrel 200 / Wren 100");
    view.slotStartRec();
    ASSERT_EQ(view.recordState(), ZRImportView::Recording);
    ASSERT_TRUE(
        waitFor([&] { return QFile::exists(file(QStringLiteral("capture000202.mpg"))); }, 20000));
    view.slotStopRec();
    EXPECT_EQ(hub.captured, QStringList{QStringLiteral("Captured:capture0002.mvl")});
    EXPECT_FALSE(hub.messages.contains(QStringLiteral("Nothing was captured")));
    EXPECT_FALSE(hub.messages.contains(QStringLiteral("Can't initialize DirectShow")));
}

TEST_F(CardPageTest, AFailingWriteCollectsTheCaptureWithItsReason) {
    struct Case {
        int error;
        const char* message;
    } cases[] = {{ENOSPC, "disk space was exhausted"},
                 {EFBIG, "the system's file size limit was reached"},
                 // Any other cause is told as the system says it, with the file.
                 {EIO, "Input/output error"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ZRImportView& view = shownOnAnEmptyFolder();
        select("Kestrel 200 / Wren 100");
        auto* path = dynamic_cast<ZRKestrelCapPath*>(view.factory()->activePath());
        ASSERT_NE(path, nullptr);
        auto* writer =
            dynamic_cast<ZRMvlWriterNode*>(view.factory()->graph()->node(path->writer()));
        ASSERT_NE(writer, nullptr);
        // Room for a little more than half a segment.
        auto room = std::make_shared<size_t>(100 * 1024 + 77);
        const int error = c.error;
        writer->setWriteFunction([room, error](int fd, const void* data, size_t size) -> ssize_t {
            if (*room == 0) {
                errno = error;
                return -1;
            }
            const size_t n = std::min(*room, size);
            *room -= n;
            return ::write(fd, data, n);
        });
        view.slotStartRec();
        ASSERT_TRUE(waitFor([&] { return view.recordState() == ZRImportView::Idle; }, 20000));

        // The segment written, named as the capture's single file and announced, ending at its
        // last whole pack with the program end code, and the reason told.
        EXPECT_EQ(hub.captured, QStringList{QStringLiteral("Captured:capture0001.mpg")});
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("capture0001.mvl"))));
        const std::string part = file(QStringLiteral("capture0001.mpg")).toStdString();
        EXPECT_TRUE(startsWithPack(part));
        const int64_t size = sizeOf(QString::fromStdString(part));
        EXPECT_GT(size, 0);
        EXPECT_LE(size, int64_t(100 * 1024 + 77));
        QFile written(QString::fromStdString(part));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().endsWith(QByteArray("\0\0\1\xB9", 4)));
        ASSERT_EQ(services.informations.size(), 1);
        EXPECT_TRUE(services.informations.first().contains(QLatin1String(c.message)))
            << services.informations.first().toStdString();
        if (c.error == EIO) {
            EXPECT_TRUE(services.informations.first().contains(QStringLiteral("capture0001")))
                << services.informations.first().toStdString();
        }
        page.reset();
    }
}

// The card's capture stopped by a full disk or by the system's file size limit kept the room for
// its closing index: it is cut at its last whole frame and closed, listed, and the box counts
// the frames the file holds. One that cannot be closed even so (a disk that refuses even what
// was reserved) keeps its record: the box says so, and the next start completes and lists it.
TEST_F(CardPageTest, ACaptureStoppedByItsWriterEndsWholeOrIsCompletedAtTheNextStart) {
    struct Case {
        const char* what;
        int reserveFails;   ///< the errno the reservation fails with after 40 calls; 0: never
        bool refusedEvenSo; ///< reservations succeed, and the writes meet the file size limit
        QString reason;
    } cases[] = {
        {"no space", ENOSPC, false, capturedisplay::stopMessage(capturedisplay::DiskFull)},
        {"size limit", EFBIG, false, capturedisplay::stopMessage(capturedisplay::SizeLimit)},
        {"closing refused even so", 0, true,
         capturedisplay::stopMessage(capturedisplay::SizeLimit)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRImportView& view = shownOnAnEmptyFolder();
        ASSERT_TRUE(selectLineIn());
        select("WDM Simulated TV Card");
        auto* path = dynamic_cast<ZRWDMCapPath*>(view.factory()->activePath());
        ASSERT_NE(path, nullptr);
        auto calls = std::make_shared<int>(0);
        const int error = c.reserveFails;
        if (c.refusedEvenSo)
            path->setWriterReserve([](int, int64_t, int64_t) { return 0; });
        else
            path->setWriterReserve([calls, error](int fd, int64_t at, int64_t length) {
                return ++*calls > 40 ? error : ::posix_fallocate(fd, at, length);
            });
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.refusedEvenSo) limit.emplace(8 << 20);
            view.slotStartRec();
            ASSERT_EQ(view.recordState(), ZRImportView::Recording);
            ASSERT_TRUE(waitFor([&] { return view.recordState() == ZRImportView::Idle; }, 20000));
        }
        const QString file = this->file(QStringLiteral("capture0001.avi"));
        const QString native = QDir::toNativeSeparators(file);
        ASSERT_EQ(services.informations.size(), 1);
        const QString told = services.informations.first();
        EXPECT_TRUE(told.startsWith(c.reason)) << told.toStdString();
        if (c.refusedEvenSo) {
            // Its record stays: the next start completes and lists it.
            EXPECT_TRUE(hub.captured.isEmpty()) << hub.captured.join(' ').toStdString();
            EXPECT_TRUE(
                told.endsWith(QStringLiteral(".\nWhat was captured until then could not be "
                                             "completed: it is left as it is in '%1.part' and "
                                             "tried again at the next start.")
                                  .arg(native)))
                << told.toStdString();
            EXPECT_FALSE(QFile::exists(file));
            EXPECT_TRUE(view.capturePath().endsWith(QStringLiteral("capture0002.avi")));
            page.reset();
            ZRImportView& next = shown();
            EXPECT_EQ(next.listUnfinishedCaptures(), 1);
            EXPECT_EQ(hub.captured, QStringList{QStringLiteral("Captured:capture0001.avi")});
            EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));
            const platform::AviCompletion whole =
                platform::completeCutShortAvi(QFile::encodeName(file).toStdString());
            EXPECT_EQ(whole.outcome, platform::AviCompletion::Outcome::WasWhole);
            EXPECT_GT(whole.frames, 3);
            page.reset();
            continue;
        }
        EXPECT_EQ(hub.captured, QStringList{QStringLiteral("Captured:capture0001.avi")});
        // The frames the box names are those the file's header and index count.
        const QRegularExpressionMatch counted =
            QRegularExpression(QStringLiteral("\nThe (\\d+) frames captured until then are kept "
                                              "in '(.*)'\\.$"))
                .match(told);
        ASSERT_TRUE(counted.hasMatch()) << told.toStdString();
        EXPECT_EQ(counted.captured(2), native);
        const platform::AviCompletion whole =
            platform::completeCutShortAvi(QFile::encodeName(file).toStdString());
        EXPECT_EQ(whole.outcome, platform::AviCompletion::Outcome::WasWhole);
        EXPECT_EQ(whole.frames, counted.captured(1).toLongLong());
        EXPECT_GT(whole.frames, 3);
        const auto avi = cardtest::readAvi(QFile::encodeName(file).toStdString());
        EXPECT_EQ(int64_t(avi.frameNumbers.size()), whole.frames);
        EXPECT_NEAR(avi.videoSeconds, double(whole.frames) / 25.0, 0.05);
        page.reset();
    }
}

TEST_F(CardPageTest, PropertyControlsReachTheCard) {
    ZRImportView& view = shown();
    select("WDM Simulated TV Card");
    QStringList entries;
    for (int i = 0; i < view.propertySelector()->count(); ++i)
        entries << view.propertySelector()->itemText(i);
    EXPECT_EQ(entries,
              (QStringList{"-Select A/V Property-", "Brightness", "Contrast", "Hue", "Saturation",
                           "Sharpness", "TV Tuner", "TV Format", "TV Audio"}));
    // A capture card has no bit rate, whatever the project.
    EXPECT_EQ(selectorRow("Bitrate"), -1);

    struct Slider {
        const char* entry;
        int code;
        uint32_t control;
    } sliders[] = {{"Brightness", ZRImportView::Brightness, V4L2_CID_BRIGHTNESS},
                   {"Contrast", ZRImportView::Contrast, V4L2_CID_CONTRAST},
                   {"Hue", ZRImportView::Hue, V4L2_CID_HUE},
                   {"Saturation", ZRImportView::Saturation, V4L2_CID_SATURATION},
                   {"Sharpness", ZRImportView::Sharpness, V4L2_CID_SHARPNESS}};
    for (const Slider& s : sliders) {
        SCOPED_TRACE(s.entry);
        choose(s.entry);
        QSlider* slider = view.propertySlider(s.code);
        ASSERT_FALSE(slider->isHidden());
        EXPECT_EQ(slider->maximum(), 255);
        EXPECT_EQ(slider->value(), tv->controlValue(s.control));
        slider->setValue(40);
        EXPECT_EQ(tv->controlValue(s.control), 40);
    }

    // The inputs are the card's; choosing one routes it.
    ASSERT_FALSE(view.inputCombo()->isHidden());
    ASSERT_EQ(view.inputCombo()->count(), 3);
    view.inputCombo()->setCurrentIndex(2);
    view.slotAVPropVInputSelect(2);
    EXPECT_EQ(tv->currentInput(), 2u);
    EXPECT_EQ(view.inputCombo()->currentIndex(), 2);

    // The TV format by its name; the standard reaches the card.
    choose("TV Format");
    ASSERT_FALSE(view.tvFormatCombo()->isHidden());
    ASSERT_GT(view.tvFormatCombo()->count(), 1);
    const int other = view.tvFormatCombo()->currentIndex() == 0 ? 1 : 0;
    const v4l2_std_id was = tv->currentStandard();
    view.tvFormatCombo()->setCurrentIndex(other);
    view.slotAVPropVTVFormat(other);
    EXPECT_NE(tv->currentStandard(), was);
    EXPECT_TRUE(view.factory()->setAVPropName(9, view.tvFormatCombo()->itemText(1 - other)));
    EXPECT_EQ(tv->currentStandard(), was);
    EXPECT_FALSE(view.factory()->setAVPropName(9, QStringLiteral("PAL Q")));
    EXPECT_EQ(tv->currentStandard(), was);

    // The tuner's button opens the card's tuner dialog, which closes with the path.
    choose("TV Tuner");
    ASSERT_FALSE(view.tunerButton()->isHidden());
    view.tunerButton()->click();
    QPointer<ZRTunerDialog> dialog;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ZRTunerDialog*>(w); d && d->isVisible()) dialog = d;
    ASSERT_TRUE(dialog);
    page.reset();
    EXPECT_TRUE(!dialog || dialog->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
}

TEST_F(CardPageTest, TheEncoderOffersItsBitRateOutsideVcdAndSvcd) {
    appState().formatIndex = 3; // DVD
    ZRImportView& view = shown();
    select("Kestrel 200 / Wren 100");
    ASSERT_GE(selectorRow("Bitrate"), 0);
    choose("Bitrate");
    ASSERT_FALSE(view.bitrateSpin()->isHidden());
    EXPECT_EQ(view.bitrateSpin()->maximum(), 9800000); // the device's range
    view.bitrateSpin()->setValue(5000000);
    ASSERT_TRUE(view.bitrateAccept()->isEnabled());
    view.bitrateAccept()->click();
    EXPECT_EQ(view.appliedBitrate(), 5000000);
    // The graph is built again with the new peak, which the encoder gets.
    ASSERT_NE(view.factory()->activePath(), nullptr);
    EXPECT_EQ(encoder->controlValue(V4L2_CID_MPEG_VIDEO_BITRATE_PEAK), 5000000);

    appState().formatIndex = 1;
    view.refresh();
    EXPECT_EQ(selectorRow("Bitrate"), -1);
}

TEST_F(CardPageTest, ADeviceThatCannotBeBuiltIsSaidSo) {
    // An encoder that offers no DVD program stream cannot capture a DVD project.
    SimConfig config = SimConfig::mpegEncoder("Transport Only Encoder");
    for (auto& c : config.controls)
        if (c.id == V4L2_CID_MPEG_STREAM_TYPE) c.menu.resize(2);
    cards.backend->addCard("simpage:ts", config);
    appState().formatIndex = 3;
    ZRImportView& view = shown();
    // Listed, as any encoder without a name of the table, under the generic MPEG entry: the
    // second such entry is this one.
    int row = -1;
    for (int i = 0; i < view.videoDeviceCombo()->count(); ++i)
        if (view.videoDeviceCombo()->itemText(i).startsWith(QStringLiteral("Kestrel 200 / Wren")))
            row = i;
    ASSERT_GT(row, 0);
    view.videoDeviceCombo()->setCurrentIndex(row);
    view.slotVideoDeviceSelected(row);
    EXPECT_TRUE(hub.messages.contains(QStringLiteral("Can't initialize DirectShow")));
    EXPECT_TRUE(!view.factory() || !view.factory()->activePath());
    EXPECT_FALSE(view.button(ZRImportView::RecordHddButton)->isEnabled());
    // The next device builds as before.
    select("WDM Simulated TV Card");
}

// With CLIPSTEAD_CAPTURE_SCREENSHOT set to a folder, the page on the card (its formats, the
// brightness slider, the live picture) is saved there as "capture_card.png" to be looked at.
TEST_F(CardPageTest, ScreenshotOfThePageOnTheCard) {
    const QString folder = qEnvironmentVariable("CLIPSTEAD_CAPTURE_SCREENSHOT");
    if (folder.isEmpty()) GTEST_SKIP() << "CLIPSTEAD_CAPTURE_SCREENSHOT is not set";
    ZRImportView& view = shown();
    selectLineIn();
    select("WDM Simulated TV Card");
    choose("Brightness");
    // A second of live pictures, painted.
    const int64_t before = tv->framesMade();
    ASSERT_TRUE(waitFor([&] { return tv->framesMade() >= before + 25; }, 10000));
    QCoreApplication::processEvents();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("capture_card.png"));
    ASSERT_TRUE(view.grab().save(path));
}

} // namespace cardpagetest

namespace cardpagetest {

// While the selector shows no property, no property control is shown, whichever devices were
// chosen in which order; the rows under the band (the timer, its spin boxes, the space strip)
// overlap no shown control and stay inside the page at the size the window gives it at its
// first start, clear of the frame's bottom edge.
TEST_F(CardPageTest, NoPropertyControlShowsBeforeOneIsSelected) {
    const struct {
        const char* label;
        std::vector<const char*> devices;
        bool lineIn;
    } cases[] = {
        {"card", {"WDM Simulated TV Card"}, false},
        {"card, line in", {"WDM Simulated TV Card"}, true},
        {"camcorder, then card, line in", {"DV CAM/VCR", "WDM Simulated TV Card"}, true},
        {"card, then encoder", {"WDM Simulated TV Card", "Simulated MPEG Encoder"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ZRImportView& view = shown();
        view.resize(705, 428);
        for (const char* device : c.devices) {
            if (page->videoDeviceCombo()->findText(QString::fromUtf8(device),
                                                   Qt::MatchStartsWith) <= 0)
                continue; // no camcorder listed here
            select(device);
            if (c.lineIn) selectLineIn();
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(view.propertySelector()->currentIndex(), 0);
        std::vector<QWidget*> shownControls;
        for (QWidget* w : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden()) shownControls.push_back(w);
        for (QSlider* s : view.findChildren<QSlider*>())
            EXPECT_TRUE(s->isHidden()) << s->objectName().toStdString();
        EXPECT_TRUE(view.tunerButton()->isHidden());
        EXPECT_TRUE(view.tvFormatCombo()->isHidden());
        QWidget* lower[] = {view.timerCheck(), view.timeSpin(0), view.timeSpin(2),
                            view.freeLabel()};
        for (QWidget* w : lower) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(view.rect().adjusted(0, 0, 0, -10).contains(w->geometry()));
            for (QWidget* other : shownControls) {
                if (other == w || other->geometry().contains(w->geometry()) ||
                    w->geometry().contains(other->geometry()))
                    continue;
                EXPECT_FALSE(other->geometry().intersects(w->geometry()))
                    << other->objectName().toStdString();
            }
        }
        page.reset();
    }
}

} // namespace cardpagetest

namespace cardpagetest {

// The split warning comes when a card that cannot split is chosen, not again when its sound
// device is chosen after it; chosen anew after no device, the card warns again.
TEST_F(CardPageTest, TheSplitWarningComesOncePerChoiceOfTheCard) {
    appState().sceneDetection = true;
    shown();
    select("WDM Simulated TV Card");
    EXPECT_EQ(services.wren80Asked, 1);
    ASSERT_TRUE(selectLineIn());
    EXPECT_EQ(services.wren80Asked, 1);
    page->videoDeviceCombo()->setCurrentIndex(0);
    page->slotVideoDeviceSelected(0);
    select("WDM Simulated TV Card");
    EXPECT_EQ(services.wren80Asked, 2);
    appState().sceneDetection = false;
}

} // namespace cardpagetest

namespace cardpagetest {

// The rows under the property band move down when the card's selector and input rows come in;
// the timer caption and the units, painted in their new places, show the page's ground and not
// the space strip that stood there before, both in the window's backing store (what the screen
// shows: grab() would paint everything afresh) and as the page is drawn.
TEST_F(CardPageTest, TheTimerRowsShowThePageGroundAfterTheBandGrows) {
    appState().sceneDetection = true;
    ZRImportView& view = shown();
    view.resize(705, 428);
    // The style and palette the program gives the application: the skin's text colours.
    ZRSkinStyle style;
    const auto dropPage = qScopeGuard([&] { page.reset(); }); // before the style goes
    QPalette palette = style.standardPalette();
    style.polish(palette);
    view.setPalette(palette);
    view.setStyle(&style);
    for (QWidget* w : view.findChildren<QWidget*>())
        w->setStyle(&style);
    QTest::qWait(50);
    select("WDM Simulated TV Card");
    appState().sceneDetection = false;
    QTest::qWait(100);
    ASSERT_FALSE(view.propertySelector()->isHidden());
    const QImage presented =
        view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The ground beside the timer caption, where no row stood before.
    const QWidget* timer = view.findChild<ZRLabel*>(QStringLiteral("Record Timer"));
    ASSERT_NE(timer, nullptr);
    const QRgb page = drawn.pixel(timer->geometry().right() + 4, timer->y() + 2);
    for (const char* name : {"Record Timer", "Hrs", "Min", "Sec"}) {
        SCOPED_TRACE(name);
        auto* label = view.findChild<ZRLabel*>(QString::fromUtf8(name));
        ASSERT_NE(label, nullptr);
        const QRect area = label->geometry().adjusted(1, 1, -1, -1);
        for (const QImage* image : {&presented, &drawn}) {
            EXPECT_GE(inkcontrast::ofInk(*image, area), 4.5);
            EXPECT_LT(inkcontrast::between(image->pixel(area.topLeft()), page), 1.2);
        }
        EXPECT_EQ(presented.copy(area), drawn.copy(area));
    }
}

} // namespace cardpagetest
