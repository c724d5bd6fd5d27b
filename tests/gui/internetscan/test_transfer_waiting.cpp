#include "TestHttpServer.h"
#include "gui/internetscan/LinkClient.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using namespace ravelin;
using namespace std::chrono_literals;
using ravelin::test::TestHttpServer;
using Clock = std::chrono::steady_clock;

// While a transfer waits for a slow server the window's timers keep running, and a
// transfer started from one of them ends at once instead of queueing behind the first.
TEST(TransferWaiting, WindowEventsAndNestedTransfersRunWhileAServerIsSlow) {
    TestHttpServer slow([](const QByteArray&) {
        std::this_thread::sleep_for(600ms);
        return TestHttpServer::Reply{TestHttpServer::response(200, "slow")};
    });
    TestHttpServer fast(
        [](const QByteArray&) { return TestHttpServer::Reply{TestHttpServer::response(200, "fast")}; });

    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    std::optional<QByteArray> inner;
    Clock::time_point innerEnd;
    QTimer::singleShot(50, [&] {
        LinkClient client;
        inner = client.get(fast.url(QStringLiteral("/"))).body;
        innerEnd = Clock::now();
    });

    LinkClient client;
    const FetchResult outer = client.get(slow.url(QStringLiteral("/")));
    const Clock::time_point outerEnd = Clock::now();

    ASSERT_TRUE(outer.body) << outer.failure.toStdString();
    EXPECT_EQ(*outer.body, "slow");
    ASSERT_TRUE(inner);
    EXPECT_EQ(*inner, "fast");
    EXPECT_LT(innerEnd, outerEnd);
    EXPECT_GE(ticks, 10); // events every 20 ms or so during the 600 ms wait
}
