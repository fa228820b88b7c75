#pragma once

#include "platform/system/RecordingRecords.h"

#include <string>
#include <vector>

/// Files the program creates for a recording, told from files the user made: each is created
/// exclusively (never over a file that stands under its name) and recorded in the state folder
/// ("own/") with its identity, so that a later run can still recognise an empty leftover of its
/// own; a file the user put under the same name later is never taken for it. Its writer holds
/// the file's lock (flock) for as long as the descriptor `createOwnFile` gave stays open, so that
/// what repairs or cleans such files (`holdOwnFile`) passes over a file still being written, in
/// this process or another.
/// Thread-safety: reentrant; separate processes may create and look up files at once.
namespace platform {

/// Creates `path` exclusively, opened with `flags` (plus O_CREAT, O_EXCL and O_CLOEXEC), locks
/// it and records it as the program's. The descriptor, which holds the lock until it is closed,
/// or -1 with `errno` set (EEXIST when anything stands under the name).
int createOwnFile(const std::string& path, int flags);
/// Creates the first of `target` and its free names ("<stem> (2)<ext>", ...) that nothing
/// stands under, as `createOwnFile`; `name` is the name taken.
int createOwnFileUnderFreeName(const std::string& target, int flags, std::string& name);
/// Renames the program's file `from` to the first of `target` and its free names that nothing
/// stands under (never replacing a file), moving its record along; `name` is the name taken.
bool moveOwnFile(const std::string& from, const std::string& target, std::string& name);
/// True when `path` is a regular file the program created with `createOwnFile` and that
/// nothing has replaced since.
bool isOwnFile(const std::string& path);
/// Forgets the record of `path`; the file stays.
void forgetOwnFile(const std::string& path);
/// Keeps in the record of the program's file `path` how its recording's writer left it (a
/// record says `Writing` until then); nothing for a file that is not the program's.
void setOwnFileEnd(const std::string& path, const RecordingEnd& end);
/// How the recording's writer left the file `path`, as its record says; `Writing` without one.
RecordingEnd ownFileEnd(const std::string& path);
/// Every file recorded as the program's that still is (`isOwnFile`): what a recording left
/// without finishing, its writer having been stopped before it could forget them, and the files
/// live writers are writing now (take hold of one before acting on it). In no particular order.
std::vector<std::string> ownFiles();

/// The hold of a file of the program's whose writer is gone: the file's lock, so that no other
/// start repairs or removes it meanwhile. Released when the object goes.
class OwnFileHold {
public:
    OwnFileHold() = default;
    explicit OwnFileHold(int fd) : m_fd(fd) {}
    ~OwnFileHold();
    OwnFileHold(OwnFileHold&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    OwnFileHold& operator=(OwnFileHold&& other) noexcept;
    OwnFileHold(const OwnFileHold&) = delete;
    OwnFileHold& operator=(const OwnFileHold&) = delete;

    /// True when the file is held.
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

/// Takes hold of `path` when it is the program's file (`isOwnFile`) and no live writer holds
/// its lock; empty for a file still being written (`errno` EWOULDBLOCK) and for any other
/// (a file of the user's, one gone).
[[nodiscard]] OwnFileHold holdOwnFile(const std::string& path);

} // namespace platform
