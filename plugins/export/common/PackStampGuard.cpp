#include "plugins/export/common/PackStampGuard.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace exportmodule {

namespace {

constexpr uint8_t kPackStart = 0xBA;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kFirstAc3Substream = 0x80;
constexpr uint8_t kLastAc3Substream = 0x87;
// The bytes of an AC-3 frame's header: sync word, check word, rate and size codes, stream
// information.
constexpr size_t kAc3HeaderBytes = 7;

bool startCode(const uint8_t* data, size_t at) {
    return data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
}

// The bytes of the AC-3 frame at `frame` (its first `available` bytes at hand), read from its
// header; 0 when they are not a 48 kHz frame's header.
size_t ac3FrameBytes(const uint8_t* frame, size_t available) {
    // Bit rates in kbit/s by frame size code / 2; at 48 kHz a frame is 4 bytes per kbit/s.
    static constexpr int kRates[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                     192, 224, 256, 320, 384, 448, 512, 576, 640};
    if (available < 5 || frame[0] != 0x0B || frame[1] != 0x77) return 0;
    const int rateCode = frame[4] >> 6;
    const size_t sizeCode = frame[4] & 0x3F;
    if (rateCode != 0 || sizeCode / 2 >= std::size(kRates)) return 0;
    return 4 * size_t(kRates[sizeCode / 2]);
}

// Takes the time stamps off a PES packet's header: the optional fields after them move up and
// the header keeps its length with stuffing bytes at its end.
void dropStamps(uint8_t* packet) {
    const uint8_t flags = packet[7];
    const size_t header = packet[8];
    const size_t stamps = (flags & 0xC0) == 0xC0 ? 10 : (flags & 0x80) ? 5 : 0;
    if (stamps == 0 || stamps > header) return;
    uint8_t* fields = packet + 9;
    std::memmove(fields, fields + stamps, header - stamps);
    std::memset(fields + header - stamps, 0xFF, stamps);
    packet[7] = flags & 0x3F;
}

} // namespace

void PackStampGuard::pack(uint8_t* data, size_t size) {
    // An MPEG-2 pack header ('01' after the start code), then whole packets.
    if (size < 14 || !startCode(data, 0) || data[3] != kPackStart || (data[4] & 0xC0) != 0x40)
        return;
    size_t at = 14 + (data[13] & 7);
    while (at + 6 <= size && startCode(data, at) && data[at + 3] > 0xB9) {
        const size_t length = 6 + (size_t(data[at + 4]) << 8 | data[at + 5]);
        if (at + length > size) return;
        if (data[at + 3] == kPrivateStream1) soundPacket(data + at, length);
        at += length;
    }
}

// A private stream's packet: an MPEG-2 PES header, then for AC-3 the substream number, the
// count of frames that begin in the packet and the pointer (from 1) to the first of them.
void PackStampGuard::soundPacket(uint8_t* packet, size_t size) {
    if (size < 9 || (packet[6] & 0xC0) != 0x80) return;
    const size_t payload = 9 + size_t(packet[8]);
    if (payload + 4 > size) return;
    const uint8_t substream = packet[payload];
    if (substream < kFirstAc3Substream || substream > kLastAc3Substream) return;
    bool& splitHeader = m_splitHeader[substream - kFirstAc3Substream];
    if (splitHeader) dropStamps(packet);
    splitHeader = false;

    const size_t frames = packet[payload + 1];
    const size_t pointer = size_t(packet[payload + 2]) << 8 | packet[payload + 3];
    const uint8_t* sound = packet + payload + 4;
    const size_t bytes = size - payload - 4;
    if (frames == 0 || pointer == 0 || pointer > bytes) return;
    size_t last = pointer - 1;
    if (frames > 1) {
        const size_t frameBytes = ac3FrameBytes(sound + last, bytes - last);
        if (frameBytes == 0) return;
        last += (frames - 1) * frameBytes;
    }
    splitHeader = last < bytes && bytes - last < kAc3HeaderBytes;
}

GuardedPackFile::~GuardedPackFile() {
    release();
}

void GuardedPackFile::release() {
    if (m_context) {
        av_freep(&m_context->buffer);
        avio_context_free(&m_context);
    }
    if (m_file) avio_closep(&m_file);
    m_held = 0;
}

int GuardedPackFile::open(const std::string& path, size_t packBytes) {
    release();
    m_guard = PackStampGuard{};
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

int GuardedPackFile::write(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<GuardedPackFile*>(opaque);
    for (int done = 0; done < size;) {
        const size_t take = std::min(size_t(size - done), self->m_pack.size() - self->m_held);
        std::memcpy(self->m_pack.data() + self->m_held, data + done, take);
        self->m_held += take;
        done += int(take);
        if (self->m_held == self->m_pack.size()) {
            self->m_guard.pack(self->m_pack.data(), self->m_held);
            avio_write(self->m_file, self->m_pack.data(), int(self->m_held));
            self->m_held = 0;
        }
    }
    return self->m_file->error < 0 ? self->m_file->error : size;
}

int GuardedPackFile::close() {
    if (!m_context) return 0;
    avio_flush(m_context);
    int result = m_context->error;
    if (m_held > 0) avio_write(m_file, m_pack.data(), int(m_held));
    m_held = 0;
    avio_flush(m_file);
    if (result >= 0) result = m_file->error;
    av_freep(&m_context->buffer);
    avio_context_free(&m_context);
    const int closed = avio_closep(&m_file);
    return result < 0 ? result : closed;
}

} // namespace exportmodule
