/*
 * Puts a path's capture device into the graph, optionally behind a DV Mux, and drives its AV/C
 * transport when the device node exposes one. addFilters finds the device and picks the stream
 * types, connectUpstream wires any playback source to it, and connectInternal starts a 500 ms poll
 * timer. Commands and polls both go through send, which posts each reply back through the relay,
 * so every outcome handler runs later on this object's thread. doTimer alternates state and
 * time-code polls, with m_pollPending allowing one poll in flight, and each poll emits only values
 * that changed. teardown and the destructor stop the timer, drop the graph nodes and, in the
 * destructor, unhook the stored connections.
 */
#include "capture/ZRWDMCaptureFilter.h"

#include "capture/ZROutsideFilters.h"
#include "platform/graph/ZRDroppedFrames.h"
#include "platform/ieee1394/IZRAvcTransport.h"
#include "platform/ieee1394/ZRAvcCommands.h"

#include <QLoggingCategory>

// The category is enabled from warning level, so the "cam state" debug traces below show only when
// its debug output is switched on.
Q_LOGGING_CATEGORY(lcCamera, "clipstead.capture.camera", QtWarningMsg)

ZRWDMCaptureFilter::ZRWDMCaptureFilter(ZRGraphBase* graph, ZRFilterBase* upstreamA, int indexA,
                                       ZRFilterBase* upstreamB, int indexB)
    : ZRFilterBase(graph, "dshow wdm capture filter", upstreamA, indexA, upstreamB, indexB),
      m_relay(this) {
    // A later filter built on the same graph replaces this registration, which is why the
    // destructor checks it before clearing.
    if (graph) graph->setCaptureFilter(this);
}

ZRWDMCaptureFilter::~ZRWDMCaptureFilter() {
    // Closed first, since the handlers posted through the relay capture this and would otherwise
    // reach a destroyed object.
    m_relay.close();
    // The graph's registration is cleared only while it still points here, so a filter registered
    // since is left alone.
    if (ZRGraphBase* g = graphBase(); g && g->captureFilter() == this) g->setCaptureFilter(nullptr);
    // Null arguments make each setter drop its stored connection and store nothing; the false they
    // return is ignored.
    setStateSender(nullptr, nullptr);
    setStateReceiver(nullptr, nullptr);
    setTimecodeReceiver(nullptr, nullptr);
    // The timer is made without a Qt parent, so it is deleted by hand; it is null when no polling
    // ran.
    delete m_timer;
}

// Null without a graph, without the device node, or when the node lacks the transport interface;
// callers recheck it on each use rather than caching it.
IZRAvcTransport* ZRWDMCaptureFilter::transport() const {
    ZRGraphBase* g = graphBase();
    ZRGraphNode* node = g ? g->node(m_device) : nullptr;
    return node ? node->as<IZRAvcTransport>() : nullptr;
}

long ZRWDMCaptureFilter::dvFormat() const {
    IZRAvcTransport* t = transport();
    // Without a transport this falls back to the 625-line value.
    return t && t->isNtsc() ? kDVFormat525 : kDVFormat625;
}

bool ZRWDMCaptureFilter::setStateSender(QObject* sender, const char* signal) {
    // m_sender is a QPointer, so a sender destroyed since reads null and no disconnect is tried.
    if (m_sender)
        QObject::disconnect(m_sender, m_senderSignal.constData(), this, SLOT(setState(long, long)));
    m_sender = sender;
    m_senderSignal = signal ? QByteArray(signal) : QByteArray();
    // The old connection is dropped even when the new sender or signal is null; false then only
    // means nothing is connected. The two receiver setters below follow the same rule.
    if (!sender || !signal) return false;
    return QObject::connect(sender, signal, this, SLOT(setState(long, long)));
}

bool ZRWDMCaptureFilter::setStateReceiver(QObject* receiver, const char* member) {
    if (m_stateReceiver)
        QObject::disconnect(this, SIGNAL(stateChanged(long, long)), m_stateReceiver,
                            m_stateMember.constData());
    m_stateReceiver = receiver;
    m_stateMember = member ? QByteArray(member) : QByteArray();
    if (!receiver || !member) return false;
    return QObject::connect(this, SIGNAL(stateChanged(long, long)), receiver, member);
}

bool ZRWDMCaptureFilter::setTimecodeReceiver(QObject* receiver, const char* member) {
    if (m_timecodeReceiver)
        QObject::disconnect(this, SIGNAL(timecodeChanged(long)), m_timecodeReceiver,
                            m_timecodeMember.constData());
    m_timecodeReceiver = receiver;
    m_timecodeMember = member ? QByteArray(member) : QByteArray();
    if (!receiver || !member) return false;
    return QObject::connect(this, SIGNAL(timecodeChanged(long)), receiver, member);
}

void ZRWDMCaptureFilter::send(std::vector<uint8_t> request,
                              std::function<void(int, std::vector<uint8_t>)> handle) {
    IZRAvcTransport* t = transport();
    // With no transport the request is dropped and handle never runs.
    if (!t) return;
    // The completion only posts, through a copy of the relay's poster, so handle runs on this
    // object's thread with the status and the moved reply.
    t->submit(std::move(request), [poster = m_relay.poster(), handle = std::move(handle)](
                                      ZR1394Status status, std::vector<uint8_t> reply) {
        poster.post([handle, status, reply = std::move(reply)]() mutable {
            handle(int(status), std::move(reply));
        });
    });
}

void ZRWDMCaptureFilter::setState(long state, long parameter) {
    // The slot form ignores the outcome; only the last result records it.
    sendState(state, parameter, {});
}

void ZRWDMCaptureFilter::sendState(long state, long parameter,
                                   std::function<void(bool accepted)> answered) {
    qCDebug(lcCamera).noquote() << QStringLiteral("cam state <- %1 %2")
                                       .arg(state & 0xFFFF, 4, 16, QLatin1Char('0'))
                                       .arg(parameter & 0xFFFF, 4, 16, QLatin1Char('0'));
    IZRAvcTransport* t = transport();
    const zravc::Request request =
        t ? zravc::request(state, parameter, t->isNtsc()) : zravc::Request{};
    // Only an unsupported request marks the last result failed; another non-command request leaves
    // it untouched, though both answer false.
    if (request.kind == zravc::Request::Kind::Unsupported) setLastResult(kZRGraphFail);
    if (request.kind != zravc::Request::Kind::Command) {
        if (answered) answered(false);
        return;
    }
    // Copied so the reply can be matched against the very frame it answers.
    const zravc::Frame sent = request.frame;
    send(request.frame,
         [this, sent, answered = std::move(answered)](int status, std::vector<uint8_t> reply) {
             const bool ok =
                 status == int(ZR1394Status::Ok) && zravc::answers(sent, reply, zravc::kAccepted);
             // The last result changes only once the queued reply has run, not when sendState
             // returns.
             setLastResult(ok ? kZRGraphOk : kZRGraphFail);
             if (answered) answered(ok);
         });
}

void ZRWDMCaptureFilter::doTimer() {
    // One poll at a time: a silent device is not asked again before it answered.
    if (m_pollPending) return;
    const int phase = m_phase;
    // The next set bit of the mask, wrapping: 1, 2, 1, 2 ...
    for (int next = phase << 1;; next <<= 1) {
        // With mask 3: from phase 1, next is 2, a set bit, so the phase becomes 2; from phase 2,
        // next is 4, above 3, so it wraps to 1. The old phase is polled on this tick and the new
        // one on the next.
        if (next > m_pollMask) next = 1;
        if (m_pollMask & next) {
            m_phase = next;
            break;
        }
        if (next == phase) break;
    }
    // Without a transport neither poll marks itself pending, yet the phase still advances.
    if (phase == 1) pollState();
    if (phase == 2) pollTimecode();
}

void ZRWDMCaptureFilter::pollState() {
    if (!transport()) return;
    // Cleared in the reply handler whatever the status.
    m_pollPending = true;
    send(zravc::transportStateRequest(), [this](int status, std::vector<uint8_t> reply) {
        m_pollPending = false;
        long state = 0, parameter = 0;
        // A failed or unreadable reply keeps the last state and emits nothing.
        if (status == int(ZR1394Status::Ok) && zravc::transportState(reply, &state, &parameter)) {
            qCDebug(lcCamera).noquote() << QStringLiteral("cam state -> %1 %2")
                                               .arg(state & 0xFFFF, 4, 16, QLatin1Char('0'))
                                               .arg(parameter & 0xFFFF, 4, 16, QLatin1Char('0'));
            // m_state and m_parameter start at -1, so the first readable state is always reported.
            if (state != m_state || parameter != m_parameter) {
                m_state = state;
                m_parameter = parameter;
                Q_EMIT stateChanged(state, parameter);
            }
        }
        // Frames the device took in, and those lost on the way to the writer.
        ZRGraphBase* g = graphBase();
        // The counts are gathered after every state reply, even a failed one.
        if (!g || !g->graph()) return;
        int64_t notDropped = 0, dropped = 0;
        bool any = false;
        for (ZRGraph::NodeId id : g->graph()->nodeIds()) {
            ZRGraphNode* node = g->graph()->node(id);
            auto* counts = node ? node->as<IZRDroppedFrames>() : nullptr;
            if (!counts) continue;
            any = true;
            // Taken frames come from the device node only, while losses are summed over every
            // reporting node: device 1000 taken and 2 lost plus writer 3 lost emit (1000, 5).
            if (id == m_device) notDropped += counts->framesNotDropped();
            dropped += counts->framesDropped();
        }
        // Nothing is emitted when no node in the graph reports frame counts.
        if (any) Q_EMIT framesDropped(long(notDropped), long(dropped));
    });
}

void ZRWDMCaptureFilter::pollTimecode() {
    IZRAvcTransport* t = transport();
    if (!t) return;
    m_pollPending = true;
    // Read once and carried into both reply handlers to convert the code.
    const bool ntsc = t->isNtsc();
    send(zravc::timeCodeRequest(), [this, ntsc](int status, std::vector<uint8_t> reply) {
        // A failed transfer ends the poll with no time code reported.
        if (status != int(ZR1394Status::Ok)) {
            m_pollPending = false;
            return;
        }
        const long code = zravc::timeCode(reply, ntsc);
        // A reply to the time-code status that is not a refusal but reads invalid stays -1;
        // a camera that refuses the status is asked for its track number instead.
        if (code >= 0 || zravc::answers(zravc::timeCodeRequest(), reply, zravc::kStable)) {
            m_pollPending = false;
            timecodeRead(code);
            return;
        }
        // The pending flag stays set across this second request until its reply arrives.
        send(zravc::absoluteTrackRequest(), [this, ntsc](int status, std::vector<uint8_t> reply) {
            m_pollPending = false;
            if (status != int(ZR1394Status::Ok)) return;
            timecodeRead(zravc::timeCodeFromTrack(reply, ntsc));
        });
    });
}

void ZRWDMCaptureFilter::timecodeRead(long timecode) {
    // m_timecode starts at -1, so an invalid first read emits nothing; only changes reach
    // timecodeChanged.
    if (timecode == m_timecode) return;
    m_timecode = timecode;
    Q_EMIT timecodeChanged(timecode);
}

ZRGraphPin* ZRWDMCaptureFilter::inputPin(int index) {
    if (index != 0 && index != 1) return nullptr;
    ZRGraphBase* g = graphBase();
    if (!g) return nullptr;
    // With a mux the two inputs are its own, 0 for the first upstream and 1 for the second, as
    // connectUpstream wires them.
    if (ZRGraphNode* mux = g->node(m_dvMux)) return mux->inputPin(index);
    ZRGraphNode* device = g->node(m_device);
    // Without a mux only input 0 exists; index 1 gives null.
    return device && index == 0 ? device->inputPin(0) : nullptr;
}

ZRGraphPin* ZRWDMCaptureFilter::outputPin(int index) {
    if (index != 0) return nullptr;
    ZRGraphBase* g = graphBase();
    ZRGraphNode* device = g ? g->node(m_device) : nullptr;
    return device ? device->outputPin(0) : nullptr;
}

ZRGraphResult ZRWDMCaptureFilter::addFilters() {
    ZRGraphBase* g = graphBase();
    if (!g) return kZRGraphFail;
    // A failure here returns before the record or the stream types change.
    ZRGraphResult r = g->makeFilterEnumByDisplayName(&m_device, ZRDeviceCategory::VideoInput,
                                                     m_deviceName, QStringLiteral("WDM Capture"));
    if (!zrGraphSucceeded(r)) return r;
    m_record = g->copyDeviceRecord(m_deviceName);
    const int32_t family = familyMask();
    // Family 2 offers one interleaved DV stream and family 4 one video stream; any other family,
    // including 0 when no record was copied, offers video on both A and B.
    switch (family) {
    case 2:
        streamTypeA = kZRStreamInterleavedDV;
        streamTypeB.clear();
        break;
    case 4:
        streamTypeA = kZRStreamVideo;
        streamTypeB.clear();
        break;
    default:
        streamTypeA = streamTypeB = kZRStreamVideo;
        break;
    }
    // A playback of separate video and sound to a DV device is multiplexed first.
    if (family == 2 && upstreamA() && upstreamA()->streamTypeA == kZRStreamVideo) {
        r = g->addFilterByClsid(&m_dvMux, QString::fromLatin1(zroutsidefilters::kClsidDVMux),
                                QStringLiteral("DV Mux"));
        if (!zrGraphSucceeded(r)) return r;
    }
    setLastResult(kZRGraphOk);
    return kZRGraphOk;
}

ZRGraphResult ZRWDMCaptureFilter::findPins() {
    ZRGraphBase* g = graphBase();
    ZRGraphNode* device = g ? g->node(m_device) : nullptr;
    if (!device) return kZRGraphFail;
    // Fails without the device node, leaving the cached pin as it was.
    m_outputPin = device->outputPin(0);
    setLastResult(kZRGraphOk);
    return kZRGraphOk;
}

ZRGraphResult ZRWDMCaptureFilter::connectUpstream() {
    ZRGraphBase* g = graphBase();
    ZRGraphNode* device = g ? g->node(m_device) : nullptr;
    if (!device) return kZRGraphFail;
    // A capture has no upstream, so there is nothing to wire.
    if (!upstreamA()) return kZRGraphOk;
    if (ZRGraphNode* mux = g->node(m_dvMux)) {
        ZRGraphResult r = g->connectPins(upstreamPinA(), mux->inputPin(0));
        // Each step runs only if the last succeeded; the first failure is returned and earlier
        // connections stay in place.
        if (zrGraphSucceeded(r) && upstreamPinB())
            r = g->connectPins(upstreamPinB(), mux->inputPin(1));
        if (zrGraphSucceeded(r)) r = g->connectPins(mux->outputPin(0), device->inputPin(0));
        return r;
    }
    // Without a mux only the first upstream pin is connected.
    return g->connectPins(upstreamPinA(), device->inputPin(0));
}

ZRGraphResult ZRWDMCaptureFilter::connectInternal() {
    ZRGraphResult r = connectUpstream();
    if (!zrGraphSucceeded(r)) return r;
    // Polling starts only for a device with a transport, and only once: a repeated call keeps the
    // running timer.
    if (transport() && !m_timer) {
        m_timer = new QTimer;
        m_timer->setInterval(kPollMs);
        connect(m_timer, &QTimer::timeout, this, &ZRWDMCaptureFilter::doTimer);
        m_timer->start();
    }
    setLastResult(kZRGraphOk);
    return kZRGraphOk;
}

ZRGraphResult ZRWDMCaptureFilter::lookUpPins() {
    return findPins();
}

ZRGraphResult ZRWDMCaptureFilter::releasePins() {
    m_outputPin = nullptr;
    return kZRGraphOk;
}

ZRGraphResult ZRWDMCaptureFilter::teardown() {
    delete m_timer;
    m_timer = nullptr;
    // Cleared so a later build can poll again even if a reply never came.
    m_pollPending = false;
    (void)releasePins();
    (void)removeFilters();
    (void)releaseInterfaces();
    // Each step's result is ignored, so teardown always reports success.
    return kZRGraphOk;
}

ZRGraphResult ZRWDMCaptureFilter::disconnectFilters() {
    return kZRGraphOk;
}

ZRGraphResult ZRWDMCaptureFilter::removeFilters() {
    ZRGraphBase* g = graphBase();
    if (!g) {
        // Without a graph the handles are only forgotten and the call fails.
        m_dvMux = m_device = 0;
        return kZRGraphFail;
    }
    // A running or paused graph is stopped before its nodes are killed, and the mux goes before
    // the device it feeds.
    if (g->graph() && g->graph()->state() != ZRGraphState::Stopped) (void)g->setGraphState(0);
    (void)g->kill(&m_dvMux);
    (void)g->kill(&m_device);
    return kZRGraphOk;
}

ZRGraphResult ZRWDMCaptureFilter::releaseFilters() {
    // Forgets the handles without removing anything from the graph, unlike removeFilters.
    m_dvMux = m_device = 0;
    return kZRGraphOk;
}

ZRGraphResult ZRWDMCaptureFilter::releaseInterfaces() {
    // Afterwards familyMask and modelMask read 0 until addFilters copies a record again.
    m_record.reset();
    return kZRGraphOk;
}
