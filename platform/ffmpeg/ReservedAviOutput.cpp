#include "platform/ffmpeg/ReservedAviOutput.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::ffmpeg {

namespace {

// Index bytes a chunk adds at most: its legacy index entry (16) and its entry in the OpenDML
// index of its RIFF (8); the first RIFF of a large file has both.
constexpr int64_t kIndexPerChunk = 24;
// Bytes the muxer adds at the end besides the index entries: header fix-ups and the indexes'
// own headers.
constexpr int64_t kTrailerMargin = 256 * 1024;
// What each further RIFF of an OpenDML file adds (its list headers and its indexes' headers),
// allowed for each gigabyte written.
constexpr int64_t kPerGigabyte = 4096;
constexpr int kBufferSize = 256 * 1024;

} // namespace

ReservedAviOutput::ReservedAviOutput(int fd, ReserveSpace reserve)
    : m_fd(fd), m_reserve(std::move(reserve)) {
    if (!m_reserve)
        m_reserve = [](int file, int64_t offset, int64_t length) {
            return ::posix_fallocate(file, off_t(offset), off_t(length));
        };
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    m_io = buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr,
                                       &ReservedAviOutput::writePacket, &ReservedAviOutput::seek)
                  : nullptr;
    if (!m_io) {
        av_free(buffer);
        return;
    }
    m_io->seekable = AVIO_SEEKABLE_NORMAL;
}

ReservedAviOutput::~ReservedAviOutput() {
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_fd >= 0) ::close(m_fd);
}

int64_t ReservedAviOutput::closedSize(int64_t bytes, int64_t chunks) {
    return bytes + chunks * kIndexPerChunk + kTrailerMargin +
           (bytes / (int64_t(1) << 30) + 1) * kPerGigabyte;
}

int ReservedAviOutput::reserveFor(int64_t bytes, int64_t chunks) {
    const int64_t needed = closedSize(bytes, chunks);
    if (needed <= m_reserved) return 0;
    const int error = m_reserve(m_fd, m_reserved, needed - m_reserved);
    if (error != 0) return error;
    m_reserved = needed;
    return 0;
}

int ReservedAviOutput::finish() {
    int error = 0;
    if (m_io) {
        avio_flush(m_io);
        if (m_io->error < 0) error = m_writeError ? m_writeError : AVUNERROR(m_io->error);
    }
    if (m_fd < 0) return error ? error : EBADF;
    // The reservation beyond the real end is given back.
    if (::ftruncate(m_fd, off_t(m_end)) != 0 && !error) error = errno;
    if (::fsync(m_fd) != 0 && errno != EINVAL && !error) error = errno;
    return error;
}

int ReservedAviOutput::writePacket(void* opaque, uint8_t* data, int size) {
    auto* out = static_cast<ReservedAviOutput*>(opaque);
    int left = size;
    while (left > 0) {
        const ssize_t n = ::pwrite(out->m_fd, data, size_t(left), off_t(out->m_position));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!out->m_writeError) out->m_writeError = n < 0 ? errno : ENOSPC;
            return AVERROR(out->m_writeError);
        }
        data += n;
        left -= int(n);
        out->m_position += n;
        out->m_end = std::max(out->m_end, out->m_position);
    }
    return size;
}

int64_t ReservedAviOutput::seek(void* opaque, int64_t offset, int whence) {
    auto* out = static_cast<ReservedAviOutput*>(opaque);
    if (whence == AVSEEK_SIZE) return out->m_end;
    whence &= ~AVSEEK_FORCE;
    const int64_t base = whence == SEEK_CUR ? out->m_position : whence == SEEK_END ? out->m_end : 0;
    if (base + offset < 0) return AVERROR(EINVAL);
    out->m_position = base + offset;
    return out->m_position;
}

} // namespace platform::ffmpeg
