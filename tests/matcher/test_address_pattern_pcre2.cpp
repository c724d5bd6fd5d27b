// The matcher against PCRE2 running the same pattern. A build without PCRE2 for its
// target (the Windows cross build) leaves these out; the matcher's own tables still run.
#include "MatcherTests.h"
#include "Pcre2Reference.h"
#include "gui/addresses/AddressStrings.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace ravelin;
using ravelin::test::Pcre2Reference16;
using ravelin::test::Pcre2Reference8;
using ravelin::test::scanWholeInBlocks;

namespace {
std::u16string toU16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}
} // namespace

// Random strings over an alphabet dense in the pattern's boundaries, 8-bit and UTF-16,
// must give PCRE2's matches position by position, and so must a reading in blocks.
TEST(AddressPattern, AgreesWithPcre2OnRandomStrings) {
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
                        scanWholeInBlocks(text8, blockSize(rng)) == expected8;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "differs from PCRE2 on: " << testing::PrintToString(text8);
        }
    }
}

// A few MB of real text from the machine, as bytes and as UTF-16.
TEST(AddressPattern, AgreesWithPcre2OnTextFromTheMachine) {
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
    EXPECT_EQ(scanWholeInBlocks(corpus, 4093), expected8);

    const std::u16string wide =
        toU16(QString::fromUtf8(corpus.data(), static_cast<qsizetype>(corpus.size())));
    EXPECT_EQ(FindAddresses(wide), Pcre2Reference16().findAll(wide));
}
