// The program-stream files of an export, written from packets made up here (nothing encoded),
// so that a stream may start hours in.
#include "plugins/export/common/ProgramStreamFiles.h"

#include "tests/plugins/export/MuxerLog.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using exportmodule::ProgramStreamFiles;
using exportmodule::ProgramStreamLayout;
using platform::ffmpeg::CodecContextHandle;

namespace {

// An opened encoder of `id` with DVD's settings, whose parameters and buffer properties the
// files take; it encodes nothing here.
CodecContextHandle dvdEncoder(AVCodecID id) {
    const AVCodec* codec = avcodec_find_encoder(id);
    CodecContextHandle context(avcodec_alloc_context3(codec));
    AVCodecContext* c = context.get();
    if (id == AV_CODEC_ID_MPEG2VIDEO) {
        c->width = 720;
        c->height = 576;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = {1, 25};
        c->framerate = {25, 1};
        c->bit_rate = 6000000;
        c->rc_max_rate = 8000000;
        c->rc_buffer_size = 224 * 1024 * 8;
    } else {
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = 48000;
        c->bit_rate = 192000;
        c->time_base = {1, 48000};
        av_channel_layout_default(&c->ch_layout, 2);
    }
    return avcodec_open2(c, codec, nullptr) >= 0 ? std::move(context) : nullptr;
}

// A packet of `size` bytes at `pts` and `dts` (in its encoder's time base) whose data begins
// with `head`.
void fill(AVPacket* packet, int size, int64_t pts, int64_t dts, const std::vector<uint8_t>& head) {
    av_packet_unref(packet);
    ASSERT_EQ(av_new_packet(packet, size), 0);
    std::memset(packet->data, 0x5A, size_t(size));
    std::memcpy(packet->data, head.data(), head.size());
    packet->pts = pts;
    packet->dts = dts;
}

// What a DVD program stream holds, read from its packs: the first and last picture's time
// (the packets in which pictures begin carry them) and when its AC-3 sound begins and ends (its
// first stamp, and as many 768-byte frames of 32 ms after it as it holds), in seconds.
struct Held {
    double firstPicture = -1, lastPicture = -1, soundBegins = -1, soundEnds = -1;
};
Held heldIn(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    const auto byte = [&](qsizetype at) { return uint8_t(data[at]); };
    const auto stamp = [&](qsizetype at) {
        return double(int64_t(byte(at) >> 1 & 7) << 30 | int64_t(byte(at + 1)) << 22 |
                      int64_t(byte(at + 2) >> 1) << 15 | int64_t(byte(at + 3)) << 7 |
                      int64_t(byte(at + 4) >> 1)) /
               90000.0;
    };
    Held held;
    int64_t soundBytes = 0;
    for (qsizetype pack = 0; pack + 2048 <= data.size(); pack += 2048) {
        qsizetype at = pack + 14 + (byte(pack + 13) & 7);
        while (at + 9 <= pack + 2048 && byte(at) == 0 && byte(at + 1) == 0 && byte(at + 2) == 1) {
            const qsizetype length = 6 + (qsizetype(byte(at + 4)) << 8 | byte(at + 5));
            const uint8_t id = byte(at + 3);
            const bool stamped = (byte(at + 7) & 0x80) != 0;
            const qsizetype payload = at + 9 + byte(at + 8);
            if (id == 0xE0 && stamped) {
                const double pts = stamp(at + 9);
                if (held.firstPicture < 0) held.firstPicture = pts;
                held.lastPicture = std::max(held.lastPicture, pts);
            } else if (id == 0xBD && byte(payload) == 0x80) {
                if (held.soundBegins < 0 && stamped) held.soundBegins = stamp(at + 9);
                soundBytes += at + length - payload - 4;
            }
            at += length;
        }
    }
    held.soundEnds = held.soundBegins + double(soundBytes / 768) * 0.032;
    return held;
}

} // namespace

// A DVD whose pictures start an hour and twenty minutes in, cut into files by a small size
// limit. Each file's clock starts at its first picture as a file from the start does: the DVD
// muxer keeps the time to a file's first packet in 32-bit microseconds, and past 36 minutes it
// overflowed, so that the clock jumped past the first pictures, which reached the decoder late
// (a burst of "buffer underflow" warnings at the start of every further file of a long DVD).
// The sound, which runs ahead of the pictures, goes into the file of the pictures it plays with.
TEST(ProgramStreamFiles, FilesCutHoursInStartTheirClockAtTheirFirstPicture) {
    const CodecContextHandle video = dvdEncoder(AV_CODEC_ID_MPEG2VIDEO);
    const CodecContextHandle audio = dvdEncoder(AV_CODEC_ID_AC3);
    ASSERT_TRUE(video && audio);
    QTemporaryDir dir;
    const std::string path = dir.filePath("long.mpg").toStdString();
    ProgramStreamLayout layout;
    layout.muxer = "dvd";
    layout.muxRate = 10080000;
    layout.maxDelay = 0.73;
    layout.splitBytes = 2 * 1024 * 1024;
    layout.cutMargin = 1024 * 1024;
    layout.ac3 = true;

    UnderflowCount log;
    ProgramStreamFiles files;
    ASSERT_TRUE(files.open(layout, path, video, audio)) << files.error();
    platform::ffmpeg::PacketHandle packet(av_packet_alloc());
    constexpr int64_t kFirst = 80 * 60 * 25; // 1:20:00 in frames
    constexpr int kFrames = 250;
    constexpr int kGroup = 12;
    constexpr int kSoundAhead = 20; // frames the sound is encoded ahead of the pictures
    // A 192 kbit/s, 48 kHz AC-3 frame header.
    const std::vector<uint8_t> soundHead = {0x0B, 0x77, 0x12, 0x34, 0x14, 0x40, 0x43};
    int64_t sound = (kFirst + 1) * 1920; // the next sound frame's first sample, from the first
                                         // picture shown
    for (int i = 0; i < kFrames; ++i) {
        // The key picture of each group comes first; its pictures show one frame later.
        const bool key = i % kGroup == 0;
        fill(packet.get(), key ? 60000 : 20000, kFirst + i + 1, kFirst + i, {0, 0, 1, 0xB3});
        packet->flags = key ? AV_PKT_FLAG_KEY : 0;
        packet->duration = 1;
        ASSERT_TRUE(files.write(packet.get(), true)) << files.error();
        for (; sound + 1536 <= (kFirst + i + 1 + kSoundAhead) * 1920; sound += 1536) {
            fill(packet.get(), 768, sound, sound, soundHead);
            packet->duration = 1536;
            ASSERT_TRUE(files.write(packet.get(), false)) << files.error();
        }
    }
    ASSERT_TRUE(files.finish()) << files.error();
    ASSERT_TRUE(files.publish());
    EXPECT_EQ(log.count(), 0);
    EXPECT_EQ(log.warnings(), "");

    ASSERT_GE(files.files().size(), 3u);
    for (const std::string& file : files.files()) {
        SCOPED_TRACE(file);
        const Held held = heldIn(file);
        // The first picture shows one frame after the preload, as at the start of a stream.
        EXPECT_NEAR(held.firstPicture, 0.5 + 0.04, 0.001);
        EXPECT_LT(held.lastPicture, 60.0);
        EXPECT_NEAR(held.soundBegins, held.firstPicture, 0.032);
        if (file != files.files().back()) {
            EXPECT_NEAR(held.soundEnds, held.lastPicture + 0.04, 0.032);
        }
    }
}
