#pragma once

#include "engine/audio/ZRAudioMixer.h"
#include "engine/base/ZRPos.h"
#include "engine/timeline/ZRGuardedValues.h"
#include "engine/timeline/ZRTrackList.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

class IZRPos;
class ZRTrackTable;

/// The timeline's audio settings: the output format, the mode and the master channels.
struct ZRAudioSettings {
    /// "Audio Settings": the project's own format, the one its file holds.
    int sampleRate = 44100;
    int bitsPerSample = 16;
    int channels = 2;
    /// "Output Audio Settings": the format a render or a play to a device mixes in for its run,
    /// in place of the project's; a rate of 0 while none holds one.
    int outputRate = 0;
    int outputBits = 0;
    int outputChannels = 0;
    /// The format the mix runs in: the output's while one holds it, else the project's.
    int mixRate() const { return outputRate > 0 ? outputRate : sampleRate; }
    int mixBits() const { return outputRate > 0 ? outputBits : bitsPerSample; }
    int mixChannels() const { return outputRate > 0 ? outputChannels : channels; }
    int resamplingQuality = 2;
    /// "Enhanced BRIVA Audio Handling": channel mode rather than track mode.
    bool enhanced = false;
    std::array<bool, ZRTrackList::kChannels> masterMute{};
    std::array<bool, ZRTrackList::kChannels> masterInvert{};
    std::array<double, ZRTrackList::kChannels> masterPanning{-1.0, 1.0};
    std::array<double, ZRTrackList::kChannels> masterLevel{};
};

/// The sound of every audio track mixed one frame of 1/30 s at a time (in parts where a track's
/// object changes inside the frame: each object is heard from the sample its place on the
/// timeline begins at to the last sample of its last frame), in track mode (tracks
/// averaged, "Track Audio Level" as a relative gain) or in channel mode (master and track
/// channel levels, pans and inversion): the mix run that `start` begins and `render` goes on
/// with, and the audio settings it mixes by.
/// Thread-safety: the mix mutex guards the run; `start` and `render` hold it for the whole mix,
/// which takes the timeline mutex and a track's list mutex after it to copy what it mixes by.
/// Callers hold the render mutex around both, which keeps the objects mixed alive and unset. The
/// settings have a leaf mutex of their own: the mix copies them at each frame, and setting them
/// never waits for a mix.
class ZRTimelineAudio {
public:
    /// The audio settings.
    ZRGuardedValues<ZRAudioSettings>& settings() { return m_settings; }
    const ZRGuardedValues<ZRAudioSettings>& settings() const { return m_settings; }

    /// Starts a run at `position` (frame 0 at `rate` when null) in the current settings.
    void start(const IZRPos* position, double rate);
    /// The next `frames` sample frames of the run (see `ZRAudioMixer::render`).
    const unsigned char* render(int32_t frames, int32_t* bytes, ZRTrackTable& tracks);

private:
    /// One track's object and what the mix takes of it, copied for one part of a frame.
    struct TrackPart;

    void mixFrame(int32_t samples, ZRTrackTable& tracks);
    /// Mixes the timeline's sample frames `from` .. `to`, over which no track changes its
    /// object, into the mixer's current part.
    void mixPart(int64_t from, int64_t to, const std::vector<TrackPart>& parts,
                 const ZRAudioSettings& audio);
    /// The first sample frame of timeline frame `frame`, and the frame that holds `sample`.
    int64_t sampleOfFrame(double frame) const;
    double frameOfSample(int64_t sample) const;

    std::mutex m_mutex;
    ZRGuardedValues<ZRAudioSettings> m_settings;
    ZRAudioMixer m_mixer;
    // The run: its start position, the timeline's sample frame it starts at, the sample frames
    // mixed since, and the run's number, by which objects see a new run. The mix follows the
    // timeline sample by sample, so that a sample sounds in the same place wherever a run began.
    ZRPos m_start;
    int64_t m_startSample = 0;
    int64_t m_samplesMixed = 0;
    uint32_t m_generation = 0;
};
