/*
 * Checks how a document's bytes become the text on show. LoadDocument fills a MainText with plain
 * text alone or with a rich document beside it, and the tests compare the two. The fixture writes
 * each input to a temporary folder and loads it by path, while other tests hand the bytes over
 * directly. The tests at the end drive MainText itself through append and clear, and watch its
 * signals for positions and for the lifetime of the replaced document.
 */
#include "TestSupport.h"
#include "base/Error.h"
#include "gui/addresses/AddressStrings.h"
#include "gui/common/ErrorText.h"
#include "gui/intake/DocumentLoader.h"
#include "gui/intake/MainText.h"

#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace ravelin;

namespace {

class DocumentLoaderTest : public ::testing::Test {
protected:
    // Returns the path so that a call can stand inside LoadDocument's arguments; a method that
    // returns a value can only use EXPECT here, as ASSERT needs a void one.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(test::writeAll(path, bytes));
        return path;
    }

    QTemporaryDir dir_;
    MainText text_;
};

} // namespace

TEST_F(DocumentLoaderTest, TheContentDecidesNotTheExtension) {
    const QByteArray rtf = test::readAll(test::testsPath("documents/fixtures/wordpad-1251.rtf"));
    LoadDocument(text_, write("rich.txt", rtf));
    ASSERT_NE(text_.richDocument(), nullptr);
    EXPECT_TRUE(text_.plainText().startsWith(QStringLiteral("Список адресов\n")));
    EXPECT_EQ(text_.richDocument()->toPlainText(), text_.plainText());

    // An HTML page shows its source, tags included, so mailto: links are found.
    const QByteArray html = QStringLiteral("<a href=\"mailto:boss@example.ru\">Начальник</a>").toUtf8();
    LoadDocument(text_, write("page.rtf", html));
    EXPECT_EQ(text_.richDocument(), nullptr);
    EXPECT_EQ(text_.plainText(), QString::fromUtf8(html));
    EXPECT_EQ(ExtractAddressStrings(QStringView(text_.plainText())), QStringList{"boss@example.ru"});

    // Not valid UTF-8, as 0xE8 cannot follow 0xCF; in windows-1251 the six bytes spell the Russian
    // word below. The CR LF stays as it was.
    LoadDocument(text_, write("old.txt", "\xcf\xe8\xf8\xe8\xf2\xe5: a@b.ru\r\n"));
    EXPECT_EQ(text_.plainText(), QStringLiteral("Пишите: a@b.ru\r\n"));

    LoadDocument(text_, write("empty.xml", ""));
    EXPECT_TRUE(text_.isEmpty());
}

TEST_F(DocumentLoaderTest, OddBytesStillGiveText) {
    // Random binary with NUL bytes, invalid UTF-8 and an address inside it.
    QByteArray binary(64 * 1024, '\0');
    QRandomGenerator random(42);
    for (auto& b : binary)
        b = char(random.bounded(256));
    // The inserted text is 16 bytes long, just like the part it replaces, so the size stays 64 KB;
    // its spaces keep random neighbours off the address.
    binary.replace(30000, 16, "x mail@bin.com x");
    LoadDocument(text_, write("photo.txt", binary));
    EXPECT_EQ(text_.plainText().size(), binary.size());
    EXPECT_TRUE(ExtractAddressStrings(QStringView(text_.plainText())).contains("mail@bin.com"));

    // RTF cut off in the middle of a group and of an escape.
    LoadDocument(text_, write("cut.rtf", "{\\rtf1\\ansi\\ansicpg1251 {\\b \\'cf\\'f0\\'e8 cut@x.ru \\'e"));
    // The three whole escapes give three letters, and the half escape at the end gives nothing.
    EXPECT_EQ(text_.plainText(), QStringLiteral("При cut@x.ru "));
}

TEST_F(DocumentLoaderTest, UnreadablePathsThrowAndKeepTheText) {
    LoadDocument(text_, write("keep.rtf", "{\\rtf1 kept@example.com}"));
    const QTextDocument* rich = text_.richDocument();
    ASSERT_NE(rich, nullptr);
    // Attached after the first load, so that load's own reset is not counted.
    QSignalSpy resets(&text_, &MainText::reset);

    const QString removed = write("gone.txt", "x");
    ASSERT_TRUE(QFile::remove(removed));
    QDir(dir_.path()).mkdir("folder.txt");
    for (const QString& path : {removed, dir_.filePath("folder.txt"), QString()}) {
        try {
            LoadDocument(text_, path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const Error& e) {
            EXPECT_FALSE(ErrorText(e).isEmpty());
            // Any string contains the empty one, so the check would prove nothing for the empty
            // path.
            if (!path.isEmpty()) {
                EXPECT_TRUE(ErrorText(e).contains(path)) << ErrorText(e).toStdString();
            }
        }
    }
    EXPECT_EQ(text_.plainText(), "kept@example.com");
    EXPECT_EQ(text_.richDocument(), rich);
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(DocumentLoaderTest, AVeryLargeRtfDocumentIsShownAsPlainText) {
    QByteArray big = "{\\rtf1 {\\b ";
    // The tail takes the text 17 characters past kMaxRichChars.
    big += QByteArray(MainText::kMaxRichChars, 'a') + " tail@example.com}}";
    LoadDocument(text_, big);
    EXPECT_EQ(text_.richDocument(), nullptr);
    EXPECT_TRUE(text_.plainText().endsWith(" tail@example.com"));
}

TEST(MainText, AppendAddsOneLineAndSaysWhereItBegan) {
    MainText text;
    QSignalSpy appended(&text, &MainText::appended);
    text.append(u"first");
    text.append(u"page\r\nline\r\n");
    text.append(u"");
    EXPECT_EQ(text.plainText(), "first\npage\r\nline\r\n\n");
    ASSERT_EQ(appended.count(), 3);
    // Each position is the text's length before the append, where the joining break goes: 0, then
    // 5 after "first", then 5 + 1 + 12 = 18.
    EXPECT_EQ(appended.at(0).at(0).value<qsizetype>(), 0);
    EXPECT_EQ(appended.at(1).at(0).value<qsizetype>(), 5);
    EXPECT_EQ(appended.at(2).at(0).value<qsizetype>(), 18);
}

TEST(MainText, AppendToARichDocumentKeepsBothTextsInStep) {
    MainText text;
    LoadDocument(text, QByteArray("{\\rtf1 {\\b head}\\par tail}"));
    text.append(u"page one\r\nline two\r\n");
    ASSERT_NE(text.richDocument(), nullptr);
    EXPECT_EQ(text.plainText(), "head\ntail\npage one\r\nline two\r\n");
    // CR LF is one break in the rich document, so offsets in the two texts differ from here on.
    EXPECT_EQ(text.richDocument()->toPlainText(), "head\ntail\npage one\nline two\n");
}

TEST(MainText, OldRichDocumentOutlivesTheResetSignal) {
    MainText text;
    LoadDocument(text, QByteArray("{\\rtf1 x}"));
    // QPointer turns null when its object is destroyed, which tells apart "alive during the
    // signal" and "gone after the call".
    QPointer<const QTextDocument> old(text.richDocument());
    bool aliveDuringReset = false;
    QObject::connect(&text, &MainText::reset, [&] { aliveDuringReset = !old.isNull(); });

    // Growing past the size the rich view shows turns the document into plain text.
    text.append(QString(MainText::kMaxRichChars, QLatin1Char('y')));
    EXPECT_EQ(text.richDocument(), nullptr);
    EXPECT_TRUE(aliveDuringReset);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(text.plainText().size(), MainText::kMaxRichChars + 2);

    LoadDocument(text, QByteArray("{\\rtf1 z}"));
    old = text.richDocument();
    // Put back to false, or the first round's result would pass for this one.
    aliveDuringReset = false;
    text.clear();
    EXPECT_TRUE(aliveDuringReset);
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(text.isEmpty());
}
