/*
 * Undoes the escapes that can hide an address in text (quoted-printable, base64, HTML references,
 * percent-escapes in links, single-byte code pages) and recognises vCard, LDIF, flat ODF and HTML
 * by head or name. The decoders append to a Cursor's output and mark in its OffsetMap where the
 * raw bytes of an escape went, so that a raw offset can be followed into the decoded text.
 * LineFeed follows those maps to give the scanner a decoded line plus the raw addresses that
 * decoding lost. LineRuns cuts a source into runs of whole lines, as views to be used before its
 * next call. Cheap searches for what may yield an "@" tell whether a page needs decoding at all.
 */
#include "documents/EscapedText.h"

#include "base/Ascii.h"
#include "base/Windows1251.h"
#include "matcher/AddressPattern.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ravelin::documents {
namespace {

// An escape: the raw bytes [from, to) of `in` became what was just appended after `at`.
void escaped(Cursor& to, std::size_t from, std::size_t end, std::size_t at) {
    // Two marks for an escape, its start and its end; the text between escapes is copied byte for
    // byte and needs none. For "a%40b" they are (1, 1) and (4, 2): raw offset 4, the "b", is then
    // found at 2. `at` must be taken before the decoded bytes are appended, since the second mark
    // reads the output's size after them.
    to.map.mark(to.rawBase + from, at);
    to.map.mark(to.rawBase + end, to.out.size());
}

// The upper half of KOI8-R, one of the single-byte code pages that mail and address books
// of the program's users are written in (windows-1251's is base's).
constexpr std::array<char16_t, 128> kKoi8R = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C, 0x2580, 0x2584,
    0x2588, 0x258C, 0x2590, 0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248, 0x2264, 0x2265,
    0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7, 0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555,
    0x2556, 0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E, 0x255F, 0x2560, 0x2561, 0x0401,
    0x2562, 0x2563, 0x2564, 0x2565, 0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9, 0x044E,
    0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433, 0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C,
    0x043D, 0x043E, 0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432, 0x044C, 0x044B, 0x0437,
    0x0448, 0x044D, 0x0449, 0x0447, 0x044A, 0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x042F, 0x0420, 0x0421, 0x0422,
    0x0423, 0x0416, 0x0412, 0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
};
// windows-1252's 0x80-0x9F; the rest of its upper half is ISO-8859-1's.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The named references an address, a link or the text around them may be written with.
struct Named {
    // Without "&" and ";", and compared with case: "AMP" and "amp" are entries of their own.
    std::string_view name;
    char32_t c;
};
// reference() reads at most eight letters or digits of a name, so a longer name added here would
// not be matched unless that bound grows too.
constexpr Named kNamed[] = {
    {"amp", '&'},      {"apos", '\''},     {"ast", '*'},     {"bsol", '\\'},     {"colon", ':'},
    {"comma", ','},    {"commat", '@'},    {"dash", 0x2010}, {"dollar", '$'},    {"equals", '='},
    {"excl", '!'},     {"grave", '`'},     {"gt", '>'},      {"hyphen", 0x2010}, {"lcub", '{'},
    {"lowbar", '_'},   {"lpar", '('},      {"lsqb", '['},    {"lt", '<'},        {"minus", 0x2212},
    {"nbsp", 0xA0},    {"NewLine", '\n'},  {"num", '#'},     {"percnt", '%'},    {"period", '.'},
    {"plus", '+'},     {"quest", '?'},     {"quot", '"'},    {"rcub", '}'},      {"rpar", ')'},
    {"rsqb", ']'},     {"semi", ';'},      {"sol", '/'},     {"Tab", '\t'},      {"tilde", '~'},
    {"verbar", '|'},   {"Hat", '^'},       {"lbrack", '['},  {"rbrack", ']'},    {"lbrace", '{'},
    {"rbrace", '}'},   {"vert", '|'},      {"shy", 0xAD},    {"laquo", 0xAB},    {"raquo", 0xBB},
    {"mdash", 0x2014}, {"ndash", 0x2013},  {"copy", 0xA9},   {"reg", 0xAE},      {"AMP", '&'},
    {"LT", '<'},       {"GT", '>'},        {"QUOT", '"'},    {"midast", '*'},    {"ensp", 0x2002},
    {"emsp", 0x2003},  {"thinsp", 0x2009}, {"zwnj", 0x200C}, {"zwj", 0x200D},    {"hellip", 0x2026},
};

// A character reference at the start of `s` ("&" included): what it stands for, and its
// length; 0 for none.
std::size_t reference(std::string_view s, char32_t& c) {
    // The shortest reference, such as "&#1", has three characters; below that s[2] could not be
    // read.
    if (s.size() < 3)
        return 0;
    if (s[1] == '#') {
        const bool hex = s[2] == 'x' || s[2] == 'X';
        std::size_t i = hex ? 3 : 2;
        const std::size_t digits = i;
        std::uint32_t value = 0;
        for (; i < s.size(); ++i) {
            const int d = hex ? HexDigitValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
            if (d < 0)
                break;
            // Held at 0x110000, one past the last code point, at every digit: a long row of digits
            // can't wrap round to a valid character, and the product still fits 32 bits.
            value =
                std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
        }
        // "&#" or "&#x" with no digit after it is plain text.
        if (i == digits)
            return 0;
        // As browsers read them: the semicolon may be left out; what is no character
        // stands for U+FFFD.
        c = value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ? 0xFFFD : value;
        // The length takes in the semicolon if there is one: 5 for "&#64;", 4 for "&#64" before a
        // blank.
        return i < s.size() && s[i] == ';' ? i + 1 : i;
    }
    std::size_t i = 1;
    while (i < s.size() && i <= 8 && std::isalnum(static_cast<unsigned char>(s[i])))
        ++i;
    // Unlike a numeric reference, a named one counts only with its semicolon, so that the "&copy="
    // of a link's query stays as it is.
    if (i == 1 || i >= s.size() || s[i] != ';')
        return 0;
    const std::string_view name = s.substr(1, i - 1);
    for (const Named& n : kNamed)
        if (n.name == name) {
            c = n.c;
            return i + 1;
        }
    return 0;
}

// Where a run of a link that may hold percent-escapes ends: a quote, whitespace or
// markup.
bool endsLink(char c, char quote) {
    // A quoted value ends at its own quote alone, so blanks and the other kind of quote belong to
    // it; an unquoted link ends at any of the characters listed.
    return quote ? c == quote
                 : (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '<' ||
                    c == '>');
}

} // namespace

// Where the raw offset `raw` stands in the decoded text. The marks must be in rising order of raw
// offset, which the decoders give by working from left to right.
std::size_t OffsetMap::operator()(std::size_t raw) const {
    // The first mark past `raw`; the one before it governs. Of several marks at one raw offset, as
    // adjacent escapes leave, the last is taken.
    auto after = std::upper_bound(marks_.begin(), marks_.end(), raw,
                                  [](std::size_t r, const auto& m) { return r < m.first; });
    // Nothing was decoded before the first mark, so offsets there are unchanged.
    if (after == marks_.begin())
        return raw;
    const auto& m = *(after - 1);
    // Counting on from the mark is right for copied text but runs too far inside an escape, which
    // is longer than what it became; the next mark caps it. With the marks (1, 1) and (4, 2) of
    // "a%40b", raw offset 3 gives 1 + 2 = 3, cut to 2.
    const std::size_t d = m.second + (raw - m.first);
    return after == marks_.end() ? d : std::min(d, after->second);
}

// Hands over text that needs no decoding. What decoded() has gathered goes first, or the scanner
// would get the lines out of order.
void LineFeed::plain(std::string_view raw) {
    // Straight to the text: a copy costs more than a call.
    flush();
    if (!raw.empty())
        text_.feed(raw);
}

void LineFeed::flush() {
    if (!pending_.empty())
        text_.feed(pending_);
    pending_.clear();
}

// Takes one line without its line end, raw and decoded. `maps` holds one map for each decoding
// step, in the order the steps were done, as each takes offsets in the output of the one before.
void LineFeed::decoded(std::string_view raw, std::string_view text,
                       const std::vector<const OffsetMap*>& maps) {
    // Nothing was changed by decoding, so one copy of the line will do.
    if (raw == text) {
        pending_ += raw;
        pending_ += '\n';
        return;
    }
    pending_ += text;
    pending_ += '\n';
    // A raw line without an "@" holds no address that could be lost, which saves the search.
    const std::vector<AddressSpan> before =
        raw.find('@') == std::string_view::npos ? std::vector<AddressSpan>() : FindAddresses(raw);
    if (!before.empty()) {
        const std::vector<AddressSpan> after = FindAddresses(text);
        auto map = [&](std::size_t at) {
            for (const OffsetMap* m : maps)
                at = (*m)(at);
            return at;
        };
        // Both lists run left to right and the maps keep order: one pass over each.
        std::size_t j = 0;
        for (const AddressSpan& a : before) {
            const std::size_t from = map(a.pos);
            // At least one byte wide: a raw address whose bytes decoding shrank to nothing would
            // otherwise give an empty range, and the overlap test below would miss a decoded
            // address beginning right there.
            const std::size_t to = std::max(map(a.pos + a.len), from + 1);
            // Decoded addresses that end at or before this one are done with for the later ones
            // too, so `j` doesn't go back.
            while (j < after.size() && after[j].pos + after[j].len <= from)
                ++j;
            if (j < after.size() && after[j].pos < to)
                continue; // the decoded text has it, or the whole of which it is a piece
            // An address only the raw line has goes on a line of its own, so that it can't join
            // with the text around it.
            pending_ += raw.substr(a.pos, a.len);
            pending_ += '\n';
        }
    }
    // Lines are gathered to 64 KiB, so that the scanner is not called for every short one.
    if (pending_.size() >= (std::size_t{1} << 16))
        flush();
}

// `head` is kept as a view, and the first next() may return part of it: its bytes must stay in
// place until that result has been used. `rest` goes on where the head ends.
LineRuns::LineRuns(std::string_view head, ByteSource& rest) : rest_(rest), head_(head) {}

// Adds one read to the buffer; false once the source has ended. It may move the buffer, so views
// into it do not outlast the call.
bool LineRuns::fill() {
    if (end_)
        return false;
    // Small documents, the most, fit in the first buffer; larger ones are read in
    // larger steps.
    if (!data_ || capacity_ - size_ < std::min(capacity_, kStep)) {
        // At least doubling keeps the copying in proportion to what is read, however long a line
        // gets. The other bound leaves a full step of room.
        const std::size_t capacity =
            !data_ ? size_ + kFirstStep : std::max(capacity_ * 2, size_ + std::min(capacity_, kStep));
        // Left uninitialised on purpose: only the first size_ bytes are ever looked at, and
        // clearing a large buffer just to read over it would be wasted work.
        std::unique_ptr<char[]> data(new char[capacity]);
        if (size_)
            std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }
    // A read of nothing is taken for the end of the source, so there must be room left here; the
    // growth above sees to that.
    const std::size_t n = rest_.read(data_.get() + size_, capacity_ - size_);
    size_ += n;
    end_ = n == 0;
    return n > 0;
}

// The next run of text, as a view good until the next call; empty only at the end. `whole` is true
// for complete lines, a last line without a line end included, and false for a further piece of a
// line too long to hold, or the first one if more may follow.
std::string_view LineRuns::next(bool& whole) {
    // The head's whole lines where they stand (a small document is all head); what
    // follows its last line end goes on in the buffer.
    if (!head_.empty()) {
        // Emptied at once, so that the head is dealt with in the first call alone.
        const std::string_view head = std::exchange(head_, {});
        const std::size_t nl = head.rfind('\n');
        if (nl != std::string_view::npos && nl + 1 == head.size()) {
            whole = true;
            return head;
        }
        // The unfinished last line moves to the buffer, where fill() can append its remainder. For
        // the head "a\nb\nc", "a\nb\n" is returned from where it stands and "c" is kept; taken_ is
        // still 0, so the next call begins with it.
        const std::string_view rest = head.substr(nl == std::string_view::npos ? 0 : nl + 1);
        data_.reset(new char[rest.size() + kFirstStep]);
        capacity_ = rest.size() + kFirstStep;
        size_ = rest.size();
        std::memcpy(data_.get(), rest.data(), rest.size());
        if (nl != std::string_view::npos) {
            whole = true;
            return head.substr(0, nl + 1);
        }
    }
    // What the last call returned is dropped only now, as its caller was still reading it; this is
    // what ends the life of that view.
    if (taken_ > 0) {
        std::memmove(data_.get(), data_.get() + taken_, size_ - taken_);
        size_ -= taken_;
        taken_ = 0;
    }
    // Bytes already searched for the end of a long line are not searched again after a fill().
    std::size_t searched = 0;
    for (;;) {
        const std::string_view buffer = this->buffer();
        if (inLongLine_) {
            // The rest of a long line, up to its end.
            const std::size_t nl = buffer.find('\n', searched);
            // A long line goes out in pieces of about kMaxLine, so memory stays bounded. The piece
            // with the line end still has `whole` false, but clears inLongLine_, and the call
            // after it starts on a fresh line.
            if (nl != std::string_view::npos || end_ || buffer.size() >= kMaxLine) {
                taken_ = nl != std::string_view::npos ? nl + 1 : buffer.size();
                inLongLine_ = nl == std::string_view::npos && !end_;
                whole = false;
                return buffer.substr(0, taken_);
            }
        } else {
            const std::size_t nl = buffer.rfind('\n');
            // Lines are handed out once they make up half the buffer, so that the tail moved to
            // the front by the next call is the smaller part. With 100 bytes, a last line end at
            // index 49 is enough; at 20, more is read first.
            if (nl != std::string_view::npos && (nl + 1 >= buffer.size() / 2 || end_)) {
                taken_ = nl + 1;
                whole = true;
                return buffer.substr(0, taken_);
            }
            // Reading on is no longer possible or allowed: complete lines go out however few they
            // are, and without any the whole buffer does, as the start of a long line or, at the
            // end of the source, as its last line.
            if (end_ || buffer.size() >= kMaxLine) {
                if (nl != std::string_view::npos) {
                    taken_ = nl + 1;
                    whole = true;
                    return buffer.substr(0, taken_);
                }
                taken_ = buffer.size();
                inLongLine_ = !end_;
                whole = end_;
                return buffer.substr(0, taken_);
            }
        }
        searched = buffer.size();
        // The result is not needed: at the end of the source end_ is set, and the next round then
        // returns in either branch.
        fill();
    }
}

// Anything that is neither "=" with two hex digits nor a soft line break is kept as it stands, so
// malformed input loses no text.
void DecodeQuotedPrintable(std::string_view in, Cursor to) {
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t eq = in.find('=', i);
        if (eq == std::string_view::npos) {
            to.out.append(in.substr(i));
            return;
        }
        to.out.append(in.substr(i, eq - i));
        const std::size_t at = to.out.size();
        int hi = -1;
        int lo = -1;
        if (eq + 2 < in.size()) {
            hi = HexDigitValue(in[eq + 1]);
            lo = HexDigitValue(in[eq + 2]);
        }
        if (hi >= 0 && lo >= 0) {
            to.out += static_cast<char>(hi * 16 + lo);
            escaped(to, eq, eq + 3, at);
            i = eq + 3;
            continue;
        }
        // A soft line break: "=", blanks a writer may have left, then the line end.
        std::size_t end = eq + 1;
        while (end < in.size() && (in[end] == ' ' || in[end] == '\t'))
            ++end;
        if (end < in.size() && in[end] == '\r')
            ++end;
        if (end < in.size() && in[end] == '\n') {
            // The break becomes nothing, but is marked like an escape. In "foo@exam=\r\nple.org"
            // the marks are (8, 8) and (11, 8), so the "p" at raw offset 11 is found at 8, right
            // after "exam".
            escaped(to, eq, end + 1, at);
            i = end + 1;
            continue;
        }
        // Only the "=" is passed over; the blanks looked at above are read again as text. A "\r"
        // without "\n" also ends up here.
        to.out += '=';
        i = eq + 1;
    }
}

// False if `in` holds anything but base64, with the output cut back to what it was, so a caller
// can fall back on the raw text. Both the standard and the URL alphabet are taken, even mixed, and
// padding may be missing.
bool DecodeBase64(std::string_view in, Cursor to) {
    const std::size_t start = to.out.size();
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t i = 0;
    for (; i < in.size(); ++i) {
        const char c = in[i];
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+' || c == '-')
            v = 62;
        else if (c == '/' || c == '_')
            v = 63;
        else if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        else if (c == '=')
            break;
        else {
            to.out.resize(start);
            return false;
        }
        // Four characters of six bits make three bytes: "YUBi" is 24, 20, 1, 34, which gives
        // "a@b".
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            to.out += static_cast<char>(bits >> 16);
            to.out += static_cast<char>(bits >> 8);
            to.out += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // After the first "=" only padding and blanks may follow; more data makes the whole value
    // invalid.
    for (; i < in.size(); ++i)
        if (in[i] != '=' && in[i] != ' ' && in[i] != '\t' && in[i] != '\r' && in[i] != '\n') {
            to.out.resize(start);
            return false;
        }
    // Two characters left over hold 12 bits, one byte and four spare bits; three hold 18, two
    // bytes and two spare: "YUA=" gives "a@". A single one has too few bits for a byte and adds
    // nothing.
    if (count == 2) {
        to.out += static_cast<char>(bits >> 4);
    } else if (count == 3) {
        to.out += static_cast<char>(bits >> 10);
        to.out += static_cast<char>(bits >> 2);
    }
    // The whole value is one escape: no byte of it is where it stood.
    escaped(to, 0, in.size(), start);
    return true;
}

// False for a charset not known here, before anything is appended. Charset names are compared
// without case, and an empty one counts as UTF-8.
bool ToUtf8(std::string_view in, std::string_view charset, Cursor to) {
    const std::array<char16_t, 128>* table = nullptr;
    bool windows1252 = false;
    if (charset.empty() || EqualNoCase(charset, "utf-8") || EqualNoCase(charset, "utf8") ||
        EqualNoCase(charset, "us-ascii") || EqualNoCase(charset, "ascii")) {
        // Copied unchecked and without marks, since every offset stays the same.
        to.out.append(in);
        return true;
    }
    if (EqualNoCase(charset, "windows-1251") || EqualNoCase(charset, "cp1251"))
        table = &Windows1251UpperHalf();
    else if (EqualNoCase(charset, "koi8-r"))
        table = &kKoi8R;
    else if (EqualNoCase(charset, "iso-8859-1") || EqualNoCase(charset, "latin1") ||
             EqualNoCase(charset, "iso8859-1"))
        table = nullptr; // its upper half is the first 256 code points
    else if (EqualNoCase(charset, "windows-1252") || EqualNoCase(charset, "cp1252"))
        windows1252 = true;
    else
        return false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            to.out += static_cast<char>(b);
            continue;
        }
        const std::size_t at = to.out.size();
        char32_t c = b;
        if (table)
            c = (*table)[b - 0x80];
        else if (windows1252 && b < 0xA0)
            c = kWindows1252[b - 0x80];
        // A zero in a table stands for a byte with no character, such as 0x81 in windows-1252, and
        // becomes U+FFFD.
        AppendUtf8(c ? c : 0xFFFD, to.out);
        // Marked byte by byte, because one raw byte becomes two or more: 0xC1 in KOI8-R is entry
        // 65, U+0430, two bytes in UTF-8.
        escaped(to, i, i + 1, at);
    }
    return true;
}

// One pass, whose output is not read again: "&amp;#64;" becomes "&#64;", as in a browser, and not
// "@".
void DecodeHtmlReferences(std::string_view in, Cursor to) {
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t amp = in.find('&', i);
        if (amp == std::string_view::npos) {
            to.out.append(in.substr(i));
            return;
        }
        to.out.append(in.substr(i, amp - i));
        char32_t c = 0;
        // The bound of 40 bytes keeps the cost of a "&" small even before a very long row of
        // digits.
        const std::size_t n = reference(in.substr(amp, 40), c);
        if (n == 0) {
            to.out += '&';
            i = amp + 1;
            continue;
        }
        const std::size_t at = to.out.size();
        AppendUtf8(c, to.out);
        escaped(to, amp, amp + n, at);
        i = amp + n;
    }
}

// Percent-escapes are decoded inside links only; elsewhere in a page "%40" is text and is kept.
void DecodeUrlEscapes(std::string_view in, Cursor to) {
    std::size_t i = 0;
    while (i < in.size()) {
        // The next link: "mailto:" anywhere, or the value of an href attribute.
        std::size_t start = std::string_view::npos;
        char quote = 0;
        for (std::size_t k = i; k < in.size(); ++k) {
            const char c = AsciiLower(in[k]);
            if (c == 'm' && StartsWithNoCase(in.substr(k), "mailto:")) {
                start = k + 7;
                break;
            }
            // "href" without a "=" after it is just a word, and the search goes on behind it.
            if (c == 'h' && StartsWithNoCase(in.substr(k), "href")) {
                std::size_t v = k + 4;
                while (v < in.size() && (in[v] == ' ' || in[v] == '\t'))
                    ++v;
                if (v < in.size() && in[v] == '=') {
                    ++v;
                    while (v < in.size() && (in[v] == ' ' || in[v] == '\t'))
                        ++v;
                    if (v < in.size() && (in[v] == '"' || in[v] == '\''))
                        quote = in[v++];
                    start = v;
                    break;
                }
            }
        }
        if (start == std::string_view::npos) {
            to.out.append(in.substr(i));
            return;
        }
        // The markup up to and including "mailto:" or the opening quote is copied as it is, and
        // needs no marks.
        to.out.append(in.substr(i, start - i));
        std::size_t k = start;
        for (; k < in.size() && !endsLink(in[k], quote); ++k) {
            const int hi = in[k] == '%' && k + 2 < in.size() ? HexDigitValue(in[k + 1]) : -1;
            const int lo = hi >= 0 ? HexDigitValue(in[k + 2]) : -1;
            // A "%" without two hex digits after it stays, and the bytes after it are looked at in
            // their turn.
            if (lo < 0) {
                to.out += in[k];
                continue;
            }
            const std::size_t at = to.out.size();
            to.out += static_cast<char>(hi * 16 + lo);
            escaped(to, k, k + 3, at);
            // Two more, as the loop's own step passes the third byte of the escape.
            k += 2;
        }
        // On the character that ended the link, which the next round copies. Even an empty link
        // moves `i` on, since `start` lies past the "mailto:" or "href=" just found.
        i = k;
    }
}

// Where decoding the references and escapes of a page may give an "@", the only text
// whose addresses decoding can change: an "@" as it stands, a numeric reference, the
// named one, or an escaped one in a link. Most of a page has none, and is read as it
// stands; "&" is common in a page, so the bytes are looked at sixteen at a time.
std::size_t NextAtSource(std::string_view text, std::size_t from) {
    for (;;) {
#ifdef __SSE2__
        // "@", or "&" before "#" or "c", or "%" before "4": the next byte is looked at
        // too, so that the many "&lt;" and "&amp;" of a page do not stop the search.
        const __m128i at = _mm_set1_epi8('@');
        const __m128i amp = _mm_set1_epi8('&');
        const __m128i percent = _mm_set1_epi8('%');
        const __m128i hash = _mm_set1_epi8('#');
        const __m128i c = _mm_set1_epi8('c');
        const __m128i four = _mm_set1_epi8('4');
        // Seventeen bytes, because the second load begins one byte later and reads up to from +
        // 16. The shorter tail is left to the loop below.
        while (from + 17 <= text.size()) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from + 1));
            const __m128i hits = _mm_or_si128(
                _mm_cmpeq_epi8(v, at),
                _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, amp),
                                           _mm_or_si128(_mm_cmpeq_epi8(w, hash), _mm_cmpeq_epi8(w, c))),
                             _mm_and_si128(_mm_cmpeq_epi8(v, percent), _mm_cmpeq_epi8(w, four))));
            if (const int mask = _mm_movemask_epi8(hits)) {
                // The lowest bit set is the first candidate. It is only a candidate: "&copy;"
                // stops here as well as "&commat;", and the full comparison below decides.
                from += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
                break;
            }
            from += 16;
        }
#endif
        while (from < text.size() && text[from] != '@' && text[from] != '&' && text[from] != '%')
            ++from;
        if (from >= text.size())
            return std::string_view::npos;
        const std::string_view rest = text.substr(from);
        // Any numeric reference is let through undecoded, since "@" has many spellings: "&#64;",
        // "&#064;", "&#x40;".
        if (rest[0] == '@' || rest.starts_with("&#") || rest.starts_with("&commat;") ||
            rest.starts_with("%40"))
            return from;
        ++from;
    }
}

// Whether decoding `line` could change an address in it; escapes for blanks, quotes and markup,
// such as "&nbsp;" or "&#32;", don't count.
bool HasTellingEscape(std::string_view line) {
    for (std::size_t i = line.find('%'); i != std::string_view::npos; i = line.find('%', i + 1))
        if (i + 2 < line.size() && HexDigitValue(line[i + 1]) >= 0 && HexDigitValue(line[i + 2]) >= 0)
            return true;
    for (std::size_t i = line.find('&'); i != std::string_view::npos; i = line.find('&', i + 1)) {
        const std::string_view at = line.substr(i, 40);
        // Of the named ones only these stand for what an address may hold.
        if (i + 1 < line.size() && line[i + 1] != '#') {
            if (at.starts_with("&commat;") || at.starts_with("&period;") || at.starts_with("&lowbar;") ||
                at.starts_with("&percnt;"))
                return true;
            continue;
        }
        char32_t c = 0;
        const std::size_t n = reference(at, c);
        if (n == 0)
            continue;
        const bool addressChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                 c == '_' || c == '-' || c == '.' || c == '@' || c == '%';
        if (addressChar || line[i + n - 1] != ';')
            return true;
    }
    return false;
}

// True if some line has both a possible "@" and an escape that may alter an address; an escape on
// another line than the "@" doesn't count.
bool HtmlNeedsDecoding(std::string_view html) {
    for (std::size_t at = NextAtSource(html, 0); at != std::string_view::npos;) {
        const std::size_t before = html.rfind('\n', at);
        const std::size_t begin = before == std::string_view::npos ? 0 : before + 1;
        const std::size_t nl = html.find('\n', at);
        const std::string_view line =
            html.substr(begin, nl == std::string_view::npos ? std::string_view::npos : nl - begin);
        if (HasTellingEscape(line))
            return true;
        if (nl == std::string_view::npos)
            return false;
        // Goes on behind the line just tested, so a line with many "@" is tested once.
        at = NextAtSource(html, nl + 1);
    }
    return false;
}

namespace {

// The head after a byte-order mark and blank lines.
std::string_view textStart(std::string_view head) {
    using std::string_view_literals::operator""sv;
    if (head.starts_with("\xef\xbb\xbf"sv))
        head.remove_prefix(3);
    // A head of nothing but blanks gives an empty view, which none of the tests on the head's text
    // accept.
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    return head.substr(first == std::string_view::npos ? head.size() : first);
}

bool namedLike(std::string_view name, std::initializer_list<std::string_view> extensions) {
    for (std::string_view e : extensions)
        if (EndsWithNoCase(name, e))
            return true;
    return false;
}

} // namespace

bool IsVcard(std::string_view, std::string_view head) {
    return StartsWithNoCase(textStart(head), "begin:vcard");
}

bool IsLdif(std::string_view, std::string_view head) {
    // Comments, then "version: 1" or the first entry's "dn:".
    std::string_view t = textStart(head);
    // textStart() also skips blank lines between comments. If the head ends within a comment,
    // nothing is left and the answer is no.
    while (t.starts_with('#')) {
        const std::size_t nl = t.find('\n');
        t = textStart(nl == std::string_view::npos ? std::string_view() : t.substr(nl + 1));
    }
    return StartsWithNoCase(t, "version: 1") || StartsWithNoCase(t, "version:1") ||
           StartsWithNoCase(t, "dn:");
}

bool IsFlatOdf(std::string_view name, std::string_view head) {
    // The office namespace's document element, or the name.
    const std::string_view t = textStart(head);
    // Either the head or the name is enough. In the head both the element and the namespace must
    // show, as a "<" alone begins any XML.
    return (t.starts_with('<') && t.find("<office:document") != std::string_view::npos &&
            t.find("urn:oasis:names:tc:opendocument:xmlns:office:1.0") != std::string_view::npos) ||
           namedLike(name, {".fodt", ".fods", ".fodp", ".fodg"});
}

// XHTML that opens with an XML declaration is known by its namespace, which has to stand within
// the head; otherwise the name decides.
bool IsHtml(std::string_view name, std::string_view head) {
    const std::string_view t = textStart(head);
    return StartsWithNoCase(t, "<!doctype html") || StartsWithNoCase(t, "<html") ||
           (t.starts_with("<?xml") && t.find("http://www.w3.org/1999/xhtml") != std::string_view::npos) ||
           namedLike(name, {".htm", ".html", ".xhtml"});
}

} // namespace ravelin::documents
