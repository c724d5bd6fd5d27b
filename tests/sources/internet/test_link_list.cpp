/*
 * Checks how bytes become lines in the internet scan: ParseLinkList and ReadLinkList turn a file
 * into rows of links, and PageText turns a page's body into text with uniform line ends. Tables of
 * bytes and expected results cover line ends, NUL bytes and encodings, and PageText is also
 * compared with a simple replacement rule on random ASCII pages.
 */
#include "LinkList.h"

#include "Error.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace ravelin;

// A line end closes a row and does not open another, so "a\n" is one row and "\n" one empty row.
// In "a\r\r\nb" the first CR ends "a" and the CR LF ends an empty row. A NUL ends the input: the
// row before it is kept if it has text, and all after it is dropped.
TEST(LinkList, SplitsFileIntoRows) {
    struct Case {
        QByteArray bytes;
        QStringList rows;
    } cases[] = {
        {"", {}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\n\nb\n", {"a", "", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\n", {""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {QByteArray("a\nb\0c\nd", 7), {"a", "b"}},
        {QByteArray("\0a", 2), {}},
        {"http://\xf1\xe0\xe9\xf2.qq/\r\n", {"http://сайт.qq/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLinkList(c.bytes), c.rows) << c.bytes.toStdString();
}

TEST(LinkList, UnreadableFileIsAnError) {
    QTemporaryDir dir;
    EXPECT_THROW(ReadLinkList(dir.filePath("missing.txt")), Error);
    // A folder is refused like a missing file and does not pass for an empty list.
    EXPECT_THROW(ReadLinkList(dir.path()), Error);
    ASSERT_TRUE(test::writeAll(dir.filePath("links.txt"), "http://a.qq/\r\nhttp://b.qq/"));
    EXPECT_EQ(ReadLinkList(dir.filePath("links.txt")), QStringList({"http://a.qq/", "http://b.qq/"}));
}

TEST(LinkList, PageTextEndsEveryLine) {
    struct Case {
        QByteArray body;
        QString text;
    } cases[] = {
        {"", ""},
        {"one", "one\n"},
        {"one\r\ntwo\rthree\nfour\n", "one\ntwo\nthree\nfour\n"},
        {"\r\n\r\n", "\n\n"},
        {QByteArray("before\0after", 12), "before\n"},
        {"\xcf\xf0\xe8\xe2\xe5\xf2 a@b.qq", "Привет a@b.qq\n"},
        // Decoded text goes through the same line ends, whatever its encoding.
        {"\xcf\xf0\xe8\r\n\xe2\xe5\xf2\r", "При\nвет\n"},
        {"ascii before the letter\r\n\xcf", "ascii before the letter\nП\n"},
        {"\xef\xbb\xbf\xd0\x9f\r\r\n", "П\n\n"},
        // A letter after ASCII pages' worth of bytes still sends the page to the decoder.
        {QByteArray(40, 'a') + "\r\n" + QByteArray(20, 'b') + "\xcf",
         QString(40, u'a') + "\n" + QString(20, u'b') + "П\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageText(c.body), c.text) << c.body.toStdString();

    // ASCII pages of every length and line-end placement against the plain rule.
    std::mt19937 random(7);
    // The generator's seed is fixed, so a failing page comes up again on the next run. Bodies are
    // 0 to 79 bytes long, and two of the five characters drawn are CR and LF, so pairs and lone
    // ones fall at many positions.
    for (int round = 0; round < 20000; ++round) {
        QByteArray body;
        for (int i = int(random() % 80); i > 0; --i)
            body += "ab \r\n"[random() % 5];
        QString expected = QString::fromLatin1(body);
        // CR LF has to be replaced first: with lone CRs turned into LF beforehand, each pair would
        // become two line breaks.
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        // An empty page stays empty and does not gain a line break.
        if (!expected.isEmpty() && !expected.endsWith(u'\n'))
            expected += u'\n';
        ASSERT_EQ(PageText(body), expected) << body.toStdString();
    }
}
