#include "platform/system/PendingFiles.h"

#include "platform/system/FileIdentity.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Pending names tried for one target, and free names for one published file, before giving up.
constexpr int kPendingNames = 100;
constexpr int kFreeNames = 1000;
// A record is a path and a few numbers.
constexpr size_t kMaxRecordBytes = PATH_MAX + 256;

using Identity = FileIdentity;

struct Record {
    Identity identity;
    bool kept = false;
};

std::optional<Identity> identityOf(int directory, const char* path, int flags) {
    return fileIdentity(directory, path, flags);
}

std::string absolute(const std::string& path) {
    return absolutePath(path);
}

std::string recordPath(const std::string& absolutePending) {
    return identityRecordPath("pending", absolutePending);
}

// A record that cannot be written only means that a leftover of this output is not recognised:
// the next output passes over it like over a file of the user's.
void writeRecord(const std::string& pending, const Identity& id, bool kept) {
    const std::string path = absolute(pending);
    std::FILE* file = std::fopen(recordPath(path).c_str(), "wb");
    if (!file) return;
    std::fprintf(file, "%s\n%d %" PRIu32 " %" PRIu32 " %" PRIu64 " %" PRId64 " %" PRIu32 "\n",
                 path.c_str(), kept ? 1 : 0, id.deviceMajor, id.deviceMinor, id.inode,
                 id.bornSeconds, id.bornNanoseconds);
    std::fclose(file);
}

std::optional<Record> readRecord(const std::string& pending) {
    const std::string path = absolute(pending);
    std::FILE* file = std::fopen(recordPath(path).c_str(), "rb");
    if (!file) return std::nullopt;
    std::string text(kMaxRecordBytes, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    const size_t end = text.find('\n');
    if (end == std::string::npos || text.compare(0, end, path) != 0) return std::nullopt;
    Record record;
    int kept = 0;
    Identity& id = record.identity;
    if (std::sscanf(text.c_str() + end + 1,
                    "%d %" SCNu32 " %" SCNu32 " %" SCNu64 " %" SCNd64 " %" SCNu32, &kept,
                    &id.deviceMajor, &id.deviceMinor, &id.inode, &id.bornSeconds,
                    &id.bornNanoseconds) != 6)
        return std::nullopt;
    record.kept = kept != 0;
    return record;
}

void removeRecord(const std::string& pending) {
    ::unlink(recordPath(absolute(pending)).c_str());
}

// The pending file of a crashed output, locked by us, or -1 when `pending` is anything else: a
// file the user made, one of a live output (its lock is held), or a recording's leftover.
int lockedLeftover(const std::string& pending) {
    const std::optional<Record> record = readRecord(pending);
    if (!record || record->kept) return -1;
    // Looked at by name first, so that a device or a FIFO under the name is never opened.
    if (identityOf(AT_FDCWD, pending.c_str(), AT_SYMLINK_NOFOLLOW) != record->identity) return -1;
    const int fd = ::open(pending.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (identityOf(fd, "", AT_EMPTY_PATH) != record->identity ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Move { Done, Taken, Failed };

// Renames `from` to `to` only when nothing stands at `to`.
Move renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Move::Done;
    if (errno == EEXIST) return Move::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Move::Failed;
    // A file system without that rename: a hard link is just as sure not to replace.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return Move::Done;
    }
    if (errno == EEXIST) return Move::Taken;
    // Nor hard links (FAT): look first; only a file made in between could still be replaced.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) return Move::Taken;
    return std::rename(from.c_str(), to.c_str()) == 0 ? Move::Done : Move::Failed;
}

bool publishUnderFreeName(const std::string& from, const std::string& target, std::string& name) {
    for (int n = 1; n <= kFreeNames; ++n) {
        name = n == 1 ? target : PendingFiles::freeName(target, n);
        switch (renameWithoutReplacing(from, name)) {
        case Move::Done:
            return true;
        case Move::Taken:
            continue;
        case Move::Failed:
            return false;
        }
    }
    return false;
}

} // namespace

std::string PendingFiles::freeName(const std::string& target, int n) {
    const size_t slash = target.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = target.find_last_of('.');
    // A name's leading dot hides it; it starts no extension.
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    const std::string stem = hasExtension ? target.substr(0, dot) : target;
    const std::string extension = hasExtension ? target.substr(dot) : std::string();
    return stem + " (" + std::to_string(n) + ")" + extension;
}

PendingFiles::~PendingFiles() {
    discard();
}

std::string PendingFiles::add(const std::string& target, Taken taken) {
    struct stat info {};
    if (taken == Taken::Replace && ::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        m_files.push_back({target, {}, taken, -1});
        return target;
    }
    for (int n = 1; n <= kPendingNames; ++n) {
        const std::string pending =
            n == 1 ? target + ".part" : target + "." + std::to_string(n) + ".part";
        // Twice at most: once more after taking away a leftover of our own.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int fd = ::open(pending.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                // Locked before it is recorded, so that no one takes it for a leftover. Only
                // someone who took the new file for a leftover (an inode given again, on a file
                // system that keeps no birth time) holds the lock already: it is theirs then.
                if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                    ::close(fd);
                    break;
                }
                if (const std::optional<Identity> id = identityOf(fd, "", AT_EMPTY_PATH))
                    writeRecord(pending, *id, m_leftover == Leftover::Kept);
                m_files.push_back({target, pending, taken, fd});
                return pending;
            }
            if (errno != EEXIST) return {};
            if (attempt > 0) break;
            const int leftover = lockedLeftover(pending);
            if (leftover < 0) break;
            ::unlink(pending.c_str());
            removeRecord(pending);
            ::close(leftover);
        }
    }
    errno = EEXIST;
    return {};
}

bool PendingFiles::moveToFreeName(const std::string& from, const std::string& target,
                                  std::string& name) {
    return publishUnderFreeName(from, target, name);
}

bool PendingFiles::publish() {
    m_published.clear();
    // Every target a file replaces is first kept under a backup name, so that a publish that
    // fails part way puts the old targets back: each target ends either old or new, whole.
    std::vector<Backup> backups(m_files.size());
    bool ok = true;
    for (size_t i = 0; i < m_files.size() && ok; ++i) {
        const File& file = m_files[i];
        struct stat info {};
        if (file.temporary.empty() || file.taken != Taken::Replace ||
            ::lstat(file.target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        ok = keepAside(file.target, backups[i]);
    }
    std::vector<std::string> names;
    for (size_t i = 0; i < m_files.size() && ok; ++i) {
        File& file = m_files[i];
        std::string name = file.target;
        if (!file.temporary.empty())
            ok = file.taken == Taken::Replace
                     ? std::rename(file.temporary.c_str(), file.target.c_str()) == 0
                     : publishUnderFreeName(file.temporary, file.target, name);
        if (ok) names.push_back(std::move(name));
    }
    if (!ok) {
        // The new files already renamed go again, and the old targets come back over them;
        // those written in place stay.
        for (size_t done = 0; done < names.size(); ++done) {
            const File& file = m_files[done];
            if (file.temporary.empty()) continue;
            if (backups[done].path.empty() ||
                std::rename(backups[done].path.c_str(), file.target.c_str()) != 0)
                std::remove(names[done].c_str());
            backups[done].path.clear();
        }
        for (Backup& backup : backups)
            putBack(backup);
        for (size_t done = 0; done < names.size(); ++done) {
            if (!m_files[done].temporary.empty()) removeRecord(m_files[done].temporary);
            release(m_files[done]);
        }
        m_files.erase(m_files.begin(), m_files.begin() + std::ptrdiff_t(names.size()));
        discard();
        return false;
    }
    for (Backup& backup : backups)
        if (!backup.path.empty()) ::unlink(backup.path.c_str());
    for (File& file : m_files) {
        if (!file.temporary.empty()) removeRecord(file.temporary);
        release(file);
    }
    m_files.clear();
    m_published = std::move(names);
    return true;
}

// A second link where the file system has links, so that the target never goes missing; else
// the target itself moves aside until its replacement is in place.
bool PendingFiles::keepAside(const std::string& target, Backup& backup) {
    for (int n = 1; n <= kPendingNames; ++n) {
        const std::string name =
            n == 1 ? target + ".old" : target + "." + std::to_string(n) + ".old";
        if (::link(target.c_str(), name.c_str()) == 0) {
            backup = {name, target, true};
            return true;
        }
        if (errno == EEXIST) continue;
        switch (renameWithoutReplacing(target, name)) {
        case Move::Done:
            backup = {name, target, false};
            return true;
        case Move::Taken:
            continue;
        case Move::Failed:
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

// Undoes `keepAside` for a target that was not replaced.
void PendingFiles::putBack(Backup& backup) {
    if (backup.path.empty()) return;
    if (backup.linked)
        ::unlink(backup.path.c_str());
    else
        (void)renameWithoutReplacing(backup.path, backup.target);
    backup.path.clear();
}

void PendingFiles::discard() {
    for (File& file : m_files) {
        if (!file.temporary.empty()) {
            ::unlink(file.temporary.c_str());
            removeRecord(file.temporary);
        }
        release(file);
    }
    m_files.clear();
}

void PendingFiles::release(File& file) {
    if (file.lock >= 0) ::close(file.lock);
    file.lock = -1;
}

} // namespace platform
