// The set of addresses seen, letter case ignored, that the command line's -u and the
// desktop list share.
#include "matcher/AddressCase.h"
#include "matcher/FoldedAddressSet.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using ravelin::FoldedAddressSet;

std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Keys of every length, the lengths whose stored size takes one more byte and one longer
// than a block of the store among them, over many tables and their growth: each is new
// once, and a repeat ever after, in any letter case and either width.
TEST(FoldedAddressSet, KeepsEachKeyOnce) {
    FoldedAddressSet set;
    std::vector<std::string> keys;
    for (int i = 0; i < 300000; ++i) {
        // Appended in steps: GCC 12 warns of overlapping copies in "u" + ... + "...".
        std::string key = "u";
        key += std::to_string(i);
        key += "@example.org";
        keys.push_back(std::move(key));
    }
    for (const std::size_t n :
         {std::size_t{127}, std::size_t{128}, std::size_t{16383}, std::size_t{16384}, std::size_t{5} << 20})
        keys.push_back(std::string(n, 'x') + "@long.example");
    for (const std::string& k : keys)
        ASSERT_TRUE(set.insert(k)) << k.size();
    for (const std::string& k : keys)
        ASSERT_FALSE(set.insert(k)) << k.size();
    EXPECT_TRUE(set.insert("u1@example.or"));
    // Letter case does not make an address new.
    EXPECT_FALSE(set.insert("U1@EXAMPLE.org"));
    EXPECT_FALSE(set.insert(std::string(127, 'X') + "@Long.Example"));
    EXPECT_EQ(set.size(), keys.size() + 1);
}

// The desktop list's UTF-16 addresses: the same rule, and no unit outside ASCII (which
// the matcher never gives) taken for the byte it would be cut to.
TEST(FoldedAddressSet, FoldsUtf16AsBytes) {
    FoldedAddressSet set;
    EXPECT_TRUE(set.insert(Wide("Mixed.Case@Example.ORG")));
    EXPECT_FALSE(set.insert(Wide("mixed.case@example.org")));
    EXPECT_FALSE(set.insert(Wide("MIXED.CASE@EXAMPLE.ORG")));
    EXPECT_TRUE(set.insert(u"a\u0161@b.c")); // U+0161 would be cut to 'a'
    EXPECT_TRUE(set.insert(u"aa@b.c"));
    EXPECT_TRUE(set.insert(u"b\u0080@b.c"));
    // Only A-Z fold: '@' and '[' lie either side of them, '`' and '{' either side of a-z.
    EXPECT_TRUE(set.insert(Wide("x@y.z")));
    EXPECT_TRUE(set.insert(Wide("x`y.z")));
    EXPECT_TRUE(set.insert(Wide("x[y.z")));
    EXPECT_TRUE(set.insert(Wide("x{y.z")));
    EXPECT_EQ(set.size(), 8u);
}

// The hash folds eight bytes at a time: every byte value, in every place of the word,
// as FoldAddressCase folds it alone; and an address hashes alike in either width and
// letter case, whatever its length against the word's.
TEST(FoldedAddressSet, HashesByTheOneRule) {
    using namespace ravelin::folded_address_set_detail;
    for (unsigned b = 0; b < 256; ++b) {
        const std::uint64_t folded =
            static_cast<unsigned char>(ravelin::FoldAddressCase(static_cast<char>(b)));
        for (int at = 0; at < 64; at += 8)
            ASSERT_EQ(FoldedWord(std::uint64_t{b} << at), folded << at) << b << " at " << at;
        ASSERT_EQ(FoldedWord(b * kBytes), folded * kBytes) << b;
    }
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{.";
    std::string lower = upper;
    for (char& c : lower)
        c = ravelin::FoldAddressCase(c);
    for (std::size_t n = 0; n <= upper.size(); ++n) {
        const std::uint64_t h = FoldedAddressSet::hashOf(std::string_view(upper).substr(0, n));
        EXPECT_EQ(FoldedAddressSet::hashOf(std::string_view(lower).substr(0, n)), h) << n;
        EXPECT_EQ(FoldedAddressSet::hashOf(std::u16string_view(Wide(upper)).substr(0, n)), h) << n;
    }
    // Lengths apart, even where the bytes past the end would be zeros.
    EXPECT_NE(FoldedAddressSet::hashOf(std::string_view("a")),
              FoldedAddressSet::hashOf(std::string_view("a\0", 2)));
}

} // namespace
