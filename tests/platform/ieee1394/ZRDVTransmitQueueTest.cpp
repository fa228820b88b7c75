// The DV transmitter's queue of the machine's bus: frames in order with the last one repeated
// when none waits, and a stream that ended (its node lost) holds no writer.
#include "platform/ieee1394/ZRDVTransmitQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

using zrieee1394::ZRDVTransmitQueue;

namespace {

std::vector<uint8_t> frameOf(uint8_t value) {
    return std::vector<uint8_t>(160, value);
}

} // namespace

// Zeros before the first frame, then each frame in order across pieces of any size, and the
// last one again (counted) when the next is not there in time.
TEST(DVTransmitQueue, SendsTheFramesInOrderAndRepeatsTheLast) {
    ZRDVTransmitQueue queue;
    std::vector<uint8_t> out(240, 0xEE);
    queue.fill(out.data(), 80);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 80), std::vector<uint8_t>(80, 0));
    ASSERT_TRUE(queue.push(frameOf(1)));
    ASSERT_TRUE(queue.push(frameOf(2)));
    queue.fill(out.data(), 240);
    EXPECT_EQ(out, [] {
        std::vector<uint8_t> v(160, 1);
        v.resize(240, 2);
        return v;
    }());
    EXPECT_EQ(queue.repeats(), 0);
    queue.fill(out.data(), 240);
    EXPECT_EQ(out, std::vector<uint8_t>(240, 2));
    EXPECT_EQ(queue.repeats(), 1);
}

// The stream ends (its loop left on a lost node) while a writer waits for room in a full queue:
// the writer hears false at once, as does every later one, and the wait for the queue to drain
// returns at once.
TEST(DVTransmitQueue, AStreamThatEndedHoldsNoWriter) {
    ZRDVTransmitQueue queue;
    for (uint8_t i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.push(frameOf(i)));
    std::future<bool> blocked =
        std::async(std::launch::async, [&] { return queue.push(frameOf(3)); });
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    queue.close();
    ASSERT_EQ(blocked.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(blocked.get());
    EXPECT_FALSE(queue.push(frameOf(4)));
    std::future<void> drained =
        std::async(std::launch::async, [&] { queue.waitEmpty(std::chrono::seconds(20)); });
    EXPECT_EQ(drained.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(queue.closed());
}
