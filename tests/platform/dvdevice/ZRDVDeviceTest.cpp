// The DV output device over a bus whose writes fail: a write refused while its node is on the bus
// is told from a node gone ("PRESENT"), on the ways the machine's bus refuses one: a transmission
// that will not start again after a drain, one whose stream ended (its queue closed, as when the
// stream's handle fails), a node whose ROM does not read while a bus reset settles, and a node
// that left the bus.
#include "platform/dvdevice/ZRDVDevice.h"

#include "platform/ieee1394/ZRDVTransmitQueue.h"
#include "platform/ieee1394/ZRIeee1394Backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

/// A bus of one camcorder node whose transmissions are the machine's bus's frame queues (large
/// enough that nothing drains them), with the faults set by hand.
class FlakyBus final : public IZR1394Bus {
public:
    static constexpr uint64_t kGuid = 0x0800460001D0F1A7ull;

    std::atomic<bool> present{true};
    std::atomic<int> startsRefused{0};
    std::atomic<int> starts{0};

    /// The running transmission's stream ends (its queue closes).
    void endStream() {
        std::lock_guard lock(m_mutex);
        if (m_queue) m_queue->close();
    }

    std::vector<ZR1394Node> nodes() override {
        if (!present) return {};
        ZR1394Node node;
        node.guid = kGuid;
        node.tape = true;
        return {node};
    }
    ZR1394Status transact(uint64_t, std::span<const uint8_t>,
                          std::vector<uint8_t>* reply) override {
        reply->clear();
        return present ? ZR1394Status::NoReply : ZR1394Status::NodeGone;
    }
    bool startReceive(uint64_t, FrameSink) override { return false; }
    void stopReceive(uint64_t) override {}
    bool startTransmit(uint64_t guid, bool) override {
        if (guid != kGuid || !present) return false;
        if (startsRefused > 0) {
            --startsRefused;
            return false;
        }
        ++starts;
        std::lock_guard lock(m_mutex);
        m_queue = std::make_unique<zrieee1394::ZRDVTransmitQueue>(1000);
        return true;
    }
    bool transmit(uint64_t, std::span<const uint8_t> frame) override {
        zrieee1394::ZRDVTransmitQueue* queue = nullptr;
        {
            std::lock_guard lock(m_mutex);
            queue = m_queue.get();
        }
        return queue && queue->push(frame);
    }
    void stopTransmit(uint64_t) override {
        std::lock_guard lock(m_mutex);
        m_queue.reset();
    }
    int64_t repeatedFrames(uint64_t) override { return 0; }
    int addNoticeSink(NoticeSink) override { return 1; }
    void removeNoticeSink(int) override {}

private:
    std::mutex m_mutex;
    std::unique_ptr<zrieee1394::ZRDVTransmitQueue> m_queue;
};

FlakyBus& flakyBus() {
    static const std::shared_ptr<FlakyBus> bus = [] {
        auto made = std::make_shared<FlakyBus>();
        zrieee1394::registerBusBackend(made);
        return made;
    }();
    bus->present = true;
    bus->startsRefused = 0;
    return *bus;
}

/// A PAL frame as far as the device looks: the header's DSF bit set.
std::vector<uint8_t> palFrame() {
    std::vector<uint8_t> frame(144000, 0);
    frame[3] = 0x80;
    return frame;
}

long presentAnswer(ZRDVDevice& device) {
    long present = -1;
    EXPECT_TRUE(device.getValue("PRESENT", &present));
    return present;
}

} // namespace

TEST(DVDevice, AWriteRefusedIsToldFromADeviceGone) {
    enum class Fault { StartAfterDrain, StreamEnded, MissingWhileResetSettles, NodeGone };
    struct Case {
        const char* what;
        Fault fault;
        long present;
    } cases[] = {{"no start after the drain", Fault::StartAfterDrain, 1},
                 {"the stream ended", Fault::StreamEnded, 1},
                 {"missing while a reset settles", Fault::MissingWhileResetSettles, 1},
                 {"the node left the bus", Fault::NodeGone, 0}};
    const std::vector<uint8_t> frame = palFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlakyBus& bus = flakyBus();
        ZRDVDevice device;
        ZRDeviceOpenParams params{144000, QStringLiteral("ieee1394:0800460001D0F1A7")};
        ASSERT_TRUE(device.open("Live Output", &params));
        ASSERT_TRUE(device.write(frame.data(), int(frame.size())));
        EXPECT_EQ(presentAnswer(device), 1);
        std::thread back;
        switch (c.fault) {
        case Fault::StartAfterDrain: {
            long any = 0;
            device.setValue("DRAIN", &any);
            bus.startsRefused = 1;
            break;
        }
        case Fault::StreamEnded:
            bus.endStream();
            break;
        case Fault::MissingWhileResetSettles:
            bus.present = false;
            bus.endStream();
            back = std::thread([&bus] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                bus.present = true;
            });
            break;
        case Fault::NodeGone:
            bus.present = false;
            bus.endStream();
            break;
        }
        EXPECT_FALSE(device.write(frame.data(), int(frame.size())));
        EXPECT_EQ(presentAnswer(device), c.present);
        if (back.joinable()) back.join();
        // Back on the bus, the next write starts a transmission anew.
        bus.present = true;
        const int starts = bus.starts;
        EXPECT_TRUE(device.write(frame.data(), int(frame.size())));
        EXPECT_EQ(bus.starts, starts + 1);
    }
}

// The free question the window's asker puts: a device of no bus, and one of a bus.
TEST(DVDevice, PresentAsksTheBusesForTheNode) {
    flakyBus();
    EXPECT_TRUE(zrDVDevicePresent(QStringLiteral("ieee1394:0800460001D0F1A7")));
    EXPECT_FALSE(zrDVDevicePresent(QStringLiteral("ieee1394:0000000000000001")));
    EXPECT_FALSE(zrDVDevicePresent(QStringLiteral("-Select Device-")));
}
