#pragma once

// Recordings cut short as a killed program leaves them: a camcorder capture and a capture
// card's recording, each written in a child process that kills itself while its writer is
// still open.

#include "platform/aviwriter/AviWriter.h"
#include "platform/segments/ZRDVSceneSplitWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace killedrecording {

/// Runs `write` in a child process, which kills itself while its writer is still open (false:
/// the writing failed): what a writer leaves when the program is killed while it records.
inline void killedWhile(const std::function<bool()>& write) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        write();
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed before it was killed";
}

/// A 160 x 120 picture that changes from frame to frame.
inline std::vector<unsigned char> cardPicture(int frame) {
    std::vector<unsigned char> pixels(160 * 120 * 4);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            unsigned char* p = &pixels[(size_t(y) * 160 + size_t(x)) * 4];
            p[0] = uint8_t(x + frame * 4);
            p[1] = uint8_t(y * 2 + frame);
            p[2] = uint8_t(x / 8 * 8 + y / 8 * 8);
            p[3] = 255;
        }
    return pixels;
}

/// A recording of the capture card's writer to `path` with `compressor`, killed after `frames`
/// pictures with their sound; the file it left under its pending name.
inline std::string killedCardRecording(const std::string& path, const char* compressor,
                                       int frames) {
    killedWhile([&] {
        platform::AviWriter writer;
        writer.setRecording(true);
        if (writer.openDShow(compressor, "PCM", path.c_str(), 160, 120, 25.0, 32000, 2, 16, 0, -1,
                             -1, -1) != platform::kAviOk)
            return false;
        const std::vector<unsigned char> sound(32000 / 25 * 4, 0);
        for (int i = 0; i < frames; ++i)
            if (writer.genVideoSample(cardPicture(i).data(), 160 * 4) != 0 ||
                writer.genAudioSample(sound.data(), int(sound.size())) != 0)
                return false;
        return ::raise(SIGKILL) == 0;
    });
    return path + ".part";
}

/// A camcorder capture of `tape` under the base name `base`, killed after the tape's frames:
/// its first segment.
inline std::string killedCamcorderCapture(const std::string& base,
                                          const std::vector<std::vector<uint8_t>>& tape) {
    killedWhile([&] {
        segments::ZRDVSceneSplitWriter writer;
        if (!writer.open(base, {})) return false;
        for (const auto& frame : tape)
            if (writer.write(frame) != segments::ZRDVSceneSplitWriter::Result::Written)
                return false;
        return ::raise(SIGKILL) == 0;
    });
    return base + "01.avi";
}

} // namespace killedrecording
