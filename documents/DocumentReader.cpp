#include "documents/DocumentReader.h"

#include "documents/CpuClock.h"
#include "documents/EscapedText.h"
#include "documents/FileAccess.h"
#include "documents/FormatTable.h"

#include <algorithm>
#include <array>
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

} // namespace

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
    if (!ModuleBuilt(FormatOf(kind).module))
        kind = DocumentKind::Plain;
    // A page that fits in the first block and whose references and escapes can change
    // none of its addresses, as most, is read as it stands, at the speed of plain text.
    if (kind == DocumentKind::Html) {
        try {
            while (!end && got < room) {
                const std::size_t n = source.read(buffer + got, room - got);
                end = n == 0;
                got += n;
            }
        } catch (const SourceError&) {
            failure = std::current_exception();
            end = true;
            kind = DocumentKind::Plain;
        }
        if (end && !HtmlNeedsDecoding(std::string_view(buffer, got)))
            kind = DocumentKind::Plain;
    }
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

void DocumentReader::readKnown(UnitResult& out, const std::string& name, ByteSource& source,
                               std::string_view head, DocumentKind kind, int depth) {
    const FormatInfo& format = FormatOf(kind);
    if (format.holds && depth >= kMaxDepth)
        throw ReadError(std::string(format.holds) + " nested more than " + std::to_string(kMaxDepth) +
                        " deep");
    const FormatReader reader = format.module == Module::None ? format.ownReader : ReaderOf(format.module);
    if (reader)
        reader(*this, out, Document{name, head, source, kind, depth});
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
