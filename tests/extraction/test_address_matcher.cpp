#include "AddressMatcher.h"
#include "Pcre2Reference.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace ravelin;
using ravelin::test::Pcre2Reference16;
using ravelin::test::Pcre2Reference8;

namespace {
struct Case {
    const char* text;
    std::vector<std::string> matches;
};

std::u16string toU16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

// Reads in blocks, and checks that the whole text was used up.
std::vector<AddressSpan> scanInBlocks(std::string_view text, std::size_t block) {
    std::size_t keptTo = 0;
    auto out = ravelin::test::scanInBlocks(text, block, &keptTo);
    EXPECT_EQ(keptTo, text.size());
    return out;
}
} // namespace

TEST(AddressMatcher, LeftmostFirstCases) {
    const std::vector<Case> cases = {
        {"", {}},
        {"no at sign here", {}},
        {"@", {}},
        {"Write to user@example.com.", {"user@example.com"}},
        {"x@y", {}},
        {"admin@intranet", {}},
        {"a@b.c", {"a@b.c"}},
        {".user..x@example.com", {".user..x@example.com"}},
        {"mailto:user@example.com", {"user@example.com"}},
        {"a@b.c,d@e.f", {"a@b.c", "d@e.f"}},
        {"a@b.c a@b.c", {"a@b.c", "a@b.c"}},
        {"a@b@c.d", {"b@c.d"}},
        {"a@b.c.@d.e", {"a@b.c", ".@d.e"}},
        {"a@b.c..x@d.e", {"a@b.c", "..x@d.e"}},
        {"a@b.c@d.e", {"a@b.c"}},
        {"a@b.@c.d", {"b.@c.d"}},
        {"a@b..c.d", {}},
        {"a@-.--_", {"a@-.--_"}},
        {"john@exam\r\nple.qq", {}},
        {"@@@", {}},
        // Long enough for every wide step of the scanner, with the stops in odd places.
        {"0123456789abcdefghij.local-part_0123456789@sub-domain.example-0123456789.org.",
         {"0123456789abcdefghij.local-part_0123456789@sub-domain.example-0123456789.org"}},
        {"x <first.last@a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t..u>",
         {"first.last@a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractAddresses(std::string_view(c.text)), c.matches) << c.text;
        QStringList expected;
        for (const auto& m : c.matches)
            expected << QString::fromStdString(m);
        EXPECT_EQ(ExtractAddresses(QString::fromUtf8(c.text)), expected) << c.text;
        EXPECT_EQ(CountAddresses(c.text), c.matches.size()) << c.text;
    }
}

TEST(AddressMatcher, NonAsciiBreaksTheLocalPart) {
    EXPECT_TRUE(ExtractAddresses(QStringLiteral("Иван@site.qq")).isEmpty());
    EXPECT_TRUE(ExtractAddresses(QStringLiteral("abcИван@site.qq")).isEmpty());
    EXPECT_TRUE(ExtractAddresses(std::string_view("abc\xc8\xe2\xe0\xed@site.qq")).empty());
    // UTF-16 units whose low byte is "@", "." or a letter are none of them.
    const QString wide =
        QString::fromUtf16(u"a\u0140b.c aaaaaaaaaaaaaaaaaaaaaaa\u0441@b\uFF2Ec\u0440\u8040.x@y.z");
    EXPECT_EQ(ExtractAddresses(wide), QStringList{QStringLiteral(".x@y.z")});
    // NUL is an ordinary separator.
    EXPECT_EQ(ExtractAddresses(std::string_view("a\0b@c.d", 7)), std::vector<std::string>{"b@c.d"});
}

// Random strings over an alphabet dense in the pattern's boundaries, 8-bit and UTF-16,
// must give PCRE2's matches position by position, and so must a reading in blocks.
TEST(AddressMatcher, AgreesWithPcre2OnRandomStrings) {
    // Each symbol in both widths: the Cyrillic letter is two bytes of UTF-8 but one
    // UTF-16 unit whose low byte is "A"; U+0140 has "@" as its low byte.
    const std::vector<std::string> narrow = {"a", "Z", "0",  "_",  "-",        ".",   "@",
                                             " ", ",", "\r", "\n", "\xd1\x81", "\xff"};
    const std::u16string wide = u"aZ0_-.@ ,\r\n\u0441\u0140";
    const Pcre2Reference8 pcre8;
    const Pcre2Reference16 pcre16;
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<std::size_t> symbol(0, narrow.size() - 1);
    std::uniform_int_distribution<int> length(0, 90);
    std::uniform_int_distribution<std::size_t> blockSize(1, 24);
    int failures = 0;
    for (int round = 0; round < 300000 && failures < 5; ++round) {
        std::string text8;
        std::u16string text16;
        // Skewed towards the characters of addresses so that matches are common.
        const int n = length(rng);
        for (int i = 0; i < n; ++i) {
            std::size_t k = symbol(rng);
            if (k > 6 && (rng() & 1))
                k = rng() % 6;
            text8 += narrow[k];
            text16 += wide[k];
        }
        const auto expected8 = pcre8.findAll(text8);
        const auto expected16 = pcre16.findAll(text16);
        const bool ok = FindAddresses(text8) == expected8 && FindAddresses(text16) == expected16 &&
                        scanInBlocks(text8, blockSize(rng)) == expected8;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "differs from PCRE2 on: " << testing::PrintToString(text8);
        }
    }
}

// A few MB of real text from the machine, as bytes and as UTF-16.
TEST(AddressMatcher, AgreesWithPcre2OnTextFromTheMachine) {
    std::string corpus;
    QStringList paths;
    for (const QString& name : QDir(QStringLiteral("/usr/share/common-licenses")).entryList(QDir::Files))
        paths << QStringLiteral("/usr/share/common-licenses/") + name;
    for (const QString& dir :
         QDir(QStringLiteral("/usr/share/doc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        paths << QStringLiteral("/usr/share/doc/") + dir + QStringLiteral("/copyright");
    for (const QString& path : paths) {
        QFile file(path);
        if (corpus.size() < 4'000'000 && file.open(QIODevice::ReadOnly))
            corpus += file.readAll().toStdString();
    }
    ASSERT_GT(corpus.size(), 1'000'000u) << "too little text on this machine";

    const auto expected8 = Pcre2Reference8().findAll(corpus);
    ASSERT_GT(expected8.size(), 100u);
    EXPECT_EQ(FindAddresses(corpus), expected8);
    EXPECT_EQ(scanInBlocks(corpus, 4093), expected8);

    const std::u16string wide =
        toU16(QString::fromUtf8(corpus.data(), static_cast<qsizetype>(corpus.size())));
    EXPECT_EQ(FindAddresses(wide), Pcre2Reference16().findAll(wide));
}

// Adversarial input: a long stretch that keeps the scanner busy but holds no address,
// or holds one at its very end; correct results, and a block reader that keeps only
// the unfinished tail.
TEST(AddressMatcher, LongStretchesOfAddressCharacters) {
    const std::string pairs = [] {
        std::string s;
        for (int i = 0; i < 500'000; ++i)
            s += "a@";
        return s;
    }();
    EXPECT_TRUE(FindAddresses(pairs).empty());
    EXPECT_EQ(ExtractAddresses(pairs + "b.c"), std::vector<std::string>{"a@b.c"});

    std::string dots(1'000'000, '.');
    for (std::size_t i = 0; i < dots.size(); i += 2)
        dots[i] = 'a';
    EXPECT_TRUE(FindAddresses(dots).empty());
    const auto tail = FindAddresses(dots + "@x.y");
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0], (AddressSpan{0, dots.size() + 4}));

    // Reading "a@a@…" in blocks keeps a short tail, not the whole stretch.
    std::vector<AddressSpan> out;
    EXPECT_GE(ScanAddressBlock(pairs, false, out), pairs.size() - 2);
    EXPECT_TRUE(out.empty());
    // A run without "@" may still become a local part: all of it is kept.
    EXPECT_EQ(ScanAddressBlock("x " + dots, false, out), 2u);
    EXPECT_EQ(scanInBlocks(dots + "@x.y", 65536), tail);
}
