/*
 * Checks how the bytes of a link file and of a fetched page become text. Each test is a table: raw
 * bytes go through ParseLinkList or PageText and the outcome is compared with rows written out by
 * hand, for row splitting, for the bytes kept beside the text and for page line ends. ReadLinkList
 * alone works from a path, so its test writes into a temporary folder. PageText is also compared
 * with a simple rewrite of line ends on random ASCII.
 */
#include "gui/common/ErrorText.h"
#include "gui/internetscan/LinkList.h"

#include "TestSupport.h"
#include "base/Error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace ravelin;

QStringList texts(const QList<Link>& links) {
    QStringList rows;
    for (const Link& link : links)
        rows.append(link.text);
    return rows;
}

TEST(LinkList, SplitsFileIntoRows) {
    // A line end closes a row, so one at the end of the file adds no further row, while two
    // running give an empty one: "a\r\r\nb" is "a", then an empty row closed by the CRLF, then
    // "b". NUL ends the list. Cases holding a NUL pass their length, since QByteArray would
    // otherwise stop at it.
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
        {"\xef\xbb\xbfhttp://a.qq/\xd0\xbf\r\nb", {"http://a.qq/п", "b"}},
        {QByteArray("\xff\xfe"
                    "a\0\r\0\n\0\x3f\x04\n\0",
                    12),
         {"a", "п"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(ParseLinkList(c.bytes)), c.rows) << c.bytes.toStdString();
}

// A request sends a link's bytes as the file holds them, whatever the file's encoding;
// only UTF-16, which no request line can carry, goes as UTF-8.
TEST(LinkList, EachRowKeepsItsBytes) {
    struct Case {
        QByteArray bytes;
        QList<QByteArray> rows;
    } cases[] = {
        {"http://a.qq/\xef\xe0\xef\xea\xe0?\xe8\xec\xff=1\r\n/\xe4\xe0\\x", // windows-1251
         {"http://a.qq/\xef\xe0\xef\xea\xe0?\xe8\xec\xff=1", "/\xe4\xe0\\x"}},
        {"http://a.qq/\xd0\xbf\r/b", {"http://a.qq/\xd0\xbf", "/b"}}, // UTF-8
        {"\xef\xbb\xbf/\xd0\xbf\n", {"/\xd0\xbf"}},                   // UTF-8, marked
        {QByteArray("\xfe\xff\0/\x04\x3f", 6), {"/\xd0\xbf"}},        // UTF-16
    };
    for (const Case& c : cases) {
        QList<QByteArray> rows;
        for (const Link& link : ParseLinkList(c.bytes))
            rows.append(link.bytes);
        EXPECT_EQ(rows, c.rows) << c.bytes.toStdString();
    }
    // Both fields at once: the text is decoded while the bytes stay one per Cyrillic letter, as in
    // windows-1251.
    EXPECT_EQ(ParseLinkList("/\xef\xe0\xef\xea\xe0"), QList<Link>({{"/папка", "/\xef\xe0\xef\xea\xe0"}}));
}

TEST(LinkList, UnreadableFileIsAnErrorInWords) {
    QTemporaryDir dir;
    // Windows tells a missing file from a missing folder; POSIX does not.
#if defined(_WIN32)
    const QString missing = QStringLiteral("нет такого файла");
#else
    const QString missing = QStringLiteral("нет такого файла или папки");
#endif
    struct Case {
        QString path;
        QString message;
    } cases[] = {
        {dir.filePath("missing.txt"),
         "Не удалось открыть файл «" + dir.filePath("missing.txt") + "»: " + missing},
        {dir.path(), "Не удалось открыть файл «" + dir.path() + "»: это папка"},
    };
    for (const Case& c : cases) {
        try {
            ReadLinkList(c.path);
            // Reached when nothing was thrown; the failure is non-fatal, so the other path is
            // still tried.
            ADD_FAILURE() << c.path.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(ErrorText(e), c.message);
        }
    }
    ASSERT_TRUE(test::writeAll(dir.filePath("links.txt"), "http://a.qq/\r\nhttp://b.qq/"));
    EXPECT_EQ(texts(ReadLinkList(dir.filePath("links.txt"))), QStringList({"http://a.qq/", "http://b.qq/"}));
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
    // The fixed seed gives the same bodies in each run, 0 to 79 characters long, with about two
    // symbols in five being line ends.
    for (int round = 0; round < 20000; ++round) {
        QByteArray body;
        for (int i = int(random() % 80); i > 0; --i)
            body += "ab \r\n"[random() % 5];
        QString expected = QString::fromLatin1(body);
        // CRLF has to go first: "a\r\nb" becomes "a\nb", whereas replacing CR first would leave
        // "a\n\nb".
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        // An empty page stays empty instead of turning into one blank line.
        if (!expected.isEmpty() && !expected.endsWith(u'\n'))
            expected += u'\n';
        ASSERT_EQ(PageText(body), expected) << body.toStdString();
    }
}
