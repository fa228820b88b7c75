// The asker of DV devices: its questions go to the camcorder off the window's thread, and the
// answers come back on the asker's thread in the order asked.
#include "output/ZRDVDeviceAsker.h"

#include "platform/ieee1394/ZRAvcCommands.h"
#include "platform/ieee1394/ZRGeneratedTape.h"
#include "tests/output/LiveCamcorder.h"
#include "tests/support/GuiApplication.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Each answer is heard on the asker's thread, in the order asked; a command reaches the
// camcorder; an answer `forget` came after is never heard, and a camcorder that does not answer
// gives none.
TEST(DVDeviceAsker, AnswersInOrderOnItsThreadAndForgets) {
    testsupport::guiApplication();
    auto& camcorder = livecam::camcorder();
    const QString device = livecam::deviceName();
    std::vector<uint8_t> reply;
    camcorder.transact(livecam::kGuid, zravc::request(4296, 0, false).frame, &reply);
    ASSERT_EQ(camcorder.modeOpcode(), 0xC3);

    ZRDVDeviceAsker asker;
    std::vector<std::string> heard;
    bool elsewhere = false;
    const auto hear = [&](std::string what) {
        elsewhere |= QThread::currentThread() != asker.thread();
        heard.push_back(std::move(what));
    };
    asker.command(device, 4297, [&](bool accepted) { hear(accepted ? "stopped" : "refused"); });
    asker.askState(device,
                   [&](std::optional<long> s) { hear("state " + std::to_string(s.value_or(-1))); });
    asker.askStandard(device, [&](std::optional<bool> ntsc) {
        hear(!ntsc ? "none" : *ntsc ? "525" : "625");
    });
    asker.askTimeCode(device, [&](std::optional<uint32_t> code) {
        hear(code ? "at " + std::to_string(*code) : "nowhere");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 4; }, 5000));
    EXPECT_EQ(heard, (std::vector<std::string>{"stopped", "state 4297", "625", "at 0"}));
    // An answer runs from the event loop only: `forget` right after its question drops it.
    asker.askState(device, [&](std::optional<long>) { hear("forgotten"); });
    asker.forget();
    asker.askState(device, [&](std::optional<long>) { hear("after"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.back() == "after"; }, 5000));
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(camcorder.modeOpcode(), 0xC4);

    // Silent for the standard, the time code and the track number it falls back on.
    camcorder.setFault(zrieee1394::ZRSimulatedCamcorder::Fault::Silence, 3);
    asker.askTimeCode(device, [&](std::optional<uint32_t> code) {
        hear(code ? "at " + std::to_string(*code) : "nowhere");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.back() == "nowhere"; }, 5000));
    camcorder.setFault(zrieee1394::ZRSimulatedCamcorder::Fault::None, 0);
}

namespace {

/// A camcorder whose bus holds every question at a gate until the test opens it.
class GatedBus final : public IZR1394Bus {
public:
    static constexpr uint64_t kGuid = 0x0800460001D00D05ull;
    static QString deviceName() { return livecam::deviceNameOf(kGuid); }

    void close() {
        std::lock_guard lock(m_mutex);
        m_open = false;
        m_entered = false;
    }
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_wake.notify_all();
    }
    /// True once a question waits at the closed gate; false after five seconds.
    bool waitEntered() {
        std::unique_lock lock(m_mutex);
        return m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_entered; });
    }

    std::vector<ZR1394Node> nodes() override { return m_camcorder.nodes(); }
    ZR1394Status transact(uint64_t guid, std::span<const uint8_t> request,
                          std::vector<uint8_t>* reply) override {
        {
            std::unique_lock lock(m_mutex);
            m_entered = true;
            m_wake.notify_all();
            m_wake.wait(lock, [this] { return m_open; });
        }
        return m_camcorder.transact(guid, request, reply);
    }
    bool startReceive(uint64_t, FrameSink) override { return false; }
    void stopReceive(uint64_t) override {}
    bool startTransmit(uint64_t, bool) override { return false; }
    bool transmit(uint64_t, std::span<const uint8_t>) override { return false; }
    void stopTransmit(uint64_t) override {}
    int64_t repeatedFrames(uint64_t) override { return 0; }
    int addNoticeSink(NoticeSink) override { return 0; }
    void removeNoticeSink(int) override {}

private:
    zrieee1394::ZRSimulatedCamcorder m_camcorder{kGuid, "Gated Camcorder",
                                                 zrieee1394::generatedTape(5, false)};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_open = true;
    bool m_entered = false;
};

GatedBus& gatedBus() {
    static std::shared_ptr<GatedBus> bus = [] {
        auto made = std::make_shared<GatedBus>();
        zrieee1394::registerBusBackend(made);
        return made;
    }();
    return *bus;
}

} // namespace

// The asker goes while a question asked in order from another thread still waits behind one the
// camcorder has not answered: the waiter hears none at once, rather than waiting for good.
TEST(DVDeviceAsker, AQuestionInOrderTheAskerDropsHearsNone) {
    testsupport::guiApplication();
    GatedBus& bus = gatedBus();
    bus.close();
    auto asker = std::make_unique<ZRDVDeviceAsker>();
    asker->askState(GatedBus::deviceName(), [](std::optional<long>) {});
    ASSERT_TRUE(bus.waitEntered());

    struct Waiter {
        std::atomic<bool> asking{false};
        std::promise<std::optional<long>> heard;
    };
    auto shared = std::make_shared<Waiter>();
    std::future<std::optional<long>> heard = shared->heard.get_future();
    std::thread waiter([shared, raw = asker.get()] {
        shared->asking = true;
        shared->heard.set_value(raw->stateInOrder(GatedBus::deviceName()));
    });
    while (!shared->asking)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The question is queued well before the asker goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The destructor waits for the question at the gate: it opens once the waiter heard, or after
    // five seconds.
    std::thread opener([&bus, &heard] {
        heard.wait_for(std::chrono::seconds(5));
        bus.open();
    });
    asker.reset();
    opener.join();
    if (heard.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // It would wait for good: it is left behind.
        waiter.detach();
        FAIL() << "the question dropped with the asker is never answered";
    }
    waiter.join();
    EXPECT_EQ(heard.get(), std::nullopt);
}
