/*
 * Finds addresses with PCRE2, giving AddressSpan lists that can be compared directly with the
 * matcher's. Pcre2Api8 and Pcre2Api16 offer the same member names over two widths of the library,
 * and Pcre2Reference is written once against those names. The constructor compiles the pattern and
 * allocates the match data; findAll then reuses both for each text, with positions counted in code
 * units.
 */
#pragma once

// Must stand before the include; 0 leaves out the unsuffixed names, so that the 8-bit and 16-bit
// functions can be used side by side.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include "BlockScan.h"
#include "matcher/AddressPattern.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::test {

// The address pattern run by PCRE2, as the reference the matcher must agree with.
inline constexpr char kAddressPattern[] = R"([_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+)";

// PCRE2's functions for one code unit width.
struct Pcre2Api8 {
    using Char = char;
    using Code = pcre2_code_8;
    using Data = pcre2_match_data_8;
    using Subject = PCRE2_SPTR8;
    static constexpr auto compile = pcre2_compile_8;
    static constexpr auto jitCompile = pcre2_jit_compile_8;
    static constexpr auto createData = pcre2_match_data_create_from_pattern_8;
    static constexpr auto match = pcre2_match_8;
    static constexpr auto ovector = pcre2_get_ovector_pointer_8;
    static constexpr auto freeCode = pcre2_code_free_8;
    static constexpr auto freeData = pcre2_match_data_free_8;
};
struct Pcre2Api16 {
    using Char = char16_t;
    using Code = pcre2_code_16;
    using Data = pcre2_match_data_16;
    using Subject = PCRE2_SPTR16;
    static constexpr auto compile = pcre2_compile_16;
    static constexpr auto jitCompile = pcre2_jit_compile_16;
    static constexpr auto createData = pcre2_match_data_create_from_pattern_16;
    static constexpr auto match = pcre2_match_16;
    static constexpr auto ovector = pcre2_get_ovector_pointer_16;
    static constexpr auto freeCode = pcre2_code_free_16;
    static constexpr auto freeData = pcre2_match_data_free_16;
};

// findAll is const but writes into data_, so one object must not run searches on two threads at
// once.
template <class Api> class Pcre2Reference {
public:
    using Char = typename Api::Char;

    Pcre2Reference() {
        // The - 1 drops the literal's NUL, which would otherwise be part of the pattern; each
        // ASCII character widens to Char unchanged.
        const std::basic_string<Char> pattern(std::begin(kAddressPattern), std::end(kAddressPattern) - 1);
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_.reset(Api::compile(reinterpret_cast<typename Api::Subject>(pattern.data()), pattern.size(), 0,
                                 &error, &offset, nullptr));
        if (!code_)
            throw std::runtime_error("pattern does not compile");
        // The result can be ignored: without JIT code, match falls back to the interpreter.
        Api::jitCompile(code_.get(), PCRE2_JIT_COMPLETE);
        data_.reset(Api::createData(code_.get(), nullptr));
    }
    // Every match, each search starting where the previous match ended.
    std::vector<AddressSpan> findAll(std::basic_string_view<Char> text) const {
        std::vector<AddressSpan> out;
        const auto subject = reinterpret_cast<typename Api::Subject>(text.data());
        PCRE2_SIZE from = 0;
        while (from <= text.size() &&
               Api::match(code_.get(), subject, text.size(), from, 0, data_.get(), nullptr) >= 0) {
            const PCRE2_SIZE* ov = Api::ovector(data_.get());
            out.push_back({ov[0], ov[1] - ov[0]});
            // A match has at least five characters, so the position moves on each time.
            from = ov[1];
        }
        return out;
    }

private:
    struct FreeCode {
        void operator()(typename Api::Code* c) const { Api::freeCode(c); }
    };
    struct FreeData {
        void operator()(typename Api::Data* d) const { Api::freeData(d); }
    };
    std::unique_ptr<typename Api::Code, FreeCode> code_;
    std::unique_ptr<typename Api::Data, FreeData> data_;
};

using Pcre2Reference8 = Pcre2Reference<Pcre2Api8>;
using Pcre2Reference16 = Pcre2Reference<Pcre2Api16>;

} // namespace ravelin::test
