// Mixing the sound of every audio track (startAudioAt, renderAudio): one frame of 1/30 s at a
// time, in track mode (tracks averaged, "Track Audio Level" as a relative gain) or in channel
// mode ("Enhanced BRIVA Audio Handling": master and track channel levels, pans and inversion).
#include "engine/timeline/ZRTimelineAudio.h"

#include "engine/objects/ZRObject.h"
#include "engine/timeline/ZRTrackTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

double decibels(double level) {
    return std::pow(10.0, level * 0.05);
}

// Keeps sample counts and frame numbers within what doubles and ints carry exactly.
constexpr double kMaxFrame = 2.0e9;

} // namespace

struct ZRTimelineAudio::TrackPart {
    ZRObject* object = nullptr;
    ZRPos source;           ///< where the object's source is at the part's first frame
    int32_t skip = 0;       ///< sample frames from that frame's start to the part's start
    double origin = 0.0;    ///< seconds into the source of the object's first sample
    int64_t fromOrigin = 0; ///< sample frames from the object's first to the part's start
    int64_t end = 0;        ///< the sample frame after the object's last
    double level = 0.0;
    std::array<bool, ZRTrackList::kChannels> channelMute{}, channelInvert{};
    std::array<double, ZRTrackList::kChannels> channelLevel{}, channelPanning{};
};

int64_t ZRTimelineAudio::sampleOfFrame(double frame) const {
    const double rate = m_start.framerate();
    if (rate <= 0.0) return 0;
    return std::llround(std::clamp(frame, 0.0, kMaxFrame) * m_mixer.rate() / rate);
}

double ZRTimelineAudio::frameOfSample(int64_t sample) const {
    const double rate = m_start.framerate();
    if (rate <= 0.0 || m_mixer.rate() <= 0) return 0.0;
    double frame = std::clamp(std::floor(double(sample) * rate / m_mixer.rate()), 0.0, kMaxFrame);
    // The frame whose first sample is the last at or before `sample`, whatever the rounding.
    while (frame < kMaxFrame && sampleOfFrame(frame + 1.0) <= sample)
        frame += 1.0;
    while (frame > 0.0 && sampleOfFrame(frame) > sample)
        frame -= 1.0;
    return frame;
}

void ZRTimelineAudio::start(const IZRPos* position, double rate) {
    std::lock_guard lock(m_mutex);
    const ZRAudioSettings audio = m_settings.read([](const ZRAudioSettings& a) { return a; });
    const int channels = audio.mixChannels();
    const int mixChannels = audio.enhanced ? std::min(channels, ZRTrackList::kChannels) : channels;
    m_mixer.start(audio.mixRate(), audio.mixBits(), channels, mixChannels);
    if (position)
        m_start.assign(position);
    else
        m_start.set(0, 0, 0, 0, rate);
    m_startSample = sampleOfFrame(std::round(m_start.toFrames()));
    m_samplesMixed = 0;
    // Objects compare the run's number with the one they prepared for; 0 is never a run.
    if (++m_generation == 0) m_generation = 1;
}

const unsigned char* ZRTimelineAudio::render(int32_t frames, int32_t* bytes, ZRTrackTable& tracks) {
    std::lock_guard lock(m_mutex);
    return m_mixer.render(frames, bytes,
                          [this, &tracks](int32_t samples) { mixFrame(samples, tracks); });
}

// The mixer's frames are 1/30 s whatever the timeline's rate, and a track's object may change
// anywhere inside one: the frame is mixed in parts, each ending where some track's object
// begins or ends, so that an object is heard from exactly the sample its place begins at.
void ZRTimelineAudio::mixFrame(int32_t samples, ZRTrackTable& tracks) {
    const int64_t first = m_startSample + m_samplesMixed;
    const int64_t last = first + samples;
    m_samplesMixed += samples;
    const double rate = m_start.framerate();

    const ZRAudioSettings audio = m_settings.read([](const ZRAudioSettings& a) { return a; });
    const bool channelMode = audio.enhanced;
    const int channels = m_mixer.mixChannels();
    std::vector<TrackPart> parts;
    for (int64_t from = first; from < last;) {
        const double frame = frameOfSample(from);
        int64_t to = last;
        parts.clear();
        for (int k = 1; k <= ZRTrackTable::kTrackCount; ++k) {
            // What the mix needs of the track and its object is copied under the timeline mutex
            // and the list's: a trim or a setting on the host's thread changes them meanwhile.
            // The object itself cannot go while the mix runs: it is destroyed only under the
            // render mutex, which the caller holds.
            std::lock_guard lock(tracks.mutex());
            ZRTrackList* list = tracks.list(k, false);
            if (!list) continue;
            auto* object = dynamic_cast<ZRObject*>(tracks.objectFrom(k, frame, false));
            if (!object) continue;
            const double begins = std::round(object->startPos()->toFrames());
            if (begins > frame || rate <= 0.0) {
                // The track is silent until its next object begins.
                if (rate > 0.0) to = std::min(to, sampleOfFrame(begins));
                continue;
            }
            const int64_t ends = sampleOfFrame(std::round(object->endPos()->toFrames()) + 1.0);
            if (ends <= from) continue;
            to = std::min(to, ends);
            std::lock_guard trackLock(*list);
            if (!channelMode && list->mute) continue;
            if (channelMode) {
                const int routed = std::min(channels, ZRTrackList::kChannels);
                bool anyOpen = false;
                for (int j = 0; j < routed && !anyOpen; ++j)
                    anyOpen = !list->channelMute[size_t(j)];
                if (!anyOpen) continue;
            }
            TrackPart& part = parts.emplace_back();
            part.object = object;
            part.source = ZRPos(0, 0, 0, 0, rate);
            part.source.setTotalFrames(int(frame));
            part.source.subtract(object->startPos());
            part.source.add(object->markIn());
            part.skip = int32_t(std::min<int64_t>(from - sampleOfFrame(frame), INT32_MAX));
            // The source is read from the sample of the mark-in's frame on, whole samples of the
            // mix from the object's first: a run started anywhere in the object hears each of its
            // samples where a run from its start does. (Positions at 29.97 name their frame in
            // seconds and frames, which would seek the sound up to a frame short of it.)
            const double markInRate = object->markIn()->framerate();
            part.origin =
                markInRate > 0.0 ? std::round(object->markIn()->toFrames()) / markInRate : 0.0;
            part.fromOrigin = from - sampleOfFrame(begins);
            part.end = ends;
            part.level = list->level;
            part.channelMute = list->channelMute;
            part.channelInvert = list->channelInvert;
            part.channelLevel = list->channelLevel;
            part.channelPanning = list->channelPanning;
        }
        m_mixer.beginSpan(int32_t(from - first), int32_t(to - from));
        mixPart(from, to, parts, audio);
        from = to;
    }
}

void ZRTimelineAudio::mixPart(int64_t from, int64_t to, const std::vector<TrackPart>& parts,
                              const ZRAudioSettings& audio) {
    const bool channelMode = audio.enhanced;
    const int channels = m_mixer.mixChannels();
    const auto samples = int32_t(to - from);
    std::vector<double> gains;
    for (const TrackPart& part : parts) {
        ZRObject* object = part.object;
        // An object that ends with this part is not met again in this run (positions only move
        // forward), so its sound reader goes once its samples are mixed: a long timeline would
        // otherwise hold a reader and its buffers for every clip played.
        struct ReleaseAfterMix {
            ZRObject* object = nullptr;
            ~ReleaseAfterMix() {
                if (object) object->releaseAudio();
            }
        } release{part.end <= to ? object : nullptr};
        if (object->mixGeneration() != m_generation) {
            ZRPos source = part.source;
            object->prepareAudio(&source, part.skip, part.origin, part.fromOrigin, m_mixer.rate(),
                                 m_mixer.bits(), channels, channelMode, audio.resamplingQuality);
            object->setMixGeneration(m_generation);
        }
        int32_t bytes = 0;
        const float* data = object->renderAudio(samples, &bytes);
        if (!data) continue;
        if (!channelMode) {
            m_mixer.addAveraged(data, 1.0 + part.level);
            continue;
        }
        // gains[j x channels + c]: source channel j into output channel c.
        gains.assign(size_t(channels) * size_t(channels), 0.0);
        for (int c = 0; c < channels && c < ZRTrackList::kChannels; ++c) {
            if (audio.masterMute[size_t(c)]) continue;
            const double master = decibels(audio.masterLevel[size_t(c)]) *
                                  zrPanFactor(audio.masterPanning[size_t(c)], c) *
                                  (audio.masterInvert[size_t(c)] ? -1.0 : 1.0);
            for (int j = 0; j < channels && j < ZRTrackList::kChannels; ++j) {
                if (part.channelMute[size_t(j)]) continue;
                gains[size_t(j) * size_t(channels) + size_t(c)] =
                    master * decibels(part.channelLevel[size_t(j)]) *
                    zrPanFactor(part.channelPanning[size_t(j)], c) *
                    (part.channelInvert[size_t(j)] ? -1.0 : 1.0);
            }
        }
        m_mixer.addRouted(data, gains.data());
    }
}
