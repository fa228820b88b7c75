#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace exportmodule {

/// Reads the packs of an MPEG-2 program stream in order and lays the AC-3 sound of substream
/// 0x80 anew into its packets, so that no packet ends within the seven-byte header of a frame
/// and every packet in which a frame begins carries that frame's time stamp.
///
/// A packet's time stamp belongs to the first frame that begins in it. A reader that stamps each
/// frame once it has seen the frame's whole header (libavformat's is one) gives a frame whose
/// header a packet splits the stamp of the next packet, and an authoring tool that counts frames
/// from the stamps finds a gap there. So a packet that would end within a frame's header ends
/// before that frame instead (stuffing bytes in its header fill the room), and the sound after
/// it moves on by those bytes into the packets that follow, each of which then also fills the
/// stuffing byte the muxer leaves in its header, until they are given back; each packet's frame
/// count, first frame pointer and stamp are set from the frames that begin in it as laid, the
/// stamps from those the muxer gave. Packets keep their length and place, so the packs and their
/// clock stay as they are. The bytes come back before another frame's end could move on into a
/// later pack (with the DVD's 768-byte frames in 2015-byte packets, always), so the decoder has
/// every frame as early as the muxer meant at any length; sound still moved on past the last
/// packet leaves in packs of its own at the end (`finish`).
/// Thread-safety: one thread at a time.
class Ac3PackFlow {
public:
    /// Reads and edits one whole pack in place. False when it holds a sound packet that cannot be
    /// laid anew while sound waits for a packet (the stream would lose it); a pack it cannot
    /// read otherwise passes unchanged.
    [[nodiscard]] bool pack(uint8_t* data, size_t size);
    /// The packs (`packBytes` each) that carry the sound still waiting, after the last pack
    /// given; none when nothing waits.
    std::vector<uint8_t> finish(size_t packBytes);
    /// The sound bytes waiting for a packet.
    size_t waiting() const { return m_sound.size(); }

private:
    struct Frame {
        int64_t offset; ///< where it begins in the substream's bytes
        int64_t pts;    ///< in 90 kHz units
    };
    [[nodiscard]] bool soundPacket(uint8_t* packet, size_t size);
    /// Takes `count` bytes of the substream that a packet holding `frames` frame starts, the
    /// first at `pointer` (from 1) and stamped `pts` (or -1), brought.
    bool take(const uint8_t* bytes, size_t count, size_t frames, size_t pointer, int64_t pts);
    /// Writes a packet of `total` bytes at `packet` with as much waiting sound as fits; the
    /// header's fields after the stamp (`extension`) stay.
    void lay(uint8_t* packet, size_t total, uint8_t substream, uint8_t marker,
             const std::vector<uint8_t>& extension);

    std::deque<uint8_t> m_sound; ///< taken and not yet laid, from `m_laid` on
    std::deque<Frame> m_frames;  ///< the frames that begin at `m_laid` or later
    int64_t m_laid = 0;          ///< substream bytes laid into packets
    int64_t m_taken = 0;         ///< substream bytes taken from the muxer's packets
    int64_t m_next = -1;         ///< where the frame after the last one known begins (-1: unknown)
    int64_t m_lastPts = -1;
    std::vector<uint8_t> m_lastPack; ///< the header of the last pack seen, for `finish`
    bool m_lost = false;             ///< the stream could not be followed
};

/// The file a program stream is written to, each pack passing an `Ac3PackFlow` on its way.
/// Thread-safety: one thread at a time.
class Ac3PackFile {
public:
    Ac3PackFile() = default;
    ~Ac3PackFile();
    Ac3PackFile(const Ac3PackFile&) = delete;
    Ac3PackFile& operator=(const Ac3PackFile&) = delete;

    /// Creates `path` for packs of `packBytes` bytes; FFmpeg's error code when it cannot.
    int open(const std::string& path, size_t packBytes);
    /// What the muxer writes to (an output with `AVFMT_FLAG_CUSTOM_IO`); null while closed.
    AVIOContext* context() const { return m_context; }
    /// Writes what the context still holds (a short last pack unchanged) and the packs of the
    /// sound still waiting, closes the file and frees the context; FFmpeg's error code when any
    /// of it, or an earlier write, failed.
    int close();

private:
    static int write(void* opaque, uint8_t* data, int size);
    void release();

    AVIOContext* m_file = nullptr;
    AVIOContext* m_context = nullptr;
    std::vector<uint8_t> m_pack;
    size_t m_held = 0;
    bool m_failed = false;
    Ac3PackFlow m_flow;
};

} // namespace exportmodule
