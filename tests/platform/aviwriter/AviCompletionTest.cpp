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
#include <QtEndian>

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

namespace {

// Little-endian bytes of an AVI file being laid out.
struct RiffBytes {
    QByteArray bytes;
    int64_t at() const { return bytes.size(); }
    void u16(uint16_t v) { bytes.append(char(v & 0xff)).append(char(v >> 8)); }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void u64(uint64_t v) {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void fourcc(const char* tag) { bytes.append(tag, 4); }
    void data(const void* p, size_t n) { bytes.append(static_cast<const char*>(p), qsizetype(n)); }
    void zeros(size_t n) { bytes.append(QByteArray(qsizetype(n), '\0')); }
    // A chunk's header with its size left open: where its size goes.
    int64_t open(const char* tag, const char* type = nullptr) {
        fourcc(tag);
        const int64_t size = at();
        u32(0xffffffff);
        if (type) fourcc(type);
        return size;
    }
    void close(int64_t size) { set32(size, uint32_t(at() - size - 4)); }
    void set32(int64_t where, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[qsizetype(where + i)] = char(v >> (8 * i));
    }
};

constexpr int kMasterEntries = 4;

// A stream's header list, as the AVI muxer lays it out, with its OpenDML master index still
// unused ("JUNK"); where the master index chunk lies.
int64_t streamList(RiffBytes& f, bool video, uint32_t length) {
    const int64_t strl = f.open("LIST", "strl");
    f.fourcc("strh");
    f.u32(56);
    f.fourcc(video ? "vids" : "auds");
    f.fourcc(video ? "dvsd" : "\0\0\0\0");
    f.u32(0);
    f.u32(0);
    f.u32(0);
    f.u32(video ? 1 : 4);       // scale
    f.u32(video ? 25 : 192000); // rate
    f.u32(0);                   // start
    f.u32(length);              // length
    f.u32(0);                   // suggested buffer
    f.u32(0xffffffff);          // quality
    f.u32(video ? 0 : 4);       // sample size
    f.u64(video ? uint64_t(720) << 32 | uint64_t(576) << 48 : 0);
    if (video) {
        f.fourcc("strf");
        f.u32(40);
        f.u32(40);
        f.u32(720);
        f.u32(576);
        f.u16(1);
        f.u16(24);
        f.fourcc("dvsd");
        f.u32(144000);
        f.zeros(16);
    } else {
        f.fourcc("strf");
        f.u32(16);
        f.u16(1);
        f.u16(2);
        f.u32(48000);
        f.u32(192000);
        f.u16(4);
        f.u16(16);
    }
    const int64_t master = f.at();
    f.fourcc("JUNK");
    f.u32(24 + 16 * kMasterEntries);
    f.u16(4);
    f.u16(0);
    f.u32(0);
    f.fourcc(video ? "00dc" : "01wb");
    f.zeros(12 + 16 * kMasterEntries);
    f.close(strl);
    return master;
}

struct Chunk {
    const char* id;
    int64_t at;
    uint32_t size;
};

// The frames `from` to `to` of the tape as a movi list's chunks: each picture, then its sound.
std::vector<Chunk> frameChunks(RiffBytes& f, size_t from, size_t to) {
    std::vector<Chunk> chunks;
    for (size_t i = from; i < to; ++i) {
        const auto& picture = tape()[i];
        chunks.push_back({"00dc", f.at(), uint32_t(picture.size())});
        f.fourcc("00dc");
        f.u32(uint32_t(picture.size()));
        f.data(picture.data(), picture.size());
        const std::vector<int16_t> sound = dvtest::soundOf(tape(), i, i + 1);
        chunks.push_back({"01wb", f.at(), uint32_t(sound.size() * 2)});
        f.fourcc("01wb");
        f.u32(uint32_t(sound.size() * 2));
        f.data(sound.data(), sound.size() * 2);
    }
    return chunks;
}

// A capture of the tape in two RIFF lists (OpenDML), as the AVI muxer leaves it when killed in
// the second one: the first closed with its standard indexes (entered in the master indexes),
// its legacy index and the counts it holds; the OpenDML header, inside the header list, still
// the unused "JUNK" it starts as; the second list open, `later` frames in it, then the start of a
// frame cut short.
QByteArray killedOpenDml(size_t first, size_t later) {
    RiffBytes f;
    const int64_t riff = f.open("RIFF", "AVI ");
    const int64_t hdrl = f.open("LIST", "hdrl");
    f.fourcc("avih");
    f.u32(56);
    f.u32(40000);
    f.u32(0);
    f.u32(0);
    f.u32(0x110);
    f.u32(uint32_t(first)); // written as the first list closed
    f.u32(0);
    f.u32(2);
    f.u32(1 << 20);
    f.u32(720);
    f.u32(576);
    f.zeros(16);
    const uint32_t samples = uint32_t(dvtest::soundOf(tape(), 0, first).size() / 2);
    const int64_t masters[] = {streamList(f, true, uint32_t(first)), streamList(f, false, samples)};
    f.fourcc("JUNK");
    f.u32(260);
    f.fourcc("odml");
    f.fourcc("dmlh");
    f.u32(248);
    f.zeros(248);
    f.close(hdrl);
    const int64_t moviSize = f.open("LIST", "movi");
    const int64_t movi = moviSize + 4;
    const std::vector<Chunk> chunks = frameChunks(f, 0, first);
    for (int s = 0; s < 2; ++s) {
        const char* id = s == 0 ? "00dc" : "01wb";
        const int64_t index = f.at();
        f.fourcc(s == 0 ? "ix00" : "ix01");
        f.u32(uint32_t(24 + 8 * first));
        f.u16(2);
        f.bytes.append('\0').append('\1');
        f.u32(uint32_t(first));
        f.fourcc(id);
        f.u64(uint64_t(movi));
        f.u32(0);
        uint32_t duration = 0;
        for (const Chunk& c : chunks)
            if (std::string(c.id) == id) {
                f.u32(uint32_t(c.at + 8 - movi));
                f.u32(c.size);
                duration += s == 0 ? 1 : c.size / 4;
            }
        f.set32(masters[s], 0x78646e69); // "indx"
        f.set32(masters[s] + 12, 1);
        RiffBytes entry;
        entry.u64(uint64_t(index));
        entry.u32(uint32_t(f.at() - index));
        entry.u32(duration);
        f.bytes.replace(qsizetype(masters[s] + 32), 16, entry.bytes);
    }
    f.close(moviSize);
    f.fourcc("idx1");
    f.u32(uint32_t(16 * chunks.size()));
    for (const Chunk& c : chunks) {
        f.fourcc(c.id);
        f.u32(0x10);
        f.u32(uint32_t(c.at - movi));
        f.u32(c.size);
    }
    f.close(riff);
    f.open("RIFF", "AVIX");
    f.open("LIST", "movi");
    frameChunks(f, first, first + later);
    f.fourcc("00dc");
    f.u32(144000);
    f.zeros(5000);
    return f.bytes;
}

} // namespace

// A completion killed after any of its writes leaves a file that the next start completes the
// same way, byte for byte: the sizes that mark a RIFF list closed are written after everything
// else reached the disk, so that no start takes a half-done file for whole (a camcorder capture
// shown as one frame, an OpenDML capture without its last list). The OpenDML header, inside the
// header list, counts every frame of the file.
TEST(AviCompletion, ACompletionStoppedAfterAnyWriteIsDoneAgainTheSameWay) {
    const std::string dir = folder("stopped");
    struct Case {
        const char* what;
        QByteArray killed;
        int lists;
        int64_t frames;
    } cases[] = {
        {"one RIFF list", bytesOf(killedCamcorderCapture(dir)), 1, 60},
        {"OpenDML", killedOpenDml(35, 20), 2, 55},
    };
    const std::string path = dir + "/stopped.avi";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path, c.killed);
        int writes = 0;
        const AviCompletion whole = completeCutShortAvi(path, [&] {
            ++writes;
            return true;
        });
        ASSERT_EQ(whole.outcome, Outcome::Completed) << whole.error;
        EXPECT_EQ(whole.frames, c.frames);
        const QByteArray completed = bytesOf(path);
        const dvtest::AviContents read = dvtest::readAvi(path);
        ASSERT_EQ(int64_t(read.frames.size()), c.frames);
        for (size_t i = 0; i < read.frames.size(); ++i)
            EXPECT_EQ(read.frames[i], tape()[i]) << "frame " << i;
        EXPECT_EQ(read.samples, dvtest::soundOf(tape(), 0, size_t(c.frames)));
        // Made an OpenDML file, as its writer makes one of several lists on closing it.
        const int64_t odml = completed.indexOf("odml") - 8;
        if (c.lists > 1) {
            ASSERT_GT(odml, 0);
            EXPECT_EQ(completed.mid(odml, 4), QByteArray("LIST"));
            EXPECT_EQ(qFromLittleEndian<quint32>(completed.constData() + odml + 20),
                      quint32(c.frames));
        }

        ASSERT_GT(writes, 3);
        for (int stop = 0; stop < writes; ++stop) {
            SCOPED_TRACE("stopped after write " + std::to_string(stop));
            writeBytes(path, c.killed);
            int allowed = stop;
            EXPECT_EQ(completeCutShortAvi(path, [&] { return allowed-- > 0; }).outcome,
                      Outcome::Failed);
            const AviCompletion again = completeCutShortAvi(path);
            EXPECT_EQ(again.outcome, Outcome::Completed) << again.error;
            EXPECT_EQ(again.frames, c.frames);
            EXPECT_TRUE(bytesOf(path) == completed);
        }
    }
}
