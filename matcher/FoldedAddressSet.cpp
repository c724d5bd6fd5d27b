#include "matcher/FoldedAddressSet.h"

#include "matcher/AddressCase.h"

#include <algorithm>

namespace ravelin {

void FoldedAddressSet::grow(Table& table) {
    if (table.capacity >= kMaxSlots) {
        if (table.count + 1 < table.capacity)
            return; // fuller than is quick, but still room
        throw Full();
    }
    const std::size_t capacity = table.capacity ? 2 * table.capacity : 16;
    auto cells = std::make_unique<std::uint64_t[]>(capacity);
    const std::size_t mask = capacity - 1;
    for (std::size_t j = 0; j < table.capacity; ++j) {
        const std::uint64_t s = table.cells[j];
        if (s == 0)
            continue;
        std::size_t i = (s >> kRefBits) & mask;
        while (cells[i] != 0)
            i = (i + 1) & mask;
        cells[i] = s;
    }
    table.cells = std::move(cells);
    table.capacity = capacity;
}

// The address's length (seven bits a byte, the last without the top bit), then its bytes,
// folded. The place is one more than block and offset, so that no slot in use is 0.
template <typename Char> std::uint64_t FoldedAddressSet::store(std::basic_string_view<Char> address) {
    const std::size_t need = address.size() + 10;
    if (kBlock - used_ < need) {
        if ((blocks_.size() + 1) << kPosBits > kRefMask)
            throw Full();
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(kBlock, need)));
        used_ = 0;
    }
    const std::uint64_t ref = ((std::uint64_t{blocks_.size()} - 1) << kPosBits | used_) + 1;
    char* p = blocks_.back().get() + used_;
    std::size_t n = address.size();
    for (; n >= 0x80; n >>= 7)
        *p++ = static_cast<char>(0x80 | (n & 0x7f));
    *p++ = static_cast<char>(n);
    for (const Char c : address)
        *p++ = folded_address_set_detail::StoredByte(c);
    // An address longer than a block has one to itself.
    used_ = need > kBlock ? kBlock : static_cast<std::size_t>(p - blocks_.back().get());
    return ref;
}

template std::uint64_t FoldedAddressSet::store(std::string_view);
template std::uint64_t FoldedAddressSet::store(std::u16string_view);

} // namespace ravelin
