#include "documents/Ole2Text.h"
#include "documents/DocumentReader.h"

#ifdef RAVELIN_HAVE_GSF
#include <glib.h>

#include <algorithm>
#include <array>
#include <vector>

namespace ravelin::documents::ole2 {
namespace {

std::uint32_t u16(std::string_view b, std::size_t at) {
    return at + 2 <= b.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) |
                                                           static_cast<unsigned char>(b[at + 1]) << 8)
                              : 0;
}

std::uint32_t u32(std::string_view b, std::size_t at) {
    return at + 4 <= b.size() ? u16(b, at) | u16(b, at + 2) << 16 : 0;
}

void put(char32_t c, std::string& out) {
    AppendUtf8(c, out);
}

// Windows-1252's letters at 0x80-0x9F; the rest of its upper half is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2014, 0x2013, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

char32_t fromCp1252(unsigned char c) {
    return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
}

// Word's characters that stand for structure: paragraph and cell ends, field marks,
// pictures. They become breaks and spaces, so that words on either side stay apart, and
// a soft hyphen inside a word goes.
void putWordChar(char32_t c, std::string& out) {
    switch (c) {
    case 0x0D:
    case 0x0B:
    case 0x0C:
    case 0x0E:
        out += '\n';
        return;
    case 0x07:
        out += '\t';
        return;
    case 0x1E:
        out += '-';
        return;
    case 0x1F:
        return;
    default:
        if (c < 0x20 && c != '\t' && c != '\n')
            out += ' ';
        else
            put(c, out);
    }
}

std::string word6(std::string_view doc, std::string& out) {
    const std::uint32_t fcMin = u32(doc, 0x18);
    const std::uint32_t fcMac = u32(doc, 0x1C);
    if (fcMin > fcMac || fcMac > doc.size()) {
        TextRuns(doc, out);
        return "the Word 6/95 document's text bounds are damaged; its runs of text were read";
    }
    for (std::size_t i = fcMin; i < fcMac; ++i)
        putWordChar(fromCp1252(static_cast<unsigned char>(doc[i])), out);
    out += '\n';
    return {};
}

// A sequence of CONTINUE-split record bodies read as one: a string's characters that go
// on in the next record start it with a new byte telling their width.
class Segments {
public:
    void add(std::string_view body) { parts_.push_back(body); }
    bool atEnd() {
        while (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
            ++part_;
            pos_ = 0;
        }
        return part_ >= parts_.size();
    }
    std::uint32_t byte() {
        if (atEnd())
            return 0;
        return static_cast<unsigned char>(parts_[part_][pos_++]);
    }
    // Read in order: the operands of one expression may be evaluated in any.
    std::uint32_t u16() {
        const std::uint32_t low = byte();
        return low | byte() << 8;
    }
    std::uint32_t u32() {
        const std::uint32_t low = u16();
        return low | u16() << 16;
    }
    void skip(std::uint64_t n) {
        while (n > 0 && !atEnd()) {
            const std::uint64_t step = std::min<std::uint64_t>(n, parts_[part_].size() - pos_);
            pos_ += step;
            n -= step;
        }
    }
    // `count` characters, one or two bytes wide as `high` says and as each record they
    // go on in says anew, in its first byte.
    void chars(std::uint32_t count, bool high, std::string& out) {
        while (count > 0) {
            if (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
                ++part_;
                pos_ = 0;
                high = (byte() & 1) != 0;
            }
            if (part_ >= parts_.size())
                return;
            const std::size_t left = parts_[part_].size() - pos_;
            const std::size_t n = std::min<std::size_t>(count, high ? left / 2 : left);
            const std::string_view bytes = parts_[part_].substr(pos_, high ? n * 2 : n);
            if (high)
                AppendUtf16(bytes, out);
            else
                for (const char c : bytes)
                    put(static_cast<unsigned char>(c), out);
            pos_ = n == 0 ? parts_[part_].size() : pos_ + bytes.size();
            count -= static_cast<std::uint32_t>(n);
        }
    }

private:
    std::vector<std::string_view> parts_;
    std::size_t part_ = 0;
    std::size_t pos_ = 0;
};

// The shared string table: every distinct string of the cells, in BIFF8's rich form.
void sharedStrings(Segments& s, std::string& out) {
    s.u32(); // strings in the workbook
    const std::uint32_t unique = s.u32();
    for (std::uint32_t i = 0; i < unique && !s.atEnd(); ++i) {
        const std::uint32_t cch = s.u16();
        const std::uint32_t flags = s.byte();
        const std::uint32_t runs = (flags & 8) ? s.u16() : 0;
        const std::uint32_t ext = (flags & 4) ? s.u32() : 0;
        s.chars(cch, (flags & 1) != 0, out);
        out += '\n';
        s.skip(std::uint64_t{runs} * 4 + ext);
    }
}

// A string of BIFF8 with a 16-bit (or 8-bit) length and its flags byte.
std::size_t unicodeString(std::string_view b, std::size_t at, bool shortLength, std::string& out) {
    const std::uint32_t cch =
        shortLength ? (at < b.size() ? static_cast<unsigned char>(b[at]) : 0) : u16(b, at);
    at += shortLength ? 1 : 2;
    if (at >= b.size())
        return b.size();
    const bool high = (b[at] & 1) != 0;
    ++at;
    const std::size_t bytes = std::min<std::size_t>(b.size() - at, high ? std::size_t{cch} * 2 : cch);
    if (high)
        AppendUtf16(b.substr(at, bytes), out);
    else
        for (const char c : b.substr(at, bytes))
            put(static_cast<unsigned char>(c), out);
    out += '\n';
    return at + bytes;
}

} // namespace

void AppendUtf16(std::string_view bytes, std::string& out) {
    Utf16ToUtf8 decoder;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = u16(bytes, i);
        if (unit == 0) { // a string's end, or between the strings of a list
            decoder.finish(out);
            out += '\n';
        } else {
            decoder.take(unit, out);
        }
    }
    decoder.finish(out);
}

void AppendCodePage(std::string_view bytes, int codePage, std::string& out) {
    if (codePage == 1200) {
        AppendUtf16(bytes, out);
        return;
    }
    std::string in(bytes);
    std::replace(in.begin(), in.end(), '\0', '\n');
    if (codePage == 65001 || codePage == 20127) {
        out += in;
        return;
    }
    if (codePage != 1252 && codePage > 0) {
        const std::string charset = "CP" + std::to_string(codePage);
        gsize written = 0;
        if (gchar* utf8 = g_convert_with_fallback(in.data(), static_cast<gssize>(in.size()), "UTF-8",
                                                  charset.c_str(), "?", nullptr, &written, nullptr)) {
            out.append(utf8, written);
            g_free(utf8);
            return;
        }
    }
    // Windows-1252, and what another code page could not convert: a byte is a character.
    for (const char c : in)
        put(fromCp1252(static_cast<unsigned char>(c)), out);
}

void TextRuns(std::string_view bytes, std::string& out) {
    constexpr std::size_t kMinRun = 5;
    // ASCII, tab and line breaks, and the letters of Latin, Greek and Cyrillic scripts:
    // enough to keep the text of an address and its words, few enough that binary data
    // rarely passes for text.
    const auto wideText = [](char32_t u) {
        return (u >= 0x20 && u < 0x7F) || u == '\t' || u == '\n' || u == '\r' || (u >= 0xA0 && u < 0x250) ||
               (u >= 0x370 && u < 0x530);
    };
    std::string run;
    for (std::size_t align = 0; align < 2; ++align) {
        std::size_t start = align;
        std::size_t i = align;
        const auto flush = [&](std::size_t end) {
            if (end > start && (end - start) / 2 >= kMinRun) {
                AppendUtf16(bytes.substr(start, end - start), out);
                out += '\n';
            }
        };
        for (; i + 1 < bytes.size(); i += 2) {
            if (!wideText(u16(bytes, i))) {
                flush(i);
                start = i + 2;
            }
        }
        flush(std::min(i, bytes.size()));
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        const unsigned char c = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
        if ((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (i - start >= kMinRun) {
            out.append(bytes.substr(start, i - start));
            out += '\n';
        }
        start = i + 1;
    }
}

std::string WordText(std::string_view doc, std::string_view table, std::string& out) {
    const std::uint32_t ident = u16(doc, 0);
    const std::uint32_t version = u16(doc, 2);
    const std::uint32_t flags = u16(doc, 0x0A);
    if (ident != 0xA5EC && ident != 0xA5DC) {
        TextRuns(doc, out);
        return "not a Word document's header; its runs of text were read";
    }
    if (flags & 0x0100)
        return "the Word document is encrypted with a password; its text was not read";
    if (version < 0xC0)
        return word6(doc, out);
    // The piece table: where each piece of the text lies in the document stream, and
    // whether as 8-bit (Windows-1252) or UTF-16 characters.
    const std::uint32_t fcClx = u32(doc, 0x1A2);
    const std::uint32_t lcbClx = u32(doc, 0x1A6);
    const auto damaged = [&](const char* what) {
        TextRuns(doc, out);
        return std::string("the Word document's ") + what + " is damaged; its runs of text were read";
    };
    if (std::uint64_t{fcClx} + lcbClx > table.size() || lcbClx == 0)
        return damaged("piece table");
    std::string_view clx = table.substr(fcClx, lcbClx);
    std::string_view pieces;
    while (!clx.empty()) {
        if (clx[0] == 1) {
            const std::size_t skip = 3 + std::size_t{u16(clx, 1)};
            if (skip > clx.size())
                return damaged("piece table");
            clx.remove_prefix(skip);
        } else if (clx[0] == 2) {
            const std::uint32_t lcb = u32(clx, 1);
            if (std::uint64_t{lcb} + 5 > clx.size())
                return damaged("piece table");
            pieces = clx.substr(5, lcb);
            break;
        } else {
            return damaged("piece table");
        }
    }
    if (pieces.size() < 16)
        return damaged("piece table");
    const std::size_t count = (pieces.size() - 4) / 12;
    // No more text than the stream holds: pieces that claim more (a damaged or a made-up
    // table) would otherwise repeat its bytes without end.
    std::uint64_t budget = doc.size();
    std::string fault;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t cpStart = u32(pieces, i * 4);
        const std::uint32_t cpEnd = u32(pieces, i * 4 + 4);
        const std::uint32_t fcRaw = u32(pieces, (count + 1) * 4 + i * 8 + 2);
        const bool compressed = (fcRaw & 0x40000000u) != 0;
        const std::uint32_t fc = fcRaw & 0x3FFFFFFFu;
        const std::uint64_t chars = cpEnd >= cpStart ? cpEnd - cpStart : 0;
        const std::uint64_t at = compressed ? fc / 2 : fc;
        const std::uint64_t bytes = compressed ? chars : chars * 2;
        if (cpEnd < cpStart || at + bytes > doc.size() || chars > budget) {
            fault = damaged("piece table");
            break;
        }
        budget -= chars;
        const std::string_view text = doc.substr(at, bytes);
        if (compressed) {
            for (const char c : text)
                putWordChar(fromCp1252(static_cast<unsigned char>(c)), out);
        } else {
            for (std::size_t k = 0; k + 1 < text.size(); k += 2) {
                const char32_t unit = u16(text, k);
                if (unit >= 0xD800 && unit <= 0xDBFF && k + 3 < text.size()) {
                    const char32_t low = u16(text, k + 2);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                        k += 2;
                        continue;
                    }
                }
                putWordChar(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit, out);
            }
        }
    }
    out += '\n';
    return fault;
}

std::string ExcelText(std::string_view book, std::string& out) {
    std::size_t pos = 0;
    bool biff8 = true;
    int codePage = 1252;
    std::uint32_t boxChars = 0; // text of a text box still to come in CONTINUE records
    std::string fault;
    while (pos + 4 <= book.size()) {
        const std::uint32_t type = u16(book, pos);
        const std::uint32_t length = u16(book, pos + 2);
        if (pos + 4 + length > book.size()) {
            TextRuns(book.substr(pos), out);
            fault = "the workbook is cut short; the runs of text of its last record were read";
            break;
        }
        const std::string_view body = book.substr(pos + 4, length);
        pos += 4 + length;
        switch (type) {
        case 0x0809: // the start of the workbook or of a sheet
            biff8 = u16(body, 0) >= 0x0600;
            break;
        case 0x0042:
            codePage = static_cast<int>(u16(body, 0));
            break;
        case 0x002F:
            return "the workbook is encrypted with a password; its text was not read";
        case 0x00FC: { // the shared strings, in this record and the CONTINUE records after it
            Segments s;
            s.add(body);
            while (pos + 4 <= book.size() && u16(book, pos) == 0x003C) {
                const std::uint32_t l = u16(book, pos + 2);
                s.add(book.substr(pos + 4, std::min<std::size_t>(l, book.size() - pos - 4)));
                pos += 4 + l;
            }
            sharedStrings(s, out);
            break;
        }
        case 0x0204: // a cell of text
        case 0x00D6: // a cell of formatted text
            if (biff8) {
                unicodeString(body, 6, false, out);
            } else {
                const std::uint32_t cch = u16(body, 6);
                if (body.size() > 8)
                    AppendCodePage(body.substr(8, std::min<std::size_t>(cch, body.size() - 8)), codePage,
                                   out);
                out += '\n';
            }
            break;
        case 0x0207: // the text a formula gives
        case 0x0014: // the page header
        case 0x0015: // the page footer
            if (body.empty())
                break;
            if (biff8) {
                unicodeString(body, 0, false, out);
            } else {
                AppendCodePage(body.substr(std::min<std::size_t>(body.size(), type == 0x0207 ? 2 : 1)),
                               codePage, out);
                out += '\n';
            }
            break;
        case 0x0085: // a sheet's name
            if (biff8) {
                unicodeString(body, 6, true, out);
            } else if (body.size() > 7) {
                AppendCodePage(body.substr(7), codePage, out);
                out += '\n';
            }
            break;
        case 0x01B6: // a text box or comment; its text follows in CONTINUE records
            boxChars = u16(body, 10);
            break;
        case 0x003C:
            if (boxChars > 0 && !body.empty()) {
                const bool high = (body[0] & 1) != 0;
                const std::string_view chars = body.substr(1);
                const std::size_t n = std::min<std::size_t>(boxChars, high ? chars.size() / 2 : chars.size());
                if (high)
                    AppendUtf16(chars.substr(0, n * 2), out);
                else
                    for (const char c : chars.substr(0, n))
                        put(static_cast<unsigned char>(c), out);
                out += '\n';
                boxChars -= static_cast<std::uint32_t>(n);
                if (n == 0)
                    boxChars = 0;
            }
            break;
        case 0x01B8: // a link, its target among its UTF-16 strings
        case 0x00EC: // drawings, and the links of their shapes
        case 0x005D: // objects on a sheet
        case 0x0006: // a formula, with the strings it holds
        case 0x01BE: // the prompts of data validation
        case 0x001C: // a comment's author
            TextRuns(body, out);
            break;
        default:
            break;
        }
    }
    return fault;
}

namespace {

void pptTextAtom(std::uint32_t type, std::string_view body, std::string& out) {
    if (type == 0x0FA0 || type == 0x0FBA) { // text, and strings such as link targets
        std::string units(body);
        for (std::size_t k = 0; k + 1 < units.size(); k += 2)
            if ((units[k] == '\r' || units[k] == '\v') && units[k + 1] == 0)
                units[k] = '\n';
        AppendUtf16(units, out);
        out += '\n';
    } else if (type == 0x0FA8) { // text of 8-bit characters
        for (const char c : body)
            put(c == '\r' || c == '\v' ? '\n' : static_cast<unsigned char>(c), out);
        out += '\n';
    }
}

bool isPptTextAtom(std::uint32_t type) {
    return type == 0x0FA0 || type == 0x0FA8 || type == 0x0FBA;
}

} // namespace

std::string PowerPointText(std::string_view doc, std::string& out) {
    std::size_t pos = 0;
    while (pos + 8 <= doc.size()) {
        const std::uint32_t version = u16(doc, pos) & 0x0F;
        const std::uint32_t type = u16(doc, pos + 2);
        const std::uint32_t length = u32(doc, pos + 4);
        if (type == 0x2F14) // what follows is encrypted
            return "the presentation is encrypted with a password; its text was not read";
        if (version == 0x0F) { // a container: its records follow
            pos += 8;
            continue;
        }
        if (std::uint64_t{pos} + 8 + length > doc.size())
            break;
        pptTextAtom(type, doc.substr(pos + 8, length), out);
        pos += 8 + std::size_t{length};
    }
    // Writers leave unused bytes between the records they saved (the file is read
    // through its directory of record offsets, not from end to end): past them, each
    // text record is found by its header.
    for (; pos + 8 <= doc.size(); ++pos) {
        const std::uint32_t type = u16(doc, pos + 2);
        const std::uint32_t length = u32(doc, pos + 4);
        if ((u16(doc, pos) & 0x0F) == 0 && isPptTextAtom(type) &&
            std::uint64_t{pos} + 8 + length <= doc.size()) {
            pptTextAtom(type, doc.substr(pos + 8, length), out);
            pos += 7 + std::size_t{length};
        }
    }
    return {};
}

int MessageCodePage(std::string_view properties) {
    // After a header (32 bytes for the message, 24 for one embedded in another),
    // 16-byte entries: the property's tag, flags and value.
    const std::size_t header = (properties.size() >= 32 && (properties.size() - 32) % 16 == 0) ? 32 : 24;
    int internet = 0;
    for (std::size_t at = header; at + 16 <= properties.size(); at += 16) {
        const std::uint32_t tag = u32(properties, at);
        const auto value = static_cast<int>(u32(properties, at + 8));
        if (tag == 0x3FFD0003 && value > 0)
            return value;
        if (tag == 0x3FDE0003 && value > 0)
            internet = value;
    }
    return internet > 0 ? internet : 1252;
}

bool DecompressRtf(std::string_view bytes, std::uint64_t limit, std::string& out) {
    static constexpr std::string_view kPrefill =
        "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
        "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
        "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
    static_assert(kPrefill.size() == 207);
    if (bytes.size() < 16)
        return false;
    const std::uint32_t rawSize = u32(bytes, 4);
    const std::uint32_t kind = u32(bytes, 8);
    const std::string_view data = bytes.substr(16);
    if (kind == 0x414C454D) { // stored as is
        out.append(
            data.substr(0, std::min<std::size_t>(data.size(), std::min<std::uint64_t>(rawSize, limit))));
        return true;
    }
    if (kind != 0x75465A4C)
        return false;
    std::array<char, 4096> dictionary{};
    std::copy(kPrefill.begin(), kPrefill.end(), dictionary.begin());
    std::size_t write = kPrefill.size();
    const std::uint64_t most = std::min<std::uint64_t>(rawSize, limit);
    const std::size_t start = out.size();
    std::size_t pos = 0;
    const auto emit = [&](char c) {
        out += c;
        dictionary[write] = c;
        write = (write + 1) % dictionary.size();
    };
    while (pos < data.size()) {
        const unsigned control = static_cast<unsigned char>(data[pos++]);
        for (int bit = 0; bit < 8; ++bit) {
            if (out.size() - start >= most)
                return true;
            if (pos >= data.size())
                return false;
            if (control & (1u << bit)) {
                if (pos + 2 > data.size())
                    return false;
                const std::uint32_t ref = static_cast<std::uint32_t>(
                    static_cast<unsigned char>(data[pos]) << 8 | static_cast<unsigned char>(data[pos + 1]));
                pos += 2;
                const std::size_t offset = ref >> 4;
                const std::size_t length = (ref & 0x0F) + 2;
                if (offset == write)
                    return true; // the end mark
                for (std::size_t k = 0; k < length; ++k)
                    emit(dictionary[(offset + k) % dictionary.size()]);
            } else {
                emit(data[pos++]);
            }
        }
    }
    return out.size() - start >= most;
}

std::int64_t DirectoryEntries(std::string_view file) {
    const std::uint32_t shift = u16(file, 0x1E);
    if (file.size() < 512 || (shift != 9 && shift != 12))
        return -1;
    const std::size_t sector = std::size_t{1} << shift;
    const std::size_t sectors = (file.size() + sector - 1) / sector; // no chain goes further
    const auto at = [&](std::uint32_t s) { return (static_cast<std::size_t>(s) + 1) << shift; };
    constexpr std::uint32_t kLast = 0xFFFFFFFA; // the numbers above mark chains' ends and the like
    // The sectors of the allocation table: 109 in the header, the rest in a chain of
    // sectors of the double-indirect table, each of whose last entry is the next.
    std::vector<std::uint32_t> tableSectors;
    for (std::size_t i = 0; i < 109; ++i)
        if (const std::uint32_t s = u32(file, 0x4C + 4 * i); s < kLast && s < sectors)
            tableSectors.push_back(s);
    std::vector<bool> seen(sectors, false);
    for (std::uint32_t d = u32(file, 0x44); d < kLast && d < sectors && !seen[d];
         d = u32(file, at(d) + sector - 4)) {
        seen[d] = true;
        for (std::size_t i = 0; i + 1 < sector / 4; ++i)
            if (const std::uint32_t s = u32(file, at(d) + 4 * i); s < kLast && s < sectors)
                tableSectors.push_back(s);
    }
    std::vector<std::uint32_t> next;
    for (const std::uint32_t s : tableSectors) {
        if (next.size() >= sectors)
            break;
        for (std::size_t i = 0; i < sector / 4; ++i)
            next.push_back(at(s) + 4 * i + 4 <= file.size() ? u32(file, at(s) + 4 * i) : kLast);
    }
    std::int64_t entries = 0;
    std::fill(seen.begin(), seen.end(), false);
    for (std::uint32_t d = u32(file, 0x30); d < sectors && !seen[d] && at(d) < file.size();
         d = d < next.size() ? next[d] : kLast) {
        seen[d] = true;
        for (std::size_t e = at(d); e + 128 <= std::min(file.size(), at(d) + sector); e += 128) {
            const unsigned char type = static_cast<unsigned char>(file[e + 0x42]);
            entries += type == 1 || type == 2;
        }
    }
    return entries;
}

} // namespace ravelin::documents::ole2

#endif
