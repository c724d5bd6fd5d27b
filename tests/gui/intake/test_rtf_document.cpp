/*
 * Turns word-processor fixtures into a QTextDocument by passing them through ReadRtf and then
 * BuildRtfDocument. The checks find a known word and read the character format there, or read
 * alignment and text from whole blocks. The plain text is also compared with what the reader
 * extracted, so building must neither lose nor add text.
 */
#include "TestSupport.h"
#include "documents/RtfReader.h"
#include "gui/intake/RtfDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace ravelin;

namespace {

// Documents written by word processors, shared with the parser's tests.
QByteArray fixture(const char* name) {
    return test::readAll(test::testsPath(QStringLiteral("documents/fixtures/") + QLatin1String(name)));
}

// The character format at the first occurrence of `word` in the built document.
QTextCharFormat formatOf(const QTextDocument& document, const QString& word) {
    QTextCursor found = document.find(word);
    // EXPECT only records the failure, so a missing word still yields some format and the caller's
    // checks run on.
    EXPECT_FALSE(found.isNull()) << word.toStdString();
    QTextCursor inside(const_cast<QTextDocument*>(&document));
    // charFormat() describes the character before the cursor, so a match starting at 7 needs
    // position 8 to read its first letter. Position 7 would give the format of whatever precedes
    // the word.
    inside.setPosition(found.selectionStart() + 1);
    return inside.charFormat();
}

} // namespace

TEST(RtfDocument, CarriesTheFormatting) {
    const RtfContent content = ReadRtf(fixture("word-1251.rtf"));
    const auto document = BuildRtfDocument(content);
    EXPECT_EQ(document->toPlainText(), content.text);

    const QTextCharFormat title = formatOf(*document, QStringLiteral("Прайс-лист"));
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
    EXPECT_EQ(title.fontPointSize(), 16.0);
    EXPECT_EQ(title.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(document->find(QStringLiteral("Прайс-лист")).blockFormat().alignment(), Qt::AlignHCenter);

    const QTextCharFormat link = formatOf(*document, QStringLiteral("manager@example.com"));
    EXPECT_TRUE(link.fontUnderline());
    EXPECT_EQ(link.foreground().color(), QColor(0, 0, 255));
    // Weight and size are checked here to show that the title's bold 16 points do not spill into
    // later text.
    EXPECT_NE(link.fontWeight(), QFont::Bold);
    EXPECT_EQ(link.fontPointSize(), 12.0);

    EXPECT_TRUE(formatOf(*document, QStringLiteral("Подчёркнуто")).fontUnderline());
    EXPECT_TRUE(formatOf(*document, QStringLiteral("зачёркнуто")).fontStrikeOut());
    const QTextCharFormat both = formatOf(*document, QStringLiteral("жирный курсив"));
    EXPECT_TRUE(both.fontItalic());
    EXPECT_EQ(both.fontWeight(), QFont::Bold);
    // A group's formatting ends with the group.
    EXPECT_FALSE(formatOf(*document, QStringLiteral(", зачёркнуто")).fontUnderline());
}

TEST(RtfDocument, LineBreaksStayInsideTheirParagraph) {
    const RtfContent content = ReadRtf(fixture("wordpad-1251.rtf"));
    const auto document = BuildRtfDocument(content);
    // "\line" breaks a paragraph without ending it: five paragraphs and the empty last one.
    EXPECT_EQ(document->blockCount(), 6);
    // toPlainText() turns block ends and U+2028 alike into '\n', so this comparison cannot tell a
    // line break from a new paragraph. The block's own text(), checked next, keeps U+2028.
    EXPECT_EQ(document->toPlainText(), content.text);
    EXPECT_EQ(document->findBlockByNumber(2).text(),
              QStringLiteral("Бухгалтерия: buh@example.ru\u2028ещё строка"));
    EXPECT_EQ(document->findBlockByNumber(3).blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(document->findBlockByNumber(4).blockFormat().alignment(), Qt::AlignLeft);
}
