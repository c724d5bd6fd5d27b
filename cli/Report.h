#pragma once

#include "CliOptions.h"
#include "UnitResult.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::cli {

// Buffered output to a stream; remembers the first failure.
class Output {
public:
    explicit Output(std::FILE* to);
    void write(std::string_view s) {
        if (buffer_.size() + s.size() > kSize)
            drain();
        if (s.size() > kSize)
            put(s);
        else
            buffer_.append(s);
    }
    bool flush();
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    static constexpr std::size_t kSize = std::size_t{1} << 16;
    void drain();
    void put(std::string_view s);
    std::FILE* to_;
    std::string buffer_;
    std::string error_;
    bool ok_ = true;
};

// The addresses already reported with -u: their bytes one after another and an open
// table of where each is, so that the usual case, a repeat, costs one probe into memory
// that stays in the cache rather than a walk through a node per address.
class AddressSet {
public:
    // False when `key` was there already.
    bool insert(std::string_view key);

private:
    struct Slot {
        std::size_t hash = 0;
        std::uint64_t at = 0;
        std::uint32_t len = 0; // 0: free (no address is empty)
    };
    void grow();
    std::vector<Slot> slots_;
    std::string bytes_;
    std::size_t count_ = 0;
};

// Turns the pieces of work, handed over in input order, into the output: de-duplicated
// with -u (the first of each address in that order), in the chosen format, counted.
class Report {
public:
    Report(const Options& options, Output& out, std::FILE* messages);
    void add(const UnitResult& unit);
    // The counts that come last; returns the number of addresses reported.
    std::uint64_t finish();
    bool failed() const { return failed_; }
    // Called before a message goes to standard error (the progress display clears its line).
    void (*beforeMessage)(void*) = nullptr;
    void* beforeMessageData = nullptr;

private:
    void endDocument();
    void address(std::string_view address, std::string_view document, std::uint64_t offset,
                 std::uint64_t line);

    const Options& options_;
    Output& out_;
    std::FILE* messages_;
    AddressSet seen_;
    std::string key_;
    std::string line_;
    std::uint64_t count_ = 0;
    // The document being reported, which a next piece of work may go on with.
    std::string document_;
    bool inDocument_ = false;
    std::uint64_t documentCount_ = 0;
    std::uint64_t lineBase_ = 0;
    bool failed_ = false;
};

} // namespace ravelin::cli
