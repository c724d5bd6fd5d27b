#include "matcher/AddressPattern.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define RAVELIN_MATCHER_SSE2 1
#endif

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
template <class Ch> inline bool isLocal(Ch c) {
    return classOf(c) & kLocal;
}
template <class Ch> inline bool isDomain(Ch c) {
    return classOf(c) & kDomain;
}

#ifdef RAVELIN_MATCHER_SSE2
// Sixteen characters as sixteen bytes. A UTF-16 unit outside 0..255 saturates to 0 or
// 255, neither of which belongs to a class or is "@".
inline __m128i load16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i load16(const char16_t* p) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    return _mm_packus_epi16(lo, hi);
}

// Bit i set when byte i is in the class.
struct Classes {
    unsigned domain;
    unsigned dot;
};
inline Classes classify(__m128i v) {
    // Range tests through signed compares: shift the range's start to -128.
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i alpha = _mm_cmplt_epi8(_mm_add_epi8(lower, _mm_set1_epi8(static_cast<char>(128 - 'a'))),
                                         _mm_set1_epi8(static_cast<char>(-128 + 26)));
    const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(128 - '0'))),
                                         _mm_set1_epi8(static_cast<char>(-128 + 10)));
    const __m128i extra =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
    const __m128i domain = _mm_or_si128(_mm_or_si128(alpha, digit), extra);
    const __m128i dot = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
    return {static_cast<unsigned>(_mm_movemask_epi8(domain)), static_cast<unsigned>(_mm_movemask_epi8(dot))};
}
#endif

template <class Ch> inline const Ch* findAt(const Ch* from, const Ch* end) {
    if constexpr (sizeof(Ch) == 1) {
        // An empty view may carry no pointer at all, and memchr must never see one.
        if (from == end)
            return nullptr;
        return static_cast<const Ch*>(std::memchr(from, '@', static_cast<std::size_t>(end - from)));
    } else {
#ifdef RAVELIN_MATCHER_SSE2
        const __m128i at = _mm_set1_epi8('@');
        for (; end - from >= 16; from += 16) {
            if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(from), at))))
                return from + std::countr_zero(m);
        }
#endif
        for (; from < end; ++from)
            if (*from == u'@')
                return from;
        return nullptr;
    }
}

// The start of the run of local-part characters that ends at `p`, no earlier than `lo`.
template <class Ch> inline const Ch* localRunStart(const Ch* lo, const Ch* p) {
#ifdef RAVELIN_MATCHER_SSE2
    // Most runs are short: a few plain steps first.
    for (int i = 0; i < 4 && p > lo; ++i, --p)
        if (!isLocal(p[-1]))
            return p;
    for (; p - lo >= 16; p -= 16) {
        const Classes c = classify(load16(p - 16));
        const unsigned outside = ~(c.domain | c.dot) & 0xFFFFu;
        if (outside)
            return p - 16 + (std::bit_width(outside));
    }
#endif
    while (p > lo && isLocal(p[-1]))
        --p;
    return p;
}

// The domain after an "@": where it ends and whether it holds a dot group. Reports
// `open` when the text ends before the domain does and more text may follow.
template <class Ch> struct DomainScan {
    const Ch* end = nullptr;
    bool dotted = false;
    bool open = false;
};

// The domain is [_a-zA-Z0-9-]+ followed by greedy groups of "." and such a run: the
// longest stretch of domain characters and of full stops that are followed by a domain
// character. The caller has checked that it starts with a domain character.
template <class Ch> inline DomainScan<Ch> scanDomain(const Ch* p, const Ch* end, bool more) {
    DomainScan<Ch> r;
#ifdef RAVELIN_MATCHER_SSE2
    // A domain without a dot often ends within a few characters: a few plain steps first.
    for (const Ch* q = p; q < end && q - p < 6; ++q) {
        if (!isDomain(*q)) {
            if (*q != '.') {
                r.end = q;
                return r;
            }
            break;
        }
    }
    // Each step needs the sixteen characters and the one after them.
    for (; end - p >= 17; p += 16) {
        const Classes c = classify(load16(p));
        const Classes next = classify(load16(p + 1));
        const unsigned stop = (~(c.domain | c.dot) | (c.dot & ~next.domain)) & 0xFFFFu;
        if (stop) {
            const unsigned before = (1u << std::countr_zero(stop)) - 1;
            r.dotted = r.dotted || (c.dot & before);
            r.end = p + std::countr_zero(stop);
            return r;
        }
        r.dotted = r.dotted || c.dot;
    }
#endif
    for (;;) {
        while (p < end && isDomain(*p))
            ++p;
        if (p == end || (*p == '.' && p + 1 == end)) {
            r.open = more;
            break;
        }
        if (*p != '.' || !isDomain(p[1]))
            break;
        r.dotted = true;
        p += 2;
    }
    r.end = p;
    return r;
}

// With a backtracking engine, the local part's greedy run can only end right before
// an "@" (the "@" is no local-part character), so the leftmost match at or after
// `start` is the first "@" whose preceding run is non-empty and whose domain has at
// least one dot group. Every character is visited a bounded number of times.
//
// With `more`, the text is followed by text not seen yet: a match that could still
// grow, or an "@" whose fate depends on what follows, is not reported. Returns the
// offset from which a fresh scan of the text from there on, followed by the rest,
// finds exactly what this scan would have found had it seen everything.
template <class Ch, class F>
std::size_t forEachAddress(const Ch* text, std::size_t size, bool more, F&& onMatch) {
    const Ch* const begin = text;
    const Ch* const end = text + size;
    const Ch* start = begin; // where the current leftmost search began
    const Ch* at = begin;
    while ((at = findAt(at, end)) != nullptr) {
        const Ch* const local = localRunStart(start, at);
        if (local == at) {
            ++at;
            continue;
        }
        const Ch* const domain = at + 1;
        if (domain == end) {
            if (more)
                return static_cast<std::size_t>(local - begin);
            break;
        }
        if (!isDomain(*domain)) {
            ++at;
            continue;
        }
        const DomainScan<Ch> d = scanDomain(domain, end, more);
        if (d.open)
            return static_cast<std::size_t>(local - begin);
        if (!d.dotted) {
            // The domain run ended without a dot group; no "@" lies inside it.
            at = d.end;
            continue;
        }
        onMatch(static_cast<std::size_t>(local - begin), static_cast<std::size_t>(d.end - local));
        start = at = d.end;
    }
    if (!more)
        return size;
    // A run of local-part characters at the end may become a local part.
    return static_cast<std::size_t>(localRunStart(start, end) - begin);
}

template <class Ch> std::vector<AddressSpan> findAll(const Ch* text, std::size_t size) {
    std::vector<AddressSpan> out;
    forEachAddress(text, size, false, [&](std::size_t pos, std::size_t len) { out.push_back({pos, len}); });
    return out;
}

} // namespace

std::vector<AddressSpan> FindAddresses(std::string_view text) {
    return findAll(text.data(), text.size());
}

std::vector<AddressSpan> FindAddresses(std::u16string_view text) {
    return findAll(text.data(), text.size());
}

std::size_t ScanAddressBlock(std::string_view text, bool last, std::vector<AddressSpan>& out) {
    return forEachAddress(text.data(), text.size(), !last, [&](std::size_t pos, std::size_t len) {
        out.push_back({pos, len});
    });
}

void ForEachAddress(std::u16string_view text, const std::function<void(std::size_t, std::size_t)>& onMatch) {
    forEachAddress(text.data(), text.size(), false, onMatch);
}

std::size_t AddressRunLength(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && (isLocal(text[n]) || text[n] == '@'))
        ++n;
    return n;
}

std::size_t CountAddresses(std::string_view text) {
    std::size_t n = 0;
    forEachAddress(text.data(), text.size(), false, [&](std::size_t, std::size_t) { ++n; });
    return n;
}

std::vector<std::string> ExtractAddresses(std::string_view text) {
    std::vector<std::string> out;
    forEachAddress(text.data(), text.size(), false,
                   [&](std::size_t pos, std::size_t len) { out.emplace_back(text.substr(pos, len)); });
    return out;
}

} // namespace ravelin
