// PDF documents through poppler's core library: the text of the pages, the targets of
// link annotations (mailto: links whose visible text is "write to us"), the notes, the
// document information and the XMP metadata. Scanning the file's bytes for /URI instead
// would miss every link kept in a compressed object stream, as most writers of the last
// fifteen years keep them. Not poppler's GLib interface: it stands on cairo, which the
// Windows build's poppler is made without, and a module that needs no GLib loads faster.
#include "FormatReader.h"

#ifdef RAVELIN_HAVE_POPPLER
// poppler's Error.h (setErrorCallback) comes with its other headers: <Error.h> would be
// extraction/Error.h.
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
    const char* kind = category == errSyntaxError ? "Syntax error"
                       : category == errIO        ? "IO error"
                       : category == errInternal  ? "Internal error"
                                                  : nullptr;
    if (!kind)
        return;
    std::string report = std::string(kind) + " at position " + std::to_string(pos) + ": " + message;
    report.resize(std::min<std::size_t>(report.size(), 200));
    tCurrentFaults->first = std::move(report);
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
std::string pageText(Page& page) {
    TextOutputDev device(nullptr, true, 0, false, false);
    // The drawing ends the page once more as it goes, which leaves the device's text
    // empty: the text is taken before.
    const std::unique_ptr<Gfx> gfx(
        page.createGfx(&device, 72.0, 72.0, 0, false, true, -1, -1, -1, -1, false, nullptr, nullptr));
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

void readPage(Page& page, DocumentText& text, std::string& buffer) {
    buffer.clear();
    appendJoined(buffer, pageText(page));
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
    // The document owns its stream, which reads `bytes` in place.
    PDFDoc pdf(new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull)));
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
    {
        DocumentText text(reader, out, name);
        std::string buffer;
        const int pages = pdf.getNumPages();
        for (int i = 1; i <= pages; ++i)
            if (Page* page = pdf.getPage(i))
                readPage(*page, text, buffer);
        readInformation(pdf, text);
    }
    if (!faults.first.empty())
        out.messages.push_back(
            {Reason(name, "damaged PDF document, read as far as it could be rebuilt: " + faults.first),
             true});
}

#endif

} // namespace ravelin::documents
