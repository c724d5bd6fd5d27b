// The matcher's throughput on real text against PCRE2-JIT running the same pattern and
// against a bare memchr pass counting "@", and its time on adversarial input as the
// input grows.
#include "BenchSupport.h"
#include "Pcre2Reference.h"
#include "gui/addresses/AddressStrings.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace ravelin;
using ravelin::bench::bestOf;
using ravelin::bench::report;

namespace {

std::size_t countAtSigns(const std::string& s) {
    std::size_t n = 0;
    const char* p = s.data();
    const char* const end = p + s.size();
    while ((p = static_cast<const char*>(std::memchr(p, '@', static_cast<std::size_t>(end - p)))) !=
           nullptr) {
        ++n;
        ++p;
    }
    return n;
}

std::string repeat(const std::string& unit, std::size_t bytes) {
    std::string s;
    s.reserve(bytes + unit.size());
    while (s.size() < bytes)
        s += unit;
    return s;
}

} // namespace

int main(int, char** argv) {
    const std::string corpus = bench::loadCorpus(argv[0]);
    const double mb = static_cast<double>(corpus.size()) / 1e6;
    std::printf("corpus: %.1f MB from /usr/share/doc\n", mb);

    std::size_t ats = 0, matches = 0, reference = 0;
    const double tMemchr = bestOf(7, [&] { ats = countAtSigns(corpus); });
    const double tMatcher = bestOf(7, [&] { matches = CountAddresses(corpus); });
    const test::Pcre2Reference8 pcre;
    const double tPcre = bestOf(2, [&] { reference = pcre.findAll(corpus).size(); });
    const std::u16string wide(corpus.begin(), corpus.end());
    std::size_t wideMatches = 0;
    const double tWide = bestOf(5, [&] { wideMatches = FindAddresses(wide).size(); });

    std::printf("memchr counting \"@\": %8.0f MB/s (%zu)\n", mb / tMemchr, ats);
    std::printf("matcher, 8-bit:      %8.0f MB/s (%zu matches)\n", mb / tMatcher, matches);
    std::printf("matcher, UTF-16:     %8.0f MB/s of characters (%zu matches)\n", mb / tWide, wideMatches);
    std::printf("PCRE2-JIT:           %8.0f MB/s (%zu matches)\n", mb / tPcre, reference);
    bool ok = matches == reference && wideMatches == reference;
    if (!ok)
        std::printf("the match counts differ\n");
    ok &= report("matcher throughput / PCRE2-JIT throughput", tPcre / tMatcher, ">=", 10);
    ok &= report("matcher throughput / memchr throughput", tMemchr / tMatcher, ">=", 0.40);

    // Adversarial input: eight times the input must cost about eight times the time. The
    // growth is set against memchr's own over the same two inputs, which takes out what
    // the caches do to the larger one; a quadratic pass would show about 8.
    const struct {
        const char* name;
        std::string unit;
    } adversarial[] = {{"\"a@\" repeated", "a@"},
                       {"\"a.\" repeated, no \"@\"", "a."},
                       {"local-part characters, no \"@\"", "abc_-.XYZ09"},
                       {"\"a@b\" repeated", "a@b"},
                       {"\"a@b.\" repeated", "a@b."}};
    for (const auto& a : adversarial) {
        const std::string small = repeat(a.unit, 8 << 20);
        const std::string large = repeat(a.unit, 64 << 20);
        std::size_t sink = 0;
        const double tSmall = bestOf(5, [&] { sink += CountAddresses(small); });
        const double tLarge = bestOf(5, [&] { sink += CountAddresses(large); });
        const double mSmall = bestOf(5, [&] { sink += countAtSigns(small); });
        const double mLarge = bestOf(5, [&] { sink += countAtSigns(large); });
        std::printf("%s: %.0f MB/s at 64 MB\n", a.name, 64 * 1.048576 / tLarge);
        const std::string what = std::string("growth 8 MB -> 64 MB, relative to memchr's, ") + a.name;
        ok &= report(what.c_str(), (tLarge / tSmall) / (mLarge / mSmall), "<=", 2);
        if (sink == 42)
            std::printf(" ");
    }
    return ok ? 0 : 1;
}
