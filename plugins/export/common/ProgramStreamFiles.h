#pragma once

#include "platform/ffmpeg/FFmpegHandles.h"
#include "platform/system/PendingFiles.h"
#include "plugins/export/common/Ac3PackFlow.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

struct AVPacket;

namespace exportmodule {

/// How the program streams of an export are multiplexed and cut.
struct ProgramStreamLayout {
    const char* muxer = "dvd"; ///< libavformat's name: "vcd", "svcd" or "dvd"
    int packetSize = 2048;
    int64_t muxRate = 0;    ///< bit/s; 0 lets the muxer work it out
    double preload = 0.5;   ///< seconds from a file's first pack to its first decoding time
    double maxDelay = 0.5;  ///< seconds a packet may wait in the decoder's buffer at most
    int64_t splitBytes = 0; ///< the largest size of one file; 0 = no limit
    /// How far before the limit a cut is looked for: it waits for the next key picture.
    int64_t cutMargin = 0;
    /// The sound is AC-3, laid anew into its packets as it is written (`Ac3PackFile`).
    bool ac3 = false;
};

/// The program-stream files of one export, written from its encoded pictures and sound: the
/// first file at the given path, further ones (when the layout limits the size) beside it as
/// "<name>02.<ext>", "<name>03.<ext>" and so on, named as one run (when a name of the run is
/// taken by a file the export may not replace, anything but the file at the first name when it
/// began, the whole run takes the first free name together: "<name> (2).<ext>",
/// "<name> (2)02.<ext>", ...), each cut at a key picture. Each file is a stream of its own:
/// its clock starts at its first picture, and its sound is the sound of its pictures (sound
/// waits for the pictures to reach its time, so that at a cut the sound that plays with the
/// next file's pictures goes with them). The files are written under temporary names and take
/// their own with `publish`; whatever is not published is removed with the object.
/// Thread-safety: one thread at a time.
class ProgramStreamFiles {
public:
    ProgramStreamFiles();
    ~ProgramStreamFiles();
    ProgramStreamFiles(const ProgramStreamFiles&) = delete;
    ProgramStreamFiles& operator=(const ProgramStreamFiles&) = delete;

    /// Creates the first file for the streams of the opened encoders held by `video` and
    /// `audio` (their parameters, time bases and buffer properties; read again for each file,
    /// since an encoder may be made anew before its first packet: the handles must outlive the
    /// object); false when it cannot be made (`error()` tells why).
    bool open(const ProgramStreamLayout& layout, const std::string& path,
              const platform::ffmpeg::CodecContextHandle& video,
              const platform::ffmpeg::CodecContextHandle& audio);
    /// Writes an encoded packet of the video (`video`) or the sound, its times in its encoder's
    /// time base; a key picture past the cut margin starts the next file.
    bool write(AVPacket* packet, bool video);
    /// Writes the sound still waiting and completes the last file; true when everything was
    /// written.
    bool finish();
    /// Gives the completed files their names; false (nothing left) when that fails.
    bool publish();
    /// Removes the files written.
    void discard() { m_pending.discard(); }

    /// The names of the files, in order: the names they took once published.
    const std::vector<std::string>& files() const { return m_files; }
    /// The names that files it may not replace held as it published, so that its files took
    /// free names beside them.
    const std::vector<std::string>& passedOver() const { return m_pending.passedOver(); }
    /// The first failure, "<what>: <FFmpeg's text>"; empty while there was none.
    const std::string& error() const { return m_error; }

private:
    bool openFile();
    bool closeFile();
    bool mux(AVPacket* packet, bool video);
    /// Writes the waiting sound that begins before `time` (in the video's time base; all of it
    /// when there is none).
    bool writeSoundBefore(std::optional<int64_t> time);
    bool fail(const std::string& what, int code);

    ProgramStreamLayout m_layout;
    std::string m_path;
    const platform::ffmpeg::CodecContextHandle* m_video = nullptr;
    const platform::ffmpeg::CodecContextHandle* m_audio = nullptr;
    std::vector<std::string> m_files;
    platform::PendingFiles m_pending;
    /// The open file when its sound is laid anew (AC-3), the output's custom context.
    Ac3PackFile m_packFile;
    platform::ffmpeg::OutputHandle m_output;
    std::deque<platform::ffmpeg::PacketHandle> m_sound; ///< waiting for the pictures
    /// The time the open file's clock starts at (its first picture's decoding time), 90 kHz.
    std::optional<int64_t> m_fileStart;
    std::string m_error;
};

} // namespace exportmodule
