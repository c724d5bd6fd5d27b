#pragma once

#include "AddressScanner.h"
#include "UnitResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ravelin::documents {

// A document that cannot be read: reported with its name, the others go on.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes beneath a document failed (a disk error, a damaged compressed stream, a
// member past the limits): whoever owns the source reports it and stops reading it.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A top-level input spent its budget (ReadLimits): it is given up whole, with one
// message, whatever depth of the archives inside it found out.
class BudgetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of one document, front to back.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `n` bytes; 0 at the end. Throws SourceError.
    virtual std::size_t read(char* to, std::size_t n) = 0;
    // Sources that can go back (files on disk, memory) say so; zip archives want it.
    virtual bool seekable() const { return false; }
    virtual std::int64_t seek(std::int64_t /*offset*/, int /*whence*/) { return -1; }
};

// An open file, read from its current position. `size`, when known (a regular file of
// that size when opened), lets reading stop once a read came back short with all of it,
// which saves asking again only to be told the end is reached.
class FileSource : public ByteSource {
public:
    explicit FileSource(int fd, bool seekable, std::uint64_t size = 0)
        : fd_(fd), seekable_(seekable), size_(size) {}
    std::size_t read(char* to, std::size_t n) override;
    bool seekable() const override { return seekable_; }
    std::int64_t seek(std::int64_t offset, int whence) override;

private:
    int fd_;
    bool seekable_;
    std::uint64_t size_;
    std::uint64_t read_ = 0;
    bool ended_ = false;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* to, std::size_t n) override;
    bool seekable() const override { return true; }
    std::int64_t seek(std::int64_t offset, int whence) override;

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Bytes that were read ahead (to tell what a document is), then the rest of a source.
class ReplaySource : public ByteSource {
public:
    ReplaySource(std::string_view head, ByteSource& rest) : head_(head), rest_(rest) {}
    std::size_t read(char* to, std::size_t n) override;

private:
    std::string_view head_;
    std::size_t pos_ = 0;
    ByteSource& rest_;
};

enum class DocumentKind {
    Plain,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE,
    Binary, // zero bytes in the head, no known signature: its ASCII and UTF-16LE text
    Rtf,
    Compressed,
    Zip,
    Tar,
    // Any other archive libarchive reads: 7z, RAR, CAB, xar, LHA, cpio, ar, WARC, ISO 9660.
    Archive,
    // What may hold an archive further on than its first bytes: a program that may carry
    // one after it (a self-extracting archive), and a run of zeros that may be an ISO 9660
    // image's system area. Read as text, without a word, when it holds none.
    MaybeArchive,
    Office,
    Mail,
    Mailbox,
    Pdf,
    Ole2,
    Pst,
    // Text that folds or encodes what it says (EscapedText.h, TextFormats.cpp).
    Vcard,
    Ldif,
    Html,
    FlatOdf,
    Emlx
};

// What a document is, by its first bytes (a few KiB) and, for office documents and
// mail, its name.
DocumentKind ClassifyDocument(std::string_view name, std::string_view head);
// Bytes to look at for ClassifyDocument.
inline constexpr std::size_t kHeadSize = 4096;
// How deep the parts of one mail message are read inside one another: as deep as GMime's
// parser follows them.
inline constexpr int kMaxMimeNesting = 1024;

struct ReadLimits {
    std::uint64_t maxMemberSize = std::uint64_t{1} << 30;
    double maxRatio = 100;
    // A member may always expand this far, whatever its compressed size: small files
    // of repeated text compress beyond any sensible ratio.
    std::uint64_t ratioFloor = std::uint64_t{1} << 20;
    // What one top-level input may cost, all its archives and their members together:
    // members, and bytes expanded (maxRatio times the input's size, plus budgetFloor).
    std::uint64_t maxMembers = std::uint64_t{1} << 20;
    std::uint64_t budgetFloor = std::uint64_t{64} << 20;
    // And processor time: this many seconds, and one more for each MiB of the input, so
    // that a large input read at the pace of a slow format (a PDF of dense pages) is not
    // cut short while one that only spins is.
    double maxCpuSeconds = 60;
};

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

// One code point, in UTF-8, at the end of `out`.
inline void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 code units to UTF-8 one at a time, so that a surrogate pair split between two
// blocks or two runs still joins; a surrogate without its other half becomes U+FFFD.
class Utf16ToUtf8 {
public:
    void take(char32_t unit, std::string& out) {
        if (high_) {
            const char32_t high = high_;
            high_ = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUtf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out);
                return;
            }
            AppendUtf8(0xFFFD, out);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            high_ = unit;
        else
            AppendUtf8(unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit, out);
    }
    // Where the text ends, or breaks: a high surrogate still waiting has lost its pair.
    void finish(std::string& out) {
        if (high_)
            AppendUtf8(0xFFFD, out);
        high_ = 0;
    }

private:
    char32_t high_ = 0;
};

// Messages name a document and give the reason.
inline std::string Reason(const std::string& name, std::string_view why) {
    return name + ": " + std::string(why);
}

} // namespace ravelin::documents
