#pragma once

#include "CliOptions.h"
#include "UnitResult.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>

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
    std::unordered_set<std::string> seen_;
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
