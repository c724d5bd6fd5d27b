// Feeds arbitrary bytes to ravelin-extract's PDF glue: poppler's findings, the joining of
// lines, link targets, notes and metadata, with a small member limit.
#include "ReaderFuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravelin::documents;
    ravelin::fuzz::ReadDocument(&ReadPdf, std::string_view(reinterpret_cast<const char*>(data), size),
                                DocumentKind::Pdf);
    return 0;
}
