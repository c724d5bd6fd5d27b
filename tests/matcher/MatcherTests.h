#pragma once

#include "BlockScan.h"

#include <gtest/gtest.h>

namespace ravelin::test {

// Reads in blocks, and checks that the whole text was used up.
inline std::vector<AddressSpan> scanWholeInBlocks(std::string_view text, std::size_t block) {
    std::size_t keptTo = 0;
    auto out = scanInBlocks(text, block, &keptTo);
    EXPECT_EQ(keptTo, text.size());
    return out;
}

} // namespace ravelin::test
