#include "LinkList.h"

#include "Error.h"
#include "TextDecoding.h"

#include <QFile>

#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define RAVELIN_WIDEN_SSE2 1
#endif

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

// Writes the page [from, to) to `out` as UTF-16 with every CR LF and lone CR made a LF
// and a LF after the last line, and returns the end of what was written; `out` has room
// for one character more than the page. Null when a byte is not ASCII: the page must be
// decoded then (on ASCII bytes every encoding a page is read in agrees with Latin-1).
// Sixteen bytes are taken at once while none of them is special.
char16_t* widenAsciiPage(const char* from, const char* to, char16_t* out) {
    char16_t* const begin = out;
    while (from < to) {
#ifdef RAVELIN_WIDEN_SSE2
        if (to - from >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const auto special = static_cast<unsigned>(
                _mm_movemask_epi8(bytes) | _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
            // All sixteen are stored; those past a special byte are written over later.
            // The output never runs ahead of the input, so they stay within the room.
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
            const int plain = special ? std::countr_zero(special) : 16;
            from += plain;
            out += plain;
            if (plain == 16)
                continue;
        }
#endif
        const auto c = static_cast<unsigned char>(*from++);
        if (c >= 0x80)
            return nullptr;
        if (c == '\r') {
            *out++ = u'\n';
            if (from < to && *from == '\n')
                ++from;
        } else {
            *out++ = char16_t(c);
        }
    }
    if (out != begin && out[-1] != u'\n')
        *out++ = u'\n';
    return out;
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
    {
        // Most pages are ASCII: they go from their bytes to the text in one pass.
        QString text(body.size() + 1, Qt::Uninitialized);
        char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
        if (char16_t* const end = widenAsciiPage(body.data(), body.data() + body.size(), begin)) {
            text.truncate(end - begin);
            return text;
        }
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
