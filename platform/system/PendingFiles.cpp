#include "platform/system/PendingFiles.h"

#include "platform/system/FileIdentity.h"
#include "platform/system/RecordingRecords.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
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
    std::string target; // empty in records written before they named it
    RecordingEnd end;   // a recording's; records written before they kept it say `Writing`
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
void writeRecord(const std::string& pending, const Identity& id, bool kept,
                 const std::string& target, const RecordingEnd& end = {}) {
    const std::string path = absolute(pending);
    std::FILE* file = std::fopen(recordPath(path).c_str(), "wb");
    if (!file) return;
    // The recording's end follows the target on a line of its own, which readers of the first
    // three lines pass over.
    std::fprintf(
        file, "%s\n%d %" PRIu32 " %" PRIu32 " %" PRIu64 " %" PRId64 " %" PRIu32 "\n%s\n%s\n",
        path.c_str(), kept ? 1 : 0, id.deviceMajor, id.deviceMinor, id.inode, id.bornSeconds,
        id.bornNanoseconds, absolute(target).c_str(), recordingEndLine(end).c_str());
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
    // The target follows on a line of its own (see `targetOf`).
    const size_t second = text.find('\n', end + 1);
    if (second != std::string::npos) {
        const size_t third = text.find('\n', second + 1);
        if (third != std::string::npos) {
            record.target = text.substr(second + 1, third - second - 1);
            const size_t fourth = text.find('\n', third + 1);
            if (fourth != std::string::npos)
                record.end =
                    recordingEndOf(std::string_view(text).substr(third + 1, fourth - third - 1));
        }
    }
    return record;
}

void removeRecord(const std::string& pending) {
    ::unlink(recordPath(absolute(pending)).c_str());
}

// The pending file of a crashed output, locked by us, or -1 when `pending` is anything else: a
// file the user made or a leftover of the other kind (`kept`: a recording's), `errno` ENOENT; one
// of a live output (its lock is held), EWOULDBLOCK; or one that cannot be opened, the reason.
// `record` is the one read for `pending`.
int lockedLeftover(const std::string& pending, const std::optional<Record>& record,
                   bool kept = false) {
    // Looked at by name first, so that a device or a FIFO under the name is never opened.
    if (!record || record->kept != kept ||
        identityOf(AT_FDCWD, pending.c_str(), AT_SYMLINK_NOFOLLOW) != record->identity) {
        errno = ENOENT;
        return -1;
    }
    const int fd = ::open(pending.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    const bool same = identityOf(fd, "", AT_EMPTY_PATH) == record->identity;
    if (!same || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = same ? errno : ENOENT;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int lockedLeftover(const std::string& pending) {
    return lockedLeftover(pending, readRecord(pending));
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The target of the pending file `pending`: the one its record names when that is the name it
// was made for ("<target>.part", "<target>.<n>.part"), else the name it was made for by its own.
std::string targetOf(const std::string& pending, const Record& record) {
    if (!endsWith(pending, ".part")) return {};
    const std::string stem = pending.substr(0, pending.size() - 5);
    if (!record.target.empty() &&
        (stem == record.target ||
         (stem.size() > record.target.size() + 1 &&
          stem.compare(0, record.target.size() + 1, record.target + ".") == 0 &&
          stem.find_first_not_of("0123456789", record.target.size() + 1) == std::string::npos)))
        return record.target;
    const size_t dot = stem.find_last_of("./");
    if (dot != std::string::npos && stem[dot] == '.' && dot + 1 < stem.size() &&
        stem.find_first_not_of("0123456789", dot + 1) == std::string::npos)
        return stem.substr(0, dot);
    return stem;
}

// Renames `from` to `to` only when nothing stands at `to`.
RenameOutcome renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return RenameOutcome::Done;
    if (errno == EEXIST) return RenameOutcome::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return RenameOutcome::Failed;
    // A file system without that rename: a hard link is just as sure not to replace.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return RenameOutcome::Done;
    }
    if (errno == EEXIST) return RenameOutcome::Taken;
    // Nor hard links (FAT): look first; only a file made in between could still be replaced.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) return RenameOutcome::Taken;
    return std::rename(from.c_str(), to.c_str()) == 0 ? RenameOutcome::Done : RenameOutcome::Failed;
}

// Where a recording that took its name lies: under `target` or one of its free names, the file
// of `identity`; empty when it is found under none.
std::string publishedAs(const std::string& target, const Identity& identity) {
    for (int n = 1; n <= kFreeNames; ++n) {
        const std::string name = n == 1 ? target : PendingFiles::freeName(target, n);
        if (identityOf(AT_FDCWD, name.c_str(), AT_SYMLINK_NOFOLLOW) == identity) return name;
    }
    return {};
}

// Whether the folder of `path` is there to tell that a file is gone from it: a folder on a disk
// that is away keeps its records for when it comes back.
bool folderIsThere(const std::string& path) {
    const std::string parent = path.substr(0, std::max<size_t>(path.find_last_of('/'), 1));
    struct stat info {};
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool publishUnderFreeName(const std::string& from, const std::string& target, std::string& name) {
    for (int n = 1; n <= kFreeNames; ++n) {
        name = n == 1 ? target : PendingFiles::freeName(target, n);
        switch (renameWithoutReplacing(from, name)) {
        case RenameOutcome::Done:
            return true;
        case RenameOutcome::Taken:
            continue;
        case RenameOutcome::Failed:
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
    // The file the caller was told about, the only one the output may replace.
    const std::optional<Identity> agreed =
        taken == Taken::Replace ? identityOf(AT_FDCWD, target.c_str(), AT_SYMLINK_NOFOLLOW)
                                : std::nullopt;
    struct stat info {};
    if (taken == Taken::Replace && ::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        m_files.push_back({target, {}, taken, std::nullopt, -1});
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
                    writeRecord(pending, *id, m_leftover == Leftover::Kept, target);
                m_files.push_back({target, pending, taken, agreed, fd});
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
    if (!place()) return false;
    commit();
    return true;
}

bool PendingFiles::place() {
    m_published.clear();
    if (m_holding) return true;
    m_passedOver.clear();
    m_recorded.clear();
    const bool inPlace = std::any_of(m_files.begin(), m_files.end(),
                                     [](const File& file) { return file.temporary.empty(); });
    // A run with a file written in place (a device) cannot move: its files go one by one.
    bool placed = true;
    if (m_run && m_files.size() > 1 && !inPlace)
        placed = placeRun(0, m_files.size());
    else
        for (size_t i = 0; i < m_files.size() && placed; ++i)
            placed = m_files[i].temporary.empty() || placeRun(i, i + 1);
    if (!placed) {
        const int error = errno;
        (void)undo(0);
        // A recording cannot be made again: it stays for the next start to name.
        if (m_leftover == Leftover::Kept)
            keepAs(RecordingEnd::Stage::Unnamed, error);
        else
            discard();
        return false;
    }
    m_holding = true;
    m_published.assign(m_files.size(), std::string());
    for (size_t i = 0; i < m_files.size(); ++i)
        m_published[i] = m_files[i].target;
    for (const Placed& placed : m_placed)
        m_published[placed.file] = placed.name;
    return true;
}

bool PendingFiles::placeRun(size_t from, size_t to) {
    const std::string& first = m_files[from].target;
    for (int n = 1; n <= kFreeNames; ++n) {
        const std::string base = n == 1 ? first : freeName(first, n);
        const size_t start = m_placed.size();
        bool taken = false;
        for (size_t i = from; i < to && !taken; ++i) {
            const std::string name = i == from ? base : m_run(base, i - from);
            switch (placeAt(i, name, n == 1 && m_files[i].taken == Taken::Replace)) {
            case RenameOutcome::Done:
                break;
            case RenameOutcome::Taken:
                taken = true;
                if (n == 1) m_passedOver.push_back(name);
                break;
            case RenameOutcome::Failed:
                return false;
            }
        }
        if (!taken) return true;
        if (!undo(start)) return false;
    }
    return false;
}

// The target is replaced only while it holds the file agreed to, and that is checked by the
// rename itself: the two names are exchanged, and what came out is looked at. A stranger goes
// straight back. A file system without exchange moves the target aside first and looks at it
// there; the file then goes in only where nothing stands.
RenameOutcome PendingFiles::placeAt(size_t index, const std::string& name, bool mayReplace) {
    File& file = m_files[index];
    const std::optional<FileIdentity>& agreed = file.agreed;
    if (mayReplace && agreed) {
        if (::renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, name.c_str(),
                        RENAME_EXCHANGE) == 0) {
            if (identityOf(AT_FDCWD, file.temporary.c_str(), AT_SYMLINK_NOFOLLOW) == agreed) {
                m_placed.push_back({index, name, Placed::Aside::Exchanged, {}});
                return RenameOutcome::Done;
            }
            if (::renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, name.c_str(),
                            RENAME_EXCHANGE) != 0) {
                // The stranger is stuck under the pending name: it is not ours to remove, and
                // the file stays under the target for the caller to report.
                file.temporary.clear();
                return RenameOutcome::Failed;
            }
            return RenameOutcome::Taken;
        }
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            std::string backup;
            for (int n = 1; n <= kPendingNames && backup.empty(); ++n) {
                const std::string aside =
                    n == 1 ? name + ".old" : name + "." + std::to_string(n) + ".old";
                switch (renameWithoutReplacing(name, aside)) {
                case RenameOutcome::Done:
                    backup = aside;
                    break;
                case RenameOutcome::Taken:
                    continue;
                case RenameOutcome::Failed:
                    if (errno == ENOENT)
                        n = kPendingNames; // the target went: nothing to replace
                    else
                        return RenameOutcome::Failed;
                }
            }
            if (!backup.empty()) {
                if (identityOf(AT_FDCWD, backup.c_str(), AT_SYMLINK_NOFOLLOW) != agreed) {
                    (void)renameWithoutReplacing(backup, name);
                    return RenameOutcome::Taken;
                }
                switch (renameWithoutReplacing(file.temporary, name)) {
                case RenameOutcome::Done:
                    m_placed.push_back({index, name, Placed::Aside::Moved, backup});
                    return RenameOutcome::Done;
                case RenameOutcome::Taken:
                    // A stranger came in between; the agreed file stays under its backup name.
                    return RenameOutcome::Taken;
                case RenameOutcome::Failed:
                    (void)renameWithoutReplacing(backup, name);
                    return RenameOutcome::Failed;
                }
            }
        } else if (errno != ENOENT) {
            return RenameOutcome::Failed;
        }
        // The target went away meanwhile: the file goes in only where nothing stands.
    }
    const RenameOutcome outcome = renameWithoutReplacing(file.temporary, name);
    if (outcome == RenameOutcome::Done) m_placed.push_back({index, name, Placed::Aside::None, {}});
    return outcome;
}

bool PendingFiles::ownsFileAt(const File& file, const std::string& path) const {
    if (file.lock < 0) return false;
    const std::optional<FileIdentity> ours = identityOf(file.lock, "", AT_EMPTY_PATH);
    return ours && identityOf(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW) == ours;
}

// A placed file goes back to its pending name only while it is still the one under its name,
// and that is checked at the rename itself, as the publish checks what it replaces: the names
// are exchanged (or the file moved back) and what came out is looked at. A file that came under
// the name since it was placed is not ours: it stays there, and what the placed file replaced
// keeps a free name beside it rather than being lost.
bool PendingFiles::undo(size_t from) {
    bool ok = true;
    while (m_placed.size() > from) {
        const Placed placed = m_placed.back();
        m_placed.pop_back();
        File& file = m_files[placed.file];
        // What the placed file replaced, lying under the pending name or its backup name.
        const std::string replaced = placed.aside == Placed::Aside::Exchanged ? file.temporary
                                     : placed.aside == Placed::Aside::Moved   ? placed.backup
                                                                              : std::string();
        const auto keepReplaced = [&] {
            std::string name;
            if (!replaced.empty()) (void)moveToFreeName(replaced, placed.name, name);
        };
        if (!ownsFileAt(file, placed.name)) {
            keepReplaced();
            ok = false;
            continue;
        }
        switch (placed.aside) {
        case Placed::Aside::Exchanged:
            if (::renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, placed.name.c_str(),
                            RENAME_EXCHANGE) != 0)
                break;
            if (ownsFileAt(file, file.temporary)) continue;
            // A stranger came in between: it goes back under the name.
            if (::renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, placed.name.c_str(),
                            RENAME_EXCHANGE) == 0) {
                keepReplaced();
            } else {
                // The stranger is stuck under the pending name, which is not ours to remove.
                removeRecord(file.temporary);
                file.temporary.clear();
            }
            ok = false;
            continue;
        case Placed::Aside::Moved:
        case Placed::Aside::None:
            if (renameWithoutReplacing(placed.name, file.temporary) != RenameOutcome::Done) break;
            if (!ownsFileAt(file, file.temporary)) {
                if (renameWithoutReplacing(file.temporary, placed.name) != RenameOutcome::Done) {
                    removeRecord(file.temporary);
                    file.temporary.clear();
                }
                keepReplaced();
                ok = false;
                continue;
            }
            if (placed.aside == Placed::Aside::Moved)
                (void)renameWithoutReplacing(placed.backup, placed.name);
            continue;
        }
        // The file cannot go back to its pending name: it goes, as a failed output's would.
        ok = false;
        if (ownsFileAt(file, placed.name)) ::unlink(placed.name.c_str());
        if (placed.aside == Placed::Aside::Moved)
            (void)renameWithoutReplacing(placed.backup, placed.name);
        else if (placed.aside == Placed::Aside::Exchanged)
            (void)renameWithoutReplacing(file.temporary, placed.name);
    }
    return ok;
}

void PendingFiles::commit() {
    if (!m_holding) return;
    m_holding = false;
    for (const Placed& placed : m_placed) {
        File& file = m_files[placed.file];
        if (placed.aside == Placed::Aside::Exchanged &&
            identityOf(AT_FDCWD, file.temporary.c_str(), AT_SYMLINK_NOFOLLOW) == file.agreed)
            ::unlink(file.temporary.c_str());
        else if (placed.aside == Placed::Aside::Moved)
            ::unlink(placed.backup.c_str());
    }
    m_placed.clear();
    // A recording's records stay until the caller has listed it: a process ended before that
    // leaves them for the next start, which finds the recording under its name and lists it.
    if (m_leftover == Leftover::Kept) {
        m_end.stage = RecordingEnd::Stage::Named;
        rewriteRecords();
    }
    for (File& file : m_files) {
        if (!file.temporary.empty()) {
            if (m_leftover == Leftover::Kept)
                m_recorded.push_back(file.temporary);
            else
                removeRecord(file.temporary);
        }
        release(file);
    }
    m_files.clear();
}

void PendingFiles::rewriteRecords() {
    for (const File& file : m_files)
        if (!file.temporary.empty() && file.lock >= 0)
            if (const std::optional<Identity> id = identityOf(file.lock, "", AT_EMPTY_PATH))
                writeRecord(file.temporary, *id, m_leftover == Leftover::Kept, file.target, m_end);
}

void PendingFiles::discard() {
    m_published.clear();
    if (m_holding) {
        m_holding = false;
        (void)undo(0);
    }
    m_placed.clear();
    for (File& file : m_files) {
        if (!file.temporary.empty()) {
            ::unlink(file.temporary.c_str());
            removeRecord(file.temporary);
        }
        release(file);
    }
    m_files.clear();
}

void PendingFiles::keep(int closeError) {
    keepAs(RecordingEnd::Stage::Unclosed, closeError);
}

void PendingFiles::keepAs(RecordingEnd::Stage stage, int error) {
    m_published.clear();
    m_kept.clear();
    if (m_holding) return;
    m_placed.clear();
    if (m_leftover == Leftover::Kept) {
        m_end.stage = stage;
        m_end.closeError = error;
        rewriteRecords();
    }
    for (File& file : m_files) {
        if (!file.temporary.empty()) m_kept.push_back(file.temporary);
        release(file);
    }
    m_files.clear();
}

int PendingFiles::removeLeftovers() {
    const std::vector<std::string> paths = recordedPaths("pending");
    int removed = 0;
    for (const std::string& path : paths) {
        const std::optional<Record> record = readRecord(path);
        if (!record) continue;
        const int leftover = lockedLeftover(path, record);
        if (leftover >= 0) {
            if (::unlink(path.c_str()) == 0) ++removed;
            removeRecord(path);
            ::close(leftover);
            continue;
        }
        // A recording's record stays until its recording is listed; and a record outlives its
        // file only where the file's folder is there to tell.
        if (record->kept ||
            identityOf(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW) == record->identity)
            continue;
        if (folderIsThere(path)) removeRecord(path);
    }
    return removed;
}

std::vector<PendingFiles::KeptLeftover> PendingFiles::publishKeptLeftovers(const Prepare& prepare) {
    std::vector<KeptLeftover> found;
    for (const std::string& path : recordedPaths("pending")) {
        const std::optional<Record> record = readRecord(path);
        if (!record || !record->kept) continue;
        const std::string target = targetOf(path, *record);
        if (target.empty()) continue;
        // Locked while it is prepared and renamed, so that no other process takes it as well.
        const int leftover = lockedLeftover(path, record, true);
        if (leftover < 0) {
            if (errno == EWOULDBLOCK) continue; // a live recording's: not ours to tell
            if (errno != ENOENT) {
                found.push_back({path,
                                 {},
                                 "cannot open: " + std::string(std::strerror(errno)),
                                 false,
                                 record->end});
                continue;
            }
            // Gone from its pending name: named by a run stopped before it was listed, or no
            // recording of ours any more.
            if (std::string name = publishedAs(target, record->identity); !name.empty())
                found.push_back({path, std::move(name), {}, true, record->end});
            else if (folderIsThere(path))
                removeRecord(path);
            continue;
        }
        std::string why;
        switch (prepare ? prepare(path, why) : Prepared::Ready) {
        case Prepared::Empty:
            ::unlink(path.c_str());
            removeRecord(path);
            break;
        case Prepared::Failed:
            found.push_back({path, {}, why, false, record->end});
            break;
        case Prepared::Ready: {
            std::string name;
            if (publishUnderFreeName(path, target, name))
                found.push_back({path, name, {}, true, record->end});
            else
                found.push_back({path,
                                 {},
                                 "cannot take the name " + target + ": " + std::strerror(errno),
                                 true,
                                 record->end});
            break;
        }
        }
        ::close(leftover);
    }
    return found;
}

void PendingFiles::forgetKeptLeftover(const std::string& pending) {
    removeRecord(pending);
}

void PendingFiles::release(File& file) {
    if (file.lock >= 0) ::close(file.lock);
    file.lock = -1;
}

} // namespace platform
