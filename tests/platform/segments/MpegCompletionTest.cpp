// An MPEG segment whose recording was cut short, made whole at the next start: cut after its
// last whole pack, its last picture (and the sound from its time on) padded, ended with the program
// end code; done once, and left to itself by the joiner's tail step afterwards.

#include "platform/segments/MpegCompletion.h"
#include "platform/segments/MpegJoiner.h"
#include "tests/platform/segments/SegmentFixture.h"

#include <gtest/gtest.h>

using segments::completeCutShortMpeg;
using segments::MpegCompletion;
using namespace segmentfixture;

namespace {

const Bytes kEnd = {0, 0, 1, 0xB9};

bool endsWithEndCode(const Bytes& bytes) {
    return bytes.size() >= 4 && std::equal(kEnd.begin(), kEnd.end(), bytes.end() - 4);
}

} // namespace

TEST(MpegCompletion, ASegmentCutShortEndsAfterItsLastWholePackAndDecodes) {
    constexpr int kPack = 2324;
    const std::string source = vcdRepacked("completion_source.mpg", kPack);
    ASSERT_FALSE(source.empty());
    const Bytes stream = readAll(source);
    ASSERT_GT(stream.size(), size_t(60 * kPack));
    // Cut short two thirds of the way: several groups of pictures.
    const size_t whole = stream.size() / kPack * 2 / 3 * kPack;
    struct Case {
        const char* what;
        Bytes tail; ///< what follows the 50 whole packs
    } cases[] = {
        {"a pack cut short",
         Bytes(stream.begin() + ptrdiff_t(whole), stream.begin() + ptrdiff_t(whole) + 1000)},
        {"room reserved ahead", Bytes(70000, 0)},
        {"a pack cut short, then room",
         [&] {
             Bytes b(stream.begin() + ptrdiff_t(whole), stream.begin() + ptrdiff_t(whole) + 700);
             b.resize(b.size() + 9000, 0);
             return b;
         }()},
        {"nothing after the last pack", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder() + "completion_cut.mpg";
        Bytes cut(stream.begin(), stream.begin() + ptrdiff_t(whole));
        cut.insert(cut.end(), c.tail.begin(), c.tail.end());
        writeAll(path, cut);

        const MpegCompletion done = completeCutShortMpeg(path);
        EXPECT_EQ(done.outcome, MpegCompletion::Outcome::Completed) << done.error;
        // The whole packs stay (a last one that ends in zero bytes cannot be told from one cut
        // short before reserved room, and goes too).
        EXPECT_LE(done.packBytes, int64_t(whole));
        const bool room = c.tail.size() > 4000;
        EXPECT_GE(done.packBytes, int64_t(whole) - (room ? kPack : 0));
        const Bytes ended = readAll(path);
        ASSERT_EQ(int64_t(ended.size()), done.packBytes + 4);
        EXPECT_TRUE(endsWithEndCode(ended));
        keep(path);
        // The last picture became padding; every picture before it decodes, in order.
        const std::vector<int> frames = decodedFrames(path);
        ASSERT_GT(frames.size(), 24u);
        // The dropped picture was the last sent: one that showed before the last shown may be
        // missing among the last few.
        EXPECT_EQ(frames.front(), 0);
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], frames[i - 1] + 1 +
                                     (i + 3 >= frames.size() && frames[i] == frames[i - 1] + 2))
                << i;

        // Done once: a second start, and the joiner's tail step, leave it as it is.
        EXPECT_EQ(completeCutShortMpeg(path).outcome, MpegCompletion::Outcome::WasWhole);
        EXPECT_EQ(segments::joinMpegFiles(path, std::string()), 0);
        EXPECT_EQ(readAll(path), ended);
    }
}

TEST(MpegCompletion, FilesWithoutAWholePackAreToldApart) {
    const std::string path = folder() + "completion_odd.mpg";
    // A pack header cut short: nothing of a recording.
    writeAll(path, Bytes{0, 0, 1, 0xBA, 0x44, 0, 4});
    MpegCompletion done = completeCutShortMpeg(path);
    EXPECT_EQ(done.outcome, MpegCompletion::Outcome::Completed);
    EXPECT_EQ(done.packBytes, 0);
    // Not a program stream: left as it is.
    writeAll(path, Bytes(5000, 7));
    done = completeCutShortMpeg(path);
    EXPECT_EQ(done.outcome, MpegCompletion::Outcome::NotMpeg);
    EXPECT_EQ(readAll(path), Bytes(5000, 7));
    EXPECT_EQ(completeCutShortMpeg(folder() + "completion_none.mpg").outcome,
              MpegCompletion::Outcome::Failed);
}
