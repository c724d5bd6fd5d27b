#include "DocumentReader.h"

#include "CpuClock.h"
#include "FileAccess.h"
#include "FormatReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace ravelin::documents {
namespace {

// The share of processor time the calling thread is counting, if any.
thread_local DocumentReader::CpuShare* tCpuShare = nullptr;

// Ends the scanner's document however reading ends, so that what was found stays.
struct DocumentGuard {
    AddressScanner& scanner;
    ~DocumentGuard() {
        if (scanner.active())
            scanner.finish();
    }
};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (lower(s[s.size() - suffix.size() + i]) != suffix[i])
            return false;
    return true;
}

bool isOfficeName(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kExtensions = {".docx", ".docm", ".dotx", ".xlsx",
                                                                     ".xlsm", ".pptx", ".pptm", ".odt",
                                                                     ".ods",  ".odp",  ".ott",  ".odg"};
    return std::any_of(kExtensions.begin(), kExtensions.end(),
                       [&](std::string_view e) { return endsWithNoCase(name, e); });
}

// A header line: a name of printable characters other than ":" and space, then ":".
bool isHeaderLine(std::string_view line, std::string_view* name = nullptr) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (line[i] <= ' ' || line[i] > '~')
            return false;
    if (name)
        *name = line.substr(0, colon);
    return true;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// A message begins with header lines, among them "From:" and one that only mail has.
bool looksLikeMail(std::string_view name, std::string_view head) {
    if (endsWithNoCase(name, ".eml"))
        return true;
    bool from = false;
    bool mailOnly = false;
    std::size_t lines = 0;
    while (!head.empty() && lines++ < 40) {
        std::size_t end = head.find('\n');
        if (end == std::string_view::npos)
            break; // the head may cut a line
        std::string_view line = head.substr(0, end);
        head.remove_prefix(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            break;
        if (line[0] == ' ' || line[0] == '\t')
            continue; // a folded header goes on
        std::string_view header;
        if (!isHeaderLine(line, &header))
            return false;
        from = from || equalNoCase(header, "From");
        for (std::string_view h :
             {"Date", "Subject", "Message-ID", "Received", "MIME-Version", "Return-Path"})
            mailOnly = mailOnly || equalNoCase(header, h);
    }
    return from && mailOnly;
}

// An mbox mailbox starts with a "From " line, and its first message with headers.
bool looksLikeMailbox(std::string_view head) {
    if (!head.starts_with("From "))
        return false;
    const std::size_t end = head.find('\n');
    return end != std::string_view::npos && looksLikeMail({}, head.substr(end + 1));
}

// An .lzma file (LZMA_Alone) has no magic: its properties byte, a dictionary size that is
// a power of two or one and a half times one, and a size unknown or below 256 GiB, as
// libarchive's own test has it.
bool looksLikeLzma(std::string_view head) {
    if (head.size() < 13 || static_cast<unsigned char>(head[0]) > 224)
        return false;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(head[i])); };
    const std::uint64_t dict = byte(1) | byte(2) << 8 | byte(3) << 16 | byte(4) << 24;
    bool known = false;
    for (int b = 12; b <= 30 && !known; ++b)
        known = dict == (std::uint64_t{1} << b) || dict == (std::uint64_t{3} << (b - 1));
    if (!known || head[0] != 0x5d) // what every LZMA_Alone writer sets (lc=3, lp=0, pb=2)
        return false;
    bool unknownSize = true;
    for (std::size_t i = 5; i < 13; ++i)
        unknownSize = unknownSize && byte(i) == 0xff;
    return unknownSize || (byte(10) == 0 && byte(11) == 0 && byte(12) == 0);
}

// An LHA archive's first header: its method "-lh?-" or "-lz?-" at its third byte.
bool looksLikeLha(std::string_view head) {
    return head.size() >= 22 && head[2] == '-' && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') &&
           head[6] == '-';
}

} // namespace

std::size_t FileSource::read(char* to, std::size_t n) {
    if (ended_ || n == 0)
        return 0;
    const std::int64_t got = ReadSome(fd_, to, n);
    if (got < 0)
        throw SourceError(std::strerror(errno));
    read_ += static_cast<std::uint64_t>(got);
    // A short read that brought the file's whole size: what the file held when it was
    // opened has all been read. (A short read alone proves nothing on every file system.)
    ended_ = size_ > 0 && static_cast<std::size_t>(got) < n && read_ == size_;
    return static_cast<std::size_t>(got);
}

std::int64_t FileSource::seek(std::int64_t offset, int whence) {
    if (!seekable_)
        return -1;
    const std::int64_t at = SeekFile(fd_, offset, whence);
    if (at >= 0) {
        read_ = static_cast<std::uint64_t>(at);
        ended_ = false;
    }
    return at;
}

std::size_t MemorySource::read(char* to, std::size_t n) {
    n = std::min(n, bytes_.size() - pos_);
    if (n)
        std::memcpy(to, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
}

std::int64_t MemorySource::seek(std::int64_t offset, int whence) {
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? static_cast<std::int64_t>(pos_)
                                                   : static_cast<std::int64_t>(bytes_.size());
    const std::int64_t to = base + offset;
    if (to < 0 || to > static_cast<std::int64_t>(bytes_.size()))
        return -1;
    pos_ = static_cast<std::size_t>(to);
    return to;
}

std::size_t ReplaySource::read(char* to, std::size_t n) {
    if (pos_ < head_.size()) {
        n = std::min(n, head_.size() - pos_);
        std::memcpy(to, head_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    return rest_.read(to, n);
}

// The source of a top-level input, counting what it gives for the input's budget.
class CountedSource : public ByteSource {
public:
    CountedSource(ByteSource& inner, DocumentReader& reader)
        : inner_(inner), reader_(reader), raw_(reader.budget_.raw) {}
    std::size_t read(char* to, std::size_t n) override {
        const std::size_t got = inner_.read(to, n);
        raw_ += got;
        reader_.checkTime();
        return got;
    }
    bool seekable() const override { return inner_.seekable(); }
    std::int64_t seek(std::int64_t offset, int whence) override { return inner_.seek(offset, whence); }

private:
    ByteSource& inner_;
    DocumentReader& reader_;
    std::atomic<std::uint64_t>& raw_;
};

DocumentKind ClassifyDocument(std::string_view name, std::string_view head) {
    using std::string_view_literals::operator""sv;
    if (head.starts_with("\x1f\x8b"sv) || head.starts_with("\x1f\x9d"sv) || // gzip, compress (.Z)
        head.starts_with("\x04\x22\x4d\x18"sv) || head.starts_with("\x02\x21\x4c\x18"sv) || // lz4
        head.starts_with("LZIP"sv) || looksLikeLzma(head) ||
        head.starts_with("\xfd"
                         "7zXZ\0"sv) ||
        head.starts_with("\x28\xb5\x2f\xfd"sv) ||
        (head.starts_with("BZh"sv) && head.size() > 3 && head[3] >= '1' && head[3] <= '9'))
        return DocumentKind::Compressed;
    if (head.starts_with("PK\x03\x04"sv) || head.starts_with("PK\x05\x06"sv)) {
        const bool office = isOfficeName(name) ||
                            head.find("[Content_Types].xml") != std::string_view::npos ||
                            head.find("mimetypeapplication/vnd.oasis.opendocument") != std::string_view::npos;
        return office ? DocumentKind::Office : DocumentKind::Zip;
    }
    if (head.starts_with("PK\x07\x08"sv)) // the first of a zip archive's volumes, or all of them
        return DocumentKind::Zip;
    if (head.starts_with("7z\xbc\xaf\x27\x1c"sv) || head.starts_with("Rar!\x1a\x07"sv) ||
        head.starts_with("MSCF\0\0\0\0"sv) || head.starts_with("xar!"sv) || head.starts_with("!<arch>\n"sv) ||
        head.starts_with("070707"sv) || head.starts_with("070701"sv) || head.starts_with("070702"sv) ||
        head.starts_with("\xc7\x71"sv) || head.starts_with("\x71\xc7"sv) || head.starts_with("WARC/"sv) ||
        looksLikeLha(head))
        return DocumentKind::Archive;
    if (head.starts_with("%PDF-"))
        return DocumentKind::Pdf;
    if (head.starts_with("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"sv))
        return DocumentKind::Ole2;
    if (head.size() >= 262 && head.substr(257, 5) == "ustar")
        return DocumentKind::Tar;
    if (head.starts_with("\xff\xfe"sv))
        return DocumentKind::Utf16LE;
    if (head.starts_with("\xfe\xff"sv))
        return DocumentKind::Utf16BE;
    if (head.starts_with("{\\rtf"sv)) // as the program's RTF reader tells RTF
        return DocumentKind::Rtf;
    if (head.starts_with("MZ"sv) || (head.size() == kHeadSize && head.find_first_not_of('\0') == std::string_view::npos))
        return DocumentKind::MaybeArchive;
    if (looksLikeMailbox(head))
        return DocumentKind::Mailbox;
    if (looksLikeMail(name, head))
        return DocumentKind::Mail;
    return DocumentKind::Plain;
}

void DocumentReader::read(UnitResult& out, const std::string& name, ByteSource& source, int depth) {
    // The first bytes go straight into the scanner's buffer: a plain document, the
    // common case, is scanned from there without a copy.
    char* const buffer = scanner_.space();
    // No more than a block (or the head): the buffer's pages beyond it are touched only
    // if ever needed.
    const std::size_t room = std::min(scanner_.room(), std::max(scanner_.block(), kHeadSize));
    std::size_t got = 0;
    bool end = false;
    // A source that fails within the first bytes keeps those it gave: they are read as
    // text, then the failure goes to the source's owner as any other.
    std::exception_ptr failure;
    try {
        while (got < kHeadSize && !end) {
            const std::size_t n = source.read(buffer + got, room - got);
            end = n == 0;
            got += n;
        }
    } catch (const SourceError&) {
        if (got == 0)
            throw;
        failure = std::current_exception();
        end = true;
    }
    DocumentKind kind = failure ? DocumentKind::Plain
                                : ClassifyDocument(name, std::string_view(buffer, std::min(got, kHeadSize)));
    const bool archive = kind == DocumentKind::Compressed || kind == DocumentKind::Zip ||
                         kind == DocumentKind::Tar || kind == DocumentKind::Archive ||
                         kind == DocumentKind::MaybeArchive || kind == DocumentKind::Office;
    const bool mail = kind == DocumentKind::Mail || kind == DocumentKind::Mailbox;
    if ((archive && !FormatSupported(Format::Archive)) || (mail && !FormatSupported(Format::Mail)) ||
        (kind == DocumentKind::Pdf && !FormatSupported(Format::Pdf)) ||
        (kind == DocumentKind::Ole2 && !FormatSupported(Format::Ole2)))
        kind = DocumentKind::Plain;
    if (kind == DocumentKind::Plain) {
        DocumentGuard guard{scanner_};
        scanner_.begin(out, name);
        scanner_.commit(got);
        // A document that already gave what the report can use (-m) is read no further.
        while (!end && !scanner_.documentDone()) {
            got = source.read(scanner_.space(), scanner_.block());
            end = got == 0;
            scanner_.commit(got);
        }
        if (failure)
            std::rethrow_exception(failure);
        return;
    }
    const std::string head(buffer, got);
    try {
        if (depth > 0) {
            readKnown(out, name, source, head, kind, depth);
            return;
        }
        budget_.raw = got;
        budget_.expanded = 0;
        budget_.members = 0;
        budget_.cpuNanoseconds = 0;
        const CpuShare share(*this);
        CountedSource counted(source, *this);
        readKnown(out, name, counted, head, kind, depth);
    } catch (const ReadError& e) {
        if (scanner_.active())
            scanner_.finish();
        out.messages.push_back({Reason(name, e.what()), true});
    } catch (const BudgetError& e) {
        if (depth > 0)
            throw; // the top-level input is given up, not this document alone
        if (scanner_.active())
            scanner_.finish();
        out.messages.push_back({Reason(name, e.what()), true});
    }
}

void DocumentReader::spend(std::uint64_t expanded, std::uint64_t members) {
    checkTime();
    const std::uint64_t allowed =
        static_cast<std::uint64_t>(limits_.maxRatio * static_cast<double>(budget_.raw.load())) +
        limits_.budgetFloor;
    if ((budget_.expanded += expanded) > allowed)
        throw BudgetError("given up: what it holds expands past " + std::to_string(allowed >> 20) +
                          " MiB in all (--max-ratio times its size, and " +
                          std::to_string(limits_.budgetFloor >> 20) + " MiB more); the rest is not read");
    if ((budget_.members += members) > limits_.maxMembers)
        throw BudgetError("given up: it holds more than " + std::to_string(limits_.maxMembers) +
                          " members, archives inside it included; the rest is not read");
}

DocumentReader::CpuShare::CpuShare(DocumentReader& reader)
    : reader_(reader), last_(ThreadCpuNanoseconds()), outer_(tCpuShare) {
    tCpuShare = this;
}

DocumentReader::CpuShare::~CpuShare() {
    charge();
    tCpuShare = outer_;
}

std::int64_t DocumentReader::CpuShare::charge() {
    const std::int64_t now = ThreadCpuNanoseconds();
    const std::int64_t spent = now - last_;
    last_ = now;
    return reader_.budget_.cpuNanoseconds += spent;
}

namespace {
double allowedSeconds(const ReadLimits& limits, std::uint64_t raw) {
    return limits.maxCpuSeconds + static_cast<double>(raw) / static_cast<double>(1 << 20);
}
} // namespace

bool DocumentReader::overTime() {
    if (!tCpuShare || limits_.maxCpuSeconds <= 0)
        return false;
    return static_cast<double>(tCpuShare->charge()) > allowedSeconds(limits_, budget_.raw.load()) * 1e9;
}

void DocumentReader::checkTime() {
    if (overTime())
        throw BudgetError(overTimeReason());
}

std::string DocumentReader::overTimeReason() const {
    return "given up after " +
           std::to_string(static_cast<long long>(allowedSeconds(limits_, budget_.raw.load()))) +
           " s of processor time (--max-cpu-time, and 1 s more for each MiB of it); the text read before is "
           "kept, the rest is not read";
}

bool FormatSupported(Format format) {
    switch (format) {
    case Format::Archive:
#ifdef RAVELIN_HAVE_LIBARCHIVE
        return true;
#else
        return false;
#endif
    case Format::Mail:
#ifdef RAVELIN_HAVE_GMIME
        return true;
#else
        return false;
#endif
    case Format::Rtf:
        return true;
    case Format::Pdf:
#ifdef RAVELIN_HAVE_POPPLER
        return true;
#else
        return false;
#endif
    case Format::Ole2:
#ifdef RAVELIN_HAVE_GSF
        return true;
#else
        return false;
#endif
    }
    return false;
}

void DocumentReader::readKnown(UnitResult& out, const std::string& name, ByteSource& source,
                               std::string_view head, DocumentKind kind, int depth) {
    const Document document{name, head, source, kind, depth};
    switch (kind) {
    case DocumentKind::Plain:
        break;
    case DocumentKind::Utf16LE:
    case DocumentKind::Utf16BE:
        ReadUtf16(*this, out, document);
        break;
    case DocumentKind::Rtf:
        ReaderOf(Format::Rtf)(*this, out, document);
        break;
    case DocumentKind::Compressed:
    case DocumentKind::Zip:
    case DocumentKind::Tar:
    case DocumentKind::Archive:
    case DocumentKind::MaybeArchive:
    case DocumentKind::Office:
        if (depth >= kMaxDepth)
            throw ReadError("archives nested more than " + std::to_string(kMaxDepth) + " deep");
        ReaderOf(Format::Archive)(*this, out, document);
        break;
    case DocumentKind::Mail:
    case DocumentKind::Mailbox:
        if (depth >= kMaxDepth)
            throw ReadError("attachments nested more than " + std::to_string(kMaxDepth) + " deep");
        ReaderOf(Format::Mail)(*this, out, document);
        break;
    case DocumentKind::Pdf:
        ReaderOf(Format::Pdf)(*this, out, document);
        break;
    case DocumentKind::Ole2:
        if (depth >= kMaxDepth)
            throw ReadError("attachments nested more than " + std::to_string(kMaxDepth) + " deep");
        ReaderOf(Format::Ole2)(*this, out, document);
        break;
    }
}

void DocumentReader::scanText(UnitResult& out, const std::string& name, std::string_view text) {
    DocumentText(*this, out, name).feed(text);
}

std::string DocumentReader::readAll(ByteSource& source, std::string_view head) {
    std::string all(head);
    constexpr std::size_t kStep = std::size_t{1} << 16;
    for (;;) {
        const std::size_t at = all.size();
        all.resize(at + kStep);
        const std::size_t n = source.read(all.data() + at, kStep);
        all.resize(at + n);
        if (n == 0)
            return all;
        if (all.size() > limits_.maxMemberSize)
            throw ReadError("larger than " + std::to_string(limits_.maxMemberSize) +
                            " bytes, the limit of --max-member-size");
    }
}

} // namespace ravelin::documents
