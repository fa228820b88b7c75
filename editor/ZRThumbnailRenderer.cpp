#include "editor/ZRThumbnailRenderer.h"

#include "editor/ZRUserData.h"
#include "engine/api/IZRImage.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRObjectFactory.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"
#include "platform/scaler/SRScaler.h"

#include <algorithm>

ZRThumbnailRenderer::ZRThumbnailRenderer(IZRTimeline* timeline) : m_timeline(timeline) {
    m_thread = std::thread([this] { run(); });
}

ZRThumbnailRenderer::~ZRThumbnailRenderer() {
    {
        std::lock_guard state(m_state);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

ZRThumbnailRenderer::Frame ZRThumbnailRenderer::frameOf(IZRPos* position) {
    return {position->hours(), position->minutes(), position->seconds(), position->frames(),
            position->framerate()};
}

void ZRThumbnailRenderer::request(IZRObject* clip, int parts, const QSize& large,
                                  const QSize& small) {
    auto* record = dynamic_cast<ZRVideoUserData*>(ZRUserData::of(clip));
    if (!record || !(parts & BothFrames)) return;
    if (!record->ticket) record->ticket = std::make_shared<ZRClipTicket>();
    Job job;
    job.ticket = record->ticket;
    job.clip = clip;
    job.parts = parts & BothFrames;
    job.first = frameOf(clip->markIn());
    IZRObjectFactory* factory = m_timeline->factory();
    IZRPos* last = factory->createPos();
    last->assign(clip->markOut());
    last->decrement();
    job.last = frameOf(last);
    factory->destroyPos(last);
    job.large = large;
    job.small = small;
    {
        std::lock_guard state(m_state);
        job.number = ++m_requests;
        m_latest[clip] = job.number;
        // What the render in progress was to draw is drawn again: its result is no longer the
        // latest and is not given out.
        if (m_rendering == clip) job.parts |= m_renderingParts;
        // So is what a result not yet taken holds: it is no longer the latest either.
        for (const Done& done : m_finished)
            if (done.finished.clip == clip) job.parts |= done.finished.parts;
        const auto queued = std::find_if(m_jobs.begin(), m_jobs.end(),
                                         [clip](const Job& j) { return j.clip == clip; });
        if (queued != m_jobs.end()) {
            job.parts |= queued->parts;
            *queued = job;
        } else {
            m_jobs.push_back(job);
        }
    }
    m_wake.notify_all();
}

void ZRThumbnailRenderer::forget(IZRObject* clip) {
    bool wait = false;
    {
        std::lock_guard state(m_state);
        const auto mine = [clip](IZRObject* c) { return !clip || c == clip; };
        std::erase_if(m_jobs, [&](const Job& j) { return mine(j.clip); });
        std::erase_if(m_finished, [&](const Done& d) { return mine(d.finished.clip); });
        if (clip)
            m_latest.erase(clip);
        else
            m_latest.clear();
        wait = m_rendering && mine(m_rendering);
    }
    // The thread holds the pass lock from taking a job until it let go of the clip.
    if (wait) std::lock_guard pass(m_pass);
}

std::vector<ZRThumbnailRenderer::Finished> ZRThumbnailRenderer::takeFinished() {
    std::vector<Finished> out;
    std::lock_guard state(m_state);
    for (Done& done : m_finished) {
        const auto latest = m_latest.find(done.finished.clip);
        if (latest == m_latest.end() || latest->second != done.number) continue;
        // The ticket is taken only for the latest result of its clip: the thread renders a clip
        // again only for a newer request, so it holds no latest result's ticket and this never
        // waits for a render. Read on the thread that destroys clips: a clip ended since cannot
        // end meanwhile.
        std::lock_guard ticket(done.ticket->mutex);
        if (done.ticket->alive) out.push_back(std::move(done.finished));
    }
    m_finished.clear();
    return out;
}

bool ZRThumbnailRenderer::busy() const {
    std::lock_guard state(m_state);
    return !m_jobs.empty() || m_rendering || !m_finished.empty();
}

void ZRThumbnailRenderer::run() {
    for (;;) {
        {
            std::unique_lock state(m_state);
            m_wake.wait(state, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop) return;
        }
        Job job;
        Finished done;
        {
            std::lock_guard pass(m_pass);
            {
                std::lock_guard state(m_state);
                // Forgotten while the pass lock was being taken.
                if (m_stop || m_jobs.empty()) continue;
                job = m_jobs.front();
                m_jobs.pop_front();
                m_rendering = job.clip;
                m_renderingParts = job.parts;
            }
            // The clip's record ends only once this lets go.
            std::lock_guard ticket(job.ticket->mutex);
            if (job.ticket->alive) done = render(job);
        }
        bool given = false;
        {
            std::lock_guard state(m_state);
            m_rendering = nullptr;
            m_renderingParts = 0;
            const auto latest = m_latest.find(job.clip);
            given = done.parts && latest != m_latest.end() && latest->second == job.number;
            if (given) m_finished.push_back({job.number, job.ticket, std::move(done)});
        }
        if (given) Q_EMIT ready();
    }
}

void ZRThumbnailRenderer::renderInto(IZRObject* clip, const Frame& frame, QImage& image) {
    image.fill(Qt::black);
    IZRObjectFactory* factory = m_timeline->factory();
    IZRImage* target = factory->createEmptyImage();
    IZRPos* position =
        factory->createPosAt(frame.hours, frame.minutes, frame.seconds, frame.frames, frame.rate);
    if (target && position &&
        target->attach(image.bits(), image.width(), image.height(), int(image.bytesPerLine())))
        clip->renderVideo(position, target);
    if (position) factory->destroyPos(position);
    if (target) factory->destroyImage(target);
}

// The engine renders straight into the images' pixels; the small first frame is scaled from the
// large one. The engine's fourth byte is no picture alpha: the images are opaque RGB32.
ZRThumbnailRenderer::Finished ZRThumbnailRenderer::render(const Job& job) {
    Finished out;
    out.clip = job.clip;
    out.parts = job.parts;
    if ((job.parts & FirstFrame) && !job.large.isEmpty() && !job.small.isEmpty()) {
        out.largeFirst = QImage(job.large, QImage::Format_RGB32);
        out.smallFirst = QImage(job.small, QImage::Format_RGB32);
        renderInto(job.clip, job.first, out.largeFirst);
        const QImage& large = out.largeFirst;
        if (!SRScaler_FourCC_BGRA(0, kFourCC_BGRA, large.constBits(), int(large.bytesPerLine()),
                                  large.width(), large.height(), out.smallFirst.bits(),
                                  int(out.smallFirst.bytesPerLine()), out.smallFirst.width(),
                                  out.smallFirst.height(), 0, 1))
            out.smallFirst.fill(0);
    } else {
        out.parts &= ~FirstFrame;
    }
    if ((job.parts & LastFrame) && !job.small.isEmpty()) {
        out.smallLast = QImage(job.small, QImage::Format_RGB32);
        renderInto(job.clip, job.last, out.smallLast);
    } else {
        out.parts &= ~LastFrame;
    }
    return out;
}
