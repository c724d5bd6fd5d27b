#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ravelin {

// Lines of a text: a line ends at CR LF, CR or LF; blank lines are kept, and a line end
// after the last line does not start another one.
QStringList SplitLines(QStringView text);

// One row of a link list: its text as shown, and the bytes the file holds for it, which
// its request sends as they are.
struct Link {
    QString text;
    QByteArray bytes;

    bool operator==(const Link&) const = default;
};

// The rows of a link-list file, decoded like a plain-text document; a NUL character ends
// the text. In a UTF-16 file a row's bytes are its text in UTF-8. Throws ravelin::Error
// when the file cannot be read.
QList<Link> ReadLinkList(const QString& path);
QList<Link> ParseLinkList(QByteArrayView bytes);

// What one fetched page adds to the main text: the body up to its first NUL byte, decoded,
// every line ended by a line break.
QString PageText(QByteArrayView body);

} // namespace ravelin
