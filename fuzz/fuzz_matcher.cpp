// Differential fuzzing of the address matcher: the input as bytes, as UTF-16 units, and
// read in blocks must each give PCRE2's matches.
#include "Pcre2Reference.h"
#include "gui/addresses/AddressStrings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace ravelin;

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const test::Pcre2Reference8 pcre8;
    static const test::Pcre2Reference16 pcre16;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto expected = pcre8.findAll(text);
    check(FindAddresses(text) == expected);
    check(CountAddresses(text) == expected.size());
    std::size_t keptTo = 0;
    check(test::scanInBlocks(text, 1 + (size ? data[0] % 23 : 0), &keptTo) == expected);
    check(keptTo == size);

    // Each byte widened, and the bytes taken in pairs as UTF-16 units.
    const std::u16string widened(text.begin(), text.end());
    check(FindAddresses(widened) == expected);
    std::u16string pairs(size / 2, u'\0');
    for (std::size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    check(FindAddresses(pairs) == pcre16.findAll(pairs));
    return 0;
}
