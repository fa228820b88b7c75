#pragma once

// The shape a DV frame says it is shown in, read from its own aspect flag.

#include "platform/dvcodec/DVFrameAudio.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace testsupport {

/// "16:9" or "4:3" as the display field of the frame's video control pack says; "" when the
/// frame has no such pack or it says something else.
inline std::string dvFrameShape(std::span<const uint8_t> frame) {
    // The sound packs may be missing (a frame whose sound goes beside it): only the video
    // control pack counts, missing when its payload reads FF.
    platform::ZRDVPackPayloads packs{};
    (void)platform::dvReadAuxPacks(frame, &packs);
    if (packs[5] == std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}) return "";
    const int display = packs[5][1] & 0x07;
    return display == 2 ? "16:9" : display == 0 ? "4:3" : "";
}

} // namespace testsupport
