// The office XML reader on its own: what it makes of each kind of markup, fed whole and in
// pieces of every small size (the pieces an archive member inflates in cut anywhere),
// and, where the XML is sound, held to the QXmlStreamReader reader it replaced; where it
// is not, both see a fault, and the text after it begins a line of its own.
#include "OfficeXmlReference.h"
#include "documents/OfficeXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one run of the reader gives: the text its callback received, in order, and what finish()
// returned, where an empty fault means sound XML.
struct Read {
    std::string text;
    std::string fault;
};

// Feeds the document in steps of `piece` bytes and then asks for the fault. `piece` must not be 0,
// or the loop would never advance. An empty document feeds nothing and goes straight to finish().
Read read(std::string_view xml, std::size_t piece) {
    Read r;
    // The callback may run many times for one document, so it appends. It holds `r` by reference,
    // which is why `r` is declared before the reader.
    ravelin::documents::OfficeXmlText reader([&](std::string_view t) { r.text += t; });
    // substr shortens the last piece by itself: 7 bytes in pieces of 3 are fed as 3, 3 and 1.
    for (std::size_t at = 0; at < xml.size(); at += piece)
        reader.feed(xml.substr(at, piece));
    // Asked for only after the last piece, since a document cut short can be told from an
    // unfinished one only when the input has ended.
    r.fault = reader.finish();
    return r;
}

// Writes the byte-order mark and then each code unit low byte first, whatever the byte order of
// the machine: U+00E9 becomes E9 00.
std::string utf16le(std::u16string_view s) {
    std::string out = "\xFF\xFE";
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Stands before kCases, which uses it while being built: globals of one source file are
// initialised in the order they are written.
const std::string kOdf = R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")";

struct Case {
    const char* what;
    std::string xml;
    // Expected in full for faulty documents as well, because text is still given after a fault.
    std::string text;
    std::string fault; // empty: sound XML, which the old reader must read the same
};

const std::vector<Case> kCases = {
    {"runs joined, paragraphs, tabs and breaks",
     R"(<w:document xmlns:w="u"><w:body><w:p><w:r><w:t>er@exa</w:t></w:r><w:r><w:rPr><w:b/></w:rPr>)"
     R"(<w:t>mple.com</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve"> a </w:t><w:tab/><w:t>b</w:t>)"
     R"(<w:br/><w:t>c</w:t></w:r></w:p></w:body></w:document>)",
     "er@example.com\n a \tb\nc\n", ""},
    {"whitespace between elements is layout, inside text elements it is text",
     "<a>\n  <t>  x  </t>\n  <b> y </b>\n <t>\n</t></a>", "  x   y \n", ""},
    {"references", "<t>&lt;a&gt; &amp; &quot;&apos; &#64;&#x41;&#x10400;</t>", "<a> & \"' @A\xF0\x90\x90\x80",
     ""},
    {"OpenDocument spaces, tabs, line breaks, links",
     "<office:text xmlns:office=\"o\" " + kOdf +
         R"(><text:p>a<text:s/>b<text:tab/>c<text:line-break/>d<x:s xmlns:x="other"/></text:p>)"
         R"(<text:p><text:a xmlns:xlink="l" xlink:href="MAILTO:x@y.org">w</text:a></text:p></office:text>)",
     "a b\tc\nd\n\nMAILTO:x@y.org\nw\n", ""},
    {"OpenDocument by its namespace, not its prefix",
     R"(<o:p xmlns:o="urn:oasis:names:tc:opendocument:xmlns:text:1.0"> <o:span> </o:span></o:p>)", "  \n",
     ""},
    {"relationship targets",
     R"(<Relationships><Relationship Target="mailto:a@b.org?subject=x&amp;y"/></Relationships>)",
     "\nmailto:a@b.org?subject=x&y\n", ""},
    {"comments, CDATA and instructions", "<t>a<!-- c@d.org --><![CDATA[<b>&amp;]]><?p q?>z</t>", "a<b>&amp;z",
     ""},
    {"line ends", "<t>a\r\nb\rc</t>", "a\nb\nc", ""},
    {"UTF-16 with its byte-order mark",
     utf16le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>\u00e9@x.org</t>"), "\xC3\xA9@x.org", ""},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF<t>\xD0\xB0@b.org</t>", "\xD0\xB0@b.org", ""},
    {"ISO 8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>caf\xE9</t>", "caf\xC3\xA9", ""},
    {"a document type's entities, not read, are left out",
     "<!DOCTYPE a SYSTEM \"a.dtd\"><a>x&nbsp;y <t>&nbsp; </t></a>", "xy  ", ""},
    {"nothing at all", "", "", ""},
    {"cut short", "<a><t>x@y.org</t><t>more", "x@y.orgmore\n", "Premature end of document. (line 1)"},
    {"cut inside a tag", "<a><t>x@y.org</t><t x=\"", "x@y.org\n", "Premature end of document. (line 1)"},
    {"tags that do not match, and what follows read", "<a>\n\n<b>one@x.org</c><t>two@y.org</t></a>",
     "one@x.org\ntwo@y.org", "Opening and ending tag mismatch. (line 3)"},
    {"an undeclared prefix", "<w:p>x</w:p>", "\nx\n", "Namespace prefix 'w' not declared (line 1)"},
    {"an undeclared entity", "<a>&nbsp;x</a>", "\nx", "Entity 'nbsp' not declared. (line 1)"},
    {"a bare ampersand", "<a>a & b</a>", "a \n& b", "Unexpected ' '. (line 1)"},
    {"bytes that are not UTF-8", "<a>\xFF@x.org</a>", "\n\xFF@x.org",
     "Encountered incorrectly encoded content. (line 1)"},
    {"a character XML does not have", "<a>\x01</a>", "\n\x01", "Invalid XML character. (line 1)"},
    {"a name that cannot begin so", "<a><t>a@b.cc</t><&t><t>d</t></a>", "a@b.cc\nd",
     "Unexpected '&'. (line 1)"},
    {"an attribute twice", "<a><t>a@b.cc</t><x a=\"1\" a=\"2\"/><t>m</t></a>", "a@b.cc\nm",
     "Attribute 'a' redefined. (line 1)"},
    {"markup that is none", "<a><t>a@b.cc</t><!x><t>m</t></a>", "a@b.cc\nm",
     "Expected '-', '[CDATA[', or 'DOCTYPE', but got 'x'. (line 1)"},
    {"\"]]>\" ending a longer run of brackets", "<a>]]]>y</a>", "]\n]]>y",
     "Sequence ']]>' not allowed in content. (line 1)"},
    {"text after the document", "<a/>\nb@c.org", "\nb@c.org\n", "Extra content at end of document. (line 2)"},
    {"an element after the document", "<a/><b x=\"1\">c@d.org</b>", "\nc@d.org",
     "Extra content at end of document. (line 1)"},
    {"tags written every way XML allows",
     "<a><t x = 'v>w'  y=\"1\">p@q.org</t ><t\n z='2'/><t\tk=\"&quot;\"/><t>\n</t></a>", "p@q.org\n", ""},
    {"an attribute twice among many",
     R"(<a><x a1="1" a2="2" a3="3" a4="4" a5="5" a6="6" a7="7" a8="8" a3="9"/><t>m</t></a>)", "\nm",
     "Attribute 'a3' redefined. (line 1)"},
};

TEST(OfficeXml, MarkupGivesItsText) {
    for (const Case& c : kCases) {
        // One more than the size makes a single piece of the whole, and keeps the step above 0 for
        // the empty document.
        const Read whole = read(c.xml, c.xml.size() + 1);
        EXPECT_EQ(whole.text, c.text) << c.what;
        EXPECT_EQ(whole.fault, c.fault) << c.what;
        // Pieces of 1 cut at every byte, so inside references, UTF-8 sequences, UTF-16 units and
        // CR LF pairs. Results are held to the whole reading, not to the table, so a failure here
        // means that the cutting changed something.
        for (std::size_t piece = 1; piece <= 5; ++piece) {
            const Read r = read(c.xml, piece);
            EXPECT_EQ(r.text, whole.text) << c.what << ", in pieces of " << piece;
            EXPECT_EQ(r.fault, whole.fault) << c.what << ", in pieces of " << piece;
        }
        if (c.fault.empty()) {
            std::string old;
            EXPECT_EQ(ravelin::test::AppendReferenceOfficeXmlText(c.xml, old), "") << c.what;
            EXPECT_EQ(old, c.text) << c.what << ": the old reader";
        } else {
            // Only the presence of a fault is compared; `old` is filled because the call needs it,
            // and is not looked at.
            std::string old;
            EXPECT_NE(ravelin::test::AppendReferenceOfficeXmlText(c.xml, old), "")
                << c.what << ": the old reader";
        }
    }
}

// A comment or a tag longer than a piece is found whole, and a long comment is not kept.
TEST(OfficeXml, ConstructsLongerThanAPiece) {
    // Replacing the first dash with "x" keeps the length at 1,048,576 and leaves a run of dashes,
    // nearly each of which could begin the closing "-->".
    const std::string xml = "<a><!--" + std::string(1 << 20, '-').replace(0, 1, "x") +
                            "--><t href=\"mailto:" + std::string(100000, 'm') + "@x.org\">t@u.org</t></a>";
    // At 4096 bytes a piece, the comment spans at least 256 pieces and the attribute value about
    // 25.
    const Read r = read(xml, 4096);
    EXPECT_EQ(r.fault, "");
    // The link target stands on a line of its own, before the text of its element; the comment
    // leaves nothing behind.
    EXPECT_EQ(r.text, "\nmailto:" + std::string(100000, 'm') + "@x.org\nt@u.org");
}

} // namespace
