// Feeds arbitrary bytes to the office-document XML text reader.
#include "OfficeXml.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = "x";
    const std::string fault = ravelin::documents::AppendOfficeXmlText(
        std::string_view(reinterpret_cast<const char*>(data), size), text);
    // What was there stays; entities cannot blow the text up beyond the reader's own limit.
    if (text.empty() || text[0] != 'x' || text.size() > 64 * size + 64 * 1024)
        std::abort();
    (void)fault;
    return 0;
}
