#pragma once

#include <cmath>
#include <optional>
#include <span>

namespace platform {

// The picture sizes of the MPEG disc formats, in one table: the MPEG export module writes by
// it and the produce page refuses by it the sizes the module would not write. Header-only
// (target clipstead_disc), so that the plug-in modules and the pages may both use it.

enum class DiscFormat { VCD, SVCD, DVD };

struct DiscPictureSize {
    int width;
    int height;
    constexpr bool operator==(const DiscPictureSize&) const = default;
};

namespace disc_sizes {
inline constexpr DiscPictureSize kVcdPal[] = {{352, 288}};
inline constexpr DiscPictureSize kVcdNtsc[] = {{352, 240}};
inline constexpr DiscPictureSize kSvcdPal[] = {{480, 576}};
inline constexpr DiscPictureSize kSvcdNtsc[] = {{480, 480}};
// A DVD also takes the picture without its blank edges (704 wide), half of it across (352 wide)
// and half of it both ways.
inline constexpr DiscPictureSize kDvdPal[] = {{720, 576}, {704, 576}, {352, 576}, {352, 288}};
inline constexpr DiscPictureSize kDvdNtsc[] = {{720, 480}, {704, 480}, {352, 480}, {352, 240}};
} // namespace disc_sizes

/// The TV standard of `frameRate`: PAL near 25, NTSC near 29.97 or 30; nothing for other
/// rates, at which no disc is written.
inline std::optional<bool> discIsPal(double frameRate) {
    if (std::fabs(frameRate - 25.0) < 0.5) return true;
    if (std::fabs(frameRate - 30000.0 / 1001.0) < 0.1 || std::fabs(frameRate - 30.0) < 0.1)
        return false;
    return std::nullopt;
}

/// The sizes a disc of `format` in PAL (else NTSC) takes; its standard size first.
constexpr std::span<const DiscPictureSize> discPictureSizes(DiscFormat format, bool pal) {
    using namespace disc_sizes;
    switch (format) {
    case DiscFormat::VCD:
        return pal ? std::span<const DiscPictureSize>(kVcdPal) : kVcdNtsc;
    case DiscFormat::SVCD:
        return pal ? std::span<const DiscPictureSize>(kSvcdPal) : kSvcdNtsc;
    case DiscFormat::DVD:
        break;
    }
    return pal ? std::span<const DiscPictureSize>(kDvdPal) : kDvdNtsc;
}

/// True when a disc of `format` in PAL (else NTSC) takes `width` x `height`.
constexpr bool discTakes(DiscFormat format, bool pal, int width, int height) {
    for (const DiscPictureSize& size : discPictureSizes(format, pal))
        if (size == DiscPictureSize{width, height}) return true;
    return false;
}

/// The size written for an export of `width` x `height`: that size when the disc takes it,
/// else the disc's standard size (the pictures are scaled to it).
constexpr DiscPictureSize discPictureSize(DiscFormat format, bool pal, int width, int height) {
    return discTakes(format, pal, width, height) ? DiscPictureSize{width, height}
                                                 : discPictureSizes(format, pal).front();
}

} // namespace platform
