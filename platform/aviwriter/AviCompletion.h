#pragma once

#include <cstdint>
#include <functional>
#include <string>

/// Completing an AVI file whose writer was stopped before it could finish it (the program was
/// killed while it recorded): such a file holds its frames, but its header counts none, its
/// lists are open and it has no index, so that readers take it for a file of one frame or
/// none. The file is completed in place from the whole chunks it holds, as its writer would
/// have: the header counts them, the lists are closed around them and the index lists them
/// (idx1, and for a file of several RIFF lists the OpenDML index of its last one). Whatever
/// follows the last whole chunk (a chunk cut short, space reserved ahead) goes.
/// Thread-safety: reentrant; one file is completed by one caller at a time.
namespace platform {

struct AviCompletion {
    enum class Outcome {
        WasWhole,  ///< the file was complete already: nothing changed
        Completed, ///< the header and the index now hold every whole chunk of the file
        NotAvi,    ///< not an AVI file whose layout this knows: nothing changed
        Failed,    ///< it could not be read or written (`error` says why)
    };
    Outcome outcome = Outcome::Failed;
    /// The video frames the file holds (the frames of its first video stream), and the chunks
    /// of stream data (frames and sound), when it was read through.
    int64_t frames = 0;
    int64_t chunks = 0;
    std::string error;
};

/// Completes the AVI file `path` when it was cut short. The index, the counts and the lengths
/// reach the disk first and the file is cut to its end; the size of the last RIFF list, the
/// bytes that mark the file whole, is written last. A completion stopped after any write thus
/// leaves the file cut short, with nothing of it lost, and the next one completes it the same
/// way, byte for byte. Key frames are marked as the video's codec says: every frame of a codec
/// that has no other, those its parser finds in the others, and otherwise the first frame alone
/// (every frame then decodes from the start).
[[nodiscard]] AviCompletion completeCutShortAvi(const std::string& path);
/// As above, asking `mayWrite` before each change to the file (a write, or the cut of its end):
/// refused, the completion ends there and fails, as one whose program was killed at that point.
[[nodiscard]] AviCompletion completeCutShortAvi(const std::string& path,
                                                const std::function<bool()>& mayWrite);

} // namespace platform
