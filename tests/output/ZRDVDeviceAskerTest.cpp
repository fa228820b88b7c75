// The asker of DV devices: its questions go to the camcorder off the window's thread, and the
// answers come back on the asker's thread in the order asked.
#include "output/ZRDVDeviceAsker.h"

#include "platform/ieee1394/ZRAvcCommands.h"
#include "tests/output/LiveCamcorder.h"
#include "tests/support/GuiApplication.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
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
