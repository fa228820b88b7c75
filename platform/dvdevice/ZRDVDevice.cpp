/*
 * Implements the DV output device over the IEEE 1394 backend: `open` resolves the device name to a
 * GUID and keeps that node's bus, `write` starts a transmission on the first frame or when the
 * frame size changes and then feeds frames into it, and `close` or a DRAIN stops it.
 * `m_transmitSize` is the shared state: 0 while no transmission runs, else the frame size of the
 * running one. The free functions at the end each ask a named device one request without opening
 * it.
 */
#include "platform/dvdevice/ZRDVDevice.h"

#include "platform/ieee1394/ZRAvcCommands.h"
#include "platform/ieee1394/ZRIeee1394Backend.h"
#include "platform/ieee1394/ZRResetWatch.h"

#include <cstring>
#include <span>
#include <vector>

namespace {

constexpr const char* kAvcKey = "AVC";
constexpr const char* kDrainKey = "DRAIN";
constexpr const char* kRepeatsKey = "REPEATS";
constexpr const char* kPresentKey = "PRESENT";
constexpr int kFrame525 = 120000;
constexpr int kFrame625 = 144000;

// A GUID of 0 never counts as on the bus; any other GUID is looked up through the backend.
bool nodeOnBus(uint64_t guid) {
    return guid != 0 &&
           zrieee1394::nodeStaysOnBus([guid] { return zrieee1394::busOfNode(guid) != nullptr; });
}

} // namespace

std::unique_ptr<IZRDevice> IZRCreateDeviceInstance(int type) {
    if (type != ZRDeviceDVOutput) return nullptr;
    return std::make_unique<ZRDVDevice>();
}

ZRDVDevice::~ZRDVDevice() {
    close();
}

// Closing first means any refusal below leaves the device closed, as the interface promises; the
// user name is not used. A size other than 120000 or 144000, a name giving GUID 0, or a node
// without a bus each return false.
bool ZRDVDevice::open(const char*, void* params) {
    close();
    const auto* p = static_cast<const ZRDeviceOpenParams*>(params);
    if (!p || (p->frameSize != kFrame525 && p->frameSize != kFrame625)) return false;
    const uint64_t guid = zr1394GuidFromText(p->deviceName.toStdString());
    if (guid == 0) return false;
    auto bus = zrieee1394::busOfNode(guid);
    if (!bus) return false;
    m_bus = std::move(bus);
    m_guid = guid;
    m_frameSize = p->frameSize;
    return true;
}

void ZRDVDevice::setValue(const char* key, long* value) {
    if (!m_bus || !key) return;
    // DRAIN ignores `value`. Clearing `m_transmitSize` makes the next write start a new
    // transmission.
    if (std::strcmp(key, kDrainKey) == 0) {
        // The bus sends what it holds before the transmission ends.
        if (m_transmitSize != 0) m_bus->stopTransmit(m_guid);
        m_transmitSize = 0;
        return;
    }
    if (!value || std::strcmp(key, kAvcKey) != 0) return;
    // The third argument is true for a device opened with 120000-byte (525-line) frames. Only
    // command requests are sent; the reply is dropped, so a set reports nothing.
    const zravc::Request request = zravc::request(*value, 0, m_frameSize == kFrame525);
    if (request.kind != zravc::Request::Kind::Command) return;
    std::vector<uint8_t> reply;
    m_bus->transact(m_guid, request.frame, &reply);
}

bool ZRDVDevice::getValue(const char* key, long* out) {
    if (!m_bus || !key || !out) return false;
    if (std::strcmp(key, kRepeatsKey) == 0) {
        *out = long(repeatedFrames());
        return true;
    }
    if (std::strcmp(key, kPresentKey) == 0) {
        *out = nodeOnBus(m_guid) ? 1 : 0;
        return true;
    }
    if (std::strcmp(key, kAvcKey) != 0) return false;
    const zravc::Frame request = zravc::transportStateRequest();
    std::vector<uint8_t> reply;
    // A failed transaction or an unreadable reply leaves `*out` untouched.
    if (m_bus->transact(m_guid, request, &reply) != ZR1394Status::Ok) return false;
    long state = 0, parameter = 0;
    if (!zravc::transportState(reply, &state, &parameter)) return false;
    *out = zravc::modeCode(state, parameter);
    return true;
}

bool ZRDVDevice::write(const void* data, int size) {
    if (!m_bus || !data || (size != kFrame525 && size != kFrame625)) return false;
    const std::span<const uint8_t> frame(static_cast<const uint8_t*>(data), size_t(size));
    // The header block's DSF bit, not the size asked for at open, decides the system.
    const bool pal = (frame[3] & 0x80) != 0;
    // A frame whose flag disagrees with its size is refused before the transmission is touched:
    // 144000 bytes with the bit clear return false.
    if (pal != (size == kFrame625)) return false;
    // A change of size, say 120000 to 144000, stops the running transmission and starts one for
    // the new system. If that start fails, `m_transmitSize` stays 0 and the next write tries
    // again.
    if (m_transmitSize != size) {
        if (m_transmitSize != 0) m_bus->stopTransmit(m_guid);
        m_transmitSize = 0;
        if (!m_bus->startTransmit(m_guid, pal)) return false;
        m_transmitSize = size;
    }
    if (m_bus->transmit(m_guid, frame)) return true;
    // A transmission that refuses a whole frame has ended (its node left the bus): the next
    // write starts a new one, which a node plugged back in takes.
    m_bus->stopTransmit(m_guid);
    m_transmitSize = 0;
    return false;
}

void ZRDVDevice::close() {
    // Returns at once when already closed, so the destructor's call after an explicit close does
    // nothing.
    if (!m_bus) return;
    if (m_transmitSize != 0) m_bus->stopTransmit(m_guid);
    m_transmitSize = 0;
    m_bus.reset();
    m_guid = 0;
    m_frameSize = 0;
}

int64_t ZRDVDevice::repeatedFrames() const {
    // A closed device reports 0.
    return m_bus ? m_bus->repeatedFrames(m_guid) : 0;
}

namespace {

// The reply of the device `deviceName` to `request`; empty when no such device answered.
std::vector<uint8_t> askDevice(const QString& deviceName, const zravc::Frame& request) {
    std::vector<uint8_t> reply;
    const uint64_t guid = zr1394GuidFromText(deviceName.toStdString());
    const std::shared_ptr<IZR1394Bus> bus = guid ? zrieee1394::busOfNode(guid) : nullptr;
    // Any failure clears the reply, so callers see an empty reply both for a device not found and
    // for one that did not answer.
    if (!bus || bus->transact(guid, request, &reply) != ZR1394Status::Ok) reply.clear();
    return reply;
}

} // namespace

bool zrDVDevicePresent(const QString& deviceName) {
    return nodeOnBus(zr1394GuidFromText(deviceName.toStdString()));
}

std::optional<bool> zrDVDeviceIsNtsc(const QString& deviceName) {
    return zravc::signalModeNtsc(askDevice(deviceName, zravc::signalModeRequest()));
}

bool zrDVDeviceCommand(const QString& deviceName, long code) {
    // The system matters to a locate only, which a transport code without parameter is not.
    const zravc::Request request = zravc::request(code, 0, false);
    if (request.kind != zravc::Request::Kind::Command) return false;
    return zravc::answers(request.frame, askDevice(deviceName, request.frame), zravc::kAccepted);
}

std::optional<long> zrDVDeviceState(const QString& deviceName) {
    long state = 0, parameter = 0;
    if (!zravc::transportState(askDevice(deviceName, zravc::transportStateRequest()), &state,
                               &parameter))
        return std::nullopt;
    return zravc::modeCode(state, parameter);
}

std::optional<uint32_t> zrDVDeviceTimeCode(const QString& deviceName) {
    // An unknown signal mode is taken as not NTSC. A negative time code from the first request
    // falls back to the absolute track reply.
    const bool ntsc = zrDVDeviceIsNtsc(deviceName).value_or(false);
    long code = zravc::timeCode(askDevice(deviceName, zravc::timeCodeRequest()), ntsc);
    if (code < 0)
        code = zravc::timeCodeFromTrack(askDevice(deviceName, zravc::absoluteTrackRequest()), ntsc);
    if (code < 0) return std::nullopt;
    return uint32_t(code);
}
