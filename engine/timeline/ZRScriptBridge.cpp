// Scripts and projects of a timeline: runs through the engine's script front end, and the
// project writer.
#include "engine/timeline/ZRScriptBridge.h"

#include "engine/timeline/ZRTimeline.h"

#include "engine/script/ZRProjectWriter.h"
#include "engine/script/ZRScriptFrontEnd.h"
#include "engine/worker/ZRTimelineWorker.h"
#include "platform/file/ReadWholeFile.h"
#include "platform/system/SaveWholeFile.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// CR LF read as LF, in place.
void dropCarriageReturnsBeforeLineFeeds(std::string& text) {
    // Compacts in place: `kept` never passes `i`, so each write lands on a byte already read.
    // "a\r\nb" becomes "a\nb", while a lone '\r' or one at the very end stays.
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        text[kept++] = text[i];
    }
    text.resize(kept);
}

// A message longer than the 511 characters the buffer holds is cut short by `snprintf`, so a very
// long path truncates the text.
std::string tooLargeMessage(const char* what, const char* path, int64_t size) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s '%s': %lld bytes is more than the %lld bytes a project may have", what, path,
                  static_cast<long long>(size),
                  static_cast<long long>(zrscript::maxProjectBytes()));
    return text;
}

} // namespace

void ZRScriptBridge::declareIfNeeded(bool redeclare) {
    // Declares on the first call, on request, or when the engine or its host functions are gone.
    // After that, repeated calls declare nothing.
    if (!m_declared || redeclare || zrscript::engine() == nullptr ||
        !zrscript::hostFunctionsAvailable()) {
        zrscript::declareHostFunctions(&m_timeline, redeclare);
        m_declared = true;
    }
}

bool ZRScriptBridge::runText(char* text, bool redeclare) {
    declareIfNeeded(redeclare);
    // Declaration happens before the null check, so a null text still declares the host functions.
    if (!text) return false;
    m_renderer.suspend(true);
    const bool ok = zrscript::runText(&m_timeline, text);
    m_renderer.suspend(false);
    return ok;
}

bool ZRScriptBridge::runFile(const char* path, bool redeclare) {
    declareIfNeeded(redeclare);
    if (!path) return false;
    std::string text;
    const platform::FileRead read =
        platform::readWholeFile(path, uint64_t(zrscript::maxProjectBytes()), text);
    // Only the size case is reported here; every failed read, including this one, returns through
    // the check below.
    if (read.status == platform::FileRead::Status::TooLarge)
        m_timeline.host().scriptOutput(
            tooLargeMessage("cannot open", path, int64_t(read.size)).c_str());
    if (!read.ok()) return false;
    // Line endings are normalised before the end-of-file marks are dropped and before the
    // completeness check sees the text.
    dropCarriageReturnsBeforeLineFeeds(text);
    zrscript::dropEndOfFileMarks(text);
    // A text cut short or no text at all is refused before it changes anything.
    if (!zrscript::acceptProjectText(&m_timeline, text)) return false;
    m_renderer.suspend(true);
    zrscript::ProjectRun project;
    // The step limit grows with the text's size. `project` collects what the run made, and it is
    // reported only after a run that succeeded.
    const bool ok = zrscript::runText(&m_timeline, text, zrscript::fileRunStepLimit(text.size()),
                                      zrscript::FailureText::LineAndCause, &project);
    m_renderer.suspend(false);
    if (ok) {
        zrscript::reportObjectsNotPlaced(&m_timeline, project.made);
        zrscript::reportFormatNotSet(&m_timeline, project.formatLines);
    }
    return ok;
}

bool ZRScriptBridge::runLine(const char* line) {
    // Redeclares only when this timeline had declared before and the engine has since gone away.
    if (m_declared && zrscript::engine() == nullptr) zrscript::declareHostFunctions(&m_timeline);
    return zrscript::runText(&m_timeline, line);
}

bool ZRScriptBridge::saveProject(const char* fileName) {
    if (!fileName) return false;
    QString name = QString::fromLocal8Bit(fileName);
    // The suffix test is case-sensitive: "clip" becomes "clip.zrs", and "a.ZRS" becomes
    // "a.ZRS.zrs".
    if (!name.endsWith(QStringLiteral(".zrs"))) name += QStringLiteral(".zrs");
    m_renderer.suspend(true);
    bool ok = false;
    // Cleared before writing, so a save that succeeds leaves it empty.
    m_saveFailure.clear();
    const QByteArray text = writeProject(m_timeline);
    if (text.size() > zrscript::maxProjectBytes()) {
        // The message names the path as given, without the added suffix.
        m_saveFailure = tooLargeMessage("cannot save", fileName, text.size());
        m_timeline.host().debug(m_saveFailure.c_str());
    } else {
        QString error;
        ok = platform::saveWholeFile(name, text, &error);
        if (!ok) m_saveFailure = error.toStdString();
    }
    m_renderer.suspend(false);
    return ok;
}
