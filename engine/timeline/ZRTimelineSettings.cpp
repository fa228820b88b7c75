// The timeline's settings by key name: one key table per kind of value, each row naming what
// answers a get and what serves a set of its key. Keys compare without regard to case; every
// operation answers false for a key it does not serve or a value out of range, and then
// changes nothing.
#include "engine/timeline/ZRTimeline.h"

#include "engine/api/ZRFont.h"
#include "engine/fonts/ZRProcessFont.h"
#include "engine/objects/ZRObject.h"
#include "engine/process/ZREngine.h"
#include "engine/render/ZRImage.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Serves the timeline's settings by key name from tables of rows, one table per value shape. Each
// typed get or set finds the row for its key with zrFindSetting and calls that row's function. A
// null function in a row means that direction is not served. Track values are read and written
// under the lock of their own track list, and audio values through the m_audio settings' read and
// change. Changes to frame rate, video size, aspect and temporary folder hold the renderer while
// they apply and then forget the stored frames. Pause requests are counted in a nesting counter,
// and text-renderer locks in a hold counter.
bool validChannel(long long channel) {
    return channel >= 1 && channel <= ZRTrackList::kChannels;
}

using Values = ZRTimelineSettingValues;
using Audio = ZRAudioSettings;
using Channels = std::array<bool, ZRTrackList::kChannels>;
using Levels = std::array<double, ZRTrackList::kChannels>;

} // namespace

// Each row type pairs a get signature with a set signature. The tables are constexpr, so lookup
// only needs the key name.
struct ZRTimeline::SettingKeys {
    using T = ZRTimeline;
    using IntKey = ZRSettingKey<bool (*)(T&, int*), bool (*)(T&, intptr_t)>;
    using DoubleKey = ZRSettingKey<bool (*)(T&, double*), bool (*)(T&, double)>;
    using IndexedKey = ZRSettingKey<bool (*)(T&, int, double*), bool (*)(T&, int, double)>;
    using PairKey = ZRSettingKey<bool (*)(T&, int*, int*), bool (*)(T&, int, int)>;
    using TripleKey = ZRSettingKey<bool (*)(T&, int*, int*, int*), bool (*)(T&, int, int, int)>;
    using StringKey = ZRSettingKey<bool (*)(T&, char**), bool (*)(T&, const char*)>;
    /// A per-channel value of an audio track; panning lies in -1..1.
    struct TrackChannelKey {
        const char* name;
        // A pointer to the ZRTrackList array that the row reads and writes. The shared get and set
        // functions call it with the 1-based channel minus one.
        Levels ZRTrackList::*values;
        // When true, values set outside -1..1 are refused.
        bool panning;
    };

    // A master channel's value (1-based channel), read or written under the mix mutex.
    template <class Array>
    static bool getMaster(T& t, Array Audio::*values, int channel,
                          typename Array::value_type* out) {
        // Channels are 1-based. Channel 1 is element 0, and channel 0 or one past kChannels is
        // refused.
        if (!validChannel(channel)) return false;
        *out = t.m_audio.settings().read(
            [&](const Audio& a) { return (a.*values)[size_t(channel - 1)]; });
        return true;
    }
    template <class Array>
    static bool setMaster(T& t, Array Audio::*values, int channel,
                          typename Array::value_type value) {
        if (!validChannel(channel)) return false;
        t.m_audio.settings().change([&](Audio& a) { (a.*values)[size_t(channel - 1)] = value; });
        return true;
    }
    // A track channel's switch ("Mute Channel", "Invert Channel").
    static bool getTrackSwitch(T& t, Channels ZRTrackList::*values, int track, int channel,
                               int* out) {
        if (!validChannel(channel)) return false;
        // A track that settingsList does not give gives false, and nothing is written.
        ZRTrackList* list = t.m_tracks.settingsList(track);
        if (!list) return false;
        // The track list is itself the lock, so the switch is read or written under that track's
        // own lock.
        std::lock_guard trackLock(*list);
        *out = (list->*values)[size_t(channel - 1)];
        return true;
    }
    static bool setTrackSwitch(T& t, Channels ZRTrackList::*values, int track, int channel,
                               int value) {
        if (!validChannel(channel)) return false;
        ZRTrackList* list = t.m_tracks.settingsList(track);
        if (!list) return false;
        std::lock_guard trackLock(*list);
        (list->*values)[size_t(channel - 1)] = value != 0;
        return true;
    }
    // setValue and setAudio wrap change and always answer true. They are for setters that check no
    // range.
    template <class F> static bool setValue(T& t, F f) {
        t.m_settings.change(f);
        return true;
    }
    template <class F> static bool setAudio(T& t, F f) {
        t.m_audio.settings().change(f);
        return true;
    }

    static constexpr IntKey kInts[] = {
        {"Audio Resampling Quality",
         [](T& t, int* out) {
             *out = t.m_audio.settings().read([](const Audio& a) { return a.resamplingQuality; });
             return true;
         },
         [](T& t, intptr_t value) {
             // The intptr_t value is narrowed to int, and no range is checked.
             return setAudio(t, [value](Audio& a) { a.resamplingQuality = int(value); });
         }},
        {"Language",
         [](T& t, int* out) {
             *out = t.engineTables().language;
             return true;
         },
         [](T& t, intptr_t value) {
             // Written straight into the engine tables instead of through m_settings.
             t.engineTables().language = int(value);
             return true;
         }},
        {"Preview Mode", nullptr,
         [](T& t, intptr_t value) {
             // Write-only. Any value other than zero turns preview on.
             return setValue(t, [value](Values& v) { v.previewMode = value != 0; });
         }},
        {"Enable Background Rendering",
         [](T& t, int* out) {
             *out = t.backgroundRenderingEnabled();
             return true;
         },
         [](T& t, intptr_t value) {
             // Any value other than zero enables background rendering.
             t.setRendererEnabled(value != 0);
             return true;
         }},
        {"Pause Background Rendering",
         [](T& t, int* out) {
             *out = t.rendererPaused();
             return true;
         },
         [](T& t, intptr_t value) {
             t.pauseRenderer(value == 1);
             return true;
         }},
        {"Reset Background Rendering", nullptr,
         [](T& t, intptr_t) { return setValue(t, [](Values& v) { v.pauseCounter = 0; }); }},
        {"Force Background Rendering Video Format",
         [](T& t, int* out) {
             *out = t.m_settings.forcedRenderFormat;
             return true;
         },
         [](T& t, intptr_t value) {
             // Stored directly, with no check of the format number.
             t.m_settings.forcedRenderFormat = int(value);
             return true;
         }},
        // The folder's text passed as the number. No text lies in the first 64 KiB, which Linux
        // never maps, nor at a negative address (the kernel's half): such numbers are refused
        // rather than read.
        {"Temporary Directory", nullptr,
         [](T& t, intptr_t value) {
             if (value < 0x10000) return false;
             // The number is read as the address of a C string and passed on to
             // setTemporaryFolder.
             return t.setTemporaryFolder(reinterpret_cast<const char*>(value));
         }},
        {"Lock Text Renderer", nullptr,
         [](T& t, intptr_t value) {
             // Only exactly 1 locks. Any other value releases one hold.
             t.lockTextRenderer(value == 1);
             return true;
         }},
        {"Enhanced BRIVA Audio Handling",
         [](T& t, int* out) {
             *out = t.m_audio.settings().read([](const Audio& a) { return a.enhanced; });
             return true;
         },
         [](T& t, intptr_t value) {
             // Any value other than zero turns it on.
             return setAudio(t, [value](Audio& a) { a.enhanced = value != 0; });
         }},
        {"Auto insert editing",
         [](T& t, int* out) {
             *out = t.autoInsertEditing();
             return true;
         },
         [](T& t, intptr_t value) {
             return setValue(t, [value](Values& v) { v.autoInsertEditing = value != 0; });
         }},
    };

    // "Version" is read-only and always gives the same constant.
    static constexpr DoubleKey kDoubles[] = {
        {"Version",
         [](T&, double* out) {
             *out = 4.04;
             return true;
         },
         nullptr},
        {"Framerate",
         [](T&, double* out) {
             *out = ZRPos::defaultFrameRate();
             // Reads ZRPos's default rate, which setFrameRate keeps equal to the timeline's.
             return true;
         },
         [](T& t, double value) {
             // The negated test also refuses NaN, so NaN, zero, negative and infinite rates are
             // all refused.
             if (!(value > 0) || !std::isfinite(value)) return false;
             t.setFrameRate(value);
             return true;
         }},
    };

    // The index is a track number for "Track Audio Level" and a 1-based channel for the two master
    // keys.
    static constexpr IndexedKey kIndexed[] = {
        {"Track Audio Level",
         [](T& t, int track, double* out) {
             ZRTrackList* list = t.m_tracks.settingsList(track);
             if (!list) return false;
             std::lock_guard trackLock(*list);
             *out = list->level;
             return true;
         },
         [](T& t, int track, double value) {
             ZRTrackList* list = t.m_tracks.settingsList(track);
             if (!list) return false;
             std::lock_guard trackLock(*list);
             // The level is stored with no range check.
             list->level = value;
             return true;
         }},
        {"MasterChannel Audio Level",
         [](T& t, int channel, double* out) {
             return getMaster(t, &Audio::masterLevel, channel, out);
         },
         [](T& t, int channel, double value) {
             return setMaster(t, &Audio::masterLevel, channel, value);
         }},
        {"MasterChannel Audio Panning",
         [](T& t, int channel, double* out) {
             return getMaster(t, &Audio::masterPanning, channel, out);
         },
         [](T& t, int channel, double value) {
             return setMaster(t, &Audio::masterPanning, channel, value);
         }},
    };

    // These rows carry no functions. get/setTrackChannelDoubleSetting serve them directly through
    // the row's member pointer.
    static constexpr TrackChannelKey kTrackChannels[] = {
        {"Channel Audio Level", &ZRTrackList::channelLevel, false},
        {"Channel Audio Panning", &ZRTrackList::channelPanning, true},
    };

    static constexpr PairKey kPairs[] = {
        {"Video Dimensions",
         [](T& t, int* a, int* b) {
             t.videoDimensions(a, b);
             return true;
         },
         [](T& t, int a, int b) {
             // Each side must be between 0 and kMaxSide. Zero is allowed.
             if (a < 0 || b < 0 || a > ZRImage::kMaxSide || b > ZRImage::kMaxSide) return false;
             t.setVideoDimensions(a, b);
             return true;
         }},
        {"Video Aspect Ratio",
         [](T& t, int* a, int* b) {
             t.videoAspect(a, b);
             return true;
         },
         [](T& t, int a, int b) {
             constexpr int kSide = Values::kMaxAspectSide, kRatio = Values::kMaxAspectRatio;
             // Each side must be between 1 and kSide, and neither may be more than kRatio times
             // the other. So 16 by 9 passes when kSide is at least 16 and 9 * kRatio is at least
             // 16.
             if (a < 1 || b < 1 || a > kSide || b > kSide || a > kRatio * b || b > kRatio * a)
                 return false;
             t.setVideoAspect(a, b);
             return true;
         }},
        {"Mute Track",
         [](T& t, int* a, int* b) {
             // *a is the track, as input, and the mute state comes back through *b.
             ZRTrackList* list = t.m_tracks.settingsList(*a);
             if (!list) return false;
             std::lock_guard trackLock(*list);
             *b = list->mute;
             return true;
         },
         [](T& t, int a, int b) {
             ZRTrackList* list = t.m_tracks.settingsList(a);
             if (!list) return false;
             std::lock_guard trackLock(*list);
             list->mute = b != 0;
             return true;
         }},
        {"Mute MasterChannel",
         [](T& t, int* a, int* b) {
             bool muted = false;
             // The channel is read from *a, and the mute flag is turned into an int in *b.
             if (!getMaster(t, &Audio::masterMute, *a, &muted)) return false;
             *b = muted;
             return true;
         },
         [](T& t, int a, int b) { return setMaster(t, &Audio::masterMute, a, b != 0); }},
        {"Invert MasterChannel",
         [](T& t, int* a, int* b) {
             bool inverted = false;
             if (!getMaster(t, &Audio::masterInvert, *a, &inverted)) return false;
             *b = inverted;
             return true;
         },
         [](T& t, int a, int b) { return setMaster(t, &Audio::masterInvert, a, b != 0); }},
    };

    static constexpr TripleKey kTriples[] = {
        {"Audio Settings",
         [](T& t, int* a, int* b, int* c) {
             t.m_audio.settings().read([&](const Audio& audio) {
                 *a = audio.sampleRate;
                 *b = audio.bitsPerSample;
                 *c = audio.channels;
             });
             return true;
         },
         [](T& t, int a, int b, int c) {
             // The project's format is stored with no range check.
             return setAudio(t, [&](Audio& audio) {
                 audio.sampleRate = a;
                 audio.bitsPerSample = b;
                 audio.channels = c;
             });
         }},
        // Read: the format the mix runs in now. Set: a render's or a play's own format for its
        // run, which the project's "Audio Settings" (and so its file) never take on; 0, 0, 0
        // ends it, as clearing the timeline does.
        {"Output Audio Settings",
         [](T& t, int* a, int* b, int* c) {
             t.m_audio.settings().read([&](const Audio& audio) {
                 *a = audio.mixRate();
                 *b = audio.mixBits();
                 *c = audio.mixChannels();
             });
             return true;
         },
         [](T& t, int a, int b, int c) {
             // All three zero ends the override. Otherwise every part must be at least 1, so
             // 44100, 16, 0 is refused.
             const bool ends = a == 0 && b == 0 && c == 0;
             if (!ends && (a < 1 || b < 1 || c < 1)) return false;
             return setAudio(t, [&](Audio& audio) {
                 audio.outputRate = a;
                 audio.outputBits = b;
                 audio.outputChannels = c;
             });
         }},
        {"Background Color",
         [](T& t, int* a, int* b, int* c) {
             // The colour components are read here and stored by the set below with no range
             // check.
             t.backgroundColor(a, b, c);
             return true;
         },
         [](T& t, int a, int b, int c) {
             return setValue(t, [&](Values& v) {
                 v.backgroundColor[0] = a;
                 v.backgroundColor[1] = b;
                 v.backgroundColor[2] = c;
             });
         }},
        {"Mute Channel",
         [](T& t, int* a, int* b, int* c) {
             // *a is the track and *b the 1-based channel, both as input. The switch comes back
             // through c.
             return getTrackSwitch(t, &ZRTrackList::channelMute, *a, *b, c);
         },
         [](T& t, int a, int b, int c) {
             return setTrackSwitch(t, &ZRTrackList::channelMute, a, b, c);
         }},
        {"Invert Channel",
         [](T& t, int* a, int* b, int* c) {
             return getTrackSwitch(t, &ZRTrackList::channelInvert, *a, *b, c);
         },
         [](T& t, int a, int b, int c) {
             return setTrackSwitch(t, &ZRTrackList::channelInvert, a, b, c);
         }},
    };

    static constexpr StringKey kStrings[] = {
        {"FadeCharacteristics SetType", nullptr,
         [](T& t, const char* value) {
             // change returns the lambda's result, so an unknown curve name answers false and
             // leaves the curve unchanged. The names compare without regard to case.
             return t.m_settings.change([value](Values& v) {
                 if (qstricmp(value, "Linear") == 0)
                     v.fadeCurve.setLinear();
                 else if (qstricmp(value, "Sine") == 0)
                     v.fadeCurve.setSine();
                 else
                     return false;
                 return true;
             });
         }},
        // The whole name, in a buffer of its own (at least 256 bytes, which the host may write).
        {"Export Filename",
         [](T& t, char** out) {
             *out = t.m_export.fileName.data();
             return true;
         },
         [](T& t, const char* value) {
             // The text is copied into the timeline's own string.
             t.m_export.fileName = value;
             return true;
         }},
        // Read only: why the last export failed.
        {"Export Failure",
         [](T& t, char** out) {
             *out = t.m_export.failure.data();
             return true;
         },
         nullptr},
        // Read only: the names the last export's files were passed over for, one a line.
        {"Export Passed Over",
         [](T& t, char** out) {
             *out = t.m_export.passedOver.data();
             return true;
         },
         nullptr},
        // Read only: why the last project save failed.
        {"Save Failure",
         [](T& t, char** out) {
             *out = t.m_scripts.saveFailure().data();
             return true;
         },
         nullptr},
        {"Temporary Directory",
         [](T& t, char** out) {
             // The text is rebuilt into a member on each read, so the pointer it gives stays valid
             // until the next read of this key.
             t.m_settings.temporaryFolderText = t.m_tempFiles.folder().toLocal8Bit();
             *out = t.m_settings.temporaryFolderText.data();
             return true;
         },
         [](T& t, const char* value) { return t.setTemporaryFolder(value); }},
    };
};

// The two FadeCharacteristics keys are in no table. addFadePoint and getFadeFactor serve them.
bool ZRTimeline::knowsSetting(const char* key) const {
    using K = SettingKeys;
    return zrFindSetting(K::kInts, key) || zrFindSetting(K::kDoubles, key) ||
           zrFindSetting(K::kIndexed, key) || zrFindSetting(K::kTrackChannels, key) ||
           zrFindSetting(K::kPairs, key) || zrFindSetting(K::kTriples, key) ||
           zrFindSetting(K::kStrings, key) ||
           (key && (qstricmp(key, "FadeCharacteristics AddPoint") == 0 ||
                    qstricmp(key, "FadeCharacteristics GetFactor") == 0));
}

// A key that appears in several tables gets the form of the first table checked. "Temporary
// Directory" is in kInts and kStrings, so it counts as Int.
ZRTimeline::SettingForm ZRTimeline::settingForm(const char* key) const {
    using K = SettingKeys;
    if (zrFindSetting(K::kInts, key)) return SettingForm::Int;
    if (zrFindSetting(K::kDoubles, key)) return SettingForm::Double;
    if (zrFindSetting(K::kIndexed, key)) return SettingForm::Indexed;
    if (zrFindSetting(K::kTrackChannels, key)) return SettingForm::TrackChannel;
    if (zrFindSetting(K::kPairs, key)) return SettingForm::Pair;
    if (zrFindSetting(K::kTriples, key)) return SettingForm::Triple;
    if (zrFindSetting(K::kStrings, key)) return SettingForm::Text;
    // Keys found in no table but still known are the two fade keys.
    return knowsSetting(key) ? SettingForm::FadePoint : SettingForm::None;
}

bool ZRTimeline::getIntSetting(const char* key, int* out) {
    const auto* row = zrFindSetting(SettingKeys::kInts, key);
    // Refused if the output is null, the key has no row, or the row serves no get.
    return out && row && row->get && row->get(*this, out);
}

bool ZRTimeline::setIntSetting(const char* key, intptr_t value) {
    const auto* row = zrFindSetting(SettingKeys::kInts, key);
    return row && row->set && row->set(*this, value);
}

bool ZRTimeline::getDoubleSetting(const char* key, double* out) {
    const auto* row = zrFindSetting(SettingKeys::kDoubles, key);
    return out && row && row->get && row->get(*this, out);
}

bool ZRTimeline::setDoubleSetting(const char* key, double value) {
    const auto* row = zrFindSetting(SettingKeys::kDoubles, key);
    return row && row->set && row->set(*this, value);
}

bool ZRTimeline::getIndexedDoubleSetting(const char* key, int* index, double* out) {
    const auto* row = zrFindSetting(SettingKeys::kIndexed, key);
    return index && out && row && row->get(*this, *index, out);
}

bool ZRTimeline::setIndexedDoubleSetting(const char* key, int index, double value) {
    const auto* row = zrFindSetting(SettingKeys::kIndexed, key);
    return row && row->set(*this, index, value);
}

bool ZRTimeline::getTrackChannelDoubleSetting(const char* key, int* track, unsigned* channel,
                                              double* out) {
    // Every pointer is checked before the key is looked up.
    if (!track || !channel || !out) return false;
    const auto* row = zrFindSetting(SettingKeys::kTrackChannels, key);
    // validChannel takes a long long, so a large unsigned channel stays out of range instead of
    // wrapping. Channel 0 is refused.
    if (!row || !validChannel(*channel)) return false;
    ZRTrackList* list = m_tracks.settingsList(*track);
    if (!list) return false;
    std::lock_guard trackLock(*list);
    *out = (list->*row->values)[*channel - 1];
    return true;
}

bool ZRTimeline::setTrackChannelDoubleSetting(const char* key, int track, unsigned channel,
                                              double value) {
    const auto* row = zrFindSetting(SettingKeys::kTrackChannels, key);
    if (!row || !validChannel(channel)) return false;
    // Only panning has a range, and NaN fails the test. Levels are stored as given.
    if (row->panning && !(value >= -1.0 && value <= 1.0)) return false;
    ZRTrackList* list = m_tracks.settingsList(track);
    if (!list) return false;
    std::lock_guard trackLock(*list);
    (list->*row->values)[channel - 1] = value;
    return true;
}

bool ZRTimeline::getIntPairSetting(const char* key, int* a, int* b) {
    const auto* row = zrFindSetting(SettingKeys::kPairs, key);
    return a && b && row && row->get(*this, a, b);
}

bool ZRTimeline::setIntPairSetting(const char* key, int a, int b) {
    const auto* row = zrFindSetting(SettingKeys::kPairs, key);
    return row && row->set(*this, a, b);
}

bool ZRTimeline::getIntTripleSetting(const char* key, int* a, int* b, int* c) {
    const auto* row = zrFindSetting(SettingKeys::kTriples, key);
    return a && b && c && row && row->get(*this, a, b, c);
}

bool ZRTimeline::setIntTripleSetting(const char* key, int a, int b, int c) {
    const auto* row = zrFindSetting(SettingKeys::kTriples, key);
    return row && row->set(*this, a, b, c);
}

bool ZRTimeline::getStringSetting(const char* key, char** out) {
    const auto* row = zrFindSetting(SettingKeys::kStrings, key);
    return out && row && row->get && row->get(*this, out);
}

bool ZRTimeline::setStringSetting(const char* key, const char* value) {
    const auto* row = zrFindSetting(SettingKeys::kStrings, key);
    // A null value is refused before the row is called.
    return value && row && row->set && row->set(*this, value);
}

// The UTF-16 forms serve no key and always answer false.
bool ZRTimeline::getUnicodeStringSetting(const char*, const char16_t**) {
    return false;
}
bool ZRTimeline::setUnicodeStringSetting(const char*, const char16_t*) {
    return false;
}

bool ZRTimeline::addFadePoint(const char* key, double x, double y) {
    if (!key || qstricmp(key, "FadeCharacteristics AddPoint") != 0) return false;
    // The test is written in negated form, so NaN is refused as well.
    if (!(x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0)) return false;
    // Coordinates are stored in thousandths and truncated: 0.25, 0.5 becomes 250, 500, and 0.2999
    // becomes 299. The result is whatever addPoint answers.
    return m_settings.change(
        [x, y](Values& v) { return v.fadeCurve.addPoint(int(x * 1000), int(y * 1000)); });
}

bool ZRTimeline::getFadeFactor(const char* key, double* x, double* levelFrom, double* levelTo,
                               double* out) {
    if (!key || qstricmp(key, "FadeCharacteristics GetFactor") != 0 || !x || !levelFrom ||
        !levelTo || !out)
        return false;
    if (!(*x >= 0.0 && *x <= 1.0)) return false;
    // x is scaled to millionths over a range of 0..1000000, so x = 0.5 asks for 500000. The gain
    // comes back in thousandths and is scaled by 0.001.
    const int64_t gain = m_settings.read([&](const Values& v) {
        return v.fadeCurve.levelAt(int64_t(*x * 1000000), 0, 1000000, *levelFrom, *levelTo);
    });
    *out = double(gain) * 0.001;
    return true;
}

// "Pause Background Rendering" nests: 1 pauses once more, anything else undoes one pause.
void ZRTimeline::pauseRenderer(bool pause) {
    // change returns the new count, which the code below acts on.
    const int pauses = m_settings.change([pause](Values& v) {
        if (pause)
            ++v.pauseCounter;
        else if (v.pauseCounter > 0)
            --v.pauseCounter;
        return v.pauseCounter;
    });
    // With background rendering disabled, only the counter changes and the renderer is left alone.
    if (!backgroundRenderingEnabled()) return;
    // The renderer is held from the first pause and let go only when the count returns to 0.
    // Pause, pause, unpause leaves a count of 1, so rendering stays paused.
    if (pauses > 0 && !rendererPaused())
        suspendRenderer();
    else if (pauses == 0 && rendererPaused())
        resumeRenderer();
}

// Every position and object made here keeps its time in the new rate. Frames read the objects'
// positions: they change with the renderer held and no frame being composed. Stored frames are
// keyed by their position at the old rate: all of them are forgotten.
void ZRTimeline::setFrameRate(double rate) {
    suspendRenderer();
    {
        std::lock_guard renderLock(renderMutex());
        // The render mutex is taken before the tracks' mutex.
        std::lock_guard timelineLock(m_tracks.mutex());
        // The default rate changes first, so any position made from now on counts in the new rate.
        ZRPos::setDefaultFrameRate(rate);
        m_frameRate = rate;
        // Registered positions and the seven positions of each object are converted in place.
        m_registries.positions.forEach([rate](ZRPos* pos) { pos->changeFramerate(rate); });
        m_registries.objects.forEach([rate](IZRObject* object) {
            for (IZRPos* pos :
                 {object->startPos(), object->endPos(), object->duration(), object->markIn(),
                  object->markOut(), object->sourceLength(), object->currentPos()})
                pos->changeFramerate(rate);
        });
    }
    // Done after both locks are released but while the renderer is still held.
    forgetRenderedFrames();
    resumeRenderer();
}

// The three buffers are replaced while no `videoAt` runs on any thread: the background renderer
// is held after its frame in flight, a caller still holding the frame buffer is waited for, and
// the render mutex keeps every other composer out.
void ZRTimeline::setVideoDimensions(int width, int height) {
    suspendRenderer();
    {
        // The frame buffer's lock is taken before the render mutex.
        std::lock_guard frameLock(*m_compositor.buffer(0));
        std::lock_guard renderLock(renderMutex());
        // Titles keep their size relative to the frame; there is nothing to scale from before
        // the first width is known.
        rescaleTitles(videoWidth(), width);
        // The settings change before the compositor resizes, and both happen under the same locks.
        m_settings.change([width, height](Values& v) {
            v.videoWidth = width;
            v.videoHeight = height;
        });
        m_compositor.resize(width, height);
    }
    // Stored frames have the old size.
    forgetRenderedFrames();
    resumeRenderer();
}

// Clips are fitted into the frame by its shape: the frames stored for the old one are forgotten.
void ZRTimeline::setVideoAspect(int width, int height) {
    int oldWidth = 0, oldHeight = 0;
    videoAspect(&oldWidth, &oldHeight);
    // An aspect that has not changed returns early, so the renderer is not held and no frames are
    // forgotten.
    if (oldWidth == width && oldHeight == height) return;
    suspendRenderer();
    {
        std::lock_guard renderLock(renderMutex());
        m_settings.change([width, height](Values& v) {
            v.aspectWidth = width;
            v.aspectHeight = height;
        });
    }
    forgetRenderedFrames();
    resumeRenderer();
}

// The stored frames lie in the old folder: they are forgotten, with the renderer held, before the
// store moves.
bool ZRTimeline::setTemporaryFolder(const char* folder) {
    // Null or empty text is refused before the renderer is held.
    if (!folder || !*folder) return false;
    suspendRenderer();
    // The frames are cleared before the folder changes, while the old folder is still the store's.
    m_worker.clearFrames();
    m_tempFiles.setFolder(QString::fromLocal8Bit(folder));
    resumeRenderer();
    return true;
}

// The font's lock comes after the render mutex (ZRTimeline.h). A host holding only the font
// would take the render mutex inside it with its next title setting, while a composer holding
// the render mutex waits for the font: both are taken here, in their order.
void ZRTimeline::lockTextRenderer(bool lock) {
    ZRFont* font = zrProcessFont();
    // Without a process font, neither a lock nor an unlock does anything, and the hold count stays
    // the same.
    if (!font) return;
    if (lock) {
        // The render mutex is taken before the font, and an unlock releases them in reverse.
        renderMutex().lock();
        font->lock();
        // Each lock adds one hold, and each unlock releases one render-mutex and font pair.
        ++m_textRendererHolds;
        return;
    }
    if (m_textRendererHolds == 0) return; // an unlock without a lock unlocks nothing
    --m_textRendererHolds;
    font->unlock();
    renderMutex().unlock();
}

// Under the render mutex: titles' font data is what frames read.
void ZRTimeline::rescaleTitles(int oldWidth, int newWidth) {
    // A width of 0, such as before the first one is known, or a width that has not changed does
    // nothing. Going from 720 to 1440 doubles each title's sizeRatio.
    if (oldWidth <= 0 || newWidth <= 0 || oldWidth == newWidth) return;
    m_registries.objects.forEach([oldWidth, newWidth](IZRObject* item) {
        auto* object = static_cast<ZRObject*>(item);
        // Only objects on a track, with trackIndex(true) not negative, that also have font data
        // are rescaled.
        if (object->trackIndex(true) < 0 || !object->fontData()) return;
        object->fontData()->sizeRatio *= double(newWidth) / oldWidth;
        object->remeasureText();
    });
}
