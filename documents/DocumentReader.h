#pragma once

#include "documents/ByteSource.h"
#include "documents/DocumentKind.h"
#include "documents/ReadErrors.h"
#include "documents/ReadLimits.h"
#include "documents/Utf8Out.h"
#include "matcher/AddressScanner.h"
#include "matcher/UnitResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ravelin::documents {

// Reads documents of every kind this build knows, and the documents inside them, into
// a scanner. One per thread.
class DocumentReader {
public:
    DocumentReader(AddressScanner& scanner, ReadLimits limits) : scanner_(scanner), limits_(limits) {}

    // Reads one document (and what it holds) into `out`. A document that cannot be read
    // is reported in `out` under its name; a SourceError of `source` goes to the caller.
    void read(UnitResult& out, const std::string& name, ByteSource& source, int depth = 0);

    // The format readers hand a document's text here: all at once, or in pieces through
    // a DocumentText.
    void scanText(UnitResult& out, const std::string& name, std::string_view text);
    // All of a source, up to the member limit.
    std::string readAll(ByteSource& source, std::string_view head);
    const ReadLimits& limits() const { return limits_; }
    // Whether a large compressed member may be expanded on a thread of its own.
    bool readAhead() const { return readAhead_; }
    void setReadAhead(bool on) { readAhead_ = on; }
    static constexpr int kMaxDepth = 8;

    // Which members of archives are read, by their path inside the archive; none set:
    // all of them.
    using MemberFilter = std::function<bool(std::string_view path)>;
    void setMemberFilter(MemberFilter filter) { memberFilter_ = std::move(filter); }
    bool wanted(std::string_view member) const { return !memberFilter_ || memberFilter_(member); }

    // The archive readers count what the top-level input costs; BudgetError once past
    // the limits. Called from the thread expanding ahead too.
    void spend(std::uint64_t expanded, std::uint64_t members = 0);
    // Whether the top-level input has used up its processor time, the calling thread's
    // share counted (a thread that works for the input holds a CpuShare). For readers
    // inside a library, which cannot unwind through it: they stop, then report it.
    bool overTime();
    // BudgetError once it has.
    void checkTime();
    // What is said when it has.
    std::string overTimeReason() const;

    // A thread's part in the processor time of the input it works for, counted from its
    // making on; the thread that reads the input holds one while it does, and so does each
    // thread that expands ahead for it.
    class CpuShare {
    public:
        explicit CpuShare(DocumentReader& reader);
        ~CpuShare();
        CpuShare(const CpuShare&) = delete;
        CpuShare& operator=(const CpuShare&) = delete;
        // Adds the time since the last call to the input's; the input's total.
        std::int64_t charge();

    private:
        DocumentReader& reader_;
        std::int64_t last_;
        CpuShare* outer_;
    };

private:
    void readKnown(UnitResult& out, const std::string& name, ByteSource& source, std::string_view head,
                   DocumentKind kind, int depth);

    friend class DocumentText;
    AddressScanner& scanner_;
    ReadLimits limits_;
    bool readAhead_ = false;
    MemberFilter memberFilter_;
    // The top-level input being read: its bytes read so far, and what it cost.
    struct Budget {
        std::atomic<std::uint64_t> raw{0};
        std::atomic<std::uint64_t> expanded{0};
        std::atomic<std::uint64_t> members{0};
        std::atomic<std::int64_t> cpuNanoseconds{0};
    } budget_;
    friend class CountedSource;
};

// A document's text handed over in pieces, for readers that decode as they go; what was
// handed over is kept however reading ends.
class DocumentText {
public:
    // `offset`: where in the document's text this goes on, when its reader ended it for a
    // while (a mailbox, to read attachments).
    DocumentText(DocumentReader& reader, UnitResult& out, std::string_view name, std::uint64_t offset = 0)
        : scanner_(reader.scanner_) {
        scanner_.begin(out, name, offset);
    }
    ~DocumentText() {
        if (scanner_.active())
            scanner_.finish();
    }
    DocumentText(const DocumentText&) = delete;
    DocumentText& operator=(const DocumentText&) = delete;
    void feed(std::string_view text) { scanner_.feed(text); }
    // Where the text fed from now on stands in the document's bytes (AddressScanner::place).
    void place(std::uint64_t at, AddressScanner::Units units) { scanner_.place(at, units); }
    // False once the rest of the document can change nothing (-m reached): a reader may
    // stop decoding it, though not the documents it holds.
    bool wanted() const { return !scanner_.documentDone(); }

private:
    AddressScanner& scanner_;
};

} // namespace ravelin::documents
