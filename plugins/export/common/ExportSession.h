#pragma once

#include "engine/api/zrplugin.h"

#include "plugins/export/common/ExportPipeline.h"
#include "plugins/export/common/VideoConverter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace exportmodule {

/// Puts `text` into `record` as the account of a failed export, cut at the record's room.
inline void reportFailure(ZRExportRecord& record, const std::string& text) {
    const size_t length = std::min(text.size(), sizeof record.failure - 1);
    std::memcpy(record.failure, text.data(), length);
    record.failure[length] = 0;
}

/// Puts `names` into `record` as the names its files were passed over for, one a line, as many
/// whole names as the record holds.
inline void reportPassedOver(ZRExportRecord& record, const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        const size_t grown = text.size() + (text.empty() ? 0 : 1) + name.size();
        if (grown >= sizeof record.passedOver) break;
        if (!text.empty()) text += '\n';
        text += name;
    }
    std::memcpy(record.passedOver, text.c_str(), text.size() + 1);
}

/// The pictures a writer encodes: pixel format and size.
struct PictureFormat {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
};

/// Converts the engine's 32-bit picture of `frame` into `job.picture`, made (or given new
/// buffers while the encoder still holds the old ones) in `format`; false when `frame` holds no
/// usable picture or it cannot be converted.
bool convertPicture(const ZRImageRecord& frame, const PictureFormat& format,
                    VideoConverter& converter, ExportJob& job);
/// The threads an encoder or a conversion may use: one for each core the process may run on,
/// 1 to 8.
int encoderThreads();

/// One running export of our export modules: each frame from the engine is converted into the
/// encoder's format (on several threads, straight from the engine's pixels) in a job of a short
/// queue and written on the queue's own thread by `Writer` (`pictureFormat()`,
/// `write(ExportJob&)`, `finish()`) while the engine composes the next ones. The last frame waits
/// for the files to be complete, so that a failure to write them is still reported to the engine.
/// Complete files take their names (`Writer::publish()`); after a failure or an early stop they
/// are removed (`Writer::discard()`), so that nothing of a failed or stopped export looks
/// finished (an older file of the name stays as it was).
/// A module says how a frame fills a job (`fill`), what completes its files (`complete`), what
/// gives them their names (`publish`) and which name stands for them all (`publishedName`).
template <class Writer> class ExportSession {
public:
    /// Takes the opened `writer`; `total` frames will come.
    ExportSession(std::unique_ptr<Writer> writer, int32_t total)
        : m_writer(std::move(writer)),
          m_pipeline(std::make_unique<ExportPipeline>(
              kQueueDepth, [w = m_writer.get()](ExportJob& job) { return w->write(job); })),
          m_converter(encoderThreads()), m_total(total) {}
    virtual ~ExportSession() = default;
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    /// Queues `frame` and its audio; the engine's answer for the frame (0: the export failed).
    int32_t encode(ZRImageRecord* frame, const void* audio, int32_t audioBytes) {
        if (m_finished || !frame) return 0;
        ExportJob* job = m_pipeline->acquire();
        if (!job) return 0;
        if (!fill(*frame, *job)) {
            m_pipeline->release(job);
            return 0;
        }
        const auto* bytes = static_cast<const uint8_t*>(audio);
        job->audio.assign(bytes, bytes && audioBytes > 0 ? bytes + audioBytes : bytes);
        if (!m_pipeline->submit(job)) return 0;
        if (++m_received == m_total) return finish() ? 1 : 0;
        return 1;
    }

    /// Drains the queue and completes the files (once); true when all of it succeeded. Files
    /// of an export that ended before the frames `exportStart` announced are discarded: they
    /// would pass for the whole range under its name.
    bool finish() {
        if (m_finished) return m_completed;
        m_finished = true;
        const bool drained = m_pipeline->finish();
        const bool whole = m_received >= m_total;
        const bool completed = complete() && drained;
        if (completed && whole && !publish() && m_failure.empty())
            m_failure = "cannot give " + publishedName() + " its name: " + std::strerror(errno);
        else if (!completed)
            m_failure = m_writer->error();
        m_completed = completed && whole && m_failure.empty();
        if (!m_completed) m_writer->discard();
        return m_completed;
    }

    /// What failed and why, naming the file: empty while nothing failed (a stop is no failure).
    const std::string& failure() const { return m_failure; }
    /// The name of the output as the user knows it: the first file, or the list naming the
    /// files; once published, the name it took.
    virtual std::string publishedName() {
        const auto& files = m_writer->files();
        return files.empty() ? std::string() : files.front();
    }
    /// The names files the export may not replace held, so that its files took free names.
    virtual std::vector<std::string> passedOver() { return m_writer->passedOver(); }

protected:
    Writer& writer() { return *m_writer; }
    /// Fills `job` from `frame` on the engine's thread; false refuses the frame.
    virtual bool fill(ZRImageRecord& frame, ExportJob& job) {
        return convertPicture(frame, m_writer->pictureFormat(), m_converter, job);
    }
    /// Completes the files once the queue is drained.
    virtual bool complete() { return m_writer->finish(); }
    /// Gives the completed files their names.
    virtual bool publish() { return m_writer->publish(); }

private:
    // The frames in flight between the engine and the encoder.
    static constexpr size_t kQueueDepth = 4;

    // The writer is declared first so that it outlives the queue's thread.
    std::unique_ptr<Writer> m_writer;
    std::unique_ptr<ExportPipeline> m_pipeline;
    VideoConverter m_converter; ///< used on the engine's thread only
    int32_t m_total = 0;
    int32_t m_received = 0;
    bool m_finished = false;
    bool m_completed = false;
    std::string m_failure;
};

/// The export a module is running and the guarded work of its entry points: no exception leaves
/// them, and a new start ends the export before it. The engine's record stays the module's until
/// `exportEnd`: the end writes into it the name the output took, or what failed.
template <class Session> class CurrentExport {
public:
    /// exportStart: `open(record, totalFrames)` makes the new session, or null when it cannot
    /// start. 1 when it started.
    template <class Open>
    int32_t start(ZRExportRecord* record, int32_t totalFrames, Open&& open) noexcept {
        try {
            m_session.reset();
            m_record = record;
            if (!record) return 0;
            record->fileName[sizeof record->fileName - 1] = 0;
            m_session = open(*record, totalFrames);
            return m_session ? 1 : 0;
        } catch (...) {
            m_session.reset();
            return 0;
        }
    }

    /// exportEncode.
    int32_t encode(ZRImageRecord* frame, const void* audio, int32_t audioBytes) noexcept {
        try {
            return m_session ? m_session->encode(frame, audio, audioBytes) : 0;
        } catch (...) {
            return 0;
        }
    }

    /// exportEnd: completes what the export wrote (writing into the record the name it took and
    /// the names it was passed over for); an export stopped early leaves no file.
    void end() noexcept {
        try {
            if (m_session && m_record) {
                if (m_session->finish()) {
                    const std::string name = m_session->publishedName();
                    if (!name.empty() && name.size() < sizeof m_record->fileName)
                        std::memcpy(m_record->fileName, name.c_str(), name.size() + 1);
                    reportPassedOver(*m_record, m_session->passedOver());
                } else if (!m_session->failure().empty()) {
                    reportFailure(*m_record, m_session->failure());
                }
            }
        } catch (...) {
        }
        m_session.reset();
        m_record = nullptr;
    }

private:
    std::unique_ptr<Session> m_session;
    ZRExportRecord* m_record = nullptr; // the engine's, from start to end
};

} // namespace exportmodule
