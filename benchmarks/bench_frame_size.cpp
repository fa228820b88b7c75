// What a project's frame size costs: the anchor timeline (two PAL DV clips joined by a 1-second
// cross-fade; CLIPSTEAD_BENCH_MEDIA names the folder with A.avi and B.avi, made by
// benchmarks/anchor_clips.sh) laid out at one frame size, its clips scaled to it. It prints the
// time a frame takes and the process's resident memory (now and at its peak) after each user of
// the frame: the timeline's own buffers, the preview's compositions (`videoAt`, as the player
// and the frame views ask for them) of a second of one clip and of the cross-fade (two clips
// and a transition: the heaviest frames of the timeline), the background renderer storing the
// cross-fade's frames, and renders of them to DVD and to DV AVI (both scaled to 720 x 576, the
// export composing ahead on its threads). The player keeps to its time code only when each frame
// is composed within a frame's time (40 ms at 25 frames a second); it drops frames that come later.
// The peak only grows, so run one size a process:
//   for s in 720x576 1920x1080 3840x2160 4096x4096 8192x4608; do
//       build/default/bin/bench_frame_size ${s%x*} ${s#*x}; done
#include "benchmarks/BenchTimeline.h"
#include "platform/system/SystemMemory.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRate = 25.0;
constexpr int kFadeStart = 225; // the cross-fade's first frame
constexpr int kFadeFrames = 25;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// "VmRSS" or "VmHWM" of this process, in megabytes.
double memoryMb(const char* key) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key)) + 1).trimmed().split(' ')[0].toDouble() /
                   1024.0;
    return 0;
}

void report(const char* step, double msPerFrame) {
    std::printf("%-34s %9.1f ms/frame %9.0f MB now %9.0f MB peak\n", step, msPerFrame,
                memoryMb("VmRSS:"), memoryMb("VmHWM:"));
    std::fflush(stdout);
}

std::atomic<int> g_stored{0};
void frameRendered(IZRPos*) {
    ++g_stored;
}

double exportFade(IZRTimeline* t, const char* format, const std::string& file) {
    IZRObjectFactory* f = t->factory();
    IZRPos* first = f->createPosAt(0, 0, 0, kFadeStart, kRate);
    IZRPos* last = f->createPosAt(0, 0, 0, kFadeStart + kFadeFrames - 1, kRate);
    const auto start = Clock::now();
    const int result = t->exportProject(file.c_str(), format, first, last, 720, 576, kRate);
    const double ms = msSince(start) / kFadeFrames;
    f->destroyPos(first);
    f->destroyPos(last);
    return result == 0 ? ms : -1.0;
}

} // namespace

int main(int argc, char** argv) {
    // The allocator as the program sets it up.
    platform::limitAllocatorArenas();
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_frame_size <width> <height>\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const char* media = std::getenv("CLIPSTEAD_BENCH_MEDIA");
    const std::string a = std::string(media ? media : ".") + "/A.avi";
    const std::string b = std::string(media ? media : ".") + "/B.avi";
    if (!QFileInfo::exists(QString::fromStdString(a))) {
        std::fprintf(stderr, "no clips: CLIPSTEAD_BENCH_MEDIA names no folder with A.avi, B.avi\n");
        return 2;
    }
    IZRCallbacks callbacks{};
    callbacks.frameRendered = frameRendered;
    std::string why;
    const benchtimeline::Standard standard{kRate, width, height};
    benchtimeline::Timeline t = benchtimeline::anchorTimeline(a, b, &callbacks, &why);
    if (!t) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    IZRSettings* s = t->settings();
    if (!s->setIntPairSetting("Video Dimensions", standard.width, standard.height)) {
        std::fprintf(stderr, "the timeline refuses %d x %d\n", width, height);
        return 2;
    }
    std::printf("%d x %d, %.1f megapixels, %d cores\n", width, height, double(width) * height / 1e6,
                int(std::thread::hardware_concurrency()));
    report("timeline set up", 0.0);

    // The preview: a second of one clip, then the cross-fade, each frame composed in turn.
    IZRPos* at = t->factory()->createPos();
    for (const auto& [step, first] : {std::pair{"preview, one clip (median)", 0},
                                      std::pair{"preview, cross-fade (median)", kFadeStart}}) {
        std::vector<double> times;
        for (int n = 0; n < kFadeFrames; ++n) {
            at->set(0, 0, 0, first + n, kRate);
            const auto start = Clock::now();
            IZRImage* image = t->videoAt(at, 0);
            if (image) image->unlock();
            times.push_back(msSince(start));
        }
        std::sort(times.begin(), times.end());
        report(step, times[times.size() / 2]);
    }
    t->factory()->destroyPos(at);

    // The background renderer stores the cross-fade's frames.
    const auto renderStart = Clock::now();
    s->setIntSetting("Enable Background Rendering", 1);
    while (g_stored < kFadeFrames && msSince(renderStart) < 600000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int stored = g_stored;
    report("background renderer", stored > 0 ? msSince(renderStart) / stored : -1.0);
    s->setIntSetting("Enable Background Rendering", 0);

    const std::string out = std::string(
        std::getenv("CLIPSTEAD_BENCH_OUT") ? std::getenv("CLIPSTEAD_BENCH_OUT") : "/tmp");
    if (!benchtimeline::writeDvdSettings() || !benchtimeline::writeDvSettings()) {
        std::fprintf(stderr, "the module settings cannot be written\n");
        return 2;
    }
    report("render to DVD", exportFade(t.get(), "MPEG", out + "/frame_size.mpg"));
    report("render to DV AVI", exportFade(t.get(), "AVI-DV Multifile", out + "/frame_size.ovl"));
    return 0;
}
