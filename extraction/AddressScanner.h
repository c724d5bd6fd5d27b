#pragma once

#include "AddressScan.h"
#include "UnitResult.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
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
    // to end the run. False when the document being read can give nothing more that
    // counts (-m reached, as only the report can tell with -u): the rest is not scanned.
    virtual bool handOver(UnitResult& full) = 0;
    // Called as the text goes by, found addresses or not: throws to end the run when
    // nothing more is wanted (the output failed, -q has its answer), so that a long input
    // with few addresses stops too.
    virtual void carryOn() {}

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
    // The text handed over from now on was decoded from the document's bytes starting at
    // byte `at`, a code point from each byte, UTF-16 code unit or UTF-32 unit: the offsets
    // reported are then where an address stands in the file, not in the decoded text.
    // Without a call in a document, text and bytes are one.
    enum class Units : std::uint8_t { Bytes, Utf16, Utf32 };
    void place(std::uint64_t at, Units units);
    // Ends the document: what is left is scanned as its end.
    void finish();
    bool active() const { return out_ != nullptr; }
    std::size_t block() const { return block_; }
    // From now on a result holding `maxMatches` matches, or about `maxBytes` of addresses
    // and names, goes to `sink` as it is, and the document goes on in a piece that
    // continues it; so does one that has held anything for kPiecePeriod, so that a long
    // input with few addresses shows them as it goes. Null: results grow for as long as
    // what is read.
    void setSink(ResultSink* sink, std::size_t maxMatches, std::size_t maxBytes);
    static constexpr std::chrono::milliseconds kPiecePeriod{250};
    // A document needs no more text once `n` addresses of it were kept here (-m, or -l,
    // where the report would leave out the rest): what comes after is not scanned, and
    // documentDone() tells a reader it may stop reading.
    void setDocumentLimit(std::uint64_t n) { documentLimit_ = n; }
    bool documentDone() const { return documentDone_; }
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
    std::uint64_t byteOffset(std::uint64_t textOffset);
    bool full(const UnitResult& r) const {
        return r.matches.size() >= maxMatches_ || r.addresses.size() + r.documentNames.size() >= maxBytes_;
    }
    void handOverPiece();
    void pace();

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
    std::chrono::steady_clock::time_point pieceHeld_{}; // when the piece first held anything
    std::uint64_t documentLimit_ = ~std::uint64_t{0};
    std::uint64_t documentKept_ = 0;
    bool documentDone_ = false;
    // Where the decoded text stands in the document's bytes (place()): the placements not
    // reached yet, and the text offset mapped so far with its byte offset.
    struct Placement {
        std::uint64_t text;
        std::uint64_t at;
        Units units;
    };
    std::deque<Placement> placements_;
    bool placed_ = false;
    Units units_ = Units::Bytes;
    std::uint64_t mappedText_ = 0;
    std::uint64_t mappedAt_ = 0;
};

} // namespace ravelin
