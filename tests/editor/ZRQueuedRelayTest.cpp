// The relay that hands calls from device threads to an object's thread.
#include "editor/ZRQueuedRelay.h"

#include "tests/support/GuiApplication.h"

#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

// Calls posted from another thread run on the owner's thread in the order posted; those still
// queued when the relay closes, and every later one, never run, even when the poster outlives
// the relay.
TEST(ZRQueuedRelay, CallsRunOnTheOwnersThreadInOrderAndNoneAfterClose) {
    testsupport::guiApplication();
    QObject owner;
    auto relay = std::make_unique<ZRQueuedRelay>(&owner);
    std::vector<int> ran;
    bool elsewhere = false;
    const ZRQueuedRelay::Poster poster = relay->poster();
    std::thread([&] {
        for (int i = 0; i < 100; ++i)
            poster.post([&, i] {
                elsewhere |= QThread::currentThread() != owner.thread();
                ran.push_back(i);
            });
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 100; }, 5000));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(ran[size_t(i)], i);
    EXPECT_FALSE(elsewhere);

    poster.post([&] { ran.push_back(-1); });
    relay->close();
    poster.post([&] { ran.push_back(-2); });
    relay.reset();
    poster.post([&] { ran.push_back(-3); });
    QTest::qWait(50);
    EXPECT_EQ(ran.size(), 100u);
}

// A call may close and destroy the relay it came through (its owner going): the calls posted
// with it after it never run, and the relay touches nothing of itself after that call (the
// address sanitizer would see the freed receiver read).
TEST(ZRQueuedRelay, ACallThatDestroysTheRelayEndsTheDelivery) {
    testsupport::guiApplication();
    QObject owner;
    auto relay = std::make_unique<ZRQueuedRelay>(&owner);
    const ZRQueuedRelay::Poster poster = relay->poster();
    std::vector<int> ran;
    // Posted from another thread, so that both go under one notice.
    std::thread([&] {
        poster.post([&] {
            ran.push_back(1);
            relay.reset();
        });
        poster.post([&] { ran.push_back(2); });
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !relay; }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(ran, std::vector<int>{1});
    poster.post([&] { ran.push_back(3); });
    QTest::qWait(20);
    EXPECT_EQ(ran, std::vector<int>{1});
}
