#include "engine/script/ZRProjectFormat.h"

namespace zrproject {

std::optional<std::string> videoDimensionsFault(int width, int height) {
    if (width >= kMinFrameSide && width <= kMaxFrameSide && height >= kMinFrameSide &&
        height <= kMaxFrameSide)
        return std::nullopt;
    return "a frame is " + std::to_string(kMinFrameSide) + " to " + std::to_string(kMaxFrameSide) +
           " pixels wide and high";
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

} // namespace zrproject
