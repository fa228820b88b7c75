// Pictures as they are shown: clips stored on their side stand upright. Checked the way the
// engine draws a clip: the import module delivers the frame, the module access places it.
#include "engine/modules/ZRModuleAccess.h"
#include "engine/modules/ZRModuleManager.h"
#include "engine/timeline/ZRTimeline.h"
#include "tests/engine/modules/ModuleFixture.h"
#include "tests/plugins/import/MediaFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mediafixture;

namespace {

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
        auto access = open(path);
        ASSERT_TRUE(access);
        int width = 0, height = 0;
        ASSERT_TRUE(access->videoDimensions(&width, &height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);

        // Drawn at its own size and at a quarter of it: the corner is where it is shown.
        for (const int divisor : {1, 4}) {
            IZRImage* target = image(c.width / divisor, c.height / divisor);
            ASSERT_TRUE(access->renderVideo(start(), target));
            const int w = target->width(), h = target->height();
            // Near each corner of the picture, a tenth of the side in.
            for (const bool right : {false, true}) {
                for (const bool bottom : {false, true}) {
                    const uint32_t value = pixelWord(target, right ? w - 1 - w / 10 : w / 10,
                                                     bottom ? h - 1 - h / 10 : h / 10);
                    const bool red = right == c.right && bottom == c.bottom;
                    EXPECT_GT(byteOf(value, red ? 16 : 0), 200)
                        << "divisor " << divisor << (bottom ? " bottom" : " top")
                        << (right ? " right" : " left");
                    EXPECT_LT(byteOf(value, red ? 0 : 16), 60);
                }
            }
        }
    }
}
