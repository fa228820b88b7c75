#pragma once

#include "platform/playback/ZRPlaybackTypes.h"

#include <cstdint>

class IZRPos;

// The project's frames on the playback pipeline's clock. Frame k counted at `rate` starts at
// media time floor(k × 10,000,000 / rate), and the frame showing at a time is the last one that
// starts at or before it: the two are exact inverses, so a position handed to the pipeline comes
// back as the same frame. Never through milliseconds: at 29.97 a frame's time is not a whole
// millisecond, and a position set from a truncated time names the frame before. Pure functions;
// a rate that is not a positive number counts every time as frame 0.

/// The media time frame `frame` starts at (a negative frame counts as frame 0).
ZRMediaTime zrFrameStartTime(int64_t frame, double rate);

/// The frame showing at `time`: the last frame that starts at or before it (0 before frame 0).
int64_t zrFrameAtTime(ZRMediaTime time, double rate);

/// The media time the frame `position` names starts at, counted at the position's rate.
ZRMediaTime zrStartTimeOf(const IZRPos* position);

/// The stop time of a play whose last frame is the one `lastFrame` names: the last unit of time
/// before the next frame starts. The pipeline plays the frames that start before its stop,
/// stepping from one to the next by its frame duration truncated to whole units; a stop at the
/// next frame's very start would let such a step count that frame in.
ZRMediaTime zrPlayStopTime(const IZRPos* lastFrame);

/// Sets `position` to the frame showing at `time`, counted at the position's own rate.
void zrSetFrameAtTime(IZRPos* position, ZRMediaTime time);
