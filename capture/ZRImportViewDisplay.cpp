/*
 * Turns one tick's capture state into the record display. compute picks a rate, measured from the
 * capture's own bytes or else defaultRate's per-class figure, and derives the disk seconds left
 * from it. It then lets the timer or the disk set the time to go and the label texts. Its stop
 * flag comes only from the timer; stopReasonOf maps a writer's error to the disk and size reasons,
 * and stopMessage gives each reason's text. acceptsRecordTime gates timer edits made while
 * recording.
 */
#include "capture/ZRImportViewDisplay.h"

#include "classes/helpers/ZRTextFormat.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace capturedisplay {

int64_t defaultRate(int deviceClass, int formatIndex, int64_t maxBitrate) {
    switch (deviceClass) {
    case 2:
        return 28800000;
    case 4:
        if (formatIndex == 2) return 3911000;
        if (formatIndex == 1) return 2686000;
        // With the default 8,000,000 cap this is 6,000,000 + 1,536,000 = 7,536,000, the same
        // figure as with no cap.
        return maxBitrate ? ((3 * maxBitrate) >> 2) + 1536000 : 7536000;
    case 16:
        return 41062400;
    default:
        return 0;
    }
}

Result compute(const Input& in) {
    Result r;
    const int64_t elapsed = in.recording ? in.elapsed : 0;
    if (in.freeNow) {
        if (in.recording && elapsed > 0 && in.capturedBytes && in.framesCaptured.value_or(1) > 0) {
            // Divides before multiplying, in whole bytes per second: 36,000,000 bytes over 10 s
            // gives 3,600,000, so 28,800,000.
            const int64_t measured = *in.capturedBytes / elapsed * 8;
            if (measured > 0) r.rate = measured;
        }
        if (r.rate <= 0) r.rate = defaultRate(in.deviceClass, in.formatIndex, in.maxBitrate);
    }
    // Only a set freeNow gives a rate, so the dereference below holds. Example: 3,602,000,000 free
    // at 3,600,000 bytes a second gives 1000, less 10, so 990 seconds.
    if (r.rate > 0) {
        // A rate below 8 bits per second writes less than a byte a second: take one byte.
        const int64_t bytesPerSecond = std::max<int64_t>(r.rate / 8, 1);
        r.secondsLeft = std::max<int64_t>((*in.freeNow - kReserveBytes) / bytesPerSecond - 10, 0);
    }

    r.timerOn = in.timerOn;
    r.reason = TimerExpired;
    r.toGo = in.recordTime - elapsed;
    // With no rate, secondsLeft stays kUnlimitedSeconds, so only a timer that is off picks
    // DiskFull.
    if (!r.timerOn || r.toGo + 2 > r.secondsLeft) {
        r.reason = DiskFull;
        r.toGo = r.secondsLeft - 2;
    }

    // Clamped to the int range secondsToHmsText takes; a negative toGo shows as zero.
    const int64_t shown = std::clamp<int64_t>(r.toGo, 0, INT_MAX);
    r.toGoText = secondsToHmsText(int(shown)) + QStringLiteral(" to go");
    if (r.rate > 0) {
        r.showToGo = true;
        r.low = r.timerOn && r.reason == DiskFull;
        r.freeText = formatDuration(r.secondsLeft) + (r.low ? QStringLiteral(" free on disk - LOW!")
                                                            : QStringLiteral(" free on disk"));
    } else if (in.freeNow) {
        r.freeText = formatByteSize(*in.freeNow, 4) + QStringLiteral("B free on disk");
    } else {
        r.freeText = QStringLiteral("Free disk space unknown");
    }
    // A full disk is the writer's to find: it stops when the next frame cannot be written,
    // which the estimate, keeping ten seconds and two megabytes in hand, would stop well before.
    r.stop = in.recording && r.reason != DiskFull && r.toGo + 2 <= 0;
    return r;
}

QString stopMessage(int reason) {
    switch (reason) {
    case TimerExpired:
        return QStringLiteral("The capture has been stopped because the timer had expired");
    case DiskFull:
        return QStringLiteral("The capture has been stopped because the disk space was exhausted");
    case FileTooLarge:
        return QStringLiteral(
            "The capture has been stopped because the file is close to 4GB in size");
    case SizeLimit:
        return QStringLiteral(
            "The capture has been stopped because the system's file size limit was reached");
    default:
        return {};
    }
}

int stopReasonOf(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return DiskFull;
    case EFBIG:
        return SizeLimit;
    default:
        return 0;
    }
}

bool acceptsRecordTime(bool recording, int64_t elapsed, int h, int m, int s, int oldH, int oldM,
                       int oldS) {
    if (!recording) return true;
    // The new time less 30 seconds must reach elapsed: 0:30:00 passes at 1770 seconds.
    if (int64_t(h) * 3600 + int64_t(m) * 60 + s - 30 >= elapsed) return true;
    return h > oldH || m > oldM || s > oldS;
}

} // namespace capturedisplay
