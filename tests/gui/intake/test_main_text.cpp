#include "gui/intake/MainText.h"

#include <gtest/gtest.h>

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
