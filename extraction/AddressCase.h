#pragma once

// Letter case in an address. The matcher only finds ASCII addresses, so ignoring case is
// folding A-Z to a-z and nothing else: the user's locale has no say. The desktop list
// (UTF-16) and the command line's -u (UTF-8 bytes) fold by this one rule, so that the two
// agree on which addresses are repeats.

#include <string>
#include <string_view>

namespace ravelin {

template <typename Char> constexpr Char FoldAddressCase(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

// `address` folded into `key`, whose room is reused.
inline void FoldAddress(std::string_view address, std::string& key) {
    key.assign(address);
    for (char& c : key)
        c = FoldAddressCase(c);
}

} // namespace ravelin
