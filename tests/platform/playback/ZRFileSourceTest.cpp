/*
 * Tests of ZRFileSource, which opens a media file and hands out its format, its pictures as BGRA
 * rows and its sound as 16-bit samples. A fixture writes one test clip for the whole suite and
 * opens it afresh for each test, which then reads its format, pictures from a seek onward, or
 * sound from a seek to the end. Other tests open clips made by ffmpeg: broken files, turned or
 * mirrored clips, clips flagged with a pixel shape, and a clip whose picture size changes part
 * way. Times count 10000000 units a second: a frame is 400000, and an 8000 Hz clip at 10000000
 * starts at sample 8000.
 */
#include "platform/playback/ZRFileSource.h"
#include "tests/platform/playback/TestClip.h"
#include "tests/plugins/import/MediaFixture.h"
#include "tests/support/DisplayMatrixClip.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The suite's clip is written once; each test gets its own source, opened in SetUp, and a 64 x 48
// BGRA buffer whose rows are 64 * 4 bytes.
class FileSource : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory is made before any test and deleted after the last; QTemporaryDir removes
        // its files when destroyed, the clip with them.
        dir = new QTemporaryDir;
        ASSERT_TRUE(writeTestClip(dir->filePath("clip.avi")));
    }
    static void TearDownTestSuite() { delete dir; }

    // Opening for every test means each test starts from the clip's beginning, whatever the one
    // before read.
    void SetUp() override { ASSERT_TRUE(source.open(dir->filePath("clip.avi"))); }

    /// The blue of the picture in `pixels` (the clip's pictures are flat).
    static int blue(const std::vector<unsigned char>& pixels) {
        // Row 24 and column 32 are the picture's middle; byte 0 of a BGRA pixel is its blue.
        return pixels[64 * 4 * 24 + 4 * 32];
    }

    static QTemporaryDir* dir;
    ZRFileSource source;
    std::vector<unsigned char> pixels = std::vector<unsigned char>(64 * 48 * 4);
};

QTemporaryDir* FileSource::dir = nullptr;

TEST_F(FileSource, DescribesTheClip) {
    ZRMediaTime d = 0;
    ASSERT_EQ(source.getDuration(&d), kZROk);
    // 20000000 at 400000 a frame is 50 frames.
    EXPECT_EQ(d, 20000000);
    ASSERT_EQ(source.getFrameDuration(&d), kZROk);
    EXPECT_EQ(d, 400000);
    ZRVideoFormatRecord v{};
    ASSERT_EQ(source.getVideoFormat(0, &v), kZROk);
    EXPECT_EQ(v.width, 64);
    EXPECT_EQ(v.height, 48);
    EXPECT_EQ(v.averageTimePerFrame, 400000);
    EXPECT_EQ(source.setVideoFormat(&v), kZROk);
    // The clip offers one video format: index 1 is past the list.
    EXPECT_EQ(source.getVideoFormat(1, &v), kZRNoMoreItems);
    ZRAudioFormatRecord a{};
    ASSERT_EQ(source.getAudioFormat(0, &a), kZROk);
    EXPECT_EQ(a.sampleRate, 8000);
    EXPECT_EQ(a.bitsPerSample, 16);
    EXPECT_EQ(a.channels, 1);
}

TEST_F(FileSource, PicturesFollowOnFromASeekUntilTheEnd) {
    // 10000000 is frame 25; the clip's blue grows by 5 a frame, so frame 25 reads 125 and the next
    // one, at 10400000, reads 130.
    ASSERT_EQ(source.renderVideoAt(10000000, 0, pixels.data(), 64 * 4), kZROk);
    EXPECT_NEAR(blue(pixels), 125, 2);
    ZRMediaTime t = 0;
    ASSERT_EQ(source.renderNextVideo(0, pixels.data(), 64 * 4, &t), kZROk);
    EXPECT_EQ(t, 10400000);
    EXPECT_NEAR(blue(pixels), 130, 2);

    ASSERT_EQ(source.renderVideoAt(40 * 400000, 0, pixels.data(), 64 * 4), kZROk);
    EXPECT_NEAR(blue(pixels), 200, 2);
    // Frame 49 is the last of 50: the step after it fails and reports the clip's end, 20000000, as
    // its time.
    ASSERT_EQ(source.renderVideoAt(49 * 400000, 0, pixels.data(), 64 * 4), kZROk);
    EXPECT_EQ(source.renderNextVideo(0, pixels.data(), 64 * 4, &t), kZRFail);
    EXPECT_EQ(t, 20000000);
    // A row shorter than the picture is refused.
    EXPECT_EQ(source.renderVideoAt(0, 0, pixels.data(), 60), kZRFail);
}

TEST_F(FileSource, SoundStartsAtTheSeekAndEndsWithTheFile) {
    // At one second the clip's samples read 8000 and count up by one each, so any sample not equal
    // to 8000 + i breaks the run; 2000 bytes are 1000 mono 16-bit samples.
    ASSERT_EQ(source.seekAudio(10000000), kZROk);
    std::vector<int16_t> sound(1000, -1);
    int32_t size = 2000;
    ZRMediaTime t = -1;
    ASSERT_EQ(source.renderAudio(0, reinterpret_cast<unsigned char*>(sound.data()), &size, &t),
              kZROk);
    EXPECT_EQ(size, 2000);
    EXPECT_EQ(t, 10000000);
    int breaks = 0;
    for (int i = 0; i < 1000; ++i)
        breaks += sound[size_t(i)] != int16_t(8000 + i);
    EXPECT_EQ(breaks, 0);

    // An odd byte count gives whole sample frames only.
    size = 7;
    ASSERT_EQ(source.renderAudio(0, reinterpret_cast<unsigned char*>(sound.data()), &size, &t),
              kZROk);
    EXPECT_EQ(size, 6);

    // 19990000 is 1 ms before the end: 8 samples, 16 bytes, are left, and the read after them
    // fails with nothing.
    ASSERT_EQ(source.seekAudio(19990000), kZROk);
    size = 2000;
    ASSERT_EQ(source.renderAudio(0, reinterpret_cast<unsigned char*>(sound.data()), &size, &t),
              kZROk);
    EXPECT_EQ(size, 16);
    size = 2000;
    EXPECT_EQ(source.renderAudio(0, reinterpret_cast<unsigned char*>(sound.data()), &size, &t),
              kZRFail);
    EXPECT_EQ(size, 0);
}

// Motion JPEG codes full-range 4:4:4: its greys read back as written, frame after frame
// (the conversion to BGRA keeps the source's range between pictures).
TEST(FileSourceOpen, MotionJpegKeepsItsGreys) {
    QTemporaryDir dir;
    const QString path = dir.filePath("mjpeg.avi");
    ASSERT_TRUE(writeTestClip(path, 50, "Motion JPEG"));
    ZRFileSource source;
    ASSERT_TRUE(source.open(path));
    std::vector<unsigned char> pixels(64 * 48 * 4);
    // Two frames forward, then a seek back to two earlier ones; each channel should equal frame *
    // 5, so a range lost between pictures shows as a wrong grey.
    for (int frame : {40, 41, 10, 11}) {
        ASSERT_EQ(source.renderVideoAt(int64_t(frame) * 400000, 0, pixels.data(), 64 * 4), kZROk);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixels[64 * 4 * 24 + 4 * 32 + channel], frame * 5, 2) << frame;
    }
}

TEST(FileSourceOpen, FilesThatDoNotPlayAreRefused) {
    QTemporaryDir dir;
    // A file of 4096 'x' bytes, which no demuxer should recognise, stands beside a path that does
    // not exist.
    const QString garbage = dir.filePath("garbage.avi");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    for (const QString& path : {dir.filePath("missing.avi"), garbage}) {
        ZRFileSource source;
        QString error;
        EXPECT_FALSE(source.open(path, &error)) << path.toStdString();
        // A refused open always explains itself, and leaves a source that offers no format and
        // renders nothing.
        EXPECT_FALSE(error.isEmpty());
        ZRVideoFormatRecord v{};
        EXPECT_EQ(source.getVideoFormat(0, &v), kZRNoMoreItems);
        unsigned char pixel[4];
        EXPECT_EQ(source.renderVideoAt(0, 0, pixel, 4), kZRFail);
    }
}

} // namespace

namespace {

uint32_t fileSourceWord(const std::vector<unsigned char>& pixels, int stride, int x, int y) {
    // The pixel is read through memcpy, so its address need not be aligned for a 32-bit load.
    uint32_t value;
    std::memcpy(&value, pixels.data() + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
    return value;
}

} // namespace

// Clips whose display matrix turns or mirrors them play as shown: every picture delivered (none
// refused for not having the stored size), upright, at the size and in the shape shown.
TEST(FileSourceOpen, TurnedAndMirroredClipsPlayAsShown) {
    using testsupport::Corner;
    using testsupport::displayMatrix;
    // Each matrix with whether it turns the picture a quarter (width and height then swap) and the
    // corner in which the stored top left one, the red one, is shown.
    const struct {
        const char* name;
        testsupport::DisplayMatrix matrix;
        bool quarter;
        Corner corner;
    } matrices[] = {
        {"as stored", displayMatrix(1, 0, 0, 1), false, Corner::TopLeft},
        {"rotate=90", displayMatrix(0, -1, 1, 0), true, Corner::BottomLeft},
        {"rotate=180", displayMatrix(-1, 0, 0, -1), false, Corner::BottomRight},
        {"rotate=270", displayMatrix(0, 1, -1, 0), true, Corner::TopRight},
        {"mirrored", displayMatrix(-1, 0, 0, 1), false, Corner::TopRight},
        {"transposed", displayMatrix(0, 1, 1, 0), true, Corner::TopLeft},
    };
    const struct { int width, height; } sizes[] = {{320, 180}, {542, 302}, {1080, 1920}};
    for (const auto& size : sizes) {
        for (const auto& m : matrices) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                         m.name);
            const std::string path = testsupport::cornerClip(size.width, size.height, &m.matrix);
            ASSERT_FALSE(path.empty()) << "ffmpeg could not make the fixture";
            ZRFileSource source;
            ASSERT_TRUE(source.open(QString::fromStdString(path)));
            const int width = m.quarter ? size.height : size.width;
            const int height = m.quarter ? size.width : size.height;
            ZRVideoFormatRecord format{};
            ASSERT_EQ(source.getVideoFormat(0, &format), kZROk);
            EXPECT_EQ(format.width, width);
            EXPECT_EQ(format.height, height);
            EXPECT_NEAR(source.pictureShape(), double(width) / height, 1e-9);
            std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
            ASSERT_EQ(source.renderVideoAt(0, 0, pixels.data(), width * 4), kZROk);
            // Four more pictures after the first must all be delivered at the shown size.
            for (int frame = 1; frame < 5; ++frame) {
                ZRMediaTime time = 0;
                ASSERT_EQ(source.renderNextVideo(0, pixels.data(), width * 4, &time), kZROk)
                    << frame;
            }
            for (const bool right : {false, true}) {
                for (const bool bottom : {false, true}) {
                    // The sample point lies an eighth of each side in from the corner, well inside
                    // its quarter.
                    const uint32_t value =
                        fileSourceWord(pixels, width * 4, right ? width - 1 - width / 8 : width / 8,
                                       bottom ? height - 1 - height / 8 : height / 8);
                    const Corner corner = bottom
                                              ? (right ? Corner::BottomRight : Corner::BottomLeft)
                                              : (right ? Corner::TopRight : Corner::TopLeft);
                    // As a little-endian word, a BGRA pixel holds red in bits 16 to 23 and blue in
                    // bits 0 to 7.
                    const int red = int((value >> 16) & 0xFF), blue = int(value & 0xFF);
                    if (corner == m.corner)
                        EXPECT_TRUE(red > 180 && blue < 80) << std::hex << value;
                    else
                        EXPECT_TRUE(blue > 180 && red < 80) << std::hex << value;
                }
            }
        }
    }
}

// The shape of the pictures as shown counts the shape of the file's pixels: 720 x 576 flagged
// 16:9 is 16:9, and 4:3 when flagged so.
TEST(FileSourceOpen, ThePictureShapeCountsThePixelShape) {
    for (const char* aspect : {"16:9", "4:3"}) {
        SCOPED_TRACE(aspect);
        // Both clips store 720 x 576; only the aspect flag differs, so the shape must come from it
        // and not from the pixel counts.
        const std::string path =
            testsupport::cornerClip(720, 576, nullptr, std::string("-aspect ") + aspect);
        ASSERT_FALSE(path.empty()) << "ffmpeg could not make the fixture";
        ZRFileSource source;
        ASSERT_TRUE(source.open(QString::fromStdString(path)));
        EXPECT_NEAR(source.pictureShape(), std::string(aspect) == "16:9" ? 16.0 / 9 : 4.0 / 3,
                    1e-3);
    }
}

// A clip whose pictures change size part way (a blue 4:3 second, then a red 2:1 one) plays on:
// each later picture is fitted into the size the clip began with, whole and in its own shape,
// with black bars above and below, as the edit preview and the renders place it.
TEST(FileSourceOpen, PicturesOfAnotherSizeAreFittedIntoTheFirst) {
    // The second clip's time stamps begin one second later, so its bytes appended to the first
    // make one stream whose picture size changes at one second.
    const std::string first = mediafixture::make(
        "size_a.ts", "-f lavfi -i color=c=blue:s=64x48:r=25:d=1 -c:v mpeg2video -q:v 2 -f mpegts");
    const std::string second = mediafixture::make(
        "size_b.ts", "-f lavfi -i color=c=red:s=80x40:r=25:d=1 -c:v mpeg2video -q:v 2 "
                     "-output_ts_offset 1 -f mpegts");
    ASSERT_FALSE(first.empty() || second.empty()) << "ffmpeg could not make the clips";
    QFile joined(QString::fromStdString(mediafixture::mediaFolder() + "size_ab.ts"));
    ASSERT_TRUE(joined.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const std::string& part : {first, second}) {
        QFile in(QString::fromStdString(part));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        joined.write(in.readAll());
    }
    joined.close();

    ZRFileSource source;
    ASSERT_TRUE(source.open(joined.fileName()));
    ZRVideoFormatRecord format{};
    ASSERT_EQ(source.getVideoFormat(0, &format), kZROk);
    ASSERT_EQ(format.width, 64);
    ASSERT_EQ(format.height, 48);
    // The buffer starts filled with 0x55, so a bar left unwritten would read grey and fail the
    // black checks.
    std::vector<unsigned char> pixels(64 * 48 * 4, 0x55);
    const auto at = [&](int x, int y) {
        const unsigned char* p = &pixels[(size_t(y) * 64 + size_t(x)) * 4];
        // The bytes are BGRA, so the triple is reversed into red, green, blue.
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    // Each channel may stray by up to 24 from the expected colour, room for MPEG-2 coding.
    const auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 24) return false;
        return true;
    };
    // Half a second in is the first clip's blue picture, which fills the frame to its edge, row 2
    // included.
    ASSERT_EQ(source.renderVideoAt(5000000, 0, pixels.data(), 64 * 4), kZROk);
    EXPECT_TRUE(near(at(32, 24), {0, 0, 255}));
    EXPECT_TRUE(near(at(32, 2), {0, 0, 255}));

    // 2:1 in a 4:3 frame: 64 x 32, rows 8 to 39.
    ASSERT_EQ(source.renderVideoAt(15000000, 0, pixels.data(), 64 * 4), kZROk);
    EXPECT_TRUE(near(at(32, 24), {255, 0, 0}));
    // Column 2 of row 10 is just inside the fitted picture, so the fit spans the whole width; rows
    // 2 and 45 lie in the bars.
    EXPECT_TRUE(near(at(2, 10), {255, 0, 0}));
    EXPECT_TRUE(near(at(32, 2), {0, 0, 0}));
    EXPECT_TRUE(near(at(32, 45), {0, 0, 0}));
    ZRMediaTime t = 0;
    // The picture after it is fitted the same way, not only one reached by a seek.
    ASSERT_EQ(source.renderNextVideo(0, pixels.data(), 64 * 4, &t), kZROk);
    EXPECT_TRUE(near(at(32, 24), {255, 0, 0}));
    EXPECT_TRUE(near(at(32, 45), {0, 0, 0}));
}
