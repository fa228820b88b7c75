#include "engine/script/ZRProjectFormat.h"

#include <QByteArray>

#include <cmath>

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
    // Written so that a rate that is not a number fails too.
    if (!(rate >= kMinFrameRate && rate <= kMaxFrameRate))
        return std::string("the frame rate is 1 to 100 frames a second");
    // A second at a rate that is not whole counts frames up to the rate rounded (29.97 counts a
    // frame 30 where the seconds' fractions have added up): above 99.5 that is frame 100.
    if (rate != std::trunc(rate) && std::ceil(rate - 0.5) > 99)
        return std::string("a second's frames are named in two digits: a rate that is not whole "
                           "is at most 99.5 frames a second");
    return std::nullopt;
}

std::optional<std::string> settingFault(const char* key) {
    if (key && qstricmp(key, "Output Audio Settings") == 0)
        return std::string("a render or a play sets it for its run; a project's sound is its "
                           "\"Audio Settings\"");
    return std::nullopt;
}

} // namespace zrproject
