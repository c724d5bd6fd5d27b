#pragma once

// Letter case in an address. The matcher only finds ASCII addresses, so ignoring case is
// folding A-Z to a-z and nothing else: the user's locale has no say. FoldedAddressSet, the
// set of addresses seen that the desktop list (UTF-16) and the command line's -u (UTF-8
// bytes) both keep, folds by this one rule.

#include "base/Ascii.h"

namespace ravelin {

template <typename Char> constexpr Char FoldAddressCase(Char c) {
    return AsciiLower(c);
}

} // namespace ravelin
