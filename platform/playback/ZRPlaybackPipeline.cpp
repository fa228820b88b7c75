/*
 * Plays one source through three threads that share `m_mutex` and the condition variable `m_wake`.
 * `videoLoop` renders pictures ahead into `m_frames`. `presentLoop` hands each due picture to the
 * surface by the playback clock and drops late ones. `audioLoop` feeds the sound output and starts
 * the clock once the first picture is ready. Control calls change the state under the mutex, and
 * every seek, pause or stop bumps `m_generation`, so a render begun for an older request is thrown
 * away. `setSource` must come first; the threads start on the first `run` or `pause` and are
 * joined in `stop`.
 */
#include "platform/playback/ZRPlaybackPipeline.h"

#include "platform/playback/ZRHeardClock.h"
#include "platform/playback/ZRNullOutput.h"
#include "platform/playback/ZRVideoSurface.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

/// How far the audio thread may write ahead of real time: more than any device's buffer (ALSA's
/// is about 100 ms), so only an output that takes sound faster than it plays is held back.
constexpr ZRMediaTime kAudioLead = 2500000;

/// Sample frames covering `time` (rounded up, so that the heard position reaches it).
int64_t framesFor(ZRMediaTime time, int rate) {
    if (time <= 0) return 0;
    // Rounded up in 128 bits: one frame at 25 per second, 400000 units, at 48000 Hz is exactly
    // 1920 sample frames, while 1 unit still needs 1.
    return int64_t(((__int128)time * rate + kZRMediaTimePerSecond - 1) / kZRMediaTimePerSecond);
}

} // namespace

ZRPlaybackPipeline::ZRPlaybackPipeline(std::unique_ptr<ZRSoundOutput> output,
                                       ZRPlaybackClock* clock)
    : m_output(std::move(output)), m_clock(clock) {
    // Without a clock from the caller, the pipeline owns a clock of heard sound built on the
    // output; `m_clock` is never null after this.
    if (!m_clock) {
        m_outputClock = std::make_unique<ZRHeardClock>(m_output);
        m_clock = m_outputClock.get();
    }
    m_surface = new ZRVideoSurface(nullptr);
    // The surface can be destroyed on its own, so the pointer is cleared under `m_surfaceMutex`,
    // the lock every use of it takes.
    m_surface->onDestroy = [this] {
        std::lock_guard lock(m_surfaceMutex);
        m_surface = nullptr;
    };
    m_surface->onUserClose = [this] {
        std::lock_guard lock(m_mutex);
        postEventLocked(kEventUserAbort);
    };
}

ZRPlaybackPipeline::~ZRPlaybackPipeline() {
    // The threads are joined before any member goes away.
    stop();
    setNotifyTarget(nullptr, 0);
    ZRVideoSurface* surface = nullptr;
    {
        std::lock_guard lock(m_surfaceMutex);
        surface = m_surface;
        m_surface = nullptr;
    }
    if (surface) {
        // The callbacks are cleared first, so deleting the surface does not call back into this
        // half-destroyed pipeline.
        surface->onDestroy = nullptr;
        surface->onUserClose = nullptr;
        delete surface;
    }
}

bool ZRPlaybackPipeline::setSource(IZRPreviewSourceCallback* source, QString* warning) {
    stop();
    {
        std::lock_guard lock(m_mutex);
        m_source = nullptr;
        m_stats = {};
        m_events.clear();
    }
    // On any failure below, `m_source` stays null and `run` and `pause` return false.
    if (!source) return false;
    ZRVideoFormatRecord video{};
    // Requires a positive width, a nonzero height of either sign, at most 16384 each way, and 32
    // bits per pixel.
    if (source->getVideoFormat(0, &video) != kZROk || video.width <= 0 || video.height == 0 ||
        video.width > 16384 || std::abs(video.height) > 16384 || video.bitCount != 32)
        return false;
    if (source->setVideoFormat(&video) != kZROk) return false;
    ZRMediaTime frame = video.averageTimePerFrame;
    // The frame duration comes from the format, else from the source, else falls back to 400000
    // (25 per second).
    if (frame <= 0 && (source->getFrameDuration(&frame) != kZROk || frame <= 0)) frame = 400000;

    ZRAudioFormat audio;
    bool hasAudio = false;
    ZRAudioFormatRecord record{};
    // Sound is used only when the source offers a valid format and accepts it back. Otherwise
    // `audioLoop` writes silence in the default format.
    if (source->getAudioFormat(0, &record) == kZROk) {
        const ZRAudioFormat asked{record.sampleRate, record.bitsPerSample, record.channels};
        if (asked.valid() && source->setAudioFormat(&record) == kZROk) {
            audio = asked;
            hasAudio = true;
        }
    }
    QString error;
    if (!m_output->open(audio, &error)) {
        // Without a sound device the video still plays, clocked by a paced null output.
        m_output = std::make_unique<ZRNullOutput>();
        (void)m_output->open(audio, nullptr);
        if (warning) *warning = error;
    }
    ZRMediaTime duration = 0;
    if (source->getDuration(&duration) != kZROk || duration < 0) duration = 0;

    // Everything is published under one lock. The stop starts at the full duration and the
    // position at 0.
    std::lock_guard lock(m_mutex);
    m_source = source;
    m_video = video;
    m_frameDuration = frame;
    if (m_outputClock) m_outputClock->setSlack(frame);
    m_audio = audio;
    m_sourceHasAudio = hasAudio;
    m_duration = duration;
    m_stop = duration;
    m_position = 0;
    m_completePosted = false;
    return true;
}

bool ZRPlaybackPipeline::run() {
    bool start = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_source) return false;
        if (m_state == Running) return true;
        // The threads exist only if they were started before; a joinable video thread stands for
        // all three.
        start = !m_videoThread.joinable();
        m_state = Running;
        // Restarts from the saved position, so resuming after a pause continues where it paused.
        seekLocked(m_position);
    }
    if (start) startThreads();
    m_wake.notify_all();
    if (ZRVideoSurface* s = surface()) s->show();
    return true;
}

bool ZRPlaybackPipeline::pause() {
    bool start = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_source) return false;
        // Freezes the position at the clock, capped at the stop. The generation bump makes any
        // picture still being rendered be discarded.
        if (m_state == Running) m_position = std::min(mediaNowLocked(), m_stop);
        start = !m_videoThread.joinable();
        m_state = Paused;
        m_clockReady = false;
        ++m_generation;
        m_frames.clear();
    }
    if (start) startThreads();
    m_wake.notify_all();
    if (ZRVideoSurface* s = surface()) s->show();
    return true;
}

void ZRPlaybackPipeline::stop() {
    {
        std::lock_guard lock(m_mutex);
        // The state and position are settled before the join. The join runs outside the lock
        // because the threads need the mutex to see `m_quit`.
        if (m_state == Running) m_position = std::min(mediaNowLocked(), m_stop);
        m_state = Stopped;
        m_clockReady = false;
        ++m_generation;
    }
    joinThreads();
    std::lock_guard lock(m_mutex);
    m_frames.clear();
    m_stats.queued = 0;
    // The end told and the events not yet taken were the stopped play's: the next play tells
    // its own end, even one that starts at or past its stop and so ends at once.
    m_completePosted = false;
    m_events.clear();
    m_output->restart();
}

ZRPlaybackPipeline::State ZRPlaybackPipeline::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

void ZRPlaybackPipeline::setPositions(const ZRMediaTime* current, const ZRMediaTime* stop) {
    {
        std::lock_guard lock(m_mutex);
        if (stop) {
            m_stop = std::max<ZRMediaTime>(*stop, 0);
            if (mediaNowLocked() < m_stop) m_completePosted = false;
        }
        if (current) {
            const ZRMediaTime t = std::max<ZRMediaTime>(*current, 0);
            if (m_state == Running)
                seekLocked(t);
            else
                m_position = t;
        }
    }
    m_wake.notify_all();
}

ZRMediaTime ZRPlaybackPipeline::currentPosition() const {
    std::lock_guard lock(m_mutex);
    // Capped at the stop, but never below the segment start: a play started at 50 with its stop at
    // 30 reports 50, not 30.
    return std::min(mediaNowLocked(), std::max(m_stop, m_segmentStart));
}

ZRMediaTime ZRPlaybackPipeline::stopPosition() const {
    std::lock_guard lock(m_mutex);
    return m_stop;
}

ZRMediaTime ZRPlaybackPipeline::duration() const {
    std::lock_guard lock(m_mutex);
    return m_duration;
}

void ZRPlaybackPipeline::setNotifyTarget(QObject* target, int message) {
    std::lock_guard lock(m_mutex);
    m_notifyTarget = target;
    m_notifyMessage = message;
    // A single event object is held. `postEventLocked` gives it away, so at most one notification
    // is pending; `getEvent` makes a new one so the next post notifies again.
    m_notifyEvent = target ? std::make_unique<QEvent>(QEvent::Type(message)) : nullptr;
}

bool ZRPlaybackPipeline::getEvent(int* code) {
    std::lock_guard lock(m_mutex);
    if (m_notifyTarget && !m_notifyEvent)
        m_notifyEvent = std::make_unique<QEvent>(QEvent::Type(m_notifyMessage));
    if (m_events.empty()) return false;
    if (code) *code = m_events.front();
    m_events.pop_front();
    return true;
}

ZRVideoSurface* ZRPlaybackPipeline::surface() const {
    std::lock_guard lock(m_surfaceMutex);
    return m_surface;
}

ZRPlaybackStats ZRPlaybackPipeline::stats() const {
    ZRPlaybackStats s;
    {
        std::lock_guard lock(m_mutex);
        s = m_stats;
    }
    // The underrun count is read from the output outside the mutex.
    s.underruns = m_output->underruns();
    return s;
}

void ZRPlaybackPipeline::startThreads() {
    {
        std::lock_guard lock(m_mutex);
        // `m_quit` is cleared before the threads exist, or they would exit at once after an
        // earlier stop.
        m_quit = false;
    }
    m_videoThread = std::thread([this] { videoLoop(); });
    m_presentThread = std::thread([this] { presentLoop(); });
    m_audioThread = std::thread([this] { audioLoop(); });
}

void ZRPlaybackPipeline::joinThreads() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread* t : {&m_videoThread, &m_presentThread, &m_audioThread})
        if (t->joinable()) t->join();
}

ZRMediaTime ZRPlaybackPipeline::mediaNowLocked() const {
    // Three cases: not running, the frozen position; running before the clock starts, the segment
    // start; otherwise the segment start plus the clock time since its base, never less.
    if (m_state != Running) return m_position;
    if (!m_clockReady) return m_segmentStart;
    return m_segmentStart + std::max<ZRMediaTime>(m_clock->now() - m_clockBase, 0);
}

void ZRPlaybackPipeline::postEventLocked(int code) {
    m_events.push_back(code);
    // Without a target, or while the event is still out, the code is only queued for `getEvent`.
    if (m_notifyTarget && m_notifyEvent)
        QCoreApplication::postEvent(m_notifyTarget, m_notifyEvent.release());
}

void ZRPlaybackPipeline::seekLocked(ZRMediaTime time) {
    // Starts a new segment. `m_videoSeek` makes the video thread ask the source by time, and
    // completion is re-armed only when the new time lies before the stop.
    ++m_generation;
    m_segmentStart = time;
    m_position = time;
    m_prerolled = false;
    m_clockReady = false;
    m_frames.clear();
    m_videoSeek = time;
    m_nextVideoTime = time;
    m_stats.videoDone = false;
    m_stats.queued = 0;
    m_stats.presentedUntil = -1;
    if (time < m_stop) m_completePosted = false;
}

void ZRPlaybackPipeline::videoLoop() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_state != Running) {
            m_wake.wait(lock);
            continue;
        }
        const bool seek = m_videoSeek.has_value();
        const ZRMediaTime target = seek ? *m_videoSeek : m_nextVideoTime;
        // Without a seek, the thread waits once the pictures run out or `kFramesAhead` of them are
        // queued.
        if (!seek && (m_stats.videoDone || int(m_frames.size()) >= kFramesAhead)) {
            m_wake.wait(lock);
            continue;
        }
        // Nothing is left to show. Setting both flags lets the audio thread start the clock even
        // when there was no picture.
        if (target >= m_stop) {
            m_videoSeek.reset();
            m_stats.videoDone = true;
            m_prerolled = true;
            m_wake.notify_all();
            continue;
        }
        m_videoSeek.reset();
        const uint64_t generation = m_generation;
        const QSize size(m_video.width, std::abs(m_video.height));
        // The source renders without the lock, so control calls and the other threads are not held
        // up. The captured generation tells whether the result is still wanted.
        lock.unlock();
        auto image = std::make_shared<ZRVideoFrame>(size.width(), size.height());
        unsigned char* pixels = image->pixels.data();
        ZRMediaTime time = target;
        const ZRResult result = seek ? m_source->renderVideoAt(target, 0, pixels, image->stride)
                                     : m_source->renderNextVideo(0, pixels, image->stride, &time);
        lock.lock();
        // A seek, pause or stop came in meanwhile: the picture is discarded.
        if (generation != m_generation) continue;
        m_prerolled = true;
        if (result != kZROk) {
            // A picture the source could not give: skip it and pick up at the next one.
            ++m_stats.dropped;
            m_nextVideoTime = target + m_frameDuration;
            // The next picture is asked for by time, unless another seek is already waiting.
            if (!m_videoSeek) m_videoSeek = m_nextVideoTime;
        } else {
            m_frames.push_back({time, std::move(image)});
            ++m_stats.rendered;
            // The next time follows the time the source reported, not the target.
            m_nextVideoTime = time + m_frameDuration;
            m_stats.queued = int(m_frames.size());
        }
        m_wake.notify_all();
    }
}

void ZRPlaybackPipeline::presentLoop() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_state != Running) {
            m_wake.wait(lock);
            continue;
        }
        if (!m_clockReady) {
            // The clock has not started: the thread polls every 2 ms until `audioLoop` sets its
            // base.
            m_wake.wait_for(lock, 2ms);
            continue;
        }
        const ZRMediaTime now = mediaNowLocked();
        std::optional<Frame> due;
        // Takes every due picture and keeps only the latest, counting the ones it skips. A picture
        // more than one frame late is dropped too: with 400000 per frame at time 1000000, a
        // picture at 500000 is dropped while one at 800000 is shown.
        while (!m_frames.empty() && m_frames.front().time <= now) {
            if (due) ++m_stats.dropped;
            due = std::move(m_frames.front());
            m_frames.pop_front();
            if (now - due->time > m_frameDuration) {
                ++m_stats.dropped;
                due.reset();
            }
        }
        if (due) {
            ++m_stats.shown;
            m_stats.largestOffset = std::max(m_stats.largestOffset, now - due->time);
            // The picture is presented under the surface lock, taken inside `m_mutex`, so the
            // surface cannot be deleted meanwhile.
            std::lock_guard surfaceLock(m_surfaceMutex);
            if (m_surface) m_surface->presentFrame(std::move(due->image), due->time);
        }
        // Far behind: let the video thread catch up with the clock instead of rendering
        // frames that would all be dropped.
        if (m_frames.empty() && !m_stats.videoDone && !m_videoSeek && m_frameDuration > 0 &&
            now - m_nextVideoTime > kFramesAhead * m_frameDuration) {
            // Jumps past the clock to a frame boundary two frames ahead. With segment start 0,
            // 400000 per frame and time 5100000, that gives 14 frames, target 5600000, and every
            // frame skipped up to it counts as dropped.
            const ZRMediaTime ahead = (now - m_segmentStart) / m_frameDuration + 2;
            const ZRMediaTime target = m_segmentStart + ahead * m_frameDuration;
            m_stats.dropped += (target - m_nextVideoTime) / m_frameDuration;
            m_videoSeek = target;
            m_nextVideoTime = target;
        }
        // The end is posted once per play, when the pictures are done and shown and the clock has
        // reached the stop.
        if (m_stats.videoDone && m_frames.empty() && now >= m_stop && !m_completePosted) {
            m_completePosted = true;
            postEventLocked(kEventComplete);
        }
        m_stats.presentedUntil = now;
        m_stats.presentedRendered = m_stats.rendered;
        m_stats.queued = int(m_frames.size());
        m_wake.notify_all();
        // Waits 2 ms by default, or until the next picture is due within 1 to 5 ms. Media units
        // are 100 ns, so dividing by 10 gives microseconds.
        ZRMediaTime wait = 20000;
        if (!m_frames.empty() && m_frames.front().time > now)
            wait = std::clamp<ZRMediaTime>(m_frames.front().time - now, 10000, 50000);
        m_wake.wait_for(lock, std::chrono::microseconds(wait / 10));
    }
}

void ZRPlaybackPipeline::audioLoop() {
    std::unique_lock lock(m_mutex);
    // The format is copied once. `setSource` stops the threads before changing it, so it holds for
    // the thread's life.
    const ZRAudioFormat format = m_audio;
    const int frameBytes = format.bytesPerFrame();
    // Chunks of a fiftieth of a second: 960 sample frames at 48000 Hz.
    const int64_t chunkFrames = std::max(format.sampleRate / 50, 1);
    std::vector<unsigned char> buffer(size_t(chunkFrames * frameBytes));
    size_t offset = 0, pending = 0;
    uint64_t generation = 0;
    ZRMediaTime segmentStart = 0;
    int64_t written = 0;
    while (!m_quit) {
        if (m_state != Running) {
            // Restarts the output once per pause or stop; a generation of 0 marks it as done.
            if (generation != 0) {
                generation = 0;
                m_output->restart();
            }
            m_wake.wait(lock);
            continue;
        }
        // A new segment drops any unwritten sound and seeks the source's sound outside the lock.
        if (generation != m_generation) {
            generation = m_generation;
            segmentStart = m_segmentStart;
            pending = 0;
            written = 0;
            lock.unlock();
            if (m_sourceHasAudio) m_source->seekAudio(segmentStart);
            lock.lock();
            // The clock starts with the first picture, so that nothing is late from the start.
            m_wake.wait(lock, [&] {
                return m_quit || m_prerolled || m_generation != generation || m_state != Running;
            });
            if (m_quit || m_generation != generation || m_state != Running) continue;
            // The output is restarted and the clock base taken together, so heard time counts from
            // this segment's start.
            m_output->restart();
            if (m_outputClock) m_outputClock->restart();
            m_clockBase = m_clock->now();
            m_clockReady = true;
            m_wake.notify_all();
            continue;
        }
        // The sample frames that reach the stop from the segment start. Once all are written the
        // thread idles, polling because the stop can move.
        const int64_t target = framesFor(m_stop - segmentStart, format.sampleRate);
        if (written >= target && pending == 0) {
            m_wake.wait_for(lock, 10ms);
            continue;
        }
        // The heard clock holds the picture to real time; the sound is held to it too, so that
        // an output that swallows it faster does not take the whole timeline at once.
        if (m_outputClock && pending == 0 &&
            written >= framesFor(m_outputClock->elapsed() + kAudioLead, format.sampleRate)) {
            m_wake.wait_for(lock, 10ms);
            continue;
        }
        lock.unlock();
        if (pending == 0) {
            const int64_t frames = std::min(chunkFrames, target - written);
            const int32_t bytes = int32_t(frames * frameBytes);
            int32_t size = bytes;
            ZRMediaTime time = 0;
            if (!m_sourceHasAudio ||
                m_source->renderAudio(0, buffer.data(), &size, &time) != kZROk || size <= 0) {
                // Sound the source cannot give becomes silence: 0x80 for unsigned 8-bit samples, 0
                // otherwise.
                std::memset(buffer.data(), format.bitsPerSample == 8 ? 0x80 : 0, size_t(bytes));
                size = bytes;
            }
            size = std::min(size, bytes);
            // Only whole sample frames are kept, and never more than were asked for.
            pending = size_t(size - size % frameBytes);
            offset = 0;
        }
        const int64_t n =
            pending ? m_output->write(buffer.data() + offset, int64_t(pending) / frameBytes) : 0;
        if (n > 0) {
            offset += size_t(n * frameBytes);
            pending -= size_t(n * frameBytes);
            written += n;
        } else if (n == 0) {
            // Nothing was taken: the thread waits for room. A negative result sleeps 5 ms before
            // it tries again.
            m_output->waitForRoom(5);
        } else {
            std::this_thread::sleep_for(5ms);
        }
        lock.lock();
    }
}
