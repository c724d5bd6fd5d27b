#include "TestSupport.h"
#include "documents/RtfReader.h"

#include <gtest/gtest.h>

using namespace ravelin;

namespace {

QString textOf(const QByteArray& rtf) {
    return ReadRtf(rtf).text;
}

QByteArray fixture(const char* name) {
    return test::readAll(test::testsPath(QStringLiteral("documents/fixtures/") + QLatin1String(name)));
}

struct RtfCase {
    const char* rtf;
    QString text;
};

} // namespace

TEST(RtfReader, TextOfSmallDocuments) {
    const std::vector<RtfCase> cases = {
        {R"({\rtf1 a\par b})", "a\nb"},
        {"{\\rtf1 a\\\nb\\\r\nc}", "a\nb\nc"},
        {R"({\rtf1 a\sect b\page c\line d\tab e})", "a\nb\nc\nd\te"},
        {R"({\rtf1 \'41\u1055?x})", QStringLiteral("AПx")},
        {R"({\rtf1\uc0\u1055 x})", QStringLiteral("Пx")},
        {R"({\rtf1\uc2\u1055\'3f\'3fz})", QStringLiteral("Пz")},
        {R"({\rtf1\uc2\u1055 ab c})", QStringLiteral("П c")},
        // The fallback of \uN stops at a group's edge.
        {R"({\rtf1\uc3{\u1055}xy})", QStringLiteral("Пxy")},
        {R"({\rtf1 \u-10179?\u-8704?})", QStringLiteral("😀")},
        {R"({\rtf1 \u-10179?x})", QStringLiteral("\uFFFDx")},
        {R"({\rtf1 \u0?x\'00y})", "xy"},
        {R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})", QStringLiteral("—–•‘’“”")},
        {R"({\rtf1 a\~b\_c\-d\{\}\\})", QStringLiteral("a\u00A0b\u2011cd{}\\")},
        {R"({\rtf1 {\*\unknown hidden}{\unknowndest shown}})", "shown"},
        {R"({\rtf1 a{\v hidden}b})", "ab"},
        {R"({\rtf1 {\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}{\stylesheet{Normal;}}{\info{\title t}}x})",
         "x"},
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "mailto:x@y.z"}{\fldrslt a@b.c}}})", "a@b.c"},
        {R"({\rtf1 {\pict\bin4 }}}}}x})", "x"},
        {R"({\rtf1 a\bin3 {{{b})", "ab"},
        {R"({\rtf1 a\bin999999999 b})", "a"},
        {R"({\rtf1 a\bin-5 b})", "ab"},
        // Text after the document's closing brace is not part of it.
        {R"({\rtf1 a}b)", "a"},
        {R"({\rtf1 a}}b)", "a"},
        // Truncated documents show what could be read.
        {R"({\rtf1 {\b abc)", "abc"},
        {R"({\rtf1 a\)", "a"},
        {R"({\rtf1 a\'4)", "a"},
        {R"({\rtf1 a\'zzb)", "azzb"},
        {R"({\rtf1 a{\*\x)", "a"},
        {R"({\rtf1 a\fs99999999999999999999 b\u99999999999?c})", "abc"},
        // Table cells are separated by tabs, rows end lines, a cell's own paragraph mark
        // does not add an empty line.
        {R"({\rtf1 \trowd\cellx1\cellx2 a\cell b\cell\row c})", "a\tb\nc"},
        {R"({\rtf1 \trowd\cellx1\cellx2\cellx3 {a\par}\cell\cell{c\par}\cell\row})", "a\t\tc\n"},
        {R"({\rtf1 \trowd x\par y\cell z\cell\row})", "x\ny\tz\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.rtf), c.text) << c.rtf;
}

TEST(RtfReader, DecodesEightBitTextInTheCodePageOfTheCurrentFont) {
    const std::vector<RtfCase> cases = {
        {R"({\rtf1\ansi \'e9})", QStringLiteral("é")},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", QStringLiteral("При")},
        {"{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8}", QStringLiteral("При")},
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset204 A;}}\'cf})", QStringLiteral("П")},
        {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset0 A;}}\f0\'cf})", QStringLiteral("П")},
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset0 A;}}\f0\'cf})", QStringLiteral("Ï")},
        {R"({\rtf1{\fonttbl{\f1\fcharset238 A;}{\f2\fcharset161 B;}{\f3\fcharset162 C;}{\f4\fcharset186 D;}})"
         R"(\f1\'b9\f2\'e1\f3\'fe\f4\'e0})",
         QStringLiteral("ąαşą")},
        {R"({\rtf1{\fonttbl\f0\fnil\cpg1253 A;\f1\fcharset204 B;}\f0\'e1\f1\'e1})", QStringLiteral("αб")},
        // Double-byte sets: two escapes make one character, and a trail byte may be plain ASCII.
        {R"({\rtf1{\fonttbl{\f1\fcharset128 MS;}}\f1\'82\'a0\'83A!})", QStringLiteral("あア!")},
        {R"({\rtf1{\fonttbl{\f1\fcharset134 S;}}\f1\'c4\'e3})", QStringLiteral("你")},
        // A lead byte without its trail byte shows nothing.
        {R"({\rtf1{\fonttbl{\f1\fcharset128 MS;}}\f1\'82\par})", "\n"},
        // A group ends the font it chose.
        {R"({\rtf1{\fonttbl{\f0\fcharset204 A;}{\f1\fcharset238 B;}}\f0{\f1\'b9}\'b9})",
         QStringLiteral("ą№")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.rtf), c.text) << c.rtf;
}

TEST(RtfReader, FixturesFromWordProcessors) {
    EXPECT_EQ(textOf(fixture("wordpad-1251.rtf")),
              QStringLiteral(
                  "Список адресов\nОтдел кадров: hr@example.ru\nБухгалтерия: buh@example.ru\nещё строка\n"
                  "Centered: info@example.com\nЁлка — ель\n"));
    // Headers, document properties, field instructions, pictures, theme and data stores
    // are not text; the field's result is.
    EXPECT_EQ(
        textOf(fixture("word-1251.rtf")),
        QStringLiteral("Прайс-лист\nМенеджер: manager@example.com\nПодчёркнуто, зачёркнуто, жирный курсив\n"
                       "Склад\tsklad@example.ru\nОфис\toffice@example.ru\n\nあい\tКонец\n"));
    EXPECT_EQ(textOf(fixture("pandoc.rtf")),
              QStringLiteral(
                  "Контакты\nПишите Ивану Петрову: ivan.petrov@example.ru, или отделу продаж — "
                  "sales@example.com.\nСтарый адрес old@example.org больше не работает.\n"
                  "Имя\tАдрес\nАнна\tanna@example.net\nБорис\tboris@example.net\n\nСсылка: написать нам.\n"));
}

TEST(RtfReader, HostileDocumentsStayBounded) {
    const int n = 100'000;
    // Deep nesting: the text is read, formatting inside the groups past the bound is not,
    // and the formatting outside them comes back intact.
    QByteArray deep = "{\\rtf1 {\\i a";
    deep += QByteArray(n, '{') + "\\b deep" + QByteArray(n, '}') + " after}}";
    RtfContent content = ReadRtf(deep);
    EXPECT_EQ(content.text, "adeep after");
    ASSERT_FALSE(content.runs.empty());
    for (const auto& run : content.runs) {
        EXPECT_FALSE(content.formats[size_t(run.format)].bold);
        EXPECT_TRUE(content.formats[size_t(run.format)].italic);
    }
    // Unclosed deep groups, and a skipped destination below the bound.
    EXPECT_EQ(textOf("{\\rtf1 x" + QByteArray(n, '{') + "y"), "xy");
    EXPECT_EQ(textOf("{\\rtf1 x" + QByteArray(n, '{') + "{\\*\\skip " + QByteArray(n, '{') + "z" +
                     QByteArray(n + 1, '}') + "y"),
              "xy");
    // A \uN storm: one character each, one formatting run for all of them.
    QByteArray storm = "{\\rtf1 ";
    for (int i = 0; i < n; ++i)
        storm += "\\u1055?";
    content = ReadRtf(storm);
    EXPECT_EQ(content.text, QString(n, QChar(0x41F)));
    EXPECT_EQ(content.runs.size(), 1u);
    // A paragraph storm and a formatting storm.
    QByteArray pars = "{\\rtf1 ";
    for (int i = 0; i < n; ++i)
        pars += i % 2 ? "\\par " : "\\b x\\b0 y";
    content = ReadRtf(pars);
    EXPECT_EQ(content.paragraphs.size(), size_t(n / 2 + 1));
    EXPECT_EQ(content.formats.size(), 2u);
}
