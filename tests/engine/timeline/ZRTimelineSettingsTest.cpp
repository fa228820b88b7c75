/*
 * Tests the timeline's keyed settings interface through a fresh timeline from the fixture for each
 * test. The tests check default values, the case-insensitive key lookup, refused values, and side
 * effects that reach positions, tracks, image buffers, the background renderer's pause count and
 * the fade curve. The last test drives ZRFadeCurve directly, without a timeline.
 */
#include "engine/timeline/ZRFadeCurve.h"
#include "engine/timeline/ZRTimeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override { timeline = std::make_unique<ZRTimeline>(nullptr, nullptr, 0); }
    // The timeline is released first; then the default frame rate is restored, because
    // setDefaultFrameRate is a static call and a changed rate would otherwise carry into later
    // tests that count frames at 30.
    void TearDown() override {
        timeline.reset();
        ZRPos::setDefaultFrameRate(30.0);
    }
    IZRSettings* settings() { return timeline->settings(); }
    std::unique_ptr<ZRTimeline> timeline;
};

} // namespace

TEST_F(Settings, IntKeysDefaultsAndCase) {
    struct Case {
        const char* key;
        int value;
    };
    // The keys are written in mixed and upper case on purpose, so each lookup also checks that key
    // matching ignores case.
    const Case defaults[] = {{"Audio Resampling Quality", 2},
                             {"auto insert editing", 1},
                             {"ENHANCED BRIVA AUDIO HANDLING", 0},
                             {"Enable Background Rendering", 0},
                             {"Force Background Rendering Video Format", 0}};
    for (const Case& c : defaults) {
        // -99 is a sentinel, so a getter that returns true without writing its output fails the
        // comparison.
        int v = -99;
        ASSERT_TRUE(settings()->getIntSetting(c.key, &v)) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    int untouched = 42;
    EXPECT_FALSE(settings()->getIntSetting("No Such Key", &untouched));
    // A refused read must leave the output untouched, which the check on 42 below confirms for
    // both refusals.
    EXPECT_FALSE(settings()->getIntSetting("Preview Mode", &untouched)); // set-only
    EXPECT_EQ(untouched, 42);
    EXPECT_TRUE(settings()->setIntSetting("audio resampling quality", 4));
    settings()->getIntSetting("Audio Resampling Quality", &untouched);
    EXPECT_EQ(untouched, 4);
    // The folder's text comes through the number slot as its address, or through the text slot;
    // a number that is no address, or an empty text, is refused.
    static const char viaNumber[] = "/tmp/frames";
    // The pointer travels as an intptr_t through the integer slot.
    EXPECT_TRUE(
        settings()->setIntSetting("Temporary Directory", reinterpret_cast<intptr_t>(viaNumber)));
    char* folder = nullptr;
    ASSERT_TRUE(settings()->getStringSetting("Temporary Directory", &folder));
    // The stored folder gains a trailing slash.
    EXPECT_STREQ(folder, "/tmp/frames/");
    // Neither 12345 nor -1 is accepted as a text address.
    EXPECT_FALSE(settings()->setIntSetting("Temporary Directory", 12345));
    EXPECT_FALSE(settings()->setIntSetting("Temporary Directory", -1));
    EXPECT_FALSE(settings()->setIntSetting("Temporary Directory", reinterpret_cast<intptr_t>("")));
    EXPECT_TRUE(settings()->setStringSetting("Temporary Directory", "/tmp/other frames"));
    ASSERT_TRUE(settings()->getStringSetting("Temporary Directory", &folder));
    EXPECT_STREQ(folder, "/tmp/other frames/");
}

TEST_F(Settings, FramerateInAnyCaseRatesNewAndExistingPositions) {
    // 0 h 0 m 1 s 15 f at 30 fps is 1.5 s.
    IZRPos* made = timeline->factory()->createPosHMSF(0, 0, 1, 15); // 1.5 s at 30
    ASSERT_TRUE(settings()->setDoubleSetting("framerate", 25.0));
    double rate = 0;
    ASSERT_TRUE(settings()->getDoubleSetting("FRAMERATE", &rate));
    EXPECT_DOUBLE_EQ(rate, 25.0);
    // The position keeps its time and is shown again at 25 fps: 1.5 s × 25 = 37.5 frames, which is
    // 1 s and 12.5 frames, displayed as frame 13.
    EXPECT_STREQ(made->toText(), "00:00:01.13");
    // Positions created after the change take the new rate.
    EXPECT_DOUBLE_EQ(timeline->factory()->createPos()->framerate(), 25.0);
    EXPECT_FALSE(settings()->setDoubleSetting("Framerate", 0.0));
    double version = 0;
    ASSERT_TRUE(settings()->getDoubleSetting("Version", &version));
    EXPECT_DOUBLE_EQ(version, 4.04);
}

TEST_F(Settings, ChannelRanges) {
    // Channel 0 and channel 17 both lie outside the accepted channel numbers.
    EXPECT_FALSE(settings()->setIndexedDoubleSetting("MasterChannel Audio Level", 0, 1.0));
    EXPECT_FALSE(settings()->setIndexedDoubleSetting("MasterChannel Audio Level", 17, 1.0));
    int channel = 2;
    double v = 0;
    // Master panning reads 1.0 by default, here for channel 2.
    ASSERT_TRUE(settings()->getIndexedDoubleSetting("MasterChannel Audio Panning", &channel, &v));
    EXPECT_DOUBLE_EQ(v, 1.0);

    EXPECT_TRUE(settings()->setTrackChannelDoubleSetting("Channel Audio Panning", 3, 1, 0.5));
    // A panning of 1.5 is out of range, and so is track 101 on the next line; both refusals leave
    // the 0.5 in place.
    EXPECT_FALSE(settings()->setTrackChannelDoubleSetting("Channel Audio Panning", 3, 1, 1.5));
    EXPECT_FALSE(settings()->setTrackChannelDoubleSetting("Channel Audio Panning", 101, 1, 0.5));
    int track = 3;
    unsigned ch = 1;
    ASSERT_TRUE(settings()->getTrackChannelDoubleSetting("Channel Audio Panning", &track, &ch, &v));
    EXPECT_DOUBLE_EQ(v, 0.5);
}

TEST_F(Settings, ReadingATrackSettingMakesAnEmptyAudioTrack) {
    EXPECT_EQ(timeline->track(9, false), nullptr);
    int track = 9, mute = -1;
    // Reading a setting for a track that does not exist yet creates that track, and the read does
    // not fail.
    ASSERT_TRUE(settings()->getIntPairSetting("Mute Track", &track, &mute));
    EXPECT_EQ(mute, 0);
    ASSERT_NE(timeline->track(9, false), nullptr);
    EXPECT_TRUE(timeline->track(9, false)->isEmpty());
    track = 0;
    // Track 0 is refused, even for a read.
    EXPECT_FALSE(settings()->getIntPairSetting("Mute Track", &track, &mute));
}

TEST_F(Settings, VideoDimensionsSizeTheImageBuffers) {
    int w = -1, h = -1;
    ASSERT_TRUE(settings()->getIntPairSetting("Video Dimensions", &w, &h));
    // Both dimensions read 0 until they are set.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    ASSERT_TRUE(settings()->setIntPairSetting("Video Dimensions", 720, 576));
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(timeline->imageBuffer(i)->width(), 720);
        // 720 pixels × 4 bytes gives a stride of 2880, and buffers 1 to 3 are all resized.
        EXPECT_EQ(timeline->imageBuffer(i)->stride(), 2880);
    }
    EXPECT_FALSE(settings()->setIntPairSetting("Video Dimensions", -5, 576));
}

TEST_F(Settings, VideoAspectRatioIsFourByThreeUntilSetWithinRange) {
    int w = -1, h = -1;
    ASSERT_TRUE(settings()->getIntPairSetting("video aspect ratio", &w, &h));
    // The pair is packed as w*100+h, so 4:3 reads as 403.
    EXPECT_EQ(w * 100 + h, 403);
    ASSERT_TRUE(settings()->setIntPairSetting("Video Aspect Ratio", 16, 9));
    // A shape more than four times as wide as high (or high as wide) fits every picture into a
    // sliver of the frame.
    for (const auto& [a, b] :
         {std::pair{0, 9}, {16, 0}, {-16, 9}, {1001, 9}, {1000, 1}, {1, 1000}, {41, 10}})
        EXPECT_FALSE(settings()->setIntPairSetting("Video Aspect Ratio", a, b)) << a << ":" << b;
    timeline->videoAspect(&w, &h);
    // Every refused set kept 16:9, which packs to 1609.
    EXPECT_EQ(w * 100 + h, 1609);
    // The bounds are inclusive: a ratio of exactly 4 and sides of exactly 1000 are accepted.
    for (const auto& [a, b] : {std::pair{4, 1}, {1, 4}, {1000, 1000}})
        EXPECT_TRUE(settings()->setIntPairSetting("Video Aspect Ratio", a, b)) << a << ":" << b;
}

TEST_F(Settings, PauseBackgroundRenderingCounts) {
    // Background rendering is enabled first, so the pause requests act on a running renderer.
    ASSERT_TRUE(settings()->setIntSetting("Enable Background Rendering", 1));
    int paused = -1;
    settings()->setIntSetting("Pause Background Rendering", 1);
    settings()->setIntSetting("Pause Background Rendering", 1);
    settings()->setIntSetting("Pause Background Rendering", 0);
    settings()->getIntSetting("Pause Background Rendering", &paused);
    // Two pauses and one resume leave one pause outstanding.
    EXPECT_EQ(paused, 1);
    settings()->setIntSetting("Pause Background Rendering", 0);
    settings()->getIntSetting("Pause Background Rendering", &paused);
    EXPECT_EQ(paused, 0);
    // A resume with no pause outstanding does not push the count below 0, so one pause brings it
    // straight back to 1.
    settings()->setIntSetting("Pause Background Rendering", 0); // stays at 0
    settings()->setIntSetting("Pause Background Rendering", 1);
    settings()->getIntSetting("Pause Background Rendering", &paused);
    EXPECT_EQ(paused, 1);
}

TEST_F(Settings, FadeCharacteristics) {
    double x = 0.5, from = -6.0, to = 0.0, factor = 0;
    ASSERT_TRUE(
        settings()->getFadeFactor("FadeCharacteristics GetFactor", &x, &from, &to, &factor));
    // A factor from -6 to 0 at the fade midpoint on the default curve.
    EXPECT_DOUBLE_EQ(factor, 0.750);
    from = 0.0;
    ASSERT_TRUE(settings()->setStringSetting("FadeCharacteristics SetType", "Sine"));
    // Selecting the Sine type rebuilds the curve with 21 points.
    EXPECT_EQ(timeline->fadeCurve().count(), 21);
    ASSERT_TRUE(
        settings()->getFadeFactor("FadeCharacteristics GetFactor", &x, &from, &to, &factor));
    // With from and to both 0, the factor is 1.0.
    EXPECT_DOUBLE_EQ(factor, 1.0);
    // x outside 0..1 makes the query fail.
    x = 1.5;
    EXPECT_FALSE(
        settings()->getFadeFactor("FadeCharacteristics GetFactor", &x, &from, &to, &factor));
    EXPECT_FALSE(settings()->setStringSetting("FadeCharacteristics SetType", "Cubic"));
    // An unknown curve type and a point with y above 1 are both refused.
    EXPECT_FALSE(settings()->addFadePoint("FadeCharacteristics AddPoint", 0.5, 1.2));
}

TEST(ZRFadeCurve, AddingPoints) {
    ZRFadeCurve curve;
    // A fresh curve is the identity, so 250 maps to 250.
    EXPECT_EQ(curve.at(250), 250);
    // An existing x replaces that point's y, so the count stays 2.
    EXPECT_TRUE(curve.addPoint(1000, 800)); // replaces the last point's y
    EXPECT_EQ(curve.count(), 2);
    EXPECT_EQ(curve.y(1), 800);
    curve.addPoint(400, 100);
    curve.addPoint(400, 300);
    EXPECT_EQ(curve.count(), 3);
    EXPECT_EQ(curve.at(400), 300);
    // The value is interpolated between (0,0) and (400,300): x = 200 gives 150.
    EXPECT_EQ(curve.at(200), 150);
    // Inputs below the first point clamp to its y.
    EXPECT_EQ(curve.at(-50), 0);
    for (int i = 1; i < 200; ++i)
        curve.addPoint(i, i);
    // The curve stops at 99 points, and further adds then return false.
    EXPECT_EQ(curve.count(), 99);
    EXPECT_FALSE(curve.addPoint(999, 1));
}
