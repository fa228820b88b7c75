// The trimmer's frame steps on a telephone-like clip beside ffmpeg's exact seek to the same
// place: 10 s of 1920 x 1080 H.264 at 29.97 frames a second with one key frame in 8 s (frames 0
// and 240) and two B-frames, made with the ffmpeg command into the folder named by
// BENCH_TRIM_MEDIA (a temporary folder when unset).
//   BM_TrimStepForward: the next frame after the one shown, from 7.1 s on (frame 213 and up), as
//     the trimmer's view renders it: the clip object's frame at a source position, into a
//     110 x 84 image.
//   BM_TrimStepBack: the frame before the one shown (frame 212 after frame 213; the frame shown is
//     rendered outside the timing).
//   BM_FfmpegExactSeek: one whole ffmpeg process (start-up included) that seeks exactly to 7.1 s
//     and writes that one frame as a 110 x 84 BGRA picture, at ffmpeg's default threads.
// Both sides use every core. bench_trim_steps.sh runs them interleaved and prints the ratios.
#include "engine/api/IZRImage.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRObjectFactory.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"
#include "platform/system/SystemPaths.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr double kRate = 30000.0 / 1001.0;
constexpr int kFirstStep = 213; // 7.1 s
constexpr int kLastFrame = 299;
constexpr int kViewWidth = 110;
constexpr int kViewHeight = 84;

std::string clipPath() {
    static QTemporaryDir temporary;
    const QByteArray named = qgetenv("BENCH_TRIM_MEDIA");
    const std::string folder =
        named.isEmpty() ? temporary.path().toStdString() : named.toStdString();
    const std::string path = folder + "/phone_1080p_2997.mp4";
    if (!QFile::exists(QString::fromStdString(path))) {
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
            "testsrc2=size=1920x1080:rate=30000/1001:duration=10 -f lavfi -i "
            "sine=frequency=440:duration=10 -c:v libx264 -preset fast -crf 18 -g 240 "
            "-keyint_min 240 -sc_threshold 0 -bf 2 -pix_fmt yuv420p -c:a aac '" +
            path + "'";
        if (std::system(command.c_str()) != 0) return {};
    }
    return path;
}

struct TimelineDeleter {
    void operator()(IZRTimeline* timeline) const { IZRDeleteTimelineInstance(timeline); }
};

// The clip as the trimmer shows it: an object of the program's media import module.
class TrimmedClip {
public:
    TrimmedClip() {
        static const int anchor = 0;
        const std::string bin = platform::folderOfAddress(&anchor).toStdString();
        const std::string path = clipPath();
        m_timeline.reset(IZRCreateTimelineInstance(nullptr, bin.c_str(), 0));
        if (path.empty() || !m_timeline) return;
        m_timeline->settings()->setDoubleSetting("Framerate", kRate);
        const QByteArray module = m_timeline->suggestImportModule(path.c_str());
        IZRObjectFactory* factory = m_timeline->factory();
        m_clip = factory->createObject("Import", module.constData(), nullptr, path.c_str());
        m_image = factory->createImage(kViewWidth, kViewHeight, 0);
        m_position = factory->createPosAt(0, 0, 0, 0, kRate);
    }
    bool ready() const { return m_clip && m_image && m_position; }
    void show(int frame) {
        m_position->setTotalFrames(frame);
        benchmark::DoNotOptimize(m_clip->renderVideo(m_position, m_image));
    }

private:
    std::unique_ptr<IZRTimeline, TimelineDeleter> m_timeline;
    IZRObject* m_clip = nullptr;
    IZRImage* m_image = nullptr;
    IZRPos* m_position = nullptr;
};

void BM_TrimStepForward(benchmark::State& state) {
    TrimmedClip clip;
    if (!clip.ready()) {
        state.SkipWithError("no clip, import module or timeline");
        return;
    }
    clip.show(kFirstStep - 1);
    int frame = kFirstStep;
    for (auto _ : state) {
        clip.show(frame);
        if (++frame > kLastFrame) {
            state.PauseTiming();
            frame = kFirstStep;
            clip.show(frame - 1);
            state.ResumeTiming();
        }
    }
}

void BM_TrimStepBack(benchmark::State& state) {
    TrimmedClip clip;
    if (!clip.ready()) {
        state.SkipWithError("no clip, import module or timeline");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        clip.show(kFirstStep);
        state.ResumeTiming();
        clip.show(kFirstStep - 1);
    }
}

void BM_FfmpegExactSeek(benchmark::State& state) {
    const std::string path = clipPath();
    if (path.empty()) {
        state.SkipWithError("no clip");
        return;
    }
    const std::string command = "ffmpeg -nostdin -loglevel error -y -ss 7.1 -i '" + path +
                                "' -frames:v 1 -s " + std::to_string(kViewWidth) + "x" +
                                std::to_string(kViewHeight) +
                                " -pix_fmt bgra -f rawvideo /dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

BENCHMARK(BM_TrimStepForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrimStepBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegExactSeek)->Unit(benchmark::kMillisecond)->UseManualTime();
