/*
 * Finds the first reason files cannot be created as an errno value: names are checked for
 * plainness before the folder is touched, then the folder's existence, kind and write access, then
 * each name's length against the folder's limit.
 */
#include "platform/system/FileNameCheck.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

bool isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

} // namespace

int fileCreationProblem(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (!isPlainName(name)) return EINVAL;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 for no limit or an error; NAME_MAX stands in then.
    if (limit <= 0) limit = NAME_MAX;
    for (const std::string& name : names)
        if (long(name.size()) > limit) return ENAMETOOLONG;
    return 0;
}

} // namespace platform
