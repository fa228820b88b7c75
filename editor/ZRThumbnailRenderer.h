#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IZRObject;
class IZRPos;
class IZRTimeline;
struct ZRClipTicket;

/// Renders clips' thumbnails (the first frame large and small, the last frame small) on a thread
/// of its own, so that an edit never waits for a clip's frame to be decoded: a trim step into a
/// long group of pictures can take a seek of seconds.
///
/// The GUI thread asks (`request`) with the frames and sizes as values; the thread renders each
/// asked clip into images of its own and hands them back with `ready`, queued to the GUI thread,
/// where `takeFinished` gives them out. Asking again for a clip before its thumbnails were
/// rendered replaces the request (only the latest frames are rendered); a result of an older
/// request than the latest one for its clip is not given out. A render holds the clip's ticket
/// (`ZRClipTicket`, in its record): a clip destroyed by anyone, told or not, is not rendered
/// after its record ended, its end waits for its render in progress, and its results are not
/// given out.
///
/// Locks: the pass lock (`lock`/`unlock`) is held by the thread for a whole render and comes
/// before any engine lock; holding it holds the renders off, and with them the thread's engine
/// positions, which a new frame rate rewrites: whoever changes it holds the pass lock meanwhile
/// (after the frame views' paint locks where it holds those too). The state lock guards the
/// queue and the finished results; inside it only the ticket of a clip's latest result is taken,
/// which no render holds (the pass lock's order: pass, then a clip's ticket, then engine locks).
/// Thread-safety: every operation but the pass lock's on the GUI thread.
class ZRThumbnailRenderer : public QObject {
    Q_OBJECT
public:
    /// Which thumbnails a request renders.
    enum Part { FirstFrame = 1, LastFrame = 2, BothFrames = 3 };

    /// The thumbnails of one clip, as rendered.
    struct Finished {
        IZRObject* clip = nullptr;
        int parts = 0;
        QImage largeFirst, smallFirst, smallLast;
    };

    /// Starts the thread; `timeline` renders the frames and outlives the renderer.
    explicit ZRThumbnailRenderer(IZRTimeline* timeline);
    /// Drops what is asked and waits for the render in progress.
    ~ZRThumbnailRenderer() override;

    /// Asks for `parts` of `clip`'s thumbnails: its frame at mark-in (both first-frame images)
    /// and at mark-out less one frame, at the sizes given. Nothing for an object without a clip
    /// record.
    void request(IZRObject* clip, int parts, const QSize& large, const QSize& small);
    /// Drops what is asked and rendered for `clip` (every clip for null) and returns once the
    /// thread no longer renders it: before a clip is destroyed.
    void forget(IZRObject* clip);
    /// The results rendered since the last call, oldest first, each the latest asked for its
    /// clip, of clips that are still there.
    std::vector<Finished> takeFinished();
    /// True while a request waits or renders or a result waits to be taken.
    bool busy() const;

    /// The pass lock.
    void lock() { m_pass.lock(); }
    void unlock() { m_pass.unlock(); }

Q_SIGNALS:
    /// Emitted by the thread when results wait to be taken; connected queued to the GUI thread.
    void ready();

private:
    /// A frame as values: the thread makes its own position of them.
    struct Frame {
        int hours = 0, minutes = 0, seconds = 0, frames = 0;
        double rate = 0.0;
    };
    struct Job {
        IZRObject* clip = nullptr;
        int parts = 0;
        Frame first, last;
        QSize large, small;
        uint64_t number = 0;
        std::shared_ptr<ZRClipTicket> ticket;
    };
    struct Done {
        uint64_t number = 0;
        std::shared_ptr<ZRClipTicket> ticket;
        Finished finished;
    };

    void run();
    Finished render(const Job& job);
    void renderInto(IZRObject* clip, const Frame& frame, QImage& image);
    static Frame frameOf(IZRPos* position);

    IZRTimeline* m_timeline;
    std::mutex m_pass;
    mutable std::mutex m_state;
    std::condition_variable m_wake;
    std::thread m_thread;

    // Guarded by m_state.
    std::deque<Job> m_jobs;
    std::vector<Done> m_finished;
    std::map<IZRObject*, uint64_t> m_latest; ///< each clip's latest request
    IZRObject* m_rendering = nullptr;
    int m_renderingParts = 0;
    uint64_t m_requests = 0;
    bool m_stop = false;
};
