#pragma once

#include <array>
#include <string_view>

namespace ravelin {

// windows-1251, the code page of the program's users, through the program's own table:
// the same bytes on every system, with or without the platform's converters. One byte is
// one UTF-16 unit, so the caller sizes the output to the input.

// The upper half, bytes 0x80-0xFF; 0x98 is unassigned and reads as U+FFFD.
const std::array<char16_t, 128>& Windows1251UpperHalf();

// Decodes `bytes` into out[0 .. bytes.size()).
void Windows1251ToUtf16(std::string_view bytes, char16_t* out);
// Encodes `text` into out[0 .. text.size()). A character the code page lacks becomes "?",
// so a character outside the Basic Multilingual Plane becomes "??".
void Utf16ToWindows1251(std::u16string_view text, char* out);

} // namespace ravelin
