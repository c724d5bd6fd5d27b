// Feeds arbitrary bytes to ravelin-extract's reader of Outlook data files (libpff's
// folders, items, properties, attachments and recovery of a damaged index, and the
// reader's own handle over the source). The seeds are files Outlook wrote with their
// empty tail cut off; the input is padded with zeros to the size its header gives (at
// most 1 MiB), so that the fuzzer mutates only what the file holds.
#include "ReaderFuzzSupport.h"

#include <cstdint>
#include <string>

// libpff (20180714) leaks the column definitions of a table it gives up on part way; the
// reader cannot free them, and nothing of its own hides behind this one name.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpff_column_definition_initialize\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravelin::documents;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= 0xC0) {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i]));
        };
        const bool unicode = (byte(10) | byte(11) << 8) >= 23;
        const std::size_t at = unicode ? 0xB8 : 0xA8;
        std::uint64_t declared = 0;
        for (int i = unicode ? 7 : 3; i >= 0; --i)
            declared = declared << 8 | byte(at + static_cast<std::size_t>(i));
        if (declared > bytes.size() && declared <= (std::uint64_t{1} << 20))
            bytes.resize(static_cast<std::size_t>(declared), '\0');
    }
    ravelin::fuzz::ReadDocument(&ReadPst, bytes, DocumentKind::Pst);
    return 0;
}
