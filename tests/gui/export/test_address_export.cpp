/*
 * Checks the address export at its three levels: the lines of the HTML page, the bytes made from
 * rows, and the file written to a path. Files go into a temporary folder per test and are read
 * back whole, to be compared with golden files or with the content they had before. The failure
 * cases expect an `Error` and an untouched old file. The last test covers what comes before a
 * save: completing a typed name and turning a dialog filter into a format.
 */
#include "ExportFixtures.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "base/Error.h"
#include "gui/common/ErrorText.h"
#include "gui/export/AddressExport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ravelin;
using ravelin::test::golden;
using ravelin::test::readAll;
using ravelin::test::writeAll;

namespace {

const QStringList kOne{QStringLiteral("user@example.com")};
const QStringList kTwo{QStringLiteral("user@example.com"), QStringLiteral("Info.Desk@mail.example.org")};

} // namespace

// One string names both the golden file and the output in the temporary folder, so a new case
// needs a golden file of that name. The HTML cases pass the row count as the total, so the list
// and its total agree here.
TEST(AddressExport, WritesTheGoldenFilesByteForByte) {
    struct Case {
        QStringList rows;
        ExportFormat format;
        const char* golden;
    };
    const Case cases[] = {
        {kOne, ExportFormat::Text, "one.txt"},
        {kTwo, ExportFormat::Text, "two.txt"},
        {kOne, ExportFormat::Html, "one.html"},
        {kTwo, ExportFormat::Html, "two.html"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const QString path = dir.filePath(QString::fromLatin1(c.golden));
        if (c.format == ExportFormat::Text)
            ExportText(path, c.rows);
        else
            ExportHtml(path, c.rows, c.rows.size());
        EXPECT_EQ(readAll(path), golden(QString::fromLatin1(c.golden)));
    }
}

// The count follows from 15 fixed lines and two per address: 15 + 2 * 2 = 19. The positions depend
// on it too, as lines after the addresses move down by two for each one.
TEST(AddressExport, HtmlPageHasFifteenFixedLinesTwoPerAddressAndCyrillicInWindows1251) {
    const QByteArray page = HtmlExportBytes(kTwo, kTwo.size());
    const QList<QByteArray> lines = page.split('\n');
    ASSERT_EQ(lines.size(), 20); // 19 lines, each ended, so an empty piece follows the last
    EXPECT_TRUE(lines.last().isEmpty());
    // Splitting at the line feed leaves the carriage return on each piece, which shows that the
    // lines end in CR LF.
    for (qsizetype i = 0; i < 19; ++i)
        EXPECT_TRUE(lines.at(i).endsWith('\r')) << i;
    EXPECT_EQ(lines.at(12), "<BR>\r"); // after the last address's "<BR>" comes another
    // "Список" and "Всего" as windows-1251 bytes, not UTF-8.
    EXPECT_EQ(lines.at(5), QByteArray::fromHex("3c613ed1efe8f1eeea20ede0e9e4e5ededfbf52045"
                                               "6d61696c20e0e4f0e5f1eee23c2f613e0d"));
    EXPECT_EQ(lines.at(13), QByteArray::fromHex("3c613ec2f1e5e3ee3a20323c2f613e0d"));
}

// The total is an argument of its own, so 1234 is printed although one address is linked. With one
// address the page has 15 + 2 = 17 lines and the total stands at index 11; with two it stands at
// 13.
TEST(AddressExport, TotalLineCountsTheFoundRowsNotTheLinkedAddresses) {
    const QStringList lines = HtmlExportLines(kOne, 1234);
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines.at(11), QStringLiteral("<a>Всего: 1234</a>"));
}

TEST(AddressExport, ReplacesAnExistingFileWholly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    // The old content is longer than the new, so a write that did not cut the file off would leave
    // a tail of x's.
    ASSERT_TRUE(writeAll(path, QByteArray(4096, 'x')));
    ExportText(path, kOne);
    EXPECT_EQ(readAll(path), golden(QStringLiteral("one.txt")));
}

TEST(AddressExport, FailedWriteThrowsWithReasonAndLeavesOldFileAndNoLeftovers) {
    RAVELIN_SKIP_WITHOUT_FILE_SIZE_LIMIT();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.html"));
    const QByteArray old = QByteArrayLiteral("old\r\n");
    ASSERT_TRUE(writeAll(path, old));
    try {
        // The page has 19 lines of at least two bytes each, so 16 bytes cannot hold it. The limit
        // lives only inside the try block and is gone before the folder is read below.
        ravelin::test::FileSizeLimit full(16);
        ExportHtml(path, kTwo, kTwo.size());
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(ErrorText(e).contains(path)) << ErrorText(e).toStdString();
    }
    EXPECT_EQ(readAll(path), old);
    // Hidden files are listed too, so a temporary file under a dotted name would also show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("list.html")});
}

TEST(AddressExport, UnwritablePathsThrow) {
    QTemporaryDir dir;
    // In turn a folder, a file in a folder that does not exist, and an empty path.
    const QString paths[] = {dir.path(), dir.filePath(QStringLiteral("missing/list.txt")), QString()};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(ExportText(path, kOne), Error);
    }
}

TEST(AddressExport, NameWithoutExtensionGetsTheChosenFormats) {
    struct Case {
        const char* typed;
        ExportFormat format;
        const char* saved;
    };
    const Case cases[] = {
        {"/d/list", ExportFormat::Text, "/d/list.txt"},
        {"/d/list", ExportFormat::Html, "/d/list.html"},
        {"/d/list.TXT", ExportFormat::Html, "/d/list.TXT"}, // an extension is kept, whatever it is
        {"/d/list.csv", ExportFormat::Text, "/d/list.csv"},
        {"/d.old/list", ExportFormat::Text, "/d.old/list.txt"}, // a full stop in the folder is not one
        {"C:\\d.old\\list", ExportFormat::Html, "C:\\d.old\\list.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithExportExtension(QString::fromLatin1(c.typed), c.format), QString::fromLatin1(c.saved))
            << c.typed;
    // The order of the filters matters: the first stands for text, the second for HTML.
    EXPECT_EQ(ExportFormatOfFilter(ExportDialogFilters().at(0)), ExportFormat::Text);
    EXPECT_EQ(ExportFormatOfFilter(ExportDialogFilters().at(1)), ExportFormat::Html);
}
