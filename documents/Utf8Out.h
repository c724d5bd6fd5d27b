#pragma once

// UTF-8 out of code points and UTF-16, for readers that decode as they go.

#include <cstdint>
#include <string>
#include <string_view>

namespace ravelin::documents {

// One code point, in UTF-8, at the end of `out`.
inline void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 code units to UTF-8 one at a time, so that a surrogate pair split between two
// blocks or two runs still joins; a surrogate without its other half becomes U+FFFD.
class Utf16ToUtf8 {
public:
    void take(char32_t unit, std::string& out) {
        if (high_) {
            const char32_t high = high_;
            high_ = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUtf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out);
                return;
            }
            AppendUtf8(0xFFFD, out);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            high_ = unit;
        else
            AppendUtf8(unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit, out);
    }
    // Where the text ends, or breaks: a high surrogate still waiting has lost its pair.
    void finish(std::string& out) {
        if (high_)
            AppendUtf8(0xFFFD, out);
        high_ = 0;
    }

private:
    char32_t high_ = 0;
};

} // namespace ravelin::documents
