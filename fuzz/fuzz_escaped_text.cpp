// Feeds arbitrary bytes to the readers of text that folds or encodes its addresses (vCard,
// LDIF, HTML, flat OpenDocument, .emlx) and to their decoders. Besides what every reader
// must give back: each decoder's offsets never go back and stay inside what it wrote, and
// a document read in pieces gives what it gives read whole.
#include "EscapedText.h"
#include "ReaderFuzzSupport.h"

#include <cstdint>
#include <vector>

namespace {

using namespace ravelin;
using namespace ravelin::documents;

void checkMap(std::string_view in, const std::string& out, const OffsetMap& map) {
    std::size_t last = 0;
    for (std::size_t i = 0; i <= in.size(); ++i) {
        const std::size_t at = map(i);
        if (at < last || at > out.size())
            std::abort();
        last = at;
    }
}

void decoders(std::string_view in, std::uint8_t which) {
    std::string out;
    OffsetMap map;
    const Cursor to{out, map, 0};
    switch (which % 5) {
    case 0:
        DecodeQuotedPrintable(in, to);
        break;
    case 1:
        if (!DecodeBase64(in, to)) {
            if (!out.empty())
                std::abort(); // a value that is not base64 leaves nothing behind
            return;
        }
        break;
    case 2:
        if (!ToUtf8(in, which & 8 ? "windows-1251" : "koi8-r", to))
            std::abort();
        break;
    case 3:
        DecodeHtmlReferences(in, to);
        break;
    case 4:
        DecodeUrlEscapes(in, to);
        break;
    }
    checkMap(in, out, map);
}

// What the reader gives, the document's first `headSize` bytes handed over as its head.
UnitResult read(FormatReader reader, DocumentKind kind, std::string_view bytes, std::size_t headSize) {
    AddressScanner scanner(4096, true);
    ReadLimits limits;
    limits.maxMemberSize = std::uint64_t{4} << 20;
    DocumentReader documents(scanner, limits);
    UnitResult out;
    const std::string name = "d";
    try {
        MemorySource source(bytes.substr(headSize));
        reader(documents, out, {name, bytes.substr(0, headSize), source, kind, 0});
    } catch (const ReadError&) {
    } catch (const BudgetError&) {
    }
    if (scanner.active())
        std::abort();
    fuzz::CheckResult(out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    decoders(bytes, data[0]);
    struct Row {
        FormatReader reader;
        DocumentKind kind;
    };
    static const std::vector<Row> kRows = {
        {&ReadVcard, DocumentKind::Vcard}, {&ReadLdif, DocumentKind::Ldif},
        {&ReadHtml, DocumentKind::Html},   {&ReadFlatOdf, DocumentKind::FlatOdf},
#ifdef RAVELIN_HAVE_GMIME
        {&ReadMail, DocumentKind::Emlx},
#endif
    };
    const Row& row = kRows[(data[0] >> 3) % kRows.size()];
    const UnitResult whole = read(row.reader, row.kind, bytes, 0);
    // The readers of lines go on from the head to the rest as if it were one.
    if (row.kind != DocumentKind::Emlx && row.kind != DocumentKind::FlatOdf) {
        const UnitResult pieces = read(row.reader, row.kind, bytes, (data[0] >> 5) * bytes.size() / 8);
        if (pieces.addresses != whole.addresses)
            std::abort();
    }
    return 0;
}
