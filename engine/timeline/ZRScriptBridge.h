#pragma once

#include <atomic>
#include <string>

class ZRTimeline;
class ZRTimelineWorker;

/// A timeline's way to its scripts and projects: runs of texts, files and lines through the
/// engine's script front end, with the host functions declared first, and the project writer.
/// Whole runs and saves hold the background renderer suspended.
/// Thread-safety: the front end serialises runs under the interpreter's own lock; the
/// declared flag is atomic. Called on the host's thread.
class ZRScriptBridge {
public:
    ZRScriptBridge(ZRTimeline& timeline, ZRTimelineWorker& renderer)
        : m_timeline(timeline), m_renderer(renderer) {}
    ZRScriptBridge(const ZRScriptBridge&) = delete;
    ZRScriptBridge& operator=(const ZRScriptBridge&) = delete;

    /// Runs `text` (false for null), declaring the host functions first when this timeline
    /// has not declared yet, when `redeclare` asks for it, or when the declarations are gone.
    bool runText(char* text, bool redeclare);
    /// Runs the regular file at `path` (CR LF read as LF, end-of-file marks at its end left
    /// out). A file larger than a project may be, or one that is not a whole project text
    /// (`zrproject::findUnfinished`), is refused before it runs; a refused or failed file hands
    /// the host's script output one line saying where and why ("line 12: invalid function call
    /// syntax").
    bool runFile(const char* path, bool redeclare);
    /// Runs one line, declaring nothing: it acts on the timeline that declared last, or on this
    /// one when that timeline is gone and this one had declared.
    bool runLine(const char* line);
    /// Writes the project to `fileName` (".zrs" added when missing) through a temporary file
    /// that replaces the old project only when every byte is out.
    bool saveProject(const char* fileName);
    /// Why the last save failed ("No space left on device"); empty after one that succeeded.
    std::string& saveFailure() { return m_saveFailure; }

private:
    void declareIfNeeded(bool redeclare);

    ZRTimeline& m_timeline;
    ZRTimelineWorker& m_renderer;
    // Set once this timeline has declared the host functions.
    std::atomic<bool> m_declared{false};
    std::string m_saveFailure;
};
