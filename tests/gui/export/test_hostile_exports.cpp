#include "TestSupport.h"
#include "base/Error.h"
#include "gui/common/ErrorText.h"
#include "gui/export/AddressExport.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ravelin;
using ravelin::test::readAll;
using ravelin::test::writeAll;

// A disk that fills at any point of the write, the last byte included: the save fails
// with the target's name, the file it would have replaced is intact, and nothing is left
// behind. Only a write with room for every byte succeeds.
TEST(HostileExports, ADiskThatFillsAtAnyPointLeavesTheOldFileAndReportsTheTarget) {
    RAVELIN_SKIP_WITHOUT_FILE_SIZE_LIMIT();
    QStringList rows;
    for (int i = 0; i < 50'000; ++i)
        rows << QStringLiteral("user%1@mail.example").arg(i);
    const QByteArray old = "the list saved last week\r\n";
    struct Format {
        const char* name;
        QByteArray bytes;
        std::function<void(const QString&)> save;
    } formats[] = {
        {"text", TextExportBytes(rows), [&](const QString& path) { ExportText(path, rows); }},
        {"html", HtmlExportBytes(rows, rows.size()),
         [&](const QString& path) { ExportHtml(path, rows, rows.size()); }},
    };
    for (const Format& format : formats) {
        const qint64 size = format.bytes.size();
        for (const qint64 room : {qint64(0), qint64(1), size / 2, size - 1, size}) {
            SCOPED_TRACE(std::string(format.name) + " with room for " + std::to_string(room) + " of " +
                         std::to_string(size) + " bytes");
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("list.out"));
            ASSERT_TRUE(writeAll(path, old));
            QString error;
            try {
                test::FileSizeLimit full{room};
                format.save(path);
            } catch (const Error& e) {
                error = ErrorText(e);
            }
            if (room < size) {
                EXPECT_TRUE(error.contains(path)) << error.toStdString();
                EXPECT_EQ(readAll(path), old);
            } else {
                EXPECT_EQ(error, QString());
                EXPECT_EQ(readAll(path), format.bytes);
            }
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("list.out")});
        }
    }
}
