#include "platform/system/FileNameCheck.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <unistd.h>

using platform::fileCreationProblem;

TEST(FileNameCheck, NamesTheCauseBeforeAnythingIsWritten) {
    const QString home = testsupport::homeFolder() + "/namecheck";
    QDir(home).removeRecursively();
    QDir().mkpath(home + "/folder");
    QFile file(home + "/plain file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const std::string folder = (home + "/folder").toStdString();
    const std::string longest(NAME_MAX, 'n');
    const struct {
        std::string folder;
        std::vector<std::string> names;
        int problem;
    } cases[] = {
        {folder, {"capture0001.ovl", "capture0001999.avi"}, 0},
        {folder, {" lead blank;\"quoted\".avi"}, 0},
        {folder, {longest}, 0},
        {folder, {"short", longest + "x"}, ENAMETOOLONG},
        {folder, {"line\nbreak.avi"}, EINVAL},
        {folder, {"tab\t.avi"}, EINVAL},
        {folder, {"a/b.avi"}, EINVAL},
        {folder, {""}, EINVAL},
        {(home + "/gone").toStdString(), {"capture.avi"}, ENOENT},
        {(home + "/plain file").toStdString(), {"capture.avi"}, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " / " + c.names.front());
        EXPECT_EQ(fileCreationProblem(c.folder, c.names), c.problem);
    }
    // A folder the user may not write (the super-user writes any).
    if (::geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(home + "/folder", QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_EQ(fileCreationProblem(folder, {"capture.avi"}), EACCES);
        QFile::setPermissions(home + "/folder",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}
