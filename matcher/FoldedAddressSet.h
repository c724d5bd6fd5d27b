#pragma once

#include "matcher/AddressCase.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ravelin {

// The addresses seen so far, letter case ignored (AddressCase.h), each once: the command
// line's -u and the desktop list both keep theirs here, the one in UTF-8 bytes, the other
// in UTF-16. Addresses are ASCII, so each is kept folded in one byte a character.
//
// About 40 bytes an address of 20 characters, however many there are. Their bytes lie one
// after another, each after its length, in blocks that never move or grow; 256 open tables
// of 8-byte slots, one for each value of the hash's top byte, tell where each is. A slot
// holds that place and 24 more bits of the hash, which give the slot's home: a table that
// fills is made again at twice the size from its slots alone, without reading an address,
// and a 256th of the set at a time, so that old and new slots of the whole set are never
// held at once. The usual case, a repeat, costs a probe or two and one look at the
// address's bytes.
class FoldedAddressSet {
public:
    // Thrown when the set can hold no more.
    struct Full : std::length_error {
        Full() : std::length_error("too many different addresses") {}
    };

    // False when `address`, letter case ignored, was there already.
    bool insert(std::string_view address) { return insert(address, hashOf(address)); }
    bool insert(std::u16string_view address) { return insert(address, hashOf(address)); }
    std::size_t size() const { return count_; }

    // For a caller that looks up many addresses in a row: the hash of each, then a fetch
    // ahead of time of its slot and, once that is in, of the bytes the slot points to, so
    // that both are in the cache when insert() comes to them.
    template <typename Char> static std::uint64_t hashOf(std::basic_string_view<Char> address);
    template <typename Char> bool insert(std::basic_string_view<Char> address, std::uint64_t hash);
    void prefetchSlot(std::uint64_t hash) const;
    void prefetchKey(std::uint64_t hash) const;

private:
    static constexpr int kRefBits = 40;
    static constexpr std::uint64_t kRefMask = (std::uint64_t{1} << kRefBits) - 1;
    static constexpr int kPosBits = 22;
    static constexpr std::size_t kBlock = std::size_t{1} << kPosBits;
    static constexpr std::size_t kMaxSlots = std::size_t{1} << 24; // a table's home bits
    struct Table {
        std::unique_ptr<std::uint64_t[]> cells; // ("slots" is a word of Qt's, which tests include)
        std::size_t capacity = 0;
        std::size_t count = 0;
    };
    static std::uint64_t home(std::uint64_t hash) { return (hash >> 32) & (kMaxSlots - 1); }
    const Table& tableOf(std::uint64_t hash) const { return tables_[hash >> 56]; }
    template <typename Char> std::uint64_t store(std::basic_string_view<Char> address);
    std::string_view at(std::uint64_t ref) const;
    static void grow(Table& table);
    std::array<Table, 256> tables_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = kBlock; // bytes taken in the last block
    std::size_t count_ = 0;
};

// Inline: the lookups of a long run go through here once an address.
namespace folded_address_set_detail {

inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// The byte an address's character is kept as: itself, folded. A UTF-16 unit outside
// ASCII (which no address holds) is kept as a byte that no unit matches (below), so that
// it is never taken for another character cut to the same byte.
template <typename Char> inline char StoredByte(Char c) {
    if constexpr (sizeof(Char) > 1)
        if (c >= 0x80)
            return static_cast<char>(0x80);
    return static_cast<char>(FoldAddressCase(c));
}

// Whether the stored bytes are `address`, folded.
template <typename Char>
inline bool SameFolded(std::string_view stored, std::basic_string_view<Char> address) {
    if (stored.size() != address.size())
        return false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if constexpr (sizeof(Char) > 1)
            if (address[i] >= 0x80)
                return false;
        if (stored[i] != static_cast<char>(FoldAddressCase(address[i])))
            return false;
    }
    return true;
}

constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kBytes = 0x0101010101010101ull;

// Up to eight characters as the bytes of a word, the first lowest; missing ones are 0.
template <typename Char> inline std::uint64_t Word(const Char* p, std::size_t n) {
    std::uint64_t w = 0;
    if constexpr (sizeof(Char) == 1 && std::endian::native == std::endian::little) {
        if (n == 8) {
            std::memcpy(&w, p, 8);
            return w;
        }
    }
    for (std::size_t k = 0; k < n; ++k)
        w |= std::uint64_t{static_cast<unsigned char>(p[k])} << (8 * k);
    return w;
}

// FoldAddressCase on each byte of a word at once: 0x20 added to each of 'A' to 'Z'.
inline std::uint64_t FoldedWord(std::uint64_t w) {
    const std::uint64_t low = w & (0x7f * kBytes);
    const std::uint64_t fromA = low + (0x80 - 'A') * kBytes; // top bit: at least 'A'
    const std::uint64_t pastZ = low + (0x7f - 'Z') * kBytes; // top bit: past 'Z'
    const std::uint64_t upper = (fromA ^ pastZ) & ~w & (0x80 * kBytes);
    return w | upper >> 2;
}

inline std::uint64_t Mixed(std::uint64_t h) {
    h *= kMix;
    return h ^ h >> 29;
}

} // namespace folded_address_set_detail

// Eight characters at a time, each cut to a byte (an ASCII one is all of it), folded
// together, and mixed in by a multiplication: a byte at a time, the hash of an address
// cost more than its whole lookup. Either width hashes an address alike.
template <typename Char> inline std::uint64_t FoldedAddressSet::hashOf(std::basic_string_view<Char> address) {
    using namespace folded_address_set_detail;
    const std::size_t n = address.size();
    std::uint64_t h = kMix ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        h = Mixed(h ^ FoldedWord(Word(address.data() + i, 8)));
    // What is left is under eight characters; saying so keeps GCC from warning of reads
    // past a short literal's end that the loop above never makes.
    if (i < n)
        h = Mixed(h ^ FoldedWord(Word(address.data() + i, (n - i) & 7)));
    h ^= h >> 32;
    return h * kMix;
}

inline void FoldedAddressSet::prefetchSlot(std::uint64_t hash) const {
    const Table& table = tableOf(hash);
    if (table.capacity)
        folded_address_set_detail::Prefetch(&table.cells[home(hash) & (table.capacity - 1)]);
}

inline void FoldedAddressSet::prefetchKey(std::uint64_t hash) const {
    const Table& table = tableOf(hash);
    if (!table.capacity)
        return;
    const std::uint64_t slot = table.cells[home(hash) & (table.capacity - 1)];
    if (slot != 0) {
        const std::uint64_t ref = (slot & kRefMask) - 1;
        folded_address_set_detail::Prefetch(blocks_[ref >> kPosBits].get() + (ref & (kBlock - 1)));
    }
}

template <typename Char>
inline bool FoldedAddressSet::insert(std::basic_string_view<Char> address, std::uint64_t hash) {
    Table& table = tables_[hash >> 56];
    if (4 * (table.count + 1) > 3 * table.capacity)
        grow(table);
    const std::uint64_t low = home(hash);
    const std::size_t mask = table.capacity - 1;
    for (std::size_t i = low & mask;; i = (i + 1) & mask) {
        std::uint64_t& slot = table.cells[i];
        if (slot == 0) {
            slot = low << kRefBits | store(address);
            ++table.count;
            ++count_;
            return true;
        }
        if (slot >> kRefBits == low && folded_address_set_detail::SameFolded(at(slot & kRefMask), address))
            return false;
    }
}

inline std::string_view FoldedAddressSet::at(std::uint64_t ref) const {
    --ref;
    const char* p = blocks_[ref >> kPosBits].get() + (ref & (kBlock - 1));
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto c = static_cast<unsigned char>(*p++);
        n |= std::size_t{c & 0x7fu} << shift;
        if (c < 0x80)
            break;
    }
    return {p, n};
}

} // namespace ravelin
