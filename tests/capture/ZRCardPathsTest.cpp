/*
 * Drives the capture and playback path classes against simulated cards, checking what each path
 * sends to the device, what it reports back and what lands on disk or on the device's output. Each
 * test registers cards on a `SimulatedCards` backend, builds a path on a fresh `ZRGraphBase`
 * through `CardFixture`, then follows a fixed order: device name and files, `setCaptureSettings`,
 * `connectInternal`, then graph state 2 and `stream(1, 1)` to record, and state 0 to stop. Output
 * files are checked for MPEG program stream structure: pack headers, whole 2048-byte packs and the
 * 4-byte end code. Segment lists are checked by joining them, and decoded timing by ffprobe or
 * libavformat. The helpers in the anonymous namespaces read file heads and sizes, drain graph
 * events and build joined VCD segment lists for the playback tests.
 */
#include "capture/ZRCirrusDVRCapPath.h"
#include "capture/ZRDeviceInfo.h"
#include "capture/ZRKestrelCapPath.h"
#include "capture/ZROutsideFilters.h"
#include "capture/ZRPlaybackPaths.h"
#include "capture/ZRWDMCapPath.h"
#include "platform/ffmpeg/FFmpegHandles.h"
#include "platform/graph/ZRDecoderNode.h"
#include "platform/graph/ZRGraph.h"
#include "platform/segments/MpegJoiner.h"
#include "platform/segments/ZRMpegSegmentWriter.h"
#include "platform/segments/ZRSegmentList.h"
#include "platform/v4l2/ZRAviCaptureSinkNode.h"
#include "platform/v4l2/ZRCldvrSplitterNode.h"
#include "platform/v4l2/ZRLpcmRemuxNodes.h"
#include "platform/v4l2/ZRMvlWriterNode.h"
#include "platform/v4l2/ZRSimMpegEncoder.h"
#include "platform/v4l2/ZRV4l2CaptureNode.h"
#include "platform/v4l2/ZRV4l2OutputNode.h"
#include "tests/capture/CardTestSupport.h"
#include "tests/plugins/export/FFprobe.h"
#include "tests/support/GuiApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

using cardtest::SimulatedCards;
using zrv4l2::SimConfig;
using zrv4l2::SimDevice;

namespace {

// Gives each test case its own graph and path, so one case's nodes and events never reach the
// next.
template <class Path> struct CardFixture {
    // The application object comes first and the graph is built before the path is made, because
    // the path is constructed on `&base` and is expected to find a built graph.
    CardFixture() {
        testsupport::guiApplication();
        base.buildGraph();
        path = new Path(&base);
    }
    // `QPointer` turns null when the path is destroyed elsewhere, so deleting `data()` then
    // deletes nothing instead of freeing the path twice.
    ~CardFixture() { delete path.data(); }
    ZRGraphBase base;
    QPointer<Path> path;
};

// Builds the 17-entry settings array every test passes to `setCaptureSettings`. Entry 0 is the
// format and entry 2 the TV standard, with 2 giving the 288-line family and 1 the 240-line one in
// the WDM and Wren 80 tests. Every other entry stays 0, so the path's own defaults fill them.
std::vector<long> pal(long format = 0) {
    std::vector<long> w(17, 0);
    w[0] = format;
    w[2] = 2;
    return w;
}

// Waits, letting queued events through, until `done` or `ms` passed.
template <class Fn> bool waitFor(Fn done, int ms) {
    QElapsedTimer t;
    t.start();
    // Polls every 5 ms and gives up only once more than `ms` have passed, so a condition that
    // turns true just before the deadline still counts.
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(5);
    }
    return true;
}

// Returns up to `n` bytes from the start of the file. A missing or short file gives a shorter
// vector, because the buffer is cut to what `gcount` reports.
std::vector<uint8_t> fileHead(const std::string& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b(n);
    in.read(reinterpret_cast<char*>(b.data()), std::streamsize(n));
    b.resize(size_t(in.gcount()));
    return b;
}

// Opening at the end makes `tellg` the file's length. A file that cannot be opened gives -1, which
// fails every size check below.
int64_t fileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? int64_t(in.tellg()) : -1;
}

// True only when the file begins with the MPEG program stream pack start code 00 00 01 BA. A file
// shorter than 4 bytes fails the size test before any byte is read.
bool startsWithPack(const std::string& path) {
    const auto b = fileHead(path, 4);
    return b.size() == 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA;
}

// The events queued so far, as (code, first parameter).
std::vector<std::pair<long, intptr_t>> events(ZRGraphBase& base) {
    std::vector<std::pair<long, intptr_t>> list;
    long code = 0;
    intptr_t p1 = 0, p2 = 0;
    // Reads until `getEvent` reports false, so each call drains the queue, and later calls see
    // only events queued since.
    while (base.getEvent(&code, &p1, &p2, 0))
        list.emplace_back(code, p1);
    return list;
}

} // namespace

// Device classification is decided by the simulated device's kind (MPEG encoder or plain capture
// card) and by its name. Each row pins the family and model masks `gGetVidCapDevInfoList` reports
// for one card.
TEST(CardDevices, ClassifiedByNameAndFormats) {
    SimulatedCards cards;
    cards.backend->addCard("simcls:a", SimConfig::mpegEncoder("Hauppage Encoder"));
    cards.backend->addCard("simcls:b", SimConfig::captureCard("Sony Capture Card"));
    cards.backend->addCard("simcls:c", SimConfig::mpegEncoder("Kestrel Studio 200"));
    cards.backend->addCard("simcls:d", SimConfig::captureCard("Plain TV Card"));
    struct Row {
        const char* displayName;
        int32_t family, model;
    };
    const Row rows[] = {{"simcls:a", 4, 0x10},
                        {"simcls:b", 1, 1}, // a camcorder name does not make a card a camcorder
                        {"simcls:c", 4, 0x40},
                        {"simcls:d", 1, 1}};
    // The arguments -1, -1 ask for the whole list. Each card is then found by display name, so the
    // order of the list does not matter.
    const auto list = gGetVidCapDevInfoList(-1, -1);
    for (const Row& r : rows) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& rec) {
            return rec->displayName == QLatin1String(r.displayName);
        });
        ASSERT_NE(it, list.end()) << r.displayName;
        EXPECT_EQ((*it)->familyMask, r.family) << r.displayName;
        EXPECT_EQ((*it)->modelMask, r.model) << r.displayName;
        // Every simulated card reports the same device path, whatever its display name.
        EXPECT_EQ((*it)->devicePath, "platform:sim-0");
        EXPECT_FALSE((*it)->description.isEmpty());
    }
}

// Each row builds its own fixture, so the input list is read from a freshly connected path for
// each card.
TEST(WDMCapPath, InputsOfSeveralAndOfOneInputCards) {
    SimulatedCards cards;
    SimConfig one = SimConfig::captureCard("One Input Card");
    // Cuts the capture card down to a single input before it is registered, so the second row
    // tests a card with one input.
    one.inputs.resize(1);
    cards.backend->addCard("simwdm:three", SimConfig::captureCard("Three Input Card"));
    cards.backend->addCard("simwdm:one", one);
    struct Row {
        const char* device;
        QStringList inputs;
    };
    // The one-input card still reports two names. The table pins the lists the path produces, not
    // the count of the card's inputs.
    const Row rows[] = {{"simwdm:three", {"Tuner", "Composite", "S-Video"}},
                        {"simwdm:one", {"Composite", "SVideo"}}};
    for (const Row& r : rows) {
        CardFixture<ZRWDMCapPath> f;
        f.path->setDeviceName(QString::fromLatin1(r.device));
        const auto w = pal();
        f.path->setCaptureSettings(w.data(), 17);
        ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal())) << r.device;
        ZRAVProp prop;
        ASSERT_TRUE(f.path->getAVProp(zravprop::kInput, &prop));
        EXPECT_EQ(prop.names, r.inputs) << r.device;
        // `high` holds the number of input names, 3 or 2 here.
        EXPECT_EQ(prop.high, r.inputs.size());
    }
    // Routing reaches the card; it is refused while capturing.
    CardFixture<ZRWDMCapPath> f;
    f.path->setDeviceName("simwdm:three");
    ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
    // Setting input 2 must reach the simulated card itself. It is checked through the backend, not
    // through the path's own cached value.
    EXPECT_TRUE(f.path->setAVProp(zravprop::kInput, 2));
    EXPECT_EQ(cards.backend->card("simwdm:three")->currentInput(), 2u);
    ZRAVProp prop;
    ASSERT_TRUE(f.path->getAVProp(zravprop::kInput, &prop));
    EXPECT_EQ(prop.value, 2);
    // Code 6, which the Kestrel tests read as the bit rate range, is not offered by the WDM path,
    // so the read fails.
    EXPECT_FALSE(f.path->getAVProp(6, &prop));
    EXPECT_FALSE(f.path->setAVProp(10, 1)); // volume: read false, write nothing
}

// Checks the settings the WDM path derives before any device is connected, and then what it sets
// on a connected TV card.
TEST(WDMCapPath, SettingsSizesFormatsAndTuner) {
    CardFixture<ZRWDMCapPath> f;
    auto w = pal();
    // Standard 1 gives 352 by 240, and standard 2 changes only the height, to 288. The sound
    // settings read back as 44100 and 2, whatever the array held.
    w[2] = 1;
    f.path->setCaptureSettings(w.data(), 17);
    EXPECT_EQ(f.path->captureSetting(5), 352);
    EXPECT_EQ(f.path->captureSetting(6), 240);
    EXPECT_EQ(f.path->captureSetting(13), 44100);
    EXPECT_EQ(f.path->captureSetting(16), 2);
    w[2] = 2;
    f.path->setCaptureSettings(w.data(), 17);
    EXPECT_EQ(f.path->captureSetting(6), 288);
    // The durations fit 10,000,000 divided by the frame rate, rounded: 25 fps gives 400000, 29.97
    // gives 333666.99, rounded to 333667, and 12.5 gives 800000.
    EXPECT_EQ(ZRWDMCapPath::frameDuration(25.0), 400000);
    EXPECT_EQ(ZRWDMCapPath::frameDuration(29.97), 333667);
    EXPECT_EQ(ZRWDMCapPath::frameDuration(30.0), 333333);
    EXPECT_EQ(ZRWDMCapPath::frameDuration(12.5), 800000);

    SimulatedCards cards;
    SimConfig config = SimConfig::captureCard("TV Card");
    // The simulated driver answers 704 when asked for a width of 720. `speed = 200` runs the card
    // faster than real time.
    config.adjustWidth[720] = 704;
    config.speed = 200;
    auto device = cards.backend->addCard("simwdm:tv", config);
    cards.backend->addSound("simwdm sound", 8.0);
    f.path->setDeviceName("simwdm:tv");
    f.path->setAudioDeviceName("simwdm sound");
    ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
    // The sizes of the PAL family, largest first; a driver answering 704 for 720 is believed.
    ASSERT_FALSE(f.path->videoSizes().empty());
    // The list is checked for its largest PAL size, 720 by 576, while the device's own width shows
    // the driver's 704 was accepted. A later `videoSize(352, 288)` then reaches the device.
    EXPECT_EQ(f.path->videoSizes().front(), (ZRVideoResolution{720, 576}));
    EXPECT_EQ(device->format().width, 704u);
    EXPECT_TRUE(f.path->videoSize(352, 288));
    EXPECT_EQ(device->format().width, 352u);
    EXPECT_EQ(f.path->audioFormats().front(), (ZRAudioResolution{48000, 2, 16}));

    // Code 9: the formats of the PAL family by name.
    ZRAVProp formats;
    ASSERT_TRUE(f.path->getAVProp(zravprop::kTVFormat, &formats));
    EXPECT_TRUE(formats.names.contains("PAL I"));
    EXPECT_FALSE(formats.names.contains("NTSC M"));
    EXPECT_TRUE(f.path->setAVPropName(zravprop::kTVFormat, "PAL I"));
    EXPECT_EQ(device->currentStandard(), V4L2_STD_PAL_I);
    EXPECT_FALSE(f.path->setAVPropName(zravprop::kTVFormat, "PAL Q"));

    // The tuner's channel, input and sound mode chosen in preview survive the capture start.
    ZRAVProp tuner;
    EXPECT_TRUE(f.path->getAVProp(zravprop::kTVTuner, &tuner));
    int dialogs = 0;
    // Setting the TV audio property does not change a value; it asks for a property dialog,
    // counted here through the signal.
    QObject::connect(f.path, &ZRWDMCapPath::propertyDialogRequested, [&](int) { ++dialogs; });
    EXPECT_TRUE(f.path->setAVProp(zravprop::kTVAudio, 0));
    EXPECT_EQ(dialogs, 1);
    f.path->deviceNode()->setFrequency(543 * 16);
    f.path->deviceNode()->setAudioMode(V4L2_TUNER_MODE_LANG2);
    ASSERT_TRUE(f.path->setAVProp(zravprop::kInput, 0));
    QTemporaryDir dir;
    f.path->setOutputFile(dir.filePath("tv.mpg"));
    // Frequency, sound mode, input and standard are set while previewing, then `stream(1, 1)`
    // starts the capture, and the device must still hold all four afterward.
    ASSERT_TRUE(zrGraphSucceeded(f.path->stream(1, 1)));
    EXPECT_EQ(device->frequency(), 543u * 16);
    EXPECT_EQ(device->audioMode(), uint32_t(V4L2_TUNER_MODE_LANG2));
    EXPECT_EQ(device->currentInput(), 0u);
    EXPECT_EQ(device->currentStandard(), V4L2_STD_PAL_I);
    EXPECT_FALSE(f.path->setAVProp(zravprop::kInput, 1));
    EXPECT_FALSE(f.path->setAVProp(zravprop::kTVTuner, 0));
    // The capture is written as AVI: the requested `tv.mpg` becomes `tv.avi` in the same folder.
    EXPECT_EQ(f.path->captureFileName(), dir.filePath("tv.avi"));
    (void)f.base.setGraphState(0);
}

// Each row records PAL with sound through one compressor name. An empty name or an unknown one
// falls back to raw video, and the last row also has the card skip frames 10, 11 and 25.
TEST(WDMCapPath, CapturesPalWithSoundIntoAvi) {
    struct Row {
        const char* compressor;
        const char* codec;
        std::set<int64_t> gaps;
    };
    const Row rows[] = {{"Motion JPEG", "mjpeg", {}},
                        {"", "rawvideo", {}},
                        {"No Such Codec", "rawvideo", {10, 11, 25}}};
    for (const Row& r : rows) {
        SimulatedCards cards;
        SimConfig config = SimConfig::captureCard("TV Card");
        config.speed = 25; // real time: the preview's sound output plays in real time
        auto device = cards.backend->addCard("simavi:tv", config);
        // The simulated card leaves out these frame numbers, so the AVI writer must fill their
        // places by repeating the frame before.
        device->skipFrames(r.gaps);
        cards.backend->addSound("simavi sound", 1.0);
        CardFixture<ZRWDMCapPath> f;
        QTemporaryDir dir;
        f.path->setDeviceName("simavi:tv");
        f.path->setAudioDeviceName("simavi sound");
        f.path->setVideoEncoderName(QString::fromLatin1(r.compressor));
        f.path->setOutputFile(dir.filePath("capture.mpg"));
        const auto w = pal();
        f.path->setCaptureSettings(w.data(), 17);
        ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
        ASSERT_TRUE(f.path->videoSize(720, 576));
        ASSERT_TRUE(zrGraphSucceeded(f.path->stream(1, 1)));
        auto* node = f.path->deviceNode();
        ASSERT_TRUE(node);
        // 40 frames at 25 fps is about 1.6 s of capture, enough for the sound to have started and
        // for the injected gaps at 10, 11 and 25 to have passed.
        ASSERT_TRUE(waitFor([&] { return node->framesNotDropped() >= 40; }, 10000));
        // The writer is looked up while the graph still runs, because its repeat count is read
        // after the stop.
        auto* sink = dynamic_cast<ZRAviCaptureSinkNode*>(f.base.node(f.path->aviWriter()));
        ASSERT_TRUE(sink);
        ASSERT_EQ(f.base.setGraphState(0), kZRGraphOk);
        // Every frame the card skipped is repeated in the file (those before the sound began
        // are not in it).
        EXPECT_GE(node->framesDropped(), int64_t(r.gaps.size())) << r.compressor;
        EXPECT_LE(sink->framesRepeated(), node->framesDropped()) << r.compressor;

        const auto avi = cardtest::readAvi(dir.filePath("capture.avi").toStdString());
        EXPECT_EQ(avi.videoCodec, r.codec);
        ASSERT_GE(avi.frameNumbers.size(), 30u) << r.compressor;
        // In order, each skipped number standing in for by the frame before it.
        // The file starts with the sound; from its first frame on the numbers run in order,
        // each one skipped (injected, or lost on a loaded machine) standing in for by the frame
        // before it.
        int64_t repeats = 0;
        // Frame numbers must never go backward. An equal pair is a repeat, and the count of
        // repeats is bounded by the injected gaps below and by the device's drop count above.
        for (size_t i = 1; i < avi.frameNumbers.size(); ++i) {
            const int64_t before = avi.frameNumbers[i - 1], now = avi.frameNumbers[i];
            EXPECT_GE(now, before) << r.compressor << " frame " << i;
            if (now == before) ++repeats;
        }
        EXPECT_GE(repeats, int64_t(r.gaps.size())) << r.compressor;
        EXPECT_LE(repeats, node->framesDropped()) << r.compressor;
        // When the device dropped exactly the injected frames, the numbers must cover a contiguous
        // range. For example, 60 frames from 5 to 64 give 64 - 5 + 1 = 60.
        if (node->framesDropped() == int64_t(r.gaps.size())) {
            // Nothing lost besides the injected gaps: every frame's place is filled.
            EXPECT_EQ(avi.frameNumbers.back() - avi.frameNumbers.front() + 1,
                      int64_t(avi.frameNumbers.size()))
                << r.compressor;
        }
        // The sound keeps step with the pictures: within a frame and a sound block at the end,
        // plus the frames a slow build (the sanitizers, a loaded machine) still has queued when
        // the stop comes while the sound's last block is in: a few frames, never a drift.
        EXPECT_NEAR(avi.audioSeconds, avi.videoSeconds, 0.04 + 0.04 + 0.2) << r.compressor;
    }
}

// Without a sound device the AVI holds the pictures alone, no empty sound stream.
TEST(WDMCapPath, CapturesVideoOnlyWithoutASoundDevice) {
    SimulatedCards cards;
    SimConfig config = SimConfig::captureCard("TV Card");
    config.speed = 25;
    cards.backend->addCard("simavi:mute", config);
    // Only a video card is registered, and no sound device is named, so the path must build
    // without a sound branch.
    CardFixture<ZRWDMCapPath> f;
    QTemporaryDir dir;
    f.path->setDeviceName("simavi:mute");
    f.path->setOutputFile(dir.filePath("capture.mpg"));
    const auto w = pal();
    f.path->setCaptureSettings(w.data(), 17);
    ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
    ASSERT_TRUE(zrGraphSucceeded(f.path->stream(1, 1)));
    auto* node = f.path->deviceNode();
    ASSERT_TRUE(node);
    ASSERT_TRUE(waitFor([&] { return node->framesNotDropped() >= 20; }, 10000));
    ASSERT_EQ(f.base.setGraphState(0), kZRGraphOk);
    const auto avi = cardtest::readAvi(dir.filePath("capture.avi").toStdString());
    EXPECT_GE(avi.frameNumbers.size(), 10u);
    // The AVI must carry no sound stream at all, not an empty one.
    EXPECT_EQ(avi.audioStreams, 0);
}

TEST(KestrelCapPath, SettingsByModelAndFormat) {
    struct Row {
        ZRKestrelCapPath::Model model;
        long format, standard;
        long version, width, height, gop, rate7, rate8, rate9, variable, audioRate, audioBits;
    };
    using M = ZRKestrelCapPath::Model;
    // Each row gives a model, a format and a standard, then the settings expected back: version,
    // width, height, GOP, the three rates at settings 7, 8 and 9, the variable flag, sound rate
    // and bits. The Kestrel 250 at format 1 follows the standard for its height and sound rate,
    // while the Kestrel 200 row keeps 48000.
    const Row rows[] = {
        {M::Kestrel200, 1, 1, 1, 352, 240, 18, 1150000, 1150000, 1150000, 0, 48000, 16},
        {M::Kestrel200, 2, 2, 2, 480, 576, 15, 2375000, 2376000, 2420000, 1, 48000, 16},
        {M::Kestrel200, 3, 2, 2, 720, 576, 12, 6000000, 4200000, 8000000, 1, 48000, 16},
        {M::Kestrel250, 1, 2, 1, 352, 288, 12, 1150000, 1150000, 1150000, 0, 44100, 16},
        {M::Kestrel250, 2, 1, 2, 480, 480, 15, 2375000, 2376000, 2420000, 1, 44100, 16},
        {M::Kestrel250, 4, 2, 2, 720, 576, 12, 6000000, 4200000, 8000000, 1, 48000, 16},
    };
    testsupport::guiApplication();
    ZRGraphBase base;
    for (const Row& r : rows) {
        ZRKestrelCapPath path(&base, r.model);
        auto w = pal(r.format);
        w[2] = r.standard;
        path.setCaptureSettings(w.data(), 17);
        // The settings are read in a different order from their indices so that they line up with
        // the row's fields. Index 3 is the GOP and comes fourth.
        const long got[] = {path.captureSetting(1),  path.captureSetting(5),
                            path.captureSetting(6),  path.captureSetting(3),
                            path.captureSetting(7),  path.captureSetting(8),
                            path.captureSetting(9),  path.captureSetting(10),
                            path.captureSetting(13), path.captureSetting(15)};
        const long want[] = {r.version, r.width, r.height,   r.gop,       r.rate7,
                             r.rate8,   r.rate9, r.variable, r.audioRate, r.audioBits};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(got[i], want[i]) << r.format << " field " << i;
        // Settings 16 and 4 read 3 for every model and format in the table.
        EXPECT_EQ(path.captureSetting(16), 3);
        EXPECT_EQ(path.captureSetting(4), 3);
    }
    // Variable mode's average for a peak; the split limit's default and floor.
    const uint32_t averages[][2] = {{6000000, 4200000}, {2420000, 2376000}, {8000000, 6000000}};
    // Each pair is a peak rate and the average rate the variable mode uses for it: 6000000 gives
    // 4200000, 2420000 gives 2376000, and 8000000 gives 6000000.
    for (const auto& a : averages)
        EXPECT_EQ(ZRKestrelCapPath::averageForPeak(a[0]), a[1]);
    ZRKestrel250CapPath path(&base);
    // A limit of 0 selects the default of 4000000, while 100 is raised to the floor of 150.
    path.setSplitLimit(0);
    EXPECT_EQ(path.splitLimit(), 4000000);
    path.setSplitLimit(100);
    EXPECT_EQ(path.splitLimit(), 150);
}

TEST(KestrelCapPath, EncoderReceivesTheSettingsInOrder) {
    SimulatedCards cards;
    auto device = cards.backend->addCard("simk:250", SimConfig::mpegEncoder("Kestrel Studio 250"));
    CardFixture<ZRKestrel250CapPath> f;
    f.path->setDeviceName("simk:250");
    auto w = pal(3);
    // Stored as given (the settings operation would fix the GOP): a GOP of 30 goes out as 20.
    w[1] = 2;
    w[3] = 30;
    w[4] = 5;
    w[5] = 720;
    w[6] = 576;
    w[9] = 6000000;
    w[10] = 1;
    w[13] = 48000;
    // Calling the base class's `setCaptureSettings` stores the array as given, bypassing the
    // Kestrel path's own override and the corrections it would make, such as the GOP of 30.
    f.path->ZRFilterPathBase::setCaptureSettings(w.data(), 17);
    ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
    using L = std::vector<std::pair<uint32_t, int32_t>>;
    // The controls must arrive in exactly this order: stream type, then video, then sound. The
    // rate pair shows the variable mode's average for the 6000000 peak, 4200000, sent before the
    // peak.
    EXPECT_EQ(device->controlsReceived(),
              (L{{V4L2_CID_MPEG_STREAM_TYPE, V4L2_MPEG_STREAM_TYPE_MPEG2_DVD},
                 {V4L2_CID_MPEG_VIDEO_ENCODING, V4L2_MPEG_VIDEO_ENCODING_MPEG_2},
                 {V4L2_CID_MPEG_VIDEO_GOP_SIZE, 20},
                 {V4L2_CID_MPEG_VIDEO_B_FRAMES, 2},
                 {V4L2_CID_MPEG_VIDEO_BITRATE_MODE, V4L2_MPEG_VIDEO_BITRATE_MODE_VBR},
                 {V4L2_CID_MPEG_VIDEO_BITRATE, 4200000},
                 {V4L2_CID_MPEG_VIDEO_BITRATE_PEAK, 6000000},
                 {V4L2_CID_MPEG_AUDIO_L2_BITRATE, 11},
                 {V4L2_CID_MPEG_AUDIO_SAMPLING_FREQ, 1}}));
    // The first trace records the minimum bit rate the encoder's range reported when the build
    // began.
    EXPECT_EQ(f.path->traces().front(), "connectInternal: VideoRange.ulMinimumBitrate=1000000");
    EXPECT_EQ(device->format().width, 720u);

    // Code 6 reads the range and the peak; code 7 the Kestrel 250's inputs.
    ZRAVProp rate;
    // The bit rate property takes its low and high from the encoder's range, and its value from
    // the peak stored in setting 9.
    ASSERT_TRUE(f.path->getAVProp(zravprop::kBitRate, &rate));
    EXPECT_EQ(rate.low, 1000000);
    EXPECT_EQ(rate.high, 9800000);
    EXPECT_EQ(rate.value, 6000000);
    ZRAVProp inputs;
    ASSERT_TRUE(f.path->getAVProp(zravprop::kInput, &inputs));
    EXPECT_EQ(inputs.names, (QStringList{"Composite", "SVideo", "1394"}));
    EXPECT_TRUE(f.path->setAVProp(zravprop::kInput, 1));
    EXPECT_EQ(device->currentInput(), 1u);
    ASSERT_TRUE(zrGraphSucceeded(f.path->stream(1, 1)));
    EXPECT_FALSE(f.path->setAVProp(zravprop::kInput, 2)); // refused while capturing
    EXPECT_EQ(device->currentInput(), 1u);
    (void)f.base.setGraphState(0);
}

// `encoderSettings` is a pure function of the settings array, the model, the device's model mask,
// the encoder's range and a fourth argument left empty here, so the cap can be tested without a
// device.
TEST(KestrelCapPath, ConstantRateCappedAndProgramStreamRequired) {
    // Constant mode: a Kestrel 250 (model 0x10) takes no more than 6 Mbit/s.
    zrv4l2::EncoderVideoRange range{1000000, 9800000, 6000000};
    auto w = pal(3);
    w[7] = 9000000;
    w[10] = 0;
    w[5] = 720;
    w[6] = 576;
    // With model mask 0x10 in constant mode, the 9000000 asked for is cut to 6000000 for both
    // average and peak. Mask 1 passes the 9000000 through.
    const auto s = ZRKestrelCapPath::encoderSettings(w.data(), ZRKestrelCapPath::Model::Kestrel250,
                                                     0x10, range, {});
    EXPECT_EQ(s.bitRate, 6000000u);
    EXPECT_EQ(s.peakBitRate, 6000000u);
    const auto other = ZRKestrelCapPath::encoderSettings(
        w.data(), ZRKestrelCapPath::Model::Kestrel250, 1, range, {});
    EXPECT_EQ(other.bitRate, 9000000u);

    // A device that offers no DVD program stream fails the build.
    SimulatedCards cards;
    SimConfig config = SimConfig::mpegEncoder("Transport Only Encoder");
    for (auto& c : config.controls)
        if (c.id == V4L2_CID_MPEG_STREAM_TYPE) c.menu.resize(2); // program and transport only
    cards.backend->addCard("simk:ts", config);
    CardFixture<ZRKestrel250CapPath> f;
    f.path->setDeviceName("simk:ts");
    const auto dvd = pal(3);
    f.path->setCaptureSettings(dvd.data(), 17);
    // The build stops with `kZRGraphTypeNotAccepted` when the stream type control lacks the DVD
    // program stream entry.
    EXPECT_EQ(f.path->connectInternal(), kZRGraphTypeNotAccepted);
}

TEST(KestrelCapPath, CapturesSegmentsThatJoinWithoutAGap) {
    SimulatedCards cards;
    auto device = cards.backend->addCard("simk:cap", SimConfig::mpegEncoder("Kestrel Studio 250"));
    CardFixture<ZRKestrel250CapPath> f;
    QTemporaryDir dir;
    f.path->setDeviceName("simk:cap");
    f.path->setOutputFile(dir.filePath("take.avi"));
    // The split limit is in kilobytes: each segment is held to 2000 kB, which the size check below
    // bounds as 2000 * 1024 bytes plus the end code.
    f.path->setSplitLimit(2000);
    auto w = pal(3);
    f.path->setCaptureSettings(w.data(), 17);
    // A constant 6 Mbit/s (the settings operation would make a DVD variable).
    w = {3, 2, 2, 12, 3, 720, 576, 6000000, 6000000, 6000000, 0, 5, 256000, 48000, 2, 16, 3};
    // The direct base class call keeps this constant 6 Mbit/s set as given. The plain
    // `setCaptureSettings` before it only primed the path with the DVD defaults.
    f.path->ZRFilterPathBase::setCaptureSettings(w.data(), 17);
    ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
    ASSERT_TRUE(f.path->intelliActive());
    // The graph runs (state 2) before `stream(1, 1)` starts writing, so the encoder is already
    // producing when the capture begins.
    ASSERT_EQ(f.base.setGraphState(2), kZRGraphOk);
    ASSERT_TRUE(zrGraphSucceeded(f.path->stream(1, 1)));
    // 30 seconds of pictures (made in about 30 s alone under the thread sanitizer; the wait
    // leaves room for a machine busy with other work).
    ASSERT_TRUE(waitFor([&] { return device->framesMade() >= 750; }, 180000));
    ASSERT_EQ(f.base.setGraphState(0), kZRGraphOk);
    auto* writer = dynamic_cast<ZRMvlWriterNode*>(f.base.node(f.path->writer()));
    ASSERT_TRUE(writer);
    const auto files = writer->segmentFiles();
    // Segment files are read from the writer after the stop, when the last segment has been
    // closed.
    ASSERT_GE(files.size(), 8u); // about 22 MB in pieces of 2000 kB
    for (const std::string& file : files) {
        EXPECT_TRUE(startsWithPack(file)) << file;
        // Every segment opens with a pack header, and none is longer than the limit plus the
        // 4-byte end code.
        EXPECT_LE(fileSize(file), 2000 * 1024 + 4);
        // Whole packs; the last segment ends with the program end code.
        EXPECT_EQ(fileSize(file) % 2048, file == files.back() ? 4 : 0) << file;
    }
    const std::string list = dir.filePath("take.mvl").toStdString();
    ASSERT_TRUE(segments::MpegSegmentList(list));
    std::string error;
    const auto joined = segments::ZRSegmentList::read(list, &error);
    ASSERT_TRUE(joined) << error;
    const auto positions = cardtest::barPositions(joined->readableSegments());
    ASSERT_GE(positions.size(), 700u);
    for (size_t i = 1; i < positions.size(); ++i) {
        // The moving bar's position wraps at 704, so the step is taken modulo 704 and made
        // non-negative. For example, 700 followed by 4 gives -696, plus 704, which is 8. A step
        // far from 8 means a picture was lost or repeated at a segment join.
        const int step = ((positions[i] - positions[i - 1]) % 704 + 704) % 704;
        ASSERT_NEAR(step, 8, 2) << "picture " << i << " of " << positions.size();
    }
}

// A capture of the encoder in real time holds the recorded time in pictures and in sound, and
// decodes cleanly: the device encodes as time passes, not ahead of it, and what it encoded
// before the stop reaches the file.
TEST(KestrelCapPath, CaptureHoldsTheRecordedTimeInPicturesAndSound) {
    SimulatedCards cards;
    SimConfig config = SimConfig::mpegEncoder("Kestrel Studio 250");
    config.speed = 25;
    auto device = cards.backend->addCard("simk:timed", config);
    CardFixture<ZRKestrel250CapPath> f;
    QTemporaryDir dir;
    f.path->setDeviceName("simk:timed");
    f.path->setOutputFile(dir.filePath("timed.mvl"));
    // 150 kB per segment with a VCD stream gives a new segment about every second, so 4 seconds of
    // capture crosses several joins.
    f.path->setSplitLimit(150); // a VCD stream fills a segment about once a second
    auto w = pal(1);
    f.path->setCaptureSettings(w.data(), 17);
    ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
    ASSERT_EQ(f.base.setGraphState(2), kZRGraphOk);
    // Ten frames must be made before timing starts, so the device is already running when `stream`
    // is called.
    ASSERT_TRUE(waitFor([&] { return device->framesMade() >= 10; }, 10000));
    // The recorded time lies between the time from the start's return to the stop's call and
    // the time from the start's call to the stop's return; a loaded machine widens the gap.
    QElapsedTimer recording;
    recording.start();
    ASSERT_TRUE(zrGraphSucceeded(f.path->stream(1, 1)));
    // `started` is when `stream` returned; the recording cannot have begun later than this.
    const double started = recording.elapsed() / 1000.0;
    QThread::msleep(4000);
    const double stopAsked = recording.elapsed() / 1000.0;
    ASSERT_EQ(f.base.setGraphState(0), kZRGraphOk);
    // `longest` runs from the `stream` call to the stop's return, and `shortest` from the `stream`
    // return to the stop's call. The recorded time must fall between them, with the margins below.
    const double longest = recording.elapsed() / 1000.0, shortest = stopAsked - started;
    auto* writer = dynamic_cast<ZRMvlWriterNode*>(f.base.node(f.path->writer()));
    ASSERT_TRUE(writer);
    ASSERT_GE(writer->segmentFiles().size(), 3u);
    // Concatenates segment files byte by byte into one file, so ffprobe decodes them as one
    // program stream.
    auto joinedInOne = [&](const std::vector<std::string>& files, const char* name) {
        const std::string whole = dir.filePath(QLatin1String(name)).toStdString();
        std::ofstream out(whole, std::ios::binary);
        for (const std::string& file : files) {
            std::ifstream in(file, std::ios::binary);
            out << in.rdbuf();
        }
        return whole;
    };
    const std::string whole = joinedInOne(writer->segmentFiles(), "whole.mpg");
    const ffprobe::Decoded d = ffprobe::decoded(whole);
    // The picture count over 25 fps gives the seconds of video.
    const double pictures = double(d.pictures) / 25.0;
    // One frame is 0.04 s, and one MPEG audio layer II block of 1152 samples at 44100 Hz is about
    // 0.026 s. These are the tolerances for the sound and pictures ending on different block
    // edges.
    const double frame = 0.04, soundBlock = 1152.0 / 44100;
    // Against each other: both timed by the device. Against the time between the two calls:
    // never ahead of it, and short of it by no more than the graph's restart takes.
    EXPECT_NEAR(d.soundSeconds(), pictures, frame + soundBlock);
    // Pictures may not exceed the time the capture was asked to run, plus one frame.
    EXPECT_LE(pictures, longest + frame);
    // Pictures may fall short of the shortest span by a frame plus 0.15 s for the graph's restart.
    EXPECT_GE(pictures, shortest - frame - 0.15);
    EXPECT_LE(d.soundSeconds(), longest + soundBlock);
    EXPECT_GE(d.soundSeconds(), shortest - soundBlock - 0.15);
    EXPECT_EQ(ffprobe::decodeErrors(whole), "");

    // Joined, the segments lose no more than the unfinished group at the end.
    const std::string list = dir.filePath("timed.mvl").toStdString();
    ASSERT_TRUE(segments::MpegSegmentList(list));
    std::string error;
    const auto joined = segments::ZRSegmentList::read(list, &error);
    ASSERT_TRUE(joined) << error;
    const std::string joinedWhole = joinedInOne(joined->readableSegments(), "joined.mpg");
    // The joined list may drop up to 15 pictures compared with the raw concatenation, the
    // unfinished group at its end, but must still decode without errors.
    EXPECT_GE(ffprobe::decoded(joinedWhole).pictures, d.pictures - 15);
    EXPECT_EQ(ffprobe::decodeErrors(joinedWhole), "");
}

TEST(KestrelCapPath, LostDeviceAndFailedWriteKeepWholeFiles) {
    struct Row {
        const char* what;
        bool lostDevice;
        long event;
    };
    // Each row ends a capture one way and names the event it must raise: the device failing, or
    // the writer failing.
    const Row rows[] = {{"device gone", true, kZREventDeviceLost},
                        {"disk full", false, kZREventErrorAbort}};
    for (const Row& r : rows) {
        SimulatedCards cards;
        auto device =
            cards.backend->addCard("simk:fail", SimConfig::mpegEncoder("Kestrel Studio 250"));
        CardFixture<ZRKestrel250CapPath> f;
        QTemporaryDir dir;
        f.path->setDeviceName("simk:fail");
        f.path->setOutputFile(dir.filePath("fail.mpg"));
        f.path->setSplitLimit(300);
        const auto w = pal(3);
        f.path->setCaptureSettings(w.data(), 17);
        ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
        auto* writer = dynamic_cast<ZRMvlWriterNode*>(f.base.node(f.path->writer()));
        ASSERT_TRUE(writer);
        if (r.lostDevice) {
            // The simulated device fails with -ENODEV after 8 reads, as a card unplugged
            // mid-capture.
            device->failAfter(8, -ENODEV);
        } else {
            // The shared counter lets the writer put down 200 kB plus 77 bytes in total. After
            // that, every write fails with ENOSPC. The odd 77 makes the last successful write land
            // in the middle of a pack.
            auto room = std::make_shared<size_t>(200 * 1024 + 77);
            writer->setWriteFunction([room](int fd, const void* data, size_t size) -> ssize_t {
                if (*room == 0) {
                    errno = ENOSPC;
                    return -1;
                }
                // A write that would go past the room is cut short, returning fewer bytes than
                // asked, the way a nearly full disk can.
                const size_t n = std::min(*room, size);
                *room -= n;
                return ::write(fd, data, n);
            });
        }
        ASSERT_EQ(f.base.setGraphState(2), kZRGraphOk);
        ASSERT_TRUE(zrGraphSucceeded(f.path->stream(1, 1)));
        std::vector<std::pair<long, intptr_t>> got;
        ASSERT_TRUE(waitFor(
            [&] {
                // `events` drains the queue on each call, so the events seen are kept in `got`
                // across polls; an event taken on one poll is then not lost to the next.
                for (const auto& e : events(f.base))
                    got.push_back(e);
                return std::any_of(got.begin(), got.end(),
                                   [&](const auto& e) { return e.first == r.event; });
            },
            30000))
            << r.what;
        const auto event = *std::find_if(got.begin(), got.end(),
                                         [&](const auto& e) { return e.first == r.event; });
        if (r.lostDevice) {
            // For the lost device, the event's first parameter must be the capture device node's
            // id.
            EXPECT_EQ(event.second, intptr_t(f.path->captureDevice()))
                << "the event names its node";
        }
        ASSERT_EQ(f.base.setGraphState(0), kZRGraphOk);
        const auto files = writer->segmentFiles();
        ASSERT_FALSE(files.empty()) << r.what;
        for (const std::string& file : files) {
            EXPECT_TRUE(startsWithPack(file)) << file;
            EXPECT_EQ(fileSize(file) % 2048, file == files.back() ? 4 : 0) << file;
        }
        std::string error;
        // After either failure, the list file must still be readable, unless the capture never
        // left its first segment.
        EXPECT_TRUE(segments::ZRSegmentList::read(dir.filePath("fail.mvl").toStdString(), &error) ||
                    files.size() == 1)
            << error;
        EXPECT_FALSE(cardtest::barPositions(files).empty()) << r.what;
    }
}

TEST(CirrusDVRCapPath, BoardAndSplitterReceiveTheSetUp) {
    using L = std::vector<std::pair<uint32_t, int32_t>>;
    using M = std::vector<std::pair<int, int32_t>>;
    struct Row {
        long format;
        int32_t rate;
        int32_t streamType;
        M passed;
        int32_t splitter7;
    };
    // Each row sets one format and pins the rate and stream type the board gets, the board method
    // calls with their values in order, and the splitter's method 7 value. The VCD row has one
    // more board call than the DVD row.
    const Row rows[] = {
        {1,
         1150000,
         V4L2_MPEG_STREAM_TYPE_MPEG1_VCD,
         {{54, 0},
          {35, 0},
          {37, 0},
          {34, 0},
          {26, 2},
          {28, 2},
          {39, 0},
          {22, 0},
          {24, 1},
          {58, 12},
          {26, 1},
          {38, 0}},
         0},
        {3,
         4000000,
         V4L2_MPEG_STREAM_TYPE_MPEG2_DVD,
         {{54, 0},
          {35, 0},
          {37, 0},
          {34, 0},
          {26, 2},
          {28, 5},
          {39, 1},
          {22, 1},
          {24, 1},
          {58, 12},
          {38, 0}},
         1},
    };
    for (const Row& r : rows) {
        SimulatedCards cards;
        auto device = cards.backend->addCard("simc:dvr", SimConfig::mpegEncoder("USB-PLM2 DVR"));
        CardFixture<ZRCirrusDVRCapPath> f;
        QTemporaryDir dir;
        f.path->setDeviceName("simc:dvr");
        f.path->setOutputFile(dir.filePath("dvr.avi"));
        const auto w = pal(r.format);
        f.path->setCaptureSettings(w.data(), 17);
        ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal())) << r.format;
        // The bit rate 4000000 of the set-up, then the format's; the stream code's type.
        L rates, types;
        // Only the bit rate and stream type controls are collected, so other controls may arrive
        // in any number without failing the check.
        for (const auto& c : device->controlsReceived()) {
            if (c.first == V4L2_CID_MPEG_VIDEO_BITRATE) rates.push_back(c);
            if (c.first == V4L2_CID_MPEG_STREAM_TYPE) types.push_back(c);
        }
        // The bit rate is sent twice: 4000000 first, then the format's rate, 1150000 for VCD or
        // 4000000 for DVD.
        EXPECT_EQ(rates, (L{{V4L2_CID_MPEG_VIDEO_BITRATE, 4000000},
                            {V4L2_CID_MPEG_VIDEO_BITRATE, r.rate}}));
        EXPECT_EQ(types, (L{{V4L2_CID_MPEG_STREAM_TYPE, r.streamType}}));
        EXPECT_EQ(f.path->deviceNode()->passedBoardMethods(), r.passed);
        auto* splitter = dynamic_cast<ZRCldvrSplitterNode*>(f.base.node(f.path->splitter()));
        ASSERT_TRUE(splitter);
        // The splitter's method calls and values are fixed apart from method 7, which follows the
        // format: 0 for VCD, 1 for DVD.
        EXPECT_EQ(
            splitter->methods(),
            (M{{3, 180000}, {5, 180000}, {7, r.splitter7}, {9, 0}, {11, 0}, {13, 0}, {15, 0}}));
        // The splitter writes to the output name with `.avi` replaced by `.mpg`.
        EXPECT_EQ(splitter->fileName(), dir.filePath("dvr.mpg").toStdString());
        // The PAL board was asked for its standard and told PAL.
        EXPECT_TRUE(device->currentStandard() & V4L2_STD_PAL);
    }
}

TEST(CirrusDVRCapPath, InputsAndTheLongFileName) {
    // Board inputs map to list indices as the table shows. Board values 0 and 9, outside those
    // known, give index 0.
    const int32_t boardToIndex[][2] = {{1, 1}, {2, 2}, {3, 0}, {4, 1}, {5, 3}, {0, 0}, {9, 0}};
    for (const auto& b : boardToIndex)
        EXPECT_EQ(ZRCirrusDVRCapPath::inputIndexOfBoard(b[0]), b[1]) << b[0];
    // The other direction: index 3 sends board input 5, and index 4, past the list, sends 0.
    const long indexToBoard[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 0}};
    for (const auto& i : indexToBoard)
        EXPECT_EQ(ZRCirrusDVRCapPath::boardInputOfIndex(i[0]), i[1]) << i[0];

    SimulatedCards cards;
    SimConfig config = SimConfig::mpegEncoder("USB-PLM2 DVR");
    // A fourth input numbered 3 is added to the simulated card, giving the path a fourth entry to
    // list.
    config.inputs.push_back({3, "IEEE 1394", V4L2_INPUT_TYPE_CAMERA, V4L2_STD_ALL});
    config.speed = 0;
    auto device = cards.backend->addCard("simc:in", config);
    CardFixture<ZRCirrusDVRCapPath> f;
    QTemporaryDir dir;
    // A path far longer than 260 characters is written where it says.
    QString folder = dir.path();
    // The folder name is extended until it passes 300 characters, so the output path is longer
    // than 260.
    while (folder.size() < 300)
        folder += QStringLiteral("/a-rather-long-folder-name-for-a-capture");
    ASSERT_TRUE(QDir().mkpath(folder));
    f.path->setDeviceName("simc:in");
    f.path->setOutputFile(folder + QStringLiteral("/evening news.avi"));
    const auto w = pal(3);
    f.path->setCaptureSettings(w.data(), 17);
    ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
    ZRAVProp inputs;
    ASSERT_TRUE(f.path->getAVProp(zravprop::kInput, &inputs));
    EXPECT_EQ(inputs.names, (QStringList{"Composite", "SVideo", "Tuner", "1394"}));
    ASSERT_TRUE(f.path->setAVProp(zravprop::kInput, 3)); // "1394" sends 5 to the board
    EXPECT_EQ(device->currentInput(), 3u);
    ASSERT_TRUE(f.path->getAVProp(zravprop::kInput, &inputs));
    EXPECT_EQ(inputs.value, 3);
    ASSERT_TRUE(f.path->setAVProp(zravprop::kInput, 1));
    // Index 1 selects the card's input 2. Device input numbers differ from list indices, and only
    // index 3 lines up in this case.
    EXPECT_EQ(device->currentInput(), 2u); // the S-Video input

    ASSERT_EQ(f.base.setGraphState(2), kZRGraphOk);
    ASSERT_TRUE(zrGraphSucceeded(f.path->stream(1, 1)));
    // Once capturing, neither the input nor the TV format may change.
    EXPECT_FALSE(f.path->setAVProp(zravprop::kInput, 0));
    EXPECT_FALSE(f.path->setAVProp(zravprop::kTVFormat, 0));
    ASSERT_TRUE(waitFor([&] { return device->framesMade() >= 50; }, 30000));
    ASSERT_EQ(f.base.setGraphState(0), kZRGraphOk);
    // The recording lands beside the requested `.avi` name with the `.mpg` extension, under the
    // long folder.
    const std::string file = (folder + QStringLiteral("/evening news.mpg")).toStdString();
    EXPECT_TRUE(startsWithPack(file)) << file.size();
    EXPECT_GT(fileSize(file), 100000);
}

namespace {

// A joined "OVMP" list of VCD segments made by the simulated encoder; the bytes of its
// segments one after the other.
std::vector<uint8_t> makeJoinedList(const std::string& base) {
    // Settings for a VCD stream: 352 by 288, constant 1150000 bits per second, 44100 Hz sound.
    zrv4l2::SimMpegEncoder encoder;
    zrv4l2::SimMpegSettings settings;
    settings.format = zrv4l2::DiscFormat::Vcd;
    settings.width = 352;
    settings.height = 288;
    settings.bitRate = settings.peakBitRate = 1150000;
    settings.variable = false;
    settings.sampleRate = 44100;
    if (!encoder.open(settings)) return {};
    segments::ZRMpegSegmentWriter writer;
    // Opens the writer with a 150 kB segment limit, so about 110 VCD frames spread over several
    // segments.
    if (!writer.open(base + ".mpg", 150)) return {};
    std::vector<uint8_t> chunk(10000);
    // A few frames more than the tests look for: the writer ends the last segment before its
    // last picture that others refer to.
    while (encoder.frames() < 110) {
        // Any failure to take from the encoder or to write returns an empty vector, which the
        // callers' size checks reject.
        const size_t n = encoder.take(chunk.data(), chunk.size());
        if (n == 0 || !writer.write(chunk.data(), n)) return {};
    }
    // The writer must be closed before the list can be joined, and the joined list must be
    // readable before its segments are read back.
    if (!writer.close() || !segments::MpegSegmentList(writer.listPath())) return {};
    std::string error;
    const auto list = segments::ZRSegmentList::read(writer.listPath(), &error);
    std::vector<uint8_t> all;
    // The bytes returned are the joined list's readable segments one after another. This is
    // exactly what a playback path must send to the device.
    for (const std::string& s : list->readableSegments()) {
        std::ifstream in(s, std::ios::binary);
        all.insert(all.end(), std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

} // namespace

TEST(PlaybackPaths, JoinedListReachesTheOutputUnchanged) {
    QTemporaryDir dir;
    const std::string base = dir.filePath("show").toStdString();
    const auto bytes = makeJoinedList(base);
    ASSERT_GT(bytes.size(), 300000u);
    {
        SimulatedCards cards;
        cards.backend->addCard("simpb:k250", SimConfig::mpegEncoder("Kestrel Studio 250"));
        auto output =
            cards.backend->addOutput("simpb:k250", SimConfig::output("Kestrel Studio 250"));
        CardFixture<ZRKestrel250PBPath> f;
        f.path->setDeviceName("simpb:k250");
        f.path->setInputFile(QString::fromStdString(base + ".mvl"));
        ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
        EXPECT_TRUE(f.path->traces().isEmpty());
        ASSERT_EQ(f.base.setGraphState(2), kZRGraphOk);
        // The output's bytes must equal the joined segments exactly, with nothing added, dropped
        // or reordered.
        ASSERT_TRUE(waitFor([&] { return output->outputBytes().size() >= bytes.size(); }, 30000));
        ASSERT_EQ(f.base.setGraphState(0), kZRGraphOk);
        EXPECT_TRUE(output->outputBytes() == bytes);
    }
    {
        SimulatedCards cards;
        cards.backend->addCard("simpb:dvr", SimConfig::mpegEncoder("USB-PLM2 DVR"));
        auto output = cards.backend->addOutput("simpb:dvr", SimConfig::output("USB-PLM2 DVR"));
        CardFixture<ZRCirrusDVRPBPath> f;
        f.path->setDeviceName("simpb:dvr");
        f.path->setInputFile(QString::fromStdString(base + ".mvl"));
        ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
        auto* sink = dynamic_cast<ZRV4l2OutputNode*>(f.base.node(f.path->sink()));
        ASSERT_TRUE(sink);
        using M = std::vector<std::pair<int, int32_t>>;
        // The Cirrus playback sink gets method 9 with 1, then 7 with 0, and the board gets only
        // method 54 with 0, checked right after the build.
        EXPECT_EQ(sink->sinkMethods(), (M{{9, 1}, {7, 0}}));
        auto* board = dynamic_cast<ZRV4l2CaptureNode*>(f.base.node(f.path->captureDevice()));
        ASSERT_TRUE(board);
        EXPECT_EQ(board->passedBoardMethods(), (M{{54, 0}}));
        ASSERT_EQ(f.base.setGraphState(2), kZRGraphOk);
        ASSERT_TRUE(waitFor([&] { return output->outputBytes().size() >= bytes.size(); }, 30000));
        ASSERT_EQ(f.base.setGraphState(0), kZRGraphOk);
        EXPECT_TRUE(output->outputBytes() == bytes);
    }
}

namespace {

// The codecs of a program stream's streams and the packets of each, read by libavformat.
std::map<AVCodecID, int> programStreamPackets(const std::string& path) {
    std::map<AVCodecID, int> packets;
    AVFormatContext* raw = nullptr;
    // The MPEG program stream demuxer is forced by name. An unopenable file or failed stream probe
    // returns the empty map, which fails every count check.
    if (avformat_open_input(&raw, path.c_str(), av_find_input_format("mpeg"), nullptr) < 0)
        return packets;
    platform::ffmpeg::InputHandle input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return packets;
    platform::ffmpeg::PacketHandle packet(av_packet_alloc());
    // Each packet is counted under its stream's codec id, and the packet is unreferenced before
    // the next read reuses it.
    while (av_read_frame(raw, packet.get()) >= 0) {
        ++packets[raw->streams[packet->stream_index]->codecpar->codec_id];
        av_packet_unref(packet.get());
    }
    return packets;
}

} // namespace

TEST(PlaybackPaths, Kestrel200RemuxCarriesTheVideoAndLpcmSound) {
    QTemporaryDir dir;
    const std::string base = dir.filePath("show").toStdString();
    ASSERT_GT(makeJoinedList(base).size(), 300000u);
    SimulatedCards cards;
    cards.backend->addCard("simpb:k200", SimConfig::mpegEncoder("Kestrel Studio 200"));
    auto output = cards.backend->addOutput("simpb:k200", SimConfig::output("Kestrel Studio 200"));
    CardFixture<ZRKestrel200PBPath> f;
    f.path->setDeviceName("simpb:k200");
    f.path->setInputFile(QString::fromStdString(base + ".mvl"));
    const auto w = pal(1);
    f.path->setCaptureSettings(w.data(), 17);
    // The Kestrel 200 playback path reads sound rate 48000 even though the VCD format 1 is set,
    // because its LPCM output is fixed at 48 kHz.
    EXPECT_EQ(f.path->captureSetting(13), 48000);
    ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
    EXPECT_TRUE(f.path->traces().isEmpty());
    auto* muxer = dynamic_cast<ZRMarrackMuxerNode*>(f.base.node(f.path->muxer()));
    ASSERT_TRUE(muxer);
    ASSERT_EQ(f.base.setGraphState(2), kZRGraphOk);
    auto* decoder = dynamic_cast<ZRDecoderNode*>(f.base.node(f.path->videoDecoder()));
    ASSERT_TRUE(decoder);
    // Every picture the preview shows reaches the device, the last once the stream ends; the
    // sound comes on its own thread and may trail the pictures on a loaded machine, so the stop
    // waits for it too.
    constexpr int64_t kThreeSecondsOfSound = 48000 * 4 * 3;
    // `kThreeSecondsOfSound` is 48000 samples a second times 4 bytes (16-bit stereo) times 3, or
    // 576000 bytes. The wait needs at least 95 decoded pictures and more than that much sound
    // before stopping.
    ASSERT_TRUE(waitFor(
        [&] { return decoder->decoded() >= 95 && muxer->audioBytes() > kThreeSecondsOfSound; },
        30000))
        << decoder->decoded() << " pictures, " << muxer->audioBytes() << " bytes of sound";
    // The pause lets the last queued samples reach the muxer before the stop.
    QThread::msleep(300);
    ASSERT_EQ(f.base.setGraphState(0), kZRGraphOk);

    const std::string sent = dir.filePath("sent.mpg").toStdString();
    {
        const auto bytes = output->outputBytes();
        ASSERT_GT(bytes.size(), 100000u);
        std::ofstream out(sent, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto got = programStreamPackets(sent);
    // The pictures unchanged (the list's MPEG-1 video), the sound as DVD LPCM.
    EXPECT_GE(muxer->videoFrames(), decoder->decoded());
    // Each video packet in the sent stream is one frame the muxer passed through, and the video is
    // the list's own MPEG-1. The sound must be DVD LPCM only, never the list's MP2.
    EXPECT_EQ(got[AV_CODEC_ID_MPEG1VIDEO], muxer->videoFrames());
    EXPECT_GT(got[AV_CODEC_ID_PCM_DVD], 10);
    EXPECT_EQ(got[AV_CODEC_ID_MP2], 0);
    EXPECT_GT(muxer->audioBytes(), kThreeSecondsOfSound);
}

// A list whose file carries eight seconds of sound before its first picture, in time and in
// file order, so that the splitter's sound queue fills before its reader reaches a picture:
// the playback starts all the same (the sound's thread had waited for the first picture while
// the reader waited for room for more sound, and no picture ever came), and the sound timed
// before the first picture is left out, the rest kept.
TEST(PlaybackPaths, Kestrel200PlaysAListWhoseSoundLeadsItsPictures) {
    QTemporaryDir dir;
    const QString file = dir.filePath("lead.mpg");
    (void)ffprobe::run(
        {"-v",         "error",      "-f",
         "lavfi",      "-i",         "sine=frequency=440:sample_rate=48000:duration=11",
         "-itsoffset", "8",          "-f",
         "lavfi",      "-i",         "testsrc=size=352x288:rate=25:duration=3",
         "-map",       "1:v",        "-map",
         "0:a",        "-fps_mode",  "passthrough",
         "-c:v",       "mpeg1video", "-b:v",
         "1150k",      "-c:a",       "mp2",
         "-b:a",       "224k",       "-f",
         "mpeg",       file},
        "ffmpeg");
    // Eleven seconds of 440 Hz sound and three seconds of pictures delayed by 8 s make a file
    // whose first picture comes 8 seconds into its sound.
    ASSERT_GT(QFileInfo(file).size(), 250000);
    {
        std::ofstream list(dir.filePath("lead.mvl").toStdString(), std::ios::binary);
        // The list is written as its header line, then one entry: the segment's name and its byte
        // size.
        list << "OVMP\r\nlead.mpg; " << QFileInfo(file).size();
    }
    SimulatedCards cards;
    cards.backend->addCard("simpb:k200", SimConfig::mpegEncoder("Kestrel Studio 200"));
    cards.backend->addOutput("simpb:k200", SimConfig::output("Kestrel Studio 200"));
    CardFixture<ZRKestrel200PBPath> f;
    f.path->setDeviceName("simpb:k200");
    f.path->setInputFile(dir.filePath("lead.mvl"));
    const auto w = pal(1);
    f.path->setCaptureSettings(w.data(), 17);
    ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
    auto* muxer = dynamic_cast<ZRMarrackMuxerNode*>(f.base.node(f.path->muxer()));
    ASSERT_TRUE(muxer);
    ASSERT_EQ(f.base.setGraphState(2), kZRGraphOk);
    // 50 pictures at 25 fps is 2 seconds of playback, which shows the start was not stalled by the
    // leading sound.
    EXPECT_TRUE(waitFor([&] { return muxer->videoFrames() >= 50; }, 20000))
        << muxer->videoFrames() << " pictures";
    QThread::msleep(300);
    ASSERT_EQ(f.base.setGraphState(0), kZRGraphOk);
    // One second of 48 kHz 16-bit stereo is 192000 bytes.
    constexpr int64_t kSecondOfSound = 48000 * 4;
    EXPECT_GT(muxer->audioBytes(), kSecondOfSound);
    // The pictures span 8 to 11 s, so about 3 seconds of sound follow the first picture. Less than
    // 4 seconds shows the 8 seconds before it were left out.
    EXPECT_LT(muxer->audioBytes(), 4 * kSecondOfSound) << "the eight seconds before the pictures";
}

namespace {

/// A node with one output of `type`, for samples handed to its peer by the test.
class StubOutput : public ZRGraphNode {
public:
    // The pin's type is what the muxer sees on connection. The test calls `receive` on the muxer
    // directly, so this node never produces samples itself.
    explicit StubOutput(ZRMediaType type) : ZRGraphNode("Stub") {
        addPin(ZRGraphPin::Direction::Output, "Out", std::move(type));
    }
};

} // namespace

// Sound that comes before the first picture (the pictures' thread started late, or the file
// carries its sound ahead of its pictures) is held without holding its thread, which a splitter
// that feeds both streams from one reader needs to reach the pictures at all. Held sound timed
// before the first picture is dropped; sound of unknown time is kept, up to thirty seconds'
// worth (the earliest whole seconds go beyond that).
TEST(MarrackMuxer, SoundAheadOfTheFirstPictureIsHeldWithoutHoldingItsThread) {
    QTemporaryDir dir;
    const QString file = dir.filePath("pictures.m1v");
    (void)ffprobe::run({"-v", "error", "-f", "lavfi", "-i", "testsrc=size=352x288:rate=25",
                        "-frames:v", "5", "-c:v", "mpeg1video", "-f", "mpeg1video", file},
                       "ffmpeg");
    std::ifstream in(file.toStdString(), std::ios::binary);
    const std::vector<uint8_t> pictures((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(pictures.size(), 1000u);
    // 48000 / 40 = 1200 stereo samples of 4 bytes each, 4800 bytes per 25 ms piece. `kPieceTime`
    // is the same 25 ms in media time.
    constexpr int64_t kPiece = 48000 / 40 * 4; // 25 ms of 48 kHz stereo
    constexpr ZRMediaTime kPieceTime = kZRMediaTimePerSecond / 40;
    struct Case {
        const char* name;
        int pieces;            ///< handed before the first picture
        bool timed;            ///< the sound carries its times, from 0
        ZRMediaTime pictureAt; ///< the first picture's time
        int64_t kept;          ///< pieces multiplexed, at least
        int64_t keptAtMost;
    };
    // Three cases. 120 untimed pieces (3 s) are all kept. 120 pieces timed from 0 with the picture
    // at 2 s lose the first 80 (0 to 1.975 s) and keep 40. 1600 untimed pieces (40 s) keep between
    // 1160 and 1200, the 30 seconds' worth less up to one second cut on a whole-second boundary.
    const Case cases[] = {
        {"three seconds, no times", 120, false, -1, 120, 120},
        {"three seconds from 0, picture at 2 s", 120, true, 2 * kZRMediaTimePerSecond, 40, 40},
        {"forty seconds, no times", 1600, false, -1, 1160, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRGraph graph;
        ZRMediaType videoType{kZRStreamVideo, "mpeg1video"};
        videoType.width = 352;
        videoType.height = 288;
        auto video = std::make_unique<StubOutput>(videoType);
        auto sound = std::make_unique<StubOutput>(ZRMediaType{kZRStreamAudio, "lpcm"});
        auto muxer = std::make_unique<ZRMarrackMuxerNode>();
        ZRGraphPin* videoOut = video->outputPin(0);
        ZRGraphPin* soundOut = sound->outputPin(0);
        ZRMarrackMuxerNode* m = muxer.get();
        graph.addNode(std::move(video), "video");
        graph.addNode(std::move(sound), "sound");
        graph.addNode(std::move(muxer), "Marrack Muxer");
        ASSERT_EQ(graph.connect(videoOut, m->inputPin(0)), kZRGraphOk);
        ASSERT_EQ(graph.connect(soundOut, m->inputPin(1)), kZRGraphOk);
        ASSERT_EQ(graph.setState(ZRGraphState::Running), kZRGraphOk);

        std::atomic<int> handed{0};
        std::thread soundThread([&] {
            for (int i = 0; i < c.pieces; ++i) {
                // Time -1 marks a piece of unknown time. Timed pieces start at 0 and step by 25
                // ms.
                m->receive(m->inputPin(1), ZRMediaSample::fromBytes(
                                               std::vector<uint8_t>(size_t(kPiece), uint8_t(i)),
                                               c.timed ? i * kPieceTime : -1));
                ++handed;
            }
        });
        // If `receive` blocked the sound's thread until a picture came, not all pieces would be
        // handed within the 10 s, and the case fails instead of hanging.
        const bool allHanded = waitFor([&] { return handed.load() == c.pieces; }, 10000);
        EXPECT_TRUE(allHanded) << "the sound's thread waits for the picture";
        if (allHanded) {
            soundThread.join();
            // The picture is handed only after all sound, then both inputs end, so every piece was
            // held before any picture.
            m->receive(m->inputPin(0), ZRMediaSample::fromBytes(pictures, c.pictureAt));
            m->endOfStream(m->inputPin(0));
            m->endOfStream(m->inputPin(1));
            EXPECT_EQ(m->videoFrames(), 5);
            EXPECT_GE(m->audioBytes(), kPiece * c.kept);
            EXPECT_LE(m->audioBytes(), kPiece * c.keptAtMost);
        }
        ASSERT_EQ(graph.setState(ZRGraphState::Stopped), kZRGraphOk);
        // When not every piece was handed, the sound thread is joined only after the graph has
        // been stopped.
        if (!allHanded) soundThread.join();
    }
}

TEST(PlaybackPaths, BuildWithoutTheReaderTracesAndGoesOn) {
    QTemporaryDir dir;
    const std::string base = dir.filePath("show").toStdString();
    ASSERT_GT(makeJoinedList(base).size(), 300000u);
    // The reader filter is marked missing for the whole test and marked present again at the end,
    // so every path's build meets the same missing reader.
    zroutsidefilters::setInstalled(QLatin1String(zroutsidefilters::kClsidMakerMvlReader), false);
    struct Row {
        const char* name;
        // `traces()` is called through a cast to each concrete path type, so each row carries its
        // own accessor beside its factory.
        std::function<std::unique_ptr<ZRFilterPathBase>(ZRGraphBase*)> make;
        std::function<QStringList(ZRFilterPathBase*)> traces;
    };
    const Row rows[] = {
        {"Kestrel 200", [](ZRGraphBase* g) { return std::make_unique<ZRKestrel200PBPath>(g); },
         [](ZRFilterPathBase* p) { return static_cast<ZRKestrel200PBPath*>(p)->traces(); }},
        {"Kestrel 250", [](ZRGraphBase* g) { return std::make_unique<ZRKestrel250PBPath>(g); },
         [](ZRFilterPathBase* p) { return static_cast<ZRKestrel250PBPath*>(p)->traces(); }},
        {"Cirrus", [](ZRGraphBase* g) { return std::make_unique<ZRCirrusDVRPBPath>(g); },
         [](ZRFilterPathBase* p) { return static_cast<ZRCirrusDVRPBPath*>(p)->traces(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SimulatedCards cards;
        cards.backend->addCard("simpb:none", SimConfig::mpegEncoder("Kestrel Studio 250"));
        auto output = cards.backend->addOutput("simpb:none", SimConfig::output("Kestrel Studio"));
        testsupport::guiApplication();
        ZRGraphBase graph;
        graph.buildGraph();
        auto path = r.make(&graph);
        path->setDeviceName("simpb:none");
        path->setInputFile(QString::fromStdString(base + ".mvl"));
        // The device is there: the build goes on and succeeds, with the trace kept.
        EXPECT_TRUE(zrGraphSucceeded(path->connectInternal()));
        // The build's first trace names the missing reader, even though the build itself
        // succeeded.
        ASSERT_FALSE(r.traces(path.get()).isEmpty());
        EXPECT_EQ(r.traces(path.get()).first(),
                  QStringLiteral("PROB: no Orvand MVL Source filter found"));
        (void)graph.setGraphState(2);
        // The graph runs for 200 ms; with no reader, no bytes may reach the output.
        QThread::msleep(200);
        (void)graph.setGraphState(0);
        EXPECT_TRUE(output->outputBytes().empty());
        path.reset();
    }
    // Restores the reader so later tests see it installed.
    zroutsidefilters::setInstalled(QLatin1String(zroutsidefilters::kClsidMakerMvlReader), true);
}

TEST(Wren80CapPath, SoundDeviceByFamilyWordAndFixedFormat) {
    // Rows pin which sound device name a capture card's name leads to. "Wren 80" is looked for
    // before "Wren 90", and the match is case-sensitive, so "wren 80" finds nothing.
    const char* rows[][2] = {{"Wren 80 USB", "Wren 80 16"},
                             {"Wren 90 Pro", "Wren 90 16"},
                             {"Norvale Capture", "Norvale 16"},
                             {"Wren 80 and Wren 90", "Wren 80 16"}, // tested in that order
                             {"wren 80", ""},                       // with case
                             {"Other Card", ""}};
    for (const auto& r : rows)
        EXPECT_EQ(ZRWren80CapPath::audioDeviceFor(r[0]), QString::fromLatin1(r[1])) << r[0];

    SimulatedCards cards;
    SimConfig config = SimConfig::captureCard("Plain Capture Box");
    config.speed = 100;
    auto device = cards.backend->addCard("simw:box", config);
    CardFixture<ZRWren80CapPath> f;
    f.path->setDeviceName("simw:box");
    auto w = pal();
    w[2] = 1;
    f.path->setCaptureSettings(w.data(), 17);
    // Sound rate 16000 is fixed for this path, whatever the settings array held.
    EXPECT_EQ(f.path->captureSetting(13), 16000);
    ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
    // No family word: no sound device; the fixed NTSC format.
    EXPECT_EQ(f.base.node(f.path->audioCaptureFilter()), nullptr);
    EXPECT_EQ(device->format().width, 352u);
    EXPECT_EQ(device->format().height, 240u);
    ZRAVProp prop;
    EXPECT_FALSE(f.path->getAVProp(zravprop::kTVTuner, &prop));
    EXPECT_FALSE(f.path->getAVProp(zravprop::kTVAudio, &prop));
    (void)f.base.setGraphState(0);
}

TEST(KestrelCapPath, Kestrel200PreviewsThroughTheDemultiplexer) {
    SimulatedCards cards;
    auto device = cards.backend->addCard("simk:200", SimConfig::mpegEncoder("Kestrel Studio 200"));
    CardFixture<ZRKestrel200CapPath> f;
    QTemporaryDir dir;
    f.path->setDeviceName("simk:200");
    f.path->setOutputFile(dir.filePath("k200.mpg"));
    const auto w = pal(2);
    f.path->setCaptureSettings(w.data(), 17);
    ASSERT_TRUE(zrGraphSucceeded(f.path->connectInternal()));
    // The Kestrel 200 path builds without the intelli mode the Kestrel 250 segment test relies on.
    EXPECT_FALSE(f.path->intelliActive());
    // No stream type or GOP on the Kestrel 200; its sound at 48000 Hz.
    for (const auto& c : device->controlsReceived()) {
        EXPECT_NE(c.first, uint32_t(V4L2_CID_MPEG_STREAM_TYPE));
        EXPECT_NE(c.first, uint32_t(V4L2_CID_MPEG_VIDEO_GOP_SIZE));
    }
    // The sampling frequency control, sent as 1, comes last.
    EXPECT_EQ(device->controlsReceived().back(),
              (std::pair<uint32_t, int32_t>{V4L2_CID_MPEG_AUDIO_SAMPLING_FREQ, 1}));
    ZRAVProp inputs;
    ASSERT_TRUE(f.path->getAVProp(zravprop::kInput, &inputs));
    // The Kestrel 200 offers two inputs, and no sharpness property at all.
    EXPECT_EQ(inputs.names, (QStringList{"Composite", "S-Video"}));
    EXPECT_FALSE(f.path->getAVProp(zravprop::kSharpness, &inputs));
    // The capture output is switched on by the capture flag only.
    ASSERT_EQ(f.base.setGraphState(2), kZRGraphOk);
    auto* writer = dynamic_cast<ZRMvlWriterNode*>(f.base.node(f.path->writer()));
    ASSERT_TRUE(writer);
    QThread::msleep(200);
    // 200 ms of running without `stream` must write no packs, because preview alone keeps the
    // capture output off.
    EXPECT_EQ(writer->packsWritten(), 0);
    ASSERT_TRUE(zrGraphSucceeded(f.path->stream(1, 1)));
    // After `stream(1, 1)`, more than 50 packs must be written within 20 s, and the file must
    // begin with a pack header.
    ASSERT_TRUE(waitFor([&] { return writer->packsWritten() > 50; }, 20000));
    ASSERT_EQ(f.base.setGraphState(0), kZRGraphOk);
    EXPECT_TRUE(startsWithPack(dir.filePath("k200.mpg").toStdString()));
}
