#include "platform/system/OwnFiles.h"

#include "platform/system/FileIdentity.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ownFolder(const char* name) {
    const QString path = testsupport::homeFolder() + "/own-" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path.toStdString();
}

} // namespace

// A file the program writes is held by its writer for as long as the writer's descriptor is
// open, in another process or this one: no start takes hold of it meanwhile. Once the writer is
// gone (killed), one start at a time does; a file of the user's under a recorded name never.
TEST(OwnFiles, AFileIsHeldOnlyOnceItsWriterIsGone) {
    const std::string dir = ownFolder("hold");
    const std::string path = dir + "/capture000101.avi";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = platform::createOwnFile(path, O_RDWR);
        const bool written = fd >= 0 && ::write(fd, "frames", 6) == 6;
        (void)!::write(ready[1], written ? "y" : "n", 1);
        for (;;)
            ::pause();
    }
    // Killed however the test ends.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        }
    } reaper{writer};
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');

    EXPECT_TRUE(platform::isOwnFile(path));
    errno = 0;
    EXPECT_FALSE(platform::holdOwnFile(path));
    EXPECT_EQ(errno, EWOULDBLOCK);

    ::kill(writer, SIGKILL);
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
    reaper.pid = 0;
    {
        const platform::OwnFileHold held = platform::holdOwnFile(path);
        EXPECT_TRUE(held);
        EXPECT_FALSE(platform::holdOwnFile(path)) << "held twice";
    }
    EXPECT_TRUE(platform::holdOwnFile(path));

    // This process's own writer holds its file the same way.
    const std::string mine = dir + "/capture000201.avi";
    const int fd = platform::createOwnFile(mine, O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(platform::holdOwnFile(mine));
    ::close(fd);
    EXPECT_TRUE(platform::holdOwnFile(mine));

    // A file the user put under the name is no file of the program's.
    ASSERT_EQ(::unlink(mine.c_str()), 0);
    const int user = ::open(mine.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(user, 0);
    ::close(user);
    EXPECT_FALSE(platform::holdOwnFile(mine));
}

// A file's record keeps how its recording's writer left it, moved along with the file; a record
// without that line (written before records kept it) reads as a recording the process's end cut
// short, and a file of the user's under a recorded name gets no record written.
TEST(OwnFiles, TheRecordKeepsHowTheRecordingEnded) {
    using platform::RecordingEnd;
    const std::string dir = ownFolder("end");
    const std::string segment = dir + "/capture000101.avi";
    const int fd = platform::createOwnFile(segment, O_RDWR);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(platform::ownFileEnd(segment), RecordingEnd{});
    const RecordingEnd named{RecordingEnd::Stage::Named, EFBIG, 0};
    platform::setOwnFileEnd(segment, named);
    EXPECT_EQ(platform::ownFileEnd(segment), named);
    std::string moved;
    ASSERT_TRUE(platform::moveOwnFile(segment, dir + "/capture0001.avi", moved));
    EXPECT_EQ(platform::ownFileEnd(moved), named);
    EXPECT_TRUE(platform::isOwnFile(moved));

    // The older form: the path and the identity only.
    const std::string record = platform::identityRecordPath("own", platform::absolutePath(moved));
    QFile file(QString::fromStdString(record));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    ASSERT_GE(lines.size(), 3);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines[0] + '\n' + lines[1] + '\n');
    file.close();
    EXPECT_TRUE(platform::isOwnFile(moved));
    EXPECT_EQ(platform::ownFileEnd(moved), RecordingEnd{});

    const std::string users = dir + "/capture0002.avi";
    const int user = ::open(users.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(user, 0);
    ::close(user);
    platform::setOwnFileEnd(users, named);
    EXPECT_FALSE(platform::isOwnFile(users));
}
