#pragma once

#include "plugins/export/common/ModuleSettings.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/rational.h>
}

#include <cstdint>
#include <optional>

namespace exportmodule {

enum class MpegFormat { VCD, SVCD, DVD };

/// Everything that makes a file conform to one disc format in one TV standard.
struct MpegProfile {
    MpegFormat format = MpegFormat::DVD;
    bool pal = true;
    const char* muxer = "dvd";
    AVCodecID videoCodec = AV_CODEC_ID_MPEG2VIDEO;
    int width = 720;
    int height = 576;
    AVRational rate{25, 1};
    int gop = 15;
    int64_t bitRate = 0;
    int64_t maxRate = 0;
    int64_t minRate = 0;
    int bufferSize = 0;
    bool scanOffset = false;
    AVCodecID audioCodec = AV_CODEC_ID_AC3;
    int sampleRate = 48000;
    int64_t audioBitRate = 0;
    int packetSize = 2048;
    int64_t muxRate = 0;  // bit/s; 0 lets the muxer work it out
    double preload = 0.5; // seconds
    /// How long before its decoding time a packet may reach the decoder's buffer, in seconds:
    /// the preload and the time the maximum rate takes to fill the buffer, as the encoder's rate
    /// control counts on (held to the preload, the data of demanding pictures came too late).
    double maxDelay = 0.5;
    /// The largest size of one output file in bytes; 0 = no limit.
    int64_t splitBytes = 0;
    /// The shape the pictures are shown in, width : height: 4 : 3, or the export's (16 : 9 for
    /// a wide project).
    int aspectWidth = 4;
    int aspectHeight = 3;
};

/// The profile for the settings of group "Export::MPEG" ("Format" VCD, SVCD or DVD, DVD when
/// missing; "Splitsize" in kilobytes; for DVD "MaxBitrate" and "AvgBitrate" in bit/s) at
/// `frameRate` (near 25: PAL; near 29.97 or 30: NTSC at 30000/1001); a DVD's average is kept
/// within its maximum, and one equal to it makes the rate constant. Nothing for an unknown
/// format or another rate. The picture is written at the export's size where the disc takes it
/// (`platform::discPictureSize`: a DVD 720, 704 or 352 wide at the full height, or 352 at half
/// of it; VCD and SVCD their one size), else at the disc's standard size.
std::optional<MpegProfile> mpegProfile(const ModuleSettings& settings, double frameRate,
                                       int width = 0, int height = 0);

/// The shape of the profile's pixels, width : height, as the encoder is given it: it writes the
/// table entry of its video standard nearest to it. The picture's shape over its size, except
/// where that lies nearer another entry than the one the standard names for the picture: MPEG-1
/// names its 16:9 entries by the line count (0.7031 at 625 lines, 0.8437 at 525), and a VCD's
/// 352 x 288 pixels of a 16:9 picture lie nearer 0.6735; such a picture gets its standard's
/// pixel (64:45 at 625 lines, 32:27 at 525).
AVRational pixelShape(const MpegProfile& profile);

} // namespace exportmodule
