// PDF documents through poppler's GLib interface: it is the one poppler interface of this
// Debian that gives the targets of link annotations (mailto: links whose visible text is
// "write to us"), besides the text of the pages, the document information and the XMP
// metadata. Scanning the file's bytes for /URI instead would miss every link kept in a
// compressed object stream, as most writers of the last fifteen years keep them.
#include "FormatReader.h"

#ifdef RAVELIN_HAVE_POPPLER
#include "GObjectPtr.h"

#include <poppler.h>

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

using GString = GOwnedString;

// poppler reports what it met while reading (a broken cross-reference table it rebuilt,
// a cut stream) through GLib's log, on the thread that reads; each thread's reading
// collects the first report that means text may be missing.
struct Faults {
    std::string first;
};
thread_local Faults* tCurrentFaults = nullptr;

void onPopplerLog(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    if (!tCurrentFaults || !message || !tCurrentFaults->first.empty())
        return;
    const std::string_view m(message);
    // Warnings and unimplemented features are common in sound files and cost no text.
    if (m.starts_with("Syntax error") || m.starts_with("IO error") || m.starts_with("Internal error"))
        tCurrentFaults->first = std::string(m.substr(0, 200));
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

void feedString(DocumentText& text, const char* s) {
    if (s && *s) {
        text.feed(s);
        text.feed("\n");
    }
}

void feedOwned(DocumentText& text, GString s) {
    feedString(text, s.get());
}

void readPage(PopplerPage* page, DocumentText& text, std::string& buffer) {
    buffer.clear();
    if (GString t{poppler_page_get_text(page)})
        appendJoined(buffer, t.get());
    buffer += "\n\n";
    text.feed(buffer);
    // Links whose target is a mail address often show other words, and notes keep text
    // that the page does not show.
    GList* links = poppler_page_get_link_mapping(page);
    for (GList* l = links; l; l = l->next) {
        const auto* mapping = static_cast<const PopplerLinkMapping*>(l->data);
        const PopplerAction* action = mapping->action;
        if (action && action->type == POPPLER_ACTION_URI)
            feedString(text, action->uri.uri);
    }
    poppler_page_free_link_mapping(links);
    GList* annots = poppler_page_get_annot_mapping(page);
    for (GList* l = annots; l; l = l->next) {
        const auto* mapping = static_cast<const PopplerAnnotMapping*>(l->data);
        if (mapping->annot && poppler_annot_get_annot_type(mapping->annot) != POPPLER_ANNOT_LINK)
            feedOwned(text, GString{poppler_annot_get_contents(mapping->annot)});
    }
    poppler_page_free_annot_mapping(annots);
}

void readInformation(PopplerDocument* document, DocumentText& text) {
    feedOwned(text, GString{poppler_document_get_title(document)});
    feedOwned(text, GString{poppler_document_get_author(document)});
    feedOwned(text, GString{poppler_document_get_subject(document)});
    feedOwned(text, GString{poppler_document_get_keywords(document)});
    feedOwned(text, GString{poppler_document_get_creator(document)});
    feedOwned(text, GString{poppler_document_get_producer(document)});
    feedOwned(text, GString{poppler_document_get_metadata(document)});
}

} // namespace

void ReadPdf(DocumentReader& reader, UnitResult& out, const Document& document) {
    const std::string bytes = reader.readAll(document.rest, document.head);
    const std::string& name = document.name;
    static std::once_flag once;
    std::call_once(once, [] {
        g_log_set_handler("Poppler", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), &onPopplerLog, nullptr);
    });
    Faults faults;
    const CollectFaults collect(faults);
    std::unique_ptr<GBytes, void (*)(GBytes*)> data(g_bytes_new_static(bytes.data(), bytes.size()),
                                                    &g_bytes_unref);
    GError* error = nullptr;
    GPtr<PopplerDocument> pdf(poppler_document_new_from_bytes(data.get(), nullptr, &error));
    if (!pdf) {
        const bool encrypted =
            error && error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED;
        const std::string why = error && error->message ? error->message : "unknown error";
        if (error)
            g_error_free(error);
        if (encrypted)
            throw ReadError("the PDF document needs a password to be opened");
        // What poppler could not make a document of is still read, as bytes.
        reader.scanText(out, name, bytes);
        out.messages.push_back(
            {Reason(name, "not a readable PDF document (" + why + "); its bytes were read as text"), true});
        return;
    }
    {
        DocumentText text(reader, out, name);
        std::string buffer;
        const int pages = poppler_document_get_n_pages(pdf.get());
        for (int i = 0; i < pages; ++i)
            if (GPtr<PopplerPage> page{poppler_document_get_page(pdf.get(), i)})
                readPage(page.get(), text, buffer);
        readInformation(pdf.get(), text);
    }
    if (!faults.first.empty())
        out.messages.push_back(
            {Reason(name, "damaged PDF document, read as far as it could be rebuilt: " + faults.first),
             true});
}

#endif

} // namespace ravelin::documents
