// Feeds arbitrary bytes to ravelin-extract's OLE2 walk: the first byte chooses a whole
// compound file through libgsf, or one of the text walks of its streams on the rest
// (Word's piece table, Excel's records, PowerPoint's records, a message's code page and
// compressed RTF body, the runs of text of unknown streams and the count of a damaged
// directory's entries).
#include "ReaderFuzzSupport.h"
#include "documents/Ole2Text.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravelin::documents;
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string text;
    switch (data[0] % 6) {
    case 0:
        ravelin::fuzz::ReadDocument(&ReadOle2, bytes, DocumentKind::Ole2);
        return 0;
    case 1: {
        // The document stream and the table stream, split where the second byte says.
        const std::size_t split =
            bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) * bytes.size() / 256;
        ole2::WordText(bytes.substr(0, split), bytes.substr(split), text);
        // Text in proportion to the streams, however many pieces claim the same bytes.
        if (text.size() > 8 * bytes.size() + 16)
            std::abort();
        break;
    }
    case 2:
        ole2::ExcelText(bytes, text);
        break;
    case 3:
        ole2::PowerPointText(bytes, text);
        break;
    case 4:
        ole2::MessageCodePage(bytes);
        ole2::AppendCodePage(bytes, 1251, text);
        ole2::DecompressRtf(bytes, std::uint64_t{1} << 20, text);
        break;
    default:
        ole2::TextRuns(bytes, text);
        ole2::DirectoryEntries(bytes);
        break;
    }
    return 0;
}
