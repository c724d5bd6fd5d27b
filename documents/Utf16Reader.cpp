// Text in UTF-16 or UTF-32, decoded to UTF-8 as it is read.
#include "FormatReader.h"

namespace ravelin::documents {
namespace {

using std::string_view_literals::operator""sv;

// UTF-16 or UTF-32 to UTF-8 a block at a time: a unit or a surrogate pair cut between
// blocks waits for the next. Each unit gives one code point (a surrogate pair one for
// both), so that AddressScanner can tell each character's bytes in the file from its
// UTF-8 alone: a surrogate without its other half, or a UTF-32 unit that is no character,
// is U+FFFD, and what is cut off at the very end is dropped.
class UnitDecoder {
public:
    UnitDecoder(bool bigEndian, std::size_t size) : bigEndian_(bigEndian), size_(size) {}

    void decode(std::string_view bytes, std::string& out) {
        out.reserve(out.size() + bytes.size() / size_ * 3 + 4);
        for (const char b : bytes) {
            const auto byte = static_cast<char32_t>(static_cast<unsigned char>(b));
            unit_ = bigEndian_ ? (unit_ << 8) | byte : unit_ | byte << (8 * have_);
            if (++have_ < size_)
                continue;
            const char32_t unit = unit_;
            unit_ = 0;
            have_ = 0;
            if (size_ == 2)
                units_.take(unit, out);
            else
                AppendUtf8(unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF) ? 0xFFFD : unit, out);
        }
    }

private:
    bool bigEndian_;
    std::size_t size_;
    char32_t unit_ = 0;
    std::size_t have_ = 0;
    Utf16ToUtf8 units_;
};

} // namespace

void ReadUtf16(DocumentReader& reader, UnitResult& out, const Document& document) {
    const bool wide = document.kind == DocumentKind::Utf32LE || document.kind == DocumentKind::Utf32BE;
    const bool big = document.kind == DocumentKind::Utf16BE || document.kind == DocumentKind::Utf32BE;
    UnitDecoder decoder(big, wide ? 4 : 2);
    // The byte-order mark, when there is one, is no text.
    const std::string_view mark =
        wide ? (big ? "\0\0\xfe\xff"sv : "\xff\xfe\0\0"sv) : (big ? "\xfe\xff"sv : "\xff\xfe"sv);
    const std::size_t skip = document.head.starts_with(mark) ? mark.size() : 0;
    DocumentText text(reader, out, document.name);
    text.place(skip, wide ? AddressScanner::Units::Utf32 : AddressScanner::Units::Utf16);
    std::string utf8;
    auto decode = [&](std::string_view bytes) {
        utf8.clear();
        decoder.decode(bytes, utf8);
        text.feed(utf8);
    };
    decode(document.head.substr(skip));
    std::string chunk(std::size_t{1} << 16, '\0');
    while (text.wanted()) {
        const std::size_t n = document.rest.read(chunk.data(), chunk.size());
        if (n == 0)
            break;
        decode(std::string_view(chunk.data(), n));
    }
}

} // namespace ravelin::documents
