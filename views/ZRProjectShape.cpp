/*
 * Turns the timeline's aspect-ratio setting into width over height, falling back to 4 : 3 when
 * unreadable or below one.
 */
#include "views/ZRProjectShape.h"

#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"

double zrProjectShape(IZRTimeline* timeline) {
    int width = 4, height = 3;
    if (!timeline ||
        !timeline->settings()->getIntPairSetting("Video Aspect Ratio", &width, &height) ||
        width < 1 || height < 1)
        return 4.0 / 3.0;
    return double(width) / height;
}
