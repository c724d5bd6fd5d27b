#pragma once

// The address matcher on bytes and UTF-16 code units, with nothing of Qt: the
// command-line tool links it alone.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

// Position and length of one address inside the text it was found in.
struct AddressSpan {
    std::size_t pos = 0;
    std::size_t len = 0;
    friend bool operator==(const AddressSpan&, const AddressSpan&) = default;
};

// Every match of "[_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+", left to right,
// without overlap, exactly as a leftmost-first backtracking engine finds them.
// 8-bit text (files, pages) and UTF-16 text (the main text) give the same matches;
// a character outside ASCII is never part of one. Linear in the input for every input.
std::vector<AddressSpan> FindAddresses(std::string_view text);
std::vector<AddressSpan> FindAddresses(std::u16string_view text);

// Calls onMatch(pos, len) for every match, in order, without gathering them first.
void ForEachAddress(std::u16string_view text, const std::function<void(std::size_t, std::size_t)>& onMatch);

// The number of matches, without keeping them.
std::size_t CountAddresses(std::string_view text);

// Scans `text`, the part of a longer input read so far, for reading an input of any
// size in blocks. Appends to `out` (positions relative to `text`) every match that no
// later text can change, and returns the offset from which scanning resumes: the caller
// keeps text[offset..], appends the next block and scans again. With `last` the text
// runs to the end of the input; every match is reported and the result is text.size().
std::size_t ScanAddressBlock(std::string_view text, bool last, std::vector<AddressSpan>& out);

// The length of the run at the start of `text` of characters an address may hold
// (those of the local part and "@"): where a reader that gives up such a run resumes.
std::size_t AddressRunLength(std::string_view text);

std::vector<std::string> ExtractAddresses(std::string_view text);

} // namespace ravelin
