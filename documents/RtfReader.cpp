/*
 * Turns the bytes of an RTF document into Unicode text, with format runs and paragraph ends kept
 * beside it as offsets into that text. One forward pass splits the input into braces, control
 * words and plain bytes; a stack of group states gives formatting its scope, and counters drop
 * groups and fallback characters that are not shown. 8-bit characters wait in a buffer until their
 * code page can decode them, so output goes through the emit functions, which empty that buffer
 * first. Offsets are final once written, and the last cleaning step keeps the length of the text
 * for that reason.
 */
#include "documents/RtfReader.h"

#include "base/Ascii.h"

#include "documents/TextDecoding.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace ravelin {

namespace {

// One of red (16), green (8) or blue (0) set in `color`, opaque, as Qt's qRgb() makes it.
RtfColor withChannel(RtfColor color, int shift, int value) {
    // Clears the eight bits at `shift` before setting them; `value` must be 0 to 255 or it spills
    // into the next channel. From 0, red 255 gives 0xFFFF0000, then green 128 gives 0xFFFF8000.
    return (color & ~(RtfColor(0xFF) << shift)) | (RtfColor(value) << shift) | 0xFF000000u;
}

// What a control word does, not how it is spelled: several words share one value, such as \par,
// \sect and \page, which are all Par.
enum class Word {
    Unknown,
    // destinations
    FontTable,
    ColorTable,
    Skip,
    // document
    Ansi,
    AnsiCpg,
    Mac,
    Pc,
    Pca,
    DefaultFont,
    // fonts and colours
    Font,
    FontCharset,
    FontCodePage,
    Red,
    Green,
    Blue,
    // character formatting
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    FontSize,
    Color,
    Hidden,
    Plain,
    // paragraph formatting
    Pard,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    // text
    Par,
    Line,
    Tab,
    Cell,
    Row,
    Unicode,
    UnicodeSkip,
    Bin,
    Char, // a special character, given with the word
};

// `ch` has a meaning only for Word::Char; for the others it stays 0.
struct WordInfo {
    Word word;
    char16_t ch = 0;
};

// Built on the first call and shared by every parser after it. The keys are views of string
// literals, so they stay valid; a key made from a temporary string would dangle.
const std::unordered_map<std::string_view, WordInfo>& wordTable() {
    static const std::unordered_map<std::string_view, WordInfo> table = [] {
        std::unordered_map<std::string_view, WordInfo> t = {
            {"fonttbl", {Word::FontTable}},
            {"colortbl", {Word::ColorTable}},
            {"ansi", {Word::Ansi}},
            {"ansicpg", {Word::AnsiCpg}},
            {"mac", {Word::Mac}},
            {"pc", {Word::Pc}},
            {"pca", {Word::Pca}},
            {"deff", {Word::DefaultFont}},
            {"f", {Word::Font}},
            {"fcharset", {Word::FontCharset}},
            {"cpg", {Word::FontCodePage}},
            {"red", {Word::Red}},
            {"green", {Word::Green}},
            {"blue", {Word::Blue}},
            {"b", {Word::Bold}},
            {"i", {Word::Italic}},
            {"ulnone", {Word::UnderlineNone}},
            {"strike", {Word::Strike}},
            {"striked", {Word::Strike}},
            {"fs", {Word::FontSize}},
            {"cf", {Word::Color}},
            {"v", {Word::Hidden}},
            {"plain", {Word::Plain}},
            {"pard", {Word::Pard}},
            {"ql", {Word::AlignLeft}},
            {"qc", {Word::AlignCenter}},
            {"qr", {Word::AlignRight}},
            {"qj", {Word::AlignJustify}},
            {"qd", {Word::AlignJustify}},
            {"par", {Word::Par}},
            {"sect", {Word::Par}},
            {"page", {Word::Par}},
            {"line", {Word::Line}},
            {"tab", {Word::Tab}},
            {"cell", {Word::Cell}},
            {"nestcell", {Word::Cell}},
            {"row", {Word::Row}},
            {"nestrow", {Word::Row}},
            {"u", {Word::Unicode}},
            {"uc", {Word::UnicodeSkip}},
            {"bin", {Word::Bin}},
            {"emdash", {Word::Char, 0x2014}},
            {"endash", {Word::Char, 0x2013}},
            {"bullet", {Word::Char, 0x2022}},
            {"lquote", {Word::Char, 0x2018}},
            {"rquote", {Word::Char, 0x2019}},
            {"ldblquote", {Word::Char, 0x201C}},
            {"rdblquote", {Word::Char, 0x201D}},
            {"emspace", {Word::Char, 0x2003}},
            {"enspace", {Word::Char, 0x2002}},
            {"qmspace", {Word::Char, 0x2005}},
            {"zwj", {Word::Char, 0x200D}},
            {"zwnj", {Word::Char, 0x200C}},
            {"ltrmark", {Word::Char, 0x200E}},
            {"rtlmark", {Word::Char, 0x200F}},
        };
        for (const char* u :
             {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
              "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t.emplace(u, WordInfo{Word::Underline});
        // Destinations whose content is not part of the shown text (every "\*" destination
        // is skipped as well).
        for (const char* d : {"stylesheet",   "info",
                              "pict",         "object",
                              "fldinst",      "header",
                              "headerl",      "headerr",
                              "headerf",      "footer",
                              "footerl",      "footerr",
                              "footerf",      "footnote",
                              "annotation",   "atnid",
                              "atnauthor",    "nonshppict",
                              "xe",           "tc",
                              "txe",          "rxe",
                              "bkmkstart",    "bkmkend",
                              "listtable",    "listoverridetable",
                              "revtbl",       "rsidtbl",
                              "filetbl",      "pn",
                              "pntxta",       "pntxtb",
                              "themedata",    "colorschememapping",
                              "latentstyles", "datastore",
                              "xmlnstbl",     "mmathPr",
                              "generator",    "pgdsctbl",
                              "template",     "do",
                              "shpinst",      "objdata",
                              "blipuid",      "private",
                              "userprops",    "fchars",
                              "lchars",       "ftnsep",
                              "ftnsepc",      "ftncn",
                              "aftnsep",      "aftnsepc",
                              "aftncn",       "comment",
                              "author",       "operator",
                              "title",        "subject",
                              "keywords",     "doccomm"})
            t.emplace(d, WordInfo{Word::Skip});
        return t;
    }();
    return table;
}

// The code page of a font character set (\fcharsetN); 0 when the document's own applies.
int codePageOfCharset(int charset, int documentCodePage, bool documentCodePageGiven) {
    // Fonts name a Windows character set rather than a code page, so each number is mapped here:
    // 204 gives 1251, 128 gives 932. An unlisted number falls back to the document's code page.
    switch (charset) {
    // Western, but a document that names its code page means its 8-bit text in it.
    case 0:
        return documentCodePageGiven ? documentCodePage : 1252;
    case 1:
        return documentCodePage;
    case 2:
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return documentCodePage;
    }
}

bool isDoubleByteCodePage(int cp) {
    return cp == 932 || cp == 936 || cp == 949 || cp == 950;
}

// Called only for the four double-byte code pages. In 932 the bytes 0xA0 to 0xDF between the two
// ranges stand alone (half-width katakana), so they must not swallow the byte after them.
bool isLeadByte(int cp, unsigned char b) {
    if (cp == 932)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return b >= 0x81 && b <= 0xFE;
}

// ASCII only and independent of the locale: control words consist of these letters, and a byte
// above 0x7F must end one.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the bytes of a group go. Skipped groups are not listed here, because skipDepth_ tracks
// them apart from the state.
enum class Destination : std::uint8_t { Text, FontTable, ColorTable };

// What an opening brace saves and the matching closing brace brings back. A nested group starts
// with a copy of it, so it inherits the format, font and destination around it.
struct GroupState {
    Destination destination = Destination::Text;
    RtfCharFormat format;
    int colorIndex = 0;
    int font = -1; // -1: the document's default font
    int unicodeSkip = 1;
    bool hidden = false;
    RtfAlignment alignment = RtfAlignment::Left;
    // Whatever changes `format` or `colorIndex` must reset this to -1, or the text that follows
    // keeps the old format.
    int formatId = -1; // interned `format`; -1 when it changed since
};

// The five flags take a bit each, then size and colour are mixed in by large odd multipliers. A
// collision costs only time, since the map still compares the formats themselves.
struct FormatHash {
    size_t operator()(const RtfCharFormat& f) const noexcept {
        size_t h = size_t(f.bold) | size_t(f.italic) << 1 | size_t(f.underline) << 2 |
                   size_t(f.strikeOut) << 3 | size_t(f.hasColor) << 4;
        h ^= size_t(f.halfPoints) * 0x9E3779B97F4A7C15ULL;
        h ^= size_t(f.color) * 0xC2B2AE3D27D4EB4FULL;
        return h;
    }
};

// Reads the caller's bytes in place, so they must outlive the parser. It serves one run, because
// run() moves the result out.
class Parser {
public:
    explicit Parser(QByteArrayView bytes)
        : p_(bytes.data()), end_(bytes.data() + bytes.size()), table_(wordTable()) {}

    RtfContent run() {
        while (p_ < end_ && !ended_) {
            const char c = *p_++;
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                control();
                break;
            // Raw line breaks only wrap the source and are not text. They leave the waiting bytes
            // alone, so a double-byte character may be split across two lines.
            case '\r':
            case '\n':
                break;
            default:
                textByte(static_cast<unsigned char>(c));
                break;
            }
        }
        // Input that stops without its closing brace may leave bytes waiting, and they are still
        // text.
        flushBytes();
        // \par ends a paragraph, so what follows the last one needs an entry of its own. Empty
        // input therefore gives one empty paragraph at offset 0.
        out_.paragraphs.push_back({out_.text.size(), cur_.alignment});
        sanitize();
        return std::move(out_);
    }

private:
    void openGroup() {
        flushBytes();
        unicodeFallback_ = 0;
        // Inside a skipped group only the depth matters, so nothing is saved for the nested ones.
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        // Past the nesting limit groups are counted but not saved, which bounds the stack. Their
        // text is still read, in the state of the deepest saved group.
        if (stack_.size() >= size_t(kRtfMaxNesting)) {
            ++excessDepth_;
            return;
        }
        stack_.push_back(cur_);
        opened_ = true;
    }

    // Undoes openGroup() in reverse: first nested skipped groups, then groups past the limit, then
    // saved ones. The waiting bytes go out before anything else, while cur_ is still the state of
    // the group they belong to.
    void closeGroup() {
        flushBytes();
        unicodeFallback_ = 0;
        // Depth 1 is the skipped group itself, which was opened normally, so its brace must also
        // go on to restore the state. In "{\*\x{a}b}" the depth goes 1, 2, 1, and the last brace
        // ends the skip and pops.
        if (skipDepth_ > 1) {
            --skipDepth_;
            return;
        }
        skipDepth_ = 0;
        if (excessDepth_ > 0) {
            --excessDepth_;
            return;
        }
        // Reached by a closing brace before a group was ever saved; opened_ is still false then,
        // so reading goes on.
        if (stack_.empty()) {
            ended_ = opened_;
            return;
        }
        cur_ = stack_.back();
        stack_.pop_back();
        if (stack_.empty())
            ended_ = true; // the document's own group closed; anything after it is not RTF
    }

    // Skips the rest of the current group. Call it only when skipDepth_ is 0: setting the depth to
    // 1 inside a nested skipped group would end the skip too early.
    void skipGroup() {
        flushBytes();
        skipDepth_ = 1;
    }

    // Reads what follows a backslash: one non-letter as a symbol, or a word with an optional
    // number. In "\fs24 x" the word is "fs", the value 24, the space is consumed and "x" is text.
    void control() {
        if (p_ >= end_)
            return;
        const char c = *p_;
        if (!isLetter(c)) {
            ++p_;
            controlSymbol(c);
            return;
        }
        const char* wordStart = p_;
        while (p_ < end_ && isLetter(*p_))
            ++p_;
        // No word in the table comes near 32 letters, so cutting a longer one only makes the
        // lookup miss; p_ has already passed all of it.
        const std::string_view word(wordStart, size_t(std::min<std::ptrdiff_t>(p_ - wordStart, 32)));
        bool hasParam = false;
        bool negative = false;
        long long value = 0;
        // A minus belongs to the word only when a digit follows; otherwise it is left to be read
        // as text.
        if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && *(p_ + 1) >= '0' && *(p_ + 1) <= '9') {
            negative = true;
            ++p_;
        }
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            hasParam = true;
            // Further digits are consumed but no longer added, so a long number cannot overflow
            // before the clamp below.
            if (value < 10'000'000'000LL)
                value = value * 10 + (*p_ - '0');
            ++p_;
        }
        // One space ends the word and is part of it; a second one is text.
        if (p_ < end_ && *p_ == ' ')
            ++p_;
        // The symmetric range fits an int and leaves out its lowest value, so the result can be
        // negated.
        value = std::clamp(negative ? -value : value, -2147483647LL, 2147483647LL);
        controlWord(word, hasParam, int(value));
    }

    void controlSymbol(char c) {
        if (c == '\'') {
            // Both digits are checked against the end of the input, since the escape may be cut
            // off there.
            int hi = p_ < end_ ? HexDigitValue(*p_) : -1;
            int lo = p_ + 1 < end_ ? HexDigitValue(*(p_ + 1)) : -1;
            if (hi < 0 || lo < 0) {
                // A broken escape: take what is a hex digit, show nothing.
                if (hi >= 0)
                    ++p_;
                return;
            }
            // The digits are passed before the tests below, so that a dropped escape does not
            // leave them behind as text.
            p_ += 2;
            if (skipDepth_ > 0 || cur_.destination != Destination::Text)
                return;
            if (unicodeFallback_ > 0) {
                --unicodeFallback_;
                return;
            }
            addByte(static_cast<unsigned char>(hi * 16 + lo));
            return;
        }
        // The symbol is already consumed, so an escaped brace in a skipped group does not disturb
        // the depth.
        if (skipDepth_ > 0)
            return;
        // Tested before the destination, so that marked groups inside the font and colour tables
        // are skipped too.
        if (c == '*') {
            skipGroup();
            return;
        }
        if (cur_.destination != Destination::Text)
            return;
        if (unicodeFallback_ > 0) {
            --unicodeFallback_;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            emitChar(char16_t(c));
            break;
        case '~':
            emitChar(0x00A0);
            break;
        case '_':
            emitChar(0x2011);
            break;
        // A backslash before a line break means \par. With "\r\n" the first character makes the
        // paragraph and run() ignores the second.
        case '\r':
        case '\n':
            paragraph();
            break;
        case '\t':
            emitChar(u'\t');
            break;
        default:
            break; // \- optional hyphen, \| \: and unknown symbols show nothing
        }
    }

    // The order of the tests matters: \bin first, then skipping, then the tables, then fallback
    // counting, and only then words that act on the text.
    void controlWord(std::string_view word, bool hasParam, int value) {
        const auto it = table_.find(word);
        const WordInfo info = it == table_.end() ? WordInfo{Word::Unknown} : it->second;
        if (info.word == Word::Bin) {
            flushBytes();
            // Binary data is never text, whatever destination it is in.
            const std::ptrdiff_t n = std::clamp<std::ptrdiff_t>(hasParam ? value : 0, 0, end_ - p_);
            // Jumping over the data keeps braces and backslashes in it from being read as RTF,
            // even in a skipped group. The count is held between 0 and the bytes left.
            p_ += n;
            return;
        }
        if (skipDepth_ > 0)
            return;
        if (info.word == Word::Skip) {
            skipGroup();
            return;
        }
        switch (cur_.destination) {
        case Destination::FontTable:
            fontTableWord(info.word, value);
            return;
        case Destination::ColorTable:
            colorTableWord(info.word, value);
            return;
        case Destination::Text:
            break;
        }
        if (unicodeFallback_ > 0 && info.word != Word::Unicode) {
            --unicodeFallback_;
            return;
        }
        // A toggle without a number turns on: \b and \b1 set bold, \b0 clears it.
        const bool on = !hasParam || value != 0;
        // Groups past the nesting limit have no saved state, so a change made in one would outlast
        // it; these words are ignored there.
        const bool formatting = excessDepth_ == 0;
        switch (info.word) {
        case Word::FontTable:
            flushBytes();
            // Holds until the group closes and the saved state brings back the earlier
            // destination.
            cur_.destination = Destination::FontTable;
            break;
        case Word::ColorTable:
            flushBytes();
            cur_.destination = Destination::ColorTable;
            colors_.clear();
            pendingColor_ = 0;
            break;
        case Word::Ansi:
            // Counts as not given, so a Western font keeps 1252. In "\ansi\ansicpg1251" the second
            // word then sets 1251 and marks it as given.
            setDocumentCodePage(1252, false);
            break;
        case Word::AnsiCpg:
            if (value > 0)
                setDocumentCodePage(value, true);
            break;
        case Word::Mac:
            setDocumentCodePage(10000, false);
            break;
        case Word::Pc:
            setDocumentCodePage(437, false);
            break;
        case Word::Pca:
            setDocumentCodePage(850, false);
            break;
        case Word::DefaultFont:
            defaultFont_ = value;
            break;
        case Word::Font:
            // The font is not part of RtfCharFormat and only selects the code page, so formatId
            // stays valid.
            if (formatting)
                cur_.font = value;
            break;
        case Word::Bold:
            if (formatting)
                setFormat(cur_.format.bold, on);
            break;
        case Word::Italic:
            if (formatting)
                setFormat(cur_.format.italic, on);
            break;
        case Word::Underline:
            if (formatting)
                setFormat(cur_.format.underline, on);
            break;
        case Word::UnderlineNone:
            if (formatting)
                setFormat(cur_.format.underline, false);
            break;
        case Word::Strike:
            if (formatting)
                setFormat(cur_.format.strikeOut, on);
            break;
        case Word::FontSize:
            if (formatting && hasParam) {
                cur_.format.halfPoints = std::clamp(value, 0, 3276);
                cur_.formatId = -1;
            }
            break;
        case Word::Color:
            if (formatting) {
                // Only negative numbers are caught here; intern() checks the index against the
                // colour table.
                cur_.colorIndex = std::max(value, 0);
                cur_.formatId = -1;
            }
            break;
        case Word::Hidden:
            if (formatting)
                cur_.hidden = on;
            break;
        case Word::Plain:
            if (formatting) {
                cur_.format = {};
                cur_.colorIndex = 0;
                cur_.font = -1;
                cur_.hidden = false;
                cur_.formatId = -1;
            }
            break;
        case Word::Pard:
            if (formatting)
                cur_.alignment = RtfAlignment::Left;
            break;
        case Word::AlignLeft:
            cur_.alignment = RtfAlignment::Left;
            break;
        case Word::AlignCenter:
            cur_.alignment = RtfAlignment::Center;
            break;
        case Word::AlignRight:
            cur_.alignment = RtfAlignment::Right;
            break;
        case Word::AlignJustify:
            cur_.alignment = RtfAlignment::Justify;
            break;
        case Word::Par:
            paragraph();
            break;
        case Word::Line:
            // The text gets a newline but no paragraph entry, which is what tells a line break
            // from the end of a paragraph.
            emitChar(u'\n');
            break;
        case Word::Tab:
            emitChar(u'\t');
            break;
        case Word::Cell:
            flushBytes();
            // A cell whose text ends with a paragraph mark ("...\par\cell") ends there.
            if (paragraphJustEnded_) {
                out_.text.chop(1);
                out_.paragraphs.pop_back();
                paragraphJustEnded_ = false;
            }
            // The tab is held back until something follows the cell. "a\cell b\cell\row" gives
            // "a", tab, "b", newline; an empty cell still writes the tab of the one before it.
            flushCellTab();
            cellTab_ = true;
            break;
        case Word::Row:
            // Must come before the tab is dropped: bytes still waiting belong to the last cell and
            // need the tab in front of them.
            flushBytes();
            cellTab_ = false; // no separator after a row's last cell
            paragraph();
            break;
        case Word::Unicode: {
            // The number is a signed 16-bit value, so units above 32767 are written as negatives:
            // -4064 is 61472, or 0xF020.
            const int unit = value < 0 ? value + 65536 : value;
            unicodeFallback_ = 0;
            if (unit > 0 && unit <= 0xFFFF)
                emitChar(char16_t(unit));
            unicodeFallback_ = cur_.unicodeSkip;
            break;
        }
        case Word::UnicodeSkip:
            cur_.unicodeSkip = std::clamp(value, 0, 64);
            break;
        case Word::Char:
            emitChar(info.ch);
            break;
        default:
            break;
        }
    }

    // \f picks the entry and later words fill it in: "\f1\fcharset204" stores 204 for font 1. The
    // name of the font is dropped by textByte().
    void fontTableWord(Word word, int value) {
        switch (word) {
        case Word::Font:
            fontBeingDefined_ = value;
            break;
        case Word::FontCharset:
            fontCharsets_[fontBeingDefined_] = value;
            break;
        case Word::FontCodePage:
            if (value > 0)
                fontCodePages_[fontBeingDefined_] = value;
            break;
        default:
            break;
        }
    }

    void colorTableWord(Word word, int value) {
        // withChannel() relies on this range.
        const int v = std::clamp(value, 0, 255);
        switch (word) {
        case Word::Red:
            pendingColor_ = withChannel(pendingColor_, 16, v);
            break;
        case Word::Green:
            pendingColor_ = withChannel(pendingColor_, 8, v);
            break;
        case Word::Blue:
            pendingColor_ = withChannel(pendingColor_, 0, v);
            break;
        default:
            break;
        }
    }

    // Fonts read earlier need no update, because a character set becomes a code page only when
    // currentCodePage() looks it up.
    void setDocumentCodePage(int cp, bool given) {
        flushBytes();
        documentCodePage_ = cp;
        documentCodePageGiven_ = given;
    }

    // `flag` must be a member of cur_.format, since that is the format whose interned number is
    // dropped here.
    void setFormat(bool& flag, bool on) {
        flag = on;
        cur_.formatId = -1;
    }

    void textByte(unsigned char c) {
        if (skipDepth_ > 0)
            return;
        switch (cur_.destination) {
        case Destination::FontTable:
            if (c == ';')
                fontBeingDefined_ = -1;
            return;
        case Destination::ColorTable:
            // A semicolon ends each entry, an empty one included.
            // "\colortbl;\red255\green0\blue0;" gives entry 0 unset and entry 1 red, so \cf1 is
            // red.
            if (c == ';') {
                colors_.push_back(pendingColor_);
                pendingColor_ = 0;
            }
            return;
        case Destination::Text:
            break;
        }
        // A raw trail byte of a double-byte character may be plain ASCII.
        if (needsTrailByte_) {
            addByte(c);
            return;
        }
        if (unicodeFallback_ > 0) {
            --unicodeFallback_;
            return;
        }
        // Bytes from 0x80 up depend on the code page and are buffered; ASCII goes straight out,
        // and control characters other than tab are dropped.
        if (c >= 0x80) {
            addByte(c);
        } else if (c == '\t') {
            emitChar(u'\t');
        } else if (c >= 0x20) {
            emitChar(char16_t(c));
        }
    }

    // A code page set on the font wins over its character set, and the document's code page is the
    // last resort. A state without a font uses the one named by \deff.
    int currentCodePage() const {
        const int font = cur_.font >= 0 ? cur_.font : defaultFont_;
        if (const auto it = fontCodePages_.find(font); it != fontCodePages_.end())
            return it->second;
        if (const auto it = fontCharsets_.find(font); it != fontCharsets_.end())
            return codePageOfCharset(it->second, documentCodePage_, documentCodePageGiven_);
        return documentCodePage_;
    }

    // 8-bit text waits here until the next token, so that double-byte characters written
    // as two escapes decode as one.
    void addByte(unsigned char b) {
        if (b == 0)
            return;
        const int cp = currentCodePage();
        // The buffer is decoded with a single code page, so a change of font that brings another
        // one must empty it first.
        if (!bytes_.isEmpty() && cp != bytesCodePage_)
            flushBytes();
        bytesCodePage_ = cp;
        bytes_.append(char(b));
        // A byte that completes a pair is never tested as a lead byte, though its value may look
        // like one. In 932, 0x82 asks for a trail byte and 0xA0 then ends the pair.
        if (needsTrailByte_)
            needsTrailByte_ = false;
        else
            needsTrailByte_ = isDoubleByteCodePage(cp) && isLeadByte(cp, b);
    }

    void flushBytes() {
        // Cleared even when nothing waits, so that a lead byte without its partner cannot claim a
        // later character.
        needsTrailByte_ = false;
        if (bytes_.isEmpty())
            return;
        const QString decoded = decoder_.decode(bytesCodePage_, bytes_);
        bytes_.clear();
        emitText(decoded);
    }

    // Goes past the test for hidden text in emitText(), so columns stay apart even when a cell is
    // hidden.
    void flushCellTab() {
        if (cellTab_) {
            cellTab_ = false;
            appendFormatted(u"\t");
        }
    }

    // Emptying the buffer first keeps 8-bit characters ahead of the one that follows them in the
    // source.
    void emitChar(char16_t c) {
        flushBytes();
        emitText(QStringView(&c, 1));
    }

    void emitText(QStringView s) {
        // Hidden text returns before the cell tab is written, so it does not use up a separator.
        if (cur_.hidden || s.isEmpty())
            return;
        flushCellTab();
        appendFormatted(s);
    }

    void appendFormatted(QStringView s) {
        if (cur_.formatId < 0)
            cur_.formatId = intern();
        // A run lasts until the next one starts, so an entry is needed only where the format
        // changes.
        if (cur_.formatId != lastRunFormat_) {
            out_.runs.push_back({out_.text.size(), cur_.formatId});
            lastRunFormat_ = cur_.formatId;
        }
        out_.text.append(s);
        paragraphJustEnded_ = false;
    }

    void paragraph() {
        flushBytes();
        flushCellTab();
        // The offset is taken before the newline is added, so it marks the end of the paragraph's
        // own text.
        out_.paragraphs.push_back({out_.text.size(), cur_.alignment});
        out_.text.append(u'\n');
        // Set after appending, as appendFormatted() clears it. \cell relies on the newline being
        // the last character while this is true.
        paragraphJustEnded_ = true;
    }

    // Gives equal formats one number, which is their index in out_.formats. A colour index outside
    // the table leaves the text without a colour.
    int intern() {
        RtfCharFormat f = cur_.format;
        // Index 0 of the colour table is the automatic colour.
        if (cur_.colorIndex > 0 && size_t(cur_.colorIndex) < colors_.size()) {
            f.hasColor = true;
            f.color = colors_[size_t(cur_.colorIndex)];
        }
        // The size before the insertion is the index the new format gets, so the map and the list
        // must grow together.
        const auto [it, added] = formatIds_.try_emplace(f, int(out_.formats.size()));
        if (added)
            out_.formats.push_back(f);
        return it->second;
    }

    // Characters that would mean structure to the document, or garbage later on: lone
    // surrogates (a broken \uN pair), control characters, paragraph and line separators.
    void sanitize() {
        // Works in place and swaps one unit for one unit; inserting or removing any would shift
        // the offsets in runs and paragraphs.
        auto* d = reinterpret_cast<char16_t*>(out_.text.data());
        const qsizetype n = out_.text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = d[i];
            // A complete pair is stepped over whole, so its second half is not taken for a lone
            // surrogate.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(d[i + 1]))
                ++i;
            else if (QChar::isSurrogate(c) || c == 0xFDD0 || c == 0xFDD1)
                d[i] = 0xFFFD;
            else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                d[i] = u'\n';
            else if (c < 0x20 && c != u'\t' && c != u'\n')
                d[i] = u' ';
        }
    }

    const char* p_;
    const char* end_;
    const std::unordered_map<std::string_view, WordInfo>& table_;
    RtfContent out_;
    GroupState cur_;
    std::vector<GroupState> stack_;
    // Open groups past the nesting limit, which are not on stack_.
    int excessDepth_ = 0;
    // Depth inside a skipped group, counting that group as 1; 0 when text is being read.
    int skipDepth_ = 0;
    bool opened_ = false;
    bool ended_ = false;
    int unicodeFallback_ = 0;
    // A cell has ended and its tab is not yet written.
    bool cellTab_ = false;
    bool paragraphJustEnded_ = false;

    int documentCodePage_ = 1252;
    bool documentCodePageGiven_ = false;
    int defaultFont_ = -1;
    int fontBeingDefined_ = -1;
    std::unordered_map<int, int> fontCharsets_;
    std::unordered_map<int, int> fontCodePages_;
    std::vector<RtfColor> colors_;
    RtfColor pendingColor_ = 0;

    QByteArray bytes_;
    // The code page of everything in bytes_, which may differ from that of the current font.
    int bytesCodePage_ = 1252;
    bool needsTrailByte_ = false;
    CodePageDecoder decoder_;

    std::unordered_map<RtfCharFormat, int, FormatHash> formatIds_;
    // Format number of the last run written; -1 matches none, so the first text starts a run.
    int lastRunFormat_ = -1;
};

} // namespace

// Looks only at the very start, so leading spaces or a byte order mark make the answer false.
bool IsRtf(QByteArrayView bytes) {
    return bytes.startsWith("{\\rtf");
}

// Does not ask IsRtf() first: bytes without braces or backslashes are simply read as text.
RtfContent ReadRtf(QByteArrayView bytes) {
    return Parser(bytes).run();
}

} // namespace ravelin
