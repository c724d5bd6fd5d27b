#pragma once

#include <QByteArray>
#include <QString>

namespace ravelin {

class MainText;

// Replaces the main text with the document in the file at `path`: RTF when the bytes
// begin with "{\rtf", plain text otherwise; the content decides, never the extension.
// Throws ravelin::Error when the file cannot be read; the main text is then unchanged.
void LoadDocument(MainText& mainText, const QString& path);
// The same reading for bytes already in memory (a downloaded page).
void LoadDocument(MainText& mainText, const QByteArray& bytes);

// The bytes of the file at `path`; throws ravelin::Error with the reason when it cannot
// be read (missing, a folder, no permission, a read error).
QByteArray ReadDocumentFile(const QString& path);

} // namespace ravelin
