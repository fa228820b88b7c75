// The sound the DV live output sends, on the real engine: an NTSC project's sound as the
// camcorder takes it, against the DV-AVI NTSC render of the same range, sample for sample.
#include "output/ZRLiveOutput.h"

#include "engine/api/IZRObject.h"
#include "platform/segments/ZRSegmentList.h"
#include "tests/output/LiveCamcorder.h"
#include "tests/output/RenderFixture.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kSoundRate = 48000;

/// Sample pair `n` of the test sound: two ramps of their own, so that a pair out of place,
/// missing or silent shows. They never reach -32768, which DV keeps for a sample in error.
int16_t rampLeft(int64_t n) {
    return int16_t(int(n * 7 % 65535) - 32767);
}
int16_t rampRight(int64_t n) {
    return int16_t(int((n * 13 + 5) % 65535) - 32767);
}

/// A 16-bit stereo WAV file of `pairs` pairs of the ramps at 48 kHz.
bool writeRampWav(const QString& path, int64_t pairs) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const auto dataBytes = uint32_t(pairs * 4);
    QByteArray head = "RIFF" + u32(36 + dataBytes) + "WAVEfmt " + u32(16) + u16(1) + u16(2) +
                      u32(kSoundRate) + u32(kSoundRate * 4) + u16(4) + u16(16) + "data" +
                      u32(dataBytes);
    if (file.write(head) != head.size()) return false;
    std::vector<int16_t> block;
    for (int64_t n = 0; n < pairs;) {
        block.clear();
        for (int i = 0; i < 48000 && n < pairs; ++i, ++n) {
            block.push_back(rampLeft(n));
            block.push_back(rampRight(n));
        }
        const auto bytes = qint64(block.size() * 2);
        if (file.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes) return false;
    }
    return true;
}

/// The interleaved 16-bit sound libavformat reads from `path` (as `format`, or guessed).
std::vector<int16_t> soundOf(const std::string& path, const char* format) {
    std::vector<int16_t> sound;
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), format ? av_find_input_format(format) : nullptr,
                            nullptr) < 0)
        return sound;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        const AVCodecParameters* codec = input->streams[packet->stream_index]->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO && codec->codec_id == AV_CODEC_ID_PCM_S16LE) {
            const auto* p = reinterpret_cast<const int16_t*>(packet->data);
            sound.insert(sound.end(), p, p + packet->size / 2);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return sound;
}

/// The first sample pair at which `a` and `b` differ; -1 when they are the same.
int64_t firstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return int64_t(i / 2);
    return a.size() == b.size() ? -1 : int64_t(std::min(a.size(), b.size()) / 2);
}

class LiveOutputSoundTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        livecam::beginTest();
    }
    void TearDown() override {
        livecam::endTest();
        RenderTest::TearDown();
    }
};

} // namespace

// Twenty seconds of an NTSC project (600 frames at 29.97 fps, 48 kHz sound) played to the
// camcorder: the frames carry the 1600, 1602, 1602, 1602, 1602 cadence, 8008 pairs every five
// frames, all of them the project's sound up to the last frame (at 1601.6 pairs a frame, not a
// request of 1600 a frame stepped as one), so that what the camcorder takes is what the DV-AVI
// NTSC render of the same range holds, sample for sample.
TEST_F(LiveOutputSoundTest, AnNtscTapeHoldsTheSoundOfItsRender) {
    constexpr int kFrames = 600;
    makeProject(kFrames, 2, 29.97, 720, 480);
    timeline->setIntTripleSetting("Audio Settings", kSoundRate, 16, 2);
    const QString wav = path("ramps.wav");
    ASSERT_TRUE(writeRampWav(wav, int64_t(kFrames + 30) * 1602));
    const QByteArray name = QFile::encodeName(wav);
    IZRObject* sound = timeline->factory()->createObject(
        "Import", timeline->suggestImportModule(name.constData()), nullptr, name.constData());
    ASSERT_NE(sound, nullptr);
    dynamic_cast<IZRSettings*>(sound)->setIntSetting("Enable Video", 0);
    // The sound lasts as long as the picture: it plays to the last frame.
    ZRPos length(0, 0, 0, kFrames, 29.97);
    ASSERT_TRUE(timeline->setObjectMarkOut(sound, &length));
    ZRPos start(0, 0, 0, 0, 29.97);
    ASSERT_TRUE(timeline->insertObject(10, &start, sound));
    // The sound ends within the last frame (its samples' own time rounds up).
    ASSERT_GE(timeline->endPosition()->toFrames(), double(kFrames));
    ASSERT_LT(timeline->endPosition()->toFrames(), double(kFrames + 1));

    std::vector<std::vector<uint8_t>> tape;
    livecam::camcorder().setTransmitSink(
        [&](std::span<const uint8_t> f) { tape.emplace_back(f.begin(), f.end()); });
    {
        ZRLiveOutput live(timeline.get());
        ASSERT_TRUE(live.open(livecam::deviceName(), 120000));
        ZRSBPSlider slider(nullptr);
        live.playRange(&slider, false);
    }
    // Every frame, then the last one again without sound.
    ASSERT_EQ(tape.size(), size_t(kFrames) + 1);
    const std::string sent = path("sent.dv").toStdString();
    {
        std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(sent.c_str(), "wb"), std::fclose);
        for (const auto& frame : tape)
            std::fwrite(frame.data(), 1, frame.size(), out.get());
    }
    const std::vector<int16_t> onTape = soundOf(sent, "dv");

    const std::string list = path("render.ovl").toStdString();
    ASSERT_EQ(timeline->exportProject(list.c_str(), "AVI-DV Multifile", nullptr, nullptr, 720, 480,
                                      29.97),
              0);
    std::string error;
    const auto segments = segments::ZRSegmentList::read(list, &error);
    ASSERT_TRUE(segments) << error;
    ASSERT_EQ(segments->entries().size(), 1u);
    const std::vector<int16_t> rendered = soundOf(segments->entries().front().path, nullptr);

    constexpr int64_t kOwed = int64_t(kFrames) / 5 * 8008;
    ASSERT_EQ(int64_t(rendered.size()), kOwed * 2);
    ASSERT_EQ(int64_t(onTape.size()), kOwed * 2);
    EXPECT_EQ(firstDifference(onTape, rendered), -1) << "of " << kOwed << " pairs";
    // The render's sound is the project's: the ramps from their start.
    EXPECT_EQ(rendered[size_t(kOwed - 1) * 2], rampLeft(kOwed - 1));
    EXPECT_EQ(rendered[size_t(kOwed - 1) * 2 + 1], rampRight(kOwed - 1));
}
