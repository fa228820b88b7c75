#pragma once

#include <cstdint>
#include <string>

namespace segments {

/// What `completeCutShortMpeg` did with a file.
struct MpegCompletion {
    enum class Outcome {
        WasWhole,  ///< it ended with the program end code already
        Completed, ///< it was cut at its last whole pack and ended
        NotMpeg,   ///< it does not begin with a pack: left as it is
        Failed,    ///< it could not be read or changed (`error`)
    };
    Outcome outcome = Outcome::Failed;
    /// The bytes of whole packs it holds (0: none, nothing of a recording).
    int64_t packBytes = 0;
    std::string error;
};

/// Makes an MPEG program-stream segment whose recording was cut short (the process ended while
/// it recorded) whole where it lies, as its writer ends a segment (ZRMpegSegmentWriter.h): it is
/// cut after its last whole pack (what follows, a pack cut short or the zeros of room reserved
/// ahead, goes), its last picture and the sound from its time on become padding
/// (`endTornTail`, MpegTail.h), and the program end code follows, written last: a file that ends
/// with it is whole already and stays as it is, so that a completion stopped part way is done again
/// the same way. Thread-safety: reentrant; the caller holds the file (no writer writes it
/// meanwhile).
MpegCompletion completeCutShortMpeg(const std::string& path);

} // namespace segments
