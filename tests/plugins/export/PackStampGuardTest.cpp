// The guard over a DVD's packs: which AC-3 packets lose their time stamps, and what is left of
// their headers.
#include "plugins/export/common/PackStampGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using exportmodule::PackStampGuard;

namespace {

constexpr size_t kFrameBytes = 768; // an AC-3 frame at 192 kbit/s and 48 kHz

// The AC-3 stream from byte `from` on, `count` bytes: a frame header at every frame's start.
std::vector<uint8_t> sound(size_t from, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t inFrame = (from + i) % kFrameBytes;
        const uint8_t header[] = {0x0B, 0x77, 0x12, 0x34, 0x14}; // rate code 0, size code 20
        bytes[i] = inFrame < sizeof header ? header[inFrame] : uint8_t(0x5A);
    }
    return bytes;
}

struct PacketShape {
    uint8_t substream = 0x80;
    bool stamp = true;
    bool extension = false; // the buffer size field of a stream's first packet
};

// A pack holding one AC-3 packet with the stream's bytes [from, from + count), its frame count
// and first frame pointer as the muxer writes them.
std::vector<uint8_t> pack(size_t from, size_t count, PacketShape shape = {}) {
    std::vector<uint8_t> fields;
    if (shape.stamp) fields.insert(fields.end(), {0x21, 0x00, 0x05, 0xBF, 0x21});
    if (shape.extension) fields.insert(fields.end(), {0x10, 0x40, 0x20});
    fields.push_back(0xFF);
    const size_t firstStart = (kFrameBytes - from % kFrameBytes) % kFrameBytes;
    const size_t frames = firstStart < count ? (count - firstStart - 1) / kFrameBytes + 1 : 0;
    const size_t pointer = frames ? firstStart + 1 : 0;
    std::vector<uint8_t> payload = {shape.substream, uint8_t(frames), uint8_t(pointer >> 8),
                                    uint8_t(pointer)};
    const std::vector<uint8_t> data = sound(from, count);
    payload.insert(payload.end(), data.begin(), data.end());

    std::vector<uint8_t> p = {0x00, 0x00, 0x01, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
    const size_t length = 3 + fields.size() + payload.size();
    const uint8_t flags = uint8_t((shape.stamp ? 0x80 : 0) | (shape.extension ? 0x01 : 0));
    p.insert(p.end(), {0x00, 0x00, 0x01, 0xBD, uint8_t(length >> 8), uint8_t(length), 0x81, flags,
                       uint8_t(fields.size())});
    p.insert(p.end(), fields.begin(), fields.end());
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

constexpr size_t kPacket = 14; // where the packet starts in a pack

bool stamped(const std::vector<uint8_t>& p) {
    return (p[kPacket + 7] & 0x80) != 0;
}

} // namespace

// The packet after one that ends within a frame's seven header bytes (1 to 6 of them in it)
// loses its stamp; after a packet that holds a whole header or ends on a frame's boundary, the
// stamp stays. Only the flags and the header's fields change: its length and the sound do not.
TEST(PackStampGuard, TakesTheStampAfterASplitFrameHeader) {
    struct Case {
        size_t headerBytesInFirst; // of the last frame that begins in the first packet
        bool stampKept;
    };
    const Case cases[] = {{1, false}, {3, false}, {6, false}, {7, true}, {200, true}, {768, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headerBytesInFirst);
        // The first packet ends `headerBytesInFirst` bytes into frame 3.
        const size_t cut = 3 * kFrameBytes + c.headerBytesInFirst;
        PackStampGuard guard;
        std::vector<uint8_t> first = pack(cut - 2015, 2015);
        const std::vector<uint8_t> firstBefore = first;
        guard.pack(first.data(), first.size());
        EXPECT_EQ(first, firstBefore);
        std::vector<uint8_t> second = pack(cut, 2015);
        const std::vector<uint8_t> before = second;
        guard.pack(second.data(), second.size());
        EXPECT_EQ(stamped(second), c.stampKept);
        ASSERT_EQ(second.size(), before.size());
        EXPECT_EQ(second[kPacket + 8], before[kPacket + 8]);
        const size_t payload = kPacket + 9 + before[kPacket + 8];
        EXPECT_TRUE(std::equal(second.begin() + ptrdiff_t(payload), second.end(),
                               before.begin() + ptrdiff_t(payload)));
        if (!c.stampKept) {
            // The stamp's five bytes became stuffing after the header's one.
            const std::vector<uint8_t> fields(second.begin() + kPacket + 9,
                                              second.begin() + ptrdiff_t(payload));
            EXPECT_EQ(fields, std::vector<uint8_t>(6, 0xFF));
        }
        // The next packet keeps its stamp: the split was answered once.
        std::vector<uint8_t> third = pack(cut + 2015, 2015);
        guard.pack(third.data(), third.size());
        EXPECT_TRUE(stamped(third));
    }
}

// The fields after the stamp move up in its place; a packet without a stamp answers the split
// as well; each AC-3 substream is followed on its own; and a pack it cannot read (another
// stream, a broken length) passes unchanged.
TEST(PackStampGuard, KeepsTheOtherFieldsAndFollowsEachSubstream) {
    const size_t cut = 5 * kFrameBytes + 2;
    {
        PackStampGuard guard;
        std::vector<uint8_t> first = pack(cut - 2012, 2012);
        guard.pack(first.data(), first.size());
        std::vector<uint8_t> second = pack(cut, 2012, {0x80, true, true});
        guard.pack(second.data(), second.size());
        EXPECT_EQ(second[kPacket + 7], 0x01); // the extension flag alone
        const std::vector<uint8_t> fields(second.begin() + kPacket + 9,
                                          second.begin() + kPacket + 9 + second[kPacket + 8]);
        EXPECT_EQ(fields,
                  (std::vector<uint8_t>{0x10, 0x40, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    }
    {
        PackStampGuard guard;
        std::vector<uint8_t> a = pack(cut - 2015, 2015, {0x80});
        guard.pack(a.data(), a.size());
        // Substream 0x81's packet between them keeps its stamp; 0x80's next one loses it.
        std::vector<uint8_t> other = pack(0, 2015, {0x81});
        guard.pack(other.data(), other.size());
        EXPECT_TRUE(stamped(other));
        std::vector<uint8_t> b = pack(cut, 2015, {0x80, false});
        const std::vector<uint8_t> unstamped = b;
        guard.pack(b.data(), b.size());
        EXPECT_EQ(b, unstamped);
        std::vector<uint8_t> c = pack(cut + 2015, 2015, {0x80});
        guard.pack(c.data(), c.size());
        EXPECT_TRUE(stamped(c));
    }
    {
        PackStampGuard guard;
        std::vector<uint8_t> a = pack(cut - 2015, 2015);
        guard.pack(a.data(), a.size());
        std::vector<uint8_t> broken = pack(cut, 2015);
        broken[kPacket + 4] = 0x7F; // a length beyond the pack
        const std::vector<uint8_t> brokenBefore = broken;
        guard.pack(broken.data(), broken.size());
        EXPECT_EQ(broken, brokenBefore);
        std::vector<uint8_t> mp2 = pack(cut, 2015);
        mp2[kPacket + 3] = 0xC0; // an MPEG audio stream of its own
        const std::vector<uint8_t> mp2Before = mp2;
        guard.pack(mp2.data(), mp2.size());
        EXPECT_EQ(mp2, mp2Before);
    }
}
