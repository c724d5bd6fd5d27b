#pragma once

#include "cli/CliOptions.h"
#include "cli/Formatter.h"
#include "cli/Output.h"
#include "matcher/FoldedAddressSet.h"
#include "matcher/UnitResult.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace ravelin::cli {

// Turns the pieces of work, handed over in input order, into the output: de-duplicated
// with -u (the first of each address in that order), counted, and written in the chosen
// format by its Formatter. The output itself (buffering, write errors, a closed pipe) is
// Output's.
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
    void writeName(std::string_view name);
    bool firstTime(std::string_view address);
    void address(std::string_view address, std::string_view document, std::uint64_t offset,
                 std::uint64_t line);

    const Options& options_;
    Output& out_;
    std::FILE* messages_;
    std::unique_ptr<Formatter> format_;
    FoldedAddressSet seen_; // with -u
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
