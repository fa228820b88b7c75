/*
 * Tests capture file naming and cleanup against real files in temporary folders. It covers picking
 * the next free base name, finding the files a base name puts at stake, removing named files and
 * removing only the empty files the program itself created. It also checks base-name validation,
 * extension mapping and how captures kept from an earlier run are described. `touch` writes plain
 * files the program did not create. `platform::createOwnFile` makes files counted as the
 * program's, so the cleanup rows can contrast the two.
 */
#include "capture/ZRImportViewFiles.h"
#include "platform/system/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace filestest {

// `ASSERT_TRUE` here returns only from this helper, so a failed open skips the write, and the test
// body still runs on.
void touch(const QDir& dir, const QString& name, const QByteArray& bytes = "x") {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Hidden files are listed too and sorted by name, so the expected list after cleanup can be
// compared exactly.
QStringList names(const QDir& dir) {
    return dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace filestest

using filestest::touch;

// A name is taken when any file starts with base plus extension, or base plus a segment. A segment
// is two digits, or three digits without a leading zero: "100" counts, "010" and "abc" do not.
// Brackets match only themselves. A base ending in "9999" moves on to "a0000". "x1" gets "0001"
// appended.
TEST(CaptureFiles, NextFreeNameAndNamesInUse) {
    struct Case {
        const char* name;
        QStringList present;
        const char* base;
        const char* next;
    } cases[] = {
        {"no digits", {}, "capture", "capture0001"},
        {"counts on", {}, "capture0001", "capture0002"},
        {"wraps with an a", {}, "clip9999", "clipa0000"},
        {"skips a taken name", {"capture0002.avi"}, "capture0001", "capture0003"},
        {"a segment makes it taken", {"capture000201.avi"}, "capture0001", "capture0003"},
        {"after capture0000", {"capture0001.ovl"}, "capture0000", "capture0002"},
        {"three characters are no segment", {"capture0002abc.avi"}, "capture0001", "capture0002"},
        {"a 100th segment makes it taken", {"capture0002100.avi"}, "capture0001", "capture0003"},
        {"a leading zero is no segment", {"capture0002010.avi"}, "capture0001", "capture0002"},
        {"brackets are literal", {"cap[ab]0001.avi"}, "cap[ab]0000", "cap[ab]0002"},
        {"short names", {}, "x1", "x10001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        for (const QString& p : c.present)
            touch(dir, p);
        EXPECT_EQ(capturefiles::nextFreeName(tmp.path(), QString::fromUtf8(c.base)),
                  QString::fromUtf8(c.next));
    }

    // `nameInUse` matches whole base names: "cap" and "capa" are not in use beside "cap[ab].avi".
    // A missing folder reports nothing in use.
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    touch(dir, "cap[ab].avi");
    EXPECT_TRUE(capturefiles::nameInUse(tmp.path(), "cap[ab]"));
    EXPECT_FALSE(capturefiles::nameInUse(tmp.path(), "capa"));
    EXPECT_FALSE(capturefiles::nameInUse(tmp.path(), "cap"));
    EXPECT_FALSE(capturefiles::nameInUse(tmp.path() + "/gone", "cap"));
}

// Of the 16 files, 7 are at stake. The ones left out are a zero-led segment, an unknown or
// upper-case extension, extra letters after the base and a directory named like a capture.
// "capture0001xy.txt" and ".zrs" also stay out.
TEST(CaptureFiles, FilesAtStakeAreOnlyWhatACaptureWrites) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    for (const char* n :
         {"holiday.ovl", "holiday.avi", "holiday.mvl", "holiday.mpg", "holiday01.avi",
          "holiday02.mpg", "holiday100.avi", "holiday010.avi", "holiday.zrs", "holidayXY.avi",
          "holiday01.txt", "holiday.AVI", "holidays.avi", "capture0001.avi", "capture0001.zrs",
          "capture0001xy.txt"})
        touch(dir, QString::fromLatin1(n));
    dir.mkdir("holiday.avi.d");
    const QStringList holiday = capturefiles::filesAtStake(tmp.path(), "holiday");
    EXPECT_EQ(holiday.size(), 7);
    for (const char* n : {"holiday.ovl", "holiday.avi", "holiday.mvl", "holiday.mpg",
                          "holiday01.avi", "holiday02.mpg", "holiday100.avi"})
        EXPECT_TRUE(holiday.contains(QLatin1String(n))) << n;
    EXPECT_EQ(capturefiles::filesAtStake(tmp.path(), "capture0001"),
              QStringList{"capture0001.avi"});
    // Only the names given go.
    EXPECT_EQ(capturefiles::removeFiles(tmp.path(), {"holiday.avi", "holiday100.avi", "gone"}), 2);
    EXPECT_FALSE(dir.exists("holiday100.avi"));
    EXPECT_TRUE(dir.exists("holiday.ovl"));
}

// Cleaning takes the empty files a capture of the program left, never an empty file of the
// user's (a placeholder, a name kept free), whatever its name, nor one a live writer holds open
// (its first frame on the way).
TEST(CaptureFiles, CleaningTakesOnlyTheProgramsEmptyLeftovers) {
    // After cleanup only "capture0001.avi" and "capture0005.avi" go. They are the program's own,
    // still empty, closed and not replaced.
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    touch(dir, "my-placeholder.avi", "");
    touch(dir, "Wedding-reserved.mpg", "");
    touch(dir, "capture0003.avi", "");
    for (const char* n : {"capture0001.avi", "capture000201.mpg", "capture0004.mvl"}) {
        const int fd = platform::createOwnFile(dir.filePath(n).toStdString(), O_WRONLY);
        ASSERT_GE(fd, 0) << n;
        ::close(fd);
    }
    // Made through another spelling of the folder: still the program's.
    const int fd =
        platform::createOwnFile((tmp.path() + "/./capture0005.avi").toStdString(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // A leftover of the program's that the user replaced by a file of their own is theirs.
    QFile::remove(dir.filePath("capture0004.mvl"));
    touch(dir, "capture0004.mvl", "");
    // A leftover that grew is no leftover.
    touch(dir, "capture000201.mpg", "data");
    // Held open read-write, this file must survive both removal calls until it is closed.
    const int live = platform::createOwnFile(dir.filePath("live000101.avi").toStdString(), O_RDWR);
    ASSERT_GE(live, 0);
    EXPECT_FALSE(capturefiles::removeEmptyOwnFile(dir.filePath("my-placeholder.avi")));
    EXPECT_FALSE(capturefiles::removeEmptyOwnFile(dir.filePath("live000101.avi")));
    EXPECT_EQ(capturefiles::removeEmptyCaptureFiles(tmp.path()), 2);
    EXPECT_EQ(filestest::names(dir),
              (QStringList{"Wedding-reserved.mpg", "capture000201.mpg", "capture0003.avi",
                           "capture0004.mvl", "live000101.avi", "my-placeholder.avi"}));
    // An empty folder path removes nothing and returns 0.
    EXPECT_EQ(capturefiles::removeEmptyCaptureFiles(QString()), 0);
    // Its writer gone, it is a leftover like the others.
    ::close(live);
    EXPECT_TRUE(capturefiles::removeEmptyOwnFile(dir.filePath("live000101.avi")));
    EXPECT_FALSE(dir.exists("live000101.avi"));
}

// Empty names, wildcards, colons, slashes, backslashes, tabs, ".." and "x.avi" are refused, while
// punctuation such as `$%-_@~` and non-ASCII letters pass.
TEST(CaptureFiles, NameChecksAndTypes) {
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {{"capture0001", true}, {"", false},
                 {"a*b", false},        {"a?", false},
                 {"c:x", false},        {"x.avi", false},
                 {"a\\b", false},       {"a/b", false},
                 {"..", false},         {"$%-_@~`!(){}^#&", true},
                 {"ümlaut", true},      {"tab\there", false}};
    for (const Case& c : cases)
        EXPECT_EQ(capturefiles::acceptsBaseName(QString::fromUtf8(c.text)), c.accepted) << c.text;

    // The capture extension is stripped whatever its case, and only the last one; "a.b" keeps its
    // inner dot, and a non-capture extension such as ".txt" stays.
    EXPECT_EQ(capturefiles::withoutCaptureExtension("clip.MPEG"), "clip");
    EXPECT_EQ(capturefiles::withoutCaptureExtension("a.b.avi"), "a.b");
    EXPECT_EQ(capturefiles::withoutCaptureExtension("notes.txt"), "notes.txt");

    // Classes 0, 1 and 16 write ".avi", 2 and 8 ".ovl", and 4 ".mvl".
    const std::pair<int, const char*> types[] = {{0, "avi"}, {1, "avi"},  {2, "ovl"},
                                                 {4, "mvl"}, {16, "avi"}, {8, "ovl"}};
    for (auto [cls, ext] : types)
        EXPECT_EQ(capturefiles::extensionForClass(cls), QLatin1String(ext)) << cls;
    EXPECT_EQ(capturefiles::dialogFilterForClass(4), "MPEG1/2 files (*.mvl)");
}

// Captures kept by the start are told with how each ended, as far as the records know; several
// of different ends share the line, each with its own, and the overwrite question names each.
TEST(CaptureFiles, KeptCapturesAreToldWithHowTheyEnded) {
    using platform::RecordingEnd;
    using Stage = RecordingEnd::Stage;
    // A default record reads as cut short. A stop errno outranks a close error in the cause (EFBIG
    // wins over EIO), and a close or rename error is shown with its system text.
    const struct {
        RecordingEnd end;
        const char* cause;
    } ends[] = {
        {{}, "cut short when the program ended"},
        {{Stage::Named, ENOSPC, 0}, "stopped because the disk space was exhausted"},
        {{Stage::Unclosed, EFBIG, EIO}, "stopped because the system's file size limit was reached"},
        {{Stage::Unclosed, 0, EIO}, "whose file could not be closed (Input/output error)"},
        {{Stage::Unnamed, 0, EPERM}, "that could not take its name (Operation not permitted)"},
        {{Stage::Named, 0, 0}, "not yet listed when the program ended"},
    };
    for (const auto& e : ends)
        EXPECT_EQ(capturefiles::keptCause(e.end), QLatin1String(e.cause)) << e.cause;

    const QStringList paths = {"/v/a.avi", "/v/b.avi", "/v/c.avi"};
    const QHash<QString, QString> causes = {
        {"/v/b.avi", capturefiles::keptCause({Stage::Named, 0, 0})}};
    // One file gets the singular "Kept from a capture …" phrasing. Several files are grouped by
    // cause with groups separated by "; ". A file with no recorded cause falls under "cut short".
    EXPECT_EQ(capturefiles::unfinishedCapturesNote({"/v/b.avi"}, causes),
              "Kept from a capture not yet listed when the program ended, listed under "
              "\"Captured\": b.avi");
    EXPECT_EQ(capturefiles::unfinishedCapturesNote(paths, causes),
              "Captures kept from an earlier run, listed under \"Captured\": a.avi, c.avi (cut "
              "short when the program ended); b.avi (not yet listed when the program ended)");
    // The question opens with each file's cause, then asks about the full path built from the
    // folder and the name.
    EXPECT_EQ(capturefiles::overwriteQuestion("/v", {"b.avi"}, {"b.avi"},
                                              {{"b.avi", causes.value("/v/b.avi")}}),
              "Kept from a capture not yet listed when the program ended: b.avi\nDo you want to "
              "overwrite '/v/b.avi'?");
}
