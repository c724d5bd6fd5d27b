// Text in UTF-16 with its byte-order mark, decoded to UTF-8 as it is read.
#include "FormatReader.h"

namespace ravelin::documents {
namespace {

// UTF-16 to UTF-8 a block at a time: a code unit or a surrogate pair cut between blocks
// waits for the next. The byte-order mark at the start is not text; a surrogate without
// its other half is U+FFFD, and what is cut off at the very end is dropped.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}

    void decode(std::string_view bytes, std::string& out) {
        out.reserve(out.size() + bytes.size() / 2 * 3 + 4);
        for (const char b : bytes) {
            if (pendingByte_ < 0) {
                pendingByte_ = static_cast<unsigned char>(b);
                continue;
            }
            const auto other = static_cast<unsigned char>(b);
            const auto unit =
                static_cast<char32_t>(bigEndian_ ? (pendingByte_ << 8) | other : (other << 8) | pendingByte_);
            pendingByte_ = -1;
            take(unit, out);
        }
    }

private:
    void take(char32_t unit, std::string& out) {
        if (first_) {
            first_ = false;
            if (unit == 0xFEFF)
                return;
        }
        units_.take(unit, out);
    }

    bool bigEndian_;
    bool first_ = true;
    int pendingByte_ = -1;
    Utf16ToUtf8 units_;
};

} // namespace

void ReadUtf16(DocumentReader& reader, UnitResult& out, const Document& document) {
    Utf16Decoder decoder(document.kind == DocumentKind::Utf16BE);
    DocumentText text(reader, out, document.name);
    std::string utf8;
    auto decode = [&](const char* p, std::size_t n) {
        utf8.clear();
        decoder.decode(std::string_view(p, n), utf8);
        text.feed(utf8);
    };
    decode(document.head.data(), document.head.size());
    std::string chunk(std::size_t{1} << 16, '\0');
    while (text.wanted()) {
        const std::size_t n = document.rest.read(chunk.data(), chunk.size());
        if (n == 0)
            break;
        decode(chunk.data(), n);
    }
}

} // namespace ravelin::documents
