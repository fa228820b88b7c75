/*
 * Drives ZRDVSceneSplitWriter through open, one write per DV frame and finish, then reads back the
 * AVI files it leaves using the dvtest helpers. Frames go to one file unless a jump in the frames'
 * recording time or a size limit in kilobytes starts a new segment. One segment ends as base.avi;
 * several end as base01.avi, base02.avi and so on, named in a base.ovl list. A room-reservation
 * function given to the constructor lets cases refuse space and see which whole frames survive.
 * The writer's own-file records stay until forgetRecordings or forgetOwnFile clears them.
 */
#include "platform/segments/ZRDVSceneSplitWriter.h"
#include "platform/ieee1394/ZRGeneratedTape.h"
#include "platform/segments/ZRSegmentList.h"
#include "platform/system/OwnFiles.h"
#include "tests/platform/ieee1394/DvTestFiles.h"
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>

using segments::ZRDVSceneSplitWriter;

namespace {

// Generates the 250-frame tape once and hands out that one copy; tests that stamp times copy it
// first with auto rather than binding a reference.
const std::vector<std::vector<uint8_t>>& tape250() {
    static const auto tape = zrieee1394::generatedTape(250, false);
    return tape;
}

bool exists(const std::string& path) {
    return QFileInfo::exists(QString::fromStdString(path));
}

} // namespace

TEST(DVSceneSplitWriter, OneSegmentBecomesThePlainFile) {
    const auto& tape = tape250();
    ASSERT_EQ(tape.size(), 250u);
    QTemporaryDir dir;
    const std::string base = dir.filePath("capture").toStdString();
    ZRDVSceneSplitWriter writer;
    // The options are a size limit in kilobytes, where 0 means none, and whether a jump in
    // recording time starts a scene; this tape gives one segment, so neither a numbered file nor a
    // list is left.
    ASSERT_TRUE(writer.open(base, {0, true}));
    for (const auto& frame : tape)
        ASSERT_EQ(writer.write(frame), ZRDVSceneSplitWriter::Result::Written);
    ASSERT_TRUE(writer.finish()) << writer.error();
    EXPECT_EQ(writer.result(), base + ".avi");
    EXPECT_FALSE(exists(base + "01.avi"));
    EXPECT_FALSE(exists(base + ".ovl"));
    const auto contents = dvtest::readAvi(base + ".avi");
    ASSERT_TRUE(contents.opened);
    ASSERT_EQ(contents.frames.size(), 250u);
    for (size_t i = 0; i < tape.size(); ++i)
        ASSERT_EQ(contents.frames[i], tape[i]) << i;
    // The sound carried inside the DV frames comes back from the AVI complete, not only the
    // pictures.
    EXPECT_EQ(contents.samples, dvtest::soundOf(tape));
}

TEST(DVSceneSplitWriter, RecordingTimeJumpsCutSegments) {
    auto tape = tape250();
    // Frames 0-99 recorded from 10:00:00, 100-249 from 11:00:00 (a second every 25 frames).
    const int64_t first = 1700000000, second = first + 3600;
    // Stamping must succeed on every frame here, so the later loop can ignore its result on the
    // same frames.
    for (size_t i = 0; i < tape.size(); ++i)
        ASSERT_TRUE(segments::stampDvRecordingTime(
            tape[i], (i < 100 ? first + int64_t(i) / 25 : second + int64_t(i - 100) / 25)));
    struct Row {
        bool sceneSplit;
        int64_t jump; // the second scene's start relative to the first
        size_t segments;
    };
    // An hour forward or back gives two scenes when splitting is on and one when it is off; with
    // jump 4, frame 99 carries first + 3 and frame 100 carries first + 4, one second apart as in a
    // steady recording, so there is no cut.
    const Row rows[] = {{true, 3600, 2}, {false, 3600, 1}, {true, -3600, 2}, {true, 4, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.jump);
        auto frames = tape;
        for (size_t i = 100; i < frames.size(); ++i)
            segments::stampDvRecordingTime(frames[i], first + row.jump + int64_t(i - 100) / 25);
        QTemporaryDir dir;
        const std::string base = dir.filePath("scene").toStdString();
        ZRDVSceneSplitWriter writer;
        ASSERT_TRUE(writer.open(base, {0, row.sceneSplit}));
        for (const auto& frame : frames)
            ASSERT_EQ(writer.write(frame), ZRDVSceneSplitWriter::Result::Written);
        ASSERT_TRUE(writer.finish()) << writer.error();
        ASSERT_EQ(writer.segments().size(), row.segments);
        // A single segment ends as base.avi holding all 250 frames, as in the first test.
        if (row.segments == 1) {
            EXPECT_EQ(dvtest::readAvi(base + ".avi").frames.size(), 250u);
            continue;
        }
        // Two segments leave the list as the result: a DV list whose first entry is scene01.avi.
        EXPECT_EQ(writer.result(), base + ".ovl");
        std::string error;
        const auto list = segments::ZRSegmentList::read(base + ".ovl", &error);
        ASSERT_TRUE(list) << error;
        EXPECT_EQ(list->kind(), segments::ZRSegmentList::Kind::DV);
        ASSERT_EQ(list->entries().size(), 2u);
        EXPECT_EQ(list->entries()[0].name, "scene01.avi");
        const auto a = dvtest::readAvi(list->entries()[0].path);
        const auto b = dvtest::readAvi(list->entries()[1].path);
        // The cut falls exactly at frame 100, the first frame carrying the new time.
        ASSERT_EQ(a.frames.size(), 100u);
        ASSERT_EQ(b.frames.size(), 150u);
        EXPECT_EQ(a.frames.front(), frames[0]);
        EXPECT_EQ(b.frames.front(), frames[100]);
        // The second segment's sound starts with frame 100's, so no samples cross the cut.
        EXPECT_EQ(b.samples, dvtest::soundOf(frames, 100));
    }
}

TEST(DVSceneSplitWriter, SplitLimitKeepsEveryFrame) {
    const auto& tape = tape250();
    QTemporaryDir dir;
    const std::string base = dir.filePath("split").toStdString();
    ZRDVSceneSplitWriter writer;
    // With the limit in kilobytes, each segment stays at or under 12000 × 1024 bytes, so 250
    // frames need at least three segments.
    ASSERT_TRUE(writer.open(base, {12000, false})); // about 75 frames a segment
    for (const auto& frame : tape)
        ASSERT_EQ(writer.write(frame), ZRDVSceneSplitWriter::Result::Written);
    ASSERT_TRUE(writer.finish()) << writer.error();
    ASSERT_GE(writer.segments().size(), 3u);
    size_t total = 0;
    for (const auto& path : writer.segments()) {
        EXPECT_LE(QFileInfo(QString::fromStdString(path)).size(), 12000 * 1024);
        total += dvtest::readAvi(path).frames.size();
    }
    // Cutting on size drops no frame: the segments' frame counts add up to all 250.
    EXPECT_EQ(total, 250u);
}

TEST(DVSceneSplitWriter, OnlyWholeFramesAreWritten) {
    const auto& tape = tape250();
    QTemporaryDir dir;
    const std::string base = dir.filePath("whole").toStdString();
    ZRDVSceneSplitWriter writer;
    ASSERT_TRUE(writer.open(base, {}));
    // Each of these sizes is Rejected rather than Failed: the writer stays usable, and the whole
    // frame after them is still written.
    for (const size_t size : {size_t(0), size_t(80), size_t(119999), size_t(144001)}) {
        std::vector<uint8_t> odd(size, 0x1F);
        EXPECT_EQ(writer.write(odd), ZRDVSceneSplitWriter::Result::Rejected) << size;
    }
    EXPECT_EQ(writer.write(tape[0]), ZRDVSceneSplitWriter::Result::Written);
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(dvtest::readAvi(base + ".avi").frames.size(), 1u);
}

TEST(DVSceneSplitWriter, AFailedWriteKeepsTheWholeFramesBeforeIt) {
    const auto& tape = tape250();
    QTemporaryDir dir;
    const std::string base = dir.filePath("full").toStdString();
    int calls = 0;
    // The disk fills up when the 181st frame asks for room.
    ZRDVSceneSplitWriter writer([&](int fd, int64_t offset, int64_t length) {
        return ++calls > 180 ? ENOSPC : ::posix_fallocate(fd, off_t(offset), off_t(length));
    });
    ASSERT_TRUE(writer.open(base, {}));
    for (size_t i = 0; i < 180; ++i)
        ASSERT_EQ(writer.write(tape[i]), ZRDVSceneSplitWriter::Result::Written);
    EXPECT_EQ(writer.write(tape[180]), ZRDVSceneSplitWriter::Result::Failed);
    // A failure sticks: later frames also come back Failed, and finish reports false.
    EXPECT_EQ(writer.write(tape[181]), ZRDVSceneSplitWriter::Result::Failed);
    EXPECT_NE(writer.error().find(std::strerror(ENOSPC)), std::string::npos) << writer.error();
    EXPECT_FALSE(writer.finish());
    // The file still holds the 180 frames written before the refusal, readable, with their sound.
    const auto contents = dvtest::readAvi(base + ".avi");
    ASSERT_TRUE(contents.opened);
    ASSERT_EQ(contents.frames.size(), 180u);
    EXPECT_EQ(contents.frames.back(), tape[179]);
    EXPECT_EQ(contents.samples, dvtest::soundOf(tape, 0, 180));
}

TEST(DVSceneSplitWriter, UnwritableFolderFails) {
    ZRDVSceneSplitWriter writer;
    // open accepts the path; the missing folder only shows at the first write, which fails with a
    // "cannot create" message and names no result.
    ASSERT_TRUE(writer.open("/nonexistent-folder/capture", {}));
    EXPECT_EQ(writer.write(tape250()[0]), ZRDVSceneSplitWriter::Result::Failed);
    EXPECT_NE(writer.error().find("cannot create"), std::string::npos);
    EXPECT_FALSE(writer.finish());
    EXPECT_TRUE(writer.result().empty());
}

// Files of the user's that stand under the names the writer takes (segments 01, 02 and 100,
// the list, the single file) stay as they are: each of the writer's files takes a free name.
TEST(DVSceneSplitWriter, NeverWritesOverAFileUnderItsNames) {
    const auto& tape = tape250();
    QTemporaryDir dir;
    const std::string base = dir.filePath("capture0001").toStdString();
    const auto put = [](const std::string& path) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    };
    const auto mine = [](const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) && f.readAll() == "mine";
    };
    // Taken names: segments 01, 02 and 100, the list and the single file, each holding the text
    // mine.
    const std::vector<std::string> users = {base + "01.avi", base + "02.avi", base + "100.avi",
                                            base + ".ovl", base + ".avi"};
    for (const std::string& path : users)
        put(path);

    // Every frame a scene of its own: 101 segments.
    ZRDVSceneSplitWriter many;
    // Each frame is stamped ten seconds after the one before, so with scene cuts on every frame
    // starts a segment: 101 frames give segments 01 to 101, which reaches the three-digit name
    // 100.
    ASSERT_TRUE(many.open(base, {0, true}));
    for (int i = 0; i < 101; ++i) {
        auto frame = tape[size_t(i)];
        ASSERT_TRUE(segments::stampDvRecordingTime(frame, 1700000000 + 10 * int64_t(i)));
        ASSERT_EQ(many.write(frame), ZRDVSceneSplitWriter::Result::Written) << i;
    }
    ASSERT_TRUE(many.finish()) << many.error();
    ASSERT_EQ(many.segments().size(), 101u);
    // A taken name gets " (2)" before its extension, while a free one such as 03 keeps its plain
    // name.
    EXPECT_EQ(many.segments()[0], base + "01 (2).avi");
    EXPECT_EQ(many.segments()[1], base + "02 (2).avi");
    EXPECT_EQ(many.segments()[2], base + "03.avi");
    EXPECT_EQ(many.segments()[99], base + "100 (2).avi");
    EXPECT_EQ(many.result(), base + " (2).ovl");
    std::string error;
    const auto list = segments::ZRSegmentList::read(many.result(), &error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->entries().size(), 101u);
    // The list records the names actually used, not the taken ones.
    EXPECT_EQ(list->entries()[1].path, base + "02 (2).avi");
    EXPECT_EQ(dvtest::readAvi(list->entries()[99].path).frames.size(), 1u);

    // A one-segment capture likewise steers clear of the taken base.avi.
    ZRDVSceneSplitWriter single;
    ASSERT_TRUE(single.open(base, {0, false}));
    ASSERT_EQ(single.write(tape[0]), ZRDVSceneSplitWriter::Result::Written);
    ASSERT_TRUE(single.finish()) << single.error();
    EXPECT_EQ(single.result(), base + " (2).avi");
    EXPECT_EQ(dvtest::readAvi(base + " (2).avi").frames.size(), 1u);

    for (const std::string& path : users)
        EXPECT_TRUE(mine(path)) << path;
}

// A segment that cannot be completed even with its room reserved (here the reservations reserve
// nothing and the file size limit refuses the closing index too) is left as a capture cut short
// by the program's end: every segment keeps its name and its record as the program's, and no
// list or single file names them, so that the next start completes and lists each.
TEST(DVSceneSplitWriter, ASegmentThatCannotBeCompletedKeepsTheCapturesRecords) {
    struct Case {
        const char* what;
        size_t sceneAt; ///< the first frame of a second scene; 0: one scene
    } cases[] = {{"one segment", 0}, {"after a scene cut", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto frames = tape250();
        // With sceneAt 0 no frame is restamped; otherwise the time jumps by 90000 seconds at frame
        // sceneAt.
        for (size_t i = 0; c.sceneAt && i < frames.size(); ++i)
            ASSERT_TRUE(segments::stampDvRecordingTime(
                frames[i], (i < c.sceneAt ? 1700000000 : 1700090000) + int64_t(i) / 25));
        QTemporaryDir dir;
        const std::string base = dir.filePath("refused").toStdString();
        // Every reservation reports success without reserving anything, so only the size limit
        // stops the writes.
        ZRDVSceneSplitWriter writer([](int, int64_t, int64_t) { return 0; });
        ASSERT_TRUE(writer.open(base, {0, true}));
        {
            // While this object lives, writes past 6 << 20 bytes (6 MiB) fail with EFBIG, as
            // checked below; finish runs inside the same scope, so it cannot complete the last
            // segment either.
            const testsupport::FileSizeLimit limit(6 << 20);
            size_t written = 0;
            while (written < frames.size() &&
                   writer.write(frames[written]) == ZRDVSceneSplitWriter::Result::Written)
                ++written;
            // The limit is reached more than ten frames after the scene cut and before the tape
            // ends.
            EXPECT_GT(written, c.sceneAt + 10);
            EXPECT_LT(written, frames.size());
            EXPECT_FALSE(writer.finish());
        }
        EXPECT_NE(writer.error().find(std::strerror(EFBIG)), std::string::npos) << writer.error();
        const size_t count = c.sceneAt ? 2 : 1;
        ASSERT_EQ(writer.segments().size(), count);
        // unfinished names the segment left incomplete, which is the last one opened.
        EXPECT_EQ(writer.unfinished(), writer.segments().back());
        EXPECT_TRUE(writer.result().empty());
        EXPECT_FALSE(exists(base + ".avi"));
        EXPECT_FALSE(exists(base + ".ovl"));
        // Each segment stays recorded as the program's own file; the record is dropped here so it
        // does not outlast the case.
        for (const std::string& segment : writer.segments()) {
            EXPECT_TRUE(platform::isOwnFile(segment)) << segment;
            platform::forgetOwnFile(segment);
        }
        // Even with one segment, the file keeps its numbered name 01 rather than becoming
        // base.avi.
        EXPECT_EQ(writer.segments().front(), base + "01.avi");
    }
}

// A segment whose first frame finds no room holds nothing of the capture: it goes, and the
// writer says why by its error number. A capture that could not begin leaves no file at all;
// one that could leaves its earlier scene as the plain file.
TEST(DVSceneSplitWriter, ASegmentWithoutRoomForItsFirstFrameGoes) {
    struct Case {
        const char* what;
        size_t sceneAt; ///< where a second scene starts and the disk has no room; 0: at once
    } cases[] = {{"no room for the first frame", 0}, {"no room after a scene cut", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto frames = tape250();
        // With sceneAt 0 the test i < 0 never holds, so every frame carries the later time base.
        for (size_t i = 0; i < frames.size(); ++i)
            ASSERT_TRUE(segments::stampDvRecordingTime(
                frames[i], (i < c.sceneAt ? 1700000000 : 1700090000) + int64_t(i) / 25));
        QTemporaryDir dir;
        const std::string base = dir.filePath("full").toStdString();
        // A shared counter keeps one count whichever copy of the hook gets called.
        auto segmentsOpened = std::make_shared<int>(0);
        // Room for what the first scene reserves, none once a later one starts.
        ZRDVSceneSplitWriter writer([segmentsOpened, &c](int fd, int64_t at, int64_t n) {
            // A reservation at offset 0 is counted as the start of a new segment.
            if (at == 0) ++*segmentsOpened;
            // With sceneAt 20, the first segment (count 1) gets room and the one opened at frame
            // 20 (count 2) gets ENOSPC; with sceneAt 0, the first segment is refused at once.
            return *segmentsOpened > (c.sceneAt ? 1 : 0) ? ENOSPC : ::posix_fallocate(fd, at, n);
        });
        ASSERT_TRUE(writer.open(base, {0, true}));
        size_t written = 0;
        while (written < frames.size() &&
               writer.write(frames[written]) == ZRDVSceneSplitWriter::Result::Written)
            ++written;
        // The frame that opens the refused segment is the first one not written.
        EXPECT_EQ(written, c.sceneAt);
        EXPECT_FALSE(writer.finish());
        EXPECT_EQ(writer.errorNumber(), ENOSPC) << writer.error();
        const QStringList left = QDir(dir.path()).entryList(QDir::Files);
        if (c.sceneAt == 0) {
            EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
            EXPECT_TRUE(writer.result().empty());
            EXPECT_TRUE(writer.records().empty());
            continue;
        }
        // The empty refused segment is removed, and the earlier scene, now alone, is left under
        // the plain name full.avi with its 20 frames.
        EXPECT_EQ(left, QStringList{"full.avi"});
        EXPECT_EQ(writer.result(), base + ".avi");
        EXPECT_EQ(dvtest::readAvi(base + ".avi").frames.size(), c.sceneAt);
        // Lets go of the records the writer kept, so they do not outlast the case.
        platform::forgetRecordings(writer.records());
    }
}

// A finished capture keeps the records of its files (its segments and its list) until they are
// let go, as the page does once it listed the capture: a program ended before that leaves the
// capture for the next start to list.
TEST(DVSceneSplitWriter, AFinishedCaptureKeepsItsRecordsUntilTheyAreLetGo) {
    auto frames = tape250();
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_TRUE(segments::stampDvRecordingTime(frames[i], (i < 100 ? 1700000000 : 1700090000) +
                                                                  int64_t(i) / 25));
    QTemporaryDir dir;
    const std::string base = dir.filePath("kept").toStdString();
    ZRDVSceneSplitWriter writer;
    ASSERT_TRUE(writer.open(base, {0, true}));
    for (const auto& frame : frames)
        ASSERT_EQ(writer.write(frame), ZRDVSceneSplitWriter::Result::Written);
    ASSERT_TRUE(writer.finish()) << writer.error();
    ASSERT_EQ(writer.segments().size(), 2u);
    using Kind = platform::RecordingRecord::Kind;
    // Three records: one of kind Pending first, with its path unchecked, then one Own record for
    // each segment in order.
    ASSERT_EQ(writer.records().size(), 3u);
    EXPECT_EQ(writer.records()[0].kind, Kind::Pending);
    EXPECT_EQ(writer.records()[1], (platform::RecordingRecord{Kind::Own, base + "01.avi"}));
    EXPECT_EQ(writer.records()[2], (platform::RecordingRecord{Kind::Own, base + "02.avi"}));
    for (const std::string& segment : writer.segments()) {
        EXPECT_TRUE(platform::isOwnFile(segment)) << segment;
        // Each segment's recorded end has reached the Named stage.
        EXPECT_EQ(platform::ownFileEnd(segment).stage, platform::RecordingEnd::Stage::Named);
    }
    // forgetRecordings takes the whole list and clears each segment's own-file record, as the loop
    // after it checks.
    platform::forgetRecordings(writer.records());
    for (const std::string& segment : writer.segments())
        EXPECT_FALSE(platform::isOwnFile(segment)) << segment;
}
