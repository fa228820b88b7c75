#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace exportmodule {

/// Reads the packs of an MPEG-2 program stream in order and takes the time stamp off each AC-3
/// packet that directly follows one whose last frame begins within its final six bytes.
///
/// A packet's time stamp belongs to the first frame that begins in it. A reader that stamps
/// each frame once it has seen the frame's whole seven-byte header (libavformat's is one)
/// gives the stamp of the next packet to a frame whose header that packet completes: that
/// frame then carries the time of the one after it, which is given twice while its own goes
/// missing. With the stamp taken off, every reader counts those frames on from the frame
/// before; the packets around still carry stamps, a few hundredths of a second apart.
/// Thread-safety: one thread at a time.
class PackStampGuard {
public:
    /// Reads and edits one whole pack in place; a pack it cannot read passes unchanged.
    void pack(uint8_t* data, size_t size);

private:
    void soundPacket(uint8_t* packet, size_t size);

    /// For each AC-3 substream: its last packet ended within a frame's header.
    std::array<bool, 8> m_splitHeader{};
};

/// The file a program stream is written to, each pack passing a `PackStampGuard` on its way.
/// Thread-safety: one thread at a time.
class GuardedPackFile {
public:
    GuardedPackFile() = default;
    ~GuardedPackFile();
    GuardedPackFile(const GuardedPackFile&) = delete;
    GuardedPackFile& operator=(const GuardedPackFile&) = delete;

    /// Creates `path` for packs of `packBytes` bytes; FFmpeg's error code when it cannot.
    int open(const std::string& path, size_t packBytes);
    /// What the muxer writes to (an output with `AVFMT_FLAG_CUSTOM_IO`); null while closed.
    AVIOContext* context() const { return m_context; }
    /// Writes what the context still holds (a short last pack unchanged), closes the file and
    /// frees the context; FFmpeg's error code when any of it, or an earlier write, failed.
    int close();

private:
    static int write(void* opaque, uint8_t* data, int size);
    void release();

    AVIOContext* m_file = nullptr;
    AVIOContext* m_context = nullptr;
    std::vector<uint8_t> m_pack;
    size_t m_held = 0;
    PackStampGuard m_guard;
};

} // namespace exportmodule
