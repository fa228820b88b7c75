#include "platform/scaler/SRScaler.h"

#include "tests/support/GuardedBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<unsigned char> flat(int width, int height, int bytesPerPixel,
                                std::initializer_list<unsigned char> pixel, int stride = 0) {
    if (stride == 0) stride = width * bytesPerPixel;
    std::vector<unsigned char> out(size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(out.data() + size_t(y) * stride + size_t(x) * bytesPerPixel,
                        std::data(pixel), size_t(bytesPerPixel));
    return out;
}

// Largest difference of any byte of the width x height BGRA rectangle from `pixel`.
int maxDifference(const std::vector<unsigned char>& image, int width, int height, int stride,
                  const unsigned char (&pixel)[4]) {
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(
                    worst, std::abs(int(image[size_t(y) * stride + x * 4 + c]) - int(pixel[c])));
    return worst;
}

} // namespace

TEST(SRScaler, FourCCCodes) {
    EXPECT_EQ(kFourCC_BGRA, 0x41524742u);
    EXPECT_EQ(kFourCC_BGR3, 0x33524742u);
}

TEST(SRScaler, FlatColoursSurviveScaling) {
    const struct {
        int sw, sh, dw, dh, quality;
    } cases[] = {
        {720, 576, 352, 288, 0}, {720, 576, 1920, 1080, 1}, {3, 2, 7, 5, 0}, {16, 16, 1, 1, 1}};
    const unsigned char pixel[4] = {17, 99, 201, 255};
    for (const auto& c : cases) {
        const auto source = flat(c.sw, c.sh, 4, {17, 99, 201, 255});
        const int stride = c.dw * 4 + 12; // a destination stride wider than the rows
        std::vector<unsigned char> out(size_t(stride) * c.dh, 0);
        ASSERT_TRUE(SRScaler_FourCC_BGRA(0, kFourCC_BGRA, source.data(), c.sw * 4, c.sw, c.sh,
                                         out.data(), stride, c.dw, c.dh, 0, c.quality));
        EXPECT_LE(maxDifference(out, c.dw, c.dh, stride, pixel), 1) << c.dw << "x" << c.dh;
        EXPECT_EQ(out[size_t(c.dw) * 4], 0) << "bytes past a row are left alone";
    }
}

TEST(SRScaler, BgrSourceGetsOpaqueAlpha) {
    const auto source = flat(8, 8, 3, {10, 20, 30});
    std::vector<unsigned char> out(16 * 16 * 4, 0);
    ASSERT_TRUE(SRScaler_FourCC_BGRA(0, kFourCC_BGR3, source.data(), 24, 8, 8, out.data(), 64, 16,
                                     16, 0, 1));
    const unsigned char expected[4] = {10, 20, 30, 255};
    EXPECT_LE(maxDifference(out, 16, 16, 64, expected), 1);
}

TEST(SRScaler, DoubledSourceStrideReadsOneField) {
    // Even rows white, odd rows black; twice the row distance sees only one of them.
    std::vector<unsigned char> source(32 * 4 * 20);
    for (int y = 0; y < 20; ++y)
        std::memset(source.data() + y * 128, y % 2 == 0 ? 0xFF : 0x00, 128);
    std::vector<unsigned char> out(32 * 4 * 20, 0x80);
    ASSERT_TRUE(SRScaler_FourCC_BGRA(0, kFourCC_BGRA, source.data() + 128, 256, 32, 10, out.data(),
                                     128, 32, 20, 0, 1));
    const unsigned char black[4] = {0, 0, 0, 0};
    EXPECT_EQ(maxDifference(out, 32, 20, 128, black), 0);
}

TEST(SRScaler, RefusalsLeaveTheDestinationAlone) {
    const auto source = flat(4, 4, 4, {1, 2, 3, 4});
    std::vector<unsigned char> out(64, 0xCD);
    const struct {
        uint32_t code;
        const unsigned char* source;
        int sourceStride, sw, sh;
        unsigned char* destination;
        int destinationStride, dw, dh;
    } cases[] = {
        {srFourCC("YUY2"), source.data(), 16, 4, 4, out.data(), 16, 4, 4},
        {kFourCC_BGRA, nullptr, 16, 4, 4, out.data(), 16, 4, 4},
        {kFourCC_BGRA, source.data(), 16, 4, 4, nullptr, 16, 4, 4},
        {kFourCC_BGRA, source.data(), 16, 0, 4, out.data(), 16, 4, 4},
        {kFourCC_BGRA, source.data(), 16, 4, 4, out.data(), 16, 4, -1},
        {kFourCC_BGRA, source.data(), 12, 4, 4, out.data(), 16, 4, 4},
        {kFourCC_BGRA, source.data(), 16, 4, 4, out.data(), 15, 4, 4},
        {kFourCC_BGRA, source.data(), 16, 4, 4, out.data(), 16, 16385, 1},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(SRScaler_FourCC_BGRA(0, c.code, c.source, c.sourceStride, c.sw, c.sh,
                                          c.destination, c.destinationStride, c.dw, c.dh, 0, 0));
        EXPECT_EQ(out, std::vector<unsigned char>(64, 0xCD));
    }
}

TEST(SRScaler, ThreadsScaleAtTheSameTime) {
    auto work = [](unsigned char value, int size, bool* ok) {
        const auto source = flat(size, size, 4, {value, value, value, 255});
        const unsigned char expected[4] = {value, value, value, 255};
        std::vector<unsigned char> out(size_t(size) * 2 * size * 2 * 4);
        *ok = true;
        for (int i = 0; i < 50 && *ok; ++i) {
            *ok = SRScaler_FourCC_BGRA(0, kFourCC_BGRA, source.data(), size * 4, size, size,
                                       out.data(), size * 8, size * 2, size * 2, 0, i % 2) &&
                  maxDifference(out, size * 2, size * 2, size * 8, expected) <= 1;
        }
    };
    bool ok[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, static_cast<unsigned char>(40 * t + 20), 24 + 8 * t, &ok[t]);
    for (auto& t : threads)
        t.join();
    for (bool each : ok)
        EXPECT_TRUE(each);
}

namespace {

// A picture of `width` x `height` pixels of `bytesPerPixel` bytes, rows packed end to end, in
// memory that ends with its last byte (an unmapped page follows), filled with a pattern.
struct GuardedPicture {
    GuardedPicture(int width, int height, int bytesPerPixel)
        : bytes(size_t(width) * size_t(height) * size_t(bytesPerPixel)), memory(bytes) {
        if (!memory.data()) return;
        for (size_t i = 0; i < bytes; ++i)
            memory.data()[i] = uint8_t(30 + (i * 11 + i / 7) % 190);
    }
    size_t bytes;
    GuardedBuffer memory;
};

// The same picture in roomy memory, other bytes after it: what the scaler gives from it is what
// it must give from the guarded one.
std::vector<unsigned char> roomyCopy(const GuardedPicture& picture) {
    std::vector<unsigned char> copy(picture.bytes + 4096, 0xA5);
    std::memcpy(copy.data(), picture.memory.data(), picture.bytes);
    return copy;
}

} // namespace

// Sources that end where their last row ends, as a module's frame in the host's buffer, a still
// or a field of an image do: every size is read without a byte past the end (the unmapped page
// faults at once, whichever code reads it), at the thumbnail, frame and per-field sizes the
// engine scales to, into destinations that end with their last row too. The pixels are those a
// source with other bytes after it gives: what lies past the picture never counts.
TEST(SRScaler, SourcesEndingWithTheirLastRowAreReadInsideThem) {
    const struct {
        int width, height;
    } sources[] = {{1, 1},      {2, 2},     {3, 3},      {7, 100},     {17, 9},
                   {541, 301},  {720, 576}, {1366, 768}, {1918, 1080}, {1080, 1920},
                   {540, 1200}, {301, 1},   {1, 301}};
    const struct {
        int width, height;
        bool fields;
    } targets[] = {{80, 60, false},   {160, 120, false}, {720, 576, false}, {720, 576, true},
                   {352, 288, false}, {541, 301, false}, {1, 1, false},     {17, 9, true}};
    for (const uint32_t code : {kFourCC_BGRA, kFourCC_BGR3}) {
        const int bytesPerPixel = code == kFourCC_BGRA ? 4 : 3;
        for (const auto& s : sources) {
            GuardedPicture source(s.width, s.height, bytesPerPixel);
            ASSERT_NE(source.memory.data(), nullptr);
            const std::vector<unsigned char> roomy = roomyCopy(source);
            const int sourceStride = s.width * bytesPerPixel;
            for (const auto& t : targets) {
                SCOPED_TRACE((code == kFourCC_BGRA ? "BGRA " : "BGR3 ") + std::to_string(s.width) +
                             "x" + std::to_string(s.height) + " to " + std::to_string(t.width) +
                             "x" + std::to_string(t.height) + (t.fields ? " by fields" : ""));
                const int stride = t.width * 4;
                const size_t bytes = size_t(stride) * size_t(t.height);
                GuardedBuffer out(bytes);
                ASSERT_NE(out.data(), nullptr);
                std::vector<unsigned char> expected(bytes + 4096, 0);
                auto scale = [&](const unsigned char* from, unsigned char* to) {
                    const auto one = [&](const unsigned char* in, int inStride, int inHeight,
                                         unsigned char* into, int intoStride, int intoHeight) {
                        return SRScaler_FourCC_BGRA(0, code, in, inStride, s.width, inHeight, into,
                                                    intoStride, t.width, intoHeight, 0, 1);
                    };
                    if (!t.fields || s.height < 2 || t.height < 2)
                        return one(from, sourceStride, s.height, to, stride, t.height);
                    // Each field to its own lines, as interlaced frames are scaled: the second
                    // field's last row is the source's.
                    return one(from, sourceStride * 2, (s.height + 1) / 2, to, stride * 2,
                               (t.height + 1) / 2) &&
                           one(from + sourceStride, sourceStride * 2, s.height / 2, to + stride,
                               stride * 2, t.height / 2);
                };
                ASSERT_TRUE(scale(roomy.data(), expected.data()));
                ASSERT_TRUE(scale(source.memory.data(), out.data()));
                EXPECT_EQ(std::memcmp(out.data(), expected.data(), bytes), 0);
            }
        }
    }
}

// A destination inside a larger picture (a letterboxed clip's rectangle): nothing beside its
// rows changes, whatever the widths.
TEST(SRScaler, DestinationRowsInsideALargerPictureLeaveTheRestAlone) {
    for (const int width : {1, 3, 17, 541, 675, 719, 720}) {
        SCOPED_TRACE(width);
        GuardedPicture source(width, 37, 4);
        ASSERT_NE(source.memory.data(), nullptr);
        const int stride = (width + 9) * 4;
        std::vector<unsigned char> out(size_t(stride) * 50, 0xCD);
        ASSERT_TRUE(SRScaler_FourCC_BGRA(0, kFourCC_BGRA, source.memory.data(), width * 4, width,
                                         37, out.data() + 4 * 4, stride, width, 49, 0, 1));
        for (int y = 0; y < 50; ++y) {
            const unsigned char* row = out.data() + size_t(y) * stride;
            for (int x = 0; x < width + 9; ++x) {
                if (y < 49 && x >= 4 && x < 4 + width) continue;
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(row[x * 4 + c], 0xCD) << "x " << x << " y " << y;
            }
        }
    }
}
