/*
 * Simulates one DV tape camcorder node answering the same calls as a bus: nodes, AV/C
 * transactions, a receive stream and a transmit stream. Each transaction first calls
 * advanceLocked, which moves the fractional tape position by the clock at the transport's speed,
 * then answerLocked, which either changes the transport mode or reports status. Receiving runs
 * sendLoop on a thread of its own, feeding frames to the sink at the frame rate or free running
 * behind a gate. Paced transmission queues frames that drainTransmitLocked takes once per bus
 * period; takeFrameLocked writes them onto the tape while recording. All state is under m_mutex,
 * and notice sinks are under m_noticeMutex.
 */
#include "platform/ieee1394/ZRSimulatedCamcorder.h"

#include "platform/ieee1394/ZRAvcCommands.h"
#include "platform/segments/DvFrame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

namespace zrieee1394 {

namespace {

// A paced transmit blocks while this many frames wait for the bus.
constexpr int kTransmitQueueFrames = 3;

// The default clock: steady_clock in milliseconds.
int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

ZRSimulatedCamcorder::ZRSimulatedCamcorder(uint64_t guid, std::string label, Frames tape)
    : m_guid(guid), m_label(std::move(label)), m_tape(std::move(tape)), m_clock(steadyMs) {
    // The first frame sets the system; an empty tape counts as 625-line.
    m_ntsc = !m_tape.empty() && segments::isDv525(m_tape.front());
    m_length = int64_t(m_tape.size());
    // The first advance measures from construction.
    m_lastTick = m_clock();
}

int64_t ZRSimulatedCamcorder::tapeFrames() const {
    std::lock_guard lock(m_mutex);
    return m_length;
}

void ZRSimulatedCamcorder::setTapeLength(int64_t frames) {
    std::lock_guard lock(m_mutex);
    // Lengths of zero or less are ignored. A length beyond the tape's frames is allowed because
    // frameAtLocked wraps the index modulo the tape size.
    if (!m_tape.empty() && frames > 0) m_length = frames;
}

ZRSimulatedCamcorder::~ZRSimulatedCamcorder() {
    // The sending thread must be joined before the members it uses are destroyed.
    stopReceive(m_guid);
}

std::unique_ptr<ZRSimulatedCamcorder> ZRSimulatedCamcorder::fromFile(const std::string& path,
                                                                     uint64_t guid,
                                                                     std::string label,
                                                                     std::string* error) {
    // A file that fails to open yields no bytes and ends at the first error.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // At least a 525-line frame, so byte 3 can be read.
    if (bytes.size() < segments::kDvFrame525) {
        *error = "no DV frame in " + path;
        return nullptr;
    }
    // The system flag of the first frame's header block sets the frame size.
    const size_t size = (bytes[3] & 0x80) ? segments::kDvFrame625 : segments::kDvFrame525;
    Frames tape;
    // Trailing bytes short of a whole frame are dropped; for example, 2.5 frames of 625-line data
    // give 2 frames.
    for (size_t at = 0; at + size <= bytes.size(); at += size)
        tape.emplace_back(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + size));
    // Reached when the 625-line flag is set but the file holds fewer bytes than one 625-line
    // frame.
    if (tape.empty()) {
        *error = "no whole DV frame in " + path;
        return nullptr;
    }
    return std::make_unique<ZRSimulatedCamcorder>(guid, std::move(label), std::move(tape));
}

void ZRSimulatedCamcorder::setClock(Clock clock) {
    std::lock_guard lock(m_mutex);
    // A null clock restores the steady default. Resetting m_lastTick keeps the switch from
    // counting as elapsed time.
    m_clock = clock ? std::move(clock) : Clock(steadyMs);
    m_lastTick = m_clock();
}

void ZRSimulatedCamcorder::setFreeRunning(bool on) {
    std::lock_guard lock(m_mutex);
    m_freeRunning = on;
    // Wakes sendLoop so it checks the new setting.
    m_wake.notify_all();
}

void ZRSimulatedCamcorder::setFreeRunningPeriod(std::chrono::microseconds period) {
    std::lock_guard lock(m_mutex);
    m_freePeriod = period;
}

void ZRSimulatedCamcorder::setFreeRunningGate(std::function<bool()> ready) {
    std::lock_guard lock(m_mutex);
    m_gate = std::move(ready);
}

uint8_t ZRSimulatedCamcorder::modeOpcode() const {
    std::lock_guard lock(m_mutex);
    return m_opcode;
}

uint8_t ZRSimulatedCamcorder::modeOperand() const {
    std::lock_guard lock(m_mutex);
    return m_operand;
}

int64_t ZRSimulatedCamcorder::position() const {
    std::lock_guard lock(m_mutex);
    return int64_t(m_position);
}

void ZRSimulatedCamcorder::setPosition(int64_t frame) {
    std::lock_guard lock(m_mutex);
    // Clamps into 0..length-1 and clears m_atEnd so play and record work again.
    m_position = double(std::clamp<int64_t>(frame, 0, std::max<int64_t>(m_length - 1, 0)));
    m_atEnd = false;
}

std::vector<std::vector<uint8_t>> ZRSimulatedCamcorder::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

ZRSimulatedCamcorder::Frames ZRSimulatedCamcorder::recorded() const {
    std::lock_guard lock(m_mutex);
    return m_recorded;
}

int64_t ZRSimulatedCamcorder::framesSent() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
}

void ZRSimulatedCamcorder::markRecording(int64_t frame, int64_t seconds) {
    std::lock_guard lock(m_mutex);
    // frameAtLocked stamps frames from this one on with these seconds plus the frames elapsed
    // since.
    m_marks[frame] = seconds;
}

void ZRSimulatedCamcorder::setFault(Fault fault, int count) {
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_faultCount = count;
}

void ZRSimulatedCamcorder::setTimeCodeReader(bool on) {
    std::lock_guard lock(m_mutex);
    m_timeCodeReader = on;
}

void ZRSimulatedCamcorder::setDropFrame(bool on) {
    std::lock_guard lock(m_mutex);
    m_dropFrame = on;
}

void ZRSimulatedCamcorder::setIncompleteFrames(std::set<int64_t> frames) {
    std::lock_guard lock(m_mutex);
    m_incomplete = std::move(frames);
}

void ZRSimulatedCamcorder::resetBus() {
    // Only a notice is sent; the node stays plugged in and its streams keep running.
    notice(Notice::Reset);
}

void ZRSimulatedCamcorder::resetDuringNextTransaction() {
    std::lock_guard lock(m_mutex);
    m_resetInFlight = true;
}

void ZRSimulatedCamcorder::unplug() {
    {
        std::lock_guard lock(m_mutex);
        // Unplugging twice sends no second notice.
        if (!m_plugged) return;
        m_plugged = false;
        // Clearing these makes sendLoop idle and transmit refuse frames.
        m_receiving = false;
        m_transmitting = false;
    }
    m_wake.notify_all();
    // Sinks hear Reset first, then Lost.
    notice(Notice::Reset);
    notice(Notice::Lost);
}

void ZRSimulatedCamcorder::plugIn() {
    {
        std::lock_guard lock(m_mutex);
        // Plugging back in restarts no stream.
        if (m_plugged) return;
        m_plugged = true;
    }
    notice(Notice::Reset);
}

void ZRSimulatedCamcorder::notice(Notice what) {
    // Sinks run under m_noticeMutex, so a sink must not add or remove sinks.
    std::lock_guard lock(m_noticeMutex);
    for (auto& [id, sink] : m_noticeSinks)
        sink(what, m_guid);
}

int ZRSimulatedCamcorder::addNoticeSink(NoticeSink sink) {
    std::lock_guard lock(m_noticeMutex);
    // Ids start at 1 and are never reused.
    const int id = m_nextNotice++;
    m_noticeSinks[id] = std::move(sink);
    return id;
}

void ZRSimulatedCamcorder::removeNoticeSink(int id) {
    std::lock_guard lock(m_noticeMutex);
    m_noticeSinks.erase(id);
}

std::vector<ZR1394Node> ZRSimulatedCamcorder::nodes() {
    std::lock_guard lock(m_mutex);
    if (!m_plugged) return {};
    return {ZR1394Node{m_guid, m_label, true, true}};
}

double ZRSimulatedCamcorder::speedLocked() const {
    // Frames per second of the tape's system.
    const double rate = m_ntsc ? 30.0 : 25.0;
    switch (m_opcode) {
    case zravc::kOpPlay:
        if (m_operand == 0x75 || m_operand == 0x38) return rate;
        if (m_operand == 0x65 || m_operand == 0x48) return -rate;
        if (m_operand == 0x3F) return rate * 10;
        if (m_operand == 0x4F) return -rate * 10;
        // The other forward (0x31..0x3E) and reverse (0x41..0x4E) speeds, slow to fast.
        if (m_operand > 0x30 && m_operand < 0x3F) return rate * (m_operand - 0x30) / 8.0;
        if (m_operand > 0x40 && m_operand < 0x4F) return -rate * (m_operand - 0x40) / 8.0;
        return 0;
    case zravc::kOpWind:
        // 0x75 winds forward at 30 times normal speed, 0x65 back at 30 times and 0x45 back at 60
        // times; any other operand, such as 0x60, stands still.
        if (m_operand == 0x75) return rate * 30;
        if (m_operand == 0x65) return -rate * 30;
        if (m_operand == 0x45) return -rate * 60;
        return 0;
    case zravc::kOpRecord:
        // Only recording with 0x75 moves the tape.
        return m_operand == 0x75 ? rate : 0;
    default:
        return 0;
    }
}

void ZRSimulatedCamcorder::advanceLocked() {
    // What the paced bus gave meanwhile is on the tape before anything looks at it.
    if (m_transmitting && m_paced) drainTransmitLocked();
    const int64_t now = m_clock();
    // Clock milliseconds since the last advance; each advance consumes them, even when the mode
    // ignores them.
    const int64_t elapsed = now - m_lastTick;
    m_lastTick = now;
    // Playing forward at normal speed to a receiver, the sender moves the tape frame by frame;
    // recording what is sent to it, each frame recorded does.
    if (m_receiving && m_opcode == zravc::kOpPlay && m_operand == 0x75) return;
    if (m_transmitting && m_opcode == zravc::kOpRecord && m_operand == 0x75) return;
    const double speed = speedLocked();
    // A stopped transport, or a clock that stood still or went back, leaves the position as it is.
    if (speed == 0 || elapsed <= 0) return;
    const double last = std::max<double>(double(m_length) - 1, 0);
    // For example, 625-line reverse play (0x65) over 200 ms moves -25*0.2 = -5 frames.
    m_position += speed * double(elapsed) / 1000.0;
    // Only forward motion can reach the end.
    m_atEnd = speed > 0 && m_position >= last;
    // At either end the position is clamped and the transport goes to wind 0x60, the mode this
    // code uses for stopped.
    if (m_position <= 0 || m_position >= last) {
        m_position = std::clamp(m_position, 0.0, last);
        m_opcode = zravc::kOpWind;
        m_operand = 0x60;
    }
}

std::vector<uint8_t> ZRSimulatedCamcorder::answerLocked(std::span<const uint8_t> request) {
    // The reply starts as a copy of the request; refuse overwrites its first byte with the
    // response code.
    std::vector<uint8_t> reply(request.begin(), request.end());
    const auto refuse = [&](uint8_t code) {
        reply[0] = code;
        return reply;
    };
    // An empty request is echoed empty; a short one, or one for another subunit, is not
    // implemented.
    if (request.size() < 4 || request[1] != zravc::kTapeSubunit)
        return request.empty() ? reply : refuse(zravc::kNotImplemented);
    const uint8_t opcode = request[2], operand = request[3];
    const double last = std::max<double>(double(m_length) - 1, 0);
    if (request[0] == zravc::kControl) {
        switch (opcode) {
        case zravc::kOpRecord:
            // No tape is left to record on: the transport stays where it stopped.
            if (operand == 0x75 && m_atEnd) return refuse(zravc::kRejected);
            [[fallthrough]];
        // These only store the mode; advanceLocked then moves the tape.
        case zravc::kOpLoadMedium:
        case zravc::kOpWind:
            m_opcode = opcode;
            m_operand = operand;
            break;
        case zravc::kOpPlay:
            // 0x30 steps one whole frame forward and 0x40 one back; for example, position 4.6
            // becomes 5 or 3.
            if (operand == 0x30) m_position = std::min(std::floor(m_position) + 1, last);
            if (operand == 0x40) {
                m_position = std::max(std::floor(m_position) - 1, 0.0);
                m_atEnd = false;
            }
            m_opcode = opcode;
            m_operand = operand;
            break;
        case zravc::kOpAbsoluteTrack:
            // Only operand 0x20 with 8 bytes is accepted. Bytes 4..6 give the frame, low byte
            // first: 10 00 00 seeks to frame 16 and holds a still (play 0x7D).
            if (operand != 0x20 || request.size() < 8) return refuse(zravc::kNotImplemented);
            m_position =
                std::clamp(double(request[4] | request[5] << 8 | request[6] << 16), 0.0, last);
            m_atEnd = false;
            m_opcode = zravc::kOpPlay;
            m_operand = 0x7D;
            break;
        // Accepted, with nothing changed.
        case 0x40:
            break;
        default:
            return refuse(zravc::kNotImplemented);
        }
        // Wakes sendLoop so the new mode acts before its 20 ms idle wait ends.
        m_wake.notify_all();
        return refuse(zravc::kAccepted);
    }
    if (request[0] != zravc::kStatus) return refuse(zravc::kNotImplemented);
    // Status answers use the whole frame under the head.
    const auto frame = int64_t(m_position);
    if (opcode == zravc::kOpTransportState && operand == 0x7F)
        return {zravc::kStable, zravc::kTapeSubunit, m_opcode, m_operand};
    if (opcode == zravc::kOpOutputSignalMode && operand == 0xFF)
        return {zravc::kStable, zravc::kTapeSubunit, opcode, uint8_t(m_ntsc ? 0x00 : 0x80)};
    if (opcode == zravc::kOpTimeCode && operand == 0x71 && request.size() >= 8) {
        if (!m_timeCodeReader) return refuse(zravc::kNotImplemented);
        uint32_t bcd = zravc::timeCodeOf(long(frame), m_ntsc, m_dropFrame);
        // The NonBcd fault replaces the time code with a fixed value.
        if (m_fault == Fault::NonBcd) bcd = 0x005A0000;
        return {zravc::kStable,     zravc::kTapeSubunit, opcode,      operand, uint8_t(bcd >> 24),
                uint8_t(bcd >> 16), uint8_t(bcd >> 8),   uint8_t(bcd)};
    }
    if (opcode == zravc::kOpAbsoluteTrack && operand == 0x71 && request.size() >= 8) {
        // A frame is 12 track pairs (10 on 525-line tapes); the head sits within it.
        const int64_t track = frame * (m_ntsc ? 20 : 24) + 3;
        return {zravc::kStable,      zravc::kTapeSubunit,  opcode, operand, uint8_t(track),
                uint8_t(track >> 8), uint8_t(track >> 16), 0xFF};
    }
    return refuse(zravc::kNotImplemented);
}

ZR1394Status ZRSimulatedCamcorder::transact(uint64_t guid, std::span<const uint8_t> request,
                                            std::vector<uint8_t>* reply) {
    reply->clear();
    bool reset = false;
    {
        std::lock_guard lock(m_mutex);
        // Refused requests are not logged.
        if (!m_plugged || guid != m_guid) return ZR1394Status::NodeGone;
        m_requests.emplace_back(request.begin(), request.end());
        // This reset fires once: the request is logged but not answered.
        if (m_resetInFlight) {
            m_resetInFlight = false;
            reset = true;
        }
    }
    if (reset) {
        // Sent outside m_mutex, as a sink may call back into the camcorder.
        notice(Notice::Reset);
        return ZR1394Status::Reset;
    }
    std::lock_guard lock(m_mutex);
    advanceLocked();
    // A fault applies while its count is non-zero. A positive count runs down and then clears the
    // fault; a negative count never does. For example, setFault(Silence, 2) gives two NoReply
    // answers, and the third transaction is answered normally.
    Fault fault = m_faultCount != 0 ? m_fault : Fault::None;
    if (m_faultCount > 0 && --m_faultCount == 0) m_fault = Fault::None;
    if (fault == Fault::Silence) return ZR1394Status::NoReply;
    if (fault == Fault::Rejected || fault == Fault::NotImplemented) {
        // The request is echoed with the fault's response code, and the transport mode is left as
        // it was.
        reply->assign(request.begin(), request.end());
        if (!reply->empty())
            (*reply)[0] = fault == Fault::Rejected ? zravc::kRejected : zravc::kNotImplemented;
        return ZR1394Status::Ok;
    }
    const Fault saved = m_fault;
    m_fault = fault; // the time-code answer reads it
    *reply = answerLocked(request);
    m_fault = saved;
    // Short cuts the reply to two bytes; the foreign faults overwrite the subunit or opcode byte.
    if (fault == Fault::Short && reply->size() > 2) reply->resize(2);
    if (fault == Fault::ForeignSubunit && reply->size() > 1) (*reply)[1] = 0x28;
    if (fault == Fault::ForeignOpcode && reply->size() > 2) (*reply)[2] = 0x0F;
    return ZR1394Status::Ok;
}

std::vector<uint8_t> ZRSimulatedCamcorder::frameAtLocked(int64_t frame, bool* complete) {
    const auto written = m_written.find(frame);
    // A frame recorded here wins over the tape; the tape index wraps for lengths beyond it.
    std::vector<uint8_t> bytes = written != m_written.end()
                                     ? written->second
                                     : m_tape[size_t(frame % int64_t(m_tape.size()))];
    // A frame recorded here keeps the date and time it was recorded with.
    auto mark = m_marks.upper_bound(frame);
    // The last mark at or before the frame applies, and recorded frames are never stamped. For
    // example, a mark of 3600 s at frame 100 gives a 625-line frame 150 the time 3600 + 50/25 =
    // 3602.
    if (written == m_written.end() && mark != m_marks.begin()) {
        --mark;
        const int64_t rate = m_ntsc ? 30 : 25;
        segments::stampDvRecordingTime(bytes, mark->second + (frame - mark->first) / rate);
    }
    *complete = !m_incomplete.count(frame);
    // A frame with lost packets: the receiver fills what never came.
    if (!*complete) std::fill(bytes.begin() + ptrdiff_t(bytes.size() / 2), bytes.end(), 0xFF);
    return bytes;
}

bool ZRSimulatedCamcorder::startReceive(uint64_t guid, FrameSink sink) {
    // Any earlier thread is joined first, so only one sendLoop runs.
    stopReceive(guid);
    std::lock_guard lock(m_mutex);
    // On refusal m_quit stays set from stopReceive and no thread runs.
    if (!m_plugged || guid != m_guid || !sink || m_tape.empty()) return false;
    m_sink = std::move(sink);
    m_receiving = true;
    m_quit = false;
    // m_sent counts from this start.
    m_sent = 0;
    m_thread = std::thread([this] { sendLoop(); });
    return true;
}

void ZRSimulatedCamcorder::stopReceive(uint64_t) {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_receiving = false;
    }
    m_wake.notify_all();
    // Joined outside m_mutex because sendLoop takes it; must not be called from the sink, since
    // the thread cannot join itself.
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_mutex);
    // Cleared only after the thread ended, so no call to the sink is still running.
    m_sink = nullptr;
}

void ZRSimulatedCamcorder::sendLoop() {
    // m_mutex is held except while the gate or sink runs and while waiting.
    std::unique_lock lock(m_mutex);
    // 33367 µs for 525-line, 40 ms for 625-line.
    const auto period = std::chrono::microseconds(m_ntsc ? 33367 : 40000);
    auto due = std::chrono::steady_clock::now();
    while (!m_quit) {
        advanceLocked();
        // Still modes resend the frame under the head without moving it.
        const bool playing = m_opcode == zravc::kOpPlay && m_operand == 0x75;
        const bool still =
            (m_opcode == zravc::kOpPlay &&
             (m_operand == 0x7D || m_operand == 0x30 || m_operand == 0x40 || m_operand == 0x6D)) ||
            (m_opcode == zravc::kOpRecord && m_operand == 0x7D);
        // Idle: polls every 20 ms or on a wake, and restarts the schedule so no backlog is sent
        // later.
        if (!m_receiving || !m_plugged || (!playing && !still)) {
            m_wake.wait_for(lock, std::chrono::milliseconds(20));
            due = std::chrono::steady_clock::now();
            continue;
        }
        // A gated sender sends no frame before its gate opens, the first of a play included.
        if (m_freeRunning && playing && m_gate) {
            // The gate is copied and run unlocked so it may call into the camcorder.
            const std::function<bool()> gate = m_gate;
            lock.unlock();
            const bool ready = gate();
            lock.lock();
            if (!ready) {
                m_wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_quit; });
                due = std::chrono::steady_clock::now();
                continue;
            }
        }
        // Past the last frame there is nothing to play: the transport stops at once.
        if (playing && m_atEnd) {
            m_opcode = zravc::kOpWind;
            m_operand = 0x60;
            continue;
        }
        const auto last = m_length - 1;
        // The fractional position is truncated to the frame under the head.
        const int64_t at = std::clamp<int64_t>(int64_t(m_position), 0, last);
        bool complete = true;
        std::vector<uint8_t> frame = frameAtLocked(at, &complete);
        if (playing) {
            // Normal play moves one frame per frame sent, which is why advanceLocked leaves this
            // mode to the sender.
            m_position = double(at + 1);
            // The tape's end stops the transport after its last frame.
            if (at >= last) {
                m_position = double(last);
                m_atEnd = true;
                m_opcode = zravc::kOpWind;
                m_operand = 0x60;
            }
        }
        // Still frames count too.
        ++m_sent;
        FrameSink sink = m_sink;
        m_inSink = true;
        lock.unlock();
        // The sink runs unlocked; m_inSink marks that time.
        sink(frame, complete);
        lock.lock();
        m_inSink = false;
        // Free running ignores the frame clock: the next frame waits for m_freePeriod and then for
        // the gate.
        if (m_freeRunning && playing) {
            if (m_freePeriod.count() > 0)
                m_wake.wait_for(lock, m_freePeriod, [this] { return m_quit; });
            while (m_gate && !m_quit) {
                const std::function<bool()> gate = m_gate;
                lock.unlock();
                const bool ready = gate();
                lock.lock();
                if (ready) break;
                m_wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_quit; });
            }
            continue;
        }
        // Adding to due keeps the average rate when the sink is slow; a late frame goes at once.
        due += period;
        m_wake.wait_until(lock, due, [this] { return m_quit; });
    }
}

bool ZRSimulatedCamcorder::startTransmit(uint64_t guid, bool pal) {
    std::lock_guard lock(m_mutex);
    if (!m_plugged || guid != m_guid) return false;
    m_transmitting = true;
    m_transmitNtsc = !pal;
    // The bus clock starts at the first transmitted frame.
    m_txStarted = false;
    m_txQueue.clear();
    m_txLast.clear();
    // Counters, repeats included, start again with each transmission.
    m_txTaken = m_txCount = m_txRepeats = 0;
    return true;
}

void ZRSimulatedCamcorder::setTransmitSink(TransmitSink sink) {
    std::lock_guard lock(m_mutex);
    m_transmitSink = std::move(sink);
}

void ZRSimulatedCamcorder::setRecordSink(RecordSink sink) {
    std::lock_guard lock(m_mutex);
    m_recordSink = std::move(sink);
}

void ZRSimulatedCamcorder::setTransmitPacing(bool paced) {
    std::lock_guard lock(m_mutex);
    m_paced = paced;
}

int64_t ZRSimulatedCamcorder::framesTransmitted() const {
    std::lock_guard lock(m_mutex);
    return m_txCount;
}

// The bus takes a frame at every frame period from the first one on; a period that finds the
// queue empty sends the last frame again.
void ZRSimulatedCamcorder::drainTransmitLocked() {
    if (!m_txStarted) return;
    // Bus period in clock milliseconds: about 33.37 for 525-line, 40 for 625-line.
    const double period = m_transmitNtsc ? 1001.0 / 30.0 : 40.0;
    const double now = double(m_clock());
    // One pass per elapsed period; for example, started at 0 and now at 100 ms (625-line), the bus
    // runs at 0, 40 and 80.
    while (m_txNextMs <= now) {
        m_txNextMs += period;
        if (!m_txQueue.empty()) {
            m_txLast = std::move(m_txQueue.front());
            m_txQueue.pop_front();
            ++m_txTaken;
        } else if (m_txTaken > 0) {
            ++m_txRepeats;
        } else {
            // Periods before the first frame arrives are skipped.
            continue;
        }
        takeFrameLocked(m_txLast);
    }
    // Wakes transmit waiting for room and stopTransmit waiting for the queue to empty.
    m_wake.notify_all();
}

void ZRSimulatedCamcorder::takeFrameLocked(std::span<const uint8_t> frame) {
    // Only forward recording that has not reached the end takes frames.
    if (m_opcode != zravc::kOpRecord || m_operand != 0x75 || m_atEnd) return;
    // The frame goes onto the tape under the head, in place of what was there; the tape's end
    // stops the recording.
    const int64_t last = std::max<int64_t>(m_length - 1, 0);
    const int64_t at = std::clamp<int64_t>(int64_t(m_position), 0, last);
    // A record sink replaces keeping the frame in m_recorded and m_written.
    if (m_recordSink) {
        m_recordSink(at, frame);
    } else {
        m_recorded.emplace_back(frame.begin(), frame.end());
        m_written[at].assign(frame.begin(), frame.end());
    }
    if (at >= last) {
        m_position = double(last);
        m_atEnd = true;
        m_opcode = zravc::kOpWind;
        m_operand = 0x60;
    } else {
        m_position = double(at + 1);
    }
}

bool ZRSimulatedCamcorder::transmit(uint64_t guid, std::span<const uint8_t> frame) {
    std::unique_lock lock(m_mutex);
    // Only sizes of whole DV frames are accepted.
    if (!m_plugged || guid != m_guid || !m_transmitting || !segments::isWholeDvFrame(frame.size()))
        return false;
    if (m_paced) {
        if (!m_txStarted) {
            m_txStarted = true;
            m_txNextMs = double(m_clock());
        }
        drainTransmitLocked();
        // Waits in 1 ms steps while the queue is full; with a clock that stands still, only
        // unplugging or stopTransmit ends the wait.
        while (m_txQueue.size() >= size_t(kTransmitQueueFrames)) {
            m_wake.wait_for(lock, std::chrono::milliseconds(1));
            if (!m_plugged || !m_transmitting) return false;
            drainTransmitLocked();
        }
        m_txQueue.emplace_back(frame.begin(), frame.end());
    }
    // Counts every accepted frame, paced or not.
    ++m_txCount;
    // The transmit sink runs under m_mutex, so it must not call back into the camcorder.
    if (m_transmitSink) m_transmitSink(frame);
    advanceLocked();
    // Unpaced, the camcorder takes the frame now; paced, when the bus gets to it.
    if (!m_paced) takeFrameLocked(frame);
    return true;
}

void ZRSimulatedCamcorder::stopTransmit(uint64_t) {
    std::unique_lock lock(m_mutex);
    // The queue drains at the frame rate, as on a real bus; a still clock gives up after two
    // seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    drainTransmitLocked();
    // Waits only while paced, started, queued, plugged and before giving up.
    while (m_paced && m_txStarted && !m_txQueue.empty() && m_plugged &&
           std::chrono::steady_clock::now() < giveUp) {
        m_wake.wait_for(lock, std::chrono::milliseconds(1));
        drainTransmitLocked();
    }
    // A recording moved the tape with the frames up to now; from here the clock moves it.
    advanceLocked();
    m_transmitting = false;
    m_txStarted = false;
    // Frames still queued are dropped.
    m_txQueue.clear();
    m_wake.notify_all();
}

int64_t ZRSimulatedCamcorder::repeatedFrames(uint64_t guid) {
    std::lock_guard lock(m_mutex);
    if (guid != m_guid) return 0;
    // Counts repeats up to now; after a stop, the last transmission's count stays.
    if (m_transmitting) drainTransmitLocked();
    return m_txRepeats;
}

} // namespace zrieee1394
