#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// What tells a file this program made from a later file of the same name.
namespace platform {

/// Where a regular file lies and, where the file system keeps it, the moment it was made (an
/// inode number alone is soon given again).
struct FileIdentity {
    uint32_t deviceMajor = 0;
    uint32_t deviceMinor = 0;
    uint64_t inode = 0;
    int64_t bornSeconds = 0;
    uint32_t bornNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// The identity of the regular file `path` relative to `directory` (statx flags `flags`);
/// nothing for any other kind of entry or a missing one: only regular files are ever ours.
std::optional<FileIdentity> fileIdentity(int directory, const char* path, int flags);
/// `path` made absolute against the current folder.
std::string absolutePath(const std::string& path);
/// The record file in the state folder's `folder` that stands for `absolutePath` (named after
/// a hash of it; the folder is created when missing).
std::string identityRecordPath(const char* folder, const std::string& absolutePath);
/// The state folder's `folder` of records, where `identityRecordPath` puts them.
std::string identityRecordFolder(const char* folder);
/// The paths the records in the state folder's `folder` stand for (each record's first line;
/// records of no path are passed over), in no particular order.
std::vector<std::string> recordedPaths(const char* folder);

} // namespace platform
