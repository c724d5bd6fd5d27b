/*
 * Checks the pane that shows the main text, either in a plain viewer or, for RTF, in a read-only
 * rich one. The tests change the MainText through LoadDocument, setPlainText, append and clear,
 * and then read what the view made of it: its paragraphs, scroll position, selection and the
 * number of layouts done. Keys and mouse events go to a window really shown, at a fixed size that
 * wrapping and the layout counts depend on.
 */
#include "DocumentLoader.h"
#include "MainText.h"
#include "MainTextView.h"
#include "PlainTextViewer.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace ravelin;

namespace {

// Copies each paragraph out, so the list can be compared after the text has changed.
QStringList paragraphsOf(const PlainTextViewer& viewer) {
    QStringList out;
    for (qsizetype i = 0; i < viewer.paragraphCount(); ++i)
        out << viewer.paragraph(i).toString();
    return out;
}

// The text is declared before the view, which is built on it and so is destroyed first.
class MainTextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.resize(400, 300);
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }
    PlainTextViewer& plain() { return *view_.plainView(); }

    MainText text_;
    MainTextView view_{text_};
};

} // namespace

TEST_F(MainTextViewTest, SwitchesBetweenPlainAndRichViews) {
    LoadDocument(text_, QByteArray("{\\rtf1 {\\b bold} text}"));
    EXPECT_TRUE(view_.showsRichText());
    EXPECT_EQ(view_.richView()->toPlainText(), "bold text");
    EXPECT_TRUE(view_.richView()->isReadOnly());
    // The keys go to the rich view, but the document in the MainText is what is compared, so an
    // edit that got past the read-only flag would show.
    QTest::keyClicks(view_.richView(), "typed");
    EXPECT_EQ(text_.richDocument()->toPlainText(), "bold text");

    // The rich view lets go of the old document before it is destroyed.
    LoadDocument(text_, QByteArray("plain text"));
    // Runs what the switch left queued, such as repaints, so that a view still tied to the old
    // document would be caught here.
    QApplication::processEvents();
    EXPECT_FALSE(view_.showsRichText());
    EXPECT_EQ(paragraphsOf(plain()), QStringList{"plain text"});
    EXPECT_EQ(plain().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    LoadDocument(text_, QByteArray("{\\rtf1 again}"));
    text_.clear();
    QApplication::processEvents();
    EXPECT_FALSE(view_.showsRichText());
    // An empty text still has one paragraph, an empty one, never zero.
    EXPECT_EQ(plain().paragraphCount(), 1);
}

TEST_F(MainTextViewTest, ParagraphsFollowEveryKindOfLineEnd) {
    text_.setPlainText("a\r\nb\rc\n\nd\r");
    // CR LF counts as one line end and a lone CR or LF as one each, so the double LF gives an
    // empty paragraph and the CR at the end leaves another after "d": six in all.
    EXPECT_EQ(paragraphsOf(plain()), (QStringList{"a", "b", "c", "", "d", ""}));

    // Appending re-reads the end: a CR left at the end pairs with the LF that joins the
    // next line. The index built piece by piece equals the one built at once.
    const std::vector<std::vector<QString>> sequences = {
        {"x\r", "y", "", "z\r\n"},
        {"", "", "one"},
        {"p\r\nq", "r\rs", QString(20000, QLatin1Char('w')), "t"},
    };
    // In the first sequence "x\r" alone gives "x" and an empty paragraph. Appending "y" makes the
    // text "x\r\ny", so the empty paragraph has to go again and "x", "y" remain.
    for (const auto& appends : sequences) {
        text_.clear();
        for (const auto& piece : appends)
            text_.append(piece);
        PlainTextViewer fresh;
        fresh.setText(&text_.plainText());
        EXPECT_EQ(paragraphsOf(plain()), paragraphsOf(fresh)) << appends.front().toStdString();
    }
}

TEST_F(MainTextViewTest, OverlongLinesAreSplitWithoutLosingText) {
    QString line;
    for (int i = 0; i < 5000; ++i)
        line += QStringLiteral("word%1 ").arg(i);
    // No space at all, and a surrogate pair right at the limit.
    const QString solid = QString(PlainTextViewer::kMaxParagraph - 1, QLatin1Char('s')) +
                          QStringLiteral("😀") + QString(100, QLatin1Char('t'));
    for (const QString& text : {line, solid}) {
        text_.setPlainText(text);
        const QStringList pieces = paragraphsOf(plain());
        EXPECT_GT(pieces.size(), 1);
        // Joined with nothing between them the pieces give the text back, so a split neither drops
        // the space it falls on nor adds a line break.
        EXPECT_EQ(pieces.join(QString()), text);
        for (const QString& piece : pieces) {
            EXPECT_LE(piece.size(), PlainTextViewer::kMaxParagraph);
            EXPECT_FALSE(piece.front().isLowSurrogate());
        }
    }
    // The view still holds the solid text. Its emoji takes the units at kMaxParagraph - 1 and
    // kMaxParagraph, so a cut right at the limit would part the pair; the first piece stops one
    // unit short and ends with "s".
    EXPECT_TRUE(paragraphsOf(plain()).front().endsWith(QLatin1Char('s')));
    text_.setPlainText(line);
    // Where there are spaces the cut comes just after one, so no word is broken.
    EXPECT_TRUE(paragraphsOf(plain()).front().endsWith(QLatin1Char(' ')));
}

TEST_F(MainTextViewTest, ShowingAndAppendingCostOnlyWhatIsOnScreen) {
    // 20 MB of lines, then one screen and some scrolling.
    QString big;
    const QString line = QStringLiteral("Строка текста с адресом user@example.com и ещё немного слов\n");
    big.reserve(line.size() * 350'000);
    for (int i = 0; i < 350'000; ++i)
        big += line;
    text_.setPlainText(big);
    plain().scrollRows(40);
    QApplication::processEvents();
    plain().repaint();
    const qsizetype visible = plain().layoutsMade();
    EXPECT_GT(visible, 0);
    EXPECT_LT(visible, 100);

    for (int i = 0; i < 100; ++i) {
        text_.append(line.repeated(100));
        plain().repaint();
    }
    // A hundred appends, each followed by a repaint, may together add fewer layouts than the first
    // screen and its scrolling took. As that was under 100, this is less than one layout per
    // append: text added below the screen must not be laid out.
    EXPECT_LT(plain().layoutsMade(), 2 * visible);
    EXPECT_EQ(plain().paragraphCount(),
              350'000 + 100 * 101 + 1); // each append also adds its joining line break
}

TEST_F(MainTextViewTest, ScrollsByWrappedRowsAndWrapsAtTheWidth) {
    QString text;
    for (int i = 0; i < 200; ++i)
        text +=
            QStringLiteral("paragraph %1 with enough words to wrap in a narrow pane, over and over again\n")
                .arg(i);
    text_.setPlainText(text);
    // Narrow enough that each paragraph takes several rows, so the position is a paragraph and a
    // row within it.
    view_.resize(120, 300);
    QApplication::processEvents();

    plain().scrollRows(3);
    EXPECT_EQ(plain().topParagraph(), 0); // the first paragraph wraps into more than three rows
    EXPECT_EQ(plain().topRow(), 3);
    plain().scrollRows(1000);
    const qsizetype paragraph = plain().topParagraph();
    const int row = plain().topRow();
    // Going back and forth by the same number of rows must land on the same row, though the
    // paragraphs passed differ in how they wrap.
    plain().scrollRows(-1000);
    plain().scrollRows(1000);
    EXPECT_EQ(plain().topParagraph(), paragraph);
    EXPECT_EQ(plain().topRow(), row);
    // A scroll far past the start stops at the first row.
    plain().scrollRows(-1000000);
    EXPECT_EQ(plain().topParagraph(), 0);
    EXPECT_EQ(plain().topRow(), 0);

    // The scroll bar counts paragraphs, not wrapped rows: value 150 puts paragraph 150 on top.
    plain().verticalScrollBar()->setValue(150);
    EXPECT_EQ(plain().topParagraph(), 150);
    // Ctrl+End brings the last paragraph to the top. The text ends with a line break, so that is
    // the empty one, number 200 of 201.
    QTest::keyClick(plain().viewport(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(plain().topParagraph(), plain().paragraphCount() - 1);
}

TEST_F(MainTextViewTest, SelectsAndCopiesButNeverEdits) {
    text_.setPlainText("first line of text\nsecond line");
    QTest::keyClicks(&plain(), "typed");
    EXPECT_EQ(text_.plainText(), "first line of text\nsecond line");

    // Drag along the first row, from its left edge to past its end.
    const int y = plain().fontMetrics().height() / 2 + 4;
    const QPoint from(1, y), to(plain().viewport()->width() - 10, y);
    QTest::mousePress(plain().viewport(), Qt::LeftButton, {}, from);
    // Built by hand so that it carries the left button as held down, which is what makes a move a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(plain().viewport()->mapToGlobal(to)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plain().viewport(), &move);
    QTest::mouseRelease(plain().viewport(), Qt::LeftButton, {}, to);
    // Dragging past the end of the row selects up to its last letter and leaves out the line
    // break.
    EXPECT_EQ(plain().selectedText(), "first line of text");

    QTest::keyClick(&plain(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&plain(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first line of text\nsecond line");
}

TEST_F(MainTextViewTest, PaintsWhateverBytesADocumentHeld) {
    QByteArray bytes;
    // 7919 is odd, so its multiples run through all 256 byte values before repeating; 4096 steps
    // give each value 16 times.
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 7919) & 0xFF));
    LoadDocument(text_, bytes);
    plain().repaint();
    // The length is given because the text starts with a NUL, where a null-terminated read would
    // stop. Unpaired surrogates, a tab and direction marks follow.
    text_.setPlainText(QString::fromUtf16(u"\0\xD800x\xDC00\t\u202E\u200Fend", 9));
    plain().selectAll();
    plain().repaint();
    EXPECT_EQ(plain().selectedText().size(), 9);
}
