#pragma once

#include "platform/graph/ZRDeviceRegistry.h"
#include "platform/ieee1394/ZR1394Bus.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace zrieee1394 {

class ZRSimulatedCamcorder;

/// The DV camcorders and decks of one IEEE 1394 bus as capture devices: every node with a tape
/// or camera subunit is a video input device named "ieee1394:" and its GUID, with the ROM's
/// label as friendly name (or "DV Camcorder" without one), the GUID as its external device ID
/// (reordered as the records expect), port 8 (the IEEE 1394 bus), device type 4104 (video
/// cassette recorder) for a tape subunit, else 4996 (camera). Its nodes are `ZRDVCameraNode`s.
/// Thread-safety: as the bus.
class ZRIeee1394Backend final : public IZRDeviceBackend {
public:
    explicit ZRIeee1394Backend(std::shared_ptr<IZR1394Bus> bus);

    const std::shared_ptr<IZR1394Bus>& bus() const { return m_bus; }
    std::vector<ZRDeviceDescriptor> devices(ZRDeviceCategory category) override;
    std::unique_ptr<ZRGraphNode> createNode(ZRDeviceCategory category,
                                            const std::string& displayName) override;

private:
    std::shared_ptr<IZR1394Bus> m_bus;
};

/// The display-name prefix of IEEE 1394 devices.
inline constexpr const char* kDisplayNamePrefix = "ieee1394:";

/// Adds a bus's devices to the device registry and the bus to those `busOfNode` searches.
void registerBusBackend(std::shared_ptr<IZR1394Bus> bus);
/// The registered bus with a node of `guid` on it now; null when none has.
std::shared_ptr<IZR1394Bus> busOfNode(uint64_t guid);

/// Adds the machine's IEEE 1394 buses (libraw1394) to the device registry; false when the
/// library cannot open a handle (no firewire support), which leaves the registry unchanged.
bool registerBus();
/// The tape of the simulated camcorder: its TV standard, its length in frames and, on NTSC,
/// whether its time code counts in drop frames.
struct SimulatedTape {
    bool ntsc = false;
    int64_t frames = 250;
    bool dropFrame = false;
};
/// The tape `text` names: "pal" or "ntsc", with a length in seconds after a comma ("ntsc,90"),
/// and for NTSC "df" after a second comma for drop-frame time code ("ntsc,90,df"); the default
/// tape (ten seconds of PAL) for an empty text; nothing for a text it cannot read or a length
/// outside 1 second to 10 hours.
std::optional<SimulatedTape> simulatedTapeOf(std::string_view text);
/// Adds a simulated camcorder with a generated tape (`tape`; ten seconds of PAL by default) to
/// the device registry, once per process, and returns it; the first call's tape holds. A tape
/// longer than ten seconds repeats its first ten seconds' pictures and sound, its time code
/// running on. It takes frames sent to it at the frame rate (paced).
std::shared_ptr<ZRSimulatedCamcorder> registerSimulatedCamcorder(const SimulatedTape& tape = {});

} // namespace zrieee1394
