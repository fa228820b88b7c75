#pragma once

#include "editor/ZRAppState.h"
#include "editor/ZRScopedPos.h"
#include "output/ZRLiveOutputSender.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IZRDevice;
class IZRPos;
class IZRTimeline;
class ZRDVDeviceAsker;
class ZRLiveOutputThread;
class ZRSBPSlider;

/// The DV live output of the produce page: the timeline sent as DV to a camcorder or deck,
/// frame by frame as the user moves (`sendFrameAt`, sound muted) or in real time over the
/// marked range (`playRange`), with the device's transport passed through.
///
/// Closed -> open (`open`) -> closed (`close`, the destructor). `open` starts the engine's DV
/// output and opens the device ("Live Output"); a failed device open stops the DV output again
/// and leaves no device. While `playRange` runs the state object's export-running flag is set
/// (so `sendFrameAt` does nothing) and the GUI processes its events: the owner must not destroy
/// the object then, but request a stop (`isPlaying`, the state object's stop request, or
/// `stopPlay`) and destroy it after `playRange` returned.
///
/// The window never waits on the device: the frames of a play go to it from a sender thread of
/// their own (`ZRLiveOutputSender`), paced by the device's queue of three, with a recorded
/// play's start and end; the window only shows where the play stands (the slider, the frame
/// the device took, the status line) from what the sender reports, on a timer. A modal
/// question, a held menu or a slow paint on the window's thread never reaches the device.
/// `command` and `askState` go through a device asker's thread (the one given, else one of the
/// object's own) and answer later; the sender asks through the same asker, in order with them.
/// `sendCommand` and `queryState` are the same requests answered at once, for callers without
/// a window.
/// Thread-safety: GUI thread only; `playRange` runs the producer and sender threads beside it,
/// and the device is the sender's alone while it runs.
class ZRLiveOutput {
public:
    static constexpr const char* kDeviceUser = "Live Output";
    static constexpr const char* kAvcKey = "AVC";
    static constexpr const char* kDrainKey = "DRAIN";
    static constexpr const char* kRepeatsKey = "REPEATS";
    static constexpr const char* kPresentKey = "PRESENT";
    /// The transport codes of a device that records, pauses its recording and stops.
    static constexpr long kRecordingState = 4302;
    static constexpr long kRecordPauseCode = 4904;
    static constexpr long kStopCode = 4297;

    /// What the last `playRange` sent and what the device's tape holds of it.
    struct PlayEnd {
        /// Frames the device took, and the timeline positions of the first and the last
        /// ("hh:mm:ss.ff").
        int frames = 0;
        QString first, last;
        /// The range's out point ("hh:mm:ss.ff"): where a play not cut short ends.
        QString outPoint;
        /// The device recorded until the end (and was then told to pause and stop).
        bool recorded = false;
        /// A record was asked, and whether the device took the command.
        bool recordAsked = false;
        bool recordTaken = false;
        /// The device was recording before the play's record and was stopped first.
        bool endedRecord = false;
        /// The transport was steered (a command passed) while the play ran.
        bool steered = false;
        /// Frames the bus gave the device again between the first frame and the last, its
        /// queue being empty when the next was due (the sender late); a recording device
        /// records each of them.
        int repeated = 0;
        /// The tape's time code (packed BCD) where the record began and where the tape stood
        /// after the play; none when the device did not say or no record was asked.
        std::optional<uint32_t> tapeStart, tapeEnd;
        /// Of a record that ended before the play (the tape ran out, or it was stopped): the
        /// frames of the timeline the tape holds from `first` on, the position of the last of
        /// them, and the repeats among them; 0 when unknown or nothing was recorded.
        int framesOnTape = 0;
        QString lastOnTape;
        int repeatedOnTape = 0;
        /// The producer had not made a frame when it was due (the making was late): the
        /// repeats, if any, came from there.
        bool makingLate = false;
        /// The device ended the record on its own while the play ran (its tape ran out): the
        /// play ended there.
        bool endedByDevice = false;
        /// The device took no more frames (it left the bus): the play ended at once, after
        /// `last`. Of a record, `tapeEnd` is then where the tape stood by the frames it took.
        bool deviceLost = false;
        /// The device, still on the bus, took no more frames (the transmission to it would not
        /// start, or ended): the play ended at once, after `last` (none when `frames` is 0). A
        /// record was paused and stopped, and `tapeEnd` is where its tape stood then.
        bool writeFailed = false;
    };

    /// `timeline` is not owned and outlives the object; so does `asker` (null: the object makes
    /// one of its own).
    explicit ZRLiveOutput(IZRTimeline* timeline, ZRDVDeviceAsker* asker = nullptr);
    ~ZRLiveOutput();
    ZRLiveOutput(const ZRLiveOutput&) = delete;
    ZRLiveOutput& operator=(const ZRLiveOutput&) = delete;

    /// Starts the engine's DV output and opens the device `deviceName` for frames of
    /// `frameSize` bytes; true when open.
    bool open(const QString& deviceName, int frameSize);
    /// Closes the device, stops the DV output and forgets the position; nothing when closed.
    void close();
    /// Sends the frame at `position`, its sound muted, unless closed or an export or play runs.
    /// A frame the engine cannot make (null, or not 120000 or 144000 bytes) sends nothing.
    void sendFrameAt(IZRPos* position);
    /// Passes a transport code to the device ("AVC") and waits for its answer; nothing when
    /// closed.
    void sendCommand(long code);
    /// The device's transport state as a transport code, waiting for its answer; 0 when closed
    /// or unreadable.
    void queryState(long* out);
    /// Passes a transport code to the device on the asker's thread; `done`, when set, hears on
    /// this thread whether the device took it. Nothing when closed. During a play it counts as
    /// steering the transport.
    void command(long code, std::function<void(bool)> done = {});
    /// `answer` hears on this thread the device's transport state as a transport code (0 when
    /// unreadable), asked on the asker's thread; 0 at once when closed.
    void askState(std::function<void(long)> answer);
    /// Plays the slider's marked range, the out point included (the frames a render of the
    /// same marks writes), to the device in real time (the device's writes pace it), from the
    /// live position when it lies inside the range and before the out point, else from the in
    /// point; with `loop` until a stop is requested. The range is decided once, in whole frames:
    /// the marks name the frames nearest their fractions of the last frame, the live position
    /// the frame it names. With `record` the frames are first made as
    /// far ahead as the producer goes, a record the device still runs is stopped, and the device
    /// is told to record just before the first frame goes out, the still it showed taken off the
    /// bus first, so that its tape starts with the range. Ends on the last frame sent, repeated
    /// once with its sound muted; a device that records is told instead, once it took the last
    /// frame, to pause its recording and stop (the tape then holds each frame of the range once,
    /// and nothing the bus would repeat after it). A record the device ends on its own (its tape
    /// ran out) ends the play, and so does a device that takes no more frames (it left the bus,
    /// or the write to it failed); a record it was told to start is then paused and stopped too.
    /// However the play ends, the live position is the last frame the device took (the last on
    /// the tape of a record): played to its end, the out point. A range of one frame plays that
    /// frame; one whose in point lies past its out point plays nothing. Returns when the play
    /// ended; the window's events run meanwhile.
    void playRange(ZRSBPSlider* slider, bool loop, bool record = false);
    /// Ends a running play now, as its stop does (a record paused and stopped once the device
    /// took the last frame), and returns once the play ended in full: the device was told,
    /// nothing of the play reads the timeline any more, `lastPlay` and the live position say
    /// where it ended, the export-running flag is clear and the play-ended callback ran. The
    /// window's events run meanwhile. `playRange`, below on the stack, then returns when its
    /// turn comes, with nothing more to do; until then `isPlaying` stays true (the object is in
    /// use) while `isRecording` is false. Nothing when no play runs.
    void stopPlay();
    /// A play runs whose device was asked to record.
    bool isRecording() const { return m_playing && m_recordAsked; }
    /// What the last `playRange` sent; empty before one.
    const PlayEnd& lastPlay() const { return m_lastPlay; }

    /// Called on the GUI thread with the timeline position of the frame the device took, by
    /// `sendFrameAt` for each frame and by `playRange` as the play moves on, at each turn of its
    /// timer (the position is valid during the call only).
    using FrameSent = std::function<void(IZRPos* position)>;
    void setFrameSent(FrameSent sent) { m_frameSent = std::move(sent); }
    /// Called on the GUI thread once a play ended in full (`lastPlay` tells how), whether
    /// `playRange` or `stopPlay` ended it, before either returns.
    void setPlayEnded(std::function<void()> ended) { m_playEnded = std::move(ended); }

    bool isOpen() const { return m_open; }
    /// True from the start of `playRange` until it returned, its play ended or not.
    bool isPlaying() const { return m_playing; }
    IZRDevice* device() const { return m_device.get(); }
    /// The live position (null when closed): where `sendFrameAt` and play left the device.
    IZRPos* position() const { return m_position; }
    /// The last frame sent by `sendFrameAt` or at the end of play, and its size (0: none).
    const uint8_t* frame() const { return m_frame.data(); }
    int frameSize() const { return m_frameSize; }
    /// The producer while `playRange` runs (for measurements), else null.
    const ZRLiveOutputThread* producer() const;

private:
    struct Run;
    bool writeFrame(const uint8_t* data, int size);
    /// Shows where the running play stands, at each turn of a timer, until it ended.
    void showPlay();
    /// Ends the running play: its report, the live position, the flags, the play-ended call.
    void finishPlay();
    /// Takes back the status line's word that the frames are made ahead, when it still stands.
    void clearToldAhead();
    /// Moves the slider and the frame-sent callback to timeline frame `frame`.
    void showFrame(int64_t frame, ZRSBPSlider* slider, double lastFrames);
    /// Timeline frame `frame` as a position at the play's rate.
    ZRScopedPos positionOf(int64_t frame) const;
    /// The timeline position of `frame` as the status line writes it ("hh:mm:ss.ff").
    QString frameText(int64_t frame) const;
    /// Fills the tape's part of `m_lastPlay` for a record that ended before the play: from the
    /// tape's time codes, the frames `sent` (with the repeats before each) that fit on it.
    /// Returns the timeline frame of the last of them; -1 when not known.
    int64_t placeOnTape(const std::vector<ZRLiveOutputSender::SentFrame>& sent, bool ranOut);

    IZRTimeline* m_timeline;
    std::unique_ptr<ZRDVDeviceAsker> m_ownAsker;
    ZRDVDeviceAsker* m_asker;
    QString m_deviceName;
    std::unique_ptr<IZRDevice> m_device;
    bool m_open = false;
    bool m_playing = false;
    IZRPos* m_position = nullptr;
    std::array<uint8_t, 144000> m_frame{};
    int m_frameSize = 0;
    /// The running play, and a number each play takes anew.
    std::unique_ptr<Run> m_run;
    uint64_t m_runNumber = 0;
    ZRAppState::Hub* m_toldAhead = nullptr;
    bool m_recordAsked = false;
    /// The user steered the transport during the play; the sender reads it.
    std::atomic<bool> m_steered{false};
    FrameSent m_frameSent;
    std::function<void()> m_playEnded;
    PlayEnd m_lastPlay;
};
