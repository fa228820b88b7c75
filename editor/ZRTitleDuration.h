#pragma once

#include <cstdint>

class IZRObject;
class IZRTimeline;

/// A title's length: the engine keeps it as the title object's mark-out, a whole number of
/// frames; the titles page, the stored titles and the title drag carry it in milliseconds. Both
/// ways go through frames (engine/api/IZRPos.h): the milliseconds of a length are the time of
/// its frames, and milliseconds become the frame nearest them, so a length typed, stored,
/// dragged and dropped keeps its frames at every rate. GUI thread, as the objects' edits.

/// The frames of `title`'s length (its mark-out's frame); 0 without a title.
int64_t titleFrames(IZRObject* title);

/// The time of `title`'s frames at its rate, in milliseconds; 0 without a title.
double titleDurationMs(IZRObject* title);

/// Sets `title`'s mark-out to the frame nearest `milliseconds` at the timeline's frame rate.
/// False, with nothing changed, without a timeline or title, or when the engine refuses it.
bool setTitleDuration(IZRTimeline* timeline, IZRObject* title, double milliseconds);
