#pragma once

#include <cstdint>
#include <functional>

struct AVIOContext;

namespace platform::ffmpeg {

/// Reserves `length` bytes of the file `fd` from `offset` on: 0, or an errno value (ENOSPC on a
/// full disk, EFBIG past the file size limit).
using ReserveSpace = std::function<int(int fd, int64_t offset, int64_t length)>;

/// The output of an AVI muxer into a file of its own (`AVFMT_FLAG_CUSTOM_IO`), its disk space
/// reserved ahead of what is written, so that a recording keeps room back for its closing
/// index: before each chunk of stream data goes to the muxer, its writer reserves what the file
/// takes once closed with that chunk in it (`reserveFor`). When that fails (a full disk, the
/// file size limit) the chunk is left out, and the muxer's trailer still fits in what was
/// reserved for the chunks it took: the file is cut at its last whole chunk and closed.
/// `finish` gives back what lies reserved beyond the written end.
///
/// A program killed while it writes leaves zeros after the written end, up to what was
/// reserved; the start-up repair of a capture cut short passes over them
/// (platform/aviwriter/AviCompletion.h).
/// Thread-safety: one thread at a time.
class ReservedAviOutput {
public:
    /// Writes `fd` (opened for writing; closed when the output goes) from its start, reserving
    /// through `reserve` (posix_fallocate when unset; tests make it fail).
    ReservedAviOutput(int fd, ReserveSpace reserve = {});
    ~ReservedAviOutput();
    ReservedAviOutput(const ReservedAviOutput&) = delete;
    ReservedAviOutput& operator=(const ReservedAviOutput&) = delete;

    /// The context to hand the muxer (seekable); null when none could be made.
    AVIOContext* io() const { return m_io; }

    /// The bytes a chunk of `dataBytes` bytes of stream data takes in the movi list: its header
    /// and the padding to an even size.
    static int64_t chunkBytes(int64_t dataBytes) { return 8 + dataBytes + (dataBytes & 1); }
    /// The most a file takes once closed when `bytes` of it (its header, and its chunks each as
    /// `chunkBytes` counts it) are written in `chunks` chunks of stream data: with the chunks'
    /// entries in every index the muxer writes (the legacy index and the OpenDML ones), the
    /// lists of further RIFFs, and the trailer's own bytes.
    static int64_t closedSize(int64_t bytes, int64_t chunks);
    /// Reserves `closedSize(bytes, chunks)` from the file's start, for the next chunk before it
    /// goes to the muxer. 0, or the errno of the reservation that failed (nothing more is
    /// reserved then).
    [[nodiscard]] int reserveFor(int64_t bytes, int64_t chunks);

    /// The first errno of a write that failed; 0 when none did.
    int writeError() const { return m_writeError; }
    /// Flushes what the context holds, cuts the file at its written end (giving the reservation
    /// beyond it back) and makes it reach the disk. 0, or the errno of what failed (the first
    /// failed write included).
    [[nodiscard]] int finish();

private:
    static int writePacket(void* opaque, uint8_t* data, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    int m_fd = -1;
    AVIOContext* m_io = nullptr;
    ReserveSpace m_reserve;
    int64_t m_position = 0; ///< where the next write lands
    int64_t m_end = 0;      ///< the furthest byte written
    int64_t m_reserved = 0; ///< bytes reserved from the file's start
    int m_writeError = 0;
};

} // namespace platform::ffmpeg
