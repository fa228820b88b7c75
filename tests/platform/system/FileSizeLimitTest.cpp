#include "platform/system/FileSizeLimit.h"

#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Under a file size limit a write past it fails as on a full disk, and the process goes on: a
// start-up repair that writes a capture's index past the limit says why instead of ending the
// program (every start after it, too).
TEST(FileSizeLimit, AWritePastTheLimitFailsAndTheProcessGoesOn) {
    const std::string path = (testsupport::homeFolder() + "/limited.bin").toStdString();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::failWritesPastFileSizeLimit();
        const rlimit limit{4096, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char block[1024] = {};
        const bool within = fd >= 0 && ::pwrite(fd, block, sizeof block, 0) == 1024;
        const bool refused = ::pwrite(fd, block, sizeof block, 8192) < 0 && errno == EFBIG;
        ::_exit(within && refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QFile::remove(QString::fromStdString(path));
}
