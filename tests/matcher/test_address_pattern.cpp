#include "MatcherTests.h"
#include "gui/addresses/AddressStrings.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

using namespace ravelin;
using ravelin::test::scanWholeInBlocks;

namespace {
struct Case {
    const char* text;
    std::vector<std::string> matches;
};

} // namespace

TEST(AddressPattern, LeftmostFirstCases) {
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
        EXPECT_EQ(ExtractAddressStrings(QString::fromUtf8(c.text)), expected) << c.text;
        EXPECT_EQ(CountAddresses(c.text), c.matches.size()) << c.text;
    }
    // A default view has no pointer at all; every entry point takes it as empty text.
    EXPECT_TRUE(FindAddresses(std::string_view{}).empty());
    EXPECT_TRUE(FindAddresses(std::u16string_view{}).empty());
    EXPECT_EQ(CountAddresses(std::string_view{}), 0u);
    std::vector<AddressSpan> spans;
    EXPECT_EQ(ScanAddressBlock(std::string_view{}, true, spans), 0u);
    EXPECT_TRUE(spans.empty());
}

TEST(AddressPattern, NonAsciiBreaksTheLocalPart) {
    EXPECT_TRUE(ExtractAddressStrings(QStringLiteral("Иван@site.qq")).isEmpty());
    EXPECT_TRUE(ExtractAddressStrings(QStringLiteral("abcИван@site.qq")).isEmpty());
    EXPECT_TRUE(ExtractAddresses(std::string_view("abc\xc8\xe2\xe0\xed@site.qq")).empty());
    // UTF-16 units whose low byte is "@", "." or a letter are none of them.
    const QString wide =
        QString::fromUtf16(u"a\u0140b.c aaaaaaaaaaaaaaaaaaaaaaa\u0441@b\uFF2Ec\u0440\u8040.x@y.z");
    EXPECT_EQ(ExtractAddressStrings(wide), QStringList{QStringLiteral(".x@y.z")});
    // NUL is an ordinary separator.
    EXPECT_EQ(ExtractAddresses(std::string_view("a\0b@c.d", 7)), std::vector<std::string>{"b@c.d"});
}

// Adversarial input: a long stretch that keeps the scanner busy but holds no address,
// or holds one at its very end; correct results, and a block reader that keeps only
// the unfinished tail.
TEST(AddressPattern, LongStretchesOfAddressCharacters) {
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
    EXPECT_EQ(scanWholeInBlocks(dots + "@x.y", 65536), tail);
}
