#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <map>
#include <memory>

namespace ravelin {

// windows-1251 through the program's own table (base/Windows1251.h), into Qt's strings.
QString DecodeWindows1251(QByteArrayView bytes);
// A character the code page lacks becomes "?".
QByteArray EncodeWindows1251(QStringView text);

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Windows1251 };

// How a plain-text document is read: a UTF-8 or UTF-16 byte-order mark decides; else bytes
// that are valid UTF-8 and hold at least one multi-byte sequence are UTF-8; everything else
// is windows-1251, the code page of the program's users' older files.
TextEncoding DetectTextEncoding(QByteArrayView bytes);
// Decodes by the rule above; the byte-order mark is not part of the text.
QString DecodeText(QByteArrayView bytes);

// Decodes 8-bit text in a Windows code page number (1250, 1251, 932, ...). Converters are
// made once per code page; an unknown code page reads as windows-1252.
class CodePageDecoder {
public:
    CodePageDecoder();
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    QString decode(int codePage, QByteArrayView bytes);

private:
    // The system's converters for the other code pages, one implementation per system.
    class Converters {
    public:
        Converters();
        ~Converters();
        QString decode(int codePage, QByteArrayView bytes);

    private:
        std::map<int, std::shared_ptr<void>> state_;
    };
    Converters converters_;
};

} // namespace ravelin
