#pragma once

// The simulated camcorder the output tests send to, on the bus list (and so in the device
// list) once per process.

#include "platform/ieee1394/ZRIeee1394Backend.h"
#include "platform/ieee1394/ZRSimulatedCamcorder.h"

#include <QString>

#include <memory>

namespace livecam {

inline constexpr uint64_t kGuid = 0x0800460001D00D01ull;

inline zrieee1394::ZRSimulatedCamcorder& camcorder() {
    static std::shared_ptr<zrieee1394::ZRSimulatedCamcorder> c = [] {
        auto made = std::make_shared<zrieee1394::ZRSimulatedCamcorder>(
            kGuid, "Live Output Camcorder", zrieee1394::ZRSimulatedCamcorder::Frames{});
        zrieee1394::registerBusBackend(made);
        return made;
    }();
    return *c;
}

/// The name the device lists give the camcorder of GUID `guid`.
inline QString deviceNameOf(uint64_t guid) {
    return QStringLiteral("ieee1394:") + QString::fromStdString(zr1394GuidText(guid));
}

inline QString deviceName() {
    return deviceNameOf(kGuid);
}

/// The camcorder as a test that sends it frames wants it: it takes them as they come, and its
/// clock stands still (the tapeless camcorder would otherwise wind to its end at once).
inline void beginTest() {
    camcorder().setTransmitPacing(false);
    camcorder().setClock([] { return int64_t(0); });
}

/// After such a test: nothing takes the frames the camcorder gets, and its clock runs.
inline void endTest() {
    camcorder().setTransmitSink(nullptr);
    camcorder().setClock(nullptr);
}

} // namespace livecam
