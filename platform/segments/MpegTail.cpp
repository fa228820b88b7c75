#include "platform/segments/MpegTail.h"

#include "platform/segments/MpegPack.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace segments {

namespace {

// How far back from the end the last picture and the sound after it are looked for.
constexpr int64_t kWindow = 4 << 20;

struct Pes {
    size_t at = 0; // its 00 00 01 in the window
    uint8_t id = 0;
    size_t dataStart = 0; // in the window
    size_t end = 0;       // one past its last byte, in the window
    int64_t pts = -1;     // 90 kHz
};

// The header of the packet at `p` of `b` (ending at `end`): where its data starts and its PTS.
bool readPes(const std::vector<uint8_t>& b, size_t p, size_t end, Pes& pes) {
    pes.at = p;
    pes.id = b[p + 3];
    pes.end = end;
    size_t q = p + 6;
    if (q < end && (b[q] & 0xC0) == 0x80) { // MPEG-2 layout
        if (q + 3 > end) return false;
        const bool hasPts = (b[q + 1] & 0x80) != 0;
        pes.dataStart = q + 3 + b[q + 2];
        if (hasPts && q + 8 <= end) pes.pts = readStamp(&b[q + 3]);
        return pes.dataStart <= end;
    }
    while (q < end && b[q] == 0xFF)
        ++q;
    if (q < end && (b[q] & 0xC0) == 0x40) q += 2;
    if (q >= end) return false;
    if ((b[q] & 0xF0) == 0x20 || (b[q] & 0xF0) == 0x30) {
        if (q + 5 > end) return false;
        pes.pts = readStamp(&b[q]);
        q += (b[q] & 0xF0) == 0x30 ? 10 : 5;
    } else {
        q += 1;
    }
    pes.dataStart = q;
    return pes.dataStart <= end;
}

// The next pack start at or after `from` in `b`, or its size.
size_t nextPack(const std::vector<uint8_t>& b, size_t from) {
    for (size_t i = from; i + 4 <= b.size(); ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == 0xBA) return i;
    return b.size();
}

// The packets of the packs of `b` from its first pack start on. A pack whose packets lose their
// way (some muxers fill a pack's end with zeros) runs to the next pack start.
std::vector<Pes> packetsOf(const std::vector<uint8_t>& b) {
    std::vector<Pes> packets;
    for (size_t i = nextPack(b, 0); i + 14 <= b.size(); i = nextPack(b, i + 4)) {
        size_t p = (b[i + 4] & 0xC0) == 0x40 ? i + 14 + (b[i + 13] & 7) : i + 12;
        while (p + 6 <= b.size() && b[p] == 0 && b[p + 1] == 0 && b[p + 2] == 1) {
            const uint8_t id = b[p + 3];
            if (id < 0xBB) break;
            const size_t end = p + 6 + (size_t(b[p + 4]) << 8 | b[p + 5]);
            if (end > b.size()) break;
            Pes pes;
            if ((id == kVideoId || id == kMpegAudioId) && readPes(b, p, end, pes))
                packets.push_back(pes);
            p = end;
        }
    }
    return packets;
}

// The packet `pes` ends at `cut` (within its data): the bytes after become a padding packet,
// or zero stuffing when they are too few for one; from its data start on it becomes padding
// whole.
void cutPacket(std::vector<uint8_t>& b, const Pes& pes, size_t cut) {
    if (cut <= pes.dataStart) {
        b[pes.at + 3] = kPaddingId;
        std::fill(b.begin() + ptrdiff_t(pes.at + 6), b.begin() + ptrdiff_t(pes.end), 0xFF);
        return;
    }
    const size_t rest = pes.end - cut;
    if (rest < 6) {
        std::fill(b.begin() + ptrdiff_t(cut), b.begin() + ptrdiff_t(pes.end), 0);
        return;
    }
    const size_t length = cut - (pes.at + 6);
    b[pes.at + 4] = uint8_t(length >> 8);
    b[pes.at + 5] = uint8_t(length);
    b[cut] = 0;
    b[cut + 1] = 0;
    b[cut + 2] = 1;
    b[cut + 3] = kPaddingId;
    b[cut + 4] = uint8_t((rest - 6) >> 8);
    b[cut + 5] = uint8_t(rest - 6);
    std::fill(b.begin() + ptrdiff_t(cut + 6), b.begin() + ptrdiff_t(pes.end), 0xFF);
}

bool isHeaderBeforePicture(uint8_t code) {
    return code == 0xB3 || code == 0xB5 || code == 0xB2 || code == 0xB8;
}

} // namespace

int64_t countPictures(std::span<const uint8_t> data, uint32_t& carry) {
    int64_t pictures = 0;
    for (const uint8_t byte : data) {
        carry = carry << 8 | byte;
        if (carry == 0x00000100) ++pictures;
    }
    return pictures;
}

TailEnd endTornTail(const std::string& path, int64_t length) {
    TailEnd result;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return result;
    const int64_t from = std::max<int64_t>(0, length - kWindow);
    std::vector<uint8_t> b(size_t(length - from));
    if (::pread(fd, b.data(), b.size(), off_t(from)) != ssize_t(b.size())) {
        ::close(fd);
        return result;
    }
    const std::vector<uint8_t> before = b;
    const std::vector<Pes> packets = packetsOf(b);

    // The video's elementary stream, each byte's place in the window beside it, and its start
    // codes.
    std::vector<uint8_t> es;
    std::vector<size_t> place;
    std::vector<size_t> owner; // the packet of each byte
    for (size_t k = 0; k < packets.size(); ++k) {
        const Pes& pes = packets[k];
        if (pes.id != kVideoId) continue;
        for (size_t i = pes.dataStart; i < pes.end; ++i) {
            es.push_back(b[i]);
            place.push_back(i);
            owner.push_back(k);
        }
    }
    struct Code {
        uint8_t value;
        size_t at; // in `es`, of its first 00
    };
    std::vector<Code> codes;
    for (size_t i = 0; i + 3 < es.size(); ++i)
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) codes.push_back({es[i + 3], i});
    // The last picture that others may refer to (I or P): it and every picture after it go, so
    // that no picture shown before it is missing (a B picture sent after it shows before it).
    size_t last = codes.size();
    for (size_t c = codes.size(); c-- > 0;) {
        if (codes[c].value != 0x00) continue;
        const size_t at = codes[c].at;
        const int type = at + 5 < es.size() ? es[at + 5] >> 3 & 7 : 0;
        last = c;
        if (type == 1 || type == 2) break;
    }
    std::optional<int64_t> cutTime;
    if (last < codes.size()) {
        while (last > 0 && isHeaderBeforePicture(codes[last - 1].value))
            --last;
        const size_t cutAt = codes[last].at;
        const size_t cutPacketIndex = owner[cutAt];
        for (size_t c = last; c < codes.size(); ++c)
            result.picturesDropped += codes[c].value == 0x00 ? 1 : 0;
        // Where the kept pictures' time ends, at the latest: a frame after the latest stamp of
        // a kept picture (a packet's stamp is its first picture's that starts in it). The
        // sound ends there too.
        int64_t frame = 0;
        for (size_t c = last; c-- > 0;)
            if (codes[c].value == 0xB3 && codes[c].at + 7 < es.size()) {
                frame = framePairTicks(es[codes[c].at + 7] & 0x0F) / 2 / kTicksPerStamp;
                break;
            }
        std::optional<int64_t> latest;
        size_t stamped = packets.size(); // the packet whose first picture was met
        for (const Code& code : codes) {
            if (code.at >= cutAt) break;
            if (code.value != 0x00 || owner[code.at] == stamped) continue;
            // Only the first picture that starts in a packet has the packet's stamp.
            stamped = owner[code.at];
            const int64_t pts = packets[stamped].pts;
            if (pts >= 0 &&
                (!latest || tickDifference(pts * kTicksPerStamp, *latest * kTicksPerStamp) > 0))
                latest = pts;
        }
        if (latest) cutTime = *latest + frame;
        cutPacket(b, packets[cutPacketIndex], place[cutAt]);
        for (size_t k = cutPacketIndex + 1; k < packets.size(); ++k)
            if (packets[k].id == kVideoId) cutPacket(b, packets[k], 0);
    }

    // The sound: from its first frame at or after the cut on, and a last frame that does not
    // end within its packet.
    std::optional<size_t> lastKept;
    bool dropping = false;
    for (size_t k = 0; k < packets.size(); ++k) {
        const Pes& pes = packets[k];
        if (pes.id != kMpegAudioId) continue;
        if (!dropping && cutTime && pes.pts >= 0 &&
            tickDifference(pes.pts * kTicksPerStamp, *cutTime * kTicksPerStamp) >= 0)
            dropping = true;
        if (dropping)
            cutPacket(b, pes, 0);
        else
            lastKept = k;
    }
    if (lastKept) {
        const Pes& pes = packets[*lastKept];
        const std::span<const uint8_t> data(b.data() + pes.dataStart, pes.end - pes.dataStart);
        // The first frame that starts here: a sync whose next frame syncs too (or that ends
        // the packet's data).
        for (size_t at = 0; at + 4 <= data.size(); ++at) {
            const auto frame = audioFrameAt(data, int(at));
            if (!frame) continue;
            const size_t next = at + size_t(frame->length);
            if (next < data.size() && !audioFrameAt(data, int(next))) continue;
            int64_t time = pes.pts >= 0 ? pes.pts * kTicksPerStamp : -1;
            size_t f = at;
            for (;;) {
                const auto here = audioFrameAt(data, int(f));
                const bool late =
                    cutTime && time >= 0 && tickDifference(time, *cutTime * kTicksPerStamp) >= 0;
                if (!here || f + size_t(here->length) > data.size() || late) {
                    if (f < data.size()) cutPacket(b, pes, pes.dataStart + f);
                    break;
                }
                f += size_t(here->length);
                if (time >= 0) time += here->duration;
                if (f == data.size()) break;
            }
            break;
        }
    }

    // Only the packs that changed are written back.
    bool ok = true;
    for (size_t i = 0; i < b.size() && ok;) {
        if (b[i] == before[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < b.size() && b[j] != before[j])
            ++j;
        ok = ::pwrite(fd, b.data() + i, j - i, off_t(from + int64_t(i))) == ssize_t(j - i);
        i = j;
    }
    ::close(fd);
    result.done = ok;
    return result;
}

} // namespace segments
