#include "plugins/export/mpeg/MpegWriter.h"

#include "plugins/export/common/OutputFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace exportmodule {

using platform::ffmpeg::FrameHandle;

namespace {

// Fills an encoder's audio frame from interleaved 16-bit samples in the encoder's own format.
void fillSound(AVFrame* frame, const int16_t* samples, int channels) {
    const int count = frame->nb_samples;
    switch (frame->format) {
    case AV_SAMPLE_FMT_S16:
        std::memcpy(frame->data[0], samples, size_t(count) * size_t(channels) * 2);
        break;
    case AV_SAMPLE_FMT_S16P:
        for (int c = 0; c < channels; ++c) {
            auto* out = reinterpret_cast<int16_t*>(frame->data[c]);
            for (int i = 0; i < count; ++i)
                out[i] = samples[i * channels + c];
        }
        break;
    case AV_SAMPLE_FMT_FLTP:
        for (int c = 0; c < channels; ++c) {
            auto* out = reinterpret_cast<float*>(frame->data[c]);
            for (int i = 0; i < count; ++i)
                out[i] = float(samples[i * channels + c]) * (1.0f / 32768.0f);
        }
        break;
    default: { // AV_SAMPLE_FMT_FLT
        auto* out = reinterpret_cast<float*>(frame->data[0]);
        for (int i = 0; i < count * channels; ++i)
            out[i] = float(samples[i]) * (1.0f / 32768.0f);
    }
    }
}

AVSampleFormat soundFormat(const AVCodec* codec) {
    const AVSampleFormat* formats = codec->sample_fmts;
    for (AVSampleFormat wanted :
         {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT})
        for (size_t i = 0; formats && formats[i] != AV_SAMPLE_FMT_NONE; ++i)
            if (formats[i] == wanted) return wanted;
    return AV_SAMPLE_FMT_NONE;
}

} // namespace

MpegWriter::MpegWriter() = default;

// The output is released before the pending files it wrote are removed.
MpegWriter::~MpegWriter() = default;

bool MpegWriter::fail(const std::string& what, int code) {
    return keepFailure(m_error, what, code);
}

bool MpegWriter::open(const MpegProfile& profile, const std::string& path, int inRate, int inBits,
                      int inChannels, int threads) {
    m_profile = profile;
    m_threads = std::max(threads, 1);
    const AVCodec* videoCodec = avcodec_find_encoder(profile.videoCodec);
    const AVCodec* audioCodec = avcodec_find_encoder(profile.audioCodec);
    if (!videoCodec || !audioCodec) return fail("encoder", AVERROR_ENCODER_NOT_FOUND);

    m_audio.reset(avcodec_alloc_context3(audioCodec));
    m_sound.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_audio || !m_sound || !m_packet) return fail("memory", AVERROR(ENOMEM));
    if (!openVideoEncoder(false)) return false;

    AVCodecContext* a = m_audio.get();
    a->sample_fmt = soundFormat(audioCodec);
    a->sample_rate = profile.sampleRate;
    a->bit_rate = profile.audioBitRate;
    a->time_base = {1, profile.sampleRate};
    av_channel_layout_default(&a->ch_layout, 2);
    if (a->sample_fmt == AV_SAMPLE_FMT_NONE) return fail("audio encoder", AVERROR(EINVAL));
    int result = avcodec_open2(a, audioCodec, nullptr);
    if (result < 0) return fail("audio encoder", result);
    m_sound->format = a->sample_fmt;
    m_sound->sample_rate = a->sample_rate;
    m_sound->nb_samples = a->frame_size;
    av_channel_layout_copy(&m_sound->ch_layout, &a->ch_layout);
    if ((result = av_frame_get_buffer(m_sound.get(), 0)) < 0) return fail("memory", result);
    m_samples.resize(size_t(a->frame_size) * 2);

    m_hasInput = inRate > 0;
    if (m_hasInput && !m_conformer.open(inRate, inBits, inChannels, profile.sampleRate, 2))
        return fail("audio format", AVERROR(EINVAL));
    if (!m_hasInput) m_conformer.open(profile.sampleRate, 16, 2, profile.sampleRate, 2);

    ProgramStreamLayout layout;
    layout.muxer = profile.muxer;
    layout.packetSize = profile.packetSize;
    layout.muxRate = profile.muxRate;
    layout.preload = profile.preload;
    layout.maxDelay = profile.maxDelay;
    layout.splitBytes = profile.splitBytes;
    // A cut waits for the next group of pictures, so it is looked for a second's worth of
    // data before the limit.
    const int64_t second = (std::max(profile.maxRate, profile.bitRate) + profile.audioBitRate) / 8;
    layout.cutMargin = std::min<int64_t>(second + 65536, profile.splitBytes / 2);
    layout.ac3 = profile.audioCodec == AV_CODEC_ID_AC3;
    m_opened = m_files.open(layout, path, m_video, m_audio);
    return m_opened;
}

constexpr int kMaxBFrames = 2;
// The coarsest quantiser index the encoder takes on the non-linear scale.
constexpr int kNonLinearQmax = 28;
// The DVD maximum rate the produce page starts with, in bit/s.
constexpr int64_t kDvdUsualMaxRate = 8000000;

// Made again, before the first frame is encoded, when the first frames show the source
// interlaced: the multiplex header written meanwhile does not depend on the scan.
bool MpegWriter::openVideoEncoder(bool interlaced) {
    m_interlaced = interlaced && m_profile.videoCodec == AV_CODEC_ID_MPEG2VIDEO;
    int result = 0;
    // One context codes on the export's worker thread while the engine's thread renders and
    // converts the next pictures: the context's slice threads take the cores the engine's thread
    // leaves (one on two cores, where a second crowded the engine's core and cost more in
    // switching than it gained).
    const int threads = std::max(m_threads - 1, 1);
    if (!(m_video = makeVideoEncoder(threads, 1, &result))) return fail("video encoder", result);
    return true;
}

// A closed group ends on a reference picture: an I-picture and whole runs of B-pictures each
// followed by a P-picture, as many as the profile's length holds (13 of PAL's 15, 16 of NTSC's
// 18).
int MpegWriter::groupFrames() const {
    return 1 + (kMaxBFrames + 1) * ((m_profile.gop - 1) / (kMaxBFrames + 1));
}

// Contexts that take the groups in turn each see only their own groups, so each keeps within a
// share of the decoder's buffer: the buffer's real level is then at least the sum of the levels
// the contexts count with (each adds the maximum rate over its own pictures and takes their bits
// away, and the shares add up to no more than the buffer). The first context starts with what
// the others' shares leave of the buffer's start level, so that whatever level a later context
// reaches while it warms up is covered.
platform::ffmpeg::CodecContextHandle MpegWriter::makeVideoEncoder(int threads, int contexts,
                                                                  int* result) const {
    const AVCodec* codec = avcodec_find_encoder(m_profile.videoCodec);
    platform::ffmpeg::CodecContextHandle context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context) {
        *result = codec ? AVERROR(ENOMEM) : AVERROR_ENCODER_NOT_FOUND;
        return nullptr;
    }
    const MpegProfile& profile = m_profile;
    AVCodecContext* v = context.get();
    v->width = profile.width;
    v->height = profile.height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = av_inv_q(profile.rate);
    v->framerate = profile.rate;
    v->gop_size = profile.gop;
    v->max_b_frames = kMaxBFrames;
    v->bit_rate = profile.bitRate;
    v->rc_max_rate = profile.maxRate;
    v->rc_min_rate = profile.minRate;
    const int share = profile.bufferSize / contexts;
    v->rc_buffer_size = share;
    v->rc_initial_buffer_occupancy = profile.bufferSize * 3 / 4 - (contexts - 1) * share;
    // Closed groups let every file of a split start cleanly; they rule out cuts at scene
    // changes, so groups keep the profile's length.
    v->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    av_opt_set_int(v->priv_data, "sc_threshold", 1000000000, 0);
    // A picture the decoder's buffer cannot take even at the coarsest quantiser (a cut from a
    // flat colour to fine moving detail) is coded again with a greater rate-distortion factor
    // until it fits. A DVD uses MPEG-2's non-linear quantiser scale, whose coarsest step (88
    // within the encoder's range) is well above the linear scale's 62. Below the usual maximum
    // rate even that leaves detailed pictures too large (at 3 Mbit/s a few seconds of fine
    // moving detail overran the buffer a dozen times): there, as at VCD's and SVCD's rates, the
    // encoder drops the coefficients worth least (trellis quantisation), the factor allowed eight
    // times that of the coarsest quantiser. That takes some three times as long to encode, so the
    // usual rates and those above, which leave more room, go without it.
    if (profile.format == MpegFormat::DVD) {
        av_opt_set_int(v->priv_data, "non_linear_quant", 1, 0);
        v->qmax = kNonLinearQmax;
    }
    if (profile.format != MpegFormat::DVD || profile.maxRate < kDvdUsualMaxRate) {
        v->trellis = 1;
        av_opt_set_int(v->priv_data, "lmax", 8 * 31 * FF_QP2LAMBDA, 0);
    }
    v->sample_aspect_ratio = pixelShape(profile);
    v->thread_count = threads;
    v->thread_type = FF_THREAD_SLICE;
    if (profile.scanOffset) av_opt_set_int(v->priv_data, "scan_offset", 1, 0);
    if (m_interlaced) {
        // DV and the other interlaced sources the engine reads are bottom field first.
        v->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        v->field_order = AV_FIELD_BB;
    }
    if ((*result = avcodec_open2(v, codec, nullptr)) < 0) return nullptr;
    return context;
}

bool MpegWriter::publish() {
    return m_files.publish();
}

bool MpegWriter::writePacket(AVPacket* packet, bool video) {
    return m_files.write(packet, video);
}

bool MpegWriter::encodeVideo(AVFrame* frame) {
    if (m_groups) {
        const auto sink = [this](AVPacket* packet) {
            return writePacket(packet, true) ? 0 : AVERROR_EXTERNAL;
        };
        int result = AVERROR(ENOMEM);
        if (!frame) {
            result = m_groups->finish(sink);
        } else if (FrameHandle copy{av_frame_alloc()}) {
            // The encoders get a copy of their own: the job's picture goes back to the export
            // thread as soon as this returns, to be filled again while the groups' contexts may
            // still hold what they were sent (a reference would keep the two threads on one
            // buffer, ordered only by the buffer's reference count).
            copy->format = frame->format;
            copy->width = frame->width;
            copy->height = frame->height;
            if ((result = av_frame_get_buffer(copy.get(), 0)) >= 0 &&
                (result = av_frame_copy(copy.get(), frame)) >= 0 &&
                (result = av_frame_copy_props(copy.get(), frame)) >= 0)
                result = m_groups->send(std::move(copy), sink);
        }
        if (result < 0 && m_error.empty()) fail("video encoder", result);
        return result >= 0;
    }
    int result = avcodec_send_frame(m_video.get(), frame);
    if (result < 0) return fail("video encoder", result);
    for (;;) {
        result = avcodec_receive_packet(m_video.get(), m_packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) return fail("video encoder", result);
        if (!writePacket(m_packet.get(), true)) return false;
    }
}

// Encodes whole audio frames while they end within `samples`, and one more (filled with
// silence) at the end of the export so that no audio of the video's length is lost.
bool MpegWriter::encodeAudioUpTo(int64_t samples) {
    const int size = m_audio->frame_size;
    for (;;) {
        const bool due = m_finished ? m_audioSamples < samples : m_audioSamples + size <= samples;
        if (!due) return true;
        m_conformer.pull(m_samples.data(), size_t(size));
        if (av_frame_make_writable(m_sound.get()) < 0) return fail("memory", AVERROR(ENOMEM));
        fillSound(m_sound.get(), m_samples.data(), 2);
        m_sound->pts = m_audioSamples;
        m_audioSamples += size;
        int result = avcodec_send_frame(m_audio.get(), m_sound.get());
        if (result < 0) return fail("audio encoder", result);
        for (;;) {
            result = avcodec_receive_packet(m_audio.get(), m_packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) break;
            if (result < 0) return fail("audio encoder", result);
            if (!writePacket(m_packet.get(), false)) return false;
        }
    }
}

PictureFormat MpegWriter::pictureFormat() const {
    return PictureFormat{AV_PIX_FMT_YUV420P, m_profile.width, m_profile.height};
}

bool MpegWriter::write(ExportJob& job) {
    if (!m_opened || !job.picture) return false;
    if (m_hasInput && !m_conformer.push(job.audio.data(), job.audio.size()))
        return fail("audio conversion", AVERROR(EINVAL));
    if (m_scanKnown) return encodePicture(job.picture.get());
    // The first frames wait until one shows an interlaced source, or until there were enough
    // to call the timeline progressive: a timeline may open with a title or a fade.
    FrameHandle held(av_frame_clone(job.picture.get()));
    if (!held) return fail("memory", AVERROR(ENOMEM));
    m_held.push_back(std::move(held));
    const bool interlaced = job.interlaced && m_profile.videoCodec == AV_CODEC_ID_MPEG2VIDEO;
    if (!interlaced && m_held.size() < kScanWindow) return true;
    return decideScan(interlaced);
}

bool MpegWriter::decideScan(bool interlaced) {
    m_scanKnown = true;
    if (interlaced != m_interlaced && !openVideoEncoder(interlaced)) return false;
    // Two contexts, each on up to three slice threads (one context gains little from more),
    // take the groups of pictures in turn; the second first encodes the first group too, so that
    // its rate control starts the second group as a running context would. Each queues a group
    // and a frame: the producer fills one context's next group while the other still codes its
    // own (with a few frames' room, the two took turns instead of working side by side). A
    // context holds some 15 MB of pictures of its own at DVD size and a frame queued for it
    // 622 KB: a third context costs more memory than it gains time.
    if (m_threads >= kThreadsForGroups) {
        int result = 0;
        // The stream's parameters still come from `m_video`, which encodes nothing now.
        if (!(m_video = makeVideoEncoder(1, 1, &result))) return fail("video encoder", result);
        const int threads = std::min(m_threads / 2, 3);
        const auto open = [this, threads] {
            int ignored = 0;
            return makeVideoEncoder(threads, kGroupContexts, &ignored);
        };
        m_groups = std::make_unique<platform::ffmpeg::OrderedEncoders>(
            kGroupContexts, groupFrames(), platform::ffmpeg::OrderedEncoders::Contexts::Strided,
            open, size_t(groupFrames()) + 1, platform::ffmpeg::OrderedEncoders::Prepare{},
            groupFrames());
    }
    for (FrameHandle& held : m_held)
        if (!encodePicture(held.get())) return false;
    m_held.clear();
    return true;
}

bool MpegWriter::encodePicture(AVFrame* picture) {
    picture->interlaced_frame = m_interlaced ? 1 : 0;
    picture->top_field_first = 0;
    picture->pts = m_videoFrames++;
    if (!encodeVideo(picture)) return false;
    const int64_t due = av_rescale_q_rnd(m_videoFrames, av_inv_q(m_profile.rate),
                                         AVRational{1, m_profile.sampleRate}, AV_ROUND_DOWN);
    return encodeAudioUpTo(due);
}

bool MpegWriter::finish() {
    if (!m_opened) return false;
    if (!m_scanKnown && !decideScan(false)) {
        (void)m_files.finish();
        return false;
    }
    m_conformer.flush();
    m_finished = true;
    bool ok = encodeAudioUpTo(av_rescale_q_rnd(m_videoFrames, av_inv_q(m_profile.rate),
                                               AVRational{1, m_profile.sampleRate}, AV_ROUND_DOWN));
    ok = ok && encodeVideo(nullptr);
    if (ok) {
        if (avcodec_send_frame(m_audio.get(), nullptr) < 0) ok = false;
        while (ok && avcodec_receive_packet(m_audio.get(), m_packet.get()) == 0)
            ok = writePacket(m_packet.get(), false);
    }
    return m_files.finish() && ok;
}

} // namespace exportmodule
