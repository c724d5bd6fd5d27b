#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ravelin {

// The two formats the found addresses are saved in. Both are fixed byte for byte.
enum class ExportFormat { Text, Html };

// The plain list: every row of the export buffer, in order, each line ended by CR LF.
QByteArray TextExportBytes(const QStringList& rows);

// The lines of the HTML page (the HTML buffer), without line ends: one link and one
// "<BR>" per entry of `uniqueAddresses`; `foundCount` is the row count of the
// found-address list, written into the total line.
QStringList HtmlExportLines(const QStringList& uniqueAddresses, qsizetype foundCount);
// The page as written: every line ended by CR LF, encoded in windows-1251.
QByteArray HtmlExportBytes(const QStringList& uniqueAddresses, qsizetype foundCount);

// Write the plain list or the HTML page to `path`. The bytes go to a temporary file in
// the target folder that replaces `path` only once complete, so a failed save never
// destroys the file it was replacing. An existing file is replaced without a question.
// Throws ravelin::Error with the reason when the file cannot be written.
void ExportText(const QString& path, const QStringList& rows);
void ExportHtml(const QString& path, const QStringList& uniqueAddresses, qsizetype foundCount);

// The save dialog's filter entries, in the order it offers them.
QStringList ExportDialogFilters();
// The format of a filter entry the dialog reports; anything but the HTML entry is text.
ExportFormat ExportFormatOfFilter(const QString& filter);
// A file name typed without an extension gets the chosen format's: ".txt" or ".html".
// A name that has one (the part of the file name from its last full stop) keeps it.
QString WithExportExtension(const QString& path, ExportFormat format);

} // namespace ravelin
