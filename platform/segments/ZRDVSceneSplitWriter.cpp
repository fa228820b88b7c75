#include "platform/segments/ZRDVSceneSplitWriter.h"

#include "platform/ffmpeg/FFmpegHandles.h"
#include "platform/ffmpeg/ReservedAviOutput.h"
#include "platform/segments/ZRSegmentList.h"
#include "platform/system/OwnFiles.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace segments {

using platform::ffmpeg::ReservedAviOutput;

namespace {

std::string errnoText(int error) {
    return std::strerror(error);
}

int errnoOf(int code) {
    // The library gives a system error as its negated number; its own codes lie far beyond.
    return code < 0 && code > -4096 ? -code : 0;
}

std::string avText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

} // namespace

/// One segment open for writing: the muxer over the file, whose room for the closing index is
/// kept back.
struct ZRDVSceneSplitWriter::Output {
    std::unique_ptr<ReservedAviOutput> file;
    /// Freed before `file`, whose I/O context it writes through.
    platform::ffmpeg::OutputHandle muxer;
    platform::ffmpeg::PacketHandle packet;
    AVRational frameRate{25, 1};
    int rate = 48000, channels = 2;
    int64_t frames = 0, samples = 0;
};

ZRDVSceneSplitWriter::ZRDVSceneSplitWriter(Reserve reserve) : m_reserve(std::move(reserve)) {}

ZRDVSceneSplitWriter::~ZRDVSceneSplitWriter() {
    if (m_open) (void)finish();
}

bool ZRDVSceneSplitWriter::open(const std::string& base, Settings settings) {
    if (m_open) (void)finish();
    m_base = base;
    m_settings = settings;
    m_segments.clear();
    m_result.clear();
    m_unfinished.clear();
    m_error.clear();
    m_errorNumber = 0;
    m_stopError = 0;
    m_closeError = 0;
    m_records.clear();
    m_failed = false;
    m_frames = 0;
    m_haveTime = false;
    if (base.empty()) {
        m_failed = true;
        m_error = "no file name";
        return false;
    }
    m_open = true;
    return true;
}

void ZRDVSceneSplitWriter::fail(const std::string& why, int error) {
    if (m_failed) return;
    m_failed = true;
    m_error = why;
    m_errorNumber = error;
    m_stopError = error;
    // What was written stays usable: the segment ends at its last whole frame.
    (void)closeSegment();
}

bool ZRDVSceneSplitWriter::openSegment(std::span<const uint8_t> first, int rate, int channels) {
    char number[16];
    std::snprintf(number, sizeof number, "%02zu", m_segments.size() + 1);
    // A file that stands under the segment's name is never written over: the segment takes
    // a free name beside it, which the list gives.
    std::string path;
    auto out = std::make_unique<Output>();
    const int fd = platform::createOwnFileUnderFreeName(m_base + number + ".avi", O_RDWR, path);
    if (fd < 0) {
        const int error = errno;
        fail("cannot create " + m_base + number + ".avi: " + errnoText(error), error);
        return false;
    }
    out->file = std::make_unique<platform::ffmpeg::ReservedAviOutput>(fd, m_reserve);
    m_segments.push_back(path);
    const bool ntsc = isDv525(first);
    out->frameRate = ntsc ? AVRational{30000, 1001} : AVRational{25, 1};
    out->rate = rate;
    out->channels = channels;
    out->packet.reset(av_packet_alloc());
    int made = 0;
    if (out->packet) out->muxer = platform::ffmpeg::makeOutput("avi", nullptr, made);
    if (!out->file->io() || !out->packet || !out->muxer) {
        m_out = std::move(out);
        fail("out of memory", ENOMEM);
        return false;
    }
    out->muxer->pb = out->file->io();
    out->muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVStream* video = avformat_new_stream(out->muxer.get(), nullptr);
    AVStream* audio = avformat_new_stream(out->muxer.get(), nullptr);
    m_out = std::move(out);
    if (!video || !audio) {
        fail("out of memory", ENOMEM);
        return false;
    }
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_DVVIDEO;
    video->codecpar->codec_tag = MKTAG('d', 'v', 's', 'd');
    video->codecpar->width = 720;
    video->codecpar->height = ntsc ? 480 : 576;
    video->codecpar->bit_rate = 25000000;
    video->time_base = av_inv_q(m_out->frameRate);
    video->avg_frame_rate = m_out->frameRate;
    AVCodecParameters* sound = audio->codecpar;
    sound->codec_type = AVMEDIA_TYPE_AUDIO;
    sound->codec_id = AV_CODEC_ID_PCM_S16LE;
    sound->sample_rate = rate;
    av_channel_layout_default(&sound->ch_layout, channels);
    sound->bits_per_coded_sample = 16;
    sound->block_align = 2 * channels;
    sound->bit_rate = int64_t(rate) * 16 * channels;
    audio->time_base = {1, rate};
    const int r = avformat_write_header(m_out->muxer.get(), nullptr);
    if (r < 0) {
        const int error = m_out->file->writeError() ? m_out->file->writeError() : errnoOf(r);
        fail("cannot write " + path + ": " + (error ? errnoText(error) : avText(r)), error);
        return false;
    }
    return true;
}

bool ZRDVSceneSplitWriter::closeSegment() {
    if (!m_out) return true;
    std::unique_ptr<Output> out = std::move(m_out);
    // A segment that took no frame (the disk had no room for the first) holds nothing of the
    // capture: it goes, and the capture ends with the segments before it.
    if (out->frames == 0) {
        out.reset();
        if (!m_segments.empty()) {
            ::unlink(m_segments.back().c_str());
            platform::forgetOwnFile(m_segments.back());
            m_segments.pop_back();
        }
        return true;
    }
    bool ok = out->muxer && out->muxer->pb;
    if (ok && av_write_trailer(out->muxer.get()) < 0) ok = false;
    const int error = out->file ? out->file->finish() : 0;
    if (error != 0) ok = false;
    if (!ok && !m_segments.empty()) {
        m_unfinished = m_segments.back();
        m_closeError = error ? error : EIO;
    }
    if (!ok && !m_failed) {
        m_failed = true;
        m_errorNumber = error ? error : EIO;
        m_error = "cannot complete " + (m_segments.empty() ? m_base : m_segments.back()) + ": " +
                  errnoText(m_errorNumber);
    }
    return ok;
}

ZRDVSceneSplitWriter::Result ZRDVSceneSplitWriter::write(std::span<const uint8_t> frame) {
    if (!m_open || m_failed) return Result::Failed;
    if (!isWholeDvFrame(frame.size())) return Result::Rejected;

    DvAudioReader::Sound sound = m_audio.read(frame);
    bool cut = false;
    if (m_settings.sceneSplit) {
        if (const auto time = dvRecordingTime(frame)) {
            if (m_haveTime && (*time > m_lastTime + 1 || *time < m_lastTime)) cut = true;
            m_lastTime = *time;
            m_haveTime = true;
        }
    }
    // A frame of the other line system cannot join the segment's stream.
    if (m_out && (isDv525(frame) != (m_out->frameRate.num != 25))) cut = true;

    const auto samplesFor = [](const Output& o) {
        const AVRational sample{1, o.rate};
        const AVRational frameTime = av_inv_q(o.frameRate);
        return av_rescale_q(o.frames + 1, frameTime, sample) -
               av_rescale_q(o.frames, frameTime, sample);
    };
    // The segment's bytes with the frame's picture and sound chunks after what it holds.
    const auto writtenWith = [](const Output& o, int64_t picture, int64_t sound) {
        return avio_tell(o.muxer->pb) + ReservedAviOutput::chunkBytes(picture) +
               ReservedAviOutput::chunkBytes(sound);
    };
    const auto soundBytes = [&](const Output& o) {
        const bool fits = sound.rate == o.rate && sound.channels == o.channels;
        return (fits ? int64_t(sound.samples.size()) : samplesFor(o) * o.channels) * 2;
    };
    if (m_out && m_settings.splitKilobytes > 0 && m_out->frames > 0) {
        const int64_t after = ReservedAviOutput::closedSize(
            writtenWith(*m_out, int64_t(frame.size()), soundBytes(*m_out)),
            2 * (m_out->frames + 1));
        if (after > m_settings.splitKilobytes * 1024) cut = true;
    }
    if (cut && m_out && m_out->frames > 0 && !closeSegment()) return Result::Failed;
    if (!m_out) {
        const int rate = sound.rate > 0 ? sound.rate : 48000;
        const int channels = sound.channels > 0 ? sound.channels : 2;
        if (!openSegment(frame, rate, channels)) return Result::Failed;
    }
    Output& out = *m_out;

    const int64_t bytes = soundBytes(out);
    if (const int error = out.file->reserveFor(writtenWith(out, int64_t(frame.size()), bytes),
                                               2 * (out.frames + 1));
        error != 0) {
        fail("cannot write " + m_segments.back() + ": " + errnoText(error), error);
        return Result::Failed;
    }

    AVPacket* packet = out.packet.get();
    av_packet_unref(packet);
    if (av_new_packet(packet, int(frame.size())) < 0) {
        fail("out of memory", ENOMEM);
        return Result::Failed;
    }
    std::memcpy(packet->data, frame.data(), frame.size());
    packet->stream_index = 0;
    packet->pts = packet->dts = out.frames;
    packet->duration = 1;
    packet->flags |= AV_PKT_FLAG_KEY;
    int r = av_write_frame(out.muxer.get(), packet);
    if (r >= 0) {
        av_packet_unref(packet);
        r = av_new_packet(packet, int(bytes));
    }
    if (r >= 0) {
        if (sound.rate == out.rate && sound.channels == out.channels)
            std::memcpy(packet->data, sound.samples.data(), size_t(bytes));
        else
            std::memset(packet->data, 0, size_t(bytes));
        packet->stream_index = 1;
        packet->pts = packet->dts = out.samples;
        packet->duration = bytes / (2 * out.channels);
        packet->flags |= AV_PKT_FLAG_KEY;
        r = av_write_frame(out.muxer.get(), packet);
    }
    if (r < 0) {
        const int error = out.file->writeError() ? out.file->writeError() : errnoOf(r);
        fail("cannot write " + m_segments.back() + ": " + (error ? errnoText(error) : avText(r)),
             error);
        return Result::Failed;
    }
    ++out.frames;
    out.samples += bytes / (2 * out.channels);
    ++m_frames;
    return Result::Written;
}

bool ZRDVSceneSplitWriter::finish() {
    if (!m_open) return !m_failed;
    m_open = false;
    bool ok = closeSegment() && !m_failed;
    // What stopped the capture stays in its segments' records for the next start to tell.
    const int stopError = m_stopError;
    const auto noteEnd = [this](platform::RecordingEnd end) {
        for (const std::string& segment : m_segments)
            platform::setOwnFileEnd(segment, end);
    };
    // Frames in a segment that could not be completed are the next start's to save: the
    // capture's segments keep their names and records, and nothing that looks finished names
    // them.
    if (!m_unfinished.empty()) {
        noteEnd({platform::RecordingEnd::Stage::Unclosed, stopError, m_closeError});
        return false;
    }
    // The list and the single file, too, take a free name rather than replace a file.
    if (m_segments.size() > 1) {
        if (!ZRSegmentList::writeNew(m_base + ".ovl", ZRSegmentList::Kind::DV, m_segments, m_result,
                                     &m_records, stopError)) {
            const int error = errno;
            if (!m_failed) {
                m_error = "cannot write " + m_base + ".ovl: " + errnoText(error);
                m_errorNumber = error;
            }
            m_failed = true;
            m_result.clear();
            ok = false;
        }
    } else if (m_segments.size() == 1) {
        if (!platform::moveOwnFile(m_segments.front(), m_base + ".avi", m_result)) {
            const int error = errno;
            if (!m_failed) {
                m_error = "cannot rename " + m_segments.front() + ": " + errnoText(error);
                m_errorNumber = error;
            }
            m_failed = true;
            m_result = m_segments.front();
            ok = false;
        } else {
            m_segments.front() = m_result;
        }
    }
    // The segments stay recorded as the program's until the caller has listed the capture: a
    // process ended before that leaves them for the next start to list.
    noteEnd({platform::RecordingEnd::Stage::Named, stopError, 0});
    for (const std::string& segment : m_segments)
        m_records.push_back({platform::RecordingRecord::Kind::Own, segment});
    return ok;
}

} // namespace segments
