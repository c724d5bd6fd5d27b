/*
 * Walks the bytes once from front to back, eight at a time while all are ASCII, otherwise one
 * character per turn. A lead byte sets how many bytes follow and which range the second must lie
 * in; the first violation ends the walk. Empty input is valid.
 */
#include "base/Utf8Check.h"

#include <cstdint>
#include <cstring>

namespace ravelin {

bool IsValidUtf8(std::string_view bytes, bool* multiByte) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    bool sawMulti = false;
    while (p < end) {
        // Most text is ASCII: check eight bytes at a time.
        if (end - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            if ((chunk & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F; // past U+10FFFF
        } else {
            return false;
        }
        // The whole character must fit: E2 82 at the end leaves 2 bytes with extra 2, so it fails
        // before p[2] is read.
        if (end - p <= extra)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= extra; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += extra + 1;
        sawMulti = true;
    }
    // Written on success only; after a false result the caller's flag is unchanged.
    if (multiByte)
        *multiByte = sawMulti;
    return true;
}

} // namespace ravelin
