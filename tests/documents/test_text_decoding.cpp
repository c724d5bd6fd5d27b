/*
 * Checks how plain text of unknown encoding is recognised and turned into a QString, and how
 * single code pages are decoded. The first test runs one table of byte strings through
 * DetectTextEncoding and DecodeText, so the chosen encoding and the resulting text are pinned
 * together. The other two tests name the code page themselves, so detection plays no part in them.
 */
#include "documents/TextDecoding.h"

#include <gtest/gtest.h>

using namespace ravelin;

namespace {

struct DecodeCase {
    QByteArray bytes;
    TextEncoding encoding;
    // A null string means that only the encoding is checked. An empty one is not null, so the
    // empty input still has its text compared.
    QString text;
};

} // namespace

TEST(TextDecoding, ChoosesTheEncodingByBomAndUtf8Validity) {
    const QString privet = QStringLiteral("Привет");
    // Empty and pure ASCII input is valid UTF-8 as well, yet Windows1251 is the expected answer;
    // the text comes out the same either way.
    const std::vector<DecodeCase> cases = {
        {"", TextEncoding::Windows1251, ""},
        {"plain ascii user@example.com", TextEncoding::Windows1251, "plain ascii user@example.com"},
        {privet.toUtf8(), TextEncoding::Utf8, privet},
        {"\xcf\xf0\xe8\xe2\xe5\xf2", TextEncoding::Windows1251, privet},
        {"\xEF\xBB\xBF"
         "abc",
         TextEncoding::Utf8, "abc"},
        {QByteArray("\xFF\xFE"
                    "a\0\x1f\x04",
                    6),
         TextEncoding::Utf16LE, QStringLiteral("aП")},
        {QByteArray("\xFE\xFF\0a\x04\x1f", 6), TextEncoding::Utf16BE, QStringLiteral("aП")},
        // Not UTF-8: overlong form, surrogate, past U+10FFFF, cut off at the end, lone trail byte.
        {"ab\xC0\xAF", TextEncoding::Windows1251, QStringLiteral("abАЇ")},
        {"\xED\xA0\x80", TextEncoding::Windows1251, QStringLiteral("н\u00A0Ђ")},
        {"\xF4\x90\x80\x80", TextEncoding::Windows1251, QStringLiteral("фђЂЂ")},
        {privet.toUtf8().chopped(1), TextEncoding::Windows1251, QString()},
        {"x\x80y", TextEncoding::Windows1251, QStringLiteral("xЂy")},
        // A multi-byte sequence straddling the eight-byte steps of the ASCII scan.
        {"1234567\xF0\x9F\x98\x80!", TextEncoding::Utf8, QStringLiteral("1234567😀!")},
        {QByteArray("a\0b@c.de", 8), TextEncoding::Windows1251, QString::fromLatin1("a\0b@c.de", 8)},
        // windows-1251 specials: Ё, №, €, and the one unassigned byte.
        {"\xA8\xB9\x88\x98", TextEncoding::Windows1251, QStringLiteral("Ё№€\uFFFD")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectTextEncoding(c.bytes), c.encoding) << c.bytes.toHex().constData();
        if (!c.text.isNull()) {
            EXPECT_EQ(DecodeText(c.bytes), c.text) << c.bytes.toHex().constData();
        }
    }
}

TEST(TextDecoding, ReadsEveryByteOfWindows1251AsOneCharacter) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = DecodeWindows1251(all);
    // With one character for each byte, an index equals its byte value, so mid(0xC0, 32) holds
    // bytes 0xC0 to 0xDF. A wrong size would shift the slices below, hence the stop here.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.mid(0xC0, 32), QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"));
    EXPECT_EQ(text.mid(0xE0, 32), QStringLiteral("абвгдежзийклмнопрстуфхцчшщъыьэюя"));
}

TEST(TextDecoding, CodePagesOfRtfFonts) {
    // One decoder serves all the calls, so changing code pages between calls is tested too.
    CodePageDecoder decoder;
    EXPECT_EQ(decoder.decode(1250, "\xb9"), QStringLiteral("ą"));
    EXPECT_EQ(decoder.decode(1251, "\xcf"), QStringLiteral("П"));
    EXPECT_EQ(decoder.decode(1253, "\xe1"), QStringLiteral("α"));
    EXPECT_EQ(decoder.decode(1254, "\xfe"), QStringLiteral("ş"));
    EXPECT_EQ(decoder.decode(1257, "\xe0"), QStringLiteral("ą"));
    // Each pair of bytes is one character: 82 A0 gives あ, 83 41 gives ア, though 0x41 alone would
    // be "A".
    EXPECT_EQ(decoder.decode(932, "\x82\xa0\x83\x41"), QStringLiteral("あア"));
    EXPECT_EQ(decoder.decode(936, "\xc4\xe3"), QStringLiteral("你"));
    // An unknown code page reads as windows-1252, every time it is asked for.
    EXPECT_EQ(decoder.decode(4711, "\xe9"), QStringLiteral("é"));
    // The byte tells the fallbacks apart: 0xE9 is é in windows-1252 but й in windows-1251.
    EXPECT_EQ(decoder.decode(4711, "\xe9"), QStringLiteral("é"));
}
