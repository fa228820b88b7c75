#include "plugins/export/mpeg/MpegProfile.h"

#include "platform/disc/DiscPictureSize.h"
#include "platform/text/KeyCompare.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace exportmodule {

namespace {

// The DVD limits: the multiplex carries at most 10.08 Mbit/s, of which the video may take
// 9.5 beside the audio and the system overhead.
constexpr int64_t kDvdMaxVideoRate = 9500000;
constexpr int64_t kDvdMinVideoRate = 1000000;

} // namespace

std::optional<MpegProfile> mpegProfile(const ModuleSettings& settings, double frameRate, int width,
                                       int height) {
    MpegProfile p;
    const std::optional<bool> pal = platform::discIsPal(frameRate);
    if (!pal) return std::nullopt;
    p.pal = *pal;
    p.rate = p.pal ? AVRational{25, 1} : AVRational{30000, 1001};
    p.gop = p.pal ? 15 : 18;

    const std::string format = settings.text("Format").value_or("DVD");
    if (platform::keyEqual(format, "VCD")) {
        p.format = MpegFormat::VCD;
        p.muxer = "vcd";
        p.videoCodec = AV_CODEC_ID_MPEG1VIDEO;
        p.bitRate = p.maxRate = p.minRate = 1150000;
        p.bufferSize = 40 * 1024 * 8;
        p.audioCodec = AV_CODEC_ID_MP2;
        p.sampleRate = 44100;
        p.audioBitRate = 224000;
        p.packetSize = 2324;
        p.muxRate = 1411200;
        p.preload = 0.44;
    } else if (platform::keyEqual(format, "SVCD")) {
        p.format = MpegFormat::SVCD;
        p.muxer = "svcd";
        p.bitRate = 2040000;
        p.maxRate = 2516000;
        p.bufferSize = 224 * 1024 * 8;
        p.scanOffset = true;
        p.audioCodec = AV_CODEC_ID_MP2;
        p.sampleRate = 44100;
        p.audioBitRate = 224000;
        p.packetSize = 2324;
    } else if (platform::keyEqual(format, "DVD")) {
        p.format = MpegFormat::DVD;
        p.muxer = "dvd";
        p.maxRate = std::clamp<int64_t>(settings.integer("MaxBitrate").value_or(8000000),
                                        kDvdMinVideoRate, kDvdMaxVideoRate);
        p.bitRate = std::clamp<int64_t>(settings.integer("AvgBitrate").value_or(6000000),
                                        kDvdMinVideoRate, p.maxRate);
        // An average at the maximum is a constant rate. Asked for a variable rate whose average
        // is its maximum, the encoder's rate control has no room to vary and says so.
        if (p.bitRate == p.maxRate) p.minRate = p.maxRate;
        p.bufferSize = 224 * 1024 * 8;
        p.audioCodec = AV_CODEC_ID_AC3;
        p.sampleRate = 48000;
        p.audioBitRate = 192000;
        p.packetSize = 2048;
        p.muxRate = 10080000;
    } else {
        return std::nullopt;
    }
    const platform::DiscPictureSize size =
        platform::discPictureSize(p.format == MpegFormat::VCD    ? platform::DiscFormat::VCD
                                  : p.format == MpegFormat::SVCD ? platform::DiscFormat::SVCD
                                                                 : platform::DiscFormat::DVD,
                                  p.pal, width, height);
    p.width = size.width;
    p.height = size.height;
    // A picture's data may come as early as the preload and a buffer filled at the maximum rate
    // allow, and may wait in a decoder's buffer for at most a second.
    p.maxDelay = std::min(p.preload + double(p.bufferSize) / double(p.maxRate), 1.0);
    const long long split = settings.integer("Splitsize").value_or(0);
    p.splitBytes = split > 0 ? int64_t(split) * 1024 : 0;
    return p;
}

AVRational pixelShape(const MpegProfile& profile) {
    const bool wide = int64_t(profile.aspectWidth) * 9 == int64_t(profile.aspectHeight) * 16;
    if (profile.videoCodec == AV_CODEC_ID_MPEG1VIDEO && wide)
        return profile.pal ? AVRational{64, 45} : AVRational{32, 27};
    AVRational shape{0, 1};
    av_reduce(&shape.num, &shape.den, int64_t(profile.aspectWidth) * profile.height,
              int64_t(profile.aspectHeight) * profile.width, 255);
    return shape;
}

} // namespace exportmodule
