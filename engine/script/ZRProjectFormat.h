#pragma once

#include "engine/render/ZRImage.h"

#include <optional>
#include <string>

/// The frame and sound formats a project may hold: what every user of them takes. The preview
/// plays 8000 to 384000 Hz, 8, 16, 24 or 32 bits and 1 to 8 channels, and frames of 1 to 16384
/// pixels a side; the mixer and the renders take all of that (the mixer up to 1000000 Hz and
/// 64 channels, the renders' sound conversion up to 16 channels). A project outside these would
/// open to a player without picture or sound, and a render that fails.
namespace zrproject {

inline constexpr int kMinFrameSide = 1;
inline constexpr int kMaxFrameSide = ZRImage::kMaxSide;
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 384000;
inline constexpr int kMinChannels = 1;
inline constexpr int kMaxChannels = 8;

/// Why a project cannot hold "Video Dimensions" `width` x `height` ("a frame is 1 to 16384
/// pixels wide and high"); nothing when it can.
std::optional<std::string> videoDimensionsFault(int width, int height);
/// Why a project cannot hold "Audio Settings" `rate`, `bits`, `channels`; nothing when it can.
std::optional<std::string> audioSettingsFault(int rate, int bits, int channels);

} // namespace zrproject
