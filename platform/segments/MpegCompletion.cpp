#include "platform/segments/MpegCompletion.h"

#include "platform/segments/MpegPack.h"
#include "platform/segments/MpegTail.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace segments {

namespace {

constexpr uint8_t kEndCode[4] = {0, 0, 1, kEndCodeId};
// The end of a file is searched this far back for its last whole pack: packs are a few
// kilobytes, and room reserved ahead is at most a quarter megabyte.
constexpr int64_t kTailWindow = 512 * 1024;

bool readAt(int fd, uint8_t* data, size_t size, int64_t at) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, off_t(at + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Where the pack at `at` of `b` ends when it is whole: its packets, walked by their lengths,
// end where the next pack or the end code starts, or where the data ends (`dataEnd`: the zeros
// of reserved room may follow), zero stuffing after them running to the next pack; -1 when it
// is cut short or its packets lose their way. (A last packet whose own last bytes are zeros
// cannot be told from one cut short there: it goes too.)
int64_t wholePackEnd(const std::vector<uint8_t>& b, size_t at, size_t dataEnd) {
    const int header = packHeaderLength(std::span(b).subspan(std::min(at, b.size())));
    if (header == 0) return -1;
    size_t p = at + size_t(header);
    for (;;) {
        if (p == dataEnd || p == b.size()) return int64_t(p);
        if (p + 3 <= b.size() && b[p] == 0 && b[p + 1] == 0 && b[p + 2] == 0) {
            // Zeros after the packets: stuffing to the pack's end (some muxers write it), or,
            // after the last pack, reserved room.
            for (size_t next = p; next + 4 <= dataEnd; ++next)
                if (b[next] == 0 && b[next + 1] == 0 && b[next + 2] == 1 && b[next + 3] == 0xBA)
                    return int64_t(next);
            return int64_t(p);
        }
        if (p + 4 > dataEnd) return -1;
        if (b[p] != 0 || b[p + 1] != 0 || b[p + 2] != 1) return -1;
        const uint8_t id = b[p + 3];
        if (id == 0xBA || id == kEndCodeId) return int64_t(p);
        if (id < 0xBB) return -1;
        if (p + 6 > b.size()) return -1;
        p += 6 + (size_t(b[p + 4]) << 8 | b[p + 5]);
        // A packet that runs past the data was cut short.
        if (p > dataEnd && p != b.size()) return -1;
    }
}

MpegCompletion failed(const std::string& what, const std::string& path) {
    MpegCompletion done;
    done.outcome = MpegCompletion::Outcome::Failed;
    done.error = what + " " + path + ": " + std::strerror(errno);
    return done;
}

} // namespace

MpegCompletion completeCutShortMpeg(const std::string& path) {
    MpegCompletion done;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failed("cannot open", path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failed("cannot read", path);
    const int64_t length = info.st_size;
    uint8_t head[4] = {};
    if (length < 4 || !readAt(fd, head, 4, 0) || !isPackStart(head)) {
        done.outcome = MpegCompletion::Outcome::NotMpeg;
        return done;
    }
    uint8_t tail[4] = {};
    if (!readAt(fd, tail, 4, length - 4)) return failed("cannot read", path);
    if (std::equal(tail, tail + 4, kEndCode)) {
        done.outcome = MpegCompletion::Outcome::WasWhole;
        done.packBytes = length - 4;
        return done;
    }
    const int64_t from = std::max<int64_t>(0, length - kTailWindow);
    std::vector<uint8_t> b(size_t(length - from));
    if (!readAt(fd, b.data(), b.size(), from)) return failed("cannot read", path);
    // Room reserved ahead reads as zeros after the data.
    size_t dataEnd = b.size();
    while (dataEnd > 0 && b[dataEnd - 1] == 0)
        --dataEnd;
    // The last pack start whose pack is whole; the packs before it are taken as written (each
    // was written whole, one after the other).
    int64_t cut = 0;
    for (size_t i = b.size() >= 4 ? b.size() - 4 : 0;; --i) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == 0xBA) {
            if (const int64_t end = wholePackEnd(b, i, dataEnd); end >= 0) {
                cut = from + end;
                break;
            }
        }
        if (i == 0) break;
    }
    done.packBytes = cut;
    if (cut == 0) {
        done.outcome = MpegCompletion::Outcome::Completed;
        return done;
    }
    // The end code's place first, then the tail made whole within the file, then the end code:
    // a start stopped before it does all of it again.
    if (::ftruncate(fd, cut + 4) != 0) return failed("cannot cut", path);
    (void)endTornTail(path, cut);
    if (::pwrite(fd, kEndCode, sizeof kEndCode, off_t(cut)) != ssize_t(sizeof kEndCode) ||
        ::fsync(fd) != 0)
        return failed("cannot write", path);
    done.outcome = MpegCompletion::Outcome::Completed;
    return done;
}

} // namespace segments
