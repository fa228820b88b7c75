#include "platform/system/PendingFiles.h"

#include "platform/system/FileIdentity.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using platform::PendingFiles;

namespace {

std::string pendingFolder(const char* name) {
    const QString path = testsupport::homeFolder() + "/pending-" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path.toStdString();
}

void putText(const std::string& path, const QByteArray& text) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray textOf(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

QString namesIn(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)
        .join(' ');
}

// An output that dies while writing `target` (killed, crashed): it leaves its pending file
// and whatever it wrote there, as a process that never runs its destructors does.
void crashWhileWriting(const std::string& target, PendingFiles::Leftover leftover) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* files = new PendingFiles;
        files->setLeftover(leftover);
        const std::string pending = files->add(target);
        QFile file(QString::fromStdString(pending));
        if (!file.open(QIODevice::WriteOnly) || file.write("unfinished") != 10) ::_exit(1);
        file.close();
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed before it was killed";
}

} // namespace

// A file under the pending name is the user's: never written, renamed or removed, whether the
// output is published or discarded.
TEST(PendingFiles, APendingNameTakenByTheUsersFileIsPassedOver) {
    for (const bool publish : {true, false}) {
        SCOPED_TRACE(publish ? "published" : "discarded");
        const std::string dir = pendingFolder("taken");
        const std::string target = dir + "/movie.mpg";
        putText(target + ".part", "mine");
        std::string pending;
        {
            PendingFiles files;
            pending = files.add(target);
            ASSERT_FALSE(pending.empty());
            EXPECT_NE(pending, target + ".part");
            EXPECT_EQ(textOf(pending), QByteArray()) << "a new file of its own";
            putText(pending, "new");
            if (publish) {
                ASSERT_TRUE(files.publish());
                EXPECT_EQ(files.published(), std::vector<std::string>{target});
            }
        }
        EXPECT_EQ(textOf(target + ".part"), QByteArray("mine"));
        EXPECT_EQ(textOf(target), publish ? QByteArray("new") : QByteArray("<none>"));
        EXPECT_EQ(namesIn(dir), publish ? "movie.mpg movie.mpg.part" : "movie.mpg.part");
    }
}

// Two outputs to one name at once (in one process or two) each write their own pending file.
TEST(PendingFiles, LiveOutputsToOneNameWriteApart) {
    const std::string dir = pendingFolder("live");
    const std::string target = dir + "/movie.mpg";
    PendingFiles first;
    PendingFiles second;
    const std::string a = first.add(target);
    const std::string b = second.add(target);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    putText(a, "first");
    putText(b, "second");
    second.discard();
    EXPECT_EQ(textOf(a), QByteArray("first"));
    ASSERT_TRUE(first.publish());
    EXPECT_EQ(textOf(target), QByteArray("first"));
    EXPECT_EQ(namesIn(dir), "movie.mpg");
}

// A crashed output leaves its pending file; the next output to the name takes it over. A
// recording's leftover stays for the user, and so does a file the user put under the name
// after removing a leftover.
TEST(PendingFiles, LeftoversOfACrashedOutput) {
    struct Case {
        const char* name;
        PendingFiles::Leftover leftover;
        bool userReplacesIt;
        bool takenOver;
    };
    const Case cases[] = {
        {"export", PendingFiles::Leftover::Replaceable, false, true},
        {"recording", PendingFiles::Leftover::Kept, false, false},
        {"user's file", PendingFiles::Leftover::Replaceable, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = pendingFolder("crash");
        const std::string target = dir + "/movie.avi";
        crashWhileWriting(target, c.leftover);
        ASSERT_EQ(textOf(target + ".part"), QByteArray("unfinished"));
        if (c.userReplacesIt) {
            ASSERT_EQ(::unlink((target + ".part").c_str()), 0);
            putText(target + ".part", "mine");
        }
        const QByteArray before = textOf(target + ".part");
        PendingFiles files;
        const std::string pending = files.add(target);
        ASSERT_FALSE(pending.empty());
        EXPECT_EQ(pending == target + ".part", c.takenOver);
        putText(pending, "whole");
        ASSERT_TRUE(files.publish());
        EXPECT_EQ(textOf(target), QByteArray("whole"));
        if (c.takenOver)
            EXPECT_EQ(namesIn(dir), "movie.avi");
        else
            EXPECT_EQ(textOf(target + ".part"), before);
    }
}

// A file that must not replace another takes the first free name beside it; one allowed to
// replace does. Non-regular targets that may be replaced are written in place.
TEST(PendingFiles, TakenNamesOnPublishing) {
    const std::string dir = pendingFolder("names");
    putText(dir + "/movie02.mpg", "mine");
    putText(dir + "/movie02 (2).mpg", "mine too");
    putText(dir + "/.hidden", "mine");
    putText(dir + "/movie.mpg", "old");
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    PendingFiles files;
    using Taken = PendingFiles::Taken;
    const struct {
        const char* name;
        Taken taken;
        const char* publishedAs;
    } cases[] = {
        {"movie.mpg", Taken::Replace, "movie.mpg"},
        {"movie02.mpg", Taken::FreeName, "movie02 (3).mpg"},
        {"movie03.mpg", Taken::FreeName, "movie03.mpg"},
        {".hidden", Taken::FreeName, ".hidden (2)"},
        {"pipe", Taken::Replace, "pipe"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        const std::string pending = files.add(dir + "/" + c.name, c.taken);
        ASSERT_FALSE(pending.empty()) << c.name;
        if (std::string(c.name) == "pipe") {
            EXPECT_EQ(pending, dir + "/pipe");
            continue;
        }
        putText(pending, c.name);
        expected.push_back(dir + "/" + c.publishedAs);
    }
    ASSERT_TRUE(files.publish());
    expected.insert(expected.end(), dir + "/pipe");
    EXPECT_EQ(files.published(), expected);
    EXPECT_EQ(textOf(dir + "/movie.mpg"), QByteArray("movie.mpg"));
    EXPECT_EQ(textOf(dir + "/movie02.mpg"), QByteArray("mine"));
    EXPECT_EQ(textOf(dir + "/movie02 (2).mpg"), QByteArray("mine too"));
    EXPECT_EQ(textOf(dir + "/movie02 (3).mpg"), QByteArray("movie02.mpg"));
    EXPECT_EQ(textOf(dir + "/.hidden"), QByteArray("mine"));
    EXPECT_EQ(textOf(dir + "/.hidden (2)"), QByteArray(".hidden"));
    struct stat info {};
    ASSERT_EQ(::lstat((dir + "/pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A folder that cannot take the pending file says so, with the reason.
TEST(PendingFiles, NoPendingFileInAMissingFolder) {
    PendingFiles files;
    errno = 0;
    EXPECT_EQ(files.add(testsupport::homeFolder().toStdString() + "/no/such/movie.mpg"), "");
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(files.publish());
    EXPECT_TRUE(files.published().empty());
}

// A publish that fails part way, after the user agreed to replace both targets: every target
// is back as it was, whole, and nothing new or pending stays beside it.
TEST(PendingFiles, APublishThatFailsPartWayLeavesTheOldTargets) {
    const std::string dir = pendingFolder("partway");
    putText(dir + "/movie01.avi", "old one");
    putText(dir + "/movie02.avi", "old two");
    PendingFiles files;
    const std::string first = files.add(dir + "/movie01.avi");
    const std::string second = files.add(dir + "/movie02.avi");
    const std::string third = files.add(dir + "/movie03.avi");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    ASSERT_FALSE(third.empty());
    putText(first, "new one");
    putText(third, "new three");
    // The second file goes missing before its rename: the first was renamed already.
    ASSERT_EQ(::unlink(second.c_str()), 0);
    EXPECT_FALSE(files.publish());
    EXPECT_EQ(textOf(dir + "/movie01.avi"), QByteArray("old one"));
    EXPECT_EQ(textOf(dir + "/movie02.avi"), QByteArray("old two"));
    EXPECT_EQ(namesIn(dir), QString("movie01.avi movie02.avi"));

    // The same files published whole replace both targets and leave no backup.
    PendingFiles again;
    putText(again.add(dir + "/movie01.avi"), "new one");
    putText(again.add(dir + "/movie02.avi"), "new two");
    ASSERT_TRUE(again.publish());
    EXPECT_EQ(textOf(dir + "/movie01.avi"), QByteArray("new one"));
    EXPECT_EQ(textOf(dir + "/movie02.avi"), QByteArray("new two"));
    EXPECT_EQ(namesIn(dir), QString("movie01.avi movie02.avi"));
}

namespace {

// A run of three files named after the first as a split export names them: "movie.mpg",
// "movie02.mpg", "movie03.mpg".
std::string runName(const std::string& first, size_t index) {
    const size_t dot = first.find_last_of('.');
    return first.substr(0, dot) + "0" + std::to_string(index + 1) + first.substr(dot);
}

} // namespace

// Publishing replaces only the file that stood at a target when the output began, the one the
// user agreed to replace. A file that comes under a target, a further file's name or the name of
// a list published after its segments while the output is written stays as it is; the output
// takes a free name beside it, a run of files moves to one free pattern together, and
// `published` says where each file went.
TEST(PendingFiles, AFileThatAppearsUnderANameWhileWritingStays) {
    struct Case {
        const char* name;
        std::vector<const char*> before; // files standing when the output begins
        bool run;                        // three files named as one run, else one file
        std::vector<const char*> during; // files put in place before the last step
        bool list;                       // a list published after the files, in a second set
        const char* listed;              // files after publishing, with their contents
        const char* published;
    };
    const Case cases[] = {
        {"nothing comes", {}, false, {}, false, "movie.mpg=new", "movie.mpg"},
        {"the agreed file stays the same",
         {"movie.mpg"},
         false,
         {},
         false,
         "movie.mpg=new",
         "movie.mpg"},
        {"a file appears at the target",
         {},
         false,
         {"movie.mpg"},
         false,
         "movie (2).mpg=new movie.mpg=user",
         "movie (2).mpg"},
        {"the agreed file is replaced by another",
         {"movie.mpg"},
         false,
         {"movie.mpg"},
         false,
         "movie (2).mpg=new movie.mpg=user",
         "movie (2).mpg"},
        {"a run whose names stay free",
         {"movie.mpg"},
         true,
         {},
         false,
         "movie.mpg=new movie02.mpg=new movie03.mpg=new",
         "movie.mpg movie02.mpg movie03.mpg"},
        {"a file appears at a run's second name",
         {"movie.mpg"},
         true,
         {"movie02.mpg"},
         false,
         "movie (2).mpg=new movie (2)02.mpg=new movie (2)03.mpg=new movie.mpg=old "
         "movie02.mpg=user",
         "movie (2).mpg movie (2)02.mpg movie (2)03.mpg"},
        {"a run around the user's file",
         {"movie03.mpg", "movie (2)02.mpg"},
         true,
         {},
         false,
         "movie (2)02.mpg=old movie (3).mpg=new movie (3)02.mpg=new movie (3)03.mpg=new "
         "movie03.mpg=old",
         "movie (3).mpg movie (3)02.mpg movie (3)03.mpg"},
        {"a file appears at the list's name",
         {"movie.ovl"},
         false,
         {"movie.ovl"},
         true,
         "movie (2).ovl=list movie.mpg=new movie.ovl=user",
         "movie.mpg"},
        {"a file appears at a segment's name",
         {"movie.ovl"},
         false,
         {"movie.mpg"},
         true,
         "movie (2).mpg=new movie.mpg=user movie.ovl=list",
         "movie (2).mpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = pendingFolder("appears");
        for (const char* name : c.before)
            putText(dir + "/" + name, "old");
        PendingFiles files;
        if (c.run) files.setRun(runName);
        for (size_t i = 0; i < (c.run ? 3u : 1u); ++i) {
            const std::string target = i == 0 ? dir + "/movie.mpg" : runName(dir + "/movie.mpg", i);
            const std::string pending = files.add(target, i == 0 ? PendingFiles::Taken::Replace
                                                                 : PendingFiles::Taken::FreeName);
            ASSERT_FALSE(pending.empty());
            putText(pending, "new");
        }
        PendingFiles list;
        std::string listPending;
        if (c.list) listPending = list.add(dir + "/movie.ovl");
        for (const char* name : c.during) {
            ::unlink((dir + "/" + name).c_str());
            putText(dir + "/" + name, "user");
        }
        if (c.list) {
            ASSERT_TRUE(files.place());
            putText(listPending, "list");
            ASSERT_TRUE(list.publish());
            files.commit();
        } else {
            ASSERT_TRUE(files.publish());
        }
        QStringList listed;
        for (const QString& name :
             QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            listed << name + "=" + textOf(dir + "/" + name.toStdString());
        EXPECT_EQ(listed.join(' ').toStdString(), c.listed);
        QStringList published;
        for (const std::string& path : files.published())
            published << QString::fromStdString(path.substr(dir.size() + 1));
        EXPECT_EQ(published.join(' ').toStdString(), c.published);
    }
}

// Files placed and then given up (the list after them could not be written) go, and what they
// replaced comes back whole.
TEST(PendingFiles, PlacedFilesGivenUpPutTheirTargetsBack) {
    const std::string dir = pendingFolder("giveup");
    putText(dir + "/movie01.avi", "old one");
    PendingFiles files;
    putText(files.add(dir + "/movie01.avi"), "new one");
    putText(files.add(dir + "/movie02.avi"), "new two");
    ASSERT_TRUE(files.place());
    EXPECT_EQ(textOf(dir + "/movie01.avi"), QByteArray("new one"));
    files.discard();
    EXPECT_EQ(namesIn(dir), "movie01.avi");
    EXPECT_EQ(textOf(dir + "/movie01.avi"), QByteArray("old one"));
}

// Placed files given up after a file came under a placed name: that file stays as it is, what
// the placed file had replaced keeps a free name beside it, and nothing of the output is left.
TEST(PendingFiles, GivingUpPlacedFilesKeepsAFileThatCameUnderTheirName) {
    for (const bool renamedOver : {false, true}) {
        SCOPED_TRACE(renamedOver ? "renamed over the placed file" : "removed and written anew");
        const std::string dir = pendingFolder("giveupstranger");
        putText(dir + "/movie01.avi", "old one");
        PendingFiles files;
        putText(files.add(dir + "/movie01.avi"), "new one");
        putText(files.add(dir + "/movie02.avi"), "new two");
        ASSERT_TRUE(files.place());
        for (const char* name : {"/movie01.avi", "/movie02.avi"}) {
            const std::string path = dir + name;
            if (renamedOver) {
                putText(dir + "/incoming", "user");
                ASSERT_EQ(::rename((dir + "/incoming").c_str(), path.c_str()), 0);
            } else {
                ASSERT_EQ(::unlink(path.c_str()), 0);
                putText(path, "user");
            }
        }
        files.discard();
        EXPECT_EQ(namesIn(dir), "movie01 (2).avi movie01.avi movie02.avi");
        EXPECT_EQ(textOf(dir + "/movie01.avi"), QByteArray("user"));
        EXPECT_EQ(textOf(dir + "/movie02.avi"), QByteArray("user"));
        EXPECT_EQ(textOf(dir + "/movie01 (2).avi"), QByteArray("old one"));
    }
}

// A start takes away what killed outputs left under pending names when the records prove it
// theirs, and nothing else: a recording's leftover, a live output's file, a file the user put
// under a leftover's name.
TEST(PendingFiles, RemoveLeftoversTakesOnlyWhatTheRecordsProve) {
    const std::string dir = pendingFolder("sweep");
    crashWhileWriting(dir + "/kr07.avi", PendingFiles::Leftover::Replaceable);
    crashWhileWriting(dir + "/kr08.avi", PendingFiles::Leftover::Replaceable);
    crashWhileWriting(dir + "/rec.avi", PendingFiles::Leftover::Kept);
    crashWhileWriting(dir + "/mine.avi", PendingFiles::Leftover::Replaceable);
    ASSERT_EQ(::unlink((dir + "/mine.avi.part").c_str()), 0);
    putText(dir + "/mine.avi.part", "mine");
    putText(dir + "/user.avi.part", "user");
    PendingFiles live;
    const std::string livePending = live.add(dir + "/live.avi");
    ASSERT_FALSE(livePending.empty());
    EXPECT_EQ(PendingFiles::removeLeftovers(), 2);
    EXPECT_EQ(namesIn(dir), "live.avi.part mine.avi.part rec.avi.part user.avi.part");
    EXPECT_EQ(textOf(dir + "/mine.avi.part"), QByteArray("mine"));
    EXPECT_EQ(PendingFiles::removeLeftovers(), 0);
    // The live output still publishes.
    ASSERT_TRUE(live.publish());
    EXPECT_EQ(textOf(dir + "/live.avi"), QByteArray());
}

// A recording that died leaves its file under its pending name; the next start gives it its
// name, after it was prepared there, and nothing else: not an export's leftover, a live
// recording, or a file the user put under a recording's pending name. A name taken meanwhile
// gives way to a free one; one that holds nothing goes; one that could not be prepared stays as
// it is, told with why, until a later start prepares it. Each file is given until its record is
// let go: a start stopped before that gives it again, under the name it took.
TEST(PendingFiles, KeptLeftoversTakeTheirNamesOnce) {
    const std::string dir = pendingFolder("kept");
    crashWhileWriting(dir + "/rec.avi", PendingFiles::Leftover::Kept);
    crashWhileWriting(dir + "/rec.avi", PendingFiles::Leftover::Kept); // its second pending name
    crashWhileWriting(dir + "/taken.avi", PendingFiles::Leftover::Kept);
    putText(dir + "/taken.avi", "user");
    crashWhileWriting(dir + "/export.avi", PendingFiles::Leftover::Replaceable);
    crashWhileWriting(dir + "/mine.avi", PendingFiles::Leftover::Kept);
    ASSERT_EQ(::unlink((dir + "/mine.avi.part").c_str()), 0);
    putText(dir + "/mine.avi.part", "mine");
    PendingFiles live;
    live.setLeftover(PendingFiles::Leftover::Kept);
    ASSERT_FALSE(live.add(dir + "/live.avi").empty());
    ASSERT_EQ(namesIn(dir), "export.avi.part live.avi.part mine.avi.part rec.avi.2.part "
                            "rec.avi.part taken.avi taken.avi.part");

    crashWhileWriting(dir + "/nothing.avi", PendingFiles::Leftover::Kept);
    crashWhileWriting(dir + "/broken.avi", PendingFiles::Leftover::Kept);
    using Prepared = PendingFiles::Prepared;
    std::vector<std::string> prepared;
    // Only this folder's: other tests of the program leave theirs.
    // The names taken, then each pending file not named with why; with `forget`, the records of
    // those named go, as once they are listed.
    const auto publishHere = [&](const PendingFiles::Prepare& prepare, bool forget = true) {
        std::vector<std::string> named, told;
        for (const PendingFiles::KeptLeftover& left : PendingFiles::publishKeptLeftovers(prepare))
            if (left.pending.rfind(dir + "/", 0) == 0) {
                if (left.error.empty()) {
                    named.push_back(left.name);
                    if (forget) PendingFiles::forgetKeptLeftover(left.pending);
                } else {
                    told.push_back(left.pending + " > " + left.error);
                }
            }
        std::sort(named.begin(), named.end());
        std::sort(told.begin(), told.end());
        named.insert(named.end(), told.begin(), told.end());
        return named;
    };
    const PendingFiles::Prepare prepare = [&](const std::string& pending, std::string& why) {
        if (pending.rfind(dir + "/", 0) == 0) prepared.push_back(pending);
        if (pending.find("nothing") != std::string::npos) return Prepared::Empty;
        if (pending.find("broken") == std::string::npos) return Prepared::Ready;
        why = "cannot complete";
        return Prepared::Failed;
    };
    const std::vector<std::string> told = publishHere(prepare, false);
    std::sort(prepared.begin(), prepared.end());
    EXPECT_EQ(prepared,
              (std::vector<std::string>{dir + "/broken.avi.part", dir + "/nothing.avi.part",
                                        dir + "/rec.avi.2.part", dir + "/rec.avi.part",
                                        dir + "/taken.avi.part"}));
    EXPECT_EQ(told, (std::vector<std::string>{dir + "/rec (2).avi", dir + "/rec.avi",
                                              dir + "/taken (2).avi",
                                              dir + "/broken.avi.part > cannot complete"}));
    EXPECT_EQ(namesIn(dir), "broken.avi.part export.avi.part live.avi.part mine.avi.part "
                            "rec (2).avi rec.avi taken (2).avi taken.avi");
    EXPECT_EQ(textOf(dir + "/rec.avi"), QByteArray("unfinished"));
    EXPECT_EQ(textOf(dir + "/taken.avi"), QByteArray("user"));
    EXPECT_EQ(textOf(dir + "/mine.avi.part"), QByteArray("mine"));
    // Stopped before their records went: the next start gives them again, as they are named,
    // and prepares none of them again; the start-up's sweep takes the export's leftover and
    // leaves their records alone.
    prepared.clear();
    EXPECT_GE(PendingFiles::removeLeftovers(), 1);
    EXPECT_EQ(
        publishHere(prepare),
        (std::vector<std::string>{dir + "/rec (2).avi", dir + "/rec.avi", dir + "/taken (2).avi",
                                  dir + "/broken.avi.part > cannot complete"}));
    EXPECT_EQ(prepared, std::vector<std::string>{dir + "/broken.avi.part"});
    EXPECT_EQ(publishHere({}), (std::vector<std::string>{dir + "/broken.avi"}));
    EXPECT_TRUE(publishHere({}).empty());
    ASSERT_TRUE(live.publish());
    (void)PendingFiles::removeLeftovers();
    EXPECT_EQ(namesIn(dir), "broken.avi live.avi mine.avi.part rec (2).avi rec.avi taken (2).avi "
                            "taken.avi");
}

namespace {

// The record of `pending` as a start before records kept how a recording ended wrote it: the
// same lines without the last.
void writeRecordOfOldForm(const std::string& pending) {
    const std::string record = platform::identityRecordPath("pending", pending);
    QFile file(QString::fromStdString(record));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    ASSERT_GE(lines.size(), 4);
    lines = lines.mid(0, 3);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n') + '\n');
}

// What the next start finds of the recordings in `dir`, by pending name.
std::map<std::string, PendingFiles::KeptLeftover> keptIn(const std::string& dir) {
    std::map<std::string, PendingFiles::KeptLeftover> found;
    for (PendingFiles::KeptLeftover& left : PendingFiles::publishKeptLeftovers({}))
        if (left.pending.rfind(dir + "/", 0) == 0) found[left.pending] = std::move(left);
    return found;
}

} // namespace

// A recording's records keep how its writer left it, for the next start to tell: what stopped
// it and why it could not be closed or named; one named keeps its record, saying so, until the
// caller lets it go once it listed the recording, and a start before that finds it under its
// name. A record of the older form, without that line, reads as a recording the process's end
// cut short.
TEST(PendingFiles, ARecordingsRecordsKeepHowItEnded) {
    using Stage = platform::RecordingEnd::Stage;
    const std::string dir = pendingFolder("ends");
    const auto recording = [&](const char* name) {
        auto files = std::make_unique<PendingFiles>();
        files->setLeftover(PendingFiles::Leftover::Kept);
        const std::string pending = files->add(dir + "/" + name, PendingFiles::Taken::FreeName);
        EXPECT_FALSE(pending.empty());
        putText(pending, "frames");
        return std::make_pair(std::move(files), pending);
    };
    // Named: its record stays until it is let go.
    auto [named, namedPending] = recording("named.avi");
    named->setStopError(ENOSPC);
    ASSERT_TRUE(named->publish());
    EXPECT_EQ(named->recorded(), std::vector<std::string>{namedPending});
    // Not closed: stopped by the file size limit, and the closing failed too.
    auto [unclosed, unclosedPending] = recording("unclosed.avi");
    unclosed->setStopError(EFBIG);
    unclosed->keep(EIO);
    // An export's files keep no record once published.
    PendingFiles exported;
    const std::string exportPending = exported.add(dir + "/export.avi");
    putText(exportPending, "frames");
    ASSERT_TRUE(exported.publish());
    EXPECT_TRUE(exported.recorded().empty());
    // Killed while recording, by a program that wrote records of the older form.
    crashWhileWriting(dir + "/old.avi", PendingFiles::Leftover::Kept);
    writeRecordOfOldForm(dir + "/old.avi.part");

    std::map<std::string, PendingFiles::KeptLeftover> found = keptIn(dir);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[namedPending].name, dir + "/named.avi");
    EXPECT_EQ(found[namedPending].end, (platform::RecordingEnd{Stage::Named, ENOSPC, 0}));
    EXPECT_EQ(found[unclosedPending].name, dir + "/unclosed.avi");
    EXPECT_EQ(found[unclosedPending].end, (platform::RecordingEnd{Stage::Unclosed, EFBIG, EIO}));
    EXPECT_EQ(found[dir + "/old.avi.part"].end, platform::RecordingEnd{});
    for (const auto& [pending, left] : found)
        PendingFiles::forgetKeptLeftover(pending);
    EXPECT_TRUE(keptIn(dir).empty());
    EXPECT_EQ(namesIn(dir), "export.avi named.avi old.avi unclosed.avi");
}
