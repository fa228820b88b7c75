#include "engine/script/ZRProjectFormat.h"

#include "engine/script/ZRProjectText.h"

#include <QByteArray>

#include <cmath>
#include <initializer_list>

namespace zrproject {

std::optional<std::string> videoDimensionsFault(int width, int height) {
    if (width < kMinFrameSide || width > kMaxFrameSide || height < kMinFrameSide ||
        height > kMaxFrameSide)
        return "a frame is " + std::to_string(kMinFrameSide) + " to " +
               std::to_string(kMaxFrameSide) + " pixels wide and high";
    if (int64_t(width) * height > kMaxFramePixels)
        return "a frame has at most " + std::to_string(kMaxFramePixels) +
               " pixels, as 1920 x 1080 has";
    return std::nullopt;
}

std::optional<std::string> audioSettingsFault(int rate, int bits, int channels) {
    if (rate < kMinSampleRate || rate > kMaxSampleRate)
        return "the sample rate is " + std::to_string(kMinSampleRate) + " to " +
               std::to_string(kMaxSampleRate) + " Hz";
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::string("a sample has 8, 16, 24 or 32 bits");
    if (channels < kMinChannels || channels > kMaxChannels)
        return "the sound has " + std::to_string(kMinChannels) + " to " +
               std::to_string(kMaxChannels) + " channels";
    return std::nullopt;
}

std::optional<std::string> frameRateFault(double rate) {
    for (const double each : kFrameRates)
        if (rate == each) return std::nullopt;
    return std::string("a project runs at 25, 29.97 or 30 frames a second, the rates its "
                       "profiles make");
}

std::optional<std::string> videoAspectFault(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxShapeSide || height > kMaxShapeSide)
        return "a shape's sides are whole numbers 1 to " + std::to_string(kMaxShapeSide);
    if (width > kMaxShapeRatio * height || height > kMaxShapeRatio * width)
        return "a frame is shown at most " + std::to_string(kMaxShapeRatio) +
               " times as wide as high or as high as wide";
    return std::nullopt;
}

std::optional<std::string> trackLevelFault(double level) {
    // Written so that a level that is not a number fails too.
    if (!(level >= kMinTrackLevel && level <= kMaxTrackLevel))
        return std::string("a track's level is -1 to 1, as its knob sets it");
    return std::nullopt;
}

namespace {

bool isOneOf(const char* key, std::initializer_list<const char*> keys) {
    for (const char* each : keys)
        if (qstricmp(key, each) == 0) return true;
    return false;
}

} // namespace

std::optional<std::string> settingFault(const char* key, SettingSetter setter) {
    if (!key) return std::nullopt;
    if (qstricmp(key, "Output Audio Settings") == 0)
        return std::string("a render or a play sets it for its run; a project's sound is its "
                           "\"Audio Settings\"");
    if (qstricmp(key, "Temporary Directory") == 0)
        return std::string("the program's temporary folder is the program's own");
    if (qstricmp(key, "Lock Text Renderer") == 0)
        return std::string("only the program holds the title renderer, for its own work");
    if (setter == SettingSetter::Script ||
        isOneOf(key, {kTextsAsWritten, "Video Dimensions", "Video Aspect Ratio", "Framerate",
                      "Audio Settings", "Mute Track", "Track Audio Level"}))
        return std::nullopt;
    return std::string("a project file sets only what a project holds (its frame and the "
                       "frame's shape, its frame rate, its sound, its sound tracks' mute and "
                       "level); this is the program's own setting");
}

} // namespace zrproject
