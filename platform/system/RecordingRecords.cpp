#include "platform/system/RecordingRecords.h"

#include "platform/system/OwnFiles.h"
#include "platform/system/PendingFiles.h"

#include <cstdio>

namespace platform {

namespace {

constexpr const char* kEndTag = "end";

} // namespace

std::string recordingEndLine(const RecordingEnd& end) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d %d %d", kEndTag, int(end.stage), end.stopError,
                  end.closeError);
    return line;
}

RecordingEnd recordingEndOf(std::string_view line) {
    const std::string text(line);
    char tag[8] = {};
    int stage = 0;
    RecordingEnd end;
    if (std::sscanf(text.c_str(), "%7s %d %d %d", tag, &stage, &end.stopError, &end.closeError) !=
            4 ||
        std::string_view(tag) != kEndTag || stage < int(RecordingEnd::Stage::Writing) ||
        stage > int(RecordingEnd::Stage::Named) || end.stopError < 0 || end.closeError < 0)
        return {};
    end.stage = RecordingEnd::Stage(stage);
    return end;
}

void forgetRecordings(const std::vector<RecordingRecord>& records) {
    for (const RecordingRecord& record : records) {
        if (record.kind == RecordingRecord::Kind::Pending)
            PendingFiles::forgetKeptLeftover(record.path);
        else
            forgetOwnFile(record.path);
    }
}

} // namespace platform
