#pragma once

#include "CliOptions.h"
#include "UnitResult.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::cli {

// Buffered output to a stream; remembers the first failure, after which nothing more
// is written. A closed pipe ends the process as SIGPIPE would: quietly, status 141.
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
    // Called when a write finds the reading end of a pipe closed; by default it ends the
    // process by SIGPIPE, which the mail module's libraries set to be ignored.
    static void BrokenPipe();
    // Called before anything reaches the stream (the progress display clears its line).
    void (*beforeWrite)(void*) = nullptr;
    void* beforeWriteData = nullptr;
    const std::string& error() const { return error_; }

private:
    static constexpr std::size_t kSize = std::size_t{1} << 16;
    void drain();
    void put(std::string_view s);
    void failed();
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
    // Nothing more can change the output or the exit status: the output failed, or -q
    // found an address.
    bool done() const { return !out_.ok() || (options_.quiet && count_ > 0); }
    // Called before output or a message reaches its stream (the progress display clears
    // its line).
    void setBeforeWrite(void (*call)(void*), void* data) {
        beforeMessage_ = out_.beforeWrite = call;
        beforeMessageData_ = out_.beforeWriteData = data;
    }

private:
    void endDocument();
    void appendName(std::string_view name);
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
    void (*beforeMessage_)(void*) = nullptr;
    void* beforeMessageData_ = nullptr;
};

} // namespace ravelin::cli
