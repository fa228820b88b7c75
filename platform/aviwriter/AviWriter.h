#pragma once

#include "platform/ffmpeg/ReservedAviOutput.h"
#include "platform/system/RecordingRecords.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Writes an AVI file from 32-bit BGRA frames and interleaved PCM audio, compressed by the
/// compressors chosen by friendly name (see AviCompressors.h) and multiplexed by the codec
/// library's AVI muxer.
namespace platform {

/// `AviWriter::openDShow` answers: 0 opened; a refused video or audio format; any other value is
/// the (negative) error of the library call that failed, and the writer is closed again.
inline constexpr int kAviOk = 0;
inline constexpr int kAviAudioRefused = 0x20;
inline constexpr int kAviVideoRefused = 0x30;

/// The bytes of audio handed to the audio compressor at once, at most.
inline constexpr int kAviAudioPiece = 10240;

/// The length of one frame in 100 ns units: the integer part of 10,000,000 / `rate` (400000 at
/// 25, 333667 at 29.97); 0 for a rate that is not positive and finite or that gives less than
/// one unit.
int64_t aviFrameDuration(double rate);

/// The system error number (errno) a writer's code stands for; 0 for any other code and none.
int systemError(int code);

/// One AVI file being written: closed -> open (`openDShow` answered 0) -> frames and audio
/// pushed in order -> closed (`closeDShow` or the destructor).
/// Thread-safety: one writer is used by one thread at a time; writers are independent.
class AviWriter {
public:
    AviWriter();
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    /// Where the writer's debug lines go (one line per call, without a line end); none when
    /// unset.
    void setDebug(std::function<void(const char*)> sink);

    /// Opens `fileName` (UTF-8) for `width` x `height` frames at `rate` per second and
    /// interleaved PCM audio of `sampleRate`, `channels` and `bits` (8 unsigned, 16, 24 or 32
    /// signed little-endian). The formats are tested before anything is created: a
    /// `videoCodec` that is null writes no video, an `audioCodec` that is null no audio (sound
    /// handed over is then dropped; both null answer kAviAudioRefused); an unknown, absent or
    /// refusing video compressor answers kAviVideoRefused, an audio one kAviAudioRefused;
    /// kAviUncompressedVideo stores the frames as YUV 4:2:2. With `configure` 0 the video
    /// compressor takes `bitRate` (in 100 bit/s), `quality` (0..100) and `keyFrames` (the key-frame
    /// interval in frames) unless they are -1. An open writer is closed first.
    [[nodiscard]] int openDShow(const char* videoCodec, const char* audioCodec,
                                const char* fileName, int width, int height, double rate,
                                int sampleRate, int channels, int bits, int configure, int bitRate,
                                int quality, int keyFrames);
    /// Writes one frame of the open size (rows `stride` bytes apart, top-down). 0 on success;
    /// an error once anything failed before (nothing more is written then).
    [[nodiscard]] int genVideoSample(const unsigned char* pixels, int stride);
    /// Writes `bytes` of interleaved audio, in pieces of at most kAviAudioPiece bytes of whole
    /// sample frames (a partial sample frame waits for the next call). 0 on success, as above.
    [[nodiscard]] int genAudioSample(const void* data, int bytes);
    /// Finishes the file and releases everything. Answers `code`, or the error of finishing the
    /// file when `code` is 0 and the file could not be completed. The file is written under a
    /// temporary name beside its own and takes its name here only when it is complete and
    /// `code` is 0; otherwise it is removed (a non-zero `code` says the export failed).
    int closeDShow(int code);
    /// Finishes a recording, also one a failed write stopped: the file ends with the last frame
    /// the muxer took, its sound cut where that frame ends, and is closed (its counts and index
    /// hold them), then takes its name. A recording keeps room back for its closing index
    /// (`setReserve`), so that one stopped by a full disk or the file size limit still closes.
    /// A file that cannot be closed or named even so stays under its pending name with its
    /// record (`unfinishedName`), which keeps what stopped it, for the start-up repair to
    /// complete; named, its record stays too until the caller has listed it (`records`). A
    /// recording with a video stream that took no frame leaves no file (it could not begin).
    /// Answers the first error (the one that stopped the recording, else the one that kept it
    /// from closing), 0 when none.
    int closeKeepingWritten();

    bool isOpen() const;
    /// The name the last file took when it was closed and kept (a recording's free name when
    /// its own was taken); empty when none was kept.
    const std::string& publishedName() const { return m_published; }
    /// The pending name the last recording was left under when it could not be closed or named
    /// (`closeKeepingWritten`); empty otherwise.
    const std::string& unfinishedName() const { return m_unfinished; }
    /// Whether the recording left under `unfinishedName` was closed whole and only its name
    /// could not be given (its folder refused the rename).
    bool unfinishedIsWhole() const { return m_unfinishedWhole; }
    /// The records the last recording named left for the caller to let go once it has listed
    /// the recording (platform/system/RecordingRecords.h); empty otherwise.
    const std::vector<RecordingRecord>& records() const { return m_records; }
    /// The video frames the muxer took for the last file closed: those it holds once closed.
    int64_t framesWritten() const { return m_framesWritten; }

    /// Whether the files opened from now on are recordings: one that the process leaves unfinished
    /// (killed, crashed) stays under its pending name for the user to rescue and is never replaced
    /// by a later file of its name, as an export's leftover is (an export can be made again); a
    /// recording never replaces a file either, but takes a free name ("<stem> (2)<ext>").
    void setRecording(bool recording) { m_recording = recording; }
    /// How the recordings opened from now on reserve their disk space ahead of what they write,
    /// room for the closing index included (posix_fallocate when unset; tests make it fail). A
    /// chunk the disk has no room for is left out, and the recording stops with the error.
    void setReserve(ffmpeg::ReserveSpace reserve) { m_reserve = std::move(reserve); }

    /// How many contexts encode DV frames at once for files opened from now on: 0 (the
    /// default) one a core, up to 8; 1 one context after the other. The file's bytes are the
    /// same either way.
    void setEncoderWorkers(int workers) { m_encoderWorkers = std::clamp(workers, 0, 64); }

private:
    struct State;
    void debug(const char* format, ...) const;
    int close(int code, bool keep);
    /// Writes a recording's pending file through its own output, its room reserved ahead.
    int openReserved(State& s, const std::string& pending) const;

    std::unique_ptr<State> m_state;
    std::function<void(const char*)> m_debug;
    ffmpeg::ReserveSpace m_reserve;
    int m_encoderWorkers = 0;
    bool m_recording = false;
    std::string m_published;
    std::string m_unfinished;
    bool m_unfinishedWhole = false;
    std::vector<RecordingRecord> m_records;
    int64_t m_framesWritten = 0;
};

} // namespace platform
