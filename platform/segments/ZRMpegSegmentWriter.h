#pragma once

#include "platform/ffmpeg/ReservedAviOutput.h"
#include "platform/system/RecordingRecords.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace segments {

/// Writes an MPEG program stream, read from a device in runs that end anywhere, into segment
/// files "<base>01.mpg", "<base>02.mpg", ... of at most the split limit each, cut only where a
/// pack starts, with their "OVMP" list "<base>.mvl"; a capture that fits in one segment leaves
/// "<base>.mpg" and no list. No file that stands under one of these names is written over:
/// each file is created exclusively (recorded as the program's, platform/system/OwnFiles.h)
/// and takes a free name ("<base>02 (2).mpg", "<base> (2).mvl") when its own is taken. Packs are
/// found by walking the packets' own lengths (a stream that loses its way is searched for the next
/// pack start), and each pack is written whole, so every segment starts with a pack.
///
/// Disk space for each pack, and for the program end code after it, is reserved before the pack
/// is written, so that a full disk or the file size limit stops the capture between two packs:
/// the segment then ends at its last whole pack (a write refused even so is cut back to it, and
/// when the end code finds no room even then, the last pack makes way for it). The
/// last segment of a capture, stopped so or by `close`, is ended as a whole program stream: its
/// last picture, which may be torn, and the sound from its time on become padding in place
/// (`endTornTail`, MpegTail.h), then the end code follows its last pack. A segment that took
/// no pack (no room for the first one) goes, so that a capture that could not begin leaves no
/// file.
///
/// The segments stay recorded as the program's after `close`, saying how the capture ended
/// (platform/system/RecordingRecords.h), as does the list, until the caller has listed the
/// capture and lets the records go (`records`): a process ended before that leaves the capture
/// for the next start to list once.
///
/// Bytes before the first pack start are not written (they cannot begin a segment); a recording
/// starts at the first pack that holds a video sequence header, so that it decodes from its first
/// picture (the packs before it are dropped). These bytes are counted (`bytesSkipped`), as are
/// those of a pack the stream stopped inside. Nothing else is dropped or added but the ending
/// above. With
/// `awaitSequenceHeader` the packs are dropped again until one holds a sequence header, from
/// which a new recording starts.
/// Thread-safety: one thread at a time.
class ZRMpegSegmentWriter {
public:
    /// The write used for segment files (tests make it fail); defaults to ::write.
    using WriteFn = std::function<ssize_t(int fd, const void* data, size_t size)>;

    /// The split limit's default and range, in kilobytes of 1024 bytes.
    static constexpr int64_t kDefaultLimitKB = 4000000;
    static constexpr int64_t kMinLimitKB = 150;
    static constexpr int64_t kMaxLimitKB = 4000000;
    /// 0 gives the default; others are brought into the range.
    static int64_t clampLimit(int64_t kilobytes);

    /// Reserves disk space for a segment (fallocate by default; tests make it fail).
    using Reserve = platform::ffmpeg::ReserveSpace;

    explicit ZRMpegSegmentWriter(WriteFn write = {}, Reserve reserve = {});
    ~ZRMpegSegmentWriter();
    ZRMpegSegmentWriter(const ZRMpegSegmentWriter&) = delete;
    ZRMpegSegmentWriter& operator=(const ZRMpegSegmentWriter&) = delete;

    /// Starts writing for the output name `path` (its extension is replaced: "x.mpg" gives
    /// "x01.mpg" ... and "x.mvl"). The first segment is created with the first pack, so a
    /// capture that never starts leaves no file.
    [[nodiscard]] bool open(const std::string& path, int64_t limitKB);
    /// Takes the next run of the stream. False once a write failed (or its room could not be
    /// reserved): the segment is ended at its last whole pack as above, and nothing more is
    /// taken; `close` names the capture.
    [[nodiscard]] bool write(const uint8_t* data, size_t size);
    /// Replace the write and the reservation from the next pack on (an empty one keeps it).
    void setWrite(WriteFn write) {
        if (write) m_write = std::move(write);
    }
    void setReserve(Reserve reserve) {
        if (reserve) m_reserve = std::move(reserve);
    }
    /// Drops packs until one with a sequence header, which starts a new recording.
    void awaitSequenceHeader();
    /// Writes the whole packs held (an unfinished last one is dropped), ends the last segment,
    /// names the single file or writes the list. False when any of it failed, or when a write
    /// had failed before; `results` says what was kept even so.
    [[nodiscard]] bool close();

    bool isOpen() const { return m_fd >= 0 || m_opened; }
    bool failed() const { return m_failed; }
    const std::string& error() const { return m_error; }
    /// The system error number of the first failure (ENOSPC, EFBIG, ...); 0 when none, or when
    /// the failure had none.
    int errorNumber() const { return m_errno; }
    /// The segment files written so far, in order.
    const std::vector<std::string>& segments() const { return m_segments; }
    /// The list written ("<base>.mvl" or the free name it took); "<base>.mvl" before one is.
    std::string listPath() const { return m_list.empty() ? m_base + ".mvl" : m_list; }
    /// After `close`: what holds the capture for a reader: its list, its single file (under the
    /// name it took, or its segment's own when it could not take one), or, when no list naming
    /// every segment could be written, the segments themselves in order; empty when nothing was
    /// written.
    const std::vector<std::string>& results() const { return m_results; }
    /// After `close`: the records of the capture's files (its segments, its list), for the
    /// caller to let go once it has listed the capture (`platform::forgetRecordings`).
    const std::vector<platform::RecordingRecord>& records() const { return m_records; }
    /// The pictures the segments hold (picture start codes in their video packets), those the
    /// ending of the last segment turned into padding taken off.
    int64_t picturesKept() const { return m_pictures; }
    int64_t packsWritten() const { return m_packs; }
    /// The bytes of the stream not written: before the first pack, in packs dropped before a
    /// sequence header, in a pack the stream stopped inside.
    int64_t bytesSkipped() const { return m_skipped; }
    int64_t bytesWritten() const { return m_bytes; }

private:
    void process(bool flush);
    bool writePack(const uint8_t* data, size_t size, bool packStart);
    bool openSegment();
    /// Gives back the room reserved past the segment's end, makes it reach the disk and closes
    /// it.
    bool finishSegment();
    /// Ends the last segment as a whole program stream (see the class) and closes it; a segment
    /// without a pack goes.
    bool endLastSegment();
    /// Ends the open segment after its first `length` bytes (whole packs): its tail made whole,
    /// the end code after it. False, with the segment cut back to `length`, when the end code
    /// could not be written.
    bool endAt(const std::string& segment, int64_t length);
    /// Opens the last segment, finished already, again to end it.
    bool reopenLast();
    /// Reserves room for `size` more bytes of the segment and its end code; false, failed, when
    /// it cannot be had.
    bool reserveFor(size_t size);
    /// Writes the list: first under a name of its own, then over that.
    bool writeList();
    /// Writes the capture's last list, recorded as the recording's (see `records`).
    bool writeFinalList();
    void fail(const std::string& reason, int errorNumber = 0);
    /// The length of the pack starting at `at` (walking its packets), -1 when more bytes are
    /// needed, 0 when its packets lose their way (the pack then runs to the next pack start).
    /// `atEnd`: nothing more comes, so packets that end where the stream does end the pack.
    int64_t packLength(size_t at, bool atEnd) const;

    WriteFn m_write;
    Reserve m_reserve;
    std::string m_base;
    int64_t m_limit = 0;
    int m_fd = -1;
    bool m_opened = false;
    bool m_failed = false;
    bool m_await = false;
    bool m_synced = false;
    std::string m_error;
    int m_errno = 0;
    std::vector<std::string> m_segments;
    std::string m_list;  ///< the list once written
    size_t m_listed = 0; ///< the segments the list names
    std::vector<std::string> m_results;
    std::vector<platform::RecordingRecord> m_records;
    int64_t m_segmentBytes = 0;
    int64_t m_reserved = 0;         ///< bytes of the segment reserved from its start
    int64_t m_lastPackAt = 0;       ///< where the segment's last pack starts
    int64_t m_lastPackPictures = 0; ///< the pictures counted in it
    int64_t m_pictures = 0;
    uint32_t m_pictureCarry = 0xFFFFFFFF;
    int64_t m_packs = 0;
    int64_t m_skipped = 0;
    int64_t m_bytes = 0;
    std::vector<uint8_t> m_held;
};

} // namespace segments
