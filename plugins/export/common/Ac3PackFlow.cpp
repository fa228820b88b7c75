#include "plugins/export/common/Ac3PackFlow.h"

#include "platform/segments/MpegPack.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace exportmodule {

namespace {

constexpr uint8_t kAc3Substream = 0x80;
constexpr size_t kPackHeaderBytes = 14;
// The bytes of an AC-3 frame's header: sync word, check word, rate and size codes, stream
// information.
constexpr int64_t kAc3HeaderBytes = 7;
// An AC-3 frame holds 1536 samples: at 48 kHz, 2880 ticks of the 90 kHz clock.
constexpr int64_t kAc3FrameTicks = 2880;
// A PES header's fixed part (start code, length, marker, flags, header length) and the private
// stream's AC-3 fields after it (substream, frame count, first frame pointer).
constexpr size_t kPesBytes = 9;
constexpr size_t kAc3FieldBytes = 4;
constexpr size_t kStampBytes = 5;
// MPEG-2 allows at most 32 stuffing bytes in a PES header; the muxer always writes one.
constexpr size_t kMaxStuffing = 32;
constexpr uint8_t kStampFlag = 0x80;
constexpr uint8_t kExtensionFlag = 0x01;
constexpr uint8_t kBufferSizeField = 0x10; // the extension's P-STD buffer size, 2 bytes

bool startCode(const uint8_t* data, size_t at) {
    return data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
}

// The bytes of the AC-3 frame whose header begins with `header`, read from it; 0 when they are
// not a 48 kHz frame's header.
size_t ac3FrameBytes(const uint8_t header[5]) {
    // Bit rates in kbit/s by frame size code / 2; at 48 kHz a frame is 4 bytes per kbit/s.
    static constexpr int kRates[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                     192, 224, 256, 320, 384, 448, 512, 576, 640};
    if (header[0] != 0x0B || header[1] != 0x77) return 0;
    const int rateCode = header[4] >> 6;
    const size_t sizeCode = header[4] & 0x3F;
    if (rateCode != 0 || sizeCode / 2 >= std::size(kRates)) return 0;
    return 4 * size_t(kRates[sizeCode / 2]);
}

// The mux rate of an MPEG-2 pack header, in units of 50 bytes a second.
int64_t muxRateOf(const uint8_t* pack) {
    return int64_t(pack[10]) << 14 | int64_t(pack[11]) << 6 | int64_t(pack[12] >> 2);
}

} // namespace

bool Ac3PackFlow::pack(uint8_t* data, size_t size) {
    // An MPEG-2 pack header ('01' after the start code), then whole packets.
    if (size < kPackHeaderBytes || !segments::isPackStart({data, size}) || (data[4] & 0xC0) != 0x40)
        return true;
    m_lastPack.assign(data, data + kPackHeaderBytes);
    size_t at = kPackHeaderBytes + (data[13] & 7);
    while (at + 6 <= size && startCode(data, at) && data[at + 3] > 0xB9) {
        const size_t length = 6 + (size_t(data[at + 4]) << 8 | data[at + 5]);
        if (at + length > size) return true;
        if (data[at + 3] == segments::kPrivate1Id && !soundPacket(data + at, length)) return false;
        at += length;
    }
    return true;
}

// A private stream's packet: an MPEG-2 PES header, then for AC-3 the substream number, the
// count of frames that begin in the packet and the pointer (from 1) to the first of them.
bool Ac3PackFlow::soundPacket(uint8_t* packet, size_t size) {
    if (m_lost || size < kPesBytes || (packet[6] & 0xC0) != 0x80) return true;
    const size_t payload = kPesBytes + size_t(packet[8]);
    if (payload + kAc3FieldBytes > size || packet[payload] != kAc3Substream) return true;
    // Only the fields the muxer writes are known: a stamp and the buffer size extension.
    const uint8_t flags = packet[7];
    size_t field = kPesBytes;
    int64_t pts = -1;
    std::vector<uint8_t> extension;
    bool known = (flags & ~(kStampFlag | kExtensionFlag)) == 0;
    if (known && (flags & kStampFlag)) {
        known = field + kStampBytes <= payload;
        if (known) pts = segments::readStamp(packet + field);
        field += kStampBytes;
    }
    if (known && (flags & kExtensionFlag)) {
        known = field + 3 <= payload && packet[field] == kBufferSizeField;
        if (known) extension.assign(packet + field, packet + field + 3);
    }
    const size_t frames = packet[payload + 1];
    const size_t pointer = size_t(packet[payload + 2]) << 8 | packet[payload + 3];
    const size_t bytes = size - payload - kAc3FieldBytes;
    if (!known || !take(packet + payload + kAc3FieldBytes, bytes, frames, pointer, pts)) {
        // Sound already moved on would be lost: the stream cannot be written.
        if (!m_sound.empty()) return false;
        m_lost = true;
        return true;
    }
    lay(packet, size, kAc3Substream, packet[6], extension);
    return true;
}

bool Ac3PackFlow::take(const uint8_t* bytes, size_t count, size_t frames, size_t pointer,
                       int64_t pts) {
    const bool stamped = frames > 0 && pointer > 0 && pointer <= count && pts >= 0;
    const int64_t stampAt = stamped ? m_taken + int64_t(pointer) - 1 : -1;
    if (m_next < 0 && stamped) m_next = stampAt;
    m_sound.insert(m_sound.end(), bytes, bytes + count);
    m_taken += int64_t(count);
    bool stampFound = !stamped;
    while (m_next >= 0 && m_next < m_taken) {
        if (m_frames.empty() || m_frames.back().offset < m_next) {
            if (m_next == stampAt) {
                stampFound = true;
            } else if (m_lastPts < 0) {
                return false;
            }
            m_lastPts = m_next == stampAt ? pts : m_lastPts + kAc3FrameTicks;
            m_frames.push_back(Frame{m_next, m_lastPts});
        }
        if (m_next + 5 > m_taken) break;
        uint8_t header[5];
        for (int64_t i = 0; i < 5; ++i)
            header[i] = m_sound[size_t(m_next - m_laid + i)];
        const size_t frameBytes = ac3FrameBytes(header);
        if (frameBytes == 0) return false;
        m_next += int64_t(frameBytes);
    }
    // The muxer's stamp marks a frame the headers lead to.
    return stampFound;
}

// The packet is laid with a stamp when a frame begins in it; where its end would fall within a
// frame's header, it ends before that frame, which then begins the next packet. A stamp costs
// five bytes of room, so a packet without one may hold five more, unless a frame would begin in
// them. The muxer always writes one stuffing byte in the header (against start codes formed
// across the header's end; here the substream number follows it, so none can form): a packet
// laid while sound waits uses that byte too, so that the bytes moved on past an earlier packet's
// end come back within the next few packets, before the end of a frame could move into a later
// pack and reach the decoder after its time.
void Ac3PackFlow::lay(uint8_t* packet, size_t total, uint8_t substream, uint8_t marker,
                      const std::vector<uint8_t>& extension) {
    while (!m_frames.empty() && m_frames.front().offset < m_laid)
        m_frames.pop_front();
    const size_t fixed = kPesBytes + extension.size() + kAc3FieldBytes;
    const int64_t room = total > fixed ? int64_t(total - fixed) : 0;
    const int64_t waiting = int64_t(m_sound.size());
    const auto firstFrom = [&](int64_t from) {
        for (const Frame& f : m_frames)
            if (f.offset >= from) return &f;
        return static_cast<const Frame*>(nullptr);
    };
    const Frame* first = firstFrom(m_laid);
    int64_t length = std::min(room - int64_t(kStampBytes), waiting);
    bool stamp = first && first->offset < m_laid + length;
    if (stamp) {
        const int64_t end = m_laid + length;
        const Frame* last = first;
        for (const Frame& f : m_frames)
            if (f.offset < end) last = &f;
        if (end < last->offset + kAc3HeaderBytes && last->offset > m_laid)
            length = last->offset - m_laid;
        stamp = first->offset < m_laid + length;
    } else {
        length = std::min(room, waiting);
        if (first && first->offset < m_laid + length) length = first->offset - m_laid;
    }
    length = std::max<int64_t>(length, 0);
    size_t frames = 0;
    for (const Frame& f : m_frames)
        frames += f.offset < m_laid + length ? 1 : 0;

    const size_t fields = (stamp ? kStampBytes : 0) + extension.size();
    size_t stuffing = total - kPesBytes - kAc3FieldBytes - fields - size_t(length);
    size_t padding = 0;
    if (stuffing > kMaxStuffing) {
        // Too much room for stuffing: a padding packet after this one takes what is left.
        padding = stuffing - 1;
        stuffing = 1;
        if (padding < 6) {
            stuffing += padding;
            padding = 0;
        }
    }
    const size_t length16 = total - padding - 6;
    uint8_t* p = packet;
    p[4] = uint8_t(length16 >> 8);
    p[5] = uint8_t(length16);
    p[6] = marker;
    p[7] = uint8_t((stamp ? kStampFlag : 0) | (extension.empty() ? 0 : kExtensionFlag));
    p[8] = uint8_t(fields + stuffing);
    p += kPesBytes;
    if (stamp) {
        segments::writeStamp(p, first->pts, 0x2);
        p += kStampBytes;
    }
    p = std::copy(extension.begin(), extension.end(), p);
    p = std::fill_n(p, stuffing, 0xFF);
    const size_t pointer = stamp ? size_t(first->offset - m_laid + 1) : 0;
    *p++ = substream;
    *p++ = uint8_t(frames);
    *p++ = uint8_t(pointer >> 8);
    *p++ = uint8_t(pointer);
    std::copy_n(m_sound.begin(), length, p);
    p += length;
    m_sound.erase(m_sound.begin(), m_sound.begin() + length);
    m_laid += length;
    if (padding > 0) (void)segments::writePadding({p, padding});
}

std::vector<uint8_t> Ac3PackFlow::finish(size_t packBytes) {
    std::vector<uint8_t> packs;
    if (m_lastPack.size() != kPackHeaderBytes || packBytes < kPackHeaderBytes + 64) return packs;
    // The clock in 90 kHz units: the packs written here carry no 27 MHz extension.
    int64_t clock = segments::readScr(m_lastPack, true) / segments::kTicksPerStamp;
    const int64_t rate = std::max<int64_t>(muxRateOf(m_lastPack.data()), 1);
    while (!m_sound.empty()) {
        // Each pack follows the one before at the mux rate.
        clock += int64_t(packBytes) * 90000 / (rate * 50);
        const size_t at = packs.size();
        packs.resize(at + packBytes, 0xFF);
        uint8_t* pack = packs.data() + at;
        std::copy(m_lastPack.begin(), m_lastPack.end(), pack);
        (void)segments::writeScr({pack, kPackHeaderBytes}, true, clock * segments::kTicksPerStamp);
        pack[13] = 0xF8; // no pack stuffing
        uint8_t* packet = pack + kPackHeaderBytes;
        packet[0] = 0;
        packet[1] = 0;
        packet[2] = 1;
        packet[3] = segments::kPrivate1Id;
        const int64_t laid = m_laid;
        lay(packet, packBytes - kPackHeaderBytes, kAc3Substream, 0x80, {});
        if (m_laid == laid) break; // nothing more can be laid
    }
    return packs;
}

Ac3PackFile::~Ac3PackFile() {
    release();
}

void Ac3PackFile::release() {
    if (m_context) {
        av_freep(&m_context->buffer);
        avio_context_free(&m_context);
    }
    if (m_file) avio_closep(&m_file);
    m_held = 0;
}

int Ac3PackFile::open(const std::string& path, size_t packBytes) {
    release();
    m_flow = Ac3PackFlow{};
    m_failed = false;
    m_pack.assign(packBytes, 0);
    int result = avio_open(&m_file, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) return result;
    constexpr int kBufferBytes = 64 * 1024;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
    if (buffer)
        m_context = avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, &write, nullptr);
    if (!m_context) {
        av_free(buffer);
        release();
        return AVERROR(ENOMEM);
    }
    return 0;
}

int Ac3PackFile::write(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<Ac3PackFile*>(opaque);
    for (int done = 0; done < size;) {
        const size_t take = std::min(size_t(size - done), self->m_pack.size() - self->m_held);
        std::memcpy(self->m_pack.data() + self->m_held, data + done, take);
        self->m_held += take;
        done += int(take);
        if (self->m_held == self->m_pack.size()) {
            if (!self->m_flow.pack(self->m_pack.data(), self->m_held)) self->m_failed = true;
            avio_write(self->m_file, self->m_pack.data(), int(self->m_held));
            self->m_held = 0;
        }
    }
    if (self->m_failed) return AVERROR_INVALIDDATA;
    return self->m_file->error < 0 ? self->m_file->error : size;
}

int Ac3PackFile::close() {
    if (!m_context) return 0;
    avio_flush(m_context);
    int result = m_context->error;
    if (m_held > 0) avio_write(m_file, m_pack.data(), int(m_held));
    m_held = 0;
    const std::vector<uint8_t> rest = m_flow.finish(m_pack.size());
    if (!rest.empty()) avio_write(m_file, rest.data(), int(rest.size()));
    if (result >= 0 && (m_failed || m_flow.waiting() > 0)) result = AVERROR_INVALIDDATA;
    avio_flush(m_file);
    if (result >= 0) result = m_file->error;
    av_freep(&m_context->buffer);
    avio_context_free(&m_context);
    const int closed = avio_closep(&m_file);
    return result < 0 ? result : closed;
}

} // namespace exportmodule
