#include "TextDecoding.h"

#include <QStringDecoder>

#include <array>
#include <cstring>

namespace ravelin {

namespace {

// The upper half of windows-1251; 0x98 is unassigned and reads as U+FFFD.
constexpr std::array<char16_t, 128> kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

bool startsWith(QByteArrayView bytes, const char* prefix, qsizetype n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), prefix, size_t(n)) == 0;
}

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
    if (IsValidUtf8(bytes, &multi) && multi)
        return TextEncoding::Utf8;
    return TextEncoding::Windows1251;
}

QString DecodeWindows1251(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(out.data());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        *dst++ = c < 0x80 ? char16_t(c) : kWindows1251[c - 0x80];
    }
    return out;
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

QStringDecoder* CodePageDecoder::decoderFor(int codePage) {
    if (!codecName(codePage))
        codePage = 1252;
    auto it = decoders_.find(codePage);
    if (it == decoders_.end()) {
        auto decoder = std::make_unique<QStringDecoder>(codecName(codePage), QStringDecoder::Flag::Stateless);
        // Without the platform's converters the text still reads, as Latin-1.
        if (!decoder->isValid())
            decoder.reset();
        it = decoders_.emplace(codePage, std::move(decoder)).first;
    }
    return it->second.get();
}

QString CodePageDecoder::decode(int codePage, QByteArrayView bytes) {
    if (codePage == 1251)
        return DecodeWindows1251(bytes);
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    if (QStringDecoder* decoder = decoderFor(codePage))
        return (*decoder)(bytes);
    return QString::fromLatin1(bytes);
}

} // namespace ravelin
