// The export's picture conversion from the engine's BGRA into an encoder's YUV 4:2:0, at the
// source's size and scaled to the discs' sizes, against libswscale converting the same picture
// in one step.
#include "plugins/export/common/VideoConverter.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using exportmodule::VideoConverter;
using platform::ffmpeg::FrameHandle;
using platform::ffmpeg::SwsHandle;

namespace {

constexpr int kWidth = 720, kHeight = 576;

// Colour bars over the top half, a diagonal gradient of every hue below: sharp edges for the
// scaling and every corner of the colour matrix.
std::vector<uint8_t> testPicture() {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    static const uint8_t bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                       {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
            if (y < kHeight / 2) {
                const uint8_t* bar = bars[x * 8 / kWidth];
                p[0] = bar[0], p[1] = bar[1], p[2] = bar[2];
            } else {
                p[0] = uint8_t(x * 255 / kWidth);
                p[1] = uint8_t((y - kHeight / 2) * 255 / (kHeight / 2));
                p[2] = uint8_t(255 - (x + y) % 256);
            }
            p[3] = 255;
        }
    return pixels;
}

FrameHandle yuvFrame(int width, int height) {
    FrameHandle frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    return frame;
}

// libswscale's own conversion of the BGRA picture, in one step.
FrameHandle reference(const std::vector<uint8_t>& pixels, int width, int height) {
    SwsHandle context(sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, width, height,
                                     AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    FrameHandle target = yuvFrame(width, height);
    if (!context || !target) return nullptr;
    const uint8_t* source[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {kWidth * 4, 0, 0, 0};
    sws_scale(context.get(), source, strides, 0, kHeight, target->data, target->linesize);
    return target;
}

struct Difference {
    double mean = 0;
    int most = 0;
};

Difference planeDifference(const AVFrame* a, const AVFrame* b, int plane) {
    const int width = plane ? (a->width + 1) / 2 : a->width;
    const int height = plane ? (a->height + 1) / 2 : a->height;
    Difference d;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int e = std::abs(a->data[plane][y * a->linesize[plane] + x] -
                                   b->data[plane][y * b->linesize[plane] + x]);
            d.mean += e;
            d.most = std::max(d.most, e);
        }
    d.mean /= double(width) * height;
    return d;
}

} // namespace

// At every disc's size the planes match libswscale's one-step conversion to within rounding on
// average and a few steps at the bars' edges (the chroma's 2x2 mean against its filter): a wrong
// colour matrix, range, chroma position or plane would be off by far more.
TEST(VideoConverter, EveryDiscSizeMatchesAOneStepConversion) {
    const std::vector<uint8_t> pixels = testPicture();
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{720, 576}, Size{480, 576}, Size{352, 288}, Size{352, 240},
                            Size{480, 480}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        VideoConverter converter(2);
        FrameHandle ours = yuvFrame(size.width, size.height);
        ASSERT_TRUE(ours);
        // Twice: the second call reuses what the first set up.
        for (int round = 0; round < 2; ++round)
            ASSERT_TRUE(converter.convert(pixels.data(), kWidth, kHeight, kWidth * 4, ours.get()));
        FrameHandle theirs = reference(pixels, size.width, size.height);
        ASSERT_TRUE(theirs);
        for (int plane = 0; plane < 3; ++plane) {
            const Difference d = planeDifference(ours.get(), theirs.get(), plane);
            EXPECT_LT(d.mean, 0.5) << "plane " << plane;
            EXPECT_LT(d.most, 20) << "plane " << plane;
        }
    }
}

TEST(VideoConverter, RefusesWhatItCannotConvert) {
    const std::vector<uint8_t> pixels = testPicture();
    VideoConverter converter(1);
    FrameHandle target = yuvFrame(352, 288);
    EXPECT_FALSE(converter.convert(nullptr, kWidth, kHeight, kWidth * 4, target.get()));
    EXPECT_FALSE(converter.convert(pixels.data(), kWidth, kHeight, kWidth * 2, target.get()));
    EXPECT_FALSE(converter.convert(pixels.data(), 0, kHeight, kWidth * 4, target.get()));
    EXPECT_FALSE(converter.convert(pixels.data(), kWidth, kHeight, kWidth * 4, nullptr));
}
