#include "LinkList.h"

#include "Error.h"
#include "TextDecoding.h"

#include <QFile>

#include <cstdint>
#include <cstring>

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

namespace {

// Whether every byte is below 0x80; every encoding a page is read in then agrees with
// Latin-1, byte for byte.
bool isAscii(QByteArrayView bytes) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & kHighBits)
            return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// Copies [in, in + n) to `out` with every CR LF and lone CR made a LF and returns the
// end of what was written. `out` may be `in`: the output never overtakes the input.
char16_t* unifyLineEnds(const char16_t* in, qsizetype n, char16_t* out) {
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c == u'\r') {
            *out++ = u'\n';
            if (i + 1 < n && in[i + 1] == u'\n')
                ++i;
        } else {
            *out++ = c;
        }
    }
    return out;
}

} // namespace

// Splitting into lines and joining them with line breaks, one after the last line too,
// comes down to unifying the line ends and ending the last line. Pages are large and
// arrive by the thousand, so an ASCII page goes from its bytes to the text directly.
QString PageText(QByteArrayView body) {
    const qsizetype nul = body.indexOf('\0');
    if (nul >= 0)
        body = body.first(nul);
    if (isAscii(body)) {
        // Runs between CRs are widened in bulk; a page with LF line ends is one run.
        QString text;
        text.reserve(body.size() + 1);
        const char* p = body.data();
        const qsizetype n = body.size();
        qsizetype i = 0;
        while (i < n) {
            const auto* cr = static_cast<const char*>(std::memchr(p + i, '\r', size_t(n - i)));
            const qsizetype stop = cr ? qsizetype(cr - p) : n;
            text.append(QLatin1StringView(p + i, stop - i));
            if (!cr)
                break;
            text.append(u'\n');
            i = stop + 1;
            if (i < n && p[i] == '\n')
                ++i;
        }
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            text.append(u'\n');
        return text;
    }
    QString text = DecodeText(body);
    const qsizetype decoded = text.size();
    text.resize(decoded + 1); // room for the last line's break
    char16_t* begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* end = unifyLineEnds(begin, decoded, begin);
    if (end != begin && end[-1] != u'\n')
        *end++ = u'\n';
    text.truncate(end - begin);
    return text;
}

} // namespace ravelin
