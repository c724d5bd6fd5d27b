/*
 * Turns the bytes of text documents into QString by byte-order mark, UTF-8 validity or a given
 * code page, and encodes windows-1251 back. DecodeText relies on DetectTextEncoding for the choice
 * and then strips the mark itself.
 */
#include "documents/TextDecoding.h"

#include "base/Utf8Check.h"
#include "base/Windows1251.h"

#include <QStringDecoder>

#include <cstring>

namespace ravelin {

namespace {

// The size is checked first, so memcmp never reads past a short or empty input.
bool startsWith(QByteArrayView bytes, const char* prefix, qsizetype n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), prefix, size_t(n)) == 0;
}

} // namespace

QString DecodeWindows1251(QByteArrayView bytes) {
    // Each byte becomes exactly one UTF-16 unit, so the size is known ahead and the table fills
    // the string in place.
    QString out(bytes.size(), Qt::Uninitialized);
    Windows1251ToUtf16(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())),
                       reinterpret_cast<char16_t*>(out.data()));
    return out;
}

QByteArray EncodeWindows1251(QStringView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    Utf16ToWindows1251(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())),
                       out.data());
    return out;
}

TextEncoding DetectTextEncoding(QByteArrayView bytes) {
    if (startsWith(bytes, "\xEF\xBB\xBF", 3))
        return TextEncoding::Utf8;
    if (startsWith(bytes, "\xFF\xFE", 2))
        return TextEncoding::Utf16LE;
    if (startsWith(bytes, "\xFE\xFF", 2))
        return TextEncoding::Utf16BE;
    // Plain ASCII leaves multi false and goes to windows-1251, which reads those bytes the same.
    // The bytes D0 96 are valid UTF-8 for one Cyrillic letter, while a lone C6 is invalid and is
    // read as windows-1251.
    bool multi = false;
    if (IsValidUtf8(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())), &multi) && multi)
        return TextEncoding::Utf8;
    return TextEncoding::Windows1251;
}

QString DecodeText(QByteArrayView bytes) {
    switch (DetectTextEncoding(bytes)) {
    case TextEncoding::Utf8:
        return QString::fromUtf8(startsWith(bytes, "\xEF\xBB\xBF", 3) ? bytes.sliced(3) : bytes);
    case TextEncoding::Utf16LE:
        // The detected mark guarantees two bytes to slice off. The decoder serves this one call,
        // so it need not keep state for a following piece.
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
    // These two pages never reach converters_, so they do not depend on what the system supports.
    if (codePage == 1251)
        return DecodeWindows1251(bytes);
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    return converters_.decode(codePage, bytes);
}

} // namespace ravelin
