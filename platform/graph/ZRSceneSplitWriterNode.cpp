/*
 * Hands frames from the upstream thread to a writer thread through a queue of at most kQueueFrames
 * samples. onPause, when leaving Stopped, resets every counter and result and starts writeLoop
 * only when a file name is set. receive pushes whole DV frames, waiting up to 40 ms for room.
 * writeLoop pops frames under m_mutex, opens the segments writer on the first one and writes
 * outside the lock; onStop sets m_quit, wakes it and joins it. m_wake signals the writer and
 * m_roomMade signals receive, and the loop's end publishes the result, unfinished path and records
 * before clearing m_running.
 */
#include "platform/graph/ZRSceneSplitWriterNode.h"

#include <chrono>
#include <cstdio>

ZRSceneSplitWriterNode::ZRSceneSplitWriterNode(segments::ZRDVSceneSplitWriter::Reserve reserve)
    : ZRGraphNode("DV SceneSplit MultiFile Writer"), m_reserve(std::move(reserve)) {
    addPin(ZRGraphPin::Direction::Input, "Input", {});
}

// Joins the writer thread before the members it uses are destroyed; after an earlier onStop the
// thread is no longer joinable and this only sets m_quit again.
ZRSceneSplitWriterNode::~ZRSceneSplitWriterNode() {
    (void)ZRSceneSplitWriterNode::onStop();
}

ZRGraphResult ZRSceneSplitWriterNode::setFileName(const std::string& path) {
    if (path.empty()) return kZRGraphInvalidArg;
    std::lock_guard lock(m_mutex);
    m_path = path;
    return kZRGraphOk;
}

std::string ZRSceneSplitWriterNode::fileName() const {
    std::lock_guard lock(m_mutex);
    return m_path;
}

void ZRSceneSplitWriterNode::setSplitLimit(long kilobytes) {
    std::lock_guard lock(m_mutex);
    m_settings.splitKilobytes = kilobytes;
}

void ZRSceneSplitWriterNode::setSceneSplit(bool on) {
    std::lock_guard lock(m_mutex);
    m_settings.sceneSplit = on;
}

std::string ZRSceneSplitWriterNode::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

int ZRSceneSplitWriterNode::errorNumber() const {
    std::lock_guard lock(m_mutex);
    return m_errorNumber;
}

std::vector<platform::RecordingRecord> ZRSceneSplitWriterNode::records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}

int64_t ZRSceneSplitWriterNode::queued() const {
    std::lock_guard lock(m_mutex);
    return int64_t(m_queue.size());
}

std::vector<int64_t> ZRSceneSplitWriterNode::writeTimes() const {
    std::lock_guard lock(m_mutex);
    return m_writeTimes;
}

std::string ZRSceneSplitWriterNode::result() const {
    std::lock_guard lock(m_mutex);
    return m_result;
}

std::string ZRSceneSplitWriterNode::unfinishedPath() const {
    std::lock_guard lock(m_mutex);
    return m_unfinished;
}

// Only the step out of Stopped starts a run; a pause coming from running keeps the thread, its
// queue and its counters.
ZRGraphResult ZRSceneSplitWriterNode::onPause(ZRGraphState from) {
    if (from != ZRGraphState::Stopped) return kZRGraphOk;
    std::lock_guard lock(m_mutex);
    m_error.clear();
    m_errorNumber = 0;
    m_records.clear();
    m_result.clear();
    m_unfinished.clear();
    m_queue.clear();
    m_taken = m_dropped = m_written = m_queuePeak = 0;
    m_writeTimes.clear();
    // Without a file name the stream is taken and nothing is written.
    m_running = !m_path.empty();
    if (!m_running) return kZRGraphOk;
    m_quit = false;
    // The thread reads m_path and m_settings itself, under the mutex, when it takes frames, so
    // later setters still reach it.
    m_thread = std::thread([this] { writeLoop(); });
    return kZRGraphOk;
}

ZRGraphResult ZRSceneSplitWriterNode::onStop() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so the wait predicate in writeLoop cannot miss it between its check
        // and its sleep.
        m_quit = true;
    }
    m_wake.notify_all();
    // Returns only after the loop has written what was queued and finished the writer, so result,
    // records and unfinished path are final once onStop returns.
    if (m_thread.joinable()) m_thread.join();
    return kZRGraphOk;
}

void ZRSceneSplitWriterNode::receive(ZRGraphPin*, const ZRMediaSample& sample) {
    // Checked before the lock, so a partial frame counts as dropped even when no writer runs.
    if (!segments::isWholeDvFrame(sample.size())) {
        ++m_dropped;
        return;
    }
    {
        std::unique_lock lock(m_mutex);
        // No writer, either because no name was set or because writeLoop already ended: the frame
        // is ignored and counted nowhere.
        if (!m_running) return;
        // A frame waits for room at most as long as the next one takes to come.
        m_roomMade.wait_for(lock, std::chrono::milliseconds(40),
                            [this] { return !m_running || m_queue.size() < kQueueFrames; });
        if (!m_running) return;
        // Still full after the timeout: the frame is dropped rather than holding the upstream
        // thread longer.
        if (m_queue.size() >= kQueueFrames) {
            ++m_dropped;
            return;
        }
        m_queue.push_back(sample);
        ++m_taken;
        if (int64_t(m_queue.size()) > m_queuePeak.load()) m_queuePeak = int64_t(m_queue.size());
    }
    m_wake.notify_one();
}

void ZRSceneSplitWriterNode::writeLoop() {
    segments::ZRDVSceneSplitWriter writer(m_reserve);
    bool opened = false;
    bool failed = false;
    for (;;) {
        ZRMediaSample sample;
        std::string base;
        segments::ZRDVSceneSplitWriter::Settings settings;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_quit || !m_queue.empty(); });
            // What is queued at a stop is still written: it reached the writer.
            if (m_queue.empty()) break;
            sample = std::move(m_queue.front());
            m_queue.pop_front();
            base = m_path;
            settings = m_settings;
        }
        m_roomMade.notify_all();
        // The name and settings in force when the first frame comes are the capture's: the
        // page may still name the file after the graph started, up to the capture's start.
        if (!opened) {
            opened = true;
            // Strips only an extension in the last path component: "/v/take.dv" gives "/v/take",
            // while "/v.d/take" stays whole because its dot precedes the slash.
            const size_t slash = base.find_last_of('/');
            const size_t dot = base.find_last_of('.');
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                base.erase(dot);
            failed = !writer.open(base, settings);
        }
        // After a failed open or write, frames are still taken off the queue, so receive keeps
        // finding room, but they are neither written nor counted.
        if (failed) continue;
        using Result = segments::ZRDVSceneSplitWriter::Result;
        // Timed outside the lock so a slow write never holds back receive or the getters.
        const auto start = std::chrono::steady_clock::now();
        const Result r = writer.write(*sample.data);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        {
            std::lock_guard lock(m_mutex);
            m_writeTimes.push_back(took.count());
        }
        if (r == Result::Written) ++m_written;
        // A frame the writer refuses counts as dropped, like one refused by receive.
        if (r == Result::Rejected) ++m_dropped;
        if (r == Result::Failed) {
            // Setting failed stops later writes, so each run raises this abort event at most once.
            failed = true;
            {
                std::lock_guard lock(m_mutex);
                m_error = writer.error();
                m_errorNumber = writer.errorNumber();
            }
            std::fprintf(stderr, "DV writer: %s\n", writer.error().c_str());
            notify(kZREventErrorAbort, kZRGraphFail);
        }
    }
    // Runs even after a write failure, so the segments already written are completed.
    const bool finished = writer.finish();
    std::lock_guard lock(m_mutex);
    m_result = writer.result();
    m_unfinished = writer.unfinished();
    m_records = writer.records();
    // Clearing m_running and waking m_roomMade releases a receive waiting for room, which then
    // returns without queuing.
    m_running = false;
    m_roomMade.notify_all();
    // A failure to finish is reported only when no write failure was reported already, keeping one
    // abort event per run.
    if (!finished && !failed) {
        m_error = writer.error();
        m_errorNumber = writer.errorNumber();
        notify(kZREventErrorAbort, kZRGraphFail);
    }
}
