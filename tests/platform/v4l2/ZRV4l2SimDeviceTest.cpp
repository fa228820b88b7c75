#include "platform/v4l2/ZRV4l2SimDevice.h"
#include "platform/v4l2/ZRV4l2Backend.h"
#include "platform/v4l2/ZRV4l2Query.h"

#include <chrono>
#include <vector>

#include <gtest/gtest.h>
#include <linux/videodev2.h>

using namespace zrv4l2;

namespace {

// The pictures an MPEG stream holds: its picture start codes.
int picturesIn(const std::vector<uint8_t>& stream) {
    int pictures = 0;
    for (size_t i = 0; i + 3 < stream.size(); ++i)
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && stream[i + 3] == 0)
            ++pictures;
    return pictures;
}

} // namespace

// The program's simulated MPEG encoder makes the pictures of its standard as time passes, as the
// capture card does: read for a while, its stream holds the pictures of that while at 25 a
// second under PAL and 29.97 under NTSC.
TEST(V4l2SimDevice, TheSimulatedEncoderPacesByItsStandard) {
    registerSimulatedDevices();
    const std::shared_ptr<SimDevice> encoder = simulatedBackend()->card("sim:video1");
    ASSERT_NE(encoder, nullptr);
    const struct {
        const char* what;
        v4l2_std_id standard;
        uint32_t height;
        double rate;
    } cases[] = {
        {"PAL", V4L2_STD_PAL_BG, 288, 25.0},
        {"NTSC", V4L2_STD_NTSC_M, 240, 30000.0 / 1001.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        v4l2_std_id standard = c.standard;
        ASSERT_EQ(encoder->ioctl(VIDIOC_S_STD, &standard), 0);
        // A small VCD stream: the encoder keeps up with the time also in the sanitizer builds.
        PixFormat format;
        ASSERT_EQ(setFormat(*encoder, V4L2_BUF_TYPE_VIDEO_CAPTURE, 352, c.height, V4L2_PIX_FMT_MPEG,
                            &format),
                  0);
        ASSERT_EQ(setControl(*encoder, V4L2_CID_MPEG_STREAM_TYPE, V4L2_MPEG_STREAM_TYPE_MPEG1_VCD),
                  0);
        std::vector<uint8_t> stream;
        std::vector<uint8_t> buffer(64 * 1024);
        const auto start = std::chrono::steady_clock::now();
        std::chrono::duration<double> elapsed{};
        while (elapsed.count() < 1.5) {
            const ssize_t n = encoder->read(buffer.data(), buffer.size());
            ASSERT_GT(n, 0);
            stream.insert(stream.end(), buffer.begin(), buffer.begin() + n);
            elapsed = std::chrono::steady_clock::now() - start;
        }
        v4l2_encoder_cmd stop{};
        stop.cmd = V4L2_ENC_CMD_STOP;
        ASSERT_EQ(encoder->ioctl(VIDIOC_ENCODER_CMD, &stop), 0);
        elapsed = std::chrono::steady_clock::now() - start;
        for (ssize_t n; (n = encoder->read(buffer.data(), buffer.size())) > 0;)
            stream.insert(stream.end(), buffer.begin(), buffer.begin() + n);
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        ASSERT_EQ(encoder->ioctl(VIDIOC_STREAMOFF, &type), 0);
        // The pictures due from the first read to the stop, give or take the one under way.
        EXPECT_NEAR(picturesIn(stream), elapsed.count() * c.rate, 2.0) << elapsed.count() << " s";
    }
}
