// PDF documents through poppler's core library: the text of the pages, the targets of
// link annotations (mailto: links whose visible text is "write to us"), the notes, the
// document information and the XMP metadata. Scanning the file's bytes for /URI instead
// would miss every link kept in a compressed object stream, as most writers of the last
// fifteen years keep them. Not poppler's GLib interface: it stands on cairo, which the
// Windows build's poppler is made without, and a module that needs no GLib loads faster.
#include "documents/FormatReader.h"

#ifdef RAVELIN_HAVE_POPPLER
// poppler's Error.h (setErrorCallback) comes with its other headers.
#include <Annot.h>
#include <Catalog.h>
#include <Gfx.h>
#include <GlobalParams.h>
#include <Link.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <UTF.h>
#include <goo/GooString.h>
#include <goo/gmem.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>
#endif

namespace ravelin::documents {

#ifndef RAVELIN_HAVE_POPPLER

void ReadPdf(DocumentReader&, UnitResult&, const Document&) {
    throw ReadError("this build cannot read PDF documents");
}

#else

namespace {

// poppler reports what it met while reading (a broken cross-reference table it rebuilt,
// a cut stream) to one handler for the whole process, on the thread that reads; each
// thread's reading collects the first report that means text may be missing.
struct Faults {
    std::string first;
};
thread_local Faults* tCurrentFaults = nullptr;

void onPopplerError(ErrorCategory category, Goffset pos, const char* message) {
    if (!tCurrentFaults || !message || !tCurrentFaults->first.empty())
        return;
    // Warnings and unimplemented features are common in sound files and cost no text.
    // poppler's own words stay out: the category and where are this reader's to say.
    const char* kind = category == errSyntaxError ? "a syntax error"
                       : category == errIO        ? "a read error"
                       : category == errInternal  ? "an error inside the PDF library"
                                                  : nullptr;
    if (!kind)
        return;
    tCurrentFaults->first = pos >= 0 ? std::string(kind) + " at byte " + std::to_string(pos) : kind;
}

class CollectFaults {
public:
    explicit CollectFaults(Faults& faults) : outer_(tCurrentFaults) { tCurrentFaults = &faults; }
    ~CollectFaults() { tCurrentFaults = outer_; }
    CollectFaults(const CollectFaults&) = delete;
    CollectFaults& operator=(const CollectFaults&) = delete;

private:
    Faults* outer_;
};

// The handler goes in before the parameters are made, whose making may already report;
// they are made once and kept to the end, since the threads share them.
void setUpPoppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        setErrorCallback(&onPopplerError);
        if (!globalParams)
            globalParams = std::make_unique<GlobalParams>();
    });
}

// Watches the processor time of the input while poppler reads: its readers cannot be
// unwound, so once the time is up every byte of the file reads as its end, and drawing
// stops, which lets poppler finish quickly with what it has.
struct Watch {
    explicit Watch(DocumentReader& r) : reader(r) {}
    DocumentReader& reader;
    bool over = false;
    std::uint32_t work = 0;
    // `amount`: how much work since the last call, in bytes read or about that.
    bool tick(std::uint32_t amount) {
        if (over)
            return true;
        work += amount;
        if (work >= (1u << 16)) {
            work = 0;
            over = reader.overTime();
        }
        return over;
    }
};

// The document's bytes in memory, each read counted by the watch; poppler makes the
// streams of the document's objects from it, so they are counted too.
class WatchedStream : public BaseMemStream<const char> {
public:
    WatchedStream(const char* bytes, Goffset start, Goffset length, Object&& dict, Watch& watch)
        : BaseMemStream(bytes, start, length, std::move(dict)), watch_(watch) {}
    BaseStream* copy() override {
        return new WatchedStream(buf, getStart(), getLength(), dict.copy(), watch_);
    }
    Stream* makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict) override {
        const Goffset end = getStart() + getLength();
        const Goffset size = !limited || start + length > end ? end - start : length;
        return new WatchedStream(buf, start, size, std::move(dict), watch_);
    }
    int getChar() override { return watch_.tick(1) ? EOF : BaseMemStream::getChar(); }
    int lookChar() override { return watch_.over ? EOF : BaseMemStream::lookChar(); }

private:
    // Byte by byte, so that each is counted.
    bool hasGetChars() override { return false; }
    Watch& watch_;
};

bool drawingAborted(void* watch) {
    return static_cast<Watch*>(watch)->tick(1u << 10);
}

// A stream's filters can expand a few bytes into gigabytes, which poppler would read to
// the end (a page's text is drawn from the whole of its content stream, and an image is
// read through to be skipped). Each filtered stream is measured first, under the limits
// of a compressed member, and one past them is left out: read as empty. Images are read
// as empty anyway, since no text is taken from them. The streams that hold objects and
// the cross-reference table are poppler's own business, read before this can look.
void boundStreams(PDFDoc& pdf, DocumentReader& reader, Watch& watch, const std::string& name,
                  UnitResult& out) {
    static const char kNothing[1] = {};
    XRef* const xref = pdf.getXRef();
    const ReadLimits& limits = reader.limits();
    std::vector<unsigned char> buffer(std::size_t{1} << 16);
    for (int num = 1; num < xref->getNumObjects() && !watch.over; ++num) {
        const XRefEntry* entry = xref->getEntry(num, false);
        if (!entry || entry->type != xrefEntryUncompressed)
            continue;
        const Ref ref{num, entry->gen};
        Object object = xref->fetch(ref);
        if (!object.isStream())
            continue;
        Stream* const stream = object.getStream();
        Dict* const dict = stream->getDict();
        if (!dict || dict->is("ObjStm") || dict->is("XRef"))
            continue;
        auto empty = [&] {
            const Object nothing(
                static_cast<Stream*>(new MemStream(kNothing, 0, 0, Object(dict->copy(xref)))));
            xref->setModifiedObject(&nothing, ref);
        };
        if (dict->lookup("Subtype").isName("Image")) {
            empty();
            continue;
        }
        if (stream == stream->getBaseStream())
            continue; // no filter: its bytes are the file's own
        const double raw = static_cast<double>(std::max<Goffset>(stream->getBaseStream()->getLength(), 1));
        std::uint64_t expanded = 0;
        std::string past;
        stream->reset();
        while (past.empty() && !watch.over) {
            const int n = stream->doGetChars(static_cast<int>(buffer.size()), buffer.data());
            if (n <= 0)
                break;
            expanded += static_cast<std::uint64_t>(n);
            reader.spend(static_cast<std::uint64_t>(n));
            if (expanded > limits.maxMemberSize)
                past =
                    "expands past " + std::to_string(limits.maxMemberSize >> 20) + " MiB (--max-member-size)";
            else if (expanded > limits.ratioFloor && static_cast<double>(expanded) > limits.maxRatio * raw)
                past = "expands more than " + std::to_string(static_cast<long long>(limits.maxRatio)) +
                       " times its compressed size (--max-ratio)";
        }
        stream->close();
        if (!past.empty()) {
            empty();
            out.messages.push_back(
                {Reason(name, "a stream (object " + std::to_string(num) + ") " + past + "; left out"), true});
        }
    }
}

// How many pages the page tree holds: each node counted once, however often the tree
// names it, so that neither a loop nor a node shared many times can make it endless.
// Nodes and pages told apart as poppler's catalogue tells them.
int pagesInTree(XRef* xref, const Object& catalog) {
    const Object& rootRef = catalog.dictLookupNF("Pages");
    if (!rootRef.isRef())
        return 0;
    std::unordered_set<int> seen{rootRef.getRefNum()};
    std::vector<std::pair<Object, int>> path; // a node's kids, and the next to look at
    path.emplace_back(catalog.dictLookup("Pages").dictLookup("Kids"), 0);
    int pages = 0;
    while (!path.empty()) {
        auto& [kids, next] = path.back();
        if (!kids.isArray() || next >= kids.arrayGetLength()) {
            path.pop_back();
            continue;
        }
        const Object& kidRef = kids.arrayGetNF(next++);
        if (!kidRef.isRef() || !seen.insert(kidRef.getRefNum()).second)
            continue;
        const Object kid = kidRef.fetch(xref);
        if (kid.isDict("Page") || (kid.isDict() && !kid.getDict()->hasKey("Kids")))
            ++pages;
        else if (kid.isDict())
            path.emplace_back(kid.dictLookup("Kids"), 0);
    }
    return pages;
}

// A page count that lies (larger than the file could hold, smaller than the tree, not a
// number) makes poppler read no page, or too few: the count is set to what the tree holds,
// before poppler first asks for it. What was done, for the reader to say; empty when the
// count was right.
std::string mendPageCount(PDFDoc& pdf) {
    XRef* const xref = pdf.getXRef();
    const Object catalog = xref->getCatalog();
    if (!catalog.isDict())
        return {};
    const Object& rootRef = catalog.dictLookupNF("Pages");
    Object root = catalog.dictLookup("Pages");
    if (!rootRef.isRef() || !root.isDict())
        return {};
    const int pages = pagesInTree(xref, catalog);
    const Object count = root.dictLookup("Count");
    if (pages == 0 || (count.isNum() && count.getNum() >= pages && count.getNum() <= xref->getNumObjects()))
        return {};
    root.dictSet("Count", Object(pages));
    xref->setModifiedObject(&root, rootRef.getRef());
    return "its page count is wrong; the " + std::to_string(pages) + " pages of its page tree were read";
}

// A line that ends in a hyphen goes on in the next without it, as pdftotext joins them,
// so that an address broken at a hyphen between two lines is found as it finds it.
void appendJoined(std::string& out, std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        if (end > pos && text[end - 1] == '-' && end + 1 < text.size()) {
            out.append(text.substr(pos, end - 1 - pos));
        } else {
            out.append(text.substr(pos, end + 1 - pos));
        }
        pos = end + 1;
    }
}

void feedLine(DocumentText& text, std::string_view s) {
    if (!s.empty()) {
        text.feed(s);
        text.feed("\n");
    }
}

// A PDF text string (UTF-16 after its byte-order mark, or PDFDocEncoding) in UTF-8. A
// broken UTF-16 sequence costs a character, not the string.
std::string utf8Of(const GooString* s) {
    std::string out;
    if (!s)
        return out;
    Unicode* codes = nullptr;
    const int n = TextStringToUCS4(s->toStr(), &codes);
    const std::unique_ptr<Unicode, void (*)(void*)> owned(codes, &gfree);
    for (int i = 0; i < n; ++i)
        AppendUtf8(codes[i], out);
    return out;
}

// The text of the page inside its crop box in reading order, taken as poppler's GLib
// interface takes it (a selection of the whole page), which this reader stood on before:
// the same lines, so the same addresses. The annotations' appearances are not drawn;
// their contents are read on their own.
std::string pageText(Page& page, Watch& watch) {
    TextOutputDev device(nullptr, true, 0, false, false);
    // The drawing ends the page once more as it goes, which leaves the device's text
    // empty: the text is taken before.
    const std::unique_ptr<Gfx> gfx(
        page.createGfx(&device, 72.0, 72.0, 0, false, true, -1, -1, -1, -1, false, &drawingAborted, &watch));
    page.display(gfx.get());
    device.endPage();
    const bool turned = page.getRotate() == 90 || page.getRotate() == 270;
    const PDFRectangle all(0, 0, turned ? page.getCropHeight() : page.getCropWidth(),
                           turned ? page.getCropWidth() : page.getCropHeight());
    const std::unique_ptr<GooString> text(device.getSelectionText(&all, selectionStyleGlyph));
    return text ? text->toStr() : std::string();
}

// The links go last first, as this reader has always given them.
void readLinkTargets(Page& page, DocumentText& text) {
    const Links links(page.getAnnots());
    const std::vector<AnnotLink*>& all = links.getLinks();
    for (auto l = all.rbegin(); l != all.rend(); ++l) {
        const LinkAction* action = (*l)->getAction();
        if (action && action->getKind() == actionURI)
            feedLine(text, static_cast<const LinkURI*>(action)->getURI());
    }
}

void readPage(Page& page, DocumentText& text, std::string& buffer, Watch& watch) {
    buffer.clear();
    appendJoined(buffer, pageText(page, watch));
    buffer += "\n\n";
    text.feed(buffer);
    // Links whose target is a mail address often show other words, and notes keep text
    // that the page does not show.
    readLinkTargets(page, text);
    if (Annots* annots = page.getAnnots())
        for (Annot* annot : annots->getAnnots())
            if (annot->getType() != Annot::typeLink)
                feedLine(text, utf8Of(annot->getContents()));
}

void readInformation(PDFDoc& pdf, DocumentText& text) {
    for (const char* key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer"})
        feedLine(text, utf8Of(pdf.getDocInfoStringEntry(key).get()));
    if (Catalog* catalog = pdf.getCatalog(); catalog && catalog->isOk())
        if (const std::unique_ptr<GooString> xmp = catalog->readMetadata())
            feedLine(text, xmp->toStr());
}

// In the words poppler's other interfaces use, so that the message stays the same.
const char* whyNotOpened(int code) {
    switch (code) {
    case errBadCatalog:
        return "Failed to read the document catalog";
    case errDamaged:
        return "PDF document is damaged";
    default:
        return "Failed to load document";
    }
}

} // namespace

void ReadPdf(DocumentReader& reader, UnitResult& out, const Document& document) {
    const std::string bytes = reader.readAll(document.rest, document.head);
    const std::string& name = document.name;
    setUpPoppler();
    Faults faults;
    const CollectFaults collect(faults);
    Watch watch(reader);
    // The document owns its stream, which reads `bytes` in place.
    PDFDoc pdf(
        new WatchedStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull), watch));
    if (!pdf.isOk()) {
        if (pdf.getErrorCode() == errEncrypted)
            throw ReadError("the PDF document needs a password to be opened");
        // What poppler could not make a document of is still read, as bytes.
        reader.scanText(out, name, bytes);
        out.messages.push_back(
            {Reason(name, std::string("not a readable PDF document (") + whyNotOpened(pdf.getErrorCode()) +
                              "); its bytes were read as text"),
             true});
        return;
    }
    boundStreams(pdf, reader, watch, name, out);
    if (const std::string mended = mendPageCount(pdf); !mended.empty())
        out.messages.push_back({Reason(name, "damaged PDF document: " + mended), true});
    {
        DocumentText text(reader, out, name);
        std::string buffer;
        const int pages = pdf.getNumPages();
        for (int i = 1; i <= pages && !watch.over; ++i)
            if (Page* page = pdf.getPage(i))
                readPage(*page, text, buffer, watch);
        if (!watch.over)
            readInformation(pdf, text);
    }
    // What was read stays; the input is given up as any other past its budget.
    if (watch.over)
        throw BudgetError(reader.overTimeReason());
    if (!faults.first.empty())
        out.messages.push_back(
            {Reason(name, "damaged PDF document, read as far as it could be rebuilt (" + faults.first + ")"),
             true});
}

#endif

} // namespace ravelin::documents
