#include "documents/OfficeXml.h"

#include "base/Ascii.h"
#include "documents/DocumentReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

// A tokenizer of its own over the bytes as they inflate, rather than a general XML
// parser: the text of a part is a few percent of its XML, and a parser that builds
// strings for every name and attribute spends most of its time on what is thrown away.
// This one looks at the bytes of the markup once to find where it ends, and only at the
// names and attributes that change the text. It checks what a damaged part shows (tags
// that do not match, a part cut short, undeclared prefixes and entities, bytes that are
// not UTF-8 in the text), reports the first such fault in the words a strict parser would
// use, and goes on reading the text after it: what follows a fault is still text.

namespace ravelin::documents {
namespace {

constexpr std::string_view kOdfText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
// An entity reference longer than this is none; it is text with a fault.
constexpr std::size_t kMaxReference = 64;

// What a byte is to the markup, looked up once per byte: the tag loops run over every
// byte of the markup, which is most of a part.
enum : std::uint8_t {
    kSpace = 1,      // white space between names and attributes
    kEndsName = 2,   // where a name ends inside a tag
    kStartsName = 4, // a name may begin with it (any byte of a multi-byte character may)
    kEndsTag = 8,    // '>' and the quotes that may hide one, for finding a tag's end
};
constexpr std::array<std::uint8_t, 256> kMarkupBytes = [] {
    std::array<std::uint8_t, 256> t{};
    for (const unsigned char c : {' ', '\t', '\n', '\r'})
        t[c] |= kSpace | kEndsName;
    for (const unsigned char c : {'/', '>', '='})
        t[c] |= kEndsName;
    for (int c = 'a'; c <= 'z'; ++c)
        t[static_cast<std::size_t>(c)] |= kStartsName;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[static_cast<std::size_t>(c)] |= kStartsName;
    t['_'] |= kStartsName;
    t[':'] |= kStartsName;
    for (int c = 0x80; c < 0x100; ++c)
        t[static_cast<std::size_t>(c)] |= kStartsName;
    for (const unsigned char c : {'>', '"', '\''})
        t[c] |= kEndsTag;
    return t;
}();

bool is(char c, std::uint8_t what) {
    return kMarkupBytes[static_cast<unsigned char>(c)] & what;
}
bool isSpace(char c) {
    return is(c, kSpace);
}
bool endsName(char c) {
    return is(c, kEndsName);
}
bool startsName(char c) {
    return is(c, kStartsName);
}

// The bytes of text that need more than copying: markup, references, what may be the
// end of a CDATA section, control characters, a carriage return (line ends are read as
// one line feed, as XML has them) and the start of a multi-byte character.
struct TextBytes {
    bool special[256] = {};
    constexpr TextBytes() {
        for (int c = 0; c < 0x20; ++c)
            special[c] = c != '\t' && c != '\n';
        for (int c = 0x80; c < 0x100; ++c)
            special[c] = true;
        special[static_cast<unsigned char>('<')] = true;
        special[static_cast<unsigned char>('&')] = true;
        special[static_cast<unsigned char>(']')] = true;
    }
};
constexpr TextBytes kTextBytes;

// Whether a name is the one given; compared inline, since it is done for every tag.
template <std::size_t N> bool named(std::string_view s, const char (&literal)[N]) {
    return s.size() == N - 1 && std::memcmp(s.data(), literal, N - 1) == 0;
}

// Where a name's prefix ends. Names are short: a loop, not a call.
std::size_t colonIn(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] == ':')
            return i;
    return std::string_view::npos;
}

// What an element does to the text, by its local name.
enum Role : std::uint8_t {
    kHoldsText = 1,    // whitespace inside it is the document's
    kOdfHoldsText = 2, // so, in the OpenDocument text namespace
    kTab = 4,
    kBreak = 8,
    kOdfSpace = 16,
    kEndsLine = 32, // paragraphs, shared strings, cells, table cells and rows
};

std::uint8_t roleOf(std::string_view local) {
    switch (local.size()) {
    case 1:
        switch (local[0]) {
        case 't':
            return kHoldsText;
        case 'p':
        case 'h':
            return kOdfHoldsText | kEndsLine;
        case 'a':
            return kOdfHoldsText;
        case 's':
            return kOdfSpace;
        case 'c':
            return kEndsLine;
        }
        return 0;
    case 2:
        if (named(local, "br") || named(local, "cr"))
            return kBreak;
        if (named(local, "si") || named(local, "tc") || named(local, "tr"))
            return kEndsLine;
        return 0;
    case 3:
        if (named(local, "tab"))
            return kTab;
        if (named(local, "row"))
            return kEndsLine;
        return 0;
    case 4:
        return named(local, "span") ? kOdfHoldsText : 0;
    case 9:
        return named(local, "list-item") ? kEndsLine : 0;
    case 10:
        if (named(local, "line-break"))
            return kBreak;
        return named(local, "table-cell") ? kEndsLine : 0;
    }
    return 0;
}

// How far the scan for the end of a construct has come, so that a construct cut by the
// end of a piece is not scanned again from its start when the next piece comes.
struct Scan {
    enum Kind : std::uint8_t {
        Unknown,
        Tag,
        Comment,
        Cdata,
        Pi,
        Doctype,
        Reference,
        Utf8,
        Brackets
    } kind = Unknown;
    std::size_t pos = 0; // bytes from the construct's start already looked at
    char quote = 0;
    int brackets = 0;
};

// Line feeds between two points. Parts are mostly one long line, or a few: memchr passes
// over the stretches between them faster than a byte-by-byte count.
std::uint64_t countLines(const char* p, const char* end) {
    std::uint64_t n = 0;
    while (p < end) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!nl)
            break;
        ++n;
        p = static_cast<const char*>(nl) + 1;
    }
    return n;
}

// The length of the UTF-8 sequence a byte starts (0: none may start with it).
int sequenceLength(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

// Whether a whole sequence (of sequenceLength bytes) is a character.
bool validSequence(const unsigned char* s, int n) {
    for (int i = 1; i < n; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return false;
    if (n == 3 && ((s[0] == 0xE0 && s[1] < 0xA0) || (s[0] == 0xED && s[1] >= 0xA0)))
        return false; // overlong, or a surrogate
    if (n == 4 && ((s[0] == 0xF0 && s[1] < 0x90) || (s[0] == 0xF4 && s[1] >= 0x90)))
        return false;
    return true;
}

} // namespace

struct OfficeXmlText::State {
    std::function<void(std::string_view)> sink;
    std::string text; // what the XML read so far gave and the sink has not had
    bool fed = false;
    std::string fault;

    // A construct (tag, comment, reference, character...) that the end of a piece cut:
    // its bytes so far, and how far its end was looked for.
    std::string held;
    Scan scan;
    char lookahead = 0;          // the byte after a held reference that ended without its semicolon
    std::uint64_t heldLines = 0; // lines before it

    // Lines before the piece being read, for the fault's line, and that piece.
    std::uint64_t lines = 0;
    const char* pieceStart = nullptr;
    const char* pieceEnd = nullptr;

    // The open elements: their names one after another, and each one's frame.
    struct Frame {
        std::uint32_t nameStart;
        std::uint32_t nameSize;
        std::uint8_t role;
    };
    std::string names;
    std::vector<Frame> frames;
    bool rootSeen = false;
    bool rootClosed = false;
    // Whitespace between elements is layout of the XML file, except inside the
    // elements that hold text.
    int inText = 0;

    // Namespace declarations in scope: whether each names the OpenDocument text
    // namespace, and the depth that declared it. Parts declare a few dozen on their
    // root; the last two prefixes looked up are kept (an element's and its attributes',
    // w: and r:, say), since runs of one or two prefixes are the rule.
    struct Namespace {
        std::string prefix;
        bool odfText;
        std::size_t depth;
    };
    std::vector<Namespace> namespaces;
    struct Looked {
        std::string prefix;
        int found = -1; // -1: not looked up; 0: undeclared; 1: other; 2: OpenDocument text
    };
    Looked looked[2];
    int unprefixed = -1; // as `found`, for names without a prefix
    void forgetPrefixes() { looked[0].found = looked[1].found = unprefixed = -1; }

    // The text node being read: whether it is whitespace so far, and that whitespace.
    bool nodeOpen = false;
    bool nodeBlank = true;
    std::string blank;
    bool afterCr = false; // a carriage return ended the last piece: a line feed after it is the same line end

    bool hasDoctype = false;
    bool started = false;  // past the byte-order mark and the choice of encoding
    bool eightBit = false; // an 8-bit encoding other than UTF-8 declared: bytes taken as they are
    bool latin1 = false;   // ...unless it is ISO 8859-1, whose characters are their bytes
    bool utf16 = false;
    bool bigEndian = false;
    std::string utf16Odd; // the first byte of a unit the piece cut
    Utf16ToUtf8 utf16Decoder;
    std::string transcoded;

    struct Attribute {
        std::string_view name;
        std::string_view value;
    };
    std::vector<Attribute> attributes;
    std::vector<std::string_view> sortedNames; // of many attributes, to find one named twice

    // An attribute named twice, or null. Attributes declaring namespaces are not in
    // `attributes` (a namespace declared twice is no fault). A tag may have any number
    // of attributes: beyond a few, their names are sorted rather than compared in pairs.
    const std::string_view* repeated() {
        const std::size_t count = attributes.size();
        if (count <= 8) {
            for (std::size_t i = 0; i < count; ++i)
                for (std::size_t j = i + 1; j < count; ++j) {
                    const std::string_view a = attributes[i].name, b = attributes[j].name;
                    if (a.size() == b.size() && a[0] == b[0] && a == b)
                        return &attributes[j].name;
                }
            return nullptr;
        }
        sortedNames.clear();
        for (const Attribute& a : attributes)
            sortedNames.push_back(a.name);
        std::sort(sortedNames.begin(), sortedNames.end());
        const auto twice = std::adjacent_find(sortedNames.begin(), sortedNames.end());
        return twice == sortedNames.end() ? nullptr : &*twice;
    }
    std::string value; // a decoded attribute value

    // The first fault is reported; the text goes on after it on a line of its own, so
    // that what was read before the fault ends there, as a strict parser leaves it.
    void fail(const char* at, std::string why) {
        if (!fault.empty())
            return;
        text += '\n';
        std::uint64_t line = lines + 1;
        if (at && at >= pieceStart && at <= pieceEnd)
            line += countLines(pieceStart, at);
        fault = std::move(why) + " (line " + std::to_string(line) + ")";
    }

    // ---- text ----

    void emit(const char* from, const char* to) {
        if (from == to)
            return;
        openNode();
        if (nodeBlank) {
            nodeBlank = false;
            text += blank;
            blank.clear();
        }
        text.append(from, static_cast<std::size_t>(to - from));
    }

    void openNode() {
        if (!nodeOpen) {
            nodeOpen = true;
            nodeBlank = true;
        }
    }

    // Markup ends the text node: whitespace alone is the document's only where text is.
    void closeNode(const char* at) {
        if (nodeOpen)
            closeOpenNode(at);
    }
    void closeOpenNode(const char* at) {
        nodeOpen = false;
        if (nodeBlank) {
            if (inText > 0)
                text += blank;
            blank.clear();
        } else if (frames.empty()) {
            fail(at, rootClosed ? "Extra content at end of document." : "Start tag expected.");
        }
    }

    // Text up to the next markup, or as far as the bytes go; returns where it stopped.
    // A reference or character cut by the end is held, unless this is the last of it.
    const char* readText(const char* p, const char* end, bool last) {
        if (afterCr && p < end && *p == '\n')
            ++p;
        afterCr = false;
        while (p < end) {
            openNode();
            if (nodeBlank) {
                for (; p < end && isSpace(*p); ++p) {
                    if (*p == '\r') {
                        blank += '\n';
                        if (p + 1 == end)
                            afterCr = true;
                        else if (p[1] == '\n')
                            ++p;
                    } else {
                        blank += *p;
                    }
                }
                if (p == end || *p == '<')
                    return p;
            }
            const char* q = p;
            while (q < end && !kTextBytes.special[static_cast<unsigned char>(*q)])
                ++q;
            emit(p, q);
            p = q;
            if (p == end)
                break;
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '<')
                return p;
            if (c == '&') {
                const char* after = reference(p, end, last);
                if (!after) {
                    hold(p, end, Scan::Reference);
                    return end;
                }
                p = after;
            } else if (c == ']') {
                if (end - p < 3 && !last &&
                    std::string_view("]]>").starts_with(
                        std::string_view(p, static_cast<std::size_t>(end - p)))) {
                    hold(p, end, Scan::Brackets);
                    return end;
                }
                if (end - p >= 3 && p[1] == ']' && p[2] == '>')
                    fail(p, "Sequence ']]>' not allowed in content.");
                emit(p, p + 1);
                ++p;
            } else if (c == '\r') {
                const char nl = '\n';
                emit(&nl, &nl + 1);
                if (p + 1 == end)
                    afterCr = true;
                else if (p[1] == '\n')
                    ++p;
                ++p;
            } else if (c < 0x80) {
                fail(p, "Invalid XML character.");
                emit(p, p + 1);
                ++p;
            } else if (latin1) {
                std::string c8;
                AppendUtf8(c, c8);
                emit(c8.data(), c8.data() + c8.size());
                ++p;
            } else if (eightBit) {
                emit(p, p + 1);
                ++p;
            } else {
                const int n = sequenceLength(c);
                if (n > 0 && end - p < n && !last) {
                    // The piece cut a character: held unless what there is of it is wrong already.
                    bool sofar = true;
                    for (const char* s = p + 1; s < end; ++s)
                        sofar = sofar && (static_cast<unsigned char>(*s) & 0xC0) == 0x80;
                    if (sofar) {
                        hold(p, end, Scan::Utf8);
                        return end;
                    }
                }
                if (n == 0 || end - p < n || !validSequence(reinterpret_cast<const unsigned char*>(p), n)) {
                    fail(p, "Encountered incorrectly encoded content.");
                    emit(p, p + 1);
                    ++p;
                } else {
                    emit(p, p + n);
                    p += n;
                }
            }
        }
        return p;
    }

    // A reference at `p` ('&') decoded into `out`; returns what follows it, or null when
    // the bytes end inside it and more may come.
    const char* decodeReference(const char* p, const char* end, bool last, std::string& out) {
        const char* q = p + 1;
        while (q < end && *q != ';' && q - p <= static_cast<std::ptrdiff_t>(kMaxReference) &&
               (std::isalnum(static_cast<unsigned char>(*q)) || *q == '#' || *q == '_' || *q == '-' ||
                *q == '.' || *q == ':' || static_cast<unsigned char>(*q) >= 0x80))
            ++q;
        if (q == end && !last)
            return nullptr;
        if (q == end || *q != ';') {
            // No reference: the ampersand is a fault, and the bytes after it are text.
            const char next = q < end ? *q : lookahead;
            fail(p, next ? "Unexpected '" + std::string(1, next) + "'." : "Premature end of document.");
            out += '&';
            return p + 1;
        }
        const std::string_view name(p + 1, static_cast<std::size_t>(q - p - 1));
        if (!name.empty() && name[0] == '#') {
            char32_t c = 0;
            bool ok = name.size() > 1;
            const bool hex = ok && (name[1] == 'x');
            for (std::size_t i = hex ? 2 : 1; ok && i < name.size(); ++i) {
                const char d = name[i];
                int v;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f')
                    v = (d | 0x20) - 'a' + 10;
                else
                    ok = false, v = 0;
                c = c * (hex ? 16 : 10) + static_cast<char32_t>(v);
                ok = ok && c <= 0x10FFFF;
            }
            ok = ok && name.size() > (hex ? 2u : 1u);
            ok = ok && (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                        (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000);
            if (ok)
                AppendUtf8(c, out);
            else
                fail(p, "Invalid character reference.");
        } else if (name == "amp") {
            out += '&';
        } else if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (!hasDoctype) {
            fail(p, "Entity '" + std::string(name) + "' not declared.");
        } else {
            // A part with a document type may name its entities in a definition outside
            // it, which is not read: such a reference is left out, and parts the text
            // around it as markup does, as a strict parser that does not read it does.
            closeNode(p);
        }
        return q + 1;
    }

    const char* reference(const char* p, const char* end, bool last) {
        std::string decoded;
        const char* after = decodeReference(p, end, last, decoded);
        if (after && !decoded.empty()) {
            emit(decoded.data(), decoded.data() + decoded.size());
        }
        return after;
    }

    // ---- markup ----

    // Where the tag starting at `p` ends (past its '>'), or null when it is another
    // construct or the bytes end first.
    static const char* wholeTagEnd(const char* p, const char* end) {
        if (end - p < 2 || p[1] == '!' || p[1] == '?')
            return nullptr;
        const char* q = p + 1;
        for (;;) {
            while (q < end && !is(*q, kEndsTag))
                ++q;
            if (q == end)
                return nullptr;
            if (*q == '>')
                return q + 1;
            const void* close = std::memchr(q + 1, *q, static_cast<std::size_t>(end - q - 1));
            if (!close)
                return nullptr;
            q = static_cast<const char*>(close) + 1;
        }
    }

    // Where the construct starting at `p` ends (past its last byte), or null when the
    // bytes end first; `s` keeps how far it looked, for the next call with more bytes.
    static const char* constructEnd(const char* p, const char* end, Scan& s) {
        const std::size_t size = static_cast<std::size_t>(end - p);
        if (s.kind == Scan::Unknown) {
            if (*p == '&') {
                s.kind = Scan::Reference;
            } else if (static_cast<unsigned char>(*p) >= 0x80) {
                s.kind = Scan::Utf8;
            } else if (size < 2) {
                return nullptr;
            } else if (p[1] == '?') {
                s.kind = Scan::Pi;
                s.pos = 2;
            } else if (p[1] != '!') {
                s.kind = Scan::Tag;
                s.pos = 1;
            } else {
                const std::string_view have(p, std::min<std::size_t>(size, 9));
                if (std::string_view("<!--").starts_with(have.substr(0, 4)) && have.size() < 4)
                    return nullptr;
                if (have.starts_with("<!--")) {
                    s.kind = Scan::Comment;
                    s.pos = 4;
                } else if (std::string_view("<![CDATA[").starts_with(have)) {
                    if (have.size() < 9)
                        return nullptr;
                    s.kind = Scan::Cdata;
                    s.pos = 9;
                } else {
                    s.kind = Scan::Doctype;
                    s.pos = 2;
                }
            }
        }
        const char* q = p + s.pos;
        switch (s.kind) {
        case Scan::Tag:
            while (q < end) {
                if (s.quote) {
                    const void* close = std::memchr(q, s.quote, static_cast<std::size_t>(end - q));
                    if (!close) {
                        q = end;
                        break;
                    }
                    q = static_cast<const char*>(close) + 1;
                    s.quote = 0;
                    continue;
                }
                while (q < end && !is(*q, kEndsTag))
                    ++q;
                if (q == end)
                    break;
                const char c = *q++;
                if (c == '>')
                    return q;
                s.quote = c;
            }
            break;
        case Scan::Doctype:
            while (q < end) {
                const char c = *q++;
                if (s.quote) {
                    if (c == s.quote)
                        s.quote = 0;
                } else if (c == '"' || c == '\'') {
                    s.quote = c;
                } else if (c == '[') {
                    ++s.brackets;
                } else if (c == ']') {
                    --s.brackets;
                } else if (c == '>' && s.brackets <= 0) {
                    return q;
                }
            }
            break;
        case Scan::Comment:
        case Scan::Cdata:
        case Scan::Pi: {
            const std::string_view close = s.kind == Scan::Comment ? "-->"
                                           : s.kind == Scan::Cdata ? "]]>"
                                                                   : "?>";
            const std::string_view rest(q, static_cast<std::size_t>(end - q));
            const std::size_t at = rest.find(close);
            if (at != std::string_view::npos)
                return q + at + close.size();
            // The close may begin in the bytes already seen.
            s.pos = std::max(s.pos, size >= close.size() - 1 ? size - (close.size() - 1) : s.pos);
            return nullptr;
        }
        case Scan::Reference:
            while (q < end && *q != ';' && *q != '<' && *q != '&' && !isSpace(*q) &&
                   static_cast<std::size_t>(q - p) <= kMaxReference)
                ++q;
            if (q < end)
                return *q == ';' ? q + 1 : q;
            break;
        case Scan::Brackets:
            // The whole run of brackets, and the ">" after it: "]]>" may end any run of two
            // or more ("]]" then "]>" is one). The bytes after are read again as they come.
            while (q < end && *q == ']')
                ++q;
            if (q < end)
                return *q == '>' && q - p >= 2 ? q + 1 : q;
            break;
        case Scan::Utf8: {
            const int n = std::max(sequenceLength(static_cast<unsigned char>(*p)), 1);
            while (q < end && q - p < n && (static_cast<unsigned char>(*q) & 0xC0) == 0x80)
                ++q;
            if (q - p >= n || q < end)
                return q;
            break;
        }
        case Scan::Unknown:
            break;
        }
        s.pos = static_cast<std::size_t>(end - p);
        return nullptr;
    }

    void hold(const char* p, const char* end, Scan::Kind kind) {
        heldLines = lines + countLines(pieceStart, p);
        held.assign(p, end);
        scan = Scan{};
        scan.kind = kind;
        scan.pos = kind == Scan::Reference || kind == Scan::Utf8 || kind == Scan::Brackets ? 1 : 0;
        if (kind == Scan::Unknown)
            constructEnd(held.data(), held.data() + held.size(), scan);
    }

    // Most tags are plain: a start tag whose attributes are names with quoted values and
    // declare no namespace, or the end tag of the element open. These are read here in
    // one pass over their bytes. Any other tag, or one the bytes end inside, returns null
    // and is read by markup(), which reads a plain one the same way.
    const char* plainStartTag(const char* p, const char* end) {
        constexpr std::uint8_t kStops = kEndsName | kEndsTag;
        const char* n = p + 1;
        while (n < end && !is(*n, kStops))
            ++n;
        const std::string_view name(p + 1, static_cast<std::size_t>(n - p - 1));
        attributes.clear();
        for (;;) {
            while (n < end && isSpace(*n))
                ++n;
            if (n == end)
                return nullptr;
            if (*n == '>' || *n == '/')
                break;
            const char* a = n;
            while (n < end && !is(*n, kStops))
                ++n;
            if (n == a || n == end || !startsName(*a))
                return nullptr;
            const std::string_view attribute(a, static_cast<std::size_t>(n - a));
            if (attribute.starts_with("xmlns") && (attribute.size() == 5 || attribute[5] == ':'))
                return nullptr;
            while (n < end && isSpace(*n))
                ++n;
            if (n == end || *n != '=')
                return nullptr;
            ++n;
            while (n < end && isSpace(*n))
                ++n;
            if (n == end || (*n != '"' && *n != '\''))
                return nullptr;
            const char quote = *n;
            const char* v = ++n;
            while (n < end && *n != quote)
                ++n;
            if (n == end)
                return nullptr;
            attributes.push_back({attribute, std::string_view(v, static_cast<std::size_t>(n - v))});
            ++n;
        }
        const bool empty = *n == '/';
        if (empty && (end - n < 2 || n[1] != '>'))
            return nullptr;
        afterCr = false;
        closeNode(p);
        if (rootClosed && frames.empty())
            fail(p, "Extra content at end of document.");
        openElement(p, name, empty);
        return n + (empty ? 2 : 1);
    }

    const char* plainEndTag(const char* p, const char* end) {
        if (frames.empty())
            return nullptr;
        const Frame& f = frames.back();
        if (static_cast<std::size_t>(end - p) < f.nameSize + 3 || p[2 + f.nameSize] != '>')
            return nullptr;
        // (A name with a quote in it is read by markup(), where the quote may hide the '>'.)
        const char* open = names.data() + f.nameStart;
        for (std::size_t i = 0; i < f.nameSize; ++i)
            if (p[2 + i] != open[i] || is(open[i], kEndsTag))
                return nullptr;
        afterCr = false;
        closeNode(p);
        pop();
        return p + 3 + f.nameSize;
    }

    // Reads the bytes as far as they go; a construct they cut is held for the next
    // piece, unless this is the last of the part.
    void run(const char* p, const char* end, bool last) {
        while (p < end) {
            if (*p != '<') {
                p = readText(p, end, last);
                continue;
            }
            if (end - p > 2) {
                const char* q = p[1] == '/'        ? plainEndTag(p, end)
                                : startsName(p[1]) ? plainStartTag(p, end)
                                                   : nullptr;
                if (q) {
                    p = q;
                    continue;
                }
            }
            // Most other constructs are whole tags: their end found here, without the
            // scan that can stop at a piece's end and resume.
            if (const char* q = wholeTagEnd(p, end)) {
                markup(p, q);
                p = q;
                continue;
            }
            Scan s;
            const char* q = constructEnd(p, end, s);
            if (!q) {
                if (last) {
                    closeNode(p);
                    fail(p, "Premature end of document.");
                    return;
                }
                heldLines = lines + countLines(pieceStart, p);
                held.assign(p, end);
                scan = s;
                return;
            }
            markup(p, q);
            p = q;
        }
    }

    void markup(const char* p, const char* q) {
        afterCr = false;
        if (p[1] == '!' && q - p >= 12 && std::string_view(p, 9) == "<![CDATA[") {
            // A CDATA section is a text node of its own, its bytes as they are.
            closeNode(p);
            openNode();
            std::string_view section(p + 9, static_cast<std::size_t>(q - p - 12));
            std::string normal;
            if (section.find('\r') != std::string_view::npos) {
                for (std::size_t i = 0; i < section.size(); ++i)
                    if (section[i] != '\r')
                        normal += section[i];
                    else if (i + 1 == section.size() || section[i + 1] != '\n')
                        normal += '\n';
                section = normal;
            }
            const std::size_t s = std::min(section.find_first_not_of(" \t\n"), section.size());
            blank.assign(section.substr(0, s));
            emit(section.data() + s, section.data() + section.size());
            closeNode(p);
            return;
        }
        closeNode(p);
        if (p[1] == '!') {
            const std::string_view construct(p, static_cast<std::size_t>(q - p));
            if (construct.starts_with("<!DOCTYPE"))
                hasDoctype = true;
            else if (!construct.starts_with("<!--"))
                fail(p, "Expected '-', '[CDATA[', or 'DOCTYPE', but got '" + std::string(1, p[2]) + "'.");
            return;
        }
        if (p[1] == '?') {
            declaration(p, q);
            return;
        }
        if (p[1] == '/')
            endTag(p, q);
        else
            startTag(p, q);
    }

    // The XML declaration's encoding: one that is not UTF-8 (nor UTF-16, which was told by
    // the bytes) leaves the bytes of the text as they are; addresses are ASCII in any of them.
    void declaration(const char* p, const char* q) {
        const std::string_view pi(p, static_cast<std::size_t>(q - p));
        if (!pi.starts_with("<?xml") || pi.size() < 6 || !isSpace(pi[5]))
            return;
        const std::size_t at = pi.find("encoding");
        if (at == std::string_view::npos)
            return;
        std::size_t v = pi.find_first_of("\"'", at);
        if (v == std::string_view::npos)
            return;
        const std::size_t close = pi.find(pi[v], v + 1);
        if (close == std::string_view::npos)
            return;
        const std::string_view name = pi.substr(v + 1, close - v - 1);
        eightBit = !utf16 && !StartsWithNoCase(name, "utf-8") && !StartsWithNoCase(name, "utf8") &&
                   !StartsWithNoCase(name, "us-ascii") && !StartsWithNoCase(name, "ascii") &&
                   !StartsWithNoCase(name, "utf-16");
        latin1 = eightBit && (StartsWithNoCase(name, "iso-8859-1") || StartsWithNoCase(name, "latin1")) &&
                 name.size() <= 10;
    }

    // -1 undeclared, 0 another namespace, 1 the OpenDocument text namespace.
    int resolve(std::string_view prefix) {
        if (prefix.empty() && unprefixed >= 0)
            return unprefixed - 1;
        return resolveAgain(prefix);
    }
    int resolveAgain(std::string_view prefix) {
        if (prefix.empty()) {
            // Most names of a part have no prefix: their namespace is looked up once for
            // each change of the declarations.
            if (unprefixed < 0) {
                unprefixed = 1; // no default namespace: none
                for (auto n = namespaces.rbegin(); n != namespaces.rend(); ++n)
                    if (n->prefix.empty()) {
                        unprefixed = n->odfText ? 2 : 1;
                        break;
                    }
            }
            return unprefixed - 1;
        }
        if (prefix == "xml" || prefix == "xmlns")
            return 0;
        for (const Looked& l : looked)
            if (l.found >= 0 && prefix == l.prefix)
                return l.found - 1;
        int found = prefix.empty() ? 1 : 0; // no default namespace: none
        for (auto n = namespaces.rbegin(); n != namespaces.rend(); ++n)
            if (n->prefix == prefix) {
                found = n->odfText ? 2 : 1;
                break;
            }
        looked[1] = std::move(looked[0]);
        looked[0].prefix.assign(prefix);
        looked[0].found = found;
        return found - 1;
    }

    void startTag(const char* p, const char* q) {
        const char* s = p + 1;
        const char* e = q - 1;
        const bool empty = e > s && e[-1] == '/';
        if (empty)
            --e;
        const char* n = s;
        while (n < e && !endsName(*n))
            ++n;
        const std::string_view name(s, static_cast<std::size_t>(n - s));
        if (name.empty() || !startsName(name[0])) {
            fail(p, "Unexpected '" + std::string(1, *s) + "'.");
            return;
        }
        if (rootClosed && frames.empty())
            fail(p, "Extra content at end of document.");

        // The attributes, and the namespaces they declare (which count for the element's
        // own name and attributes).
        attributes.clear();
        const std::size_t depth = frames.size() + 1;
        bool declared = false;
        while (n < e) {
            while (n < e && isSpace(*n))
                ++n;
            if (n == e)
                break;
            const char* a = n;
            while (n < e && !endsName(*n))
                ++n;
            const std::string_view attribute(a, static_cast<std::size_t>(n - a));
            while (n < e && isSpace(*n))
                ++n;
            if (attribute.empty() || !startsName(attribute[0]) || n == e || *n != '=') {
                fail(n, n < e ? "Unexpected '" + std::string(1, *n) + "'." : "Premature end of document.");
                break;
            }
            ++n;
            while (n < e && isSpace(*n))
                ++n;
            if (n == e || (*n != '"' && *n != '\'')) {
                fail(n, "Unexpected '" + std::string(n < e ? std::string(1, *n) : std::string(">")) + "'.");
                break;
            }
            const void* close = std::memchr(n + 1, *n, static_cast<std::size_t>(e - n - 1));
            if (!close) {
                fail(n, "Premature end of document.");
                break;
            }
            const std::string_view raw(n + 1,
                                       static_cast<std::size_t>(static_cast<const char*>(close) - n - 1));
            n = static_cast<const char*>(close) + 1;
            if (attribute.starts_with("xmlns") && (attribute.size() == 5 || attribute[5] == ':')) {
                const std::string_view prefix =
                    attribute.size() == 5 ? std::string_view() : attribute.substr(6);
                namespaces.push_back({std::string(prefix), raw == kOdfText, depth});
                declared = true;
            } else {
                attributes.push_back({attribute, raw});
            }
        }
        if (declared)
            forgetPrefixes();
        openElement(p, name, empty);
    }

    // Opens the element whose tag starts at `p`, with the attributes read into
    // `attributes`.
    void openElement(const char* p, std::string_view name, bool empty) {
        // (Two attributes, the usual number, are compared here without a call.)
        const std::size_t count = attributes.size();
        const std::string_view* twice = nullptr;
        if (count == 2) {
            const std::string_view a = attributes[0].name, b = attributes[1].name;
            if (a.size() == b.size() && a[0] == b[0] && a == b)
                twice = &attributes[1].name;
        } else if (count > 2) {
            twice = repeated();
        }
        if (twice)
            fail(p, "Attribute '" + std::string(*twice) + "' redefined.");

        const std::size_t colon = colonIn(name);
        const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
        const int ns = resolve(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon));
        if (ns < 0)
            fail(p, "Namespace prefix '" + std::string(name.substr(0, colon)) + "' not declared");
        const bool odf = ns == 1;
        std::uint8_t role = roleOf(local);
        if (!odf)
            role &= static_cast<std::uint8_t>(~(kOdfHoldsText | kOdfSpace));

        frames.push_back(
            {static_cast<std::uint32_t>(names.size()), static_cast<std::uint32_t>(name.size()), role});
        names.append(name);
        rootSeen = true;
        if (role & (kHoldsText | kOdfHoldsText))
            ++inText;
        if (role & kTab)
            text += '\t';
        else if (role & kBreak)
            text += '\n';
        else if (role & kOdfSpace)
            text += ' ';

        for (const Attribute& a : attributes) {
            const std::size_t c = colonIn(a.name);
            if (c != std::string_view::npos && resolve(a.name.substr(0, c)) < 0)
                fail(p, "Namespace prefix '" + std::string(a.name.substr(0, c)) + "' not declared");
            const std::string_view aLocal = c == std::string_view::npos ? a.name : a.name.substr(c + 1);
            if (!named(aLocal, "href") && !named(aLocal, "Target"))
                continue;
            attributeValue(p, a.value);
            if (StartsWithNoCase(value, "mailto:")) {
                text += '\n';
                text += value;
                text += '\n';
            }
        }
        if (empty)
            pop();
    }

    // An attribute's value as a parser gives it: references decoded, line ends and tabs
    // as spaces.
    void attributeValue(const char* at, std::string_view raw) {
        value.clear();
        for (std::size_t i = 0; i < raw.size();) {
            const char c = raw[i];
            if (c == '&') {
                const char* after = decodeReference(raw.data() + i, raw.data() + raw.size(), true, value);
                i = static_cast<std::size_t>(after - raw.data());
                continue;
            }
            if (c == '<')
                fail(at, "Unexpected '<'.");
            value += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
            ++i;
        }
    }

    void pop() {
        const Frame f = frames.back();
        frames.pop_back();
        names.resize(f.nameStart);
        if (f.role & (kHoldsText | kOdfHoldsText))
            --inText;
        if (f.role & kEndsLine)
            text += '\n';
        if (!namespaces.empty() && namespaces.back().depth > frames.size()) {
            while (!namespaces.empty() && namespaces.back().depth > frames.size())
                namespaces.pop_back();
            forgetPrefixes();
        }
        if (frames.empty())
            rootClosed = true;
    }

    void endTag(const char* p, const char* q) {
        const char* s = p + 2;
        const char* n = s;
        while (n < q - 1 && !endsName(*n))
            ++n;
        const std::string_view name(s, static_cast<std::size_t>(n - s));
        for (const char* j = n; j < q - 1; ++j)
            if (!isSpace(*j)) {
                fail(j, "Expected '>', but got '" + std::string(1, *j) + "'.");
                break;
            }
        if (!frames.empty() && top() == name) {
            pop();
            return;
        }
        fail(p, "Opening and ending tag mismatch.");
        // The element it closes, if one is open, closes those opened inside it.
        for (std::size_t i = frames.size(); i-- > 0;)
            if (std::string_view(names).substr(frames[i].nameStart, frames[i].nameSize) == name) {
                while (frames.size() > i)
                    pop();
                return;
            }
    }

    std::string_view top() const {
        return std::string_view(names).substr(frames.back().nameStart, frames.back().nameSize);
    }

    // ---- pieces ----

    void piece(const char* p, const char* end, bool last) {
        pieceStart = p;
        pieceEnd = end;
        if (!held.empty()) {
            // Completes the construct the last piece cut, taking no more of this one than
            // it needs: a little first, since most are a tag's last bytes.
            std::size_t taken = 0;
            const char* close = nullptr;
            for (std::size_t step = 256; !close && taken < static_cast<std::size_t>(end - p);
                 step = SIZE_MAX) {
                const std::size_t n = std::min(step, static_cast<std::size_t>(end - p) - taken);
                held.append(p + taken, n);
                taken += n;
                close = constructEnd(held.data(), held.data() + held.size(), scan);
            }
            if (!close && !last) {
                trimHeld();
                lines += countLines(p, end);
                return;
            }
            if (close) {
                const auto size = static_cast<std::size_t>(close - held.data());
                taken -= held.size() - size;
                lookahead = size < held.size() ? held[size] : 0;
                held.resize(size);
            }
            std::string construct = std::move(held);
            held.clear();
            if (close && scan.kind == Scan::Reference && construct.back() != ';') {
                // No reference: the ampersand is a fault and text, and what follows it is
                // read with the rest of this piece, as if the piece had not cut it.
                const std::uint64_t linesAfter = lines + countLines(p, end);
                lines = heldLines;
                pieceStart = construct.data();
                pieceEnd = construct.data() + construct.size();
                reference(construct.data(), construct.data() + construct.size(), true);
                lookahead = 0;
                std::string rest = construct.substr(1);
                rest.append(p + taken, end);
                pieceStart = rest.data();
                pieceEnd = rest.data() + rest.size();
                run(rest.data(), rest.data() + rest.size(), last);
                lines = linesAfter;
                return;
            }
            // Whole now, or all there will be: nothing of it is held again.
            const std::uint64_t linesAfter = lines;
            lines = heldLines;
            pieceStart = construct.data();
            pieceEnd = construct.data() + construct.size();
            run(construct.data(), construct.data() + construct.size(), true);
            lookahead = 0;
            lines = linesAfter;
            lines += countLines(p, p + taken);
            p += taken;
            pieceStart = p;
            pieceEnd = end;
        }
        run(p, end, last);
        lines += countLines(p, end);
    }

    // A comment cut by the end of a piece keeps only what finding its end needs, so
    // that a long one costs no memory.
    void trimHeld() {
        if (scan.kind == Scan::Comment && held.size() > 4096) {
            held.erase(4, held.size() - 6);
            scan.pos = 4;
        }
    }

    void take(std::string_view xml) {
        if (!started) {
            // The first bytes tell UTF-16 from the rest; a byte-order mark is not text.
            if (held.size() + xml.size() < 3) {
                held.append(xml);
                return;
            }
            started = true;
            std::string first = std::move(held);
            held.clear();
            first.append(xml);
            std::string_view bytes(first);
            const auto b0 = static_cast<unsigned char>(bytes[0]);
            const auto b1 = static_cast<unsigned char>(bytes[1]);
            if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
                utf16 = true;
                bigEndian = b0 == 0xFE;
                bytes.remove_prefix(2);
            } else if ((b0 == '<' && b1 == 0) || (b0 == 0 && b1 == '<')) {
                utf16 = true;
                bigEndian = b0 == 0;
            } else if (bytes.starts_with("\xEF\xBB\xBF")) {
                bytes.remove_prefix(3);
            }
            takeStarted(bytes, false);
            return;
        }
        takeStarted(xml, false);
    }

    void takeStarted(std::string_view xml, bool last) {
        if (!utf16) {
            piece(xml.data(), xml.data() + xml.size(), last);
            return;
        }
        transcoded.clear();
        std::size_t i = 0;
        if (!utf16Odd.empty() && !xml.empty()) {
            utf16Odd += xml[0];
            unit(utf16Odd[0], utf16Odd[1]);
            utf16Odd.clear();
            i = 1;
        }
        for (; i + 1 < xml.size(); i += 2)
            unit(xml[i], xml[i + 1]);
        if (i < xml.size())
            utf16Odd.assign(1, xml[i]);
        if (last)
            utf16Decoder.finish(transcoded);
        piece(transcoded.data(), transcoded.data() + transcoded.size(), last);
        if (last && !utf16Odd.empty())
            fail(nullptr, "Encountered incorrectly encoded content.");
    }

    void unit(char a, char b) {
        const auto lo = static_cast<unsigned char>(bigEndian ? b : a);
        const auto hi = static_cast<unsigned char>(bigEndian ? a : b);
        utf16Decoder.take(static_cast<char32_t>(hi << 8 | lo), transcoded);
    }

    void drain() {
        if (!text.empty()) {
            sink(text);
            text.clear();
        }
    }
};

bool IsOfficeTextPart(std::string_view path) {
    if (!path.ends_with(".xml") && !path.ends_with(".rels"))
        return false;
    for (std::string_view folder : {"Configurations2/", "META-INF/", "Thumbnails/"})
        if (path.starts_with(folder))
            return false;
    const std::string_view base = path.substr(path.rfind('/') + 1);
    for (std::string_view name : {"settings.xml", "webSettings.xml", "fontTable.xml", "[Content_Types].xml"})
        if (base == name)
            return false;
    return true;
}

OfficeXmlText::OfficeXmlText(std::function<void(std::string_view)> sink) : state_(std::make_unique<State>()) {
    state_->sink = std::move(sink);
}

OfficeXmlText::~OfficeXmlText() = default;

void OfficeXmlText::feed(std::string_view xml) {
    if (xml.empty())
        return;
    State& s = *state_;
    s.fed = s.fed || xml.find_first_not_of(" \t\r\n") != std::string_view::npos;
    s.take(xml);
    s.drain();
}

std::string OfficeXmlText::finish() {
    State& s = *state_;
    if (!s.started && !s.held.empty()) {
        s.started = true;
        std::string first = std::move(s.held);
        s.held.clear();
        s.takeStarted(first, true);
    } else {
        s.takeStarted({}, true);
    }
    s.closeNode(nullptr);
    if (s.fed && (!s.frames.empty() || !s.rootSeen))
        s.fail(nullptr, "Premature end of document.");
    s.drain();
    if (!s.fed)
        return {};
    return s.fault;
}

std::string AppendOfficeXmlText(std::string_view xml, std::string& text) {
    OfficeXmlText reader([&](std::string_view piece) { text += piece; });
    reader.feed(xml);
    return reader.finish();
}

} // namespace ravelin::documents
