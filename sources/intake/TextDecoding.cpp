/*
 * Turns raw bytes into a QString when nothing but the bytes tells the encoding. A byte order mark
 * decides first, then strict UTF-8 holding at least one multi-byte character, and windows-1251
 * takes what is left. DecodeText asks DetectTextEncoding for that choice and cuts the mark off
 * itself before decoding. CodePageDecoder serves callers that already have a code page number and
 * passes numbers other than 1251 and 65001 on to converters_.
 */
#include "TextDecoding.h"

#include <QStringDecoder>

#include <cstring>

namespace ravelin {

namespace {

bool startsWith(QByteArrayView bytes, const char* prefix, qsizetype n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), prefix, size_t(n)) == 0;
}

} // namespace

// Walks the bytes character by character, checking the lead byte and then its continuation bytes.
// multiByte may be null, and it is written on success only, so after a false result it still holds
// the caller's value.
bool IsValidUtf8(QByteArrayView bytes, bool* multiByte) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    bool sawMulti = false;
    while (p < end) {
        // Most text is ASCII: check eight bytes at a time.
        if (end - p >= 8) {
            quint64 chunk;
            std::memcpy(&chunk, p, 8);
            if ((chunk & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F; // past U+10FFFF
        } else {
            return false;
        }
        // A lead byte near the end must not make the checks below read past it: with two bytes
        // left and extra = 2, 2 <= 2 rejects the cut-off character.
        if (end - p <= extra)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= extra; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += extra + 1;
        sawMulti = true;
    }
    if (multiByte)
        *multiByte = sawMulti;
    return true;
}

TextEncoding DetectTextEncoding(QByteArrayView bytes) {
    if (startsWith(bytes, "\xEF\xBB\xBF", 3))
        return TextEncoding::Utf8;
    if (startsWith(bytes, "\xFF\xFE", 2))
        return TextEncoding::Utf16LE;
    if (startsWith(bytes, "\xFE\xFF", 2))
        return TextEncoding::Utf16BE;
    bool multi = false;
    // Pure ASCII and empty input are valid UTF-8 too but leave multi false, so they fall to
    // windows-1251, which has the same characters for ASCII bytes.
    if (IsValidUtf8(bytes, &multi) && multi)
        return TextEncoding::Utf8;
    return TextEncoding::Windows1251;
}

QString DecodeText(QByteArrayView bytes) {
    switch (DetectTextEncoding(bytes)) {
    case TextEncoding::Utf8:
        return QString::fromUtf8(startsWith(bytes, "\xEF\xBB\xBF", 3) ? bytes.sliced(3) : bytes);
    case TextEncoding::Utf16LE:
        return QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)(bytes.sliced(2));
    case TextEncoding::Utf16BE:
        return QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless)(bytes.sliced(2));
    case TextEncoding::Windows1251:
        break;
    }
    return DecodeWindows1251(bytes);
}

CodePageDecoder::CodePageDecoder() = default;
CodePageDecoder::~CodePageDecoder() = default;

QString CodePageDecoder::decode(int codePage, QByteArrayView bytes) {
    if (codePage == 1251)
        return DecodeWindows1251(bytes);
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    return converters_.decode(codePage, bytes);
}

} // namespace ravelin
