#pragma once

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

/// While it lives, the file or folder `path` cannot be changed, as on a disk remounted read-only:
/// it is marked immutable where the file system allows it (which holds for root too), else its
/// mode loses its write bits (which holds for other users). `works` tells whether a change now
/// really fails; a test that needs it skips otherwise.
class Unwritable {
public:
    explicit Unwritable(const std::string& path) : m_path(path) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return;
        m_folder = S_ISDIR(info.st_mode);
        m_mode = info.st_mode & 07777;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                const int immutable = flags | FS_IMMUTABLE_FL;
                m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &immutable) == 0;
            }
            ::close(fd);
        }
        if (!m_immutable) ::chmod(path.c_str(), m_mode & ~mode_t(0222));
    }
    ~Unwritable() {
        if (m_immutable) {
            const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
        }
        ::chmod(m_path.c_str(), m_mode);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    bool works() const {
        if (!m_folder) {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            return fd < 0;
        }
        const std::string probe = m_path + "/.unwritable-probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

private:
    std::string m_path;
    bool m_folder = false;
    bool m_immutable = false;
    mode_t m_mode = 0;
};

} // namespace testsupport
