#include "AddressScanner.h"

#include <algorithm>
#include <cstring>

namespace ravelin {
namespace {

// An unfinished run of address characters is kept across blocks up to sixteen blocks
// (and at least 64 KiB); a longer one (no real address is) is given up, so that memory
// stays bounded.
std::size_t maxKept(std::size_t block) {
    return std::max<std::size_t>(16 * block, std::size_t{1} << 16);
}

std::uint64_t countNewlines(const char* p, std::size_t n) {
    std::uint64_t count = 0;
    const char* const end = p + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) !=
           nullptr) {
        ++count;
        ++p;
    }
    return count;
}

} // namespace

AddressScanner::AddressScanner(std::size_t block, bool positions, bool countOnly)
    : block_(block), positions_(positions && !countOnly), countOnly_(countOnly) {}

void AddressScanner::setSink(ResultSink* sink, std::size_t maxMatches, std::size_t maxBytes) {
    sink_ = sink;
    maxMatches_ = sink ? maxMatches : ~std::size_t{0};
    maxBytes_ = sink ? maxBytes : ~std::size_t{0};
}

void AddressScanner::begin(UnitResult& out, std::string_view name, std::uint64_t offset) {
    // Between two documents (an archive's members): a full result goes on whole, before
    // this document is begun.
    if (sink_ && full(out))
        sink_->handOver(out);
    out_ = &out;
    document_ = static_cast<std::uint32_t>(out.documentCount());
    out.addDocument(name);
    filled_ = 0;
    bufferOffset_ = offset;
    counted_ = 0;
    lines_ = 0;
    skipping_ = gaveUp_ = false;
    documentKept_ = 0;
    documentDone_ = documentLimit_ == 0;
    placements_.clear();
    placed_ = false;
    if (out.matches.empty() && out.counted == 0 && out.messages.empty())
        pieceHeld_ = {};
}

char* AddressScanner::space() {
    if (capacity_ < filled_ + block_ || capacity_ < kMinCapacity) {
        // Grows only while a long run is kept; the kept bytes move along.
        const std::size_t capacity = std::max(filled_ + block_, block_ + kMinCapacity);
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (filled_)
            std::memcpy(bigger.get(), buffer_.get(), filled_);
        buffer_ = std::move(bigger);
        capacity_ = capacity;
    }
    return buffer_.get() + filled_;
}

void AddressScanner::commit(std::size_t n) {
    if (!documentDone_) {
        filled_ += n;
        scan(false);
    }
    if (sink_ && out_)
        pace();
}

void AddressScanner::pace() {
    sink_->carryOn();
    const UnitResult& r = *out_;
    if (r.matches.empty() && r.counted == 0 && r.messages.empty())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (pieceHeld_ == std::chrono::steady_clock::time_point{})
        pieceHeld_ = now;
    else if (now - pieceHeld_ >= kPiecePeriod)
        handOverPiece();
}

void AddressScanner::feed(std::string_view text) {
    if (documentDone_)
        text = {};
    while (!text.empty()) {
        const std::size_t n = std::min(text.size(), block_);
        std::memcpy(space(), text.data(), n);
        commit(n);
        text.remove_prefix(n);
    }
}

void AddressScanner::place(std::uint64_t at, Units units) {
    if (!positions_)
        return;
    if (!placed_) {
        placed_ = true;
        units_ = Units::Bytes;
        mappedText_ = mappedAt_ = bufferOffset_;
    }
    placements_.push_back({bufferOffset_ + filled_, at, units});
}

// The byte offset of a text offset at or after the last one asked for, whose text is
// still in the buffer: each code point counts the bytes it was decoded from, told by its
// first byte in UTF-8 (four for a pair of UTF-16 surrogates).
std::uint64_t AddressScanner::byteOffset(std::uint64_t textOffset) {
    if (!placed_)
        return textOffset;
    auto walk = [&](std::uint64_t to) {
        if (units_ == Units::Bytes) {
            mappedAt_ += to - mappedText_;
        } else {
            const auto* p =
                reinterpret_cast<const unsigned char*>(buffer_.get()) + (mappedText_ - bufferOffset_);
            const auto* const end = p + (to - mappedText_);
            const unsigned unit = units_ == Units::Utf16 ? 2 : 4;
            for (; p < end; ++p)
                if ((*p & 0xC0) != 0x80)
                    mappedAt_ += *p >= 0xF0 ? 4 : unit;
        }
        mappedText_ = to;
    };
    while (!placements_.empty() && placements_.front().text <= textOffset) {
        walk(placements_.front().text);
        mappedAt_ = placements_.front().at;
        units_ = placements_.front().units;
        placements_.pop_front();
    }
    walk(textOffset);
    return mappedAt_;
}

void AddressScanner::finish() {
    if (!out_)
        return;
    scan(true);
    if (positions_)
        countLinesTo(filled_);
    out_->newlines = lines_;
    filled_ = 0;
    if (gaveUp_)
        out_->messages.push_back({std::string(out_->document(document_)) +
                                      ": skipped a run of address characters longer than " +
                                      std::to_string(maxKept(block_)) + " bytes",
                                  false});
    out_ = nullptr;
}

void AddressScanner::countLinesTo(std::size_t pos) {
    lines_ += countNewlines(buffer_.get() + counted_, pos - counted_);
    counted_ = pos;
}

void AddressScanner::keep(std::size_t skipped) {
    if (asText_) {
        for (const AddressSpan& s : found_) {
            if (documentDone_)
                return;
            out_->addresses.append(buffer_.get() + skipped + s.pos, s.len);
            out_->addresses.push_back(textEnd_);
            ++out_->counted;
            documentDone_ = ++documentKept_ >= documentLimit_;
            if (full(*out_))
                handOverPiece();
        }
        return;
    }
    for (const AddressSpan& s : found_) {
        if (documentDone_)
            return;
        const std::size_t pos = skipped + s.pos;
        std::uint64_t line = 0;
        if (positions_) {
            countLinesTo(pos);
            line = lines_ + 1;
        }
        out_->matches.push_back({document_, static_cast<std::uint32_t>(s.len), out_->addresses.size(),
                                 byteOffset(bufferOffset_ + pos), line});
        out_->addresses.append(buffer_.get() + pos, s.len);
        documentDone_ = ++documentKept_ >= documentLimit_;
        if (full(*out_))
            handOverPiece();
    }
}

// Inside a document: the piece after goes on with it, its lines counted from its start.
void AddressScanner::handOverPiece() {
    if (!sink_)
        return;
    out_->newlines = lines_;
    lines_ = 0;
    // The piece after goes on with the document however the hand-over ends: a sink that
    // ends the run throws, and the document is still ended (finish()) on the way out.
    struct GoOn {
        UnitResult& out;
        std::string name;
        ~GoOn() {
            out.continues = true;
            out.addDocument(name);
        }
    } goOn{*out_, std::string(out_->document(document_))};
    document_ = 0;
    pieceHeld_ = {};
    if (!sink_->handOver(*out_))
        documentDone_ = true;
}

void AddressScanner::scan(bool last) {
    if (!buffer_)
        space(); // the matcher wants a real pointer, also for no text
    std::string_view text(buffer_.get(), filled_);
    std::size_t skipped = 0;
    if (skipping_) {
        skipped = AddressRunLength(text);
        text.remove_prefix(skipped);
        skipping_ = text.empty() && !last;
    }
    found_.clear();
    const std::size_t resume = skipped + ScanAddressBlock(text, last, found_);
    if (countOnly_)
        out_->counted += found_.size();
    else
        keep(skipped);
    if (last)
        return;
    std::size_t kept = filled_ - resume;
    if (kept > maxKept(block_)) {
        // Only address characters from `resume` on: skip them and the rest of the run.
        gaveUp_ = skipping_ = true;
        kept = 0;
    }
    if (positions_) {
        countLinesTo(filled_ - kept);
        if (placed_)
            byteOffset(bufferOffset_ + filled_ - kept); // the text before goes
    }
    if (kept > 0)
        std::memmove(buffer_.get(), buffer_.get() + filled_ - kept, kept);
    bufferOffset_ += filled_ - kept;
    filled_ = kept;
    counted_ = 0;
}

} // namespace ravelin
