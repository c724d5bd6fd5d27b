/*
 * Turns results into output lines, built in the reused buffer line_. add() prints a result's
 * messages first, then either passes ready-made text straight through or walks the matches
 * document by document, and address() applies -m and -u before it counts and formats. A document
 * stays open between calls until another begins, so finish() must follow the last add() to close
 * it and print the total.
 */
#include "cli/Report.h"

#include "cli/ConsoleText.h"

#include <stdexcept>

namespace ravelin::cli {

Report::Report(const Options& options, Output& out, std::FILE* messages)
    : options_(options), out_(out), messages_(messages), format_(MakeFormatter(options)) {
    format_->begin(line_);
    out_.write(line_);
}

void Report::add(const UnitResult& unit) {
    if (!unit.messages.empty() && options_.noMessages) {
        // Messages kept off the screen still mark the run as failed.
        for (const UnitResult::Message& m : unit.messages)
            failed_ = failed_ || m.failure;
    } else if (!unit.messages.empty()) {
        out_.flush(); // what came before a message is seen before it
        if (beforeMessage_)
            beforeMessage_(beforeMessageData_);
        for (const UnitResult::Message& m : unit.messages) {
            WriteText(messages_, "ravelin-extract: " + m.text + "\n");
            failed_ = failed_ || m.failure;
        }
        std::fflush(messages_);
    }
    if (options_.addressesOnly()) {
        // The readers kept the addresses as the text to print.
        out_.write(unit.addresses);
        count_ += unit.counted;
        return;
    }
    std::size_t m = 0;
    for (std::size_t d = 0; d < unit.documentCount(); ++d) {
        // Only a result's first document can go on with the open one: with continues set and two
        // documents, d = 0 adds to the open count and d = 1 closes it.
        if (d > 0 || !unit.continues || !inDocument_) {
            endDocument();
            document_ = unit.document(d);
            inDocument_ = true;
            documentCount_ = 0;
            lineBase_ = 0;
        }
        // A piece that goes on with a file counts its lines from its own start.
        for (; m < unit.matches.size() && unit.matches[m].document == d; ++m) {
            const UnitResult::Match& x = unit.matches[m];
            address(std::string_view(unit.addresses.data() + x.at, x.len), document_, x.offset,
                    x.line ? x.line + lineBase_ : 0);
        }
    }
    // Added after the loop, since this piece's own matches need only the newlines of earlier
    // pieces.
    lineBase_ += unit.newlines;
    count_ += unit.counted;
}

void Report::address(std::string_view address, std::string_view document, std::uint64_t offset,
                     std::uint64_t line) {
    // Tested before firstTime(), which records what it is asked about: an address dropped by -m
    // must not enter seen_, or -u would also hold it back in a later document.
    if (documentCount_ >= options_.maxCount)
        return;
    if (options_.unique && !firstTime(address))
        return;
    ++count_;
    if (++documentCount_ == 1 && options_.filesWithMatches && !options_.quiet)
        writeName(document);
    if (options_.countOnly || options_.countPerFile || options_.quiet || options_.listsFiles())
        return;
    line_.clear();
    format_->address(line_, address, document, offset, line);
    out_.write(line_);
}

void Report::endDocument() {
    if (!inDocument_)
        return;
    // Cleared before the returns below, so a second call does nothing.
    inDocument_ = false;
    if (options_.quiet)
        return;
    if (options_.filesWithoutMatch && documentCount_ == 0)
        writeName(document_);
    if (!options_.countPerFile || options_.listsFiles())
        return;
    line_.clear();
    format_->documentCount(line_, document_, documentCount_);
    out_.write(line_);
}

// Whether -u reports `address`: it was not reported before, in any letter case.
bool Report::firstTime(std::string_view address) {
    try {
        return seen_.insert(address);
    } catch (const FoldedAddressSet::Full&) {
        throw std::length_error("too many different addresses to keep for -u");
    }
}

// A document's name on a line of its own (-l, --files-without-match).
void Report::writeName(std::string_view name) {
    line_.clear();
    format_->name(line_, name);
    out_.write(line_);
}

std::uint64_t Report::finish() {
    endDocument();
    if (options_.countOnly && !options_.quiet && !options_.listsFiles()) {
        line_.clear();
        format_->total(line_, count_);
        out_.write(line_);
    }
    return count_;
}

} // namespace ravelin::cli
