/*
 * Gives regular files an identity (device, inode and, where kept, birth time) through statx, and
 * keeps record files about paths in a folder of the state folder. identityRecordPath and
 * recordedPaths both go through identityRecordFolder, so records written under a folder name are
 * listed back under the same one. A record's first line is the absolute path it stands for.
 */
#include "platform/system/FileIdentity.h"

#include "platform/system/SystemPaths.h"

#include <QFile>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::optional<FileIdentity> fileIdentity(int directory, const char* path, int flags) {
    struct statx info {};
    if (::statx(directory, path, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0 ||
        !S_ISREG(info.stx_mode))
        return std::nullopt;
    FileIdentity id;
    id.deviceMajor = info.stx_dev_major;
    id.deviceMinor = info.stx_dev_minor;
    id.inode = info.stx_ino;
    // Without a birth time both fields stay 0, so identities on such a file system compare by
    // device and inode alone.
    if (info.stx_mask & STATX_BTIME) {
        id.bornSeconds = info.stx_btime.tv_sec;
        id.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    return id;
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    char folder[PATH_MAX];
    // When the current folder cannot be read, a relative path comes back unchanged.
    if (!::getcwd(folder, sizeof folder)) return path;
    return std::string(folder) + "/" + path;
}

// The path inside a record tells it from another whose path has the same hash.
std::string identityRecordPath(const char* folder, const std::string& absolute) {
    // 64-bit FNV-1a over the path's bytes; records whose paths collide share a file, which their
    // first line tells apart.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : absolute) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    const std::string records = identityRecordFolder(folder);
    ::mkdir(records.c_str(), 0700);
    char name[24];
    // A slash, 16 hex digits and the terminator take 18 bytes, within the 24.
    std::snprintf(name, sizeof name, "/%016" PRIx64, hash);
    return records + name;
}

} // namespace platform

namespace platform {

std::string identityRecordFolder(const char* folder) {
    return QFile::encodeName(stateFolder()).toStdString() + "/" + folder;
}

std::vector<std::string> recordedPaths(const char* folder) {
    std::vector<std::string> paths;
    const std::string records = identityRecordFolder(folder);
    DIR* listing = ::opendir(records.c_str());
    if (!listing) return paths;
    while (const dirent* entry = ::readdir(listing)) {
        // Skips ".", ".." and any hidden entry.
        if (entry->d_name[0] == '.') continue;
        std::FILE* file = std::fopen((records + "/" + entry->d_name).c_str(), "rb");
        if (!file) continue;
        // A record holds its path and a line of identity: no more than a path's length and a
        // little.
        std::string text(PATH_MAX + 256, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), file));
        std::fclose(file);
        const size_t end = text.find('\n');
        // A record without a line break, or with an empty first line, is passed over.
        if (end != std::string::npos && end > 0) paths.push_back(text.substr(0, end));
    }
    ::closedir(listing);
    return paths;
}

} // namespace platform
