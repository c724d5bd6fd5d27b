// Feeds arbitrary bytes to ravelin-extract's mail glue, as one message and as an mbox
// mailbox, the parser reading them from a source as it goes.
#include "ReaderFuzzSupport.h"
#include "documents/DocumentReader.h"
#include "documents/FormatReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravelin;
    using namespace ravelin::documents;
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    // The document's first bytes come apart from the rest, as DocumentReader hands them
    // over, split where the first byte says.
    const std::string_view head = bytes.substr(0, (data[0] >> 1) * bytes.size() / 128);
    AddressScanner scanner(4096, true);
    ReadLimits limits;
    limits.maxMemberSize = std::uint64_t{4} << 20;
    DocumentReader reader(scanner, limits);
    UnitResult out;
    const std::string name = "m";
    try {
        MemorySource source(bytes.substr(head.size()));
        ReadMail(reader, out,
                 {name, head, source, (data[0] & 1) != 0 ? DocumentKind::Mailbox : DocumentKind::Mail, 0});
    } catch (const ReadError&) {
    } catch (const BudgetError&) {
        // an archive attached deep inside went past the input's budget
    }
    if (scanner.active())
        std::abort();
    ravelin::fuzz::CheckResult(out);
    return 0;
}
