// Pictures as they are shown: clips stored on their side stand upright, and a picture of another
// shape than the frame it is drawn into is fitted whole inside it over black. Checked the way the
// engine draws a clip: the import module delivers the frame, the module access places it.
#include "engine/modules/ZRModuleAccess.h"
#include "engine/modules/ZRModuleManager.h"
#include "engine/timeline/ZRTimeline.h"
#include "tests/engine/modules/ModuleFixture.h"
#include "tests/plugins/import/MediaFixture.h"
#include "tests/support/DisplayMatrixClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace mediafixture;

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

uint32_t pixelWord(IZRImage* image, int x, int y) {
    uint32_t value;
    std::memcpy(&value, image->pixels() + size_t(y) * size_t(image->stride()) + size_t(x) * 4, 4);
    return value;
}

int byteOf(uint32_t value, int shift) {
    return int((value >> shift) & 0xFF);
}

// 1920 x 1080 H.264, blue with a red corner at the top left (a quarter of each side).
std::string cornerClip() {
    return make("corner.mp4", "-f lavfi -i \"color=c=blue:s=1920x1080:r=25:d=0.2,format=yuv420p,"
                              "drawbox=x=0:y=0:w=480:h=270:color=red:t=fill\" "
                              "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -f mp4");
}

// The corner clip with a display matrix of `degrees`, as phones store upright video.
std::string turnedClip(int degrees) {
    if (degrees == 0) return cornerClip();
    const std::string source = cornerClip();
    if (source.empty()) return {};
    return make("corner_" + std::to_string(degrees) + ".mp4",
                "-i '" + source + "' -c copy -metadata:s:v rotate=" + std::to_string(degrees) +
                    " -f mp4");
}

// A green movie of `width` x `height` square pixels.
std::string greenClip(int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return make("green_" + size + ".mp4",
                "-f lavfi -i \"color=c=0x40C040:s=" + size +
                    ":r=25:d=0.2,format=yuv420p\" -c:v libx264 -preset ultrafast -f mp4");
}

// A green 1920 x 1080 movie coded as two fields, top field first.
std::string greenFields() {
    return make("green_1080i.mp4", "-f lavfi -i \"color=c=0x40C040:s=1920x1080:r=25:d=0.2,"
                                   "format=yuv420p,setfield=tff\" -c:v libx264 -preset ultrafast "
                                   "-flags +ildct+ilme -x264-params tff=1 -f mp4");
}

// A green 640 x 480 still picture.
std::string greenPicture() {
    return make("green_640x480.png", "-f lavfi -i \"color=c=0x40C040:s=640x480:d=1\" "
                                     "-frames:v 1 -c:v png -f image2");
}

// A red PAL DV clip whose pixels are shaped for `aspect` ("4:3" or "16:9").
std::string dvClip(const std::string& aspect) {
    return make("red_" + aspect.substr(0, aspect.find(':')) + ".dv",
                "-f lavfi -i \"color=c=red:s=720x576:r=25:d=0.2\" -c:v dvvideo -pix_fmt yuv420p "
                "-aspect " +
                    aspect + " -f dv");
}

class PictureShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_timeline = modulefixture::makeTimeline(programFolder().c_str());
        ASSERT_TRUE(m_timeline);
    }

    ZRTimeline* timeline() { return static_cast<ZRTimeline*>(m_timeline.get()); }
    IZRImage* image(int width, int height) {
        return m_timeline->factory()->createImage(width, height, 0);
    }
    IZRPos* start() { return m_timeline->factory()->createPos(); }

    std::unique_ptr<ZRModuleAccess> open(const std::string& path) {
        const char* kind = m_timeline->suggestImportModule(path.c_str());
        const std::optional<QString> module = ZRModuleManager::modulePath("Import", kind, nullptr);
        if (!module) return nullptr;
        auto access = std::make_unique<ZRModuleAccess>(timeline());
        if (!access->open("Import", path.c_str(), module->toUtf8().constData())) return nullptr;
        return access;
    }

    /// Opens the corner clip at `path`, checks the size it is shown at, and draws it at that size
    /// and at a quarter of it: near each corner, a tenth of the side in, the red corner is where
    /// it is shown and the others are green.
    void expectRedCornerShown(const std::string& path, int shownWidth, int shownHeight, bool right,
                              bool bottom) {
        auto access = open(path);
        ASSERT_TRUE(access);
        int width = 0, height = 0;
        ASSERT_TRUE(access->videoDimensions(&width, &height));
        EXPECT_EQ(width, shownWidth);
        EXPECT_EQ(height, shownHeight);
        for (const int divisor : {1, 4}) {
            IZRImage* target = image(shownWidth / divisor, shownHeight / divisor);
            ASSERT_TRUE(access->renderVideo(start(), target));
            const int w = target->width(), h = target->height();
            for (const bool atRight : {false, true}) {
                for (const bool atBottom : {false, true}) {
                    const uint32_t value = pixelWord(target, atRight ? w - 1 - w / 10 : w / 10,
                                                     atBottom ? h - 1 - h / 10 : h / 10);
                    const bool red = atRight == right && atBottom == bottom;
                    EXPECT_GT(byteOf(value, red ? 16 : 0), 200)
                        << "divisor " << divisor << (atBottom ? " bottom" : " top")
                        << (atRight ? " right" : " left");
                    EXPECT_LT(byteOf(value, red ? 0 : 16), 60);
                }
            }
        }
    }

    modulefixture::Timeline m_timeline;
};

} // namespace

TEST_F(PictureShapeTest, AClipStoredOnItsSideStandsAsItsDisplayMatrixSays) {
    // Where the red corner of the stored picture is shown: a turn of 90 degrees is
    // counterclockwise, as the display matrix counts it.
    struct Case {
        int degrees;
        int width, height;
        bool right, bottom;
    };
    const Case cases[] = {
        {0, 1920, 1080, false, false},
        {90, 1080, 1920, false, true},
        {180, 1920, 1080, true, true},
        {270, 1080, 1920, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const std::string path = turnedClip(c.degrees);
        ASSERT_FALSE(path.empty()) << "ffmpeg could not make the fixture";
        expectRedCornerShown(path, c.width, c.height, c.right, c.bottom);
    }
}

// A front camera's clip stores its pictures mirrored: its matrix mirrors them back, turning them
// or not. Shown as the matrix says (mirrored left to right, then turned), never upside down, in
// renders and thumbnails alike; a quarter turn leaves no fields.
TEST_F(PictureShapeTest, AMirroredClipIsShownAsItsMatrixSaysNeverUpsideDown) {
    using testsupport::displayMatrix;
    struct Case {
        const char* name;
        testsupport::DisplayMatrix matrix;
        int width, height;
        bool right, bottom;
    };
    const Case cases[] = {
        {"mirrored", displayMatrix(-1, 0, 0, 1), 1920, 1080, true, false},
        {"upside down", displayMatrix(1, 0, 0, -1), 1920, 1080, false, true},
        {"transposed", displayMatrix(0, 1, 1, 0), 1080, 1920, false, false},
        {"turned and mirrored", displayMatrix(0, -1, -1, 0), 1080, 1920, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testsupport::cornerClip(1920, 1080, &c.matrix);
        ASSERT_FALSE(path.empty()) << "ffmpeg could not make the fixture";
        expectRedCornerShown(path, c.width, c.height, c.right, c.bottom);
    }
}

TEST_F(PictureShapeTest, APictureOfAnotherShapeIsFittedWholeInsideTheFrame) {
    // The picture's rectangle in the target; the rest is black. The project frame is 720 x 576,
    // shown as 4:3 unless the row says 16:9; other targets have square pixels.
    struct Case {
        const char* name;
        std::function<std::string()> make;
        int aspectWidth, aspectHeight;
        int width, height;
        int x, y, w, h;
    };
    const Case cases[] = {
        {"16:9 1080p into PAL 4:3", [] { return greenClip(1920, 1080); }, 4, 3, 720, 576, 0, 72,
         720, 432},
        {"16:9 720p into PAL 4:3", [] { return greenClip(1280, 720); }, 4, 3, 720, 576, 0, 72, 720,
         432},
        {"16:9 1080i into PAL 4:3, field by field", greenFields, 4, 3, 720, 576, 0, 72, 720, 432},
        {"640 x 480 still into PAL 4:3", greenPicture, 4, 3, 720, 576, 0, 0, 720, 576},
        {"4:3 DV into PAL 4:3", [] { return dvClip("4:3"); }, 4, 3, 720, 576, 0, 0, 720, 576},
        {"16:9 DV of the project's size into PAL 4:3", [] { return dvClip("16:9"); }, 4, 3, 720,
         576, 0, 72, 720, 432},
        {"16:9 DV into PAL 16:9", [] { return dvClip("16:9"); }, 16, 9, 720, 576, 0, 0, 720, 576},
        {"9:16 portrait into PAL 4:3", [] { return turnedClip(90); }, 4, 3, 720, 576, 208, 0, 304,
         576},
        {"16:9 1080p into PAL 16:9", [] { return greenClip(1920, 1080); }, 16, 9, 720, 576, 0, 0,
         720, 576},
        {"640 x 480 still into PAL 16:9", greenPicture, 16, 9, 720, 576, 90, 0, 540, 576},
        {"4:3 DV into PAL 16:9", [] { return dvClip("4:3"); }, 16, 9, 720, 576, 90, 0, 540, 576},
        {"4:3 DV into a square 4:3 picture", [] { return dvClip("4:3"); }, 4, 3, 160, 120, 0, 0,
         160, 120},
        {"16:9 1080p into a square 4:3 picture", [] { return greenClip(1920, 1080); }, 4, 3, 160,
         120, 0, 15, 160, 90},
    };
    ASSERT_TRUE(timeline()->setIntPairSetting("Video Dimensions", 720, 576));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        ASSERT_FALSE(path.empty()) << "ffmpeg could not make the fixture";
        ASSERT_TRUE(
            timeline()->setIntPairSetting("Video Aspect Ratio", c.aspectWidth, c.aspectHeight));
        auto access = open(path);
        ASSERT_TRUE(access);
        IZRImage* target = image(c.width, c.height);
        ASSERT_TRUE(access->renderVideo(start(), target));
        auto drawn = [&](int x, int y) {
            const uint32_t value = pixelWord(target, x, y);
            return std::max({byteOf(value, 0), byteOf(value, 8), byteOf(value, 16)}) > 80;
        };
        const int right = c.x + c.w - 1, bottom = c.y + c.h - 1;
        EXPECT_TRUE(drawn(c.x, c.y));
        EXPECT_TRUE(drawn(right, bottom));
        EXPECT_TRUE(drawn(c.x + c.w / 2, c.y + c.h / 2));
        if (c.y > 0) {
            EXPECT_EQ(pixelWord(target, c.width / 2, c.y - 1), kOpaqueBlack);
            EXPECT_EQ(pixelWord(target, c.width / 2, bottom + 1), kOpaqueBlack);
            EXPECT_EQ(pixelWord(target, c.width / 2, 0), kOpaqueBlack);
            EXPECT_EQ(pixelWord(target, c.width / 2, c.height - 1), kOpaqueBlack);
        }
        if (c.x > 0) {
            EXPECT_EQ(pixelWord(target, c.x - 1, c.height / 2), kOpaqueBlack);
            EXPECT_EQ(pixelWord(target, right + 1, c.height / 2), kOpaqueBlack);
            EXPECT_EQ(pixelWord(target, 0, c.height / 2), kOpaqueBlack);
            EXPECT_EQ(pixelWord(target, c.width - 1, c.height / 2), kOpaqueBlack);
        }
    }
}
