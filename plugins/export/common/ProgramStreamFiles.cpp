#include "plugins/export/common/ProgramStreamFiles.h"

#include "plugins/export/common/OutputFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace exportmodule {

namespace {

constexpr AVRational kClock{1, 90000};

// "dir/name.mpg" -> "dir/name02.mpg" for the second file, and so on.
std::string segmentPath(const std::string& path, size_t index) {
    if (index == 0) return path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : std::string();
    char number[16];
    std::snprintf(number, sizeof number, "%02zu", index + 1);
    return stem + number + extension;
}

} // namespace

ProgramStreamFiles::ProgramStreamFiles() = default;

// The output is released before the pending files it wrote are removed.
ProgramStreamFiles::~ProgramStreamFiles() = default;

bool ProgramStreamFiles::fail(const std::string& what, int code) {
    return keepFailure(m_error, what, code);
}

bool ProgramStreamFiles::open(const ProgramStreamLayout& layout, const std::string& path,
                              const platform::ffmpeg::CodecContextHandle& video,
                              const platform::ffmpeg::CodecContextHandle& audio) {
    m_layout = layout;
    m_path = path;
    m_video = &video;
    m_audio = &audio;
    // The files of a split keep one pattern: the run moves to a free name together.
    m_pending.setRun(segmentPath);
    return openFile();
}

bool ProgramStreamFiles::openFile() {
    const std::string path = segmentPath(m_path, m_files.size());
    if (!makeOutput(m_output, m_layout.muxer, path, m_error)) return false;
    m_output->packet_size = unsigned(m_layout.packetSize);
    m_output->max_delay = int(m_layout.maxDelay * AV_TIME_BASE);
    int result = 0;
    for (const AVCodecContext* codec : {m_video->get(), m_audio->get()}) {
        AVStream* stream = avformat_new_stream(m_output.get(), nullptr);
        if (!stream) return fail("memory", AVERROR(ENOMEM));
        stream->time_base = codec->time_base;
        if ((result = avcodec_parameters_from_context(stream->codecpar, codec)) < 0)
            return fail("stream", result);
        // The muxer sizes its buffers from the encoder's buffer properties (VBV).
        for (int i = 0; i < codec->nb_coded_side_data; ++i) {
            const AVPacketSideData& side = codec->coded_side_data[i];
            uint8_t* copy = av_stream_new_side_data(stream, side.type, side.size);
            if (!copy) return fail("memory", AVERROR(ENOMEM));
            std::memcpy(copy, side.data, side.size);
        }
    }
    m_output->streams[0]->avg_frame_rate = (*m_video)->framerate;
    // The first file is the one the export was asked for; the further ones are named after it
    // and never replace a file that stands under their names.
    const std::string pending =
        m_pending.add(path, m_files.empty() ? platform::PendingFiles::Taken::Replace
                                            : platform::PendingFiles::Taken::FreeName);
    if (pending.empty()) {
        result = AVERROR(errno);
    } else if (m_layout.ac3) {
        if ((result = m_packFile.open(pending, size_t(m_layout.packetSize))) >= 0) {
            m_output->pb = m_packFile.context();
            m_output->flags |= AVFMT_FLAG_CUSTOM_IO;
        }
    } else {
        result = avio_open(&m_output->pb, pending.c_str(), AVIO_FLAG_WRITE);
    }
    if (result < 0) return fail("cannot create " + path, result);
    m_files.push_back(path);
    m_fileStart.reset();
    AVDictionary* options = nullptr;
    if (m_layout.muxRate > 0) av_dict_set_int(&options, "muxrate", m_layout.muxRate, 0);
    // The muxer's start-up delay is the layout's too: left at the muxer's own (half a second)
    // beside VCD's shorter one, packets reached the decoder's buffers late all through the file.
    av_dict_set_int(&options, "preload", int64_t(m_layout.preload * AV_TIME_BASE), 0);
    result = avformat_write_header(m_output.get(), &options);
    av_dict_free(&options);
    if (result < 0) return fail("cannot write " + path, result);
    return true;
}

bool ProgramStreamFiles::closeFile() {
    bool ok = completeOutput(m_output, m_files, m_error);
    const int closed = m_packFile.close();
    if (closed < 0) ok = fail("cannot close " + m_files.back(), closed);
    return ok;
}

bool ProgramStreamFiles::publish() {
    if (!m_pending.publish()) return false;
    m_files = m_pending.published();
    return true;
}

// Each file's clock starts at its first picture: the first video packet's decoding time is
// taken from every packet's times. The muxers take a file's first time for their start: the DVD
// muxer keeps the distance to it in 32-bit microseconds, which a time past 36 minutes
// overflowed (a file cut there started its clock past its first pictures, which reached the
// decoder's buffer late), and VCD's pads the file for all the time before it.
bool ProgramStreamFiles::mux(AVPacket* packet, bool video) {
    AVStream* stream = m_output->streams[video ? 0 : 1];
    av_packet_rescale_ts(packet, (video ? *m_video : *m_audio)->time_base, stream->time_base);
    const int64_t start = av_rescale_q(m_fileStart.value_or(0), kClock, stream->time_base);
    for (int64_t* time : {&packet->pts, &packet->dts})
        if (*time != AV_NOPTS_VALUE) *time -= start;
    packet->stream_index = stream->index;
    const int result = av_interleaved_write_frame(m_output.get(), packet);
    if (result < 0) return fail("cannot write " + m_files.back(), result);
    return true;
}

bool ProgramStreamFiles::writeSoundBefore(std::optional<int64_t> time) {
    while (!m_sound.empty()) {
        AVPacket* sound = m_sound.front().get();
        if (time && sound->pts != AV_NOPTS_VALUE &&
            av_compare_ts(sound->pts, (*m_audio)->time_base, *time, (*m_video)->time_base) >= 0)
            return true;
        if (!mux(sound, false)) return false;
        m_sound.pop_front();
    }
    return true;
}

// The sound comes ahead of the pictures (the video encoder holds pictures back to reorder them,
// and groups of pictures coded side by side a whole group or two): it waits until a picture
// decodes at its time, so that at a cut the sound that plays with the next file's pictures is
// still there to go with them.
bool ProgramStreamFiles::write(AVPacket* packet, bool video) {
    if (!m_output) return false;
    if (!video) {
        platform::ffmpeg::PacketHandle held(av_packet_alloc());
        if (!held || av_packet_ref(held.get(), packet) < 0) return fail("memory", AVERROR(ENOMEM));
        m_sound.push_back(std::move(held));
        return true;
    }
    const int64_t decoded = packet->dts;
    if (m_layout.splitBytes > 0 && (packet->flags & AV_PKT_FLAG_KEY) &&
        avio_tell(m_output->pb) >= m_layout.splitBytes - m_layout.cutMargin) {
        const int64_t shown = packet->pts != AV_NOPTS_VALUE ? packet->pts : decoded;
        if (!writeSoundBefore(shown) || !closeFile() || !openFile()) return false;
    }
    if (!m_fileStart && decoded != AV_NOPTS_VALUE)
        m_fileStart = av_rescale_q(decoded, (*m_video)->time_base, kClock);
    if (!mux(packet, true)) return false;
    return decoded == AV_NOPTS_VALUE || writeSoundBefore(decoded);
}

bool ProgramStreamFiles::finish() {
    if (!m_output) return false;
    const bool written = writeSoundBefore(std::nullopt);
    return closeFile() && written;
}

} // namespace exportmodule
