/*
 * Tests scalePacked, which converts a picture through a swscale context into BGRA rows at a given
 * destination stride. Each check first builds a reference by converting with spare bytes after the
 * rows, then converts again into or from a GuardedBuffer sized exactly to the rows, and compares
 * the pixels. The scratch vectors are declared outside the loops, so one pair of buffers is reused
 * across every format and width. A further test lists the arguments that make scalePacked return
 * false.
 */
#include "platform/ffmpeg/PackedScale.h"

#include "platform/ffmpeg/FFmpegHandles.h"
#include "tests/support/GuardedBuffer.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <string>
#include <vector>

using namespace platform::ffmpeg;

// Every width into rows packed end to end with nothing after the last: the pixels are those a
// conversion into roomy rows gives, and no byte outside the rows is written. Widths of whole
// blocks (16, 720, 1920) convert in place, the others through the scratch picture.
TEST(PackedScale, AnyWidthConvertsInsideTheRowsItIsGiven) {
    const int widths[] = {1, 2, 3, 7, 16, 17, 352, 540, 720, 1080, 1366, 1918, 1920};
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_NV12,
                                     AV_PIX_FMT_YUYV422};
    // Six rows keep the height even, so the 4:2:0 format still has three whole chroma rows.
    constexpr int kHeight = 6;
    std::vector<uint8_t> scratch;
    for (const AVPixelFormat format : formats) {
        for (const int width : widths) {
            SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " " + std::to_string(width));
            uint8_t* source[4] = {};
            int sourceStride[4] = {};
            // The planes lie one after another in one block.
            const int bytes = av_image_alloc(source, sourceStride, width, kHeight, format, 64);
            ASSERT_GT(bytes, 0);
            // Filling all `bytes` from source[0] covers every plane, since they share one block;
            // (i * 7) % 180 + 40 keeps each value between 40 and 219.
            for (int i = 0; i < bytes; ++i)
                source[0][i] = uint8_t(40 + (i * 7) % 180);
            SwsHandle context(sws_getContext(width, kHeight, format, width, kHeight,
                                             AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                             nullptr));
            ASSERT_TRUE(context);

            const int rowBytes = width * 4;
            // Each reference row gets kScaleRowSlack spare bytes, and the buffer gets the same
            // again after the last row, so the reference conversion has room beyond rowBytes; the
            // comparison below reads only the first rowBytes of each row.
            const int roomy = rowBytes + kScaleRowSlack;
            std::vector<uint8_t> expected(size_t(roomy) * kHeight + kScaleRowSlack);
            ASSERT_TRUE(scalePacked(context.get(), source, sourceStride, kHeight, expected.data(),
                                    roomy, rowBytes, kHeight, scratch));

            // No slack here: the stride equals rowBytes, so with width 3 the six rows are 12 bytes
            // each and 72 in all.
            GuardedBuffer packed(size_t(rowBytes) * kHeight);
            ASSERT_NE(packed.data(), nullptr);
            ASSERT_TRUE(scalePacked(context.get(), source, sourceStride, kHeight, packed.data(),
                                    rowBytes, rowBytes, kHeight, scratch));
            for (int y = 0; y < kHeight; ++y)
                EXPECT_EQ(std::memcmp(packed.data() + y * rowBytes, expected.data() + y * roomy,
                                      size_t(rowBytes)),
                          0)
                    << "row " << y;
            // av_image_alloc returns one block, so freeing through the first plane pointer
            // releases every plane.
            av_freep(&source[0]);
        }
    }
}

TEST(PackedScale, RefusesRowsThatMakeNoPicture) {
    uint8_t pixel[4] = {};
    std::vector<uint8_t> scratch;
    SwsHandle context(sws_getContext(1, 1, AV_PIX_FMT_BGRA, 1, 1, AV_PIX_FMT_BGRA, SWS_POINT,
                                     nullptr, nullptr, nullptr));
    const uint8_t* source[4] = {pixel};
    const int stride[4] = {4};
    // A null context is refused.
    EXPECT_FALSE(scalePacked(nullptr, source, stride, 1, pixel, 4, 4, 1, scratch));
    // A null destination is refused.
    EXPECT_FALSE(scalePacked(context.get(), source, stride, 1, nullptr, 4, 4, 1, scratch));
    // A stride of 3 is shorter than the 4-byte row and is refused.
    EXPECT_FALSE(scalePacked(context.get(), source, stride, 1, pixel, 3, 4, 1, scratch));
    // Zero destination rows are refused.
    EXPECT_FALSE(scalePacked(context.get(), source, stride, 1, pixel, 4, 4, 0, scratch));
    // The smallest valid call, one 1 x 1 pixel, succeeds.
    EXPECT_TRUE(scalePacked(context.get(), source, stride, 1, pixel, 4, 4, 1, scratch));
}

// A one-plane source that ends where its last row ends (a capture card's YUYV buffer, an
// engine picture) is read inside it at every width, into packed rows that end on a guarded page
// too: the pixels are those of the same source with other bytes after it.
TEST(PackedScale, PackedSourcesAreReadInsideTheirRows) {
    const int widths[] = {2, 6, 16, 30, 352, 360, 542, 720, 1080, 1918, 1920};
    const struct {
        AVPixelFormat format;
        int bytesPerPixel;
    } sources[] = {{AV_PIX_FMT_YUYV422, 2}, {AV_PIX_FMT_BGRA, 4}, {AV_PIX_FMT_BGR24, 3}};
    constexpr int kHeight = 5;
    std::vector<uint8_t> scratch, sourceScratch;
    for (const auto& s : sources) {
        for (const int width : widths) {
            SCOPED_TRACE(std::string(av_get_pix_fmt_name(s.format)) + " " + std::to_string(width));
            // The source is exactly its rows, so for BGR24 at width 30 that is 90 bytes a row and
            // 450 in all.
            const size_t bytes = size_t(width) * size_t(s.bytesPerPixel) * kHeight;
            GuardedBuffer guarded(bytes);
            ASSERT_NE(guarded.data(), nullptr);
            for (size_t i = 0; i < bytes; ++i)
                guarded.data()[i] = uint8_t(20 + (i * 13 + i / 5) % 200);
            // The roomy copy has 4096 bytes of 0x5A after the same rows, so matching pixels show
            // that bytes past the last row do not change the result.
            std::vector<uint8_t> roomy(bytes + 4096, 0x5A);
            std::memcpy(roomy.data(), guarded.data(), bytes);
            SwsHandle context(sws_getContext(width, kHeight, s.format, width, kHeight,
                                             AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                             nullptr));
            ASSERT_TRUE(context);
            const int rowBytes = width * 4;
            // The stride equals the row length, so source rows lie end to end with no padding.
            const int sourceStride = width * s.bytesPerPixel;
            std::vector<uint8_t> expected(size_t(rowBytes) * kHeight);
            ASSERT_TRUE(scalePacked(
                context.get(),
                PackedSource{roomy.data(), sourceStride, width, s.bytesPerPixel, kHeight},
                expected.data(), rowBytes, rowBytes, kHeight, scratch, sourceScratch));
            GuardedBuffer out(size_t(rowBytes) * kHeight);
            ASSERT_NE(out.data(), nullptr);
            ASSERT_TRUE(scalePacked(
                context.get(),
                PackedSource{guarded.data(), sourceStride, width, s.bytesPerPixel, kHeight},
                out.data(), rowBytes, rowBytes, kHeight, scratch, sourceScratch));
            EXPECT_EQ(std::memcmp(out.data(), expected.data(), expected.size()), 0);
        }
    }
}
