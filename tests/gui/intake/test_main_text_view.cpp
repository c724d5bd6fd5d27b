/*
 * Drives the document view in a real, shown window: a test changes the MainText, then reads back
 * what the view made of it as paragraphs, wrapped rows, scroll bar values, selection, menu items
 * or accessible text. MainTextView shows a rich text edit while the MainText holds a rich
 * document, and a PlainTextViewer otherwise. The plain viewer lays out only what it has to show,
 * so the scroll bar starts from estimates that are corrected as rows become known. Many tests run
 * pending events between a change and a check, since resizing and painting are finished there.
 */
#include "gui/intake/DocumentLoader.h"
#include "gui/intake/MainText.h"
#include "gui/intake/MainTextView.h"
#include "gui/intake/PlainTextViewer.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ravelin;

namespace {

// Copies each paragraph into a string of its own, so the list can still be compared after the
// viewer's text has been replaced. Line ends are not part of a paragraph.
QStringList paragraphsOf(const PlainTextViewer& viewer) {
    QStringList out;
    for (qsizetype i = 0; i < viewer.paragraphCount(); ++i)
        out << viewer.paragraph(i).toString();
    return out;
}

class MainTextViewTest : public ::testing::Test {
protected:
    // Wrapping and the number of rows on a page follow from this size. The assertion keeps a test
    // body from running against a window that was never exposed, where nothing would be painted.
    void SetUp() override {
        view_.resize(400, 300);
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }
    PlainTextViewer& plain() { return *view_.plainView(); }
    // Turns the wheel over the plain view by `notches` (positive: down, towards the end).
    void wheel(int notches) {
        // A scroll area receives its wheel and mouse events through the viewport, not through the
        // outer widget.
        QWidget* viewport = plain().viewport();
        const QPointF at(50, 50);
        // Qt counts 120 units for one notch and takes turning away from the user as positive,
        // hence the minus: notches = 1 gives -120 and moves down.
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }

    // Declared before the view, so it is built first and destroyed last; the view refers to it for
    // its whole life.
    MainText text_;
    MainTextView view_{text_};
};

} // namespace

TEST_F(MainTextViewTest, SwitchesBetweenPlainAndRichViews) {
    LoadDocument(text_, QByteArray("{\\rtf1 {\\b bold} text}"));
    EXPECT_TRUE(view_.showsRichText());
    EXPECT_EQ(view_.richView()->toPlainText(), "bold text");
    EXPECT_TRUE(view_.richView()->isReadOnly());
    QTest::keyClicks(view_.richView(), "typed");
    // Checked on the MainText's own document, which is where an edit made through the view would
    // do harm.
    EXPECT_EQ(text_.richDocument()->toPlainText(), "bold text");

    // The rich view lets go of the old document before it is destroyed.
    LoadDocument(text_, QByteArray("plain text"));
    // Runs whatever was still queued for the rich view now that its document is gone; a pointer
    // left behind would be used here.
    QApplication::processEvents();
    EXPECT_FALSE(view_.showsRichText());
    EXPECT_EQ(paragraphsOf(plain()), QStringList{"plain text"});
    EXPECT_EQ(plain().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    LoadDocument(text_, QByteArray("{\\rtf1 again}"));
    // The other way out of rich text: clear instead of a new document. An empty text still counts
    // as one paragraph.
    text_.clear();
    QApplication::processEvents();
    EXPECT_FALSE(view_.showsRichText());
    EXPECT_EQ(plain().paragraphCount(), 1);
}

TEST_F(MainTextViewTest, ParagraphsFollowEveryKindOfLineEnd) {
    // CR LF, a lone CR and a lone LF each end one paragraph. The double LF leaves an empty one
    // between, and the CR at the end opens an empty last one: six in all.
    text_.setPlainText("a\r\nb\rc\n\nd\r");
    EXPECT_EQ(paragraphsOf(plain()), (QStringList{"a", "b", "c", "", "d", ""}));
    // A line end at every place of a block of characters read at once, and either side.
    for (const QString end : {"\n", "\r", "\r\n"}) {
        // Head and tail together stay 20 characters long while the break moves through them; at 0
        // and at 20 one side is empty and must still show up as a paragraph.
        for (int at = 0; at <= 20; ++at) {
            const QString head(at, QLatin1Char('h'));
            const QString tail(20 - at, QLatin1Char('t'));
            text_.setPlainText(head + end + tail);
            EXPECT_EQ(paragraphsOf(plain()), (QStringList{head, tail})) << at;
        }
    }

    // Appending re-reads the end: a CR left at the end pairs with the LF that joins the
    // next line. The index built piece by piece equals the one built at once.
    const std::vector<std::vector<QString>> sequences = {
        {"x\r", "y", "", "z\r\n"},
        {"", "", "one"},
        {"p\r\nq", "r\rs", QString(20000, QLatin1Char('w')), "t"},
    };
    for (const auto& appends : sequences) {
        text_.clear();
        for (const auto& piece : appends)
            text_.append(piece);
        // This viewer reads the finished text in one go, while the fixture's viewer has followed
        // every single append.
        PlainTextViewer fresh;
        fresh.setText(&text_.plainText());
        EXPECT_EQ(paragraphsOf(plain()), paragraphsOf(fresh)) << appends.front().toStdString();
    }
}

TEST_F(MainTextViewTest, OverlongLinesAreSplitWithoutLosingText) {
    QString line;
    // Words with spaces between them, so there is a good place to cut near the limit.
    for (int i = 0; i < 5000; ++i)
        line += QStringLiteral("word%1 ").arg(i);
    // No space at all, and a surrogate pair right at the limit.
    const QString solid = QString(PlainTextViewer::kMaxParagraph - 1, QLatin1Char('s')) +
                          QStringLiteral("😀") + QString(100, QLatin1Char('t'));
    for (const QString& text : {line, solid}) {
        text_.setPlainText(text);
        const QStringList pieces = paragraphsOf(plain());
        EXPECT_GT(pieces.size(), 1);
        // Joined with nothing in between, the pieces must give back the text exactly: a cut
        // neither drops the space it falls on nor adds a break.
        EXPECT_EQ(pieces.join(QString()), text);
        for (const QString& piece : pieces) {
            EXPECT_LE(piece.size(), PlainTextViewer::kMaxParagraph);
            // A piece starting with a low surrogate would mean that a character was cut in half.
            EXPECT_FALSE(piece.front().isLowSurrogate());
        }
    }
    // The viewer still holds the solid text, the last of the loop. Its emoji takes units
    // kMaxParagraph - 1 and kMaxParagraph, so a cut at the limit would split it; the first piece
    // has to stop one unit earlier, after the last "s".
    EXPECT_TRUE(paragraphsOf(plain()).front().endsWith(QLatin1Char('s')));
    text_.setPlainText(line);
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
    EXPECT_EQ(plain().layoutsMade(), 0); // nothing is laid out before it is painted
    plain().scrollRows(40);
    QApplication::processEvents();
    plain().repaint();
    // One screen plus what the scrolling needed; this count is the yardstick for the appends
    // below.
    const qsizetype visible = plain().layoutsMade();
    EXPECT_GT(visible, 0);
    EXPECT_LT(visible, 100);

    for (int i = 0; i < 100; ++i) {
        text_.append(line.repeated(100));
        plain().repaint();
    }
    // The appended lines are far below the pane, so 100 appends and repaints together may cost
    // less than one more screen.
    EXPECT_LT(plain().layoutsMade(), 2 * visible);
    // The text ends in a line break, which leaves an empty last paragraph, the + 1. Each append
    // brings 100 line breaks and the joining one: 350,000 + 10,100 + 1 = 360,101.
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
    // Narrow enough for each paragraph to take several rows, so rows and paragraphs no longer
    // coincide.
    view_.resize(120, 300);
    QApplication::processEvents();

    plain().scrollRows(3);
    EXPECT_EQ(plain().topParagraph(), 0); // the first paragraph wraps into more than three rows
    EXPECT_EQ(plain().topRow(), 3);
    EXPECT_EQ(plain().verticalScrollBar()->value(), 3);
    plain().scrollRows(1000);
    const qsizetype paragraph = plain().topParagraph();
    const int row = plain().topRow();
    // Going back and forth by the same distance must end on the same row, here 1003 to 3 to 1003;
    // rows counted differently in the two directions would drift.
    plain().scrollRows(-1000);
    plain().scrollRows(1000);
    EXPECT_EQ(plain().topParagraph(), paragraph);
    EXPECT_EQ(plain().topRow(), row);
    // Far more rows than the text has: the move stops at the first row rather than going negative.
    plain().scrollRows(-1000000);
    EXPECT_EQ(plain().topParagraph(), 0);
    EXPECT_EQ(plain().topRow(), 0);
    EXPECT_EQ(plain().verticalScrollBar()->value(), 0);

    // Widening the pane keeps the text that was read at the top of it.
    plain().scrollRows(500);
    // Steps to a row well inside its paragraph. At the start of one, the top would stay in place
    // by itself and the check after the resize would prove little.
    while (plain().topRow() < 3)
        plain().scrollRows(1);
    const QString top = plain().visibleRow(0);
    // The document offset of the first character on the top row: where its paragraph starts plus
    // where the row's text stands in it. Unlike a row number, it keeps its meaning when the
    // wrapping changes.
    const qsizetype first = plain().paragraphStart(plain().topParagraph()) +
                            plain().paragraph(plain().topParagraph()).indexOf(top);
    view_.resize(200, 300);
    QApplication::processEvents();
    EXPECT_GT(plain().topRow(), 0);
    const QRect shown = plain().characterRect(first);
    ASSERT_FALSE(shown.isEmpty());
    // Less than one line from the top means the character is on the first row shown.
    EXPECT_LT(shown.top(), plain().fontMetrics().lineSpacing());
    // The row's text has to differ, or the wider pane did not wrap the text anew.
    EXPECT_NE(plain().visibleRow(0), top);
}

TEST_F(MainTextViewTest, AShortDocumentFitsAndCannotBeScrolledOutOfView) {
    text_.setPlainText("line 1\nline 2\nline 3");
    QApplication::processEvents();
    QScrollBar* bar = plain().verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_FALSE(bar->isVisible());

    QWidget* viewport = plain().viewport();
    // Tries to scroll by every route, wheel and keys alike; with a maximum of 0 none of them may
    // move the text.
    wheel(1);
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_PageDown), QKeyCombination(Qt::Key_Down),
                                      QKeyCombination(Qt::ControlModifier, Qt::Key_End)})
        QTest::keyClick(&plain(), key.key(), key.keyboardModifiers());
    QApplication::processEvents();
    EXPECT_EQ(plain().visibleRow(0), "line 1");
    EXPECT_EQ(bar->value(), 0);

    // The first line is still painted: the top row of the pane is not blank.
    const QImage image = viewport->grab().toImage();
    // Any pixel unlike the background counts as ink, so the check does not depend on the font or
    // on how glyphs are smoothed.
    const QRgb background = viewport->palette().base().color().rgb();
    bool ink = false;
    for (int y = 0; y < plain().fontMetrics().lineSpacing() + 4 && !ink; ++y)
        for (int x = 0; x < 60 && !ink; ++x)
            ink = image.pixel(x, y) != background;
    EXPECT_TRUE(ink);
}

TEST_F(MainTextViewTest, WheelAndKeysMoveByRowsAndStopAtTheLastLine) {
    QString text;
    for (int i = 0; i < 300; ++i)
        text +=
            QStringLiteral("line %1 of a document long enough to wrap in this pane now and then\n").arg(i);
    text += QStringLiteral("the very last words");
    text_.setPlainText(text);
    QApplication::processEvents();
    QScrollBar* bar = plain().verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const int page = plain().visibleRows();
    QStringList rows; // the first rows as painted from the top
    // visibleRow counts from the current top and also answers for rows below the pane, so three
    // pages can be noted in advance and compared after each move.
    for (int i = 0; i < 3 * page; ++i)
        rows << plain().visibleRow(i);

    wheel(1);
    // One notch moves three rows.
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(plain().visibleRow(0), rows[3]);
    wheel(-1);
    EXPECT_EQ(plain().visibleRow(0), rows[0]);

    QTest::keyClick(&plain(), Qt::Key_PageDown);
    // A page is exactly the number of rows visible, with no row repeated: the row after the old
    // last one comes to the top.
    EXPECT_EQ(bar->value(), page);
    EXPECT_EQ(plain().visibleRow(0), rows[page]);
    QTest::keyClick(&plain(), Qt::Key_PageDown);
    QTest::keyClick(&plain(), Qt::Key_PageUp);
    // Down twice and up once ends one page from the start, so both keys cover the same distance.
    EXPECT_EQ(plain().visibleRow(0), rows[page]);
    QTest::keyClick(&plain(), Qt::Key_Down);
    EXPECT_EQ(plain().visibleRow(0), rows[page + 1]);

    // Ctrl+End puts the last line on the last row, and nothing scrolls it higher.
    QTest::keyClick(&plain(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(plain().visibleRow(page - 1), "the very last words");
    EXPECT_EQ(bar->value(), bar->maximum());
    // Already at the end, so neither the wheel nor the key may change anything.
    wheel(1);
    QTest::keyClick(&plain(), Qt::Key_PageDown);
    EXPECT_EQ(plain().visibleRow(page - 1), "the very last words");
    EXPECT_EQ(bar->value(), bar->maximum());

    QTest::keyClick(&plain(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(plain().visibleRow(0), rows[0]);
}

TEST_F(MainTextViewTest, TheHandleOfShortLinesPointsAtTheLineOfItsRow) {
    // One row per line: the bar's value is the line at the top, across blocks of lines
    // and across appends.
    const auto lines = [](int from, int to) {
        // Joined without a break at the end, so the number of lines equals the number of
        // paragraphs; the break between two appends comes from append itself.
        QStringList out;
        for (int i = from; i < to; ++i)
            out << QStringLiteral("line %1").arg(i);
        return out.join(QLatin1Char('\n'));
    };
    text_.setPlainText(lines(0, 1000));
    QApplication::processEvents();
    QScrollBar* bar = plain().verticalScrollBar();
    const int page = plain().visibleRows();
    for (int round = 0; round < 2; ++round) {
        // The appends at the end of the first round take the text from 1000 lines to 3000 for the
        // second.
        const int count = round == 0 ? 1000 : 3000;
        // With one row per line, the last page starts at count - page.
        EXPECT_EQ(bar->maximum(), count - page);
        // With a page of 20 rows, for example, the last two values are 978 and 979 in the first
        // round, then 978 and 2979: near the end of the first text, and one step before the end of
        // the bar.
        for (const int value : {1, 63, 64, 65, 127, 128, 129, 500, 998 - page, count - page - 1}) {
            bar->setValue(value);
            EXPECT_EQ(plain().visibleRow(0), QStringLiteral("line %1").arg(value));
        }
        text_.append(lines(1000, 2000));
        text_.append(lines(2000, 3000));
        QApplication::processEvents();
    }
}

namespace {

// Asks the style where a part of the bar is drawn. The option is filled in by hand from the bar's
// public values, because the bar's own method for this is protected; the values are read at the
// time of the call, so a rectangle is out of date once the bar moves.
QRect handleOf(QScrollBar* bar, QStyle::SubControl part = QStyle::SC_ScrollBarSlider) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// Drags the scroll bar's handle with the mouse until its centre is at `y`.
void dragHandle(QScrollBar* bar, int y) {
    // Pressing on the centre of the handle makes the centre follow the mouse without an offset.
    const QPoint from = handleOf(bar).center();
    const QPoint to(from.x(), y);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    // A move has no button that caused it, but it must report the left one as held down, or the
    // bar would not take it for a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(bar->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    QApplication::processEvents();
}

} // namespace

TEST_F(MainTextViewTest, OneLongLineScrollsWithAHandleThatFollows) {
    // A minified page: 60 KB without a line break.
    QString page;
    for (int i = 0; page.size() < 60 * 1024; ++i)
        page += QStringLiteral("<div class=\"c%1\"><a href=\"mailto:user%1@example.com\">user%1</a></div>")
                    .arg(i);
    text_.setPlainText(page);
    QApplication::processEvents();
    QScrollBar* bar = plain().verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 20 * plain().visibleRows()); // counts rows, not the one line
    EXPECT_EQ(bar->value(), 0);
    const int top = handleOf(bar).top();

    wheel(20);
    // Twenty notches of three rows each.
    EXPECT_EQ(bar->value(), 60);
    EXPECT_GT(handleOf(bar).top(), top);

    // The end of the bar is the end of the line.
    const int last = plain().visibleRows() - 1;
    // The handle's centre cannot get as low as the bottom of the groove, so the bar has to stop at
    // its maximum.
    dragHandle(bar, handleOf(bar, QStyle::SC_ScrollBarGroove).bottom());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(page.endsWith(plain().visibleRow(last)));
    // Nothing follows the last row, so the end of the text sits at the bottom of the pane and not
    // above it.
    EXPECT_TRUE(plain().visibleRow(last + 1).isEmpty());

    // Row by row from the top, the handle counts the rows and reaches the bottom with the
    // last of them: the estimates were corrected on the way.
    QTest::keyClick(&plain(), Qt::Key_Home, Qt::ControlModifier);
    int steps = 0;
    // The maximum is read again on every turn, since it can change as rows are laid out. The limit
    // on steps ends the test if the bar never gets there.
    for (; bar->value() < bar->maximum() && steps < 10'000; ++steps) {
        // Each key press must move the bar by exactly one, even while the estimates behind it are
        // being corrected.
        ASSERT_EQ(bar->value(), steps);
        // Seeing the end of the text before the bar is at its maximum would mean that the bar
        // promises rows that do not exist.
        ASSERT_FALSE(page.endsWith(plain().visibleRow(last))) << steps;
        QTest::keyClick(&plain(), Qt::Key_Down);
    }
    EXPECT_EQ(bar->value(), steps);
    EXPECT_TRUE(page.endsWith(plain().visibleRow(last)));
}

TEST_F(MainTextViewTest, DraggingTheHandleToTheMiddleOfAHundredMegabyteParagraphShowsItsMiddle) {
    // One paragraph of 100,000,000 characters: words of nine digits that say where they stand
    // (the word's offset / 10) and a space.
    constexpr qsizetype kSize = 100'000'000;
    // Left unfilled, because the loop writes every character: ten million words of ten characters
    // each.
    QString big(kSize, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(big.data());
    for (qsizetype word = 0; word < kSize / 10; ++word) {
        qsizetype n = word;
        // Writes the digits from the last to the first, with leading zeros: word 123 becomes
        // "000000123".
        for (int digit = 8; digit >= 0; --digit, n /= 10)
            d[word * 10 + digit] = char16_t(u'0' + n % 10);
        d[word * 10 + 9] = u' ';
    }
    // The text takes 200 MB in UTF-16, so it is handed over rather than shared with a second
    // owner.
    text_.setPlainText(std::move(big));
    QApplication::processEvents();
    QScrollBar* bar = plain().verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());

    const QRect groove = handleOf(bar, QStyle::SC_ScrollBarGroove);
    dragHandle(bar, groove.center().y());
    const QString row = plain().visibleRow(0);
    ASSERT_GE(row.size(), 9) << row.toStdString();
    // Rows break at spaces, so the top row starts with a whole word. Its number times ten is its
    // offset: word 5,000,000 stands at 50,000,000 of 100,000,000, which is 0.5.
    const double where = row.left(9).toDouble() * 10 / kSize;
    EXPECT_NEAR(where, 0.5, 0.02) << row.toStdString();
    EXPECT_NEAR(double(bar->value()) / bar->maximum(), 0.5, 0.02);
    // The jump has to reach the middle without laying out the text before it.
    EXPECT_LT(plain().layoutsMade(), 100);

    QTest::keyClick(&plain(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    const QString last = plain().visibleRow(plain().visibleRows() - 1);
    // The last of ten million words, counted from 0, is 9,999,999; the space after it is kept on
    // the row.
    EXPECT_TRUE(last.endsWith(QStringLiteral(" 009999999 "))) << last.toStdString();
}

TEST_F(MainTextViewTest, SelectsAndCopiesButNeverEdits) {
    text_.setPlainText("first line of text\nsecond line");
    QTest::keyClicks(&plain(), "typed");
    EXPECT_EQ(text_.plainText(), "first line of text\nsecond line");

    // Drag along the first row, from its left edge to past its end.
    const int y = plain().fontMetrics().height() / 2 + 4;
    // The drag ends to the right of the short line's text, so the whole line is selected but not
    // its line break.
    const QPoint from(1, y), to(plain().viewport()->width() - 10, y);
    QTest::mousePress(plain().viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(plain().viewport()->mapToGlobal(to)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plain().viewport(), &move);
    QTest::mouseRelease(plain().viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(plain().selectedText(), "first line of text");

    QTest::keyClick(&plain(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&plain(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first line of text\nsecond line");
}

TEST_F(MainTextViewTest, PaintsWhateverBytesADocumentHeld) {
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 7919) & 0xFF));
    // 7919 is odd, so i * 7919 runs through all 256 byte values before it repeats; 4096 bytes hold
    // each of them 16 times.
    LoadDocument(text_, bytes);
    plain().repaint();
    // The length is passed because the text starts with NUL, where reading would otherwise stop.
    // The nine units are the NUL, an unpaired high and an unpaired low surrogate with "x" between
    // them, a tab, two direction marks and "en".
    text_.setPlainText(QString::fromUtf16(u"\0\xD800x\xDC00\t\u202E\u200Fend", 9));
    plain().selectAll();
    plain().repaint();
    // Every unit is still there: the viewer may draw such characters as it likes but must not drop
    // them, or offsets would shift.
    EXPECT_EQ(plain().selectedText().size(), 9);
}

namespace {

struct MenuItem {
    QString text;
    QKeySequence shortcut;
    bool enabled;
    bool operator==(const MenuItem&) const = default;
};

// GoogleTest finds this by its name and the argument's type, and uses it to print the items when a
// comparison fails.
void PrintTo(const MenuItem& item, std::ostream* out) {
    *out << item.text.toStdString() << " [" << item.shortcut.toString().toStdString() << "]"
         << (item.enabled ? "" : " disabled");
}

// Opens the context menu of `viewport` as a right click does, reads its items, and clicks
// the item `click` (or closes the menu when it is empty).
std::vector<MenuItem> contextMenu(QWidget* viewport, const QString& click = {}) {
    std::vector<MenuItem> items;
    // Queued before the menu is opened, since the menu runs an event loop of its own and sendEvent
    // returns only once it is closed. The lambda runs inside that loop, so the references to this
    // function's locals are still good.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Without a popup the list stays empty, and the caller's comparison fails.
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                items.push_back({action->text(), action->shortcut(), action->isEnabled()});
            if (action->text() == click)
                chosen = action;
        }
        // One of the two must happen: a menu left open would keep the function from returning.
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    const QPoint at(20, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    return items;
}

} // namespace

TEST_F(MainTextViewTest, BothViewsOfferTheSameRussianMenu) {
    const std::vector<MenuItem> nothingSelected = {
        {"Копировать", QKeySequence::Copy, false},
        {"Выделить всё", QKeySequence::SelectAll, true},
    };
    const struct {
        QByteArray document;
        QString shown;
    } cases[] = {
        {"plain words", "plain words"},
        {"{\\rtf1 rich {\\b words}}", "rich words"},
    };
    for (const auto& c : cases) {
        LoadDocument(text_, c.document);
        QApplication::processEvents();
        // The casts bring both views to their common base, as the two branches need one type.
        QAbstractScrollArea* view = view_.showsRichText()
                                        ? static_cast<QAbstractScrollArea*>(view_.richView())
                                        : static_cast<QAbstractScrollArea*>(view_.plainView());
        // Does two jobs: it checks the menu with nothing selected, then picks "select all", which
        // the second opening depends on.
        EXPECT_EQ(contextMenu(view->viewport(), QStringLiteral("Выделить всё")), nothingSelected)
            << c.document.toStdString();
        // Emptied first, so the text found below can only come from this copy and not from the
        // case before.
        QGuiApplication::clipboard()->clear();
        const auto selected = contextMenu(view->viewport(), QStringLiteral("Копировать"));
        // Stops here if the count is wrong, because the next line reads the first item.
        ASSERT_EQ(selected.size(), 2u);
        EXPECT_TRUE(selected[0].enabled);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.shown);
    }
}

TEST_F(MainTextViewTest, ScreenReadersReadTheTextOfEitherView) {
    text_.setPlainText("first line\r\nsecond line with user@example.com\nthird");
    QApplication::processEvents();
    QAccessibleInterface* plainFace = QAccessible::queryAccessibleInterface(view_.plainView());
    ASSERT_NE(plainFace, nullptr);
    EXPECT_EQ(plainFace->text(QAccessible::Name), "Текст документа");
    EXPECT_EQ(plainFace->role(), QAccessible::EditableText);
    EXPECT_TRUE(plainFace->state().readOnly);
    // The value keeps the CR LF, so accessible offsets are offsets into the MainText's text, not
    // into lines joined anew.
    EXPECT_EQ(plainFace->text(QAccessible::Value), text_.plainText());
    QAccessibleTextInterface* plainText = plainFace->textInterface();
    ASSERT_NE(plainText, nullptr);
    EXPECT_EQ(plainText->characterCount(), text_.plainText().size());
    // "first line" is 10 characters and its CR LF two more, so the second line starts at 12; the
    // end, 18, is not included.
    EXPECT_EQ(plainText->text(12, 18), "second");

    // The text around an offset: lines with their break, words within their line.
    const qsizetype at = text_.plainText().indexOf(QLatin1String("user@"));
    const struct {
        int step; // -1 before, 0 at, 1 after
        QAccessible::TextBoundaryType type;
        QString expected;
    } around[] = {
        {0, QAccessible::LineBoundary, "second line with user@example.com\n"},
        {-1, QAccessible::LineBoundary, "first line\r\n"},
        {1, QAccessible::LineBoundary, "third"},
        {0, QAccessible::WordBoundary, "user"},
        {0, QAccessible::CharBoundary, "u"},
        {0, QAccessible::NoBoundary, text_.plainText()},
    };
    for (const auto& a : around) {
        // Start at -1, so a call that leaves them unset is caught by the comparison of offsets.
        int start = -1, end = -1;
        const QString found = a.step < 0   ? plainText->textBeforeOffset(int(at), a.type, &start, &end)
                              : a.step > 0 ? plainText->textAfterOffset(int(at), a.type, &start, &end)
                                           : plainText->textAtOffset(int(at), a.type, &start, &end);
        EXPECT_EQ(found, a.expected) << a.type << " " << a.step;
        // The offsets must cut the same piece out of the document as the text returned.
        EXPECT_EQ(text_.plainText().mid(start, end - start), a.expected) << a.type << " " << a.step;
    }

    plainText->setSelection(0, 0, 5);
    EXPECT_EQ(view_.plainView()->selectedText(), "first");
    int start = -1, end = -1;
    plainText->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, 5));
    // characterRect answers in screen coordinates, so its centre is mapped back before it is
    // compared with the viewport.
    EXPECT_TRUE(view_.plainView()->viewport()->rect().contains(
        view_.plainView()->viewport()->mapFromGlobal(plainText->characterRect(0).center())));

    LoadDocument(text_, QByteArray("{\\rtf1 rich {\\b words}}"));
    QApplication::processEvents();
    // The rich view has an accessible interface of its own, but must give the same name, so a
    // screen reader announces no difference when the views switch.
    QAccessibleInterface* richFace = QAccessible::queryAccessibleInterface(view_.richView());
    ASSERT_NE(richFace, nullptr);
    EXPECT_EQ(richFace->text(QAccessible::Name), "Текст документа");
    ASSERT_NE(richFace->textInterface(), nullptr);
    EXPECT_EQ(richFace->textInterface()->text(0, richFace->textInterface()->characterCount()), "rich words");
}
