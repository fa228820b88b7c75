#pragma once

#include <cmath>
#include <cstdint>

/// A position on the timeline: hours, minutes, seconds and frames counted in a frame rate.
/// Setters normalise: frames carry into seconds, seconds into minutes, minutes into hours;
/// negative fields are never carried. Not thread-safe: one position belongs to one user.
class IZRPos {
public:
    virtual ~IZRPos() = default;

    virtual int hours() const = 0;
    virtual int minutes() const = 0;
    virtual int seconds() const = 0;
    virtual int frames() const = 0;
    virtual double framerate() const = 0;
    virtual void setFrames(int frames) = 0;
    virtual void setHours(int hours) = 0;
    virtual void setMinutes(int minutes) = 0;
    virtual void setSeconds(int seconds) = 0;
    /// 0:00:00 plus `frames` at the engine-wide default frame rate.
    virtual void setTotalFrames(int frames) = 0;
    virtual void setSF(int seconds, int frames) = 0;
    virtual void setMSF(int minutes, int seconds, int frames) = 0;
    virtual void set(int hours, int minutes, int seconds, int frames, double rate) = 0;
    /// Replaces the rate without converting the fields.
    virtual void setFramerate(double rate) = 0;
    virtual double toFrames() const = 0;
    virtual double toMilliseconds() const = 0;
    virtual void setMilliseconds(unsigned ms) = 0;
    /// Converts to another rate keeping the time (rounded to the nearest frame).
    virtual void changeFramerate(double rate) = 0;
    /// "HH:MM:SS.FF"; the text lives in the position until its next call.
    virtual const char* toText() = 0;
    /// Reads the fixed columns of "HH:MM:SS.FF" at the default frame rate; no normalisation.
    virtual void fromFixedText(const char* text) = 0;
    virtual void add(const IZRPos* other) = 0;
    /// Field-wise difference with borrow; a result below zero gives 00:00:00.00.
    virtual void subtract(const IZRPos* other) = 0;
    virtual IZRPos& addFrames(int n) = 0;
    virtual IZRPos& operator+=(const IZRPos* other) = 0;
    virtual IZRPos& operator-=(const IZRPos* other) = 0;
    virtual IZRPos& increment() = 0;
    /// One frame back; never below 00:00:00.00.
    virtual IZRPos& decrement() = 0;
    /// Reads "h:m:s.f" (decimal fields) at the default frame rate; fields not read keep their
    /// value.
    virtual IZRPos& fromText(const char* text) = 0;
    virtual IZRPos& assignFrames(int frames) = 0;
    virtual IZRPos& assign(const IZRPos* other) = 0;
    virtual bool operator<(const IZRPos* other) const = 0;
    virtual bool operator<=(const IZRPos* other) const = 0;
    virtual bool operator>(const IZRPos* other) const = 0;
    virtual bool operator>=(const IZRPos* other) const = 0;
    virtual bool operator==(const IZRPos* other) const = 0;
    virtual bool operator!=(const IZRPos* other) const = 0;
};

/// The frame a position names: the whole frame nearest its time, a half rounded up, never below
/// frame 0. At a rate such as 29.97 a frame has more than one spelling (frame 899 is 00:00:30.00,
/// and a text read without normalising may spell it 00:00:29.30, whose `toFrames` are 899.1 and
/// 899.13), so positions are counted, compared and shown by this number, never by `toFrames`
/// truncated or compared exactly.
inline int64_t zrFrameOf(const IZRPos* p) {
    const double frame = std::floor(p->toFrames() + 0.5);
    if (!(frame > 0)) return 0; // negative, or not a number
    return frame < 9.0e18 ? int64_t(frame) : INT64_MAX;
}

/// The frame at `fraction` along a range of frames 0 to `lastFrame`: the whole frame nearest
/// `fraction × lastFrame`, a half rounded up, so 0 names the first frame, 1 the last and step k of
/// `lastFrame` steps frame k. A fraction outside [0, 1] or not a number gives the nearer end.
/// Sliders, marks and ranges become positions through this and `zrSetFrame`, never through
/// milliseconds: at 29.97 a frame's time is not a whole millisecond, and a truncated time names
/// the frame before.
inline int64_t zrFrameAtFraction(double fraction, int64_t lastFrame) {
    if (lastFrame <= 0 || !(fraction > 0)) return 0;
    if (fraction >= 1) return lastFrame;
    const double frame = std::floor(fraction * double(lastFrame) + 0.5);
    return frame < double(lastFrame) ? int64_t(frame) : lastFrame;
}

/// The frame nearest `milliseconds` into a range counted at `rate`, a half rounded up: a length
/// that a file, a setting or a drag stores in milliseconds becomes frames by this, never through
/// whole milliseconds (at 29.97 a frame's time is not a whole millisecond). Anything within half
/// a frame of `zrMillisecondsOfFrames(n, rate)` gives `n` back, so such a time survives being cut
/// to whole milliseconds or to six significant digits. A time or rate that is not a positive
/// number gives frame 0.
inline int64_t zrFrameAtMilliseconds(double milliseconds, double rate) {
    const double frame = std::floor(milliseconds * rate / 1000.0 + 0.5);
    if (!(frame > 0) || !(rate > 0)) return 0; // negative, or not a number
    return frame < 9.0e18 ? int64_t(frame) : INT64_MAX;
}

/// The time `frames` frames last at `rate`, in milliseconds (0 without a rate): what a length in
/// frames is stored as where milliseconds are stored, read back by `zrFrameAtMilliseconds`.
inline double zrMillisecondsOfFrames(int64_t frames, double rate) {
    return rate > 0 ? double(frames) * 1000.0 / rate : 0.0;
}

/// Sets `p` to frame `frame` counted at `rate` (negative frames give frame 0; the count is held
/// in an int, so frames past INT32_MAX give that frame), so that `zrFrameOf(p)` is `frame`.
inline void zrSetFrame(IZRPos* p, int64_t frame, double rate) {
    p->set(0, 0, 0, 0, rate);
    p->setFrames(frame <= 0 ? 0 : frame >= INT32_MAX ? INT32_MAX : int(frame));
}

/// Sets `p` to the frame at `fraction` along `length` (frames 0 to its last, `zrFrameAtFraction`),
/// counted at `length`'s rate: a slider or mark over a clip or the project as a position.
inline void zrSetFrameAtFraction(IZRPos* p, double fraction, const IZRPos* length) {
    zrSetFrame(p, zrFrameAtFraction(fraction, zrFrameOf(length) - 1), length->framerate());
}
