#pragma once

// A play of the player watched frame by frame on a test's clock (the null sound output's pace),
// however slow the machine: the clock moves a few milliseconds at a time, and only once the
// pipeline has looked at it, so that no frame comes late enough to be dropped.

#include "platform/playback/ZRPlaybackClock.h"
#include "platform/playback/ZRPlaybackPipeline.h"
#include "platform/playback/ZRVideoSurface.h"
#include "views/ZRPreviewGraph.h"
#include "views/ZRSBPreview.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <functional>
#include <vector>

namespace playtest {

/// The frame number a counting picture shows (blue the low byte, green the high byte); -1 for
/// no picture.
inline int countedFrame(const QImage& image) {
    if (image.isNull()) return -1;
    const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
    return qBlue(pixel) | qGreen(pixel) << 8;
}

inline ZRVideoSurface* surfaceOf(ZRSBPreview* player) {
    ZRPlaybackPipeline* pipeline = player->graph()->pipeline();
    return pipeline ? pipeline->surface() : nullptr;
}

/// Plays `player` (stopped, over counting clips) from its current position until the play ends
/// by itself, `clock` moving 4 ms at a time; `begin` starts it (the player's `play` when empty).
/// The counted frames its surface showed, in order: the first read before the clock moved, the
/// last once the play ended. Empty when it did not start.
inline std::vector<int> playToTheEnd(ZRSBPreview* player, ZRManualClock& clock,
                                     const std::function<void()>& begin = {}) {
    std::vector<int> shown;
    const auto surfaceTime = [player] {
        ZRVideoSurface* surface = surfaceOf(player);
        return surface ? surface->currentFrameTime() : ZRMediaTime(-1);
    };
    const auto playing = [player] { return player->playState() != ZRSBPreview::Stopped; };
    // A frame of an earlier play may still be on the surface.
    ZRMediaTime seen = surfaceTime();
    if (begin)
        begin();
    else
        player->play();
    ZRPlaybackPipeline* pipeline = player->graph()->pipeline();
    if (!playing() || !pipeline) return shown;
    if (!QTest::qWaitFor([&] { return surfaceTime() != seen; }, 10000)) return shown;
    // The clock stood still since the play began: the first frame's time is the play's start.
    const ZRMediaTime start = surfaceTime();
    const ZRMediaTime base = clock.now();
    for (int step = 0; step < 20000 && playing(); ++step) {
        if (surfaceTime() != seen) {
            seen = surfaceTime();
            shown.push_back(countedFrame(surfaceOf(player)->currentFrame()));
        }
        clock.advance(40000);
        // The pipeline's clock is the sound heard, counted in whole samples: up to one short.
        const ZRMediaTime now = start + clock.now() - base - 1000;
        if (!QTest::qWaitFor([&] { return !playing() || pipeline->stats().presentedUntil >= now; },
                             10000))
            break;
    }
    // The last frame shown stays on the surface.
    if (!playing()) shown.push_back(countedFrame(surfaceOf(player)->currentFrame()));
    return shown;
}

} // namespace playtest
