/*
 * Checks that posts reach observers filtered by name and sender, in the order they were added, and
 * that the context object and the posting thread decide whether and when a callback runs.
 * Callbacks record what they see in local variables captured by reference. A post made on the main
 * thread shows its effect at once, while one from a worker shows it only after the event loop has
 * been spun.
 */
#include "Application/NotificationCenter.h"
#include "AsyncTestSupport.h"

#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace zavo;

TEST(NotificationCenter, DeliversByNameAndSenderInRegistrationOrder) {
    test::ensureApplication();
    NotificationCenter center;
    int senderA = 0, senderB = 0;
    QStringList calls;
    center.addObserver("zavo.a", nullptr, nullptr, [&](const Notification& n) { calls << "any:" + n.name; });
    center.addObserver("zavo.a", &senderA, nullptr, [&](const Notification&) { calls << "fromA"; });
    // An empty name matches any posted name, so this observer alone hears zavo.b.
    const QUuid all =
        center.addObserver({}, nullptr, nullptr, [&](const Notification& n) { calls << "all:" + n.name; });

    center.post("zavo.a", &senderB, {{"key", 1}});
    center.post("zavo.a", &senderA);
    center.post("zavo.b");
    EXPECT_EQ(calls,
              (QStringList{"any:zavo.a", "all:zavo.a", "any:zavo.a", "fromA", "all:zavo.a", "all:zavo.b"}));

    calls.clear();
    center.removeObserver(all);
    center.post("zavo.b");
    EXPECT_TRUE(calls.isEmpty());
}

TEST(NotificationCenter, EndsWithItsContextAndDeliversOtherThreadsPostsOnTheMainThread) {
    test::ensureApplication();
    NotificationCenter center;
    int count = 0;
    QThread* deliveredOn = nullptr;
    {
        auto context = std::make_unique<QObject>();
        center.addObserver("zavo.gone", nullptr, context.get(), [&](const Notification&) { ++count; });
    }
    center.post("zavo.gone");
    EXPECT_EQ(count, 0);

    center.addObserver("zavo.thread", nullptr, nullptr, [&](const Notification& n) {
        deliveredOn = QThread::currentThread();
        count = n.userInfo.value("value").toInt();
    });
    std::unique_ptr<QThread> worker(QThread::create([&] {
        center.post("zavo.thread", nullptr, {{"value", 7}});
    }));
    worker->start();
    // Waiting blocks this thread without running its event loop, so the delivery cannot arrive
    // before the count is checked.
    worker->wait();
    EXPECT_EQ(count, 0); // queued, not yet delivered
    ASSERT_TRUE(test::spinUntil([&] { return count == 7; }));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}
