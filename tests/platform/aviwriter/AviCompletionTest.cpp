#include "platform/aviwriter/AviCompletion.h"

#include "platform/aviwriter/AviWriter.h"
#include "platform/ieee1394/ZRGeneratedTape.h"
#include "platform/media/MediaFile.h"
#include "platform/segments/ZRDVSceneSplitWriter.h"
#include "tests/platform/aviwriter/KilledRecording.h"
#include "tests/platform/ieee1394/DvTestFiles.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <functional>

using platform::AviCompletion;
using platform::completeCutShortAvi;

namespace {

using Outcome = AviCompletion::Outcome;

std::string folder(const char* name) {
    const QString dir = testsupport::homeFolder() + "/completion/" + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir.toStdString();
}

QByteArray bytesOf(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

const std::vector<std::vector<uint8_t>>& tape() {
    static const auto frames = zrieee1394::generatedTape(60, false);
    return frames;
}

// A camcorder capture of the tape to `dir`, killed after the tape's frames: its first segment.
std::string killedCamcorderCapture(const std::string& dir) {
    return killedrecording::killedCamcorderCapture(dir + "/capture0006", tape());
}

// The picture frame `index` of `path` shows, reached by `seek` from where the reader stands.
std::vector<uint8_t> pictureAt(mediaimport::MediaFile& file, int64_t index) {
    mediaimport::VideoReader* video = file.video();
    if (!video || !video->seek(index) || !video->frame()) return {};
    std::vector<uint8_t> pixels(size_t(video->uprightWidth()) * video->uprightHeight() * 4);
    if (!video->convertUpright(pixels.data(), video->uprightWidth() * 4)) return {};
    return pixels;
}

} // namespace

// A recording the program was killed in holds its frames, but a header that counts none and no
// index: it read as one frame. Completed, it lasts as long as the frames that reached the disk,
// every one of them is read, and a seek anywhere shows the picture that playing from the start
// shows there (the key frames are marked as the codec has them). A file completed, or finished
// by its writer, is left as it is.
TEST(AviCompletion, AKilledRecordingPlaysInFull) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> kill;
        int written;
    } cases[] = {
        {"camcorder DV", killedCamcorderCapture, 60},
        {"card Motion JPEG",
         [](const std::string& dir) {
             return killedrecording::killedCardRecording(dir + "/card.avi", "Motion JPEG", 60);
         },
         60},
        {"card MPEG-4 (key frames)",
         [](const std::string& dir) {
             return killedrecording::killedCardRecording(dir + "/card.avi", "MPEG-4", 60);
         },
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.kill(folder("kill"));
        ASSERT_GT(bytesOf(path).size(), 0);
        {
            mediaimport::MediaFile before;
            std::string error;
            ASSERT_TRUE(before.open(path, &error)) << error;
            EXPECT_LT(before.playLength() * before.frameRate(), 1.5) << "read as one frame";
        }

        const AviCompletion done = completeCutShortAvi(path);
        ASSERT_EQ(done.outcome, Outcome::Completed) << done.error;
        // What was still in the writer's buffers when it was killed is lost, no more.
        EXPECT_GT(done.frames, c.written / 2);
        EXPECT_LE(done.frames, c.written);
        const dvtest::AviContents read = dvtest::readAvi(path);
        EXPECT_EQ(int64_t(read.frames.size()), done.frames);
        if (std::string(c.what).starts_with("camcorder")) {
            for (size_t i = 0; i < read.frames.size(); ++i)
                EXPECT_EQ(read.frames[i], tape()[i]) << "frame " << i;
        }

        mediaimport::MediaFile after;
        std::string error;
        ASSERT_TRUE(after.open(path, &error)) << error;
        EXPECT_EQ(std::llround(after.playLength() * after.frameRate()), done.frames);
        mediaimport::MediaFile played;
        ASSERT_TRUE(played.open(path, &error)) << error;
        for (int64_t i = 0; i + 1 < done.frames; ++i)
            ASSERT_FALSE(pictureAt(played, i).empty()) << "frame " << i;
        for (const int64_t at : {done.frames - 1, done.frames / 2, int64_t(1)}) {
            mediaimport::MediaFile sought;
            ASSERT_TRUE(sought.open(path, &error)) << error;
            mediaimport::MediaFile fromStart;
            ASSERT_TRUE(fromStart.open(path, &error)) << error;
            for (int64_t i = 0; i < at; ++i)
                ASSERT_FALSE(pictureAt(fromStart, i).empty());
            EXPECT_EQ(pictureAt(sought, at), pictureAt(fromStart, at)) << "frame " << at;
        }

        const QByteArray completed = bytesOf(path);
        EXPECT_EQ(completeCutShortAvi(path).outcome, Outcome::WasWhole);
        EXPECT_EQ(bytesOf(path), completed);
    }

    // A capture that ended as it should.
    const std::string dir = folder("finished");
    segments::ZRDVSceneSplitWriter writer;
    ASSERT_TRUE(writer.open(dir + "/whole", {}));
    for (const auto& frame : tape())
        ASSERT_EQ(writer.write(frame), segments::ZRDVSceneSplitWriter::Result::Written);
    ASSERT_TRUE(writer.finish());
    const QByteArray finished = bytesOf(writer.result());
    const AviCompletion whole = completeCutShortAvi(writer.result());
    EXPECT_EQ(whole.outcome, Outcome::WasWhole);
    EXPECT_EQ(whole.frames, 60);
    EXPECT_EQ(bytesOf(writer.result()), finished);
}

// Wherever the writing stopped, the file keeps the whole frames before that point: a chunk cut
// short goes, and so does one whose end reads as the zeros of space reserved ahead (its header
// reached the disk before the rest of it). A file cut inside its header is no file to complete.
TEST(AviCompletion, WholeChunksBeforeTheCutAreKept) {
    const std::string dir = folder("cuts");
    const std::string source = killedCamcorderCapture(dir);
    const QByteArray killed = bytesOf(source);
    const int64_t first = killed.indexOf("movi") + 4; // the first chunk
    ASSERT_GT(first, 4);
    // Each frame is a video chunk of 144000 bytes and a sound chunk.
    const int64_t perFrame = int64_t(killed.indexOf("00dc", first + 8)) - first;
    ASSERT_GT(perFrame, 144008);
    struct Case {
        const char* what;
        int64_t size;
        int64_t reserved; // zeros after the cut
        Outcome outcome;
        int64_t frames;
    } cases[] = {
        {"before the first chunk", first, 0, Outcome::Completed, 0},
        {"in a chunk's header", first + 3 * perFrame + 5, 0, Outcome::Completed, 3},
        {"in a frame", first + 5 * perFrame + 1000, 0, Outcome::Completed, 5},
        {"after a frame's sound", first + 7 * perFrame, 0, Outcome::Completed, 7},
        {"in a frame, zeros reserved after", first + 9 * perFrame + 100000, 400000,
         Outcome::Completed, 9},
        {"in the header", first / 2, 0, Outcome::NotAvi, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/cut.avi";
        QByteArray bytes = killed.left(c.size);
        bytes.append(QByteArray(c.reserved, '\0'));
        writeBytes(path, bytes);
        const AviCompletion done = completeCutShortAvi(path);
        ASSERT_EQ(done.outcome, c.outcome) << done.error;
        if (c.outcome != Outcome::Completed) {
            EXPECT_EQ(bytesOf(path), bytes);
            continue;
        }
        EXPECT_EQ(done.frames, c.frames);
        const dvtest::AviContents read = dvtest::readAvi(path);
        ASSERT_EQ(int64_t(read.frames.size()), c.frames);
        for (size_t i = 0; i < read.frames.size(); ++i)
            EXPECT_EQ(read.frames[i], tape()[i]) << "frame " << i;
        EXPECT_EQ(read.samples, dvtest::soundOf(tape(), 0, size_t(c.frames)));
        // Nothing after the index: the cut chunk and the reserved space are gone.
        const QByteArray completed = bytesOf(path);
        EXPECT_EQ(completed.lastIndexOf("idx1"), completed.size() - 8 - 32 * c.frames);
    }

    for (const QByteArray& other : {QByteArray(), QByteArray("RIFF"), QByteArray(4096, 'x'),
                                    QByteArray("RIFF\0\0\0\0WAVEfmt ", 16)}) {
        writeBytes(dir + "/other.avi", other);
        EXPECT_EQ(completeCutShortAvi(dir + "/other.avi").outcome, Outcome::NotAvi);
        EXPECT_EQ(bytesOf(dir + "/other.avi"), other);
    }
    EXPECT_EQ(completeCutShortAvi(dir + "/absent.avi").outcome, Outcome::Failed);
}
