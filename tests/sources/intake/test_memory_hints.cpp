#include "MainText.h"
#include "MemoryHints.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace ravelin;

// Pieces large enough that the text's storage is mapped on its own, advised and moved
// several times; a copy taken halfway must not see the later pieces.
TEST(MainText, GrowingThroughLargeBlocksKeepsEveryPieceAndEarlierCopies) {
    constexpr qsizetype kPiece = 1 << 20;
    constexpr int kPieces = 24;
    MainText text;
    QString expected;
    QString halfway;
    for (int i = 0; i < kPieces; ++i) {
        const QString piece(kPiece, QChar(u'a' + i % 26));
        text.append(piece);
        if (i > 0)
            expected += u'\n';
        expected += piece;
        if (i == kPieces / 2)
            halfway = text.plainText();
    }
    EXPECT_TRUE(text.plainText() == expected);
    EXPECT_EQ(halfway.size(), (kPieces / 2 + 1) * (kPiece + 1) - 1);
    EXPECT_TRUE(QStringView(expected).first(halfway.size()) == halfway);

    // A piece of the text appended to the text itself.
    text.append(QStringView(text.plainText()).first(kPiece));
    EXPECT_TRUE(QStringView(text.plainText()).sliced(expected.size() + 1) ==
                QStringView(expected).first(kPiece));
}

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
