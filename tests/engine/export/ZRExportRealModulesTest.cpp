// A short real timeline exported through our own export modules, checked with ffprobe.
#include "tests/engine/export/ExportFixture.h"

#include "tests/engine/export/ExportedFiles.h"
#include "tests/engine/worker/WorkerFixture.h"
#include "tests/plugins/export/FFprobe.h"
#include "tests/plugins/import/MediaFixture.h"
#include "tests/support/DVFrameShape.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace exportfixture;
using exportedfiles::packetStamps;
using exportedfiles::videoPackets;
using exportedfiles::writeSettings;

namespace {

std::string folder(const char* name) {
    const QString path = testsupport::homeFolder() + "/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path.toStdString();
}

// A timeline holding the 2-second DV AVI clip of the import tests after `lead` frames of a
// solid colour.
std::unique_ptr<ZRTimeline> dvTimeline(std::string* source, int lead = 0) {
    *source = mediafixture::dvAvi();
    auto t = makeTimeline(lead, 25.0, 720, 576, programFolder());
    t->setIntTripleSetting("Audio Settings", 48000, 16, 2);
    IZRObject* clip = t->createObject("Import", t->suggestImportModule(source->c_str()), nullptr,
                                      source->c_str());
    if (!clip) return nullptr;
    ZRPos start(0, 0, 0, lead, 25.0);
    t->insertObject(1, &start, clip);
    return t;
}

// An NTSC DV AVI of `frames` frames at 30000/1001 with a tone, as a camcorder records it.
std::string ntscClip(int frames) {
    const double seconds = frames * 1001.0 / 30000.0;
    return mediafixture::make("ntsc" + std::to_string(frames) + ".avi",
                              "-f lavfi -i \"testsrc=size=720x480:rate=30000/1001\" -f lavfi -i "
                              "\"sine=frequency=440:sample_rate=48000:duration=" +
                                  std::to_string(seconds) + "\" -frames:v " +
                                  std::to_string(frames) +
                                  " -c:v dvvideo -pix_fmt yuv411p -c:a pcm_s16le -ac 2 -f avi");
}

// The pictures of a DV export (`movie.ovl` in `dir`) and of a DVD export of the timeline.
struct NtscExport {
    std::vector<std::vector<uint8_t>> dv;
    size_t dvdPictures = 0;
};
NtscExport exportDvAndDvd(ZRTimeline& t, const std::string& dir, bool dvd) {
    NtscExport out;
    writeSettings("Export::AVI Multifile", "Splitsize=2096000\n");
    if (t.exportProject((dir + "/movie.ovl").c_str(), "AVI-DV Multifile", nullptr, nullptr, 720,
                        480, 29.97) == 0)
        out.dv = videoPackets(dir + "/movie01.avi");
    if (!dvd) return out;
    writeSettings("Export::MPEG", "Format=DVD\nMaxBitrate=8000000\nAvgBitrate=6000000\n");
    const std::string path = dir + "/movie.mpg";
    if (t.exportProject(path.c_str(), "MPEG", nullptr, nullptr, 720, 480, 29.97) != 0) return out;
    for (const exportedfiles::StreamStamps& stream : packetStamps(path))
        if (stream.type == AVMEDIA_TYPE_VIDEO) out.dvdPictures = stream.stamps.size();
    return out;
}

// The 16-bit samples of the first sound stream of an AVI whose sound is PCM, in file order.
std::vector<int16_t> pcmSamples(const std::string& path) {
    std::vector<int16_t> samples;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return samples;
    platform::ffmpeg::InputHandle input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return samples;
    const int sound = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (sound < 0 || raw->streams[sound]->codecpar->codec_id != AV_CODEC_ID_PCM_S16LE)
        return samples;
    platform::ffmpeg::PacketHandle packet(av_packet_alloc());
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == sound) {
            const size_t at = samples.size();
            samples.resize(at + size_t(packet->size) / 2);
            std::memcpy(samples.data() + at, packet->data, size_t(packet->size / 2) * 2);
        }
        av_packet_unref(packet.get());
    }
    return samples;
}

// Renders the whole timeline, then each range from a frame of `firsts` to `last`, as DV AVI at
// 48 kHz, and checks that every sample of a range is the whole render's sample at its place.
void expectRangesSoundAsTheWhole(ZRTimeline& t, const std::string& dir, double rate, int height,
                                 int wholeFrames, std::initializer_list<int> firsts, int last) {
    const size_t perFrame = 2 * size_t(48000 / rate); // whole 16-bit stereo samples a frame
    writeSettings("Export::AVI Multifile", "Splitsize=2096000\n");
    ASSERT_EQ(t.exportProject((dir + "/whole.ovl").c_str(), "AVI-DV Multifile", nullptr, nullptr,
                              720, height, rate),
              0);
    const std::vector<int16_t> whole = pcmSamples(dir + "/whole01.avi");
    ASSERT_GE(whole.size(), size_t(wholeFrames) * perFrame);
    for (const int first : firsts) {
        const std::string name = "range" + std::to_string(first);
        ZRPos from(0, 0, 0, first, rate), to(0, 0, 0, last, rate);
        ASSERT_EQ(t.exportProject((dir + "/" + name + ".ovl").c_str(), "AVI-DV Multifile", &from,
                                  &to, 720, height, rate),
                  0);
        const std::vector<int16_t> part = pcmSamples(dir + "/" + name + "01.avi");
        const size_t skipped = 2 * size_t(std::llround(first * 48000 / rate));
        ASSERT_GE(part.size(), size_t(last - first) * perFrame) << first;
        ASSERT_LE(skipped + part.size(), whole.size()) << first;
        size_t differs = 0;
        while (differs < part.size() && part[differs] == whole[skipped + differs])
            ++differs;
        EXPECT_EQ(differs, part.size())
            << "from frame " << first << ": sample frame " << differs / 2 << " differs";
    }
}

} // namespace

// On an NTSC timeline (29.97) an object of N frames reaches the DV file whole, and the DVD
// (the longest colour): solid colours, and real NTSC DV clips put whole on the timeline, whose
// every frame passes through unchanged in its place. Lengths that end on a whole second once
// lost their last frame.
TEST(ZRExportRealModules, NtscObjectsExportEveryFrame) {
    const std::string dir = folder("real-ntsc");
    for (const int frames : {30, 300, 599}) {
        const std::string name = "colour of " + std::to_string(frames);
        auto t = makeTimeline(frames, 29.97, 720, 480, programFolder());
        t->setIntTripleSetting("Audio Settings", 48000, 16, 2);
        const NtscExport got = exportDvAndDvd(*t, dir, frames == 599);
        EXPECT_EQ(got.dv.size(), size_t(frames)) << name;
        if (frames == 599) {
            EXPECT_EQ(got.dvdPictures, size_t(frames)) << name;
        }
    }
    for (const int frames : {300, 599}) {
        const std::string name = "clip of " + std::to_string(frames);
        const std::string source = ntscClip(frames);
        ASSERT_FALSE(source.empty()) << name;
        const std::vector<std::vector<uint8_t>> original = videoPackets(source);
        ASSERT_EQ(original.size(), size_t(frames)) << name;
        auto t = makeTimeline(0, 29.97, 720, 480, programFolder());
        t->setIntTripleSetting("Audio Settings", 48000, 16, 2);
        IZRObject* clip = t->createObject("Import", t->suggestImportModule(source.c_str()), nullptr,
                                          source.c_str());
        ASSERT_TRUE(clip) << name;
        ZRPos start(0, 0, 0, 0, 29.97);
        t->insertObject(1, &start, clip);
        const NtscExport got = exportDvAndDvd(*t, dir, false);
        ASSERT_EQ(got.dv.size(), original.size()) << name;
        for (size_t i = 0; i < original.size(); ++i)
            EXPECT_TRUE(got.dv[i] == original[i]) << name << ": frame " << i << " differs";
    }
    ZRPos::setDefaultFrameRate(30.0);
}

TEST(ZRExportRealModules, MpegProfilesFromATimeline) {
    struct Case {
        const char* format;
        int width, height;
        const char* codec;
    };
    const Case cases[] = {{"VCD", 352, 288, "mpeg1video"},
                          {"SVCD", 480, 576, "mpeg2video"},
                          {"DVD", 720, 576, "mpeg2video"}};
    const std::string dir = folder("real-mpeg");
    for (const Case& c : cases) {
        auto t = makeTimeline(50, 25.0, 720, 576, programFolder());
        t->setIntTripleSetting("Audio Settings", c.width == 720 ? 48000 : 44100, 16, 2);
        const std::string body = std::string("Format=") + c.format +
                                 "\nSplitsize=3784704\nMaxBitrate=8000000\nAvgBitrate=6000000\n";
        writeSettings("Export::MPEG", body.c_str());
        const std::string path = dir + "/" + c.format + ".mpg";
        ASSERT_EQ(t->exportProject(path.c_str(), "MPEG", nullptr, nullptr, c.width, c.height, 25.0),
                  0)
            << c.format;
        const ffprobe::Probe probe = ffprobe::probe(path);
        ASSERT_TRUE(probe.ok) << c.format;
        ASSERT_TRUE(probe.first("video") && probe.first("audio"));
        EXPECT_EQ(probe.first("video")->codec, c.codec);
        EXPECT_EQ(probe.first("video")->width, c.width);
        EXPECT_EQ(probe.first("video")->height, c.height);
        EXPECT_EQ(probe.first("video")->packets, 50);
        EXPECT_NEAR(probe.duration, 2.0, 1.0 / 25);
        // A solid colour is no interlaced source.
        if (std::string(c.codec) == "mpeg2video") {
            EXPECT_EQ(probe.first("video")->fieldOrder, "progressive") << c.format;
        }
    }
}

// The time stamps of every stream of a DVD, PAL and NTSC, short and long, read back as a player's
// demultiplexer reads them: each packet's later than the one before, the pictures' a frame
// apart and the sound's an AC-3 frame (1536 samples) apart, none given twice and none missing;
// and the file decodes without a word from ffmpeg. An AC-3 frame that begins in the last bytes
// of a packet, its header completed by the next one, is the case to hold: the sound's packets
// meet it every few seconds.
TEST(ZRExportRealModules, DvdTimeStampsRiseOnEveryStream) {
    struct Standard {
        const char* name;
        double rate;
        int height;
        int64_t frameTicks; // a picture's duration at 90 kHz
    };
    const Standard standards[] = {{"PAL", 25.0, 576, 3600}, {"NTSC", 30000.0 / 1001, 480, 3003}};
    // Seconds: the sound's packets first split a frame header at 15.6 s, then every 7.8 s or so,
    // each time at another byte of it (40 s meets four of them).
    const double lengths[] = {0.2, 8.5, 20.0, 40.0};
    constexpr int64_t kSoundFrameTicks = 1536 * 90000 / 48000;
    const std::string dir = folder("real-dvd-stamps");
    writeSettings("Export::MPEG", "Format=DVD\nMaxBitrate=8000000\nAvgBitrate=6000000\n");
    for (const Standard& standard : standards) {
        for (const double seconds : lengths) {
            const int frames = int(std::lround(seconds * standard.rate));
            const std::string name = std::string(standard.name) + " " + std::to_string(frames);
            auto t = makeTimeline(frames, standard.rate, 720, standard.height, programFolder());
            t->setIntTripleSetting("Audio Settings", 48000, 16, 2);
            const std::string path = dir + "/" + standard.name + std::to_string(frames) + ".mpg";
            ASSERT_EQ(t->exportProject(path.c_str(), "MPEG", nullptr, nullptr, 720, standard.height,
                                       standard.rate),
                      0)
                << name;
            // Beside the pictures and the sound, a DVD carries its navigation packets.
            std::vector<exportedfiles::StreamStamps> streams = packetStamps(path);
            std::erase_if(streams, [](const exportedfiles::StreamStamps& s) {
                return s.type != AVMEDIA_TYPE_VIDEO && s.type != AVMEDIA_TYPE_AUDIO;
            });
            ASSERT_EQ(streams.size(), 2u) << name;
            for (const exportedfiles::StreamStamps& stream : streams) {
                const bool video = stream.type == AVMEDIA_TYPE_VIDEO;
                EXPECT_EQ(stream.timeBase.num * 90000, stream.timeBase.den) << name;
                // A picture for each frame of the timeline, and sound as long, its last frame
                // filled with silence.
                ASSERT_FALSE(progress().totals.empty()) << name;
                const int sent = progress().totals.back();
                EXPECT_EQ(sent, frames) << name;
                const size_t packets =
                    video ? size_t(sent)
                          : size_t(std::ceil(sent / standard.rate * 48000 / 1536 - 1e-9));
                EXPECT_EQ(stream.stamps.size(), packets) << name << (video ? " video" : " sound");
                const int64_t step = video ? standard.frameTicks : kSoundFrameTicks;
                size_t wrong = 0; // the first packet whose stamp is not one step on
                for (size_t i = 1; i < stream.stamps.size() && !wrong; ++i)
                    if (stream.stamps[i - 1] == AV_NOPTS_VALUE ||
                        stream.stamps[i] - stream.stamps[i - 1] != step)
                        wrong = i;
                EXPECT_EQ(wrong, 0u)
                    << name << (video ? " video" : " sound") << " packet " << wrong << ": "
                    << stream.stamps[wrong - (wrong > 0)] << " then " << stream.stamps[wrong];
            }
            EXPECT_EQ(ffprobe::decodeErrors(path), "") << name;
        }
    }
}

TEST(ZRExportRealModules, DvClipPassesThroughBitForBitAndMakesAnInterlacedDvd) {
    std::string source;
    auto t = dvTimeline(&source);
    ASSERT_TRUE(t);
    const std::vector<std::vector<uint8_t>> frames = videoPackets(source);
    ASSERT_EQ(frames.size(), 50u);

    const std::string dir = folder("real-passthrough");
    writeSettings("Export::AVI Multifile", "Splitsize=2096000\n");
    const std::string list = dir + "/clip.ovl";
    ASSERT_EQ(t->exportProject(list.c_str(), "AVI-DV Multifile", nullptr, nullptr, 720, 576, 25.0),
              0);
    const std::vector<std::vector<uint8_t>> written = videoPackets(dir + "/clip01.avi");
    ASSERT_EQ(written.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(written[i] == frames[i]) << "frame " << i << " differs from the source";

    // PAL DV is bottom field first, and so is the DVD made from it, also when the timeline
    // opens with a second of something else.
    writeSettings("Export::MPEG", "Format=DVD\nMaxBitrate=8000000\nAvgBitrate=6000000\n");
    for (const int lead : {0, 25}) {
        auto timeline = lead ? dvTimeline(&source, lead) : std::move(t);
        ASSERT_TRUE(timeline);
        const std::string dvd = dir + "/clip" + std::to_string(lead) + ".mpg";
        ASSERT_EQ(timeline->exportProject(dvd.c_str(), "MPEG", nullptr, nullptr, 720, 576, 25.0),
                  0);
        const ffprobe::Probe probe = ffprobe::probe(dvd);
        ASSERT_TRUE(probe.ok && probe.first("video"));
        EXPECT_EQ(probe.first("video")->fieldOrder, "bb") << lead;
        EXPECT_EQ(probe.first("video")->packets, 50 + lead);
    }
}

// A DV clip is handed on unchanged only into a project of its size and its shape as shown: 16:9
// DV in a 4:3 project is letterboxed and 4:3 DV in a 16:9 project pillarboxed, as their
// thumbnails and the preview show them; into a project of its own shape it passes through bit
// for bit.
TEST(ZRExportRealModules, DvPassesThroughOnlyIntoAProjectOfItsShape) {
    const std::string dir = folder("real-dv-shape");
    writeSettings("Export::AVI Multifile", "Splitsize=2096000\n");
    const struct {
        const char* clip;
        int projectWidth, projectHeight;
        bool passes;
        int barRows, barColumns; // the black bands of the letterbox or pillarbox
    } cases[] = {
        {"4:3", 4, 3, true, 0, 0},
        {"16:9", 16, 9, true, 0, 0},
        {"16:9", 4, 3, false, 72, 0},
        {"4:3", 16, 9, false, 0, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " DV into a " + std::to_string(c.projectWidth) + ":" +
                     std::to_string(c.projectHeight) + " project");
        const std::string source = mediafixture::make(
            std::string("white_") + (c.clip[1] == '6' ? "16x9" : "4x3") + ".avi",
            "-f lavfi -i \"color=c=white:s=720x576:r=25:d=0.4\" -c:v dvvideo -pix_fmt yuv420p "
            "-aspect " +
                std::string(c.clip) + " -f avi");
        ASSERT_FALSE(source.empty()) << "ffmpeg could not make the fixture";
        auto t = makeTimeline(0, 25.0, 720, 576, programFolder());
        ASSERT_TRUE(t->setIntPairSetting("Video Aspect Ratio", c.projectWidth, c.projectHeight));
        IZRObject* clip = t->createObject("Import", t->suggestImportModule(source.c_str()), nullptr,
                                          source.c_str());
        ASSERT_TRUE(clip);
        ZRPos start(0, 0, 0, 0, 25.0);
        t->insertObject(1, &start, clip);
        const std::string list = dir + "/" + (c.clip[1] == '6' ? "wide" : "narrow") +
                                 std::to_string(c.projectWidth) + ".ovl";
        ASSERT_EQ(
            t->exportProject(list.c_str(), "AVI-DV Multifile", nullptr, nullptr, 720, 576, 25.0),
            0);
        const std::string written = list.substr(0, list.size() - 4) + "01.avi";
        const std::vector<std::vector<uint8_t>> frames = videoPackets(source);
        const std::vector<std::vector<uint8_t>> out = videoPackets(written);
        ASSERT_EQ(out.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(out[i] == frames[i], c.passes) << "frame " << i;
        const std::vector<std::vector<uint8_t>> luma = exportedfiles::lumaPlanes(written);
        ASSERT_FALSE(luma.empty());
        const auto at = [&](int x, int y) { return int(luma[0][size_t(y) * 720 + size_t(x)]); };
        EXPECT_GT(at(360, 288), 200);
        EXPECT_GT(at(c.barColumns + 8, c.barRows + 8), 200);
        EXPECT_GT(at(719 - c.barColumns - 8, 575 - c.barRows - 8), 200);
        if (c.barRows > 0) {
            EXPECT_LT(at(360, c.barRows / 2), 30);
            EXPECT_LT(at(360, 575 - c.barRows / 2), 30);
        }
        if (c.barColumns > 0) {
            EXPECT_LT(at(c.barColumns / 2, 288), 30);
            EXPECT_LT(at(719 - c.barColumns / 2, 288), 30);
        }
    }
}

// Every frame of a project's renders says the project's shape, whatever made it: a DV clip of
// that shape passed through, colours the render encodes and, on a DVD, every picture; in both
// TV standards. DV frames are read by their own aspect flag, DVD pictures by the shape of their
// pixels as decoded.
TEST(ZRExportRealModules, EveryFrameSaysTheProjectsShape) {
    const std::string dir = folder("real-shape");
    writeSettings("Export::AVI Multifile", "Splitsize=2096000\n");
    writeSettings("Export::MPEG", "Format=DVD\nMaxBitrate=8000000\nAvgBitrate=6000000\n");
    const struct {
        bool wide, pal;
        const char* dvdShape; // of a DVD picture's pixels
    } cases[] = {
        {true, true, "64:45"},
        {false, true, "16:15"},
        {true, false, "32:27"},
        {false, false, "8:9"},
    };
    for (const auto& c : cases) {
        const std::string shape = c.wide ? "16:9" : "4:3";
        SCOPED_TRACE(shape + (c.pal ? " PAL" : " NTSC"));
        const double rate = c.pal ? 25.0 : 29.97;
        const int height = c.pal ? 576 : 480;
        auto t = makeTimeline(10, rate, 720, height, programFolder());
        t->setIntTripleSetting("Audio Settings", 48000, 16, 2);
        ASSERT_TRUE(t->setIntPairSetting("Video Aspect Ratio", c.wide ? 16 : 4, c.wide ? 9 : 3));
        std::vector<std::vector<uint8_t>> clipFrames;
        if (c.pal) {
            // A DV clip of the project's shape between two colours.
            const std::string source = mediafixture::make(
                std::string("white_") + (c.wide ? "16x9" : "4x3") + ".avi",
                "-f lavfi -i \"color=c=white:s=720x576:r=25:d=0.4\" -c:v dvvideo -pix_fmt yuv420p "
                "-aspect " +
                    shape + " -f avi");
            ASSERT_FALSE(source.empty()) << "ffmpeg could not make the fixture";
            IZRObject* clip = t->createObject("Import", t->suggestImportModule(source.c_str()),
                                              nullptr, source.c_str());
            ASSERT_TRUE(clip);
            ZRPos start(0, 0, 0, 10, rate);
            t->insertObject(1, &start, clip);
            clipFrames = videoPackets(source);
            ASSERT_EQ(clipFrames.size(), 10u);
            workerfixture::addColour(*t, 20, 10, 0, "RGB(200,40,40)");
        }
        const std::string name =
            dir + "/" + (c.wide ? "wide" : "narrow") + (c.pal ? "pal" : "ntsc");
        ASSERT_EQ(t->exportProject((name + ".ovl").c_str(), "AVI-DV Multifile", nullptr, nullptr,
                                   720, height, rate),
                  0);
        const std::vector<std::vector<uint8_t>> dv = videoPackets(name + "01.avi");
        ASSERT_EQ(dv.size(), c.pal ? 30u : 10u);
        for (size_t i = 0; i < dv.size(); ++i)
            EXPECT_EQ(testsupport::dvFrameShape(dv[i]), shape) << "DV frame " << i;
        // The clip's frames went out as they were.
        for (size_t i = 0; i < clipFrames.size(); ++i)
            EXPECT_TRUE(dv[10 + i] == clipFrames[i]) << "clip frame " << i;
        ASSERT_EQ(
            t->exportProject((name + ".mpg").c_str(), "MPEG", nullptr, nullptr, 720, height, rate),
            0);
        const std::vector<std::string> pictures = ffprobe::frameAspects(name + ".mpg");
        ASSERT_EQ(pictures.size(), dv.size());
        for (size_t i = 0; i < pictures.size(); ++i)
            EXPECT_EQ(pictures[i], c.dvdShape) << "DVD picture " << i;
    }
}

// The frames the background renderer stored for a 16:9 project, which a DV render hands on
// unchanged, say 16:9 as the frames it encodes do.
TEST(ZRExportRealModules, StoredFramesOfAWideProjectSayItsShape) {
    const std::string dir = folder("real-shape-stored");
    writeSettings("Export::AVI Multifile", "Splitsize=2096000\n");
    auto t = makeTimeline(0, 25.0, 720, 576, programFolder());
    ASSERT_TRUE(t->setIntPairSetting("Video Aspect Ratio", 16, 9));
    workerfixture::addColour(*t, 0, 20, 1, "RGB(30,200,30)");
    t->setIntSetting("Enable Background Rendering", 1);
    ASSERT_TRUE(workerfixture::waitForStored(*t, 20));
    progress() = Progress{};
    ASSERT_EQ(t->exportProject((dir + "/stored.ovl").c_str(), "AVI-DV Multifile", nullptr, nullptr,
                               720, 576, 25.0),
              0);
    // Handed on, not encoded again.
    ASSERT_EQ(progress().recoding.size(), 20u);
    EXPECT_EQ(std::count(progress().recoding.begin(), progress().recoding.end(), true), 0);
    const std::vector<std::vector<uint8_t>> dv = videoPackets(dir + "/stored01.avi");
    ASSERT_EQ(dv.size(), 20u);
    for (size_t i = 0; i < dv.size(); ++i)
        EXPECT_EQ(testsupport::dvFrameShape(dv[i]), "16:9") << "DV frame " << i;
}

TEST(ZRExportRealModules, DvFromATimeline) {
    const std::string dir = folder("real-dv");
    auto t = makeTimeline(60, 25.0, 720, 576, programFolder());
    t->setIntTripleSetting("Audio Settings", 48000, 16, 2);
    writeSettings("Export::AVI Multifile", "Splitsize=2096000\n");
    const std::string list = dir + "/movie.ovl";
    ASSERT_EQ(t->exportProject(list.c_str(), "AVI-DV Multifile", nullptr, nullptr, 720, 576, 25.0),
              0);
    QFile file(QString::fromStdString(list));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const qint64 size = QFileInfo(QString::fromStdString(dir + "/movie01.avi")).size();
    EXPECT_EQ(text, "OVDV\r\nmovie01.avi; " + QByteArray::number(size));
    const ffprobe::Probe probe = ffprobe::probe(dir + "/movie01.avi");
    ASSERT_TRUE(probe.ok);
    ASSERT_TRUE(probe.first("video") && probe.first("audio"));
    EXPECT_EQ(probe.first("video")->codec, "dvvideo");
    EXPECT_EQ(probe.first("video")->packets, 60);
    EXPECT_EQ(probe.first("audio")->sampleRate, 48000);
    EXPECT_NEAR(probe.duration, 60 / 25.0, 1.0 / 25);

    // An unwritable folder is a failure, and nothing is passed through afterwards.
    EXPECT_EQ(t->exportProject("/nonexistent/folder/x.ovl", "AVI-DV Multifile", nullptr, nullptr,
                               720, 576, 25.0),
              1);
    EXPECT_FALSE(t->exportPassThrough());
}

// A render of a range that starts inside a clip hears every sample where a render of the whole
// timeline does, also after the cut to the next clip: DV clips as ffmpeg writes them (sound in
// packets of 1,024 samples), the range starting 640 samples into such a packet and elsewhere.
TEST(ZRExportRealModules, ARangeHearsTheSoundOfTheWholeRender) {
    const std::string tone = "-f lavfi -i \"testsrc=size=720x576:rate=25\" -frames:v 100 "
                             "-c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 -f avi";
    const std::string a = mediafixture::make(
        "cut_a.avi", "-f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=4\" " + tone);
    const std::string b = mediafixture::make(
        "cut_b.avi", "-f lavfi -i \"sine=frequency=660:sample_rate=48000:duration=4\" " + tone);
    ASSERT_FALSE(a.empty() || b.empty());
    auto t = makeTimeline(0, 25.0, 720, 576, programFolder());
    t->setIntTripleSetting("Audio Settings", 48000, 16, 2);
    for (const auto& [path, frame] : {std::pair{a, 0}, std::pair{b, 100}}) {
        IZRObject* clip =
            t->createObject("Import", t->suggestImportModule(path.c_str()), nullptr, path.c_str());
        ASSERT_TRUE(clip);
        ZRPos start(0, 0, 0, frame, 25.0);
        ASSERT_TRUE(t->insertObject(1, &start, clip));
    }
    expectRangesSoundAsTheWhole(*t, folder("real-range-sound"), 25.0, 576, 200, {1, 27, 64, 99},
                                195);
}

// The same on an NTSC timeline (29.97), where a frame holds 1,601.6 samples and positions name
// their frames in seconds and frames, and for AAC sound at 44.1 kHz resampled into the 48 kHz
// render: two DV clips of their own tones one after the other, two seconds of AAC under them
// from frame 40. Ranges start inside the first clip, before and inside the AAC clip and after
// the cut.
TEST(ZRExportRealModules, ARangeHearsTheSoundOfTheWholeRenderAtNtscRatesAndResampled) {
    const auto ntscTone = [](const char* name, int frequency) {
        return mediafixture::make(
            name, "-f lavfi -i \"testsrc=size=720x480:rate=30000/1001\" -f lavfi -i "
                  "\"sine=frequency=" +
                      std::to_string(frequency) +
                      ":sample_rate=48000:duration=4\" -frames:v 90 -c:v dvvideo "
                      "-pix_fmt yuv411p -c:a pcm_s16le -ac 2 -f avi");
    };
    const std::string a = ntscTone("ntsc_cut_a.avi", 440);
    const std::string b = ntscTone("ntsc_cut_b.avi", 660);
    // Without noise substitution: its noise comes from the decoder's own random numbers, which
    // differ wherever decoding began.
    const std::string aac = mediafixture::make(
        "tone_44k.m4a", "-f lavfi -i \"sine=frequency=550:sample_rate=44100:duration=2\" "
                        "-c:a aac -aac_pns 0 -ac 2 -f mp4");
    ASSERT_FALSE(a.empty() || b.empty() || aac.empty());
    auto t = makeTimeline(0, 29.97, 720, 480, programFolder());
    t->setIntTripleSetting("Audio Settings", 48000, 16, 2);
    for (const auto& [path, track, frame] :
         {std::tuple{a, 1, 0}, std::tuple{b, 1, 90}, std::tuple{aac, 2, 40}}) {
        IZRObject* clip =
            t->createObject("Import", t->suggestImportModule(path.c_str()), nullptr, path.c_str());
        ASSERT_TRUE(clip) << path;
        ZRPos start(0, 0, 0, frame, 29.97);
        ASSERT_TRUE(t->insertObject(track, &start, clip)) << path;
    }
    expectRangesSoundAsTheWhole(*t, folder("real-range-sound-ntsc"), 29.97, 480, 179,
                                {1, 32, 47, 100}, 170);
    ZRPos::setDefaultFrameRate(30.0);
}
