/*
 * Keeps a set of folded addresses and tells whether one is new. insert folds and hashes the
 * address, picks a table by the top byte and probes it slot by slot; at reads a stored key back
 * for comparison, and store adds a new one. grow runs before the probe, so that an empty slot is
 * there to end it.
 */
#include "AddressSet.h"

#include "AddressCase.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace ravelin::cli {

bool AddressSet::insert(std::string_view address) {
    FoldAddress(address, key_);
    const std::string_view key = key_;
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    Table& table = tables_[(hash >> 56) & 255];
    // Grows at three quarters full: 12 addresses fit in 16 slots, and the 13th gives 52 > 48. A
    // table starts with capacity 0, so its first insert grows it too, before the mask is taken.
    if (4 * (table.count + 1) > 3 * table.capacity)
        grow(table);
    const std::uint64_t low = hash & (kMaxSlots - 1);
    const std::size_t mask = table.capacity - 1;
    for (std::size_t i = low & mask;; i = (i + 1) & mask) {
        std::uint64_t& slot = table.cells[i];
        if (slot == 0) {
            // store may throw; the slot is then still 0 and neither count has changed.
            slot = low << kRefBits | store(key);
            ++table.count;
            ++count_;
            return true;
        }
        if (slot >> kRefBits == low && at(slot & kRefMask) == key)
            return false;
    }
}

void AddressSet::grow(Table& table) {
    if (table.capacity >= kMaxSlots) {
        if (table.count + 1 < table.capacity)
            return; // fuller than is quick, but still room
        throw std::length_error("too many different addresses to keep for -u");
    }
    const std::size_t capacity = table.capacity ? 2 * table.capacity : 16;
    auto cells = std::make_unique<std::uint64_t[]>(capacity);
    const std::size_t mask = capacity - 1;
    for (std::size_t j = 0; j < table.capacity; ++j) {
        const std::uint64_t s = table.cells[j];
        if (s == 0)
            continue;
        // The home is found as in insert: bits 0x35 have home 5 among 16 slots and 21 among 32.
        std::size_t i = (s >> kRefBits) & mask;
        while (cells[i] != 0)
            i = (i + 1) & mask;
        cells[i] = s;
    }
    table.cells = std::move(cells);
    table.capacity = capacity;
}

// The key's length (seven bits a byte, the last without the top bit), then its bytes.
// The place is one more than block and offset, so that no slot in use is 0.
std::uint64_t AddressSet::store(std::string_view key) {
    // Ten bytes are enough for a 64-bit length at seven bits a byte.
    const std::size_t need = key.size() + 10;
    if (kBlock - used_ < need) {
        if ((blocks_.size() + 1) << kPosBits > kRefMask)
            throw std::length_error("too many different addresses to keep for -u");
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(kBlock, need)));
        used_ = 0;
    }
    const std::uint64_t ref = ((std::uint64_t{blocks_.size()} - 1) << kPosBits | used_) + 1;
    char* p = blocks_.back().get() + used_;
    std::size_t n = key.size();
    // A length of 300 is written as AC 02: its low seven bits, 2C, with the top bit set, then 300
    // >> 7 = 2.
    for (; n >= 0x80; n >>= 7)
        *p++ = static_cast<char>(0x80 | (n & 0x7f));
    *p++ = static_cast<char>(n);
    std::memcpy(p, key.data(), key.size());
    // A key longer than a block has one to itself.
    used_ =
        key.size() + 10 > kBlock ? kBlock : static_cast<std::size_t>(p - blocks_.back().get()) + key.size();
    return ref;
}

std::string_view AddressSet::at(std::uint64_t ref) const {
    // Takes off the one that store added. The view returned points into a block and stays valid,
    // since blocks do not move.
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

} // namespace ravelin::cli
