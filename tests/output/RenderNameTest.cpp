// The files of a finished render that go to the browser's "Produced" folder.
#include "output/RenderName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One case: a label for the trace, the path given as the render's output, whether numbered
// siblings are looked for, the files made beforehand with their ages, and the file names expected
// back, in order.
struct ProducedCase {
    const char* what;
    QString written;
    bool numbered;
    std::vector<std::pair<const char*, int>> files; ///< name, age in seconds before the start
    QStringList expected;
};

} // namespace

TEST(RenderNameTest, ProducedFilesAreTheRenderAndTheNumberedFilesItWrote) {
    const ProducedCase cases[] = {
        {"a DV list alone",
         QStringLiteral("dv.ovl"),
         false,
         {{"dv01.avi", 0}, {"dv02.avi", 0}},
         {QStringLiteral("dv.ovl")}},
        {"an unsplit file",
         QStringLiteral("one.mpg"),
         true,
         {{"one.mpg", 0}},
         {QStringLiteral("one.mpg")}},
        {"a split file in order",
         QStringLiteral("cut.mpg"),
         true,
         {{"cut.mpg", 0}, {"cut02.mpg", 0}, {"cut03.mpg", 0}, {"cut05.mpg", 0}},
         {QStringLiteral("cut.mpg"), QStringLiteral("cut02.mpg"), QStringLiteral("cut03.mpg")}},
        {"a run under a free name",
         QStringLiteral("cut (2).mpg"),
         true,
         {{"cut (2).mpg", 0}, {"cut (2)02.mpg", 0}, {"cut02.mpg", 0}},
         {QStringLiteral("cut (2).mpg"), QStringLiteral("cut (2)02.mpg")}},
        {"a further number from before",
         QStringLiteral("old.mpg"),
         true,
         {{"old.mpg", 0}, {"old02.mpg", 0}, {"old03.mpg", 3600}},
         {QStringLiteral("old.mpg"), QStringLiteral("old02.mpg")}},
        {"a folder under the next name",
         QStringLiteral("dir.mpg"),
         true,
         {{"dir.mpg", 0}},
         {QStringLiteral("dir.mpg")}},
    };
    // One start time serves every case; a file of age 0 is stamped exactly at it, and the expected
    // lists count such files while the hour-old old03.mpg is left out.
    const QDateTime started = QDateTime::currentDateTime();
    for (const ProducedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so no case sees another's files.
        QTemporaryDir dir;
        for (const auto& [name, age] : c.files) {
            QFile file(dir.filePath(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
            // Flushed before the time is set, so the byte is not written after the stamp and moves
            // it no further.
            ASSERT_TRUE(file.flush());
            ASSERT_TRUE(file.setFileTime(started.addSecs(-age), QFileDevice::FileModificationTime));
        }
        // Every case's folder gets a folder named dir02.mpg; only the last case's output sits
        // beside it, and that case expects it to be passed over.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dir02.mpg")));
        QStringList expected;
        for (const QString& name : c.expected)
            expected << dir.filePath(name);
        EXPECT_EQ(rendername::producedFiles(dir.filePath(c.written), c.numbered, started),
                  expected);
    }
}
