#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::cli {

// The addresses already reported with -u, in about 40 bytes each for an address of 20
// characters, however many there are. Their bytes lie one after another, each after its
// length, in blocks that never move or grow; 256 open tables of 8-byte slots, one for each
// value of the hash's top byte, tell where each is. A slot holds that place and the low 24
// bits of the hash, which give the slot's home: a table that fills is made again at twice
// the size from its slots alone, without reading an address, and a 256th of the set at a
// time, so that old and new slots of the whole set are never held at once. The usual case,
// a repeat, costs a probe or two and one look at the address's bytes.
// Letter case is ignored: an address is kept folded (AddressCase.h).
class AddressSet {
public:
    // False when `address`, letter case ignored, was there already.
    bool insert(std::string_view address);
    std::size_t size() const { return count_; }

private:
    static constexpr int kRefBits = 40;
    static constexpr std::uint64_t kRefMask = (std::uint64_t{1} << kRefBits) - 1;
    static constexpr int kPosBits = 22;
    static constexpr std::size_t kBlock = std::size_t{1} << kPosBits;
    static constexpr std::size_t kMaxSlots = std::size_t{1} << 24; // a table's home bits
    struct Table {
        std::unique_ptr<std::uint64_t[]> cells; // ("slots" is a word of Qt's, which tests include)
        std::size_t capacity = 0;
        std::size_t count = 0;
    };
    std::uint64_t store(std::string_view key);
    std::string_view at(std::uint64_t ref) const;
    static void grow(Table& table);
    std::array<Table, 256> tables_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = kBlock; // bytes taken in the last block
    std::size_t count_ = 0;
    std::string key_; // the address being looked up, folded
};

} // namespace ravelin::cli
