#pragma once

#include "platform/dvdevice/IZRDevice.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class IZR1394Bus;

/// The DV output to a camcorder or deck on an IEEE 1394 bus: `open` finds the node of the
/// device name's GUID on a registered bus (the machine's, or the simulated camcorder); the
/// first frame written starts the bus's transmission in the system of the frame's DSF bit (a
/// frame of the other system restarts it); `write` blocks while the bus's queue of three frames
/// is full, which paces a caller at the frame rate, and fails at once once the node left the bus
/// (the next write then starts the transmission anew). "AVC": set turns a transport code into the
/// AV/C tape command of the transport mapping and sends it; get asks the transport state and
/// gives its transport code (0 for a state without one). "DRAIN": set returns once the device
/// took every frame written and ends the transmission there (the next write starts it again),
/// so that the bus repeats no frame after the last. "REPEATS": get gives `repeatedFrames`.
/// "PRESENT": get gives 1 while the node is on a registered bus, else 0; a node missing is
/// looked for again while a bus reset may still be settling (`zrieee1394::nodeStaysOnBus`, a
/// second at most), so that a write refused during a reset is not taken for a device gone.
/// Thread-safety: one thread at a time (the bus is safe on its own).
class ZRDVDevice final : public IZRDevice {
public:
    ZRDVDevice() = default;
    /// Closes the device.
    ~ZRDVDevice() override;

    bool open(const char* name, void* params) override;
    void setValue(const char* key, long* value) override;
    bool getValue(const char* key, long* out) override;
    bool write(const void* data, int size) override;
    void close() override;

    bool isOpen() const { return m_bus != nullptr; }
    uint64_t guid() const { return m_guid; }
    /// Frames the bus repeated since the transmission started.
    int64_t repeatedFrames() const;

private:
    std::shared_ptr<IZR1394Bus> m_bus;
    uint64_t m_guid = 0;
    int m_frameSize = 0;
    /// The system the transmission runs in: 0 none yet, else the frame size.
    int m_transmitSize = 0;
};

/// Whether the camcorder or deck of the device name `deviceName` ("ieee1394:" and its GUID)
/// plays and records 525-line DV (true) or 625-line DV (false), as it answers the signal-mode
/// status; nothing when no such device is on a bus or it does not say.
std::optional<bool> zrDVDeviceIsNtsc(const QString& deviceName);
/// The time code of the tape in that device (packed BCD hh:mm:ss:ff), as its TIME CODE status
/// or, without a time-code reader, its track number gives it; nothing when it does not say.
std::optional<uint32_t> zrDVDeviceTimeCode(const QString& deviceName);
/// Sends that device the AV/C tape command of transport code `code` (as "AVC" set does); true
/// when the device accepted it.
bool zrDVDeviceCommand(const QString& deviceName, long code);
/// That device's transport state as a transport code (as "AVC" get gives it; 0 for a state
/// without one); nothing when it does not say.
std::optional<long> zrDVDeviceState(const QString& deviceName);
/// Whether that device is on a bus: a node missing is looked for again while a bus reset may
/// still be settling (a second at most), as "PRESENT" does.
bool zrDVDevicePresent(const QString& deviceName);
/// These ask the device and wait for its answer (a device that does not answer holds the
/// caller for the bus's time-out): the window asks through `ZRDVDeviceAsker`.
