/*
 * Turns bytes in a numbered code page into a QString. The number is mapped to a converter name,
 * and the decoder made from it at first use is kept in state_ for later calls. Numbers without a
 * name are read as 1252.
 */
#include "documents/TextDecoding.h"

#include <QStringDecoder>

// Qt's converters, which on a free desktop come from ICU.
namespace ravelin {
namespace {

const char* codecName(int codePage) {
    switch (codePage) {
    case 874:
        return "windows-874";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 1250:
        return "windows-1250";
    case 1252:
        return "windows-1252";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 866:
        return "IBM866";
    case 10000:
        return "macintosh";
    case 20866:
        return "KOI8-R";
    default:
        return nullptr;
    }
}

} // namespace

CodePageDecoder::Converters::Converters() = default;
CodePageDecoder::Converters::~Converters() = default;

QString CodePageDecoder::Converters::decode(int codePage, QByteArrayView bytes) {
    // Replaced before the lookup, so that unknown numbers share the entry of 1252 and codecName()
    // below never gives null.
    if (!codecName(codePage))
        codePage = 1252;
    auto it = state_.find(codePage);
    if (it == state_.end()) {
        // Stateless, since one decoder serves many calls: a character cut off at the end of one
        // input must not leak into the next.
        auto decoder = std::make_shared<QStringDecoder>(codecName(codePage), QStringDecoder::Flag::Stateless);
        // Without the platform's converters the text still reads, as Latin-1.
        if (!decoder->isValid())
            decoder.reset();
        // A null decoder is stored too, so a converter found missing is not looked for again.
        it = state_.emplace(codePage, std::move(decoder)).first;
    }
    if (auto* decoder = static_cast<QStringDecoder*>(it->second.get()))
        return (*decoder)(bytes);
    return QString::fromLatin1(bytes);
}

} // namespace ravelin
