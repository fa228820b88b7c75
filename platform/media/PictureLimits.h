#pragma once

// The largest picture the media readers decode, for whoever explains a refusal.

#include <cstdint>

namespace mediaimport {

/// The picture the limit is named by: 8192 x 4608 pixels.
inline constexpr int kMaxPictureWidth = 8192;
inline constexpr int kMaxPictureHeight = 4608;
/// The most pixels a decoded picture may have, in any shape: bounds what a damaged header can
/// make a decoder allocate.
inline constexpr int64_t kMaxPicturePixels = int64_t(kMaxPictureWidth) * kMaxPictureHeight;

/// Whether a picture of `width` x `height` is within the limit (both must be positive).
constexpr bool pictureFits(int width, int height) {
    return width > 0 && height > 0 && int64_t(width) * height <= kMaxPicturePixels;
}

} // namespace mediaimport
