#include "HostileSupport.h"
#include "TestSupport.h"
#include "documents/RtfReader.h"
#include "gui/addresses/AddressCollector.h"
#include "gui/addresses/AddressStrings.h"
#include "gui/intake/DocumentLoader.h"
#include "gui/intake/MainText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ravelin;
using namespace std::chrono_literals;

namespace {

struct Measured {
    std::chrono::milliseconds time;
    qint64 peakGrowth; // peak resident memory above what the process held before
    qsizetype found;
};

// Opens the file as the user would and runs the extraction over it.
Measured openAndExtract(const QString& path) {
    MainText text;
    test::QuietHooks hooks;
    AddressCollector collector(hooks);
    test::resetPeakResident();
    const qint64 before = test::peakResidentBytes();
    Measured run{};
    run.time = test::timed([&] {
        LoadDocument(text, path);
        collector.RunExtraction(text.plainText());
    });
    run.peakGrowth = test::peakResidentBytes() - before;
    run.found = collector.foundAddresses().size();
    return run;
}

QByteArray repeated(const QByteArray& unit, qint64 bytes) {
    return unit.repeated(bytes / unit.size());
}

} // namespace

// A document of one character repeated (or a dense stream of addresses) at two sizes: the
// time grows in proportion and the memory stays within a few times the document's size.
// The file read, its text in UTF-16 and the matches kept make about four times its size.
TEST(HostileDocuments, HugeRepetitiveDocumentsTakeLinearTimeAndBoundedMemory) {
    const qint64 mb = qint64(1) << 20;
    const qint64 scale = test::kSanitized ? 4 : 1;
    struct Case {
        QByteArray unit;
        qint64 lower;
        qint64 upper;
        qsizetype found;
    } cases[] = {
        {"@", 16 * mb, 64 * mb, 0},
        {"a.", 16 * mb, 64 * mb, 0},
        // An address every six bytes: "a@b.c-a", "b.c-a@b.c-a" again and again, "b.c-a@b.c-" last.
        {"a@b.c-", 8 * mb, 32 * mb, 3},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit.toStdString());
        const QString lowerPath = dir.filePath(QStringLiteral("lower.txt"));
        const QString upperPath = dir.filePath(QStringLiteral("upper.txt"));
        ASSERT_TRUE(test::writeAll(lowerPath, repeated(c.unit, c.lower / scale)));
        ASSERT_TRUE(test::writeAll(upperPath, repeated(c.unit, c.upper / scale)));
        // The better of two runs of each size, so that a busy moment on either side does not count.
        Measured lower = openAndExtract(lowerPath);
        lower.time = std::min(lower.time, openAndExtract(lowerPath).time);
        Measured upper = openAndExtract(upperPath);
        upper.time = std::min(upper.time, openAndExtract(upperPath).time);
        EXPECT_EQ(lower.found, c.found);
        EXPECT_EQ(upper.found, c.found);
        const double ratio = double(upper.time.count() + 1) / double(lower.time.count() + 1);
        std::printf("%s: %lld ms for %lld MB, %lld ms for %lld MB (x%.1f); peak +%lld MB\n",
                    c.unit.constData(), qint64(lower.time.count()), c.lower / scale / mb,
                    qint64(upper.time.count()), c.upper / scale / mb, ratio, upper.peakGrowth / mb);
        // Four times the input: room for a loaded machine, none for quadratic growth (16).
        EXPECT_LT(ratio, 10.0);
        if (!test::kSanitized && upper.peakGrowth >= 0) {
            EXPECT_LT(upper.peakGrowth, 6 * (c.upper / scale));
        }
    }
}

// Binary and broken bytes read as text: every byte one character, and an address among
// them is still found.
TEST(HostileDocuments, BinaryAndBrokenEncodingsAreReadWhole) {
    const QByteArray address = " found@example.com ";
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"NUL bytes", QByteArray(5000, '\0') + address + QByteArray(5000, '\0')},
        {"executable header", QByteArray("\x7f"
                                         "ELF\x02\x01\x01\0\0\0",
                                         10) +
                                  address + QByteArray(300, '\xff')},
        {"truncated UTF-8", "\xd0\x9f\xd1" + address + "\xe2\x82"},
        {"overlong and surrogate UTF-8", "\xc0\xaf\xed\xa0\x80" + address + "\xf4\x90\x80\x80"},
        {"lone UTF-16 BOM", "\xff\xfe"},
        {"UTF-16 BOM then an odd byte count", "\xff\xfe" + QByteArray("a\0@\0b\0.\0c\0c\0x", 13)},
        {"UTF-8 BOM then invalid bytes", "\xef\xbb\xbf\xff\xfe" + address},
        {"RTF signature then binary", "{\\rtf1" + QByteArray(4000, '\0') + address},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        ASSERT_TRUE(test::writeAll(path, c.bytes));
        MainText text;
        LoadDocument(text, path);
        EXPECT_LE(text.plainText().size(), c.bytes.size());
        if (c.bytes.contains(address)) {
            EXPECT_EQ(ExtractAddressStrings(QStringView(text.plainText())), QStringList{"found@example.com"});
        }
    }
}

// RTF made to exhaust the reader: each ends quickly with the text before it intact.
TEST(HostileDocuments, RtfBombsEndQuicklyKeepingTheTextBefore) {
    const int n = 200'000;
    const QByteArray head = "{\\rtf1\\ansi first@example.com ";
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"\\bin with a huge length", head + "\\bin999999999999999999999 tail}"},
        {"\\bin with a length past the end", head + "\\bin2147483647 tail}"},
        {"\\bin with a negative length", head + "\\bin-2147483648 tail}"},
        {"\\bin runs", head + QByteArray("\\bin1 x").repeated(n)},
        {"\\u with huge values", head + QByteArray("\\u99999999999999999 ").repeated(n)},
        {"\\u below the range", head + QByteArray("\\u-99999999?").repeated(n)},
        {"\\uc with a huge skip", head + "\\uc999999999999\\u1055 " + QByteArray(n, 'x')},
        {"endless \\u without a group end", head + QByteArray("\\u1055\\u1056").repeated(n)},
        {"control words of huge length", head + "\\" + QByteArray(n, 'a') + " "},
        {"hex escapes cut short", head + QByteArray("\\'").repeated(n)},
        {"opening braces only", head + QByteArray(n * 4, '{')},
        {"closing braces only", head + QByteArray(n * 4, '}')},
        {"skipped destinations nested", head + QByteArray("{\\*\\x ").repeated(n)},
        {"font table bomb",
         "{\\rtf1{\\fonttbl" + QByteArray("{\\f1\\fcharset204 A;}").repeated(n) + "} first@example.com }"},
        {"colour table bomb", "{\\rtf1{\\colortbl" + QByteArray("\\red255\\green0\\blue0;").repeated(n) +
                                  "} first@example.com \\cf99999999 x}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtfContent content;
        const auto time = test::timed([&] { content = ReadRtf(c.bytes); });
        EXPECT_LT(time, 10s);
        EXPECT_TRUE(content.text.contains(QStringLiteral("first@example.com")));
        EXPECT_LE(content.text.size(), c.bytes.size());
        EXPECT_LE(content.formats.size(), content.runs.size() + 1);
        ASSERT_FALSE(content.paragraphs.empty());
        EXPECT_EQ(content.paragraphs.back().end, content.text.size());
    }
}
