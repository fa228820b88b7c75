// Frame steps on a clip with one key frame in eight seconds (as a telephone records them):
// a step forward decodes on from the frame shown and never moves the demuxer, a step back finds
// the exact frame again, at 29.97 and 25 frames a second, the first and last frame included.
#include "platform/media/MediaFile.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace mediaimport;

namespace {

constexpr int kStepFrames = 300;

// Frame n carries its number in its luma: the left half 16 + 10 * (n / 16), the right half
// 16 + 12 * (n % 16), steps far apart enough to survive the coding.
std::string numberedClip(const char* rate, const char* name) {
    const QString folder = testsupport::homeFolder() + QStringLiteral("/media");
    QDir().mkpath(folder);
    const std::string path = folder.toStdString() + "/" + name;
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i \"color=c=black:s=320x240:r=" +
        std::string(rate) + ":d=12,format=yuv420p,trim=end_frame=" + std::to_string(kStepFrames) +
        ",geq=lum='if(lt(X,W/2),16+10*floor(N/16),16+12*mod(N,16))':cb=128:cr=128\" "
        "-c:v libx264 -preset ultrafast -crf 8 -g 240 -keyint_min 240 -sc_threshold 0 -bf 2 "
        "-pix_fmt yuv420p -f mp4 '" +
        path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// The number the current frame carries; -1 without a frame.
int shownNumber(const VideoReader& reader) {
    const AVFrame* frame = reader.frame();
    if (!frame) return -1;
    const uint8_t* row = frame->data[0] + ptrdiff_t(frame->height / 2) * frame->linesize[0];
    const int high = (row[frame->width / 4] - 16 + 5) / 10;
    const int low = (row[frame->width * 3 / 4] - 16 + 6) / 12;
    return high * 16 + low;
}

struct Rate {
    const char* name;
    const char* text;
    const char* file;
};

class VideoReaderStepTest : public ::testing::TestWithParam<Rate> {};

} // namespace

TEST_P(VideoReaderStepTest, StepsForwardDecodeOnAndStepsBackFindTheExactFrame) {
    const std::string path = numberedClip(GetParam().text, GetParam().file);
    ASSERT_FALSE(path.empty());
    MediaFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, &error)) << error;
    VideoReader* reader = file.video();
    ASSERT_NE(reader, nullptr);
    const int last = kStepFrames - 1;

    // The first frame, then every frame to the last one a step at a time, across the second key
    // frame (frame 240): one seek in all, the first.
    ASSERT_TRUE(reader->seek(0));
    EXPECT_EQ(shownNumber(*reader), 0);
    const uint64_t seeks = reader->seekCount();
    for (int n = 1; n <= last; ++n) {
        ASSERT_TRUE(reader->seek(n));
        ASSERT_EQ(shownNumber(*reader), n) << "step forward to " << n;
    }
    EXPECT_EQ(reader->seekCount(), seeks) << "a step forward decodes on";
    // Past the end the last frame stays.
    ASSERT_TRUE(reader->seek(last + 3));
    EXPECT_EQ(shownNumber(*reader), last);

    // Steps back, to the last frame before a key frame, to the first frame and from there to
    // the last; a few frames forward within a group decode on as well.
    for (const int n : {last - 1, 241, 240, 239, 120, 1, 0, last, 10}) {
        ASSERT_TRUE(reader->seek(n));
        EXPECT_EQ(shownNumber(*reader), n) << "to " << n;
    }
    const uint64_t before = reader->seekCount();
    for (const int n : {11, 16, 30, 31}) {
        ASSERT_TRUE(reader->seek(n));
        EXPECT_EQ(shownNumber(*reader), n) << "forward to " << n;
    }
    EXPECT_EQ(reader->seekCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Rates, VideoReaderStepTest,
                         ::testing::Values(Rate{"ntsc", "30000/1001", "steps_ntsc.mp4"},
                                           Rate{"pal", "25", "steps_pal.mp4"}),
                         [](const ::testing::TestParamInfo<Rate>& info) {
                             return std::string(info.param.name);
                         });
