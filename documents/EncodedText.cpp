#include "EncodedText.h"

#include "FormatReader.h"

#include <array>
#include <bit>
#include <cstring>

namespace ravelin::documents {
namespace {

using std::string_view_literals::operator""sv;
using Units = AddressScanner::Units;

bool isTextCharacter(char32_t c) {
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1B;
    return c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE &&
           c != 0xFFFF && c <= 0x10FFFF;
}

unsigned byteAt(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// Whether `bytes` read as `kind` is text: see ClassifyEncodedText. `minUnits`: how many
// units a head must hold to tell (fewer say nothing either way).
bool plausible(std::string_view bytes, DocumentKind kind, std::size_t minUnits) {
    const bool wide = kind == DocumentKind::Utf32LE || kind == DocumentKind::Utf32BE;
    const bool big = kind == DocumentKind::Utf16BE || kind == DocumentKind::Utf32BE;
    const std::size_t size = wide ? 4 : 2;
    const std::size_t n = bytes.size() / size;
    if (n < minUnits)
        return false;
    auto unit = [&](std::size_t i) {
        char32_t u = 0;
        for (std::size_t k = 0; k < size; ++k)
            u |= static_cast<char32_t>(byteAt(bytes, i * size + k)) << (8 * (big ? size - 1 - k : k));
        return u;
    };
    std::array<std::size_t, 256> blocks{}; // characters of the Basic Multilingual Plane, by high byte
    std::size_t counted = 0;
    for (std::size_t i = 0; i < n; ++i, ++counted) {
        char32_t c = unit(i);
        if (!wide && c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == n)
                break; // a pair the head cuts
            const char32_t low = unit(++i);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            continue; // outside the plane: counted in no block
        }
        if (!isTextCharacter(c))
            return false;
        if (c < 0x10000)
            ++blocks[c >> 8];
    }
    if (counted == 0 || blocks[0] * 16 < counted)
        return false;
    std::size_t first = 0;
    std::size_t second = 0;
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        if (blocks[b] > first) {
            second = first;
            first = blocks[b];
        } else if (blocks[b] > second) {
            second = blocks[b];
        }
    }
    return (blocks[0] + first + second) * 10 >= counted * 9;
}

bool printable(int c) {
    return c == '\t' || (c >= 0x20 && c <= 0x7E);
}

constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// The high bit of each byte of `w` that is zero.
std::uint64_t zeroBytes(std::uint64_t w) {
    return ~(((w & kLow7) + kLow7) | w | kLow7);
}

// The high bit of each byte of `w` that printable() takes (in the machine's byte order,
// lowest address lowest: little-endian only, as every machine the tool is built for).
std::uint64_t printableBytes(std::uint64_t w) {
    const std::uint64_t low = w & kLow7;
    const std::uint64_t atLeastSpace = (low + 0x6060606060606060ULL) & kHigh;
    const std::uint64_t del = (low + 0x0101010101010101ULL) & kHigh;
    return (atLeastSpace & ~del & ~w & kHigh) | zeroBytes(w ^ 0x0909090909090909ULL);
}

} // namespace

std::optional<DocumentKind> ClassifyEncodedText(std::string_view head) {
    if (head.starts_with("\xff\xfe\0\0"sv) &&
        (head.size() == 4 || plausible(head.substr(4), DocumentKind::Utf32LE, 1)))
        return DocumentKind::Utf32LE;
    if (head.starts_with("\0\0\xfe\xff"sv))
        return DocumentKind::Utf32BE;
    if (head.starts_with("\xff\xfe"sv))
        return DocumentKind::Utf16LE;
    if (head.starts_with("\xfe\xff"sv))
        return DocumentKind::Utf16BE;
    if (!LooksBinary(head))
        return std::nullopt;
    // UTF-32 first: its ASCII read as UTF-16 would be characters and zeros.
    if (plausible(head, DocumentKind::Utf32LE, 2))
        return DocumentKind::Utf32LE;
    if (plausible(head, DocumentKind::Utf32BE, 2))
        return DocumentKind::Utf32BE;
    if (plausible(head, DocumentKind::Utf16LE, 2))
        return DocumentKind::Utf16LE;
    if (plausible(head, DocumentKind::Utf16BE, 2))
        return DocumentKind::Utf16BE;
    return std::nullopt;
}

void Utf16Runs::feed(std::string_view bytes, std::string& text, std::vector<Mark>& marks) {
    pieceStart_ = offset_;
    piece_ = bytes;
    const char* const p = bytes.data();
    const std::size_t n = bytes.size();
    auto byte = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(p[k])); };
    for (std::size_t k = 0; k < n;) {
        if (!inRun_) {
            // Outside a run only a zero byte after a printable one begins one: eight bytes
            // at a time, those without one are passed over.
            std::size_t at = n;
            for (; k + 8 <= n; k += 8) {
                std::uint64_t w = 0;
                std::memcpy(&w, p + k, 8);
                std::uint64_t found = zeroBytes(w) & (printableBytes(w) << 8);
                if (p[k] == 0 && printable(k > 0 ? byte(k - 1) : prev_))
                    found |= 0x80;
                if (found) {
                    at = k + static_cast<std::size_t>(std::countr_zero(found)) / 8;
                    break;
                }
            }
            for (; at == n && k < n; ++k)
                if (p[k] == 0 && printable(k > 0 ? byte(k - 1) : prev_))
                    at = k;
            if (at == n) {
                prev_ = byte(n - 1);
                break;
            }
            const int before = at > 0 ? byte(at - 1) : prev_;
            k = at + 1;
            inRun_ = true;
            runStart_ = offset_ + at - 1;
            takeChar(static_cast<char>(before), text, marks);
            continue;
        }
        const int b = byte(k);
        const std::uint64_t pos = offset_ + k;
        ++k;
        if (((pos - runStart_) & 1) == 0) {
            low_ = b;
            continue;
        }
        if (b == 0 && printable(low_)) {
            takeChar(static_cast<char>(low_), text, marks);
            continue;
        }
        endRun(pos - 1, text, marks); // the unit there is no character of a run
        prev_ = b;
    }
    offset_ += bytes.size();
    // The bytes of a run being handed out as its text are left out.
    if (withBytes_ && !(inRun_ && emitted_))
        rawTo(offset_, text);
    piece_ = {};
}

void Utf16Runs::finish(std::string& text, std::vector<Mark>& marks) {
    pieceStart_ = offset_;
    if (inRun_) {
        const std::uint64_t end = runStart_ + 2 * runLength_;
        const bool emitted = emitted_;
        endRun(end, text, marks);
        if (withBytes_ && emitted && end < offset_) { // the first byte of a unit the end cut
            text += static_cast<char>(low_);
            rawFrom_ = offset_;
        }
    }
}

// The bytes from rawFrom_ up to `to`, as they are: the one before the piece (the end of a
// run the piece's first byte ended) and those of the piece.
void Utf16Runs::rawTo(std::uint64_t to, std::string& text) {
    if (rawFrom_ >= to)
        return;
    if (rawFrom_ < pieceStart_) {
        text += static_cast<char>(carry_);
        rawFrom_ = pieceStart_;
    }
    text.append(piece_.data() + (rawFrom_ - pieceStart_), static_cast<std::size_t>(to - rawFrom_));
    rawFrom_ = to;
}

void Utf16Runs::takeChar(char c, std::string& text, std::vector<Mark>& marks) {
    ++runLength_;
    if (emitted_) {
        text += c;
        return;
    }
    start_ += c;
    if (runLength_ < kMinRun)
        return;
    emitted_ = true;
    if (withBytes_) {
        rawTo(runStart_ + 1, text);
        text += '\0';
        marks.push_back({text.size(), runStart_, Units::Utf16});
    }
    text += start_;
    start_.clear();
}

void Utf16Runs::endRun(std::uint64_t end, std::string& text, std::vector<Mark>& marks) {
    if (emitted_) {
        if (withBytes_) {
            text += '\0';
            marks.push_back({text.size(), end, Units::Bytes});
            rawFrom_ = end;
            carry_ = low_;
        } else {
            text += '\n';
        }
    }
    inRun_ = emitted_ = false;
    runLength_ = 0;
    start_.clear();
}

void ReadBinary(DocumentReader& reader, UnitResult& out, const Document& document) {
    DocumentText text(reader, out, document.name);
    Utf16Runs runs(true);
    std::string decoded;
    std::vector<Utf16Runs::Mark> marks;
    auto handOut = [&] {
        std::size_t from = 0;
        for (const Utf16Runs::Mark& m : marks) {
            text.feed(std::string_view(decoded).substr(from, m.text - from));
            text.place(m.at, m.units);
            from = m.text;
        }
        text.feed(std::string_view(decoded).substr(from));
        decoded.clear();
        marks.clear();
    };
    runs.feed(document.head, decoded, marks);
    handOut();
    std::string chunk(std::size_t{1} << 16, '\0');
    while (text.wanted()) {
        const std::size_t n = document.rest.read(chunk.data(), chunk.size());
        if (n == 0) {
            runs.finish(decoded, marks);
            handOut();
            break;
        }
        runs.feed(std::string_view(chunk.data(), n), decoded, marks);
        handOut();
    }
}

} // namespace ravelin::documents
