/*
 * Implements the IEEE 1394 bus on libraw1394, libavc1394 and libiec61883. One handle per port
 * serves node listing, GUID lookup and AV/C transactions under m_mutex. Each receive or transmit
 * stream gets its own handle, plug connection, DV object and a thread running loop, and the
 * streams are kept in maps by GUID under m_streamMutex. Bus resets reach a stream through a static
 * handle-to-stream registry; its thread then reports Reset and watches for the node, reporting
 * Lost if it stays away. Frames to send pass through the stream's ZRDVTransmitQueue, which the
 * transmit callback drains.
 */
#include "platform/ieee1394/ZRRaw1394Bus.h"

#include "platform/ieee1394/ZRDVTransmitQueue.h"
#include "platform/ieee1394/ZRResetWatch.h"
#include "platform/segments/DvFrame.h"

#include <libavc1394/avc1394.h>
#include <libavc1394/rom1394.h>
#include <libiec61883/iec61883.h>
#include <libraw1394/raw1394.h>

#include <atomic>
#include <poll.h>
#include <thread>

namespace zrieee1394 {

namespace {

raw1394handle_t handleOf(void* h) {
    return static_cast<raw1394handle_t>(h);
}

// A node's index on the bus is OR-ed into this to form its node ID.
constexpr nodeid_t kLocalBus = 0xFFC0;
// The transmit callback asks for whole blocks of this size.
constexpr size_t kDifBlock = 80;

// AV/C frames travel as quadlets whose first byte is the most significant.
std::vector<quadlet_t> toQuadlets(std::span<const uint8_t> bytes) {
    // The count is rounded up and the unused bytes of the last quadlet stay zero. Example: 01 02
    // 03 04 05 gives 0x01020304 and 0x05000000.
    std::vector<quadlet_t> q((bytes.size() + 3) / 4, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        q[i / 4] |= quadlet_t(bytes[i]) << (24 - 8 * (i % 4));
    return q;
}

} // namespace

/// One stream (receive or transmit) on a handle and thread of its own.
struct ZRRaw1394Bus::Stream {
    ZRRaw1394Bus* bus = nullptr;
    uint64_t guid = 0;
    int port = 0;
    nodeid_t node = 0;
    raw1394handle_t handle = nullptr;
    iec61883_dv_fb_t receiver = nullptr;
    iec61883_dv_t transmitter = nullptr;
    int channel = -1, oplug = -1, iplug = -1, bandwidth = 0;
    bool sending = false;
    FrameSink sink;
    std::atomic<bool> quit{false};
    std::atomic<bool> reset{false};
    std::thread thread;
    ZRDVTransmitQueue frames;

    // The steps run in this order. Setting quit and closing the queue end the loop and any blocked
    // push. The thread is joined before the DV objects it drives are closed. Then the plug
    // connection is broken in the direction it was made, and the handle is destroyed.
    ~Stream() {
        quit = true;
        frames.close();
        if (thread.joinable()) thread.join();
        if (receiver) iec61883_dv_fb_close(receiver);
        if (transmitter) iec61883_dv_close(transmitter);
        if (handle) {
            const nodeid_t local = raw1394_get_local_id(handle);
            if (channel >= 0) {
                if (sending)
                    iec61883_cmp_disconnect(handle, local, oplug, node, iplug, channel, bandwidth);
                else
                    iec61883_cmp_disconnect(handle, node, oplug, local, iplug, channel, bandwidth);
            }
            raw1394_destroy_handle(handle);
        }
    }

    static std::mutex& registryMutex() {
        static std::mutex m;
        return m;
    }
    // libiec61883 owns the handles' user data: the reset handler finds its stream here.
    static std::map<raw1394handle_t, Stream*>& registry() {
        static std::map<raw1394handle_t, Stream*> r;
        return r;
    }

    // Runs inside raw1394_loop_iterate on the stream's thread and only sets the flag that loop
    // checks after the iteration.
    static int onReset(raw1394handle_t h, unsigned int generation) {
        raw1394_update_generation(h, generation);
        std::lock_guard lock(registryMutex());
        auto it = registry().find(h);
        if (it != registry().end()) it->second->reset = true;
        return 0;
    }

    // Runs on the stream's thread for each frame; complete is passed on so the node can count
    // incomplete frames as dropped.
    static int onFrame(unsigned char* data, int length, int complete, void* opaque) {
        auto* s = static_cast<Stream*>(opaque);
        if (s->sink) s->sink(std::span<const uint8_t>(data, size_t(length)), complete != 0);
        return 0;
    }

    static int onTransmit(unsigned char* data, int blocks, unsigned int, void* opaque) {
        // Example: 10 blocks ask for 10 × 80 = 800 bytes of the stream.
        static_cast<Stream*>(opaque)->frames.fill(data, size_t(blocks) * kDifBlock);
        return 0;
    }

    void loop() {
        const int fd = raw1394_get_fd(handle);
        // After a reset the node is looked for at each turn while the stream goes on: one whose
        // ROM does not read yet (the bus still settling) is no node lost.
        ZRResetWatch watch;
        while (!quit) {
            pollfd p{fd, POLLIN | POLLERR | POLLHUP | POLLPRI, 0};
            // The 100 ms timeout lets quit and the reset watch be checked when no event arrives.
            const int r = ::poll(&p, 1, 100);
            // The handle failing ends the stream; its node may still be on the bus, and no loss
            // is told.
            if (r > 0 && raw1394_loop_iterate(handle) < 0) break;
            // exchange clears the flag so each reset is reported once, and a further reset
            // restarts the watch.
            if (reset.exchange(false)) {
                bus->notice(Notice::Reset, guid);
                watch.reset(ZRResetWatch::Clock::now());
            }
            if (watch.looking()) {
                int port = 0, nodeNow = 0;
                const bool found = bus->locate(guid, &port, &nodeNow);
                // Only the Left verdict ends the stream; a node missing just after a reset may
                // still be settling.
                if (watch.look(found, ZRResetWatch::Clock::now()) == ZRResetWatch::Verdict::Left) {
                    bus->notice(Notice::Lost, guid);
                    break;
                }
            }
        }
        // However the stream ended (a stop, its node lost, the handle failing), nothing is sent
        // any more: a writer waiting for room in the queue, and every later one, hears so at once
        // rather than waiting for good.
        frames.close();
    }
};

std::shared_ptr<ZRRaw1394Bus> ZRRaw1394Bus::open() {
    raw1394handle_t probe = raw1394_new_handle();
    // The probe handle only counts ports, and a negative count is taken as none. A port whose
    // handle cannot be opened is not added to m_handles.
    if (!probe) return nullptr;
    std::shared_ptr<ZRRaw1394Bus> bus(new ZRRaw1394Bus);
    bus->m_ports = std::max(raw1394_get_port_info(probe, nullptr, 0), 0);
    raw1394_destroy_handle(probe);
    for (int port = 0; port < bus->m_ports; ++port)
        if (raw1394handle_t h = raw1394_new_handle_on_port(port)) bus->m_handles.push_back(h);
    return bus;
}

// Streams go first, since their destructors join threads that call locate and notice on this bus.
ZRRaw1394Bus::~ZRRaw1394Bus() {
    {
        std::lock_guard lock(m_streamMutex);
        m_receivers.clear();
        m_transmitters.clear();
    }
    for (void* h : m_handles)
        raw1394_destroy_handle(handleOf(h));
}

std::vector<ZR1394Node> ZRRaw1394Bus::nodes() {
    std::vector<ZR1394Node> out;
    std::lock_guard lock(m_mutex);
    for (void* hv : m_handles) {
        raw1394handle_t h = handleOf(hv);
        const int count = raw1394_get_nodecount(h);
        const nodeid_t local = raw1394_get_local_id(h);
        for (int n = 0; n < count; ++n) {
            const nodeid_t node = kLocalBus | nodeid_t(n);
            // The local node is skipped, and a node whose ROM directory cannot be read is left
            // out.
            if (node == local) continue;
            rom1394_directory dir{};
            if (rom1394_get_directory(h, node, &dir) < 0) continue;
            ZR1394Node found;
            found.guid = rom1394_get_guid(h, node);
            if (dir.label) found.label = dir.label;
            // Subunits are queried only on AV/C nodes; other nodes are listed with neither flag
            // set.
            if (rom1394_get_node_type(&dir) == ROM1394_NODE_TYPE_AVC) {
                found.tape = avc1394_check_subunit_type(h, node, AVC1394_SUBUNIT_TYPE_VCR) != 0;
                found.camera =
                    avc1394_check_subunit_type(h, node, AVC1394_SUBUNIT_TYPE_VIDEO_CAMERA) != 0;
            }
            rom1394_free_directory(&dir);
            out.push_back(std::move(found));
        }
    }
    return out;
}

// port is an index into m_handles, and the first match wins.
bool ZRRaw1394Bus::locate(uint64_t guid, int* port, int* node) {
    std::lock_guard lock(m_mutex);
    for (size_t p = 0; p < m_handles.size(); ++p) {
        raw1394handle_t h = handleOf(m_handles[p]);
        const int count = raw1394_get_nodecount(h);
        for (int n = 0; n < count; ++n)
            if (rom1394_get_guid(h, kLocalBus | nodeid_t(n)) == guid) {
                *port = int(p);
                *node = kLocalBus | n;
                return true;
            }
    }
    return false;
}

ZR1394Status ZRRaw1394Bus::transact(uint64_t guid, std::span<const uint8_t> request,
                                    std::vector<uint8_t>* reply) {
    reply->clear();
    int port = 0, node = 0;
    // locate takes m_mutex itself, so it runs before the lock below is taken.
    if (request.empty() || !locate(guid, &port, &node)) return ZR1394Status::NodeGone;
    std::lock_guard lock(m_mutex);
    raw1394handle_t h = handleOf(m_handles[size_t(port)]);
    const unsigned int generation = raw1394_get_generation(h);
    std::vector<quadlet_t> q = toQuadlets(request);
    unsigned int length = 0;
    quadlet_t* answer =
        avc1394_transaction_block2(h, nodeid_t(node), q.data(), int(q.size()), &length, 2);
    // A reset in flight may have moved the node: the reply, if any, is not trusted.
    if (raw1394_get_generation(h) != generation) return ZR1394Status::Reset;
    if (!answer) return ZR1394Status::NoReply;
    // Quadlets are unpacked with the most significant byte first, so a reply's length is a
    // multiple of four.
    for (unsigned int i = 0; i < length; ++i)
        for (int b = 0; b < 4; ++b)
            reply->push_back(uint8_t(answer[i] >> (24 - 8 * b)));
    avc1394_transaction_block_close(h);
    return ZR1394Status::Ok;
}

bool ZRRaw1394Bus::startReceive(uint64_t guid, FrameSink sink) {
    int port = 0, node = 0;
    if (!sink || !locate(guid, &port, &node)) return false;
    std::lock_guard lock(m_streamMutex);
    // Only one receive stream exists per GUID; a second start fails.
    if (m_receivers.count(guid)) return false;
    auto s = std::make_unique<Stream>();
    s->bus = this;
    s->guid = guid;
    s->port = port;
    s->node = nodeid_t(node);
    s->sink = std::move(sink);
    s->handle = raw1394_new_handle_on_port(port);
    if (!s->handle) return false;
    {
        std::lock_guard r(Stream::registryMutex());
        // The stream is registered before the reset handler is set, so a reset during setup finds
        // it.
        Stream::registry()[s->handle] = s.get();
    }
    raw1394_set_bus_reset_handler(s->handle, &Stream::onReset);
    // The device's output plug is connected to the local node; the channel it returns is kept for
    // the disconnect.
    s->channel = iec61883_cmp_connect(s->handle, s->node, &s->oplug,
                                      raw1394_get_local_id(s->handle), &s->iplug, &s->bandwidth);
    // A device without plugs broadcasts on channel 63.
    const int channel = s->channel >= 0 ? s->channel : 63;
    s->receiver = iec61883_dv_fb_init(s->handle, &Stream::onFrame, s.get());
    if (!s->receiver || iec61883_dv_fb_start(s->receiver, channel) < 0) {
        std::lock_guard r(Stream::registryMutex());
        Stream::registry().erase(s->handle);
        return false;
    }
    Stream* raw = s.get();
    // The thread gets a plain pointer; the map entry owns the stream, and its destructor joins the
    // thread.
    s->thread = std::thread([raw] { raw->loop(); });
    m_receivers[guid] = std::move(s);
    return true;
}

void ZRRaw1394Bus::stopReceive(uint64_t guid) {
    std::unique_ptr<Stream> s;
    {
        std::lock_guard lock(m_streamMutex);
        auto it = m_receivers.find(guid);
        if (it == m_receivers.end()) return;
        s = std::move(it->second);
        m_receivers.erase(it);
    }
    raw1394handle_t h = s->handle;
    // The stream is destroyed outside m_streamMutex because its destructor joins the thread. Its
    // registry entry is removed only after the handle that keys it is gone.
    s.reset();
    std::lock_guard r(Stream::registryMutex());
    Stream::registry().erase(h);
}

bool ZRRaw1394Bus::startTransmit(uint64_t guid, bool pal) {
    int port = 0, node = 0;
    if (!locate(guid, &port, &node)) return false;
    std::lock_guard lock(m_streamMutex);
    if (m_transmitters.count(guid)) return false;
    // A previous transmit's repeat count is dropped as the new stream starts.
    m_lastRepeats.erase(guid);
    auto s = std::make_unique<Stream>();
    s->bus = this;
    s->guid = guid;
    s->port = port;
    s->node = nodeid_t(node);
    s->sending = true;
    s->handle = raw1394_new_handle_on_port(port);
    if (!s->handle) return false;
    {
        std::lock_guard r(Stream::registryMutex());
        Stream::registry()[s->handle] = s.get();
    }
    raw1394_set_bus_reset_handler(s->handle, &Stream::onReset);
    // Here the local output plug feeds the device's input, the reverse of receiving, and the
    // destructor disconnects in the same direction.
    s->channel = iec61883_cmp_connect(s->handle, raw1394_get_local_id(s->handle), &s->oplug,
                                      s->node, &s->iplug, &s->bandwidth);
    const int channel = s->channel >= 0 ? s->channel : 63;
    // libiec61883 takes 1 here for PAL and 0 for NTSC.
    s->transmitter = iec61883_dv_xmit_init(s->handle, pal ? 1 : 0, &Stream::onTransmit, s.get());
    if (!s->transmitter || iec61883_dv_xmit_start(s->transmitter, channel) < 0) {
        std::lock_guard r(Stream::registryMutex());
        Stream::registry().erase(s->handle);
        return false;
    }
    Stream* raw = s.get();
    s->thread = std::thread([raw] { raw->loop(); });
    m_transmitters[guid] = std::move(s);
    return true;
}

bool ZRRaw1394Bus::transmit(uint64_t guid, std::span<const uint8_t> frame) {
    // Only whole DV frames are queued; other sizes fail before the stream is looked up.
    if (!segments::isWholeDvFrame(frame.size())) return false;
    Stream* s = nullptr;
    {
        std::lock_guard lock(m_streamMutex);
        auto it = m_transmitters.find(guid);
        if (it == m_transmitters.end()) return false;
        // The pointer is used after the lock is released, so push can wait for room without
        // holding m_streamMutex.
        s = it->second.get();
    }
    // Waits while the queue is full; false once the stream ended (its node lost).
    return s->frames.push(frame);
}

void ZRRaw1394Bus::stopTransmit(uint64_t guid) {
    std::unique_ptr<Stream> s;
    int64_t repeats = 0;
    {
        std::lock_guard lock(m_streamMutex);
        auto it = m_transmitters.find(guid);
        if (it == m_transmitters.end()) return;
        s = std::move(it->second);
        m_transmitters.erase(it);
    }
    // The queue drains at the frame rate; a stalled bus gives up after two seconds, and a
    // stream whose node was lost at once.
    s->frames.waitEmpty(std::chrono::seconds(2));
    // The count is kept so that repeatedFrames can still report it after the stream is gone, until
    // the next startTransmit.
    repeats = s->frames.repeats();
    {
        std::lock_guard lock(m_streamMutex);
        m_lastRepeats[guid] = repeats;
    }
    raw1394handle_t h = s->handle;
    s.reset();
    std::lock_guard r(Stream::registryMutex());
    Stream::registry().erase(h);
}

// Returns the live stream's count while it transmits, else the last stopped stream's, else 0.
int64_t ZRRaw1394Bus::repeatedFrames(uint64_t guid) {
    std::lock_guard lock(m_streamMutex);
    auto it = m_transmitters.find(guid);
    if (it != m_transmitters.end()) return it->second->frames.repeats();
    auto last = m_lastRepeats.find(guid);
    return last == m_lastRepeats.end() ? 0 : last->second;
}

void ZRRaw1394Bus::notice(Notice what, uint64_t guid) {
    // Sinks run with m_noticeMutex held on the reporting stream's thread, so removeNoticeSink
    // waits until a call in progress returns.
    std::lock_guard lock(m_noticeMutex);
    for (auto& [id, sink] : m_noticeSinks)
        sink(what, guid);
}

int ZRRaw1394Bus::addNoticeSink(NoticeSink sink) {
    std::lock_guard lock(m_noticeMutex);
    // Each call takes the next ID, so no ID is handed out twice.
    const int id = m_nextNotice++;
    m_noticeSinks[id] = std::move(sink);
    return id;
}

void ZRRaw1394Bus::removeNoticeSink(int id) {
    std::lock_guard lock(m_noticeMutex);
    m_noticeSinks.erase(id);
}

} // namespace zrieee1394
