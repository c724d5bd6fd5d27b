#include "base/MemoryHints.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace ravelin;

#if defined(__linux__) && defined(__GLIBC__)
// Advising only part of a block's own mapping would split it, and the allocator could no
// longer grow or move the block without copying all of it.
TEST(MemoryHints, AdvisedBlockKeepsOneMapping) {
    constexpr std::size_t kBytes = std::size_t(48) << 20;
    const std::unique_ptr<void, decltype(&std::free)> block(std::malloc(kBytes), &std::free);
    ASSERT_NE(block, nullptr);
    memory::preferLargePages(block.get());

    const auto address = std::uintptr_t(block.get());
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    int covering = 0;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        if (range.size() != 2)
            continue;
        const auto from = std::uintptr_t(range[0].toULongLong(nullptr, 16));
        const auto to = std::uintptr_t(range[1].toULongLong(nullptr, 16));
        if (from < address + kBytes && address < to) {
            ++covering;
            EXPECT_LE(from, address);
            EXPECT_GE(to, address + kBytes);
        }
    }
    EXPECT_EQ(covering, 1);
}
#endif
