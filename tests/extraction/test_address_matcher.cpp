#include "AddressMatcher.h"

#include <gtest/gtest.h>

using namespace ravelin;

namespace {
struct Case {
    const char* text;
    std::vector<std::string> matches;
};
} // namespace

TEST(AddressMatcher, LeftmostFirstCases) {
    const std::vector<Case> cases = {
        {"", {}},
        {"no at sign here", {}},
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
        {"john@exam\r\nple.qq", {}},
        {"@@@", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractAddresses(std::string_view(c.text)), c.matches) << c.text;
        QStringList expected;
        for (const auto& m : c.matches)
            expected << QString::fromStdString(m);
        EXPECT_EQ(ExtractAddresses(QString::fromUtf8(c.text)), expected) << c.text;
    }
}

TEST(AddressMatcher, NonAsciiBreaksTheLocalPart) {
    EXPECT_TRUE(ExtractAddresses(QStringLiteral("Иван@site.qq")).isEmpty());
    EXPECT_TRUE(ExtractAddresses(QStringLiteral("abcИван@site.qq")).isEmpty());
    EXPECT_TRUE(ExtractAddresses(std::string_view("abc\xc8\xe2\xe0\xed@site.qq")).empty());
}
