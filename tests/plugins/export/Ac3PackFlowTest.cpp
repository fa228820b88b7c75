// The AC-3 sound of a DVD's packs laid anew: no packet ends within a frame's header, every packet
// in which a frame begins carries that frame's stamp, and the sound and the packs stay whole.
#include "plugins/export/common/Ac3PackFlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using exportmodule::Ac3PackFlow;

namespace {

constexpr size_t kFrameBytes = 768; // an AC-3 frame at 192 kbit/s and 48 kHz
constexpr int64_t kFrameTicks = 2880;
constexpr int64_t kFirstPts = 45000;
constexpr size_t kPack = 2048;

// Byte `at` of the AC-3 stream: a frame header at every frame's start, then the frame's number
// and position, so that a byte out of place shows.
uint8_t soundByte(size_t at) {
    const size_t inFrame = at % kFrameBytes;
    const uint8_t header[] = {0x0B, 0x77, 0x12, 0x34, 0x14, 0x40, 0x43}; // size code 20
    return inFrame < sizeof header ? header[inFrame] : uint8_t(at * 7 + at / kFrameBytes);
}

void putStamp(std::vector<uint8_t>& out, int64_t pts) {
    out.insert(out.end(), {uint8_t(0x21 | (pts >> 29 & 0x0E)), uint8_t(pts >> 22),
                           uint8_t(pts >> 14 | 1), uint8_t(pts >> 7), uint8_t(pts << 1 | 1)});
}

// A pack of `kPack` bytes as the muxer writes it, clock `scr`: one AC-3 packet with the stream's
// bytes [from, from + count) stamped with the first frame that begins in them, then a padding
// packet for any room left (a short last packet).
std::vector<uint8_t> soundPack(size_t from, size_t count, int64_t scr, bool extension = false) {
    std::vector<uint8_t> p = {0x00,
                              0x00,
                              0x01,
                              0xBA,
                              uint8_t(0x44 | (scr >> 27 & 0x38) | (scr >> 28 & 3)),
                              uint8_t(scr >> 20),
                              uint8_t((scr >> 12 & 0xF8) | 4 | (scr >> 13 & 3)),
                              uint8_t(scr >> 5),
                              uint8_t((scr << 3 & 0xF8) | 4),
                              0x01,
                              0x01,
                              0x89,
                              0xC3,
                              0xF8};
    const size_t firstStart = (kFrameBytes - from % kFrameBytes) % kFrameBytes;
    const size_t frames = firstStart < count ? (count - firstStart - 1) / kFrameBytes + 1 : 0;
    std::vector<uint8_t> fields;
    if (frames)
        putStamp(fields, kFirstPts + int64_t((from + firstStart) / kFrameBytes) * kFrameTicks);
    if (extension) fields.insert(fields.end(), {0x10, 0x40, 0x20});
    fields.push_back(0xFF);
    const size_t length = 3 + fields.size() + 4 + count;
    p.insert(p.end(),
             {0x00, 0x00, 0x01, 0xBD, uint8_t(length >> 8), uint8_t(length), 0x80,
              uint8_t((frames ? 0x80 : 0) | (extension ? 0x01 : 0)), uint8_t(fields.size())});
    p.insert(p.end(), fields.begin(), fields.end());
    const size_t pointer = frames ? firstStart + 1 : 0;
    p.insert(p.end(), {0x80, uint8_t(frames), uint8_t(pointer >> 8), uint8_t(pointer)});
    for (size_t i = 0; i < count; ++i)
        p.push_back(soundByte(from + i));
    if (p.size() + 6 <= kPack) {
        const size_t pad = kPack - p.size() - 6;
        p.insert(p.end(), {0x00, 0x00, 0x01, 0xBE, uint8_t(pad >> 8), uint8_t(pad)});
    }
    p.resize(kPack, 0xFF);
    return p;
}

// A pack of video only, which the flow leaves as it is.
std::vector<uint8_t> videoPack(int64_t scr) {
    std::vector<uint8_t> p = soundPack(0, 100, scr);
    p[17] = 0xE0;
    return p;
}

struct Packet {
    bool stamped = false;
    int64_t pts = 0;
    size_t frames = 0, pointer = 0;
    std::vector<uint8_t> sound;
    size_t end = 0; ///< where the packet ends in its pack
};

// The AC-3 packets of a pack, read as a reader would.
std::vector<Packet> packetsOf(const std::vector<uint8_t>& pack) {
    std::vector<Packet> found;
    size_t at = 14;
    while (at + 6 <= pack.size() && pack[at] == 0 && pack[at + 1] == 0 && pack[at + 2] == 1) {
        const size_t length = 6 + (size_t(pack[at + 4]) << 8 | pack[at + 5]);
        if (pack[at + 3] == 0xBD) {
            const uint8_t* p = pack.data() + at;
            Packet packet;
            packet.stamped = (p[7] & 0x80) != 0;
            if (packet.stamped)
                packet.pts = int64_t(p[9] >> 1 & 7) << 30 | int64_t(p[10]) << 22 |
                             int64_t(p[11] >> 1) << 15 | int64_t(p[12]) << 7 | int64_t(p[13] >> 1);
            const size_t payload = 9 + p[8];
            EXPECT_LE(p[8], 32 + 5 + 3) << "PES header fields and at most 32 stuffing bytes";
            packet.frames = p[payload + 1];
            packet.pointer = size_t(p[payload + 2]) << 8 | p[payload + 3];
            packet.sound.assign(p + payload + 4, p + length);
            packet.end = at + length;
            found.push_back(packet);
        }
        at += length;
    }
    EXPECT_EQ(at, pack.size()) << "the packets fill the pack";
    return found;
}

// The muxer's packets hold `capacity` sound bytes each; `count` packs of sound are laid, with
// video packs between, and the rest after the last one.
struct Laid {
    std::vector<std::vector<uint8_t>> packs;
    size_t total = 0; ///< sound bytes the muxer wrote
};

Laid layStream(size_t firstCapacity, size_t capacity, size_t count, size_t lastBytes) {
    Ac3PackFlow flow;
    Laid laid;
    size_t from = 0;
    int64_t scr = 1000;
    for (size_t i = 0; i < count; ++i) {
        const size_t bytes = i == 0 ? firstCapacity : i + 1 == count ? lastBytes : capacity;
        std::vector<uint8_t> pack = soundPack(from, bytes, scr, i == 0);
        from += bytes;
        EXPECT_TRUE(flow.pack(pack.data(), pack.size()));
        laid.packs.push_back(pack);
        scr += 300;
        std::vector<uint8_t> video = videoPack(scr);
        const std::vector<uint8_t> before = video;
        EXPECT_TRUE(flow.pack(video.data(), video.size()));
        EXPECT_EQ(video, before) << "video packs stay as they are";
        scr += 300;
    }
    const std::vector<uint8_t> rest = flow.finish(kPack);
    EXPECT_EQ(rest.size() % kPack, 0u);
    for (size_t at = 0; at < rest.size(); at += kPack)
        laid.packs.emplace_back(rest.begin() + at, rest.begin() + at + kPack);
    EXPECT_EQ(flow.waiting(), 0u);
    laid.total = from;
    return laid;
}

// Reads the laid packs back: the sound whole and in order, no packet ending within a frame's
// header, each packet's frame count, pointer and stamp those of the frames that begin in it.
void expectLaidWell(const Laid& laid) {
    size_t at = 0;
    for (const std::vector<uint8_t>& pack : laid.packs) {
        ASSERT_EQ(pack.size(), kPack);
        for (const Packet& p : packetsOf(pack)) {
            SCOPED_TRACE(at);
            for (size_t i = 0; i < p.sound.size(); ++i)
                ASSERT_EQ(p.sound[i], soundByte(at + i)) << "sound byte " << at + i;
            const size_t firstStart = (kFrameBytes - at % kFrameBytes) % kFrameBytes;
            const size_t end = at + p.sound.size();
            const size_t frames = firstStart < p.sound.size()
                                      ? (p.sound.size() - firstStart - 1) / kFrameBytes + 1
                                      : 0;
            EXPECT_EQ(p.frames, frames);
            EXPECT_EQ(p.stamped, frames > 0);
            if (frames > 0) {
                EXPECT_EQ(p.pointer, firstStart + 1);
                EXPECT_EQ(p.pts,
                          kFirstPts + int64_t((at + firstStart) / kFrameBytes) * kFrameTicks);
            }
            const size_t intoLastFrame = end % kFrameBytes;
            if (end < laid.total) {
                EXPECT_TRUE(intoLastFrame == 0 || intoLastFrame >= 7)
                    << "the packet ends " << intoLastFrame << " bytes into a frame";
            }
            at = end;
        }
    }
    EXPECT_EQ(at, laid.total);
}

} // namespace

// Packets whose ends fall at every byte of a frame header (and beyond it) in turn: the muxer's
// full packets hold 2015 bytes, which walk through every position of a 768-byte frame, so that
// over 800 packets each header byte is hit. The last packet is short, with padding after it,
// and takes what sound was still moved on.
TEST(Ac3PackFlow, NoPacketEndsWithinAFrameHeader) {
    const Laid laid = layStream(2012, 2015, 800, 700);
    expectLaidWell(laid);
    EXPECT_EQ(laid.packs.size(), 800u) << "no pack after the last";
}

// Where the muxer's packets already avoid the headers, nothing moves: every pack but the short
// last comes out as it went in.
TEST(Ac3PackFlow, PacketsAlreadyRightStayAsTheyAre) {
    const size_t capacity = 2 * kFrameBytes; // every packet ends on a frame's boundary
    Ac3PackFlow flow;
    size_t from = 0;
    for (int i = 0; i < 20; ++i) {
        std::vector<uint8_t> pack = soundPack(from, capacity, 900);
        from += capacity;
        const std::vector<uint8_t> before = pack;
        ASSERT_TRUE(flow.pack(pack.data(), pack.size()));
        EXPECT_EQ(pack, before) << "pack " << i;
    }
    EXPECT_TRUE(flow.finish(kPack).empty());
}

// A first packet that ends within the header of its last frame: the frame moves into the next
// packet, whose stamp becomes that frame's; the full packets after it each take one byte more
// until the stream is back in step. When the stream ends first, the header leaves in a pack of
// its own at the end.
TEST(Ac3PackFlow, TheFrameOfASplitHeaderBeginsTheNextPacket) {
    for (size_t headerBytes : {1u, 3u, 6u, 7u})
        for (size_t packets : {1u, 8u}) {
            SCOPED_TRACE(std::to_string(headerBytes) + " header bytes, " + std::to_string(packets) +
                         " packets");
            const Laid laid = layStream(2 * kFrameBytes + headerBytes, 2015, packets, 2015);
            expectLaidWell(laid);
            const std::vector<Packet> first = packetsOf(laid.packs[0]);
            ASSERT_EQ(first.size(), 1u);
            const size_t moved = headerBytes < 7 ? headerBytes : 0;
            EXPECT_EQ(first[0].sound.size(), 2 * kFrameBytes + headerBytes - moved);
            EXPECT_EQ(laid.packs.size(), packets + (packets == 1 && moved > 0 ? 1 : 0));
            for (size_t i = 1; i < packets; ++i)
                EXPECT_EQ(packetsOf(laid.packs[i])[0].sound.size(), 2015 + (i <= moved ? 1 : 0))
                    << "packet " << i;
        }
}

// Sound the flow cannot follow (a header whose sync word is missing) fails the stream once sound
// waits to be laid, instead of losing it.
TEST(Ac3PackFlow, SoundItCannotFollowFailsTheStream) {
    Ac3PackFlow flow;
    std::vector<uint8_t> first = soundPack(0, 2 * kFrameBytes + 2, 900);
    ASSERT_TRUE(flow.pack(first.data(), first.size()));
    EXPECT_GT(flow.waiting(), 0u);
    std::vector<uint8_t> second = soundPack(2 * kFrameBytes + 2, 2015, 1200);
    second[14 + 9 + second[14 + 8] + 4 + 766] ^= 0xFF; // the next frame's sync word
    EXPECT_FALSE(flow.pack(second.data(), second.size()));
}

// Two hours of a DVD's sound packs as the muxer lays them, full 2015-byte packets (the first
// with the buffer size extension) whose ends walk through every position of the 768-byte frames,
// each pack clocked so that the frames ending in it are due 62 ms or more after it. Laid anew,
// every frame still ends in the pack the muxer gave its end: the bytes moved on past a split
// header come back before they could carry another frame's end into a later pack, which would
// reach the decoder 84 ms later, after its time. Without giving them back the frames ran late
// from some twenty minutes on.
TEST(Ac3PackFlow, EveryFrameKeepsItsPackForHours) {
    constexpr size_t kCapacity = 2015;
    constexpr int64_t kLead = 16000; // ticks from a packet's clock to its last byte's time
    constexpr int64_t kHours = 2;
    const size_t total = size_t(kHours * 3600 * 24000); // 192 kbit/s
    // The 90 kHz time of sound byte `at`, the stream starting at the first stamp.
    const auto timeOf = [](size_t at) { return kFirstPts + int64_t(at) * kFrameTicks / 768; };
    Ac3PackFlow flow;
    size_t from = 0, laid = 0, moved = 0, frames = 0;
    int64_t leastMargin = INT64_MAX, leastMuxerMargin = INT64_MAX;
    // The first frame whose last byte lies in [start, end) and its margin from `scr`.
    const auto firstEnding = [](size_t start, size_t end, int64_t scr, int64_t* least) {
        const size_t last = (start / kFrameBytes + 1) * kFrameBytes - 1;
        if (last >= end) return;
        *least = std::min(*least, kFirstPts + int64_t(last / kFrameBytes) * kFrameTicks - scr);
    };
    while (from < total) {
        const bool first = from == 0;
        const size_t bytes = std::min(total - from, first ? kCapacity - 3 : kCapacity);
        const int64_t scr = timeOf(from + bytes) - kLead;
        std::vector<uint8_t> pack = soundPack(from, bytes, scr, first);
        ASSERT_TRUE(flow.pack(pack.data(), pack.size()));
        firstEnding(from, from + bytes, scr, &leastMuxerMargin);
        const std::vector<Packet> packets = packetsOf(pack);
        ASSERT_EQ(packets.size(), 1u);
        const size_t end = laid + packets[0].sound.size();
        firstEnding(laid, end, scr, &leastMargin);
        // The ends of frames the muxer put in this pack that now lie beyond it.
        const size_t after = std::max(end, from);
        for (size_t last = (after / kFrameBytes + 1) * kFrameBytes - 1; last < from + bytes;
             last += kFrameBytes)
            ++moved;
        frames += (from + bytes) / kFrameBytes - from / kFrameBytes;
        laid = end;
        from += bytes;
    }
    EXPECT_EQ(moved, 0u) << "of " << frames << " frames";
    EXPECT_GE(leastMargin, leastMuxerMargin);
    EXPECT_GT(leastMuxerMargin, 5000) << "the muxer's margin";
    EXPECT_LE(from - laid, 6u) << "sound left for the packs after the last";
}
