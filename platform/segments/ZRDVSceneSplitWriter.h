#pragma once

#include "platform/ffmpeg/ReservedAviOutput.h"
#include "platform/segments/DvFrame.h"
#include "platform/system/RecordingRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace segments {

/// Writes captured DV frames as DV AVI segments "<base>01.avi", "<base>02.avi", ... (the frames
/// untouched, their sound as 16-bit PCM, libavformat's AVI muxer), cut before a frame that
/// would take a segment past the split limit, and, with scene split on, where the recording
/// date and time jumps forward by more than a second or back. `finish` leaves "<base>.ovl"
/// (an "OVDV" list) for several segments, renames a single one to "<base>.avi". No file that
/// stands under one of these names is written over: each file is created exclusively (recorded
/// as the program's, platform/system/OwnFiles.h) and takes a free name ("<base>02 (2).avi",
/// "<base> (2).ovl") when its own is taken.
///
/// Disk space for each frame, and for the segment's index, is reserved before the frame goes
/// to the muxer, so a full disk or a file-size limit never cuts a frame: the writer then
/// completes the open segment at its last whole frame, writes the list, and fails from then on
/// with `error()` saying why. A segment that took no frame (no room for the first one) is
/// removed, so that a capture that could not begin leaves no file. A segment that cannot be
/// completed even so (the disk refuses what was reserved, an I/O error) leaves the capture as a
/// program killed while it recorded would: its segments stay under their names, still recorded
/// as the program's (their records saying why), and no list or single file names them, so that
/// the next start completes them (platform/aviwriter/AviCompletion.h) and lists them;
/// `unfinished` names the segment. A capture finished keeps its records too until the caller
/// has listed it (`records`). Only whole frames of 120000 or 144000 bytes are written.
/// Thread-safety: one thread at a time.
class ZRDVSceneSplitWriter {
public:
    struct Settings {
        /// Kilobytes a segment may grow to; 0 or less: no limit.
        int64_t splitKilobytes = 0;
        bool sceneSplit = false;
    };
    /// Reserves disk space for a segment (posix_fallocate by default; tests make it fail).
    using Reserve = platform::ffmpeg::ReserveSpace;

    enum class Result {
        Written,
        Rejected, ///< not a whole frame: nothing written
        Failed    ///< the writer has ended (see `error()`)
    };

    explicit ZRDVSceneSplitWriter(Reserve reserve = {});
    /// Finishes what is open.
    ~ZRDVSceneSplitWriter();
    ZRDVSceneSplitWriter(const ZRDVSceneSplitWriter&) = delete;
    ZRDVSceneSplitWriter& operator=(const ZRDVSceneSplitWriter&) = delete;

    /// Starts a capture to `base` (a path without extension). The first segment is created
    /// with the first frame.
    [[nodiscard]] bool open(const std::string& base, Settings settings);
    Result write(std::span<const uint8_t> frame);
    /// Completes the open segment and leaves the list or the renamed single file. False when
    /// any of it failed (or the writer had failed before).
    [[nodiscard]] bool finish();

    const std::string& error() const { return m_error; }
    /// The system error number (errno) of what ended the writer (ENOSPC for a full disk, EFBIG
    /// for the file size limit); 0 when it did not end or had no such cause.
    int errorNumber() const { return m_errorNumber; }
    bool failed() const { return m_failed; }
    int64_t framesWritten() const { return m_frames; }
    /// The segments written so far (a single one under its name after `finish`).
    const std::vector<std::string>& segments() const { return m_segments; }
    /// After `finish`: the list, the single file (as named), or empty when nothing was written
    /// or the capture was left unfinished.
    const std::string& result() const { return m_result; }
    /// After `finish`: the records of the capture's files (its segments, its list), which stay
    /// until the caller has listed the capture and lets them go (`platform::forgetRecordings`),
    /// so that a process ended before that leaves the capture for the next start to list;
    /// empty when nothing was written or the capture was left unfinished.
    const std::vector<platform::RecordingRecord>& records() const { return m_records; }
    /// The segment that could not be completed, holding frames, once it was given up: left
    /// under its name with its record (as are the segments before it) for the next start to
    /// complete; empty when every segment was completed.
    const std::string& unfinished() const { return m_unfinished; }

private:
    struct Output;
    bool openSegment(std::span<const uint8_t> first, int rate, int channels);
    bool closeSegment();
    void fail(const std::string& why, int error = 0);

    Reserve m_reserve;
    std::string m_base;
    Settings m_settings;
    std::unique_ptr<Output> m_out;
    DvAudioReader m_audio;
    std::vector<std::string> m_segments;
    std::string m_result;
    std::string m_unfinished;
    std::string m_error;
    int m_errorNumber = 0;
    int m_stopError = 0;  // the errno of the failed write that ended the capture
    int m_closeError = 0; // why the segment `m_unfinished` could not be completed
    std::vector<platform::RecordingRecord> m_records;
    bool m_open = false;
    bool m_failed = false;
    int64_t m_frames = 0;
    int64_t m_lastTime = -1;
    bool m_haveTime = false;
};

} // namespace segments
