// The engine's host functions: what scripts and project files call to build a timeline.
#include "engine/script/ZRHostFunctions.h"

#include "engine/api/IZRCallbacks.h"
#include "engine/api/ZREffect.h"
#include "engine/objects/ZRObject.h"
#include "engine/script/ZRFileRequest.h"
#include "engine/script/ZRProjectFormat.h"
#include "engine/script/ZRProjectText.h"
#include "engine/script/ZRScriptFrontEnd.h"
#include "engine/script/ZRSettingRefusal.h"
#include "engine/timeline/ZRTimeline.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptMemory.h"
#include "script/ScriptNatives.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace {

using Args = void* const*;

ZRTimeline* timeline() {
    return zrscript::engine();
}

int32_t intArg(Args args, int i) {
    return scriptSlot<int32_t>(args[i]);
}
const char* textArg(Args args, int i) {
    return scriptSlot<const char*>(args[i]);
}
int done(ScriptCall* call, int32_t result = 1) {
    scriptSetSlot(call->result, result);
    return 1;
}

void debugLine(ZRTimeline* t, const char* function, const char* what, int32_t handle) {
    char line[160];
    std::snprintf(line, sizeof line, "%s: %s handle %d\n", function, what, int(handle));
    t->host().debug(line);
}

// The object a handle names; null (after one debug line for a handle that is not 0) when it
// names no object of the timeline.
IZRObject* objectArg(ZRTimeline* t, Args args, int i, const char* function) {
    const int32_t handle = intArg(args, i);
    if (!t || handle == 0) return nullptr;
    IZRObject* object = t->handles().object(handle);
    if (!object) debugLine(t, function, "unknown object", handle);
    return object;
}
ZREffect* effectArg(ZRTimeline* t, Args args, int i, const char* function) {
    const int32_t handle = intArg(args, i);
    if (!t || handle == 0) return nullptr;
    ZREffect* effect = t->handles().effect(handle);
    if (!effect) debugLine(t, function, "unknown effect", handle);
    return effect;
}

// A position text HH:MM:SS.FF at the engine-wide frame rate; separators are not read.
ZRPos positionArg(Args args, int i) {
    ZRPos position;
    position.fromFixedText(textArg(args, i));
    return position;
}

// The farthest position a project's text can name.
ZRPos farthestPosition() {
    ZRPos position;
    position.fromFixedText("99:59:59.29");
    return position;
}

int stringResult(ScriptCall* call, std::string_view text) {
    scriptSetSlot(call->result, scriptNewString(text));
    return 1;
}

void output(const char* text) {
    if (ZRTimeline* t = timeline()) t->host().scriptOutput(text);
}

// A name or an option as the run reads its texts (ZRProjectText.h).
std::string projectText(const char* given) {
    const std::string_view text = given ? given : "";
    return zrscript::textsAsWritten() ? std::string(text) : zrproject::decodeText(text);
}

// The object whose options the old rule would have spoilt and that was made from its options as
// written: its name is taken as written too. Ids are never reused while a timeline lives.
struct TakenAsWritten {
    const ZRTimeline* timeline = nullptr;
    int32_t handle = 0;
};
thread_local TakenAsWritten tTakenAsWritten;

std::string numbersText(std::initializer_list<int32_t> values) {
    std::string text;
    for (int32_t value : values)
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    return text;
}

// A setting whose value is refused ends the run where it stands: a project that went on without
// it would open as another project than the file holds, and be saved so.
void refuseSetting(ZRScriptHost* host, const char* name, const std::string& values,
                   const std::string& why = {}) {
    scriptEndRun(host, "the setting \"" + std::string(name ? name : "") + "\" does not take " +
                           values + (why.empty() ? "" : ": " + why));
}

bool isKey(const char* name, const char* key) {
    return name && qstricmp(name, key) == 0;
}

using Given = zrproject::GivenValues;

// A value the timeline refused for a setting it has, with what the setting takes.
void refuseTimelineSetting(ZRScriptHost* host, ZRTimeline& t, const char* name,
                           const std::string& values, Given given, int32_t first = 0,
                           int32_t second = 0) {
    refuseSetting(host, name, values, zrproject::timelineRefusal(t, name, given, first, second));
}

// The switch of the run's text forms takes 0 or 1 alone; true when `name` is it and `given`
// is anything else.
bool refusedTextsAsWritten(ZRScriptHost* host, const char* name, Given given, int32_t value,
                           const std::string& values) {
    if (!isKey(name, zrproject::kTextsAsWritten)) return false;
    const std::optional<std::string> fault = zrproject::textsAsWrittenFault(given, value);
    if (fault) refuseSetting(host, name, values, *fault);
    return fault.has_value();
}

// A setting the run cannot set, whatever its value (`zrproject::settingFault`), ends it as a
// value out of range does; true when `name` is one. A key the timeline does not know passes, as
// before (a later program's setting): setting it changes nothing.
bool refusedForAnyValue(ZRScriptHost* host, ZRTimeline& t, const char* name,
                        const std::string& values) {
    if (!t.knowsSetting(name)) return false;
    const std::optional<std::string> fault = zrproject::settingFault(
        name, zrscript::runningProjectFile() ? zrproject::SettingSetter::ProjectFile
                                             : zrproject::SettingSetter::Script);
    if (fault) refuseSetting(host, name, values, *fault);
    return fault.has_value();
}

// A level past what a track's knob sets ends the run: the mixer takes 1 + the level as the
// track's gain, and a file's 1000000 played a full-scale square. True when `name` is "Track
// Audio Level" and `level` is such a level.
bool refusedLevel(ZRScriptHost* host, const char* name, double level, const std::string& values) {
    if (!isKey(name, "Track Audio Level")) return false;
    const std::optional<std::string> fault = zrproject::trackLevelFault(level);
    if (fault) refuseSetting(host, name, values, *fault);
    return fault.has_value();
}

// The project file in progress states its frame, its rate or its sound with `name`, set.
void noteFormat(const char* name) {
    if (isKey(name, "Video Dimensions"))
        zrscript::noteFormatLine(zrscript::FormatLine::Frame);
    else if (isKey(name, "Framerate"))
        zrscript::noteFormatLine(zrscript::FormatLine::Rate);
    else if (isKey(name, "Audio Settings"))
        zrscript::noteFormatLine(zrscript::FormatLine::Sound);
}

// A frame rate no profile makes ends the run (the renders write only those); true when `name`
// is "Framerate" and `rate` is such a rate.
bool refusedFrameRate(ZRScriptHost* host, const char* name, double rate,
                      const std::string& values) {
    if (!isKey(name, "Framerate")) return false;
    const std::optional<std::string> fault = zrproject::frameRateFault(rate);
    if (fault) refuseSetting(host, name, values, *fault);
    return fault.has_value();
}

// --- General utilities -------------------------------------------------------

// The two pixel copies reach script memory only through checked pointers: a count that does
// not fit the memory either pointer designates copies nothing.
int fxCopyPixel(ZRScriptHost*, ScriptCall* call, Args args, int) {
    const int64_t bytes = int64_t(intArg(args, 2)) * 4;
    if (bytes > 0 && bytes <= UINT32_MAX) {
        void* source = scriptNativeBytes(scriptSlot<uint64_t>(args[0]), uint32_t(bytes));
        void* dest = scriptNativeBytes(scriptSlot<uint64_t>(args[1]), uint32_t(bytes));
        if (source && dest) std::memmove(dest, source, size_t(bytes));
    }
    return done(call);
}

int fxCopyPixelBlock(ZRScriptHost*, ScriptCall* call, Args args, int) {
    const int32_t width = intArg(args, 2), height = intArg(args, 3);
    const int64_t bytes = int64_t(width) * height * 4;
    if (width > 0 && height > 0 && bytes <= UINT32_MAX) {
        void* source = scriptNativeBytes(scriptSlot<uint64_t>(args[0]), uint32_t(bytes));
        void* dest = scriptNativeBytes(scriptSlot<uint64_t>(args[1]), uint32_t(bytes));
        if (source && dest) std::memmove(dest, source, size_t(bytes));
    }
    return done(call);
}

int zrScriptInit(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    const uint64_t pointer = scriptSlot<uint64_t>(args[0]);
    ZRTimeline* t = timeline();
    if (pointer == 0 || !t) return done(call);
    static ZRScriptInfo info;
    auto text = [&](const char* member) {
        void* at = scriptPointerMember(host, pointer, "ZRScriptInfo", member);
        return at ? scriptSlot<const char*>(at) : nullptr;
    };
    info.name = text("name");
    info.type = text("type");
    info.description = text("description");
    info.author = text("author");
    void* version = scriptPointerMember(host, pointer, "ZRScriptInfo", "version");
    info.version = version ? scriptSlot<float>(version) : 0.0f;
    t->host().scriptInfo(&info);
    return done(call);
}

int zrSuggestImportModule(ZRScriptHost*, ScriptCall* call, Args args, int) {
    ZRTimeline* t = timeline();
    const char* kind = t ? t->suggestImportModule(textArg(args, 0)) : nullptr;
    return stringResult(call, kind ? kind : "");
}

// The engine has no dialogs of its own: the program installs the requester that shows one.
int zrFileRequester(ZRScriptHost*, ScriptCall* call, Args, int) {
    return stringResult(call, zrscript::requestFile());
}

int putsString(ZRScriptHost*, ScriptCall* call, Args args, int) {
    const char* text = textArg(args, 0);
    output(text ? text : "");
    return done(call);
}
int putsInteger(ZRScriptHost*, ScriptCall* call, Args args, int) {
    char text[80];
    std::snprintf(text, sizeof text, "%i", int(intArg(args, 0)));
    output(text);
    return done(call);
}
int putsFloat(ZRScriptHost*, ScriptCall* call, Args args, int) {
    char text[80];
    std::snprintf(text, sizeof text, "%f", double(scriptSlot<float>(args[0])));
    output(text);
    return done(call);
}

// --- Timeline ----------------------------------------------------------------

int zrClearTimeline(ZRScriptHost*, ScriptCall* call, Args, int) {
    if (ZRTimeline* t = timeline()) t->clear();
    return done(call);
}

int zrObjectFactory(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    ZRTimeline* t = timeline();
    if (!t) return done(call, 0);
    const char* kind = textArg(args, 0);
    const char* subclass = textArg(args, 1);
    const char* module = textArg(args, 2);
    const char* given = textArg(args, 3);
    // The options of a host's overlay object are a function of the host, which no script can
    // give: such an object is skipped, not replaced.
    if (kind && subclass && qstricmp(kind, "Import") == 0 &&
        qstricmp(subclass, "External Video Object") == 0)
        return done(call, 0);
    // Text is UTF-8 throughout the engine, so the options of every kind pass on as read.
    const std::string options = projectText(given);
    IZRObject* object = t->createObject(kind, subclass, module, options.c_str());
    tTakenAsWritten = {};
    if (!object && given && options != given) {
        // A file of the old form wrote a name as it was and reads "xTx" in it as a tab: the
        // name as written may be the file's.
        object = t->createObject(kind, subclass, module, given);
        if (object) tTakenAsWritten = {t, t->handles().handleOf(object)};
    }
    if (!object) {
        object = t->createObject("Solid Color", "RGB(0,0,0)", nullptr, nullptr);
        if (!object) return done(call, 0);
        // The original's length is unknown: any cut the project gives it must fit.
        const ZRPos farthest = farthestPosition();
        object->sourceLength()->assign(&farthest);
        // The stand-in keeps what the project asked for, so that saving it loses no clip.
        auto original = std::make_unique<ZRObject::Original>();
        original->kind = kind ? kind : "";
        original->subclass = subclass ? subclass : "";
        original->module = module ? module : "";
        original->options = options;
        static_cast<ZRObject*>(object)->setOriginal(std::move(original));
        object->setName(given);
        // A transition is told by its module's name (its options say nothing), so that the host
        // can say which one is missing.
        if (kind && qstricmp(kind, "Transition") == 0)
            t->host().event(kEventTransitionMissing, module ? module : "");
        else
            t->host().event(kEventObjectMissing, given);
    }
    const int32_t handle = t->handles().handleOf(object);
    zrscript::noteMadeObject(handle, scriptCallLine(host));
    return done(call, handle);
}

int zrInsertObject(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    ZRTimeline* t = timeline();
    IZRObject* object = objectArg(t, args, 0, "zrInsertObject");
    if (!object) return done(call);
    const int32_t track = intArg(args, 1);
    if (!ZRTrackTable::isValid(track)) {
        // Placed nowhere, the object would be left out of the project without a word, and a
        // save would drop it from the file.
        scriptEndRun(host, "there is no track " + std::to_string(track) + " (tracks are 1 to " +
                               std::to_string(ZRTimeline::kTrackCount) + ")");
        return done(call);
    }
    ZRPos start = positionArg(args, 2);
    // What the load tells of the object names its start as the file wrote it.
    const char* written = textArg(args, 2);
    if (written && start.toText() != std::string_view(written))
        static_cast<ZRObject*>(object)->setStartAsWritten(written);
    t->insertObject(track, &start, object);
    t->host().objectInserted(track);
    return done(call);
}

int zrObjectAt(ZRScriptHost*, ScriptCall* call, Args args, int) {
    ZRTimeline* t = timeline();
    if (!t) return done(call, 0);
    ZRPos at = positionArg(args, 1);
    IZRObject* object = t->objectAt(intArg(args, 0), &at, intArg(args, 2) != 0);
    return done(call, t->handles().handleOf(object));
}

// An integral value of a real-valued key ("Framerate", "Track Audio Level") is written without
// a point and arrives at the integer forms: they fall back to the real setters.
// Keys the timeline does not know pass without a word, as before (a later program's setting).
int setSetting(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    if (ZRTimeline* t = timeline()) {
        const char* name = textArg(args, 0);
        const int32_t value = intArg(args, 1);
        const std::string values = numbersText({value});
        if (refusedTextsAsWritten(host, name, Given::Int, value, values)) return done(call);
        if (isKey(name, zrproject::kTextsAsWritten)) {
            zrscript::setTextsAsWritten(value != 0);
            return done(call);
        }
        if (refusedForAnyValue(host, *t, name, values) ||
            refusedFrameRate(host, name, value, values))
            return done(call);
        if (t->setIntSetting(name, value) || t->setDoubleSetting(name, value))
            noteFormat(name);
        else if (t->knowsSetting(name))
            refuseTimelineSetting(host, *t, name, values, Given::Int, value);
    }
    return done(call);
}
int setSettingDouble(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    if (ZRTimeline* t = timeline()) {
        const char* name = textArg(args, 0);
        const double value = scriptSlot<double>(args[1]);
        const std::string values = zrproject::givenText(value);
        if (refusedTextsAsWritten(host, name, Given::Real, 0, values) ||
            refusedForAnyValue(host, *t, name, values) ||
            refusedFrameRate(host, name, value, values))
            return done(call);
        if (t->setDoubleSetting(name, value))
            noteFormat(name);
        else if (t->knowsSetting(name))
            refuseTimelineSetting(host, *t, name, values, Given::Real);
    }
    return done(call);
}
int setSettingPair(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    if (ZRTimeline* t = timeline()) {
        const char* name = textArg(args, 0);
        const int32_t a = intArg(args, 1), b = intArg(args, 2);
        const std::string values = numbersText({a, b});
        if (refusedTextsAsWritten(host, name, Given::IntInt, a, values) ||
            refusedForAnyValue(host, *t, name, values) || refusedLevel(host, name, b, values))
            return done(call);
        // A frame no player or render can show is no project's: one without pixels (which the
        // timeline's own setter takes for a timeline without a frame), or one of more pixels
        // than the preview plays (the setter takes up to what an image can be). 0, 0 is how a
        // timeline without a frame is written: it reads back so, but takes no timeline's frame
        // away.
        const bool noFrameStays = a == 0 && b == 0 && t->videoWidth() == 0 && t->videoHeight() == 0;
        std::optional<std::string> fault;
        if (isKey(name, "Video Dimensions") && !noFrameStays)
            fault = zrproject::videoDimensionsFault(a, b);
        else if (isKey(name, "Video Aspect Ratio"))
            fault = zrproject::videoAspectFault(a, b);
        if (fault) {
            refuseSetting(host, name, values, *fault);
            return done(call);
        }
        if (t->setIntPairSetting(name, a, b) || t->setIndexedDoubleSetting(name, a, b))
            noteFormat(name);
        else if (t->knowsSetting(name))
            refuseTimelineSetting(host, *t, name, values, Given::IntInt, a, b);
    }
    return done(call);
}
// `written` is the value as the script gave it, in its own type.
void setIndexed(ZRScriptHost* host, Args args, double value, const std::string& written) {
    if (ZRTimeline* t = timeline()) {
        const char* name = textArg(args, 0);
        const int32_t index = intArg(args, 1);
        const std::string values = std::to_string(index) + ", " + written;
        if (refusedTextsAsWritten(host, name, Given::IntReal, index, values) ||
            refusedForAnyValue(host, *t, name, values) || refusedLevel(host, name, value, values))
            return;
        if (!t->setIndexedDoubleSetting(name, index, value) && t->knowsSetting(name))
            refuseTimelineSetting(host, *t, name, values, Given::IntReal, index);
    }
}
int setSettingIndexedFloat(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    const float value = scriptSlot<float>(args[2]);
    setIndexed(host, args, double(value), zrproject::givenText(value));
    return done(call);
}
int setSettingIndexedDouble(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    const double value = scriptSlot<double>(args[2]);
    setIndexed(host, args, value, zrproject::givenText(value));
    return done(call);
}
int setSettingTriple(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    if (ZRTimeline* t = timeline()) {
        const char* name = textArg(args, 0);
        const int32_t a = intArg(args, 1), b = intArg(args, 2), c = intArg(args, 3);
        const std::string values = numbersText({a, b, c});
        if (refusedTextsAsWritten(host, name, Given::IntTriple, a, values) ||
            refusedForAnyValue(host, *t, name, values))
            return done(call);
        // Nor a sound that the player cannot play or a render cannot write.
        if (isKey(name, "Audio Settings"))
            if (const std::optional<std::string> fault = zrproject::audioSettingsFault(a, b, c)) {
                refuseSetting(host, name, values, *fault);
                return done(call);
            }
        if (t->setIntTripleSetting(name, a, b, c))
            noteFormat(name);
        else if (t->knowsSetting(name))
            refuseTimelineSetting(host, *t, name, values, Given::IntTriple, a, b);
    }
    return done(call);
}

// --- Objects -----------------------------------------------------------------

int zrSetObjectName(ZRScriptHost*, ScriptCall* call, Args args, int) {
    ZRTimeline* t = timeline();
    if (IZRObject* object = objectArg(t, args, 0, "zrSetObjectName")) {
        const char* name = textArg(args, 1);
        const bool asWritten = tTakenAsWritten.timeline == t &&
                               tTakenAsWritten.handle == t->handles().handleOf(object);
        object->setName(asWritten ? (name ? name : "") : projectText(name).c_str());
    }
    return done(call);
}

int zrObjectAppConfigString(ZRScriptHost*, ScriptCall* call, Args args, int) {
    ZRTimeline* t = timeline();
    if (IZRObject* object = objectArg(t, args, 0, "zrObjectAppConfigString")) {
        const char* text = textArg(args, 1);
        t->host().setAppConfigString(object, text ? text : "");
    }
    return done(call);
}

int zrSetObjectMarkIn(ZRScriptHost*, ScriptCall* call, Args args, int) {
    ZRTimeline* t = timeline();
    if (IZRObject* object = objectArg(t, args, 0, "zrSetObjectMarkIn")) {
        ZRPos at = positionArg(args, 1);
        // A stand-in's own out point is no bound for its original's in point, which the file
        // gives first: the out point moves on, the stand-in's length behind the in point, until
        // the file's own out point takes its place.
        if (static_cast<ZRObject*>(object)->original() && at > object->markOut()) {
            ZRPos out = at;
            out.add(object->duration());
            if (out > object->sourceLength()) out.assign(object->sourceLength());
            t->setObjectMarkOut(object, &out);
        }
        t->setObjectMarkIn(object, &at);
    }
    return done(call);
}
int zrSetObjectMarkOut(ZRScriptHost*, ScriptCall* call, Args args, int) {
    ZRTimeline* t = timeline();
    if (IZRObject* object = objectArg(t, args, 0, "zrSetObjectMarkOut")) {
        ZRPos at = positionArg(args, 1);
        t->setObjectMarkOut(object, &at);
    }
    return done(call);
}

ZRObject* settingObject(Args args) {
    return static_cast<ZRObject*>(objectArg(timeline(), args, 0, "zrSetObjectSetting"));
}
// A value an object refuses for a key it has (its getter of any kind answers the key), or
// values of another kind than the key takes, end the run as a timeline setting's do, saying
// what the key takes. A key the object does not have (another kind's, or one its stand-in
// lacks) passes, as before.
void refuseObjectSetting(ZRScriptHost* host, ZRObject& object, const char* name,
                         const std::string& values, Given given, int32_t first = 0) {
    if (const auto why = zrproject::objectRefusal(object, name, given, first))
        refuseSetting(host, name, values, *why);
}
int objectSetting(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    if (ZRObject* object = settingObject(args)) {
        const char* name = textArg(args, 1);
        const int32_t value = intArg(args, 2);
        // An integral value of a real-valued key is written without a point.
        if (!object->setIntSetting(name, value) && !object->setDoubleSetting(name, value))
            refuseObjectSetting(host, *object, name, numbersText({value}), Given::Int);
    }
    return done(call);
}
int objectSettingPair(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    if (ZRObject* object = settingObject(args)) {
        const char* name = textArg(args, 1);
        const int32_t a = intArg(args, 2), b = intArg(args, 3);
        if (!object->setIntPairSetting(name, a, b))
            refuseObjectSetting(host, *object, name, numbersText({a, b}), Given::IntInt, a);
    }
    return done(call);
}
int objectSettingTriple(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    if (ZRObject* object = settingObject(args)) {
        const char* name = textArg(args, 1);
        const int32_t a = intArg(args, 2), b = intArg(args, 3), c = intArg(args, 4);
        if (!object->setIntTripleSetting(name, a, b, c))
            refuseObjectSetting(host, *object, name, numbersText({a, b, c}), Given::IntTriple, a);
    }
    return done(call);
}
void objectDouble(ZRScriptHost* host, Args args, double value, const std::string& written) {
    if (ZRObject* object = settingObject(args)) {
        const char* name = textArg(args, 1);
        if (!object->setDoubleSetting(name, value))
            refuseObjectSetting(host, *object, name, written, Given::Real);
    }
}
int objectSettingDouble(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    const double value = scriptSlot<double>(args[2]);
    objectDouble(host, args, value, zrproject::givenText(value));
    return done(call);
}
int objectSettingFloat(ZRScriptHost* host, ScriptCall* call, Args args, int) {
    const float value = scriptSlot<float>(args[2]);
    objectDouble(host, args, double(value), zrproject::givenText(value));
    return done(call);
}

// --- Effects -----------------------------------------------------------------

// A video effect whose module is missing is kept as a stand-in that draws nothing, so that
// saving the project loses it no more than a missing clip.
int zrEffectFactory(ZRScriptHost*, ScriptCall* call, Args args, int) {
    ZRTimeline* t = timeline();
    if (!t) return done(call, 0);
    const char* module = textArg(args, 2);
    bool standIn = false;
    ZREffect* effect =
        t->createEffectOrStandIn(textArg(args, 0), textArg(args, 1), module, &standIn);
    if (standIn) t->host().event(kEventEffectMissing, module ? module : "");
    return done(call, t->handles().handleOf(effect));
}

int zrAddEffect(ZRScriptHost*, ScriptCall* call, Args args, int) {
    ZRTimeline* t = timeline();
    IZRObject* object = objectArg(t, args, 0, "zrAddEffect");
    ZREffect* effect = object ? effectArg(t, args, 1, "zrAddEffect") : nullptr;
    if (object && effect) object->addEffect(effect);
    return done(call);
}

int zrSetEffectMarkIn(ZRScriptHost*, ScriptCall* call, Args args, int) {
    if (ZREffect* effect = effectArg(timeline(), args, 0, "zrSetEffectMarkIn")) {
        const ZRPos at = positionArg(args, 1);
        effect->setMarkIn(&at);
    }
    return done(call);
}
int zrSetEffectMarkOut(ZRScriptHost*, ScriptCall* call, Args args, int) {
    if (ZREffect* effect = effectArg(timeline(), args, 0, "zrSetEffectMarkOut")) {
        const ZRPos at = positionArg(args, 1);
        effect->setMarkOut(&at);
    }
    return done(call);
}

constexpr ZRHostFunction kHostFunctions[] = {
    {"#global int fxCopyPixel( char *source, char *dest, integer pixel ) = 0x%X;", "fxCopyPixel",
     "integer(char*,char*,integer)", fxCopyPixel},
    {"#global int fxCopyPixelBlock( char *source, char *dest, integer width, integer height ) = "
     "0x%X;",
     "fxCopyPixelBlock", "integer(char*,char*,integer,integer)", fxCopyPixelBlock},
    {"#global typedef struct { string name; string type; string description; string author; "
     "float version; } ZRScriptInfo;",
     nullptr, nullptr, nullptr},
    {"#global int zrScriptInit( ZRScriptInfo *info ) = 0x%X;", "zrScriptInit",
     "integer(ZRScriptInfo*)", zrScriptInit},
    {"#global string zrSuggestImportModule( string fileName ) = 0x%X;", "zrSuggestImportModule",
     "string(string)", zrSuggestImportModule},
    {"#global string zrFileRequester( string text ) = 0x%X;", "zrFileRequester", "string(string)",
     zrFileRequester},
    {"#global integer puts( string s ) = 0x%X;", "puts", "integer(string)", putsString},
    {"#global integer puts( integer i ) = 0x%X;", "puts", "integer(integer)", putsInteger},
    {"#global integer puts( float i ) = 0x%X;", "puts", "integer(float)", putsFloat},
    {"#global integer zrClearTimeline( ) = 0x%X;", "zrClearTimeline", "integer()", zrClearTimeline},
    {"#global integer zrObjectFactory( string oClass, string oSubClass, string oModule, string "
     "oOptions ) = 0x%X;",
     "zrObjectFactory", "integer(string,string,string,string)", zrObjectFactory},
    {"#global integer zrInsertObject( integer object, integer track, string position ) = 0x%X;",
     "zrInsertObject", "integer(integer,integer,string)", zrInsertObject},
    {"#global integer zrObjectAt( integer track, string position, integer video ) = 0x%X;",
     "zrObjectAt", "integer(integer,string,integer)", zrObjectAt},
    {"#global integer zrSetSetting( string name, integer setting ) = 0x%X;", "zrSetSetting",
     "integer(string,integer)", setSetting},
    {"#global integer zrSetSetting( string name, double setting ) = 0x%X;", "zrSetSetting",
     "integer(string,double)", setSettingDouble},
    {"#global integer zrSetSetting( string name, integer setting1, integer setting2 ) = 0x%X;",
     "zrSetSetting", "integer(string,integer,integer)", setSettingPair},
    {"#global integer zrSetSetting( string name, integer setting1, float setting2 ) = 0x%X;",
     "zrSetSetting", "integer(string,integer,float)", setSettingIndexedFloat},
    {"#global integer zrSetSetting( string name, integer setting1, double setting2 ) = 0x%X;",
     "zrSetSetting", "integer(string,integer,double)", setSettingIndexedDouble},
    {"#global integer zrSetSetting( string name, integer setting1, integer setting2, integer "
     "setting3 ) = 0x%X;",
     "zrSetSetting", "integer(string,integer,integer,integer)", setSettingTriple},
    {"#global integer zrSetObjectName( integer object, string name ) = 0x%X;", "zrSetObjectName",
     "integer(integer,string)", zrSetObjectName},
    {"#global integer zrObjectAppConfigString( integer object, string config ) = 0x%X;",
     "zrObjectAppConfigString", "integer(integer,string)", zrObjectAppConfigString},
    {"#global integer zrSetObjectMarkIn( integer object, string position ) = 0x%X;",
     "zrSetObjectMarkIn", "integer(integer,string)", zrSetObjectMarkIn},
    {"#global integer zrSetObjectMarkOut( integer object, string position ) = 0x%X;",
     "zrSetObjectMarkOut", "integer(integer,string)", zrSetObjectMarkOut},
    {"#global integer zrSetObjectSetting( integer object, string name, integer setting ) = 0x%X;",
     "zrSetObjectSetting", "integer(integer,string,integer)", objectSetting},
    {"#global integer zrSetObjectSetting( integer object, string name, integer setting1, integer "
     "setting2 ) = 0x%X;",
     "zrSetObjectSetting", "integer(integer,string,integer,integer)", objectSettingPair},
    {"#global integer zrSetObjectSetting( integer object, string name, integer setting1, integer "
     "setting2, integer setting3 ) = 0x%X;",
     "zrSetObjectSetting", "integer(integer,string,integer,integer,integer)", objectSettingTriple},
    {"#global integer zrSetObjectSetting( integer object, string name, double setting ) = 0x%X;",
     "zrSetObjectSetting", "integer(integer,string,double)", objectSettingDouble},
    {"#global integer zrSetObjectSetting( integer object, string name, float setting ) = 0x%X;",
     "zrSetObjectSetting", "integer(integer,string,float)", objectSettingFloat},
    {"#global integer zrEffectFactory( string oClass, string oSubClass, string oModule ) = 0x%X;",
     "zrEffectFactory", "integer(string,string,string)", zrEffectFactory},
    {"#global integer zrAddEffect( integer object, integer effect ) = 0x%X;", "zrAddEffect",
     "integer(integer,integer)", zrAddEffect},
    {"#global integer zrSetEffectMarkIn( integer effect, string position ) = 0x%X;",
     "zrSetEffectMarkIn", "integer(integer,string)", zrSetEffectMarkIn},
    {"#global integer zrSetEffectMarkOut( integer effect, string position ) = 0x%X;",
     "zrSetEffectMarkOut", "integer(integer,string)", zrSetEffectMarkOut},
};

} // namespace

std::span<const ZRHostFunction> hostFunctions() {
    return kHostFunctions;
}
