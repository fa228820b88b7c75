#pragma once

#include "engine/render/ZRImage.h"
#include "engine/timeline/ZRSettingsTable.h"

#include <cstdint>
#include <optional>
#include <string>

/// The frame, time and sound formats a project may hold: what every user of them takes. The
/// preview plays 8000 to 384000 Hz, 8, 16, 24 or 32 bits and 1 to 8 channels; the mixer and the
/// renders take all of that (the mixer up to 1000000 Hz and 64 channels, the renders' sound
/// conversion up to 16 channels). A project outside these would open to a player without
/// picture or sound, and a render that fails.
namespace zrproject {

inline constexpr int kMinFrameSide = 1;
inline constexpr int kMaxFrameSide = ZRImage::kMaxSide;
/// The most pixels a frame has: 1920 x 1080, the largest frame the preview plays. The player
/// shows a frame only when it is composed in time, and composing takes time in proportion to the
/// frame's pixels. Measured with benchmarks/bench_frame_size: at 1920 x 1080 a frame of one clip
/// is composed in 14 ms and a frame of a cross-fade in 27 ms on eight cores (33 to 42 ms on two),
/// within a frame's time at 25 or 30 frames a second; at 3840 x 2160 a cross-fade takes 95 ms on
/// eight cores (its frames are dropped) and a clip 44 ms (the player falls behind on fewer
/// cores), and at 4096 x 4096 the player's picture stayed on the first frame while the time code
/// ran. Memory comes well within this: the timeline holds three frames from the start (the
/// preview's and the background renderer's compositions are made in them) and each of an
/// export's composers (one a core, up to four) three more; a render peaks at 0.24 GB at
/// 1920 x 1080, 1.1 GB at 4096 x 4096, 2.4 GB at 8192 x 4608, and at 16384 x 16384 the timeline
/// alone takes 3 GB.
inline constexpr int64_t kMaxFramePixels = int64_t(1920) * 1080;
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 384000;
inline constexpr int kMinChannels = 1;
inline constexpr int kMaxChannels = 8;
/// The frame rates a project runs at: those its profiles make, 25 (PAL) and 29.97 (NTSC), and
/// 30, at which the multimedia render writes and NTSC projects of the round rate were saved.
/// Every render writes one of these, taking the frame of the project nearest each frame it
/// writes: from a rate far from them the first and last frames are shown for half their time
/// (at 1 frame a second an 8-second project rendered as 7.52 seconds).
inline constexpr double kFrameRates[] = {25.0, 29.97, 30.0};

/// Why a project cannot hold "Video Dimensions" `width` x `height` ("a frame is 1 to 16384
/// pixels wide and high", "a frame has at most 2073600 pixels, as 1920 x 1080 has"); nothing
/// when it can.
std::optional<std::string> videoDimensionsFault(int width, int height);
/// Why a project cannot hold "Audio Settings" `rate`, `bits`, `channels`; nothing when it can.
std::optional<std::string> audioSettingsFault(int rate, int bits, int channels);
/// Why a project cannot hold "Framerate" `rate` (any rate but kFrameRates, a number that is not
/// one among them); nothing when it can.
std::optional<std::string> frameRateFault(double rate);
/// The shapes a frame is shown in ("Video Aspect Ratio"): the timeline's setter takes these.
inline constexpr int kMaxShapeRatio = ZRTimelineSettingValues::kMaxAspectRatio;
inline constexpr int kMaxShapeSide = ZRTimelineSettingValues::kMaxAspectSide;
/// A sound track's level ("Track Audio Level"), as its knob sets it: -1 silences the track, 0
/// plays it as recorded, 1 doubles it. The mixer takes 1 + the level as the track's gain.
inline constexpr double kMinTrackLevel = -1.0;
inline constexpr double kMaxTrackLevel = 1.0;

/// Why a project cannot hold "Video Aspect Ratio" `width` : `height`; nothing when it can.
std::optional<std::string> videoAspectFault(int width, int height);
/// Why a project cannot hold "Track Audio Level" `level` (one that is not a number among them);
/// nothing when it can.
std::optional<std::string> trackLevelFault(double level);

/// Who sets a timeline setting through `zrSetSetting`.
enum class SettingSetter {
    ProjectFile, ///< a project file (`ZRTimeline::runScriptFile`)
    Script,      ///< a script text of the host (`ZRTimeline::runScript`, `runScriptLine`)
};
/// Why `setter` cannot set the timeline setting `key` at all, whatever the value; nothing when it
/// can. No script sets "Temporary Directory" (its whole-number form is the address of the
/// folder's text), "Lock Text Renderer" (it holds the render and the title font past the run,
/// and the next frame waits for ever) or "Output Audio Settings" (a render or a play sets it for
/// its run). A project file sets only what a project holds, the settings the project writer
/// writes: "Video Dimensions", "Video Aspect Ratio", "Framerate", "Audio Settings", "Mute Track"
/// and "Track Audio Level" (and kTextsAsWritten, which the host functions read); every other key
/// is the program's own (its language, the background colour, the background renderer, the
/// master channels, ...), and a file that set it would change the program beyond the project it
/// opens. The caller decides what to do with a key the timeline does not know.
std::optional<std::string> settingFault(const char* key, SettingSetter setter);

} // namespace zrproject
