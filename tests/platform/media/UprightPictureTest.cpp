// Pictures as their display matrix says they are shown: turned (phones store upright video on
// its side), mirrored (a front camera's), or both; never upside down for a mirror. Fields follow
// the rows: a quarter turn leaves none, a half turn swaps their order.
#include "platform/media/UprightPicture.h"
#include "platform/media/MediaFile.h"
#include "tests/support/DisplayMatrixClip.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace mediaimport;
using testsupport::Corner;
using testsupport::displayMatrix;

namespace {

// The matrices a file may hold, the way the stored picture is to be shown, and where its
// stored top left corner then lies. A mirror and a half turn is a flip upside down.
struct MatrixCase {
    const char* name;
    testsupport::DisplayMatrix matrix;
    Orientation orientation;
    Corner corner;
};

const MatrixCase kMatrices[] = {
    {"as stored", displayMatrix(1, 0, 0, 1), {0, false}, Corner::TopLeft},
    {"rotate=90", displayMatrix(0, -1, 1, 0), {1, false}, Corner::BottomLeft},
    {"rotate=180", displayMatrix(-1, 0, 0, -1), {2, false}, Corner::BottomRight},
    {"rotate=270", displayMatrix(0, 1, -1, 0), {3, false}, Corner::TopRight},
    {"mirrored (a front camera's)", displayMatrix(-1, 0, 0, 1), {0, true}, Corner::TopRight},
    {"upside down", displayMatrix(1, 0, 0, -1), {2, true}, Corner::BottomLeft},
    {"transposed", displayMatrix(0, 1, 1, 0), {1, true}, Corner::TopLeft},
    {"turned and mirrored", displayMatrix(0, -1, -1, 0), {3, true}, Corner::BottomRight},
    // Made as FFmpeg makes them (av_display_rotation_set, then av_display_matrix_flip): a turn
    // clockwise or counterclockwise, then a mirror of what is shown.
    {"turned clockwise then mirrored", displayMatrix(90, true), {1, true}, Corner::TopLeft},
    {"turned counterclockwise then mirrored",
     displayMatrix(-90, true),
     {3, true},
     Corner::BottomRight},
};

Corner cornerOf(int x, int y, int width, int height) {
    const bool right = x >= width / 2, bottom = y >= height / 2;
    return bottom ? (right ? Corner::BottomRight : Corner::BottomLeft)
                  : (right ? Corner::TopRight : Corner::TopLeft);
}

uint32_t wordAt(const std::vector<uint8_t>& pixels, int stride, int x, int y) {
    uint32_t value;
    std::memcpy(&value, pixels.data() + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
    return value;
}

bool reddish(uint32_t bgra) {
    return ((bgra >> 16) & 0xFF) > 180 && (bgra & 0xFF) < 80;
}
bool bluish(uint32_t bgra) {
    return (bgra & 0xFF) > 180 && ((bgra >> 16) & 0xFF) < 80;
}

} // namespace

TEST(UprightPicture, TheDisplayMatrixSaysHowThePictureIsTurnedAndMirrored) {
    for (const MatrixCase& c : kMatrices) {
        SCOPED_TRACE(c.name);
        const Orientation orientation = orientationOf(c.matrix.data());
        EXPECT_EQ(orientation.quarterTurns, c.orientation.quarterTurns);
        EXPECT_EQ(orientation.mirrored, c.orientation.mirrored);
    }
    // Angles between quarter turns, and matrices that make no picture, are left as stored.
    EXPECT_EQ(orientationOf(displayMatrix(30, false).data()), Orientation{});
    EXPECT_EQ(orientationOf(displayMatrix(0, 0, 0, 0).data()), Orientation{});
    EXPECT_EQ(orientationOf(nullptr), Orientation{});
}

// Every pixel of a small picture goes where its orientation takes it: pixel (x, y) is mirrored
// to (m, y) first, then turned counterclockwise.
TEST(UprightPicture, PixelsGoWhereTheOrientationTakesThem) {
    constexpr int kWidth = 37, kHeight = 5; // one tile and a part, and rows shorter than a tile
    std::vector<uint32_t> source(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            source[size_t(y) * kWidth + size_t(x)] = uint32_t(y * 1000 + x);
    for (const bool mirrored : {false, true}) {
        for (int turns = 0; turns < 4; ++turns) {
            SCOPED_TRACE(std::to_string(turns) + (mirrored ? " mirrored" : ""));
            const int width = turns % 2 ? kHeight : kWidth;
            const int height = turns % 2 ? kWidth : kHeight;
            std::vector<uint32_t> target(size_t(width) * height, 0xDEADBEEF);
            turnPixels(reinterpret_cast<const uint8_t*>(source.data()), kWidth * 4, kWidth, kHeight,
                       turns, mirrored, reinterpret_cast<uint8_t*>(target.data()), width * 4);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    int u = mirrored ? kWidth - 1 - x : x, v = y;
                    for (int t = 0; t < turns; ++t) {
                        // A counterclockwise quarter turn of a picture `w` wide.
                        const int w = t % 2 ? kHeight : kWidth;
                        const int turnedU = v;
                        v = w - 1 - u;
                        u = turnedU;
                    }
                    ASSERT_EQ(target[size_t(v) * width + size_t(u)], uint32_t(y * 1000 + x))
                        << x << "," << y;
                }
            }
        }
    }
}

// Through the reader, as the import module, the thumbnails and the file preview read clips:
// every size and matrix stands as shown, at the size shown.
TEST(UprightPicture, ClipsAreReadAsTheirMatrixShowsThem) {
    const struct { int width, height; } sizes[] = {{320, 180}, {542, 302}, {64, 480}};
    for (const auto& size : sizes) {
        for (const MatrixCase& c : kMatrices) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                         c.name);
            const std::string path = testsupport::cornerClip(size.width, size.height, &c.matrix);
            ASSERT_FALSE(path.empty()) << "ffmpeg could not make the fixture";
            MediaFile file;
            std::string error;
            ASSERT_TRUE(file.open(path, &error)) << error;
            const bool quarter = c.orientation.quarterTurns % 2 != 0;
            const int width = quarter ? size.height : size.width;
            const int height = quarter ? size.width : size.height;
            EXPECT_EQ(file.width(), width);
            EXPECT_EQ(file.height(), height);
            VideoReader* reader = file.video();
            ASSERT_NE(reader, nullptr);
            ASSERT_TRUE(reader->seek(2));
            ASSERT_EQ(reader->uprightWidth(), width);
            ASSERT_EQ(reader->uprightHeight(), height);
            std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
            ASSERT_TRUE(reader->convertUpright(pixels.data(), width * 4));
            // A pixel near each corner, an eighth of the side in: red only in the one the
            // stored top left corner is shown in.
            for (const bool right : {false, true}) {
                for (const bool bottom : {false, true}) {
                    const int x = right ? width - 1 - width / 8 : width / 8;
                    const int y = bottom ? height - 1 - height / 8 : height / 8;
                    const uint32_t value = wordAt(pixels, width * 4, x, y);
                    if (cornerOf(x, y, width, height) == c.corner)
                        EXPECT_TRUE(reddish(value)) << x << "," << y << " " << std::hex << value;
                    else
                        EXPECT_TRUE(bluish(value)) << x << "," << y << " " << std::hex << value;
                }
            }
        }
    }
}

// A clip coded as two fields, top first: turned a quarter its fields are columns, so it is
// read as progressive; turned a half (or flipped upside down) its bottom field comes first.
TEST(UprightPicture, FieldsFollowTheRows) {
    const std::string fields = testsupport::cornerClip(
        720, 576, nullptr, "-flags +ildct+ilme -x264-params tff=1 -vf setfield=tff");
    ASSERT_FALSE(fields.empty()) << "ffmpeg could not make the fixture";
    const struct {
        testsupport::DisplayMatrix matrix;
        bool interlaced, topFirst;
    } cases[] = {
        {displayMatrix(1, 0, 0, 1), true, true},    {displayMatrix(-1, 0, 0, 1), true, true},
        {displayMatrix(0, -1, 1, 0), false, false}, {displayMatrix(0, 1, 1, 0), false, false},
        {displayMatrix(-1, 0, 0, -1), true, false}, {displayMatrix(1, 0, 0, -1), true, false},
    };
    for (const auto& c : cases) {
        const std::string path = fields + "_" + std::to_string(c.matrix[0]) + "_" +
                                 std::to_string(c.matrix[1]) + "_" + std::to_string(c.matrix[4]) +
                                 ".mp4";
        ASSERT_TRUE(testsupport::writeWithDisplayMatrix(fields, path, c.matrix));
        SCOPED_TRACE(path);
        MediaFile file;
        std::string error;
        ASSERT_TRUE(file.open(path, &error)) << error;
        VideoReader* reader = file.video();
        ASSERT_NE(reader, nullptr);
        ASSERT_TRUE(reader->seek(1));
        ASSERT_TRUE(reader->frame()->interlaced_frame) << "the fixture holds fields";
        EXPECT_EQ(reader->interlaced(), c.interlaced);
        EXPECT_EQ(reader->topFieldFirst(), c.topFirst);
    }
}

// A DV clip's stored frames are handed on only as they are shown: turned or mirrored, it is
// decoded and stood as shown.
TEST(UprightPicture, StoredDVFramesOfATurnedClipAreNotHandedOn) {
    const std::string folder = testsupport::homeFolder().toStdString() + "/oriented/";
    QDir().mkpath(QString::fromStdString(folder));
    const std::string dv = folder + "red.dv";
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                "\"color=c=red:s=720x576:r=25:d=0.2\" -c:v dvvideo -pix_fmt "
                                "yuv420p -f dv '" +
                                dv + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned);
        const std::string path = folder + (turned ? "red_180.mov" : "red_0.mov");
        ASSERT_TRUE(testsupport::writeWithDisplayMatrix(
            dv, path, turned ? displayMatrix(-1, 0, 0, -1) : displayMatrix(1, 0, 0, 1)));
        MediaFile file;
        std::string error;
        ASSERT_TRUE(file.open(path, &error)) << error;
        ASSERT_TRUE(file.isDV());
        VideoReader* reader = file.video();
        EXPECT_EQ(reader->readNative(1), !turned);
        ASSERT_TRUE(reader->seek(2));
        EXPECT_EQ(reader->native().empty(), turned);
    }
}
