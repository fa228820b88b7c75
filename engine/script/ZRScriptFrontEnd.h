#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ZRTimeline;

/// The script information a script hands over with `zrScriptInit`: the texts point into the
/// script's own value and are valid only during the host's `scriptInfo` call.
struct ZRScriptInfo {
    const char* name = nullptr;
    const char* type = nullptr;
    const char* description = nullptr;
    const char* author = nullptr;
    float version = 0.0f;
};

/// The engine's side of running scripts: the one host record of the process and the timeline
/// that host functions act on (the one that declared them last).
/// Thread-safety: the declaration step takes a mutex of its own; runs are serialised by the
/// interpreter's lock; the engine pointer is atomic.
namespace zrscript {

/// The timeline host functions act on, or null when none has declared them or it was destroyed.
ZRTimeline* engine();

/// True while the host functions are known to the interpreter of this process.
bool hostFunctionsAvailable();

/// Runs through `ZRTimeline::runScriptFile` end with "step limit reached" after
/// kFileRunBaseSteps plus kFileRunStepsPerByte for each byte of the file (statements and
/// expression evaluations). A project the engine writes executes each line once and takes at
/// most one step for every 12 bytes (about 2.4 million for 100,000 objects), some fifty times
/// below the limit; a file that never finishes (an endless loop) ends with the message, within a
/// fraction of a second for a small file, instead of hanging the editor. Runs of texts
/// (`runScript`, `runScriptLine`) have no limit.
inline constexpr uint64_t kFileRunBaseSteps = 1'000'000;
inline constexpr uint64_t kFileRunStepsPerByte = 4;

/// The largest project file: `ZRTimeline::saveProject` refuses to write a larger one and
/// `ZRTimeline::runScriptFile` to read one, each with a message saying so. Room for well over
/// 100,000 objects with their editor data.
inline constexpr int64_t kMaxProjectBytes = int64_t(256) << 20;

/// The declaration step: points the engine at `timeline` and, the first time in the process
/// (or after the interpreter was shut down) or when `redeclare` is true, declares the host
/// functions, reporting each failed declaration through the timeline's `debug`. Declaring
/// again replaces the process-wide records of the host functions' names and signatures (a
/// script's `#global` definition that hid one included), so the list does not grow. Returns
/// whether the last declaration succeeded.
bool declareHostFunctions(ZRTimeline* timeline, bool redeclare = false);

/// How a failed run is told to the timeline's `scriptOutput`.
enum class FailureText {
    ErrorText,    ///< the interpreter's error text
    LineAndCause, ///< one line `stopText` makes of where and why the run stopped
};

/// An object a run made with `zrObjectFactory`: its handle and the line of the call.
struct MadeObject {
    int32_t handle = 0;
    int line = 0;
};

/// The format lines of a project: its frame, its frame rate and its sound.
enum class FormatLine : unsigned {
    Frame = 1, ///< "Video Dimensions"
    Rate = 2,  ///< "Framerate"
    Sound = 4, ///< "Audio Settings"
};

/// What the run of a project file did that its host is told of after it.
struct ProjectRun {
    /// The objects the run made, in the order made.
    std::vector<MadeObject> made;
    /// The `FormatLine`s the run set, or-ed.
    unsigned formatLines = 0;
};

/// Runs `text` on the engine's host record, ending it after `stepLimit` steps (0: no limit);
/// a failed run is told to the timeline's `scriptOutput` as `failure` says. True when the run
/// succeeded. With `project` (null for a script text of the host) the run is a project file's:
/// it sets only the settings a project holds (`zrproject::settingFault`), and `project`
/// receives what it did.
bool runText(ZRTimeline* timeline, std::string_view text, uint64_t stepLimit = 0,
             FailureText failure = FailureText::ErrorText, ProjectRun* project = nullptr);

/// Whether the run in progress on this thread is a project file's.
bool runningProjectFile();

/// Notes an object the run in progress on this thread made (called by `zrObjectFactory`).
void noteMadeObject(int32_t handle, int line);
/// Notes a format line the run in progress on this thread set (called by `zrSetSetting`).
void noteFormatLine(FormatLine line);

/// Tells the timeline's host, one event kEventObjectNotPlaced each, of the objects of `made`
/// that still exist and lie on no track: a project that made them leaves them out, and a save
/// would lose them without a word.
void reportObjectsNotPlaced(ZRTimeline* timeline, const std::vector<MadeObject>& made);

/// Tells the timeline's host, with one event kEventFormatNotSet, of the format lines a project
/// file's run left out ("Video Dimensions, Framerate"): the project then has the frame, the rate
/// or the sound the timeline had before, which is no part of the file. Nothing when it set all.
void reportFormatNotSet(ZRTimeline* timeline, unsigned formatLines);

/// Whether the run in progress on this thread takes names and options as written: false at the
/// start of every run, true once it sets "Texts As Written" to a value other than 0 (see
/// ZRProjectText.h); false then reads them by the old rule.
bool textsAsWritten();
void setTextsAsWritten(bool asWritten);

/// "line 12: invalid function call syntax": where a project file stopped and why.
std::string stopText(int line, std::string_view cause);

/// Whether the text of a project file is whole (`zrproject::findUnfinished`); one that is not
/// is told to the timeline's `scriptOutput` in the form of `stopText`, and must not run.
bool acceptProjectText(ZRTimeline* timeline, std::string_view text);

/// Leaves out the end-of-file marks at the end of a project file's text
/// (`zrproject::withoutEndOfFileMarks`).
void dropEndOfFileMarks(std::string& text);

/// The step limit of a run through `ZRTimeline::runScriptFile` of a file of `bytes` bytes.
uint64_t fileRunStepLimit(uint64_t bytes);
/// The size limit of project files (kMaxProjectBytes).
int64_t maxProjectBytes();
/// Test hook: sets that limit (0: back to kMaxProjectBytes); answers the one before.
int64_t setMaxProjectBytes(int64_t bytes);

/// Called by a timeline's destructor: the engine pointer no longer names it.
void forgetTimeline(ZRTimeline* timeline);

} // namespace zrscript
