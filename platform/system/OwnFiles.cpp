#include "platform/system/OwnFiles.h"

#include "platform/system/FileIdentity.h"
#include "platform/system/PendingFiles.h"
#include "platform/system/RecordingRecords.h"
#include "platform/system/SystemPaths.h"

#include <QFile>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kRecords = "own";
constexpr int kFreeNames = 1000;
constexpr size_t kMaxRecordBytes = PATH_MAX + 256;

// Records are keyed by the file's folder as the system resolves it, so that the same file
// reached through another spelling of its folder ("a//b", "a/./b", a link) is still known.
std::string keyOf(const std::string& path) {
    const std::string absolute = absolutePath(path);
    const size_t slash = absolute.find_last_of('/');
    const std::string folder = slash == 0 ? "/" : absolute.substr(0, slash);
    char resolved[PATH_MAX];
    if (!::realpath(folder.c_str(), resolved)) return absolute;
    const std::string base(resolved);
    return (base == "/" ? base : base + "/") + absolute.substr(slash + 1);
}

// A record that cannot be written only means that the file is not recognised as ours later:
// it is then left alone like a file of the user's.
// The recording's end follows on a line of its own, which readers of the first two lines pass
// over.
void writeRecord(const std::string& path, const FileIdentity& id, const RecordingEnd& end = {}) {
    const std::string absolute = keyOf(path);
    std::FILE* file = std::fopen(identityRecordPath(kRecords, absolute).c_str(), "wb");
    if (!file) return;
    std::fprintf(file, "%s\n%" PRIu32 " %" PRIu32 " %" PRIu64 " %" PRId64 " %" PRIu32 "\n%s\n",
                 absolute.c_str(), id.deviceMajor, id.deviceMinor, id.inode, id.bornSeconds,
                 id.bornNanoseconds, recordingEndLine(end).c_str());
    std::fclose(file);
}

struct Record {
    FileIdentity identity;
    RecordingEnd end; // records written before they kept it say `Writing`
};

std::optional<Record> readFullRecord(const std::string& path) {
    const std::string absolute = keyOf(path);
    std::FILE* file = std::fopen(identityRecordPath(kRecords, absolute).c_str(), "rb");
    if (!file) return std::nullopt;
    std::string text(kMaxRecordBytes, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    const size_t end = text.find('\n');
    if (end == std::string::npos || text.compare(0, end, absolute) != 0) return std::nullopt;
    Record record;
    FileIdentity& id = record.identity;
    if (std::sscanf(text.c_str() + end + 1,
                    "%" SCNu32 " %" SCNu32 " %" SCNu64 " %" SCNd64 " %" SCNu32, &id.deviceMajor,
                    &id.deviceMinor, &id.inode, &id.bornSeconds, &id.bornNanoseconds) != 5)
        return std::nullopt;
    if (const size_t second = text.find('\n', end + 1); second != std::string::npos)
        if (const size_t third = text.find('\n', second + 1); third != std::string::npos)
            record.end =
                recordingEndOf(std::string_view(text).substr(second + 1, third - second - 1));
    return record;
}

std::optional<FileIdentity> readRecord(const std::string& path) {
    const std::optional<Record> record = readFullRecord(path);
    if (!record) return std::nullopt;
    return record->identity;
}

} // namespace

int createOwnFile(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // Locked before it is recorded, so that no start takes it for a leftover. Only someone who
    // took the new file for a leftover (an inode given again, on a file system that keeps no
    // birth time) holds the lock already: it is not recorded then, and stays unknown.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        if (const std::optional<FileIdentity> id = fileIdentity(fd, "", AT_EMPTY_PATH))
            writeRecord(path, *id);
    return fd;
}

int createOwnFileUnderFreeName(const std::string& target, int flags, std::string& name) {
    for (int n = 1; n <= kFreeNames; ++n) {
        name = n == 1 ? target : PendingFiles::freeName(target, n);
        const int fd = createOwnFile(name, flags);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool moveOwnFile(const std::string& from, const std::string& target, std::string& name) {
    const bool own = isOwnFile(from);
    const RecordingEnd end = own ? ownFileEnd(from) : RecordingEnd();
    if (!PendingFiles::moveToFreeName(from, target, name)) return false;
    forgetOwnFile(from);
    if (own)
        if (const std::optional<FileIdentity> id =
                fileIdentity(AT_FDCWD, name.c_str(), AT_SYMLINK_NOFOLLOW))
            writeRecord(name, *id, end);
    return true;
}

void setOwnFileEnd(const std::string& path, const RecordingEnd& end) {
    const std::optional<Record> record = readFullRecord(path);
    if (record && fileIdentity(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW) == record->identity)
        writeRecord(path, record->identity, end);
}

RecordingEnd ownFileEnd(const std::string& path) {
    const std::optional<Record> record = readFullRecord(path);
    return record ? record->end : RecordingEnd();
}

bool isOwnFile(const std::string& path) {
    const std::optional<FileIdentity> record = readRecord(path);
    return record && fileIdentity(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW) == record;
}

void forgetOwnFile(const std::string& path) {
    ::unlink(identityRecordPath(kRecords, keyOf(path)).c_str());
}

OwnFileHold::~OwnFileHold() {
    if (m_fd >= 0) ::close(m_fd);
}

OwnFileHold& OwnFileHold::operator=(OwnFileHold&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

OwnFileHold holdOwnFile(const std::string& path) {
    const std::optional<FileIdentity> record = readRecord(path);
    // Looked at by name first, so that a device or a FIFO under the name is never opened.
    if (!record || fileIdentity(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW) != record) {
        errno = ENOENT;
        return {};
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    if (fileIdentity(fd, "", AT_EMPTY_PATH) != record) {
        ::close(fd);
        errno = ENOENT;
        return {};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return {};
    }
    return OwnFileHold(fd);
}

std::vector<std::string> ownFiles() {
    std::vector<std::string> files;
    for (std::string& path : recordedPaths(kRecords))
        if (isOwnFile(path)) files.push_back(std::move(path));
    return files;
}

} // namespace platform
