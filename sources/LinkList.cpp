#include "LinkList.h"

#include "Error.h"
#include "TextDecoding.h"

#include <QFile>

namespace ravelin {

QStringList SplitLines(QStringView text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start).toString());
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start).toString());
    return lines;
}

QStringList ParseLinkList(QByteArrayView bytes) {
    const QString text = DecodeText(bytes);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return SplitLines(nul < 0 ? QStringView(text) : QStringView(text).left(nul));
}

QStringList ReadLinkList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return ParseLinkList(bytes);
}

QString PageText(QByteArrayView body) {
    const qsizetype nul = body.indexOf('\0');
    QString text = DecodeText(nul < 0 ? body : body.first(nul));
    // Splitting into lines and joining them with line breaks, one after the last line
    // too, comes down to unifying the line ends and ending the last line.
    // Done in place: pages are large and arrive by the thousand.
    qsizetype cr = text.indexOf(u'\r');
    if (cr >= 0) {
        QChar* data = text.data();
        const qsizetype n = text.size();
        qsizetype out = cr;
        for (qsizetype in = cr; in < n; ++in) {
            if (data[in] == u'\r') {
                data[out++] = u'\n';
                if (in + 1 < n && data[in + 1] == u'\n')
                    ++in;
            } else {
                data[out++] = data[in];
            }
        }
        text.truncate(out);
    }
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text.append(u'\n');
    return text;
}

} // namespace ravelin
