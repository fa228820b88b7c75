#pragma once

#include <string>
#include <string_view>
#include <vector>

/// What the program keeps in its records of a recording's files until the recording is listed:
/// how its writer left it, and which records the caller lets go once it listed the recording.
/// Reentrant.
namespace platform {

/// How a recording's writer left it, as its records keep it for the next start to tell.
struct RecordingEnd {
    enum class Stage {
        Writing, ///< the process ended while it recorded (what a record says until its writer ends)
        Unclosed, ///< its writer could not close it (`closeError`)
        Unnamed,  ///< closed whole, but it could not take its name (`closeError`)
        Named,    ///< closed and named: only its listing was owed
    };
    Stage stage = Stage::Writing;
    /// The errno of the failed write that stopped the recording (ENOSPC, EFBIG, ...); 0: none.
    int stopError = 0;
    /// The errno that kept it from being closed or named; 0: none.
    int closeError = 0;
    bool operator==(const RecordingEnd&) const = default;
};

/// The line (without its line end) a record keeps `end` in.
std::string recordingEndLine(const RecordingEnd& end);
/// `end` read back from its line; a line that is no such line (a record written before records
/// kept it has none) reads as `Stage::Writing` with no errors.
RecordingEnd recordingEndOf(std::string_view line);

/// A record of one of a recording's files that its writer leaves behind: a file of the
/// program's (platform/system/OwnFiles.h) by its path, or a pending file
/// (platform/system/PendingFiles.h) by its pending name. While it stays, the next start lists
/// the recording (named, or completed and named first); the caller lets it go once the
/// recording is listed and the list saved.
struct RecordingRecord {
    enum class Kind { Own, Pending };
    Kind kind = Kind::Own;
    std::string path;
    bool operator==(const RecordingRecord&) const = default;
};

/// Lets every record of `records` go: their recordings are the user's files from now on.
void forgetRecordings(const std::vector<RecordingRecord>& records);

} // namespace platform
