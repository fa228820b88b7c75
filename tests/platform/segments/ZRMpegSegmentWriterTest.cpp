#include "platform/segments/ZRMpegSegmentWriter.h"
#include "platform/segments/ZRSegmentList.h"
#include "platform/system/OwnFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <random>

#include <gtest/gtest.h>

using segments::ZRMpegSegmentWriter;
using segments::ZRSegmentList;

namespace {

constexpr size_t kPack = 2048; // a DVD pack

// A DVD-like pack: an MPEG-2 pack header, then one video packet filling it; every twelfth pack
// holds a sequence header. Its bytes carry its number.
std::vector<uint8_t> writerPack(int number) {
    std::vector<uint8_t> p(kPack, 0);
    const uint8_t header[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
    std::copy(header, header + 14, p.begin());
    const size_t length = kPack - 14 - 6;
    p[14] = 0;
    p[15] = 0;
    p[16] = 1;
    p[17] = 0xE0;
    p[18] = uint8_t(length >> 8);
    p[19] = uint8_t(length & 0xFF);
    for (size_t i = 20; i < kPack; ++i)
        p[i] = uint8_t((number * 7 + int(i)) % 251) | 0x80;
    if (number % 12 == 0) {
        p[30] = 0;
        p[31] = 0;
        p[32] = 1;
        p[33] = 0xB3;
    }
    return p;
}

std::vector<uint8_t> writerStream(int packs) {
    std::vector<uint8_t> s;
    for (int i = 0; i < packs; ++i) {
        const auto p = writerPack(i);
        s.insert(s.end(), p.begin(), p.end());
    }
    return s;
}

// `stream` as the last segment of a capture holds it: ended by the program end code.
std::vector<uint8_t> ended(std::vector<uint8_t> stream) {
    const uint8_t end[4] = {0, 0, 1, 0xB9};
    stream.insert(stream.end(), end, end + 4);
    return stream;
}

std::vector<uint8_t> writtenBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Feeds `stream` in runs of random length (reads end anywhere).
bool feedWriter(ZRMpegSegmentWriter& w, const std::vector<uint8_t>& stream, unsigned seed) {
    std::mt19937 random(seed);
    size_t at = 0;
    while (at < stream.size()) {
        const size_t n = std::min(stream.size() - at, size_t(random() % 5000 + 1));
        if (!w.write(stream.data() + at, n)) return false;
        at += n;
    }
    return true;
}

} // namespace

TEST(MpegSegmentWriter, CutsOnlyWherePacksStartAndLosesNothing) {
    QTemporaryDir dir;
    const std::string base = dir.filePath("capture").toStdString();
    const auto stream = writerStream(400); // 800 kB: six segments of at most 150 kB
    ZRMpegSegmentWriter w;
    ASSERT_TRUE(w.open(base + ".mpg", 100));
    ASSERT_TRUE(feedWriter(w, stream, 1));
    ASSERT_TRUE(w.close());
    ASSERT_GE(w.segments().size(), 5u);
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < w.segments().size(); ++i) {
        const auto bytes = writtenBytes(w.segments()[i]);
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_TRUE(bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0xBA) << i;
        EXPECT_LE(bytes.size(), size_t(150 * 1024));
        EXPECT_EQ(bytes.size() % kPack, i + 1 == w.segments().size() ? 4u : 0u);
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(joined, ended(stream));
    EXPECT_EQ(w.segments()[0], base + "01.mpg");
    EXPECT_EQ(w.segments()[1], base + "02.mpg");
    std::string error;
    const auto list = ZRSegmentList::read(base + ".mvl", &error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->kind(), ZRSegmentList::Kind::Mpeg);
    EXPECT_EQ(list->entries().size(), w.segments().size());
    EXPECT_EQ(w.packsWritten(), 400);
}

TEST(MpegSegmentWriter, OneSegmentLeavesThePlainFile) {
    QTemporaryDir dir;
    const std::string base = dir.filePath("short").toStdString();
    // Bytes before the first pack cannot start a segment: they are counted, not written.
    std::vector<uint8_t> stream = {1, 2, 3, 0, 0};
    const auto packs = writerStream(10);
    stream.insert(stream.end(), packs.begin(), packs.end());
    ZRMpegSegmentWriter w;
    ASSERT_TRUE(w.open(base + ".mpg", 0));
    ASSERT_TRUE(feedWriter(w, stream, 2));
    ASSERT_TRUE(w.close());
    ASSERT_EQ(w.segments().size(), 1u);
    EXPECT_EQ(w.segments()[0], base + ".mpg");
    EXPECT_EQ(writtenBytes(base + ".mpg"), ended(packs));
    EXPECT_FALSE(std::ifstream(base + ".mvl").good());
    EXPECT_FALSE(std::ifstream(base + "01.mpg").good());
    EXPECT_EQ(w.bytesSkipped(), 5);
}

TEST(MpegSegmentWriter, FailedWriteEndsAtTheLastWholePack) {
    QTemporaryDir dir;
    const std::string base = dir.filePath("full").toStdString();
    // Reservations that the disk does not keep: the disk fills up in the middle of the 40th
    // pack.
    size_t room = 39 * kPack + 1000;
    ZRMpegSegmentWriter w(
        [&room](int fd, const void* data, size_t size) -> ssize_t {
            if (room == 0) {
                errno = ENOSPC;
                return -1;
            }
            const size_t n = std::min(room, size);
            room -= n;
            return ::write(fd, data, n);
        },
        [](int, int64_t, int64_t) { return 0; });
    ASSERT_TRUE(w.open(base + ".mpg", 0));
    EXPECT_FALSE(feedWriter(w, writerStream(100), 3));
    EXPECT_TRUE(w.failed());
    EXPECT_NE(w.error().find(std::strerror(ENOSPC)), std::string::npos) << w.error();
    EXPECT_EQ(w.errorNumber(), ENOSPC);
    EXPECT_FALSE(w.close());
    // The capture keeps its 39 whole packs, ended, under its own name.
    EXPECT_EQ(w.results(), std::vector<std::string>{base + ".mpg"});
    EXPECT_EQ(writtenBytes(base + ".mpg"), ended(writerStream(39)));
    EXPECT_FALSE(std::ifstream(base + ".mvl").good());
}

// The room of each pack and of the end code is reserved before the pack is written: a disk that
// fills up, or the file size limit, stops the capture between two packs, the capture is named
// and listed, and its records stay, saying why it stopped, until the caller lets them go. One
// whose first pack finds no room leaves no file.
TEST(MpegSegmentWriter, RefusedRoomEndsTheCaptureBetweenPacksAndKeepsItsRecords) {
    struct Case {
        const char* what;
        int error;
        int roomCalls; ///< reservations granted before they fail
        int packs;     ///< packs fed
        int64_t limitKB;
    } cases[] = {
        {"disk full in the first segment", ENOSPC, 1, 200, 0},
        {"size limit in the first segment", EFBIG, 1, 200, 0},
        {"disk full as the third segment begins", ENOSPC, 2, 400, 150},
        {"no room for the first pack", ENOSPC, 0, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const std::string base = dir.filePath("capture0001").toStdString();
        auto calls = std::make_shared<int>(0);
        auto reserved = std::make_shared<int64_t>(0);
        ZRMpegSegmentWriter w({}, [calls, reserved, c](int fd, int64_t at, int64_t length) {
            if (++*calls > c.roomCalls) return c.error;
            *reserved = at + length;
            return ::posix_fallocate(fd, at, length);
        });
        ASSERT_TRUE(w.open(base + ".mpg", c.limitKB));
        EXPECT_FALSE(feedWriter(w, writerStream(c.packs), 5));
        EXPECT_EQ(w.errorNumber(), c.error);
        EXPECT_FALSE(w.close());
        if (c.roomCalls == 0) {
            EXPECT_TRUE(w.results().empty());
            EXPECT_TRUE(w.records().empty());
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty())
                << QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString();
            continue;
        }
        ASSERT_EQ(w.results().size(), 1u);
        const std::string kept = w.results().front();
        std::vector<uint8_t> joined;
        for (const std::string& segment : w.segments()) {
            const auto bytes = writtenBytes(segment);
            joined.insert(joined.end(), bytes.begin(), bytes.end());
        }
        // Whole packs only, from the stream's start, the end code after the last.
        ASSERT_GT(joined.size(), 4u);
        EXPECT_EQ((joined.size() - 4) % kPack, 0u);
        EXPECT_EQ(joined, ended(writerStream(int((joined.size() - 4) / kPack))));
        EXPECT_EQ(int64_t(joined.size()) - 4, w.bytesWritten());
        // Nothing reserved beyond the end stays with the last segment.
        EXPECT_EQ(int64_t(writtenBytes(w.segments().back()).size()),
                  QFileInfo(QString::fromStdString(w.segments().back())).size());
        if (w.segments().size() == 1) {
            EXPECT_EQ(kept, base + ".mpg");
        } else {
            EXPECT_EQ(kept, base + ".mvl");
            std::string error;
            const auto list = ZRSegmentList::read(kept, &error);
            ASSERT_TRUE(list) << error;
            EXPECT_EQ(list->readableSegments(), w.segments());
        }
        // Every file of the capture stays recorded, saying what stopped it.
        EXPECT_EQ(w.records().size(), w.segments().size() + (w.segments().size() > 1 ? 1 : 0));
        for (const std::string& segment : w.segments()) {
            EXPECT_TRUE(platform::isOwnFile(segment)) << segment;
            EXPECT_EQ(platform::ownFileEnd(segment),
                      (platform::RecordingEnd{platform::RecordingEnd::Stage::Named, c.error, 0}));
        }
        platform::forgetRecordings(w.records());
        for (const std::string& segment : w.segments())
            EXPECT_FALSE(platform::isOwnFile(segment)) << segment;
    }
}

TEST(MpegSegmentWriter, NewRecordingStartsAtASequenceHeader) {
    QTemporaryDir dir;
    const std::string base = dir.filePath("intelli").toStdString();
    const auto stream = writerStream(30);
    ZRMpegSegmentWriter w;
    ASSERT_TRUE(w.open(base + ".mpg", 0));
    ASSERT_TRUE(w.write(stream.data(), 5 * kPack + 100)); // packs 0-4 and a part of 5
    w.awaitSequenceHeader();
    ASSERT_TRUE(w.write(stream.data() + 5 * kPack + 100, stream.size() - 5 * kPack - 100));
    ASSERT_TRUE(w.close());
    const auto bytes = writtenBytes(base + ".mpg");
    // Packs 0-4, then from pack 12 (the next with a sequence header) on.
    std::vector<uint8_t> expected(stream.begin(), stream.begin() + 5 * kPack);
    expected.insert(expected.end(), stream.begin() + 12 * kPack, stream.end());
    EXPECT_EQ(bytes, ended(expected));
    // The packs dropped are counted as not written.
    EXPECT_EQ(w.bytesSkipped(), int64_t(7 * kPack));
}

TEST(MpegSegmentWriter, SplitLimitDefaultAndRange) {
    const int64_t rows[][2] = {{0, 4000000}, {100, 150},         {150, 150},
                               {2000, 2000}, {5000000, 4000000}, {-5, 150}};
    for (const auto& r : rows)
        EXPECT_EQ(ZRMpegSegmentWriter::clampLimit(r[0]), r[1]) << r[0];
}

TEST(MpegSegmentWriter, StreamWithoutPacksWritesNothing) {
    QTemporaryDir dir;
    const std::string base = dir.filePath("none").toStdString();
    ZRMpegSegmentWriter w;
    ASSERT_TRUE(w.open(base + ".mpg", 0));
    const std::vector<uint8_t> noise(11, '\n');
    ASSERT_TRUE(w.write(noise.data(), noise.size()));
    ASSERT_TRUE(w.close());
    EXPECT_TRUE(w.segments().empty());
    EXPECT_EQ(w.bytesSkipped(), 11);
    EXPECT_FALSE(std::ifstream(base + ".mpg").good());
}

// Files of the user's that stand under the names the writer takes (segments 01, 02 and 100,
// the list, the single file) stay as they are: each of the writer's files takes a free name.
TEST(MpegSegmentWriter, NeverWritesOverAFileUnderItsNames) {
    QTemporaryDir dir;
    const std::string base = dir.filePath("capture0001").toStdString();
    const std::vector<std::string> users = {base + "01.mpg", base + "02.mpg", base + "100.mpg",
                                            base + ".mvl", base + ".mpg"};
    for (const std::string& path : users)
        std::ofstream(path, std::ios::binary) << "mine";

    // 75 packs a segment at the smallest limit: 101 segments.
    const auto stream = writerStream(75 * 101);
    ZRMpegSegmentWriter many;
    ASSERT_TRUE(many.open(base + ".mpg", ZRMpegSegmentWriter::kMinLimitKB));
    ASSERT_TRUE(feedWriter(many, stream, 3));
    ASSERT_TRUE(many.close()) << many.error();
    ASSERT_EQ(many.segments().size(), 101u);
    EXPECT_EQ(many.segments()[0], base + "01 (2).mpg");
    EXPECT_EQ(many.segments()[1], base + "02 (2).mpg");
    EXPECT_EQ(many.segments()[2], base + "03.mpg");
    EXPECT_EQ(many.segments()[99], base + "100 (2).mpg");
    EXPECT_EQ(many.listPath(), base + " (2).mvl");
    std::string error;
    const auto list = ZRSegmentList::read(many.listPath(), &error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->entries().size(), 101u);
    std::vector<uint8_t> joined;
    for (const auto& entry : list->entries()) {
        const auto bytes = writtenBytes(entry.path);
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(joined, ended(stream));

    ZRMpegSegmentWriter single;
    ASSERT_TRUE(single.open(base + ".mpg", 0));
    ASSERT_TRUE(feedWriter(single, writerStream(10), 4));
    ASSERT_TRUE(single.close()) << single.error();
    ASSERT_EQ(single.segments(), std::vector<std::string>{base + " (2).mpg"});

    for (const std::string& path : users) {
        const auto bytes = writtenBytes(path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "mine") << path;
    }
}
