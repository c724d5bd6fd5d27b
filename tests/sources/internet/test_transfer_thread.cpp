#include "Error.h"
#include "HttpTransfer.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace ravelin;
using namespace std::chrono_literals;

// A transfer started by an event handled while another transfer waits must not queue
// behind it: here the first one only ends once the second has run.
TEST(TransferThread, ATransferStartedWhileAnotherWaitsRunsAtOnce) {
    std::atomic<bool> innerRan{false};
    QTimer::singleShot(0, [&] { runAwayFromUserInterface([&] { innerRan = true; }); });
    bool outerSawInner = false;
    runAwayFromUserInterface([&] {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!innerRan && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        outerSawInner = innerRan;
    });
    EXPECT_TRUE(outerSawInner);

    // The kept thread is free again afterwards, and failures still reach the caller.
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(runAwayFromUserInterface([] { throw Error(QStringLiteral("lost")); }), Error);
    int runs = 0;
    for (int i = 0; i < 100; ++i)
        runAwayFromUserInterface([&] { ++runs; });
    EXPECT_EQ(runs, 100);
}
