// Feeds arbitrary bytes to the readers of encoded text: as UTF-16 or UTF-32 text of each
// byte order, and as a binary file (its bytes and its UTF-16LE runs), every address found
// must stand at the offset reported, in the file's own bytes and encoding; the UTF-16LE
// runs and an Excel binary workbook's records read the same whole as cut in two, and the
// runs find the addresses of what `strings -e l` would see.
#include "AddressScan.h"
#include "EncodedText.h"
#include "ReaderFuzzSupport.h"
#include "Xlsb.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace ravelin::documents;
using ravelin::AddressScanner;
using ravelin::UnitResult;

// The address in the file's encoding: ASCII, so a unit per character.
std::string encoded(std::string_view address, std::size_t unit, bool big) {
    std::string out;
    for (const char c : address) {
        std::string u(unit, '\0');
        u[big ? unit - 1 : 0] = c;
        out += u;
    }
    return out;
}

// Gives its bytes a few at a time, so that runs, units and marks are cut between reads.
class ChoppySource : public ByteSource {
public:
    ChoppySource(std::string_view bytes, std::size_t step) : bytes_(bytes), step_(step) {}
    std::size_t read(char* to, std::size_t n) override {
        n = std::min({n, step_, bytes_.size()});
        std::copy_n(bytes_.data(), n, to);
        bytes_.remove_prefix(n);
        return n;
    }

private:
    std::string_view bytes_;
    std::size_t step_;
};

void readAs(std::string_view bytes, DocumentKind kind, std::size_t step) {
    AddressScanner scanner(64, true); // small blocks: text kept across them, offsets mapped in pieces
    DocumentReader reader(scanner, ReadLimits{});
    UnitResult out;
    const std::string name = "d";
    ChoppySource source(bytes, step);
    const Document document{name, {}, source, kind, 0};
    if (kind == DocumentKind::Binary)
        ReadBinary(reader, out, document);
    else
        ReadUtf16(reader, out, document);
    if (scanner.active())
        std::abort();
    ravelin::fuzz::CheckResult(out);
    const bool wide = kind == DocumentKind::Utf32LE || kind == DocumentKind::Utf32BE;
    const bool big = kind == DocumentKind::Utf16BE || kind == DocumentKind::Utf32BE;
    for (const UnitResult::Match& m : out.matches) {
        const std::string_view address(out.addresses.data() + m.at, m.len);
        auto at = [&](const std::string& form) {
            return m.offset <= bytes.size() && bytes.substr(m.offset, form.size()) == form;
        };
        const bool found = kind == DocumentKind::Binary
                               ? at(std::string(address)) || at(encoded(address, 2, false))
                               : at(encoded(address, wide ? 4 : 2, big));
        if (!found)
            std::abort();
    }
}

struct Runs {
    std::string text;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> marks; // text offset, byte offset
};

Runs runsOf(std::string_view bytes, std::size_t cut, bool withBytes) {
    Utf16Runs runs(withBytes);
    Runs r;
    std::string piece;
    std::vector<Utf16Runs::Mark> marks;
    auto take = [&] {
        for (const Utf16Runs::Mark& m : marks)
            r.marks.emplace_back(r.text.size() + m.text, m.at);
        r.text += piece;
        piece.clear();
        marks.clear();
    };
    runs.feed(bytes.substr(0, cut), piece, marks);
    take();
    runs.feed(bytes.substr(cut), piece, marks);
    take();
    runs.finish(piece, marks);
    take();
    return r;
}

std::string recordsOf(std::string_view bytes, std::size_t cut, std::string& fault) {
    std::string text;
    XlsbText records([&](std::string_view t) { text += t; });
    records.feed(bytes.substr(0, cut));
    records.feed(bytes.substr(cut));
    fault = records.finish();
    return text;
}

std::vector<std::string> addresses(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& span : ravelin::FindAddresses(text))
        found.push_back(text.substr(span.pos, span.len));
    std::sort(found.begin(), found.end());
    return found;
}

// The runs of five or more printable ASCII characters in UTF-16LE, at either alignment,
// one per line: what `strings -e l -n 5` prints.
std::string referenceRuns(std::string_view bytes) {
    std::string all;
    for (std::size_t start = 0; start < 2; ++start) {
        std::string run;
        auto end = [&] {
            if (run.size() >= Utf16Runs::kMinRun)
                all += run + "\n";
            run.clear();
        };
        for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (bytes[i + 1] == 0 && (c == '\t' || (c >= 0x20 && c <= 0x7E)))
                run += static_cast<char>(c);
            else
                end();
        }
        end();
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = std::min<std::size_t>(bytes.size(), data[0] * bytes.size() / 255);
    ClassifyEncodedText(bytes);
    for (const DocumentKind kind : {DocumentKind::Utf16LE, DocumentKind::Utf16BE, DocumentKind::Utf32LE,
                                    DocumentKind::Utf32BE, DocumentKind::Binary})
        readAs(bytes, kind, data[0] % 13 + 1);
    for (const bool withBytes : {false, true}) {
        const Runs whole = runsOf(bytes, bytes.size(), withBytes);
        const Runs cutRuns = runsOf(bytes, cut, withBytes);
        // With the bytes, a run cut before it is long enough to count keeps the bytes read
        // before the cut: other text, the same addresses.
        if (withBytes ? addresses(whole.text) != addresses(cutRuns.text)
                      : whole.text != cutRuns.text || whole.marks != cutRuns.marks)
            std::abort();
        if (!withBytes && addresses(whole.text) != addresses(referenceRuns(bytes)))
            std::abort();
    }
    std::string fault;
    std::string cutFault;
    const std::string records = recordsOf(bytes, bytes.size(), fault);
    if (records != recordsOf(bytes, cut, cutFault) || fault != cutFault)
        std::abort();
    // Strings decode to at most three bytes a unit, runs to one.
    if (records.size() > 2 * bytes.size() + 16)
        std::abort();
    return 0;
}
