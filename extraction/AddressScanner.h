#pragma once

#include "AddressScan.h"
#include "UnitResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

// Takes what has been found so far while documents are still being read, so that a file
// or an archive of any number of addresses is handed on in pieces of bounded size.
class ResultSink {
public:
    // Takes the contents of `full`, which it leaves empty (cleared), also when it throws
    // to end the run.
    virtual void handOver(UnitResult& full) = 0;

protected:
    ~ResultSink() = default;
};

// Finds the addresses of a document handed over in pieces of any size, with the
// same matches as one pass over the whole. One per thread: its buffer is allocated
// once and reused for every document, never filled with zeros.
class AddressScanner {
public:
    // `countOnly`: the addresses are counted into the result, not kept.
    AddressScanner(std::size_t block, bool positions, bool countOnly = false);

    // Starts a document; its matches and messages go to `out`. `offset` is where in
    // the document the text handed over begins.
    void begin(UnitResult& out, std::string_view name, std::uint64_t offset = 0);
    // Room for at least block() more bytes (kMinCapacity between documents); commit() tells how many were
    // put there. Also between documents, so that a reader can look at a document's first
    // bytes before deciding to scan them, without copying them.
    char* space();
    std::size_t room() const { return capacity_ - filled_; }
    static constexpr std::size_t kMinCapacity = std::size_t{1} << 16;
    void commit(std::size_t n);
    // Copies and scans any amount of text.
    void feed(std::string_view text);
    // Ends the document: what is left is scanned as its end.
    void finish();
    bool active() const { return out_ != nullptr; }
    std::size_t block() const { return block_; }
    // From now on a result holding `maxMatches` matches, or about `maxBytes` of addresses
    // and names, goes to `sink` as it is, and the document goes on in a piece that
    // continues it. Null: results grow for as long as what is read.
    void setSink(ResultSink* sink, std::size_t maxMatches, std::size_t maxBytes);
    // Only the addresses themselves are wanted, each followed by `end`: they are kept as
    // that text, ready to print, and counted, without a match record each (a seventh of
    // the memory on text dense with addresses, and no work left for whoever prints).
    void keepAsText(char end) {
        asText_ = true;
        textEnd_ = end;
    }

private:
    void scan(bool last);
    void keep(std::size_t skipped); // the matches found_, `skipped` bytes into the buffer
    void countLinesTo(std::size_t pos);
    bool full(const UnitResult& r) const {
        return r.matches.size() >= maxMatches_ || r.addresses.size() + r.documentNames.size() >= maxBytes_;
    }
    void handOverPiece();

    std::size_t block_;
    bool positions_;
    bool countOnly_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t bufferOffset_ = 0; // document offset of buffer_[0]
    std::size_t counted_ = 0;        // line breaks are counted up to here in the buffer
    std::uint64_t lines_ = 0;        // line breaks before `counted_`
    bool skipping_ = false;
    bool gaveUp_ = false;
    std::vector<AddressSpan> found_;
    UnitResult* out_ = nullptr;
    std::uint32_t document_ = 0;
    bool asText_ = false;
    char textEnd_ = '\n';
    ResultSink* sink_ = nullptr;
    std::size_t maxMatches_ = ~std::size_t{0};
    std::size_t maxBytes_ = ~std::size_t{0};
};

} // namespace ravelin
