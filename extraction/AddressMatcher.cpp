#include "AddressMatcher.h"

#include <array>
#include <cstring>

namespace ravelin {
namespace {

// Character classes of the pattern. Local part: [_a-zA-Z0-9.-]; domain: the same without ".".
enum : unsigned char { kDomain = 1, kLocal = 2 };

constexpr std::array<unsigned char, 256> makeClasses() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || c == '_' || c == '-')
            t[c] = kDomain | kLocal;
        else if (c == '.')
            t[c] = kLocal;
    }
    return t;
}
constexpr auto kClasses = makeClasses();

template <class Ch> inline unsigned char classOf(Ch c) {
    const auto u = static_cast<std::make_unsigned_t<Ch>>(c);
    return u < 256 ? kClasses[u] : 0;
}

template <class Ch> inline const Ch* findAt(const Ch* from, const Ch* end) {
    if constexpr (sizeof(Ch) == 1) {
        return static_cast<const Ch*>(std::memchr(from, '@', static_cast<std::size_t>(end - from)));
    } else {
        for (; from < end; ++from)
            if (*from == u'@')
                return from;
        return nullptr;
    }
}

// With a backtracking engine, the local part's greedy run can only end right before
// an "@" (the "@" is no local-part character), so the leftmost match at or after
// `start` is the first "@" whose preceding run is non-empty and whose domain has at
// least one dot group. Every character is visited a bounded number of times.
template <class Ch, class F> void forEachAddress(const Ch* text, std::size_t size, F&& onMatch) {
    const Ch* const begin = text;
    const Ch* const end = text + size;
    const Ch* start = begin; // where the current leftmost search began
    const Ch* at = begin;
    while ((at = findAt(at, end)) != nullptr) {
        const Ch* local = at;
        while (local > start && (classOf(local[-1]) & kLocal))
            --local;
        if (local == at) {
            ++at;
            continue;
        }
        const Ch* p = at + 1;
        while (p < end && (classOf(*p) & kDomain))
            ++p;
        if (p == at + 1) {
            ++at;
            continue;
        }
        const Ch* matchEnd = nullptr;
        while (p + 1 < end && *p == '.' && (classOf(p[1]) & kDomain)) {
            p += 2;
            while (p < end && (classOf(*p) & kDomain))
                ++p;
            matchEnd = p;
        }
        if (!matchEnd) {
            // The domain run ended without a dot group; no "@" lies inside it.
            at = p;
            continue;
        }
        onMatch(static_cast<std::size_t>(local - begin), static_cast<std::size_t>(matchEnd - local));
        start = at = matchEnd;
    }
}

template <class Ch> std::vector<AddressSpan> findAll(const Ch* text, std::size_t size) {
    std::vector<AddressSpan> out;
    forEachAddress(text, size, [&](std::size_t pos, std::size_t len) { out.push_back({pos, len}); });
    return out;
}

} // namespace

std::vector<AddressSpan> FindAddresses(std::string_view text) { return findAll(text.data(), text.size()); }

std::vector<AddressSpan> FindAddresses(std::u16string_view text) { return findAll(text.data(), text.size()); }

std::vector<std::string> ExtractAddresses(std::string_view text) {
    std::vector<std::string> out;
    forEachAddress(text.data(), text.size(),
                   [&](std::size_t pos, std::size_t len) { out.emplace_back(text.substr(pos, len)); });
    return out;
}

QStringList ExtractAddresses(QStringView text) {
    QStringList out;
    const auto* data = reinterpret_cast<const char16_t*>(text.utf16());
    forEachAddress(data, static_cast<std::size_t>(text.size()), [&](std::size_t pos, std::size_t len) {
        out.append(text.mid(static_cast<qsizetype>(pos), static_cast<qsizetype>(len)).toString());
    });
    return out;
}

} // namespace ravelin
