#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ravelin {

// Lines of a text: a line ends at CR LF, CR or LF; blank lines are kept, and a line end
// after the last line does not start another one.
QStringList SplitLines(QStringView text);

// The rows of a link-list file, decoded like a plain-text document; a NUL character ends
// the text. Throws ravelin::Error when the file cannot be read.
QStringList ReadLinkList(const QString& path);
QStringList ParseLinkList(QByteArrayView bytes);

// What one fetched page adds to the main text: the body up to its first NUL byte, decoded,
// every line ended by a line break.
QString PageText(QByteArrayView body);

} // namespace ravelin
