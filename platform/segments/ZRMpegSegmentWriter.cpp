#include "platform/segments/ZRMpegSegmentWriter.h"

#include "platform/segments/MpegPack.h"
#include "platform/segments/MpegTail.h"
#include "platform/segments/ZRSegmentList.h"
#include "platform/system/OwnFiles.h"
#include "platform/system/PendingFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace segments {

namespace {

bool startCodeAt(const std::vector<uint8_t>& b, size_t at, uint8_t code) {
    return at + 4 <= b.size() && b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1 &&
           b[at + 3] == code;
}

// The next 00 00 01 BA at or after `from`, or the size when there is none.
size_t nextPackStart(const std::vector<uint8_t>& b, size_t from) {
    for (size_t i = from; i + 4 <= b.size(); ++i)
        if (b[i + 2] <= 1 && startCodeAt(b, i, 0xBA)) return i;
    return b.size();
}

// The most bytes held while looking for the end of a pack.
constexpr size_t kMaxHeld = size_t(4) << 20;
// The program end code that ends the last segment.
constexpr uint8_t kEndCode[4] = {0, 0, 1, kEndCodeId};
// Room is reserved ahead in steps of this size (fewer calls), else for the next pack alone.
constexpr int64_t kReserveStep = 256 * 1024;

int reserveOnDisk(int fd, int64_t at, int64_t length) {
    // Kept beyond the written end, so that a process ended while it records leaves no zeros.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(at), off_t(length)) == 0) return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    return ::posix_fallocate(fd, off_t(at), off_t(length));
}

bool holdsSequenceHeader(const uint8_t* p, size_t n) {
    for (size_t i = 0; i + 4 <= n; ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0xB3) return true;
    return false;
}

} // namespace

int64_t ZRMpegSegmentWriter::clampLimit(int64_t kilobytes) {
    return kilobytes == 0 ? kDefaultLimitKB : std::clamp(kilobytes, kMinLimitKB, kMaxLimitKB);
}

ZRMpegSegmentWriter::ZRMpegSegmentWriter(WriteFn write, Reserve reserve)
    : m_write(std::move(write)), m_reserve(std::move(reserve)) {
    if (!m_write) m_write = [](int fd, const void* d, size_t n) { return ::write(fd, d, n); };
    if (!m_reserve) m_reserve = reserveOnDisk;
}

ZRMpegSegmentWriter::~ZRMpegSegmentWriter() {
    if (isOpen()) (void)close();
}

bool ZRMpegSegmentWriter::open(const std::string& path, int64_t limitKB) {
    if (isOpen()) (void)close();
    m_base = path;
    const size_t slash = m_base.find_last_of('/');
    const size_t dot = m_base.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) m_base.erase(dot);
    m_limit = clampLimit(limitKB) * 1024;
    m_failed = m_synced = false;
    // A recording starts where a decoder can.
    m_await = true;
    m_error.clear();
    m_errno = 0;
    m_segments.clear();
    m_list.clear();
    m_listed = 0;
    m_results.clear();
    m_records.clear();
    m_held.clear();
    m_packs = m_skipped = m_bytes = m_pictures = 0;
    m_pictureCarry = 0xFFFFFFFF;
    m_opened = true;
    return true;
}

void ZRMpegSegmentWriter::awaitSequenceHeader() {
    m_await = true;
}

bool ZRMpegSegmentWriter::openSegment() {
    char number[16];
    std::snprintf(number, sizeof number, "%02zu", m_segments.size() + 1);
    // A file that stands under the segment's name is never written over: the segment takes
    // a free name beside it, which the list gives.
    std::string name;
    m_fd = platform::createOwnFileUnderFreeName(m_base + number + ".mpg", O_WRONLY, name);
    if (m_fd < 0) {
        const int err = errno;
        fail("cannot create " + m_base + number + ".mpg: " + std::strerror(err), err);
        return false;
    }
    m_segments.push_back(name);
    m_segmentBytes = 0;
    m_lastPackAt = m_lastPackPictures = 0;
    m_reserved = 0;
    return true;
}

bool ZRMpegSegmentWriter::reserveFor(size_t size) {
    const int64_t need = m_segmentBytes + int64_t(size) + int64_t(sizeof kEndCode);
    if (need <= m_reserved) return true;
    const int64_t ahead =
        std::max(need, std::min(need + kReserveStep, m_limit + int64_t(sizeof kEndCode)));
    int err = m_reserve(m_fd, m_reserved, ahead - m_reserved);
    if (err == 0) {
        m_reserved = ahead;
        return true;
    }
    // Near the end of the disk: room for this pack alone.
    if (ahead > need) err = m_reserve(m_fd, m_reserved, need - m_reserved);
    if (err == 0) {
        m_reserved = need;
        return true;
    }
    fail("cannot write " + m_segments.back() + ": " + std::strerror(err), err);
    return false;
}

bool ZRMpegSegmentWriter::finishSegment() {
    if (m_fd < 0) return true;
    bool ok = true;
    int err = 0;
    // What was reserved past the end goes back to the disk. A cut to the length the file has
    // already may keep what was reserved beyond it: the file grows by a byte to be cut.
    if (m_reserved > m_segmentBytes) {
        struct stat info {};
        if (::fstat(m_fd, &info) == 0 && info.st_size <= m_segmentBytes)
            (void)::ftruncate(m_fd, m_segmentBytes + 1);
        if (::ftruncate(m_fd, m_segmentBytes) != 0) {
            ok = false;
            err = errno;
        }
        m_reserved = m_segmentBytes;
    }
    // A full disk may show only when the data reaches it.
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        ok = false;
        err = errno;
    }
    if (::close(m_fd) != 0) {
        ok = false;
        if (!err) err = errno;
    }
    m_fd = -1;
    if (!ok) fail("cannot complete " + m_segments.back() + ": " + std::strerror(err), err);
    return ok;
}

void ZRMpegSegmentWriter::fail(const std::string& reason, int errorNumber) {
    if (!m_failed) {
        m_error = reason;
        m_errno = errorNumber;
    }
    m_failed = true;
}

int64_t ZRMpegSegmentWriter::packLength(size_t at, bool atEnd) const {
    const std::vector<uint8_t>& b = m_held;
    if (at + 14 > b.size()) return -1;
    const int header = packHeaderLength(std::span(b).subspan(at));
    if (header == 0) return 0;
    size_t p = at + size_t(header);
    for (;;) {
        // At the stream's end a pack whose packets fill what came is whole.
        if (atEnd && p == b.size()) return int64_t(p - at);
        if (p + 4 > b.size()) return -1;
        if (b[p] != 0 || b[p + 1] != 0 || b[p + 2] != 1) return 0;
        const uint8_t id = b[p + 3];
        if (id == 0xBA) return int64_t(p - at);
        if (id == 0xB9) return int64_t(p + 4 - at);
        if (id < 0xBB) return 0;
        if (p + 6 > b.size()) return -1;
        p += 6 + (size_t(b[p + 4]) << 8 | b[p + 5]);
    }
}

bool ZRMpegSegmentWriter::write(const uint8_t* data, size_t size) {
    if (!m_opened || m_failed) return false;
    if (size == 0) return true;
    m_held.insert(m_held.end(), data, data + size);
    process(false);
    return !m_failed;
}

void ZRMpegSegmentWriter::process(bool flush) {
    size_t pos = 0;
    if (!m_synced) {
        pos = nextPackStart(m_held, 0);
        if (pos == m_held.size() && !flush) {
            // Keep the last three bytes: they may begin a pack start.
            const size_t keep = std::min<size_t>(3, m_held.size());
            m_skipped += int64_t(m_held.size() - keep);
            m_held.erase(m_held.begin(), m_held.end() - ptrdiff_t(keep));
            return;
        }
        m_skipped += int64_t(pos);
        m_synced = pos < m_held.size();
    }
    while (m_synced && pos < m_held.size() && !m_failed) {
        int64_t length = packLength(pos, flush);
        const bool packStart = startCodeAt(m_held, pos, 0xBA);
        if (length == 0 || !packStart) {
            // The packets lost their way: the pack runs to the next pack start. A stream that
            // shows none for long is written on in pieces that never start a segment.
            const size_t next = nextPackStart(m_held, pos + 1);
            if (next == m_held.size() && !flush) {
                if (m_held.size() - pos < kMaxHeld) break;
                length = int64_t(m_held.size() - pos - 3);
            } else {
                length = int64_t(next - pos);
            }
        } else if (length < 0) {
            if (!flush) break;
            // The stream stopped inside a pack: what came of it cannot be read.
            m_skipped += int64_t(m_held.size() - pos);
            pos = m_held.size();
            break;
        }
        if (!writePack(m_held.data() + pos, size_t(length), packStart)) break;
        pos += size_t(length);
    }
    // Without a pack start, everything held was counted as skipped above.
    if (flush && !m_synced) pos = m_held.size();
    m_held.erase(m_held.begin(), m_held.begin() + ptrdiff_t(std::min(pos, m_held.size())));
}

bool ZRMpegSegmentWriter::writePack(const uint8_t* data, size_t size, bool packStart) {
    if (m_await) {
        if (!packStart || !holdsSequenceHeader(data, size)) {
            m_skipped += int64_t(size);
            return true;
        }
        m_await = false;
    }
    if (m_fd < 0 && m_segments.empty() && !openSegment()) return false;
    if (m_fd < 0) return false;
    if (packStart && m_segmentBytes > 0 && m_segmentBytes + int64_t(size) > m_limit) {
        if (!finishSegment() || !openSegment()) {
            // The segment before is the last one: it is ended as such.
            if (reopenLast()) (void)endLastSegment();
            return false;
        }
        // The list names every segment as soon as it exists.
        (void)writeList();
    }
    if (!reserveFor(size)) {
        (void)endLastSegment();
        return false;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = m_write(m_fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            // The segment ends at its last whole pack.
            const bool cut = ::ftruncate(m_fd, m_segmentBytes) == 0 &&
                             ::lseek(m_fd, m_segmentBytes, SEEK_SET) == m_segmentBytes;
            fail("cannot write " + m_segments.back() + ": " + std::strerror(err) +
                     (cut ? "" : " (the segment could not be cut back to its last pack)"),
                 err);
            (void)endLastSegment();
            return false;
        }
        done += size_t(n);
    }
    m_lastPackAt = m_segmentBytes;
    m_segmentBytes += int64_t(size);
    m_bytes += int64_t(size);
    ++m_packs;
    m_lastPackPictures = 0;
    if (packStart)
        if (const std::optional<Packet> packet = firstPacket(std::span(data, size));
            packet && packet->id == kVideoId)
            m_lastPackPictures = countPictures(
                std::span(data + packet->dataStart, size_t(packet->end - packet->dataStart)),
                m_pictureCarry);
    m_pictures += m_lastPackPictures;
    return true;
}

bool ZRMpegSegmentWriter::reopenLast() {
    if (m_segments.empty()) return false;
    m_fd = ::open(m_segments.back().c_str(), O_WRONLY | O_CLOEXEC);
    struct stat info {};
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0) {
        m_segmentBytes = m_reserved = info.st_size;
        m_lastPackAt = m_lastPackPictures = 0;
        return true;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    return false;
}

bool ZRMpegSegmentWriter::endLastSegment() {
    if (m_fd < 0) return true;
    const std::string segment = m_segments.back();
    if (m_segmentBytes == 0) {
        // No pack reached it: no file is left, and the segment before is the last one.
        ::close(m_fd);
        m_fd = -1;
        ::unlink(segment.c_str());
        platform::forgetOwnFile(segment);
        m_segments.pop_back();
        return reopenLast() ? endLastSegment() : m_segments.empty();
    }
    // The end code's room was reserved with the last pack: the file takes its length first,
    // the tail is made whole within it, and the end code, which marks the segment ended, comes
    // last.
    if (endAt(segment, m_segmentBytes)) {
        m_segmentBytes += int64_t(sizeof kEndCode);
    } else if (m_lastPackAt > 0) {
        // No room for the end code even so (a disk that does not keep what was reserved, the
        // size limit reached at a pack's end): the last pack makes way for it.
        m_pictures -= m_lastPackPictures;
        const int64_t at = m_lastPackAt;
        struct stat info {};
        if (endAt(segment, at))
            m_segmentBytes = at + int64_t(sizeof kEndCode);
        else if (::fstat(m_fd, &info) == 0)
            m_segmentBytes = info.st_size; // where the failure left it: whole packs
    }
    // Without its end code the segment still ends at its last whole pack.
    m_reserved = std::max(m_reserved, m_segmentBytes + int64_t(sizeof kEndCode));
    return finishSegment();
}

bool ZRMpegSegmentWriter::endAt(const std::string& segment, int64_t length) {
    if (::ftruncate(m_fd, length + int64_t(sizeof kEndCode)) != 0) {
        (void)::ftruncate(m_fd, m_segmentBytes);
        return false;
    }
    if (const TailEnd trimmed = endTornTail(segment, length); trimmed.done)
        m_pictures -= trimmed.picturesDropped;
    if (::pwrite(m_fd, kEndCode, sizeof kEndCode, off_t(length)) == ssize_t(sizeof kEndCode))
        return true;
    (void)::ftruncate(m_fd, length);
    return false;
}

bool ZRMpegSegmentWriter::writeList() {
    if (!(m_list.empty() ? ZRSegmentList::writeNew(m_base + ".mvl", ZRSegmentList::Kind::Mpeg,
                                                   m_segments, m_list)
                         : ZRSegmentList::rewrite(m_list, ZRSegmentList::Kind::Mpeg, m_segments)))
        return false;
    m_listed = m_segments.size();
    return true;
}

bool ZRMpegSegmentWriter::writeFinalList() {
    if (m_list.empty()) {
        if (!ZRSegmentList::writeNew(m_base + ".mvl", ZRSegmentList::Kind::Mpeg, m_segments, m_list,
                                     &m_records, m_errno))
            return false;
        m_listed = m_segments.size();
        return true;
    }
    // The list written while recording is replaced by one recorded as the recording's.
    platform::PendingFiles pending;
    pending.setLeftover(platform::PendingFiles::Leftover::Kept);
    pending.setStopError(m_errno);
    const std::string path = pending.add(m_list, platform::PendingFiles::Taken::Replace);
    if (path.empty() || !ZRSegmentList::writeFile(path, ZRSegmentList::Kind::Mpeg, m_segments) ||
        !pending.publish())
        return false;
    m_list = pending.published().front();
    m_listed = m_segments.size();
    for (const std::string& recorded : pending.recorded())
        m_records.push_back({platform::RecordingRecord::Kind::Pending, recorded});
    return true;
}

bool ZRMpegSegmentWriter::close() {
    if (!m_opened) return !m_failed;
    if (!m_failed) process(true);
    m_held.clear();
    const bool ended = endLastSegment();
    m_opened = false;
    if (m_segments.empty()) return ended && !m_failed;
    // What stopped the capture stays in its records for the next start to tell.
    const int stopError = m_errno;
    platform::RecordingEnd end{platform::RecordingEnd::Stage::Named, stopError, 0};
    if (m_segments.size() == 1) {
        // The single file, too, takes a free name rather than replace a file; one that cannot
        // take it is kept under its segment's name.
        std::string single;
        if (platform::moveOwnFile(m_segments.front(), m_base + ".mpg", single)) {
            m_segments.front() = single;
        } else {
            const int err = errno;
            fail("cannot rename " + m_segments.front() + ": " + std::strerror(err), err);
            end = {platform::RecordingEnd::Stage::Unnamed, stopError, err};
        }
        m_results = {m_segments.front()};
    } else if (writeFinalList()) {
        m_results = {m_list};
    } else {
        const int err = errno;
        fail("cannot write " + listPath() + ": " + std::strerror(err), err);
        // A list written while recording that names every segment still stands for them; else
        // the segments are the capture.
        m_results = m_listed == m_segments.size() ? std::vector<std::string>{m_list} : m_segments;
    }
    // The segments stay recorded as the program's until the caller has listed the capture.
    for (const std::string& segment : m_segments) {
        platform::setOwnFileEnd(segment, end);
        m_records.push_back({platform::RecordingRecord::Kind::Own, segment});
    }
    return ended && !m_failed;
}

} // namespace segments
