#pragma once

#include "cli/CliOptions.h"
#include "matcher/UnitResult.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::cli {

// Buffered output to a stream; remembers the first failure, after which nothing more
// is written. A closed pipe ends the process as SIGPIPE would: quietly, status 141.
// What is written goes to the stream whole, at the end of a line, never left half in the
// C library's buffer: a progress line drawn meanwhile would cut the line in two.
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
    // Between writes, now and then: a pipe whose reader has gone ends the run as a write
    // would, also while a long input gives nothing to write.
    void checkReader();
    bool ok() const { return ok_; }
    // Bytes handed to the stream so far.
    std::uint64_t written() const { return written_; }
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
    std::uint64_t written_ = 0;
    bool ok_ = true;
    bool piped_;
    std::chrono::steady_clock::time_point checked_{};
};

// The addresses already reported with -u, in about 40 bytes each for an address of 20
// characters, however many there are. Their bytes lie one after another, each after its
// length, in blocks that never move or grow; 256 open tables of 8-byte slots, one for each
// value of the hash's top byte, tell where each is. A slot holds that place and the low 24
// bits of the hash, which give the slot's home: a table that fills is made again at twice
// the size from its slots alone, without reading an address, and a 256th of the set at a
// time, so that old and new slots of the whole set are never held at once. The usual case,
// a repeat, costs a probe or two and one look at the address's bytes.
class AddressSet {
public:
    // False when `key` was there already.
    bool insert(std::string_view key);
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
    // The output so far goes to its stream (at the end of an input, or of a piece of a
    // long one): it is seen then, not when the buffer fills.
    void flush() { out_.flush(); }
    void checkOutput() { out_.checkReader(); }
    std::uint64_t written() const { return out_.written(); }
    // Nothing more can change the output or the exit status: the output failed, or -q
    // found an address.
    bool done() const { return !out_.ok() || (options_.quiet && count_ > 0); }
    // Nothing more of the document last reported can be printed or counted: -m reached,
    // or (-l, --files-without-match) it is known to hold an address.
    bool documentFull() const {
        return inDocument_ &&
               (documentCount_ >= options_.maxCount || (options_.listsFiles() && documentCount_ > 0));
    }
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
