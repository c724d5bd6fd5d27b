// Feeds arbitrary bytes to ravelin-extract's mail glue, as one message and as an mbox
// mailbox.
#include "DocumentReader.h"
#include "FormatReader.h"
#include "ReaderFuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravelin;
    using namespace ravelin::documents;
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    AddressScanner scanner(4096, true);
    ReadLimits limits;
    limits.maxMemberSize = std::uint64_t{4} << 20;
    DocumentReader reader(scanner, limits);
    UnitResult out;
    const std::string name = "m";
    try {
        MemorySource source(bytes);
        ReadMail(reader, out,
                 {name, {}, source, (data[0] & 1) != 0 ? DocumentKind::Mailbox : DocumentKind::Mail, 0});
    } catch (const ReadError&) {
    } catch (const BudgetError&) {
        // an archive attached deep inside went past the input's budget
    }
    if (scanner.active())
        std::abort();
    ravelin::fuzz::CheckResult(out);
    return 0;
}
