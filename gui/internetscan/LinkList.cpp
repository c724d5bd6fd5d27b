#include "gui/internetscan/LinkList.h"

#include "base/Error.h"
#include "documents/TextDecoding.h"
#include "gui/common/FileError.h"

#include <QFile>

#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define RAVELIN_WIDEN_SSE2 1
#endif

namespace ravelin {

namespace {

// Calls `line(from, length)` for every line of `text`, a view of characters or of bytes.
template <class View, class Line> void forEachLine(View text, Line line) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        line(start, i - start);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        line(start, n - start);
}

[[noreturn]] void cannotRead(const QString& what, const QFile& file) {
    throw Error(
        QStringLiteral("Не удалось %1 файл «%2»: %3").arg(what, file.fileName(), FileErrorReason(file)));
}

} // namespace

QStringList SplitLines(QStringView text) {
    QStringList lines;
    forEachLine(text,
                [&](qsizetype from, qsizetype length) { lines.append(text.mid(from, length).toString()); });
    return lines;
}

QList<Link> ParseLinkList(QByteArrayView bytes) {
    QList<Link> links;
    const TextEncoding encoding = DetectTextEncoding(bytes);
    if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) {
        // UTF-16 has no place in a request line: such a file's links go as UTF-8.
        const QString text = DecodeText(bytes);
        const qsizetype nul = text.indexOf(QChar(u'\0'));
        for (QString& row : SplitLines(nul < 0 ? QStringView(text) : QStringView(text).left(nul)))
            links.append({row, row.toUtf8()});
        return links;
    }
    // Otherwise a line break or a NUL is the same byte in the file as in its text, so the
    // rows are cut from the bytes and each decoded on its own.
    if (encoding == TextEncoding::Utf8 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes = bytes.first(nul);
    forEachLine(bytes, [&](qsizetype from, qsizetype length) {
        const QByteArrayView row = bytes.sliced(from, length);
        links.append({encoding == TextEncoding::Utf8 ? QString::fromUtf8(row) : DecodeWindows1251(row),
                      row.toByteArray()});
    });
    return links;
}

QList<Link> ReadLinkList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        cannotRead(QStringLiteral("открыть"), file);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        cannotRead(QStringLiteral("прочитать"), file);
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
