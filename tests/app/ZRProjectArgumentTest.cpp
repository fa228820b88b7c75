/*
 * Tests how `projectArgument` picks, from the command-line arguments, the first name of an
 * existing project file, resolved against the folder the program started in. It also tests the
 * global store that `commandLineProject` reads. The fixture makes a temporary folder holding real
 * projects and look-alikes, and each test runs a table of cases against it. The second form of the
 * call also reports the first named project it passed over, with the cause.
 */
#include "app/ZRProjectArgument.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A folder with projects and look-alikes; the start folder is either it or its "sub" folder.
class ProjectArgument : public ::testing::Test {
protected:
    // The files are made empty, so only names and kinds count: "folder.zrs" is a folder, and
    // "b.ZRS" is expected to be found despite its upper-case suffix.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("sub"));
        QDir(root.path()).mkpath(QStringLiteral("folder.zrs"));
        for (const char* name : {"a.zrs", "b.ZRS", "c.zrs.bak", "d.txt", "a.b.zrs", "sub/f.zrs"}) {
            QFile file(root.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // Gives an absolute path in the temporary folder whether or not anything is there, so expected
    // paths such as "nowhere/p.zrs" can be built too.
    QString at(const char* name) const { return root.filePath(QString::fromLatin1(name)); }

    QTemporaryDir root;
};

} // namespace

TEST_F(ProjectArgument, TheFirstExistingProjectFileResolvedAgainstTheStartFolder) {
    const QString sub = at("sub");
    struct Case {
        QStringList arguments;
        QString start;
        QString expected;
    };
    // Cases are read in order: with "missing.zrs", "b.ZRS" the first does not exist, so the result
    // is root/b.ZRS. "f.zrs" from root gives nothing, since f.zrs lies only in "sub". Empty and
    // "LOCALEID=de" arguments are skipped.
    const Case cases[] = {
        {{QStringLiteral("a.zrs"), QStringLiteral("b.ZRS")}, root.path(), at("a.zrs")},
        {{QStringLiteral("missing.zrs"), QStringLiteral("b.ZRS")}, root.path(), at("b.ZRS")},
        {{QStringLiteral("c.zrs.bak"), QStringLiteral("d.txt")}, root.path(), QString()},
        {{QStringLiteral("folder.zrs")}, root.path(), QString()},
        {{QStringLiteral("a.b.zrs")}, root.path(), at("a.b.zrs")},
        {{QStringLiteral("LOCALEID=de"), QStringLiteral("a.zrs")}, root.path(), at("a.zrs")},
        // Relative to the folder the program was started in, not to the current one.
        {{QStringLiteral("../a.zrs")}, sub, at("a.zrs")},
        {{QStringLiteral("f.zrs")}, sub, at("sub/f.zrs")},
        {{QStringLiteral("f.zrs")}, root.path(), QString()},
        {{at("sub/f.zrs")}, root.path(), at("sub/f.zrs")},
        {{QString(), QStringLiteral("./a.zrs")}, root.path(), at("a.zrs")},
        {{}, root.path(), QString()},
    };
    for (const Case& c : cases) {
        // Both sides go through cleanPath, so "../a.zrs" from "sub" compares equal to root/a.zrs,
        // and an empty expectation stays empty.
        EXPECT_EQ(projectArgument(c.arguments, c.start), QDir::cleanPath(c.expected))
            << c.arguments.join(' ').toStdString() << " from " << c.start.toStdString();
    }
}

// A project named that names no project file is passed over with its cause, for the start-up
// to tell; one that is found is opened and nothing is told, unless one was passed over first.
TEST_F(ProjectArgument, ANamedProjectThatIsNotThereIsPassedOverWithItsCause) {
    struct Case {
        QList<QByteArray> arguments;
        QString project;
        QString passedOver;
        QString cause;
    };
    const Case cases[] = {
        {{"missing.zrs"}, QString(), at("missing.zrs"), QStringLiteral("there is no such file")},
        {{"LOCALEID=de", "folder.zrs"},
         QString(),
         at("folder.zrs"),
         QStringLiteral("it is a folder")},
        {{"missing.zrs", "a.zrs"},
         at("a.zrs"),
         at("missing.zrs"),
         QStringLiteral("there is no such file")},
        {{"a.zrs", "missing.zrs"}, at("a.zrs"), QString(), QString()},
        {{"nowhere/p.zrs", "folder.zrs"},
         QString(),
         at("nowhere/p.zrs"),
         QStringLiteral("there is no such file")},
        {{"d.txt", "c.zrs.bak"}, QString(), QString(), QString()},
        {{}, QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QByteArrayList(c.arguments).join(' ').toStdString());
        bool undecodable = true;
        // Preset to stale values, so each case shows that the call overwrites or clears them every
        // time.
        ZRPassedOverProject passedOver{QStringLiteral("stale"), QStringLiteral("stale")};
        EXPECT_EQ(projectArgument(c.arguments, root.path(), &undecodable, &passedOver),
                  QDir::cleanPath(c.project));
        EXPECT_FALSE(undecodable);
        EXPECT_EQ(passedOver.path, QDir::cleanPath(c.passedOver));
        EXPECT_EQ(passedOver.cause, c.cause);
    }
}

// The store starts empty and is emptied again at the end, so later tests also see it empty.
TEST(CommandLineProject, KeepsWhatTheStartUpFound) {
    EXPECT_TRUE(commandLineProject().isEmpty());
    setCommandLineProject(QStringLiteral("/films/a.zrs"));
    EXPECT_EQ(commandLineProject(), QStringLiteral("/films/a.zrs"));
    setCommandLineProject(QString());
}
