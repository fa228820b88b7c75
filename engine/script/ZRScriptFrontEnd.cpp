#include "engine/script/ZRScriptFrontEnd.h"

#include "engine/api/IZRCallbacks.h"
#include "engine/objects/ZRObject.h"
#include "engine/script/ZRHostFunctions.h"
#include "engine/script/ZRWholeProject.h"
#include "engine/timeline/ZRTimeline.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptNatives.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace zrscript {
namespace {

ZRScriptHost gHost;
std::atomic<ZRTimeline*> gEngine{nullptr};
std::mutex gDeclareMutex;
// The registry token of the last host function declared, to see whether an interpreter
// shutdown has forgotten the declarations since.
uint32_t gLastToken = 0;
std::atomic<int64_t> gMaxProjectBytes{kMaxProjectBytes};
// Host functions run on the thread of their run.
thread_local bool tTextsAsWritten = false;
// What the project file in progress did; null while a script text runs.
thread_local ProjectRun* tProject = nullptr;

// How the host is told of an object left out: a clip by its file, anything else by its name,
// or its kind when it has none.
std::string notPlacedText(ZRObject& object, int line) {
    const ZRObject::Original* original = object.original();
    const std::string& kind = original ? original->kind : object.kind();
    std::string shown = original ? original->options : std::string();
    if (shown.empty() && qstricmp(kind.c_str(), "Import") == 0)
        shown = object.options().toUtf8().toStdString();
    if (shown.empty()) shown = object.name();
    if (shown.empty()) shown = kind;
    return shown + " (line " + std::to_string(line) + ")";
}

bool declaredInProcess() {
    if (gLastToken == 0) return false;
    const ScriptNativeEntry* entry = scriptFindNative(gLastToken);
    const ZRHostFunction& last = hostFunctions().back();
    return entry && entry->function == last.function && entry->name == last.name;
}

} // namespace

ZRTimeline* engine() {
    return gEngine.load();
}

bool hostFunctionsAvailable() {
    std::lock_guard locker(gDeclareMutex);
    return declaredInProcess();
}

bool declareHostFunctions(ZRTimeline* timeline, bool redeclare) {
    std::lock_guard locker(gDeclareMutex);
    gEngine.store(timeline);
    const bool declared = declaredInProcess();
    if (declared && !redeclare) return true;
    gHost = ZRScriptHost{};
    gHost.allowGlobal = 1;
    bool lastOk = false;
    uint32_t token = 0;
    for (const ZRHostFunction& f : hostFunctions()) {
        if (!f.function) {
            // The type is process-wide and stays declared with the functions.
            if (!declared) scriptExecuteFormatted(&gHost, "%s", f.line);
            continue;
        }
        // The same native gets the same token again; what stands under its name and
        // signature (its former declaration, or a script's `#global` that hides it) is
        // replaced, so the process-wide list keeps one record per host function.
        token = scriptRegisterNative(f.name, f.signature, f.function);
        if (declared) scriptRemoveGlobalFunctions(f.name, f.signature);
        lastOk = scriptExecuteFormatted(&gHost, f.line, token) == 1;
        if (!lastOk && timeline) timeline->host().debug(gHost.errorText.c_str());
    }
    gLastToken = token;
    return lastOk;
}

bool textsAsWritten() {
    return tTextsAsWritten;
}

void setTextsAsWritten(bool asWritten) {
    tTextsAsWritten = asWritten;
}

bool runText(ZRTimeline* timeline, std::string_view text, uint64_t stepLimit, FailureText failure,
             ProjectRun* project) {
    // Each run says for itself how its texts are written and what it is; a run inside a host
    // function leaves the outer run's as they were.
    const bool outer = std::exchange(tTextsAsWritten, false);
    ProjectRun* outerProject = std::exchange(tProject, project);
    const bool ok = (stepLimit ? scriptExecuteLimited(&gHost, text, stepLimit, 0)
                               : scriptExecute(&gHost, text)) == 1;
    if (!ok && timeline)
        timeline->host().scriptOutput(failure == FailureText::LineAndCause
                                          ? stopText(gHost.errorLine, gHost.errorCause).c_str()
                                          : gHost.errorText.c_str());
    tTextsAsWritten = outer;
    tProject = outerProject;
    return ok;
}

bool runningProjectFile() {
    return tProject != nullptr;
}

void noteMadeObject(int32_t handle, int line) {
    if (handle != 0 && tProject) tProject->made.push_back({handle, line});
}

void noteFormatLine(FormatLine line) {
    if (tProject) tProject->formatLines |= unsigned(line);
}

void reportObjectsNotPlaced(ZRTimeline* timeline, const std::vector<MadeObject>& made) {
    if (!timeline) return;
    for (const MadeObject& entry : made) {
        auto* object = static_cast<ZRObject*>(timeline->handles().object(entry.handle));
        if (!object || object->trackNumber(true) > 0 || object->trackNumber(false) > 0) continue;
        timeline->host().event(kEventObjectNotPlaced, notPlacedText(*object, entry.line).c_str());
    }
}

void reportFormatNotSet(ZRTimeline* timeline, unsigned formatLines) {
    if (!timeline) return;
    std::string missing;
    for (const auto& [line, key] :
         {std::pair{FormatLine::Frame, "Video Dimensions"},
          std::pair{FormatLine::Rate, "Framerate"}, std::pair{FormatLine::Sound, "Audio Settings"}})
        if (!(formatLines & unsigned(line)))
            missing += (missing.empty() ? "" : ", ") + std::string(key);
    if (!missing.empty()) timeline->host().event(kEventFormatNotSet, missing.c_str());
}

std::string stopText(int line, std::string_view cause) {
    return "line " + std::to_string(line) + ": " + std::string(cause);
}

bool acceptProjectText(ZRTimeline* timeline, std::string_view text) {
    const std::optional<zrproject::Unfinished> unfinished = zrproject::findUnfinished(text);
    if (!unfinished) return true;
    if (timeline)
        timeline->host().scriptOutput(stopText(unfinished->line, unfinished->cause).c_str());
    return false;
}

void dropEndOfFileMarks(std::string& text) {
    text.resize(zrproject::withoutEndOfFileMarks(text).size());
}

uint64_t fileRunStepLimit(uint64_t bytes) {
    constexpr uint64_t kMostBytes = (UINT64_MAX - kFileRunBaseSteps) / kFileRunStepsPerByte;
    return kFileRunBaseSteps + std::min(bytes, kMostBytes) * kFileRunStepsPerByte;
}

int64_t maxProjectBytes() {
    return gMaxProjectBytes.load();
}

int64_t setMaxProjectBytes(int64_t bytes) {
    return gMaxProjectBytes.exchange(bytes > 0 ? bytes : kMaxProjectBytes);
}

void forgetTimeline(ZRTimeline* timeline) {
    ZRTimeline* expected = timeline;
    gEngine.compare_exchange_strong(expected, nullptr);
}

} // namespace zrscript
