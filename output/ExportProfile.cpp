/*
 * Describes the export formats by id and checks an export profile's video and audio settings
 * against fixed ranges; for the three disc formats, the allowed picture sizes come from the format
 * together with whether the frame rate is PAL.
 */
#include "output/ExportProfile.h"

#include <iterator>

namespace {

// The VCD, SVCD and DVD entries share one name, filter and extension, so only their id tells them
// apart.
constexpr ExportFormat kFormats[] = {
    {exportformat::kAvi, "AVI", "AVI File (*.avi)", "avi"},
    {exportformat::kAviDvMultifile, "AVI-DV Multifile", "AVI-DV Multifile (*.ovl)", "ovl"},
    {exportformat::kMpegVcd, "MPEG", "MPEG File (*.mpg)", "mpg"},
    {exportformat::kMpegSvcd, "MPEG", "MPEG File (*.mpg)", "mpg"},
    {exportformat::kMpegDvd, "MPEG", "MPEG File (*.mpg)", "mpg"},
};

} // namespace

bool ExportProfile::check() const {
    return checkVideo() && checkAudio();
}

bool ExportProfile::checkVideo() const {
    // Written so that a NaN frame rate fails too.
    return width >= kMinFrameSide && width <= kMaxFrameSide && height >= kMinFrameSide &&
           height <= kMaxFrameSide && fps >= kMinFps && fps <= kMaxFps;
}

bool ExportProfile::checkAudio() const {
    return sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate &&
           (channels == 1 || channels == 2);
}

// Empty when the format is not a disc format or platform::discIsPal gives no answer for the frame
// rate.
std::span<const platform::DiscPictureSize> ExportProfile::discSizes() const {
    const std::optional<platform::DiscFormat> format = discFormat(formatId);
    const std::optional<bool> pal = platform::discIsPal(fps);
    if (!format || !pal) return {};
    return platform::discPictureSizes(*format, *pal);
}

const ExportFormat* exportFormat(int id) {
    for (const ExportFormat& format : kFormats)
        if (format.id == id) return &format;
    return nullptr;
}

// Of the listed formats, only plain AVI leaves the audio settings free.
bool formatFixesAudio(int id) {
    return id == exportformat::kAviDvMultifile || id == exportformat::kMpegVcd ||
           id == exportformat::kMpegSvcd || id == exportformat::kMpegDvd;
}

// Any other id, plain AVI included, gives no disc format.
std::optional<platform::DiscFormat> discFormat(int id) {
    switch (id) {
    case exportformat::kMpegVcd:
        return platform::DiscFormat::VCD;
    case exportformat::kMpegSvcd:
        return platform::DiscFormat::SVCD;
    case exportformat::kMpegDvd:
        return platform::DiscFormat::DVD;
    }
    return std::nullopt;
}
