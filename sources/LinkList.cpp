#include "LinkList.h"

#include "Error.h"
#include "TextDecoding.h"

#include <QFile>

#include <cstdint>
#include <cstring>
#include <type_traits>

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
template <typename In> char16_t* unifyLineEnds(const In* in, qsizetype n, char16_t* out) {
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<In>>(in[i]));
        if (c == u'\r') {
            *out++ = u'\n';
            if (i + 1 < n && in[i + 1] == In('\n'))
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
// arrive by the thousand, so this is one pass where it can be.
QString PageText(QByteArrayView body) {
    const qsizetype nul = body.indexOf('\0');
    if (nul >= 0)
        body = body.first(nul);
    QString text;
    char16_t* begin = nullptr;
    char16_t* end = nullptr;
    if (isAscii(body)) {
        text = QString(body.size() + 1, Qt::Uninitialized); // room for the last line's break
        begin = reinterpret_cast<char16_t*>(text.data());
        end = unifyLineEnds(body.data(), body.size(), begin);
    } else {
        text = DecodeText(body);
        const qsizetype decoded = text.size();
        text.resize(decoded + 1);
        begin = reinterpret_cast<char16_t*>(text.data());
        end = unifyLineEnds(begin, decoded, begin);
    }
    if (end != begin && end[-1] != u'\n')
        *end++ = u'\n';
    text.truncate(end - begin);
    return text;
}

} // namespace ravelin
