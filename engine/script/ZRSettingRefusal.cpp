#include "engine/script/ZRSettingRefusal.h"

#include "engine/objects/ZRObject.h"
#include "engine/timeline/ZRTimeline.h"

#include <QtGlobal>

#include <charconv>
#include <cmath>
#include <string_view>

namespace zrproject {
namespace {

using Form = ZRTimeline::SettingForm;

bool is(const char* key, const char* name) {
    return key && qstricmp(key, name) == 0;
}

bool startsWith(const char* key, const char* prefix) {
    return key && qstrnicmp(key, prefix, qstrlen(prefix)) == 0;
}

template <class Real> std::string shortestText(Real value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
    std::string text(buffer, end.ptr);
    // "1e+06" reads in the language as an integer followed by a name: the writer's form has a
    // point before the exponent.
    const size_t e = text.find('e');
    if (e != std::string::npos && text.find('.') == std::string::npos) text.insert(e, ".0");
    return text;
}

// What numbers a timeline setting's values start with, to say which one does not exist.
enum class Numbered { Nothing, Track, MasterChannel, TrackAndChannel };

struct TimelineKey {
    const char* key;
    const char* takes;           ///< what a call of the key gives
    Numbered numbered;           ///< what its leading integers number
    const char* range = nullptr; ///< why values of the right kind are refused, where no number is
};

constexpr TimelineKey kTimelineKeys[] = {
    {"Framerate", "one number, the frames a second", Numbered::Nothing},
    {"Version", "one number", Numbered::Nothing,
     "it is the engine's own version: no script sets it"},
    {"Track Audio Level", "a track and a level", Numbered::Track},
    {"MasterChannel Audio Level", "a master channel and a level", Numbered::MasterChannel},
    {"MasterChannel Audio Panning", "a master channel and a panning", Numbered::MasterChannel},
    {"Channel Audio Level", "a track, a channel and a level", Numbered::TrackAndChannel},
    {"Channel Audio Panning", "a track, a channel and a panning", Numbered::TrackAndChannel},
    {"Video Dimensions", "a width and a height", Numbered::Nothing},
    {"Video Aspect Ratio", "the width and the height of the frame's shape", Numbered::Nothing},
    {"Mute Track", "a track and 0 or 1", Numbered::Track},
    {"Mute MasterChannel", "a master channel and 0 or 1", Numbered::MasterChannel},
    {"Invert MasterChannel", "a master channel and 0 or 1", Numbered::MasterChannel},
    {"Audio Settings", "a sample rate, the bits of a sample and the channels", Numbered::Nothing},
    {"Output Audio Settings", "a sample rate, the bits of a sample and the channels",
     Numbered::Nothing,
     "a play's or a render's sound has a sample rate, bits and channels of 1 or more (0, 0, 0 "
     "ends it)"},
    {"Background Color", "three colour values", Numbered::Nothing},
    {"Mute Channel", "a track, a channel and 0 or 1", Numbered::TrackAndChannel},
    {"Invert Channel", "a track, a channel and 0 or 1", Numbered::TrackAndChannel},
};

const TimelineKey* timelineKey(const char* key) {
    for (const TimelineKey& row : kTimelineKeys)
        if (is(key, row.key)) return &row;
    return nullptr;
}

// What a setting of `form` takes, where its key has no words of its own.
const char* formTakes(Form form) {
    switch (form) {
    case Form::Int:
        return "one whole number";
    case Form::Double:
        return "one number";
    case Form::Indexed:
        return "a whole number and a number";
    case Form::Pair:
        return "two whole numbers";
    case Form::Triple:
        return "three whole numbers";
    case Form::TrackChannel:
        return "a track, a channel and a number";
    case Form::Text:
        return "a text";
    case Form::FadePoint:
        return "two numbers from 0 to 1";
    case Form::None:
        break;
    }
    return "no values";
}

// Whether a call giving `given` reaches the setter of a setting of `form`: the integer forms
// fall back to the real setters (an integral real is written without a point).
bool reaches(Form form, GivenValues given) {
    switch (form) {
    case Form::Int:
        return given == GivenValues::Int;
    case Form::Double:
        return given == GivenValues::Int || given == GivenValues::Real;
    case Form::Indexed:
        return given == GivenValues::IntReal || given == GivenValues::IntInt;
    case Form::Pair:
        return given == GivenValues::IntInt;
    case Form::Triple:
        return given == GivenValues::IntTriple;
    default:
        return false;
    }
}

std::string tracksText() {
    return "tracks are 1 to " + std::to_string(ZRTimeline::kTrackCount);
}
std::string channelsText(const char* what) {
    return std::string(what) + " are 1 to " + std::to_string(ZRObject::kChannels);
}
bool isTrack(int32_t n) {
    return n >= 1 && n <= ZRTimeline::kTrackCount;
}
bool isChannel(int32_t n) {
    return n >= 1 && n <= ZRObject::kChannels;
}

// --- Objects ---------------------------------------------------------------------------------

enum class ObjectForm { None, Int, Real, Indexed, Pair, Triple };

// The kind of values the object answers `key` with; a channel key is asked for channel 1.
ObjectForm objectForm(ZRObject& object, const char* key) {
    int a = 1, b = 0, c = 0;
    double real = 0.0;
    if (object.getIntSetting(key, &a)) return ObjectForm::Int;
    if (object.getDoubleSetting(key, &real)) return ObjectForm::Real;
    a = 1;
    if (object.getIndexedDoubleSetting(key, &a, &real)) return ObjectForm::Indexed;
    a = 1;
    if (object.getIntPairSetting(key, &a, &b)) return ObjectForm::Pair;
    if (object.getIntTripleSetting(key, &a, &b, &c)) return ObjectForm::Triple;
    return ObjectForm::None;
}

bool reaches(ObjectForm form, GivenValues given) {
    switch (form) {
    case ObjectForm::Int:
        return given == GivenValues::Int;
    case ObjectForm::Real:
        return given == GivenValues::Real || given == GivenValues::Int;
    case ObjectForm::Indexed:
        return given == GivenValues::IntReal;
    case ObjectForm::Pair:
        return given == GivenValues::IntInt;
    case ObjectForm::Triple:
        return given == GivenValues::IntTriple;
    case ObjectForm::None:
        break;
    }
    return false;
}

const char* objectFormTakes(ObjectForm form) {
    switch (form) {
    case ObjectForm::Int:
        return "one whole number";
    case ObjectForm::Real:
        return "one number";
    case ObjectForm::Indexed:
        return "a channel and a number";
    case ObjectForm::Pair:
        return "two whole numbers";
    case ObjectForm::Triple:
        return "three whole numbers";
    case ObjectForm::None:
        break;
    }
    return "nothing";
}

struct ObjectRange {
    const char* key;
    const char* why;
};

constexpr ObjectRange kObjectRanges[] = {
    {"Overlay Match", "it is 0 to 100"},
    {"Overlay Opacity", "it is 0 to 100"},
    {"Overlay Smooth", "it is 0 or more"},
    {"Overlay Fade Time", "it is 0 or more milliseconds"},
    {"Overlay Color", "a colour's red, green and blue are 0 to 255"},
    {"Text Background Color", "a colour's red, green and blue are 0 to 255"},
    {"Text Alignment", "it is 0 (left), 1 (centred) or 2 (right)"},
    {"Text Size Ratio", "it is a number above 0"},
    {"Text Safe Frame Size", "it is 0 to 0.5, the part of the frame kept clear at each edge"},
    {"Text Width", "it is the text's own measure: no file sets it"},
    {"Text Height", "it is the text's own measure: no file sets it"},
    {"Video Dimensions", "an object's frame is its media's: no file sets it"},
    {"Audio Settings", "an object's sound is its media's: no file sets it"},
};

} // namespace

std::string givenText(double value) {
    return shortestText(value);
}

std::string givenText(float value) {
    return shortestText(value);
}

std::string timelineRefusal(ZRTimeline& timeline, const char* key, GivenValues given, int32_t first,
                            int32_t second) {
    const Form form = timeline.settingForm(key);
    const TimelineKey* row = timelineKey(key);
    const char* takes = row ? row->takes : formTakes(form);
    if (!reaches(form, given)) {
        const bool reachable = form == Form::Int || form == Form::Double || form == Form::Indexed ||
                               form == Form::Pair || form == Form::Triple;
        return std::string("it takes ") + takes +
               (reachable ? "" : ", which no zrSetSetting call gives");
    }
    switch (row ? row->numbered : Numbered::Nothing) {
    case Numbered::Track:
        if (!isTrack(first)) return tracksText();
        break;
    case Numbered::MasterChannel:
        if (!isChannel(first)) return channelsText("master channels");
        break;
    case Numbered::TrackAndChannel:
        if (!isTrack(first)) return tracksText();
        if (!isChannel(second)) return channelsText("channels");
        break;
    case Numbered::Nothing:
        break;
    }
    if (row && row->range) return row->range;
    return std::string("it takes ") + takes;
}

std::optional<std::string> objectRefusal(ZRObject& object, const char* key, GivenValues given,
                                         int32_t first) {
    const ObjectForm form = objectForm(object, key);
    if (form == ObjectForm::None) return std::nullopt;
    if (!reaches(form, given)) return std::string("it takes ") + objectFormTakes(form);
    const bool channelKey = is(key, "Channel Audio Level") || is(key, "Channel Audio Panning") ||
                            is(key, "Mute Channel") || is(key, "Invert Channel");
    if (channelKey && !isChannel(first)) return channelsText("channels");
    for (const ObjectRange& range : kObjectRanges)
        if (is(key, range.key)) return std::string(range.why);
    if (startsWith(key, "Transition "))
        return std::string("the transition's module does not take "
                           "them");
    if (channelKey) return std::string("a channel's value is a number");
    return std::string("the object does not take them");
}

std::optional<std::string> textsAsWrittenFault(GivenValues given, int32_t value) {
    if (given == GivenValues::Int && (value == 0 || value == 1)) return std::nullopt;
    return std::string("it takes one value, 0 (names and options read with the \"xNx\" markers) "
                       "or 1 (as written)");
}

} // namespace zrproject
