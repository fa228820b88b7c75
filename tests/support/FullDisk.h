#pragma once

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

/// Runs `body` in a child process whose files cannot grow beyond `bytes` (writes past it fail
/// as on a full disk; SIGXFSZ is ignored so that they fail instead of ending the process).
/// True when the child ended normally and `body` answered true.
template <class Body> bool onFullDisk(long bytes, Body body) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// While it lives, the files of this process cannot grow beyond `bytes`: writes past it fail as
/// on a full disk (SIGXFSZ ignored meanwhile). For code that cannot run in a forked child (a
/// window and the engine's threads); every thread's writes are limited, so keep it short.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long bytes) {
        m_signal = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
        rlimit limit = m_limit;
        limit.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
        ::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_limit{};
    sighandler_t m_signal = SIG_DFL;
};

} // namespace testsupport
