#pragma once

#include "matcher/AddressPattern.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::test {

// Feeds `text` to ScanAddressBlock in blocks of `block` bytes as a reader of a stream
// does, keeping the unfinished tail, and gives back the spans in whole-text terms. Each
// block is a copy, so that a look past the end of what was read cannot see the real text.
inline std::vector<AddressSpan> scanInBlocks(std::string_view text, std::size_t block,
                                             std::size_t* keptTo = nullptr) {
    std::vector<AddressSpan> out;
    std::vector<AddressSpan> found;
    std::size_t keptFrom = 0; // the kept tail starts here in `text`
    std::size_t readTo = 0;
    do {
        readTo = std::min(text.size(), readTo + block);
        const bool last = readTo == text.size();
        const std::string piece(text.substr(keptFrom, readTo - keptFrom));
        found.clear();
        const std::size_t resume = ScanAddressBlock(piece, last, found);
        for (const AddressSpan& s : found)
            out.push_back({keptFrom + s.pos, s.len});
        keptFrom += std::min(resume, piece.size());
    } while (readTo < text.size());
    if (keptTo)
        *keptTo = keptFrom;
    return out;
}

} // namespace ravelin::test
