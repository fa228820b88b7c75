#include "editor/ZRTitleDuration.h"

#include "editor/ZRScopedPos.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"

int64_t titleFrames(IZRObject* title) {
    const IZRPos* markOut = title ? title->markOut() : nullptr;
    return markOut ? zrFrameOf(markOut) : 0;
}

double titleDurationMs(IZRObject* title) {
    const IZRPos* markOut = title ? title->markOut() : nullptr;
    return markOut ? zrMillisecondsOfFrames(zrFrameOf(markOut), markOut->framerate()) : 0.0;
}

bool setTitleDuration(IZRTimeline* timeline, IZRObject* title, double milliseconds) {
    if (!timeline || !title) return false;
    ZRScopedPos markOut(timeline->factory());
    const double rate = markOut->framerate();
    zrSetFrame(markOut, zrFrameAtMilliseconds(milliseconds, rate), rate);
    return timeline->setObjectMarkOut(title, markOut);
}
