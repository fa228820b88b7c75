/*
 * Turns IEEE 1394 nodes into capture devices and back. devices lists each tape or camera node
 * under a display name built from its GUID, and createNode parses that name and builds a
 * ZRDVCameraNode for a node still on the bus. Every registered bus is kept in a process-wide list
 * so that busOfNode can find the bus that holds a GUID. registerBus opens the real bus once;
 * simulatedTapeOf parses a tape description, and registerSimulatedCamcorder builds and registers a
 * single simulated camcorder.
 */
#include "platform/ieee1394/ZRIeee1394Backend.h"

#include "platform/ieee1394/ZRDVCameraNode.h"
#include "platform/ieee1394/ZRGeneratedTape.h"
#include "platform/ieee1394/ZRRaw1394Bus.h"
#include "platform/ieee1394/ZRSimulatedCamcorder.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

std::string zr1394GuidText(uint64_t guid) {
    char text[17];
    // The GUID is written as sixteen uppercase hex digits with leading zeros: 0x1A2B gives
    // 0000000000001A2B.
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(guid));
    return text;
}

// The prefix is optional. Text that is not exactly 16 hex digits after it gives 0. Either case is
// read, so this reverses zr1394GuidText.
uint64_t zr1394GuidFromText(std::string_view text) {
    if (text.starts_with(zrieee1394::kDisplayNamePrefix))
        text.remove_prefix(std::string_view(zrieee1394::kDisplayNamePrefix).size());
    if (text.size() != 16) return 0;
    uint64_t guid = 0;
    for (const char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (v < 0) return 0;
        // Each digit shifts the value four bits left; 16 digits fill 64 bits exactly.
        guid = guid << 4 | uint64_t(v);
    }
    return guid;
}

namespace zrieee1394 {

ZRIeee1394Backend::ZRIeee1394Backend(std::shared_ptr<IZR1394Bus> bus) : m_bus(std::move(bus)) {}

std::vector<ZRDeviceDescriptor> ZRIeee1394Backend::devices(ZRDeviceCategory category) {
    std::vector<ZRDeviceDescriptor> out;
    if (category != ZRDeviceCategory::VideoInput) return out;
    for (const ZR1394Node& node : m_bus->nodes()) {
        // Nodes with neither subunit, including those that are not AV/C, are not listed.
        if (!node.tape && !node.camera) continue;
        ZRDeviceDescriptor d;
        d.displayName = kDisplayNamePrefix + zr1394GuidText(node.guid);
        d.friendlyName = node.label.empty() ? "DV Camcorder" : node.label;
        d.description = "IEEE 1394 DV device";
        ZRExternalDevice device;
        // The records reverse the ID's bytes; handing it reversed leaves them the GUID.
        device.id = __builtin_bswap64(node.guid);
        device.port = 8;
        device.deviceType = node.tape ? 4104 : 4996;
        device.hasAudio = device.hasVideo = device.normalRate = 1;
        d.device = device;
        d.transport = ZRExternalTransport{};
        out.push_back(std::move(d));
    }
    return out;
}

std::unique_ptr<ZRGraphNode> ZRIeee1394Backend::createNode(ZRDeviceCategory category,
                                                           const std::string& displayName) {
    if (category != ZRDeviceCategory::VideoInput || !displayName.starts_with(kDisplayNamePrefix))
        return nullptr;
    const uint64_t guid = zr1394GuidFromText(displayName);
    // The node is looked up on the bus now, so a name of a device that has left gives null.
    for (const ZR1394Node& node : m_bus->nodes())
        if (node.guid == guid && (node.tape || node.camera))
            return std::make_unique<ZRDVCameraNode>(m_bus, guid, node.label);
    return nullptr;
}

namespace {

std::mutex& busesMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::shared_ptr<IZR1394Bus>>& buses() {
    static std::vector<std::shared_ptr<IZR1394Bus>> b;
    return b;
}

} // namespace

void registerBusBackend(std::shared_ptr<IZR1394Bus> bus) {
    {
        std::lock_guard lock(busesMutex());
        buses().push_back(bus);
    }
    ZRDeviceRegistry::instance().add(std::make_shared<ZRIeee1394Backend>(std::move(bus)));
}

std::shared_ptr<IZR1394Bus> busOfNode(uint64_t guid) {
    std::vector<std::shared_ptr<IZR1394Bus>> all;
    {
        std::lock_guard lock(busesMutex());
        // The list is copied under the lock and searched outside it, so the bus queries in nodes()
        // do not hold up registrations.
        all = buses();
    }
    for (const auto& bus : all)
        for (const ZR1394Node& node : bus->nodes())
            if (node.guid == guid) return bus;
    return nullptr;
}

bool registerBus() {
    static std::once_flag once;
    static bool registered = false;
    // The open runs at most once; a failed open is not retried, and every later call returns
    // false.
    std::call_once(once, [] {
        auto bus = ZRRaw1394Bus::open();
        if (!bus) return;
        registerBusBackend(std::move(bus));
        registered = true;
    });
    return registered;
}

std::optional<SimulatedTape> simulatedTapeOf(std::string_view text) {
    SimulatedTape tape;
    // An empty text gives the default tape: PAL, 250 frames, no drop frame.
    if (text.empty()) return tape;
    const size_t comma = text.find(',');
    const std::string_view standard = text.substr(0, comma);
    if (standard == "ntsc")
        tape.ntsc = true;
    else if (standard != "pal")
        return std::nullopt;
    const int rate = tape.ntsc ? 30 : 25;
    // Without a length the tape runs ten seconds: 250 frames on PAL, 300 on NTSC.
    tape.frames = 10 * rate;
    if (comma == std::string_view::npos) return tape;
    std::string_view length = text.substr(comma + 1);
    if (const size_t second = length.find(','); second != std::string_view::npos) {
        // A second comma is accepted only on NTSC and only when exactly df follows it, so
        // pal,90,df is refused.
        if (!tape.ntsc || length.substr(second + 1) != "df") return std::nullopt;
        tape.dropFrame = true;
        length = length.substr(0, second);
    }
    int64_t seconds = 0;
    // At most six digits are read, so the sum cannot overflow before the range check. Example:
    // ntsc,90,df gives 90 × 30 = 2700 frames with drop frame.
    if (length.empty() || length.size() > 6) return std::nullopt;
    for (const char c : length) {
        if (c < '0' || c > '9') return std::nullopt;
        seconds = seconds * 10 + (c - '0');
    }
    if (seconds < 1 || seconds > 36000) return std::nullopt;
    tape.frames = seconds * rate;
    return tape;
}

std::shared_ptr<ZRSimulatedCamcorder> registerSimulatedCamcorder(const SimulatedTape& tape) {
    static std::once_flag once;
    static std::shared_ptr<ZRSimulatedCamcorder> camcorder;
    // Only the first call's tape is used; later calls return the same camcorder whatever they
    // pass.
    std::call_once(once, [&tape] {
        // Ten seconds are made; a longer tape repeats them.
        const int64_t made = std::min<int64_t>(tape.frames, tape.ntsc ? 300 : 250);
        camcorder = std::make_shared<ZRSimulatedCamcorder>(
            0x0800460001C0FFEEull, "Simulated DV Camcorder",
            generatedTape(int(std::max<int64_t>(made, 1)), tape.ntsc));
        camcorder->setTapeLength(tape.frames);
        camcorder->setDropFrame(tape.dropFrame);
        // It takes what is sent to it at the frame rate, as a camcorder on a real bus does: a
        // sender paced by its writes plays in real time.
        camcorder->setTransmitPacing(true);
        registerBusBackend(camcorder);
    });
    return camcorder;
}

} // namespace zrieee1394
