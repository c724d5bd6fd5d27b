/*
 * Turns the found addresses into the bytes of a text or HTML file and writes them through one
 * shared routine. ExportText and ExportHtml build the whole content in memory before writeFile
 * opens anything, and the new file takes the target's place as the last step. The remaining
 * functions serve the save dialog: its filter entries, the format behind an entry and the
 * extension for a typed name. The page names windows-1251 in its meta tag and HtmlExportBytes
 * encodes to it, so the two must change together.
 */
#include "gui/export/AddressExport.h"

#include "base/Error.h"
#include "documents/TextDecoding.h"
#include "gui/common/FileError.h"

#include <ravelin/Product.h>

#include <QSaveFile>

namespace ravelin {
namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

void writeFile(const QString& path, const QByteArray& bytes) {
    const auto fail = [&](const QString& reason) {
        return Error(QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, reason));
    };
    if (path.isEmpty())
        throw fail(QStringLiteral("не указано имя файла"));
    // QSaveFile discards its temporary file when it goes out of scope uncommitted.
    // Unbuffered, so that a short write (a full disk) shows in write() itself: an error
    // met while commit() flushes a buffer can go unreported and leave a truncated file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw fail(FileErrorReason(file));
    // A short write carries no error; the system names the cause only when the rest is
    // tried again.
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            throw fail(FileErrorReason(file));
        written += qsizetype(n);
    }
    // Errors have to surface before commit(), which puts the new file in the old one's place.
    if (!file.flush())
        throw fail(FileErrorReason(file));
    if (!file.commit())
        throw fail(FileErrorReason(file));
}

} // namespace

QByteArray TextExportBytes(const QStringList& rows) {
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString& row : rows)
        size += row.size() + kLineEnd.size();
    bytes.reserve(size);
    // Addresses are ASCII; Latin-1 writes them byte for byte.
    for (const QString& row : rows) {
        bytes += row.toLatin1();
        bytes += kLineEnd;
    }
    return bytes;
}

QStringList HtmlExportLines(const QStringList& uniqueAddresses, qsizetype foundCount) {
    QStringList lines;
    // Eight lines stand before the links and seven after, with two per address: three addresses
    // make 21.
    lines.reserve(15 + 2 * uniqueAddresses.size());
    lines << QStringLiteral("<html>") << QStringLiteral("<head>")
          << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">")
          << QStringLiteral("</head>") << QStringLiteral("<body>")
          << QStringLiteral("<a>Список найденных Email адресов</a>") << QStringLiteral("<BR>")
          << QStringLiteral("<BR>");
    for (const QString& address : uniqueAddresses) {
        lines << QStringLiteral("<a href=\"mailto:") + address + QStringLiteral("\">") + address +
                     QStringLiteral("</a>");
        lines << QStringLiteral("<BR>");
    }
    lines << QStringLiteral("<BR>")
          << QStringLiteral("<a>Всего: ") + QString::number(foundCount) + QStringLiteral("</a>")
          << QStringLiteral("<BR>")
          << QStringLiteral("<a>Created with Ravelin (www.") + QString::fromUtf8(product::kSiteHost) +
                 QStringLiteral(")</a>")
          << QStringLiteral("<BR>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines;
}

QByteArray HtmlExportBytes(const QStringList& uniqueAddresses, qsizetype foundCount) {
    QByteArray bytes;
    for (const QString& line : HtmlExportLines(uniqueAddresses, foundCount)) {
        bytes += EncodeWindows1251(line);
        bytes += kLineEnd;
    }
    return bytes;
}

void ExportText(const QString& path, const QStringList& rows) {
    writeFile(path, TextExportBytes(rows));
}

void ExportHtml(const QString& path, const QStringList& uniqueAddresses, qsizetype foundCount) {
    writeFile(path, HtmlExportBytes(uniqueAddresses, foundCount));
}

QStringList ExportDialogFilters() {
    return {QStringLiteral("Txt files (*.txt)"), QStringLiteral("html files (*.html)")};
}

ExportFormat ExportFormatOfFilter(const QString& filter) {
    // The whole entry text is compared, and position 1 has to stay the HTML entry if the list
    // changes.
    return filter == ExportDialogFilters().at(1) ? ExportFormat::Html : ExportFormat::Text;
}

QString WithExportExtension(const QString& path, ExportFormat format) {
    // Without a separator lastIndexOf gives -1, so the name starts at 0. In "/a.b/list" it starts
    // at 5, past the folder's full stop, and the name gets an extension. A full stop anywhere in
    // the name, even at its end as in "list.", leaves the path unchanged.
    const qsizetype nameStart = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    if (path.indexOf(u'.', nameStart) >= 0)
        return path;
    return path + (format == ExportFormat::Html ? QStringLiteral(".html") : QStringLiteral(".txt"));
}

} // namespace ravelin
