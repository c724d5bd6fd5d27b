#include "documents/TextDecoding.h"

#include <windows.h>

// The system's own code pages (MultiByteToWideChar): Qt's converters there know only
// UTF-8, UTF-16 and Latin-1.
namespace ravelin {

CodePageDecoder::Converters::Converters() = default;
CodePageDecoder::Converters::~Converters() = default;

QString CodePageDecoder::Converters::decode(int codePage, QByteArrayView bytes) {
    if (codePage <= 0 || !IsValidCodePage(UINT(codePage)))
        codePage = 1252;
    CPINFO info{};
    const bool doubleByte = GetCPInfo(UINT(codePage), &info) && info.MaxCharSize > 1;
    QString out;
    const auto convert = [&](qsizetype from, qsizetype to) {
        const int n = int(to - from);
        if (n <= 0)
            return;
        const int wide = MultiByteToWideChar(UINT(codePage), 0, bytes.data() + from, n, nullptr, 0);
        const qsizetype at = out.size();
        out.resize(at + wide);
        MultiByteToWideChar(UINT(codePage), 0, bytes.data() + from, n,
                            reinterpret_cast<wchar_t*>(out.data() + at), wide);
    };
    // The API takes int sizes: large inputs go in pieces, each ending after a whole
    // character. A lead byte whose trail byte is missing shows nothing, as with the
    // converters of other systems (Windows' own would show "・").
    constexpr qsizetype kPiece = qsizetype(1) << 26;
    qsizetype from = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype width = doubleByte && IsDBCSLeadByteEx(UINT(codePage), BYTE(bytes[at])) ? 2 : 1;
        if (at + width > bytes.size())
            break;
        at += width;
        if (at - from >= kPiece) {
            convert(from, at);
            from = at;
        }
    }
    convert(from, at);
    return out;
}

} // namespace ravelin
