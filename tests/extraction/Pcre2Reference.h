/*
 * Finds addresses with PCRE2, giving tests a second, independent answer to compare with the
 * matcher's. There is one class for bytes and one for UTF-16, both built on the same pattern. Each
 * compiles the pattern once in its constructor, and findAll then walks a text from match to match,
 * returning offset and length in code units. The match data is reused by every findAll call, so
 * one object must not search from two threads at once, although the method is const.
 */
#pragma once

// Must come before pcre2.h. The value 0 leaves only the names with a width suffix usable, which
// lets both widths live in one file.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include "AddressMatcher.h"

#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace ravelin::test {

// The address pattern run by PCRE2, as the reference the matcher must agree with.
inline constexpr char kAddressPattern[] = R"([_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+)";

class Pcre2Reference8 {
public:
    Pcre2Reference8() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // Without PCRE2_UTF each byte is a character, so a text with a stray 0xFF is searched
        // rather than rejected as invalid UTF-8.
        code_.reset(pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(kAddressPattern), PCRE2_ZERO_TERMINATED, 0,
                                    &error, &offset, nullptr));
        if (!code_)
            throw std::runtime_error("pattern does not compile");
        // This affects speed only: where JIT is unavailable, pcre2_match_8 interprets the pattern.
        pcre2_jit_compile_8(code_.get(), PCRE2_JIT_COMPLETE);
        data_.reset(pcre2_match_data_create_from_pattern_8(code_.get(), nullptr));
    }
    std::vector<AddressSpan> findAll(std::string_view text) const {
        std::vector<AddressSpan> out;
        const auto* subject = reinterpret_cast<PCRE2_SPTR8>(text.data());
        PCRE2_SIZE from = 0;
        while (from <= text.size() &&
               pcre2_match_8(code_.get(), subject, text.size(), from, 0, data_.get(), nullptr) >= 0) {
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_8(data_.get());
            out.push_back({ov[0], ov[1] - ov[0]});
            from = ov[1];
        }
        return out;
    }

private:
    struct FreeCode {
        void operator()(pcre2_code_8* c) const { pcre2_code_free_8(c); }
    };
    struct FreeData {
        void operator()(pcre2_match_data_8* d) const { pcre2_match_data_free_8(d); }
    };
    std::unique_ptr<pcre2_code_8, FreeCode> code_;
    std::unique_ptr<pcre2_match_data_8, FreeData> data_;
};

class Pcre2Reference16 {
public:
    Pcre2Reference16() {
        // The length is passed explicitly below, so the array's closing NUL is cut off; otherwise
        // it would become part of the pattern.
        const std::u16string pattern(std::begin(kAddressPattern), std::end(kAddressPattern) - 1);
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_.reset(pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(), 0,
                                     &error, &offset, nullptr));
        if (!code_)
            throw std::runtime_error("pattern does not compile");
        pcre2_jit_compile_16(code_.get(), PCRE2_JIT_COMPLETE);
        data_.reset(pcre2_match_data_create_from_pattern_16(code_.get(), nullptr));
    }
    std::vector<AddressSpan> findAll(std::u16string_view text) const {
        std::vector<AddressSpan> out;
        const auto* subject = reinterpret_cast<PCRE2_SPTR16>(text.data());
        PCRE2_SIZE from = 0;
        while (from <= text.size() &&
               pcre2_match_16(code_.get(), subject, text.size(), from, 0, data_.get(), nullptr) >= 0) {
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data_.get());
            out.push_back({ov[0], ov[1] - ov[0]});
            from = ov[1];
        }
        return out;
    }

private:
    struct FreeCode {
        void operator()(pcre2_code_16* c) const { pcre2_code_free_16(c); }
    };
    struct FreeData {
        void operator()(pcre2_match_data_16* d) const { pcre2_match_data_free_16(d); }
    };
    std::unique_ptr<pcre2_code_16, FreeCode> code_;
    std::unique_ptr<pcre2_match_data_16, FreeData> data_;
};

} // namespace ravelin::test
