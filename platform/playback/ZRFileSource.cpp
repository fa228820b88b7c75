/*
 * Adapts one media file to the preview-source interface. `open` reads the picture size, rate,
 * length and sound format once and keeps them for the later calls. Both video entry points turn a
 * request into a frame index for `renderIndex`. That method seeks the video reader and converts
 * the upright picture, fitting a picture of another size into the opening size. `seekAudio` and
 * `renderAudio` read 16-bit interleaved sound and keep a sample counter that stamps each buffer's
 * time. The format getters report these fixed formats, and the setters accept nothing else.
 */
#include "platform/playback/ZRFileSource.h"

#include "platform/media/MediaFile.h"
#include "platform/scaler/SRScaler.h"
#include "platform/scaler/ZRPictureFit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Size and rate of the black pictures given for a file that has no video.
constexpr int kBlankWidth = 320;
constexpr int kBlankHeight = 240;
constexpr double kBlankRate = 25.0;

} // namespace

ZRFileSource::ZRFileSource() = default;

ZRFileSource::~ZRFileSource() = default;

bool ZRFileSource::open(const QString& path, QString* error) {
    // Clears the file and length first, so a failed open leaves the source closed and `isOpen`
    // false.
    m_file.reset();
    m_length = 0;
    auto file = std::make_unique<mediaimport::MediaFile>();
    std::string why;
    if (!file->open(path.toStdString(), &why)) {
        if (error) *error = QString::fromStdString(why);
        return false;
    }
    if (file->hasVideo()) {
        m_width = file->width();
        m_height = file->height();
        m_rate = file->frameRate();
        // The product is taken in 64 bits because two large ints could overflow when multiplied.
        if (m_width < 1 || m_height < 1 || int64_t(m_width) * m_height > kMaxPixels) {
            if (error) *error = QStringLiteral("picture size not supported");
            return false;
        }
        const AVRational pixel = file->pixelAspect();
        // The shape is the picture size scaled by the pixel shape: 720 x 576 with pixels of 64:45
        // gives 46080 : 25920, which is 16:9. An unknown pixel shape counts as square.
        m_frameShape = pixel.num > 0 && pixel.den > 0
                           ? ZRShape{int64_t(m_width) * pixel.num, int64_t(m_height) * pixel.den}
                           : ZRShape{m_width, m_height};
    } else {
        m_width = kBlankWidth;
        m_height = kBlankHeight;
        m_rate = kBlankRate;
        m_frameShape = {kBlankWidth, kBlankHeight};
    }
    const double seconds = file->playLength();
    // Only a finite length above 0 and below a million seconds is kept; anything else reports a
    // length of 0.
    m_length = std::isfinite(seconds) && seconds > 0 && seconds < 1e6
                   ? ZRMediaTime(std::llround(seconds * kZRMediaTimePerSecond))
                   : 0;
    // Rounds up, minus a hair so floating error does not add a frame: 10.0 s at 25 gives 250
    // frames, while 10.01 s gives 251.
    m_frames = int64_t(std::ceil(seconds * m_rate - 1e-6));
    // A rate and channel count of zero mean no sound, and `hasAudio` tests only the channel count.
    m_sampleRate = m_channels = 0;
    // The sound's demuxer opens here, before the video and audio threads share the file.
    if (file->hasAudio() && file->audio()) {
        m_sampleRate = file->sampleRate();
        m_channels = file->channels();
    }
    m_nextIndex = 0;
    m_audioSample = 0;
    // The file is stored last, so every failure above leaves `m_file` empty.
    m_file = std::move(file);
    return true;
}

bool ZRFileSource::hasVideo() const {
    return m_file && m_file->hasVideo();
}

bool ZRFileSource::hasAudio() const {
    return m_channels > 0;
}

ZRMediaTime ZRFileSource::timeOf(int64_t index) const {
    // Rounds index / rate seconds to media units: index 3 at 25 per second is 1200000.
    return ZRMediaTime(std::llround(double(index) * kZRMediaTimePerSecond / m_rate));
}

ZRResult ZRFileSource::renderIndex(int64_t index, unsigned char* pixels, int stride) {
    // Refuses a stride shorter than one BGRA row and any index outside 0 to `m_frames` - 1.
    if (!m_file || !pixels || stride < m_width * 4 || index < 0 || index >= m_frames)
        return kZRFail;
    if (!m_file->hasVideo()) {
        // Each row is filled with 0xFF000000 words: black with full alpha, as BGRA.
        for (int y = 0; y < m_height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + ptrdiff_t(y) * stride);
            std::fill(row, row + m_width, 0xFF000000u);
        }
        return kZROk;
    }
    mediaimport::VideoReader* reader = m_file->video();
    // A seek that fails, or yields no frame, fails the picture; the caller counts it as dropped.
    if (!reader->seek(index) || !reader->frame()) return kZRFail;
    // Pictures are delivered as shown: a clip stored on its side (or mirrored) stands as its
    // display matrix says, at the size the file reports.
    const int width = reader->uprightWidth();
    const int height = reader->uprightHeight();
    // The common case converts straight into the caller's buffer.
    if (width == m_width && height == m_height)
        return reader->convertUpright(pixels, stride) ? kZROk : kZRFail;
    // A stream whose pictures change size part way: each picture of another size is fitted
    // into the size the file began with, whole and in its own shape, with black bars where
    // the shapes differ, as the edit preview and the renders place it in the project's frame.
    if (width < 1 || height < 1 || int64_t(width) * height > kMaxPixels) return kZRFail;
    // This buffer is reused and only grows, holding the picture tightly packed before it is
    // scaled.
    m_picture.resize(size_t(width) * size_t(height) * 4);
    if (!reader->convertUpright(m_picture.data(), width * 4)) return kZRFail;
    const AVRational pixel = reader->pixelAspect();
    // The rectangle inside the opening size is computed from the picture's own size, its pixel
    // shape and the shape the file began with.
    const ZRPictureRect place =
        zrFitPicture(width, height, {pixel.num, pixel.den}, m_width, m_height, m_frameShape, false);
    if (place.width < 1 || place.height < 1) return kZRFail;
    // Bars are painted only when the placed picture leaves part of the frame uncovered; otherwise
    // the scaled picture overwrites every pixel.
    if (place != ZRPictureRect{0, 0, m_width, m_height})
        for (int y = 0; y < m_height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + ptrdiff_t(y) * stride);
            std::fill(row, row + m_width, 0xFF000000u);
        }
    // The scaler writes into the placed rectangle through the caller's own stride.
    unsigned char* corner = pixels + ptrdiff_t(place.y) * stride + ptrdiff_t(place.x) * 4;
    return SRScaler_FourCC_BGRA(0, kFourCC_BGRA, m_picture.data(), width * 4, width, height, corner,
                                stride, place.width, place.height, 0, 1)
               ? kZROk
               : kZRFail;
}

ZRResult ZRFileSource::renderVideoAt(ZRMediaTime time, int64_t, unsigned char* pixels, int stride) {
    // Negative times count as 0. The small bias stops a time meant for frame 3 that comes out as
    // 2.9999999 from landing on frame 2. Setting the next index lets `renderNextVideo` continue
    // from here.
    const int64_t index = int64_t(
        std::floor(double(std::max<ZRMediaTime>(time, 0)) * m_rate / kZRMediaTimePerSecond + 1e-6));
    m_nextIndex = index + 1;
    return renderIndex(index, pixels, stride);
}

ZRResult ZRFileSource::renderNextVideo(int64_t, unsigned char* pixels, int stride,
                                       ZRMediaTime* time) {
    // Advances even when the picture fails, so the next call asks for the following frame.
    const int64_t index = m_nextIndex++;
    if (time) *time = timeOf(index);
    return renderIndex(index, pixels, stride);
}

ZRResult ZRFileSource::seekAudio(ZRMediaTime time) {
    if (!hasAudio()) return kZRFail;
    mediaimport::AudioReader* reader = m_file->audio();
    if (!reader) return kZRFail;
    time = std::max<ZRMediaTime>(time, 0);
    reader->seek(double(time) / kZRMediaTimePerSecond);
    // The 128-bit product keeps time times rate from overflowing: 2 s, which is 20000000 units, at
    // 48000 Hz gives sample 96000.
    m_audioSample = int64_t((__int128)time * m_sampleRate / kZRMediaTimePerSecond);
    return kZROk;
}

ZRResult ZRFileSource::renderAudio(int64_t, unsigned char* buffer, int32_t* size,
                                   ZRMediaTime* time) {
    if (!hasAudio() || !buffer || !size || *size < 0) return kZRFail;
    mediaimport::AudioReader* reader = m_file->audio();
    if (!reader) return kZRFail;
    const int frameBytes = m_channels * 2;
    // Truncates to whole sample frames: 4001 bytes of stereo hold 1000 frames.
    const int frames = *size / frameBytes;
    // The time of the first sample in this buffer, taken from the counter before it advances.
    if (time) *time = ZRMediaTime((__int128)m_audioSample * kZRMediaTimePerSecond / m_sampleRate);
    // The reader writes whole sample frames of int16; the buffer may not be aligned for them.
    std::vector<int16_t> samples(size_t(frames) * size_t(m_channels));
    const int got = frames > 0 ? reader->read(samples.data(), frames) : 0;
    if (got <= 0) {
        *size = 0;
        return kZRFail;
    }
    // Copies only the frames actually read; `*size` reports that count in bytes.
    std::memcpy(buffer, samples.data(), size_t(got) * size_t(frameBytes));
    *size = got * frameBytes;
    m_audioSample += got;
    return kZROk;
}

ZRResult ZRFileSource::getDuration(ZRMediaTime* duration) {
    if (!duration) return kZRFail;
    *duration = m_length;
    return kZROk;
}

ZRResult ZRFileSource::getFrameDuration(ZRMediaTime* duration) {
    if (!duration || !m_file || !(m_rate > 0)) return kZRFail;
    *duration = ZRMediaTime(kZRMediaTimePerSecond / m_rate);
    return kZROk;
}

ZRResult ZRFileSource::updateDuration() {
    return m_file ? kZROk : kZRFail;
}

ZRResult ZRFileSource::getVideoFormat(int index, ZRVideoFormatRecord* format) {
    // Offers a single format at index 0; every other index ends the list.
    if (!m_file || index != 0 || !format) return kZRNoMoreItems;
    format->width = m_width;
    format->height = m_height;
    format->planes = 1;
    format->bitCount = 32;
    format->compression = 0;
    format->imageSize = uint32_t(int64_t(m_width) * m_height * 4);
    (void)getFrameDuration(&format->averageTimePerFrame);
    format->subtype = kZRSubtypeRGB32;
    return kZROk;
}

ZRResult ZRFileSource::setVideoFormat(const ZRVideoFormatRecord* format) {
    // Accepts only the format `getVideoFormat` reports, with the height taken in either sign.
    const bool accepted = m_file && format && format->width == m_width &&
                          std::abs(format->height) == m_height && format->planes == 1 &&
                          format->bitCount == 32 && format->compression == 0 &&
                          format->subtype == kZRSubtypeRGB32;
    return accepted ? kZROk : kZRFail;
}

ZRResult ZRFileSource::getAudioFormat(int index, ZRAudioFormatRecord* format) {
    if (!hasAudio() || index != 0 || !format) return kZRNoMoreItems;
    format->sampleRate = m_sampleRate;
    format->bitsPerSample = 16;
    format->channels = m_channels;
    return kZROk;
}

ZRResult ZRFileSource::setAudioFormat(const ZRAudioFormatRecord* format) {
    // Accepts only the sample rate and channel count the file has, at 16 bits.
    return format && format->sampleRate == m_sampleRate && format->bitsPerSample == 16 &&
                   format->channels == m_channels
               ? kZROk
               : kZRFail;
}
