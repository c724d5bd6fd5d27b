#pragma once

#include <string_view>

namespace ravelin {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF); `multiByte` tells whether any character took more than one byte.
bool IsValidUtf8(std::string_view bytes, bool* multiByte = nullptr);

} // namespace ravelin
