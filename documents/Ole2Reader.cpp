// Word, Excel and PowerPoint 97-2003 documents and Outlook messages: OLE2 compound files,
// whose container libgsf reads; the text of each kind is walked here. Each stream the
// walk of its kind does not know (summary information, embedded objects, a kind of
// compound file not known at all) is read for its runs of text, so that nothing is lost
// to a structure left unread.
#include "FormatReader.h"

#ifdef RAVELIN_HAVE_GSF
#include "GLibLog.h"
#include "GObjectPtr.h"
#include "Ole2Text.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#endif

namespace ravelin::documents {

#ifndef RAVELIN_HAVE_GSF

void ReadOle2(DocumentReader&, UnitResult&, const Document&) {
    throw ReadError("this build cannot read Word, Excel, PowerPoint 97-2003 documents or Outlook messages");
}

#else

namespace {

constexpr int kMaxStorageDepth = 32;

// Every entry of a compound file is a GsfInfile; a stream is one without children.
bool isStorage(GsfInput* input) {
    return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}

// The file being read, and what was found broken in its container: a stream that claims
// more than the file holds or whose sectors end before it does, an entry that cannot be
// opened, or whatever libgsf complains of (a directory entry that points back into the
// tree, an allocation chain that loops), which drops entries from its tree without a
// word to its caller. Any of it and the runs of text of the whole file are read too, so
// that nothing the walk missed is lost.
struct Container {
    std::string_view bytes;
    std::size_t sector; // streams are read a sector at a time, to keep all before a bad one
    const glib::LibraryLog& libraryLog;
    std::string damage; // the first finding
    bool runsRead = false;
    // The entries of libgsf's tree the walk met: fewer than the directory holds, and
    // some are not linked into the tree (a sibling link cut), which libgsf cannot know.
    std::int64_t reached = 0;
    bool linksChecked = false;

    bool damaged() const { return !damage.empty() || libraryLog.complaints > 0; }
    void note(std::string why) {
        if (damage.empty())
            damage = std::move(why);
    }
};

// An entry's name in a message: some begin with a control character ("\x05Summary
// Information"), which a terminal would act on.
std::string shownName(const char* name) {
    std::string shown = std::string("\"") + name + "\"";
    for (char& c : shown)
        c = c >= 0 && c < ' ' ? '?' : c;
    return shown;
}

// visit(child, name) for each entry of a storage.
template <class Visit> void forEachChild(GsfInfile* storage, Container& container, Visit visit) {
    const int n = gsf_infile_num_children(storage);
    container.reached += std::max(n, 0);
    for (int i = 0; i < n; ++i) {
        GPtr<GsfInput> child{gsf_infile_child_by_index(storage, i)};
        const char* name = gsf_infile_name_by_index(storage, i);
        if (child && name)
            visit(child, std::string_view(name));
        else
            container.note("the entry " + (name ? shownName(name) + " " : std::string()) +
                           "cannot be opened");
    }
}

// A message's attachment: its bytes, or the storage of a message embedded whole.
struct Attachment {
    std::string name;
    std::string bytes;
    GPtr<GsfInfile> message;
};

class Ole2Walk {
public:
    Ole2Walk(DocumentReader& reader, Container& container) : reader_(reader), container_(container) {}

    std::string text;
    std::vector<Attachment> attachments;
    std::string fault; // the first structure that could not be read whole

    void document(GsfInfile* root) {
        if (GPtr<GsfInput> word{gsf_infile_child_by_name(root, "WordDocument")}) {
            const std::string fib = stream(word.get());
            std::string table;
            if (fib.size() > 0x0B) {
                const bool one = (static_cast<unsigned char>(fib[0x0B]) & 0x02) != 0;
                if (GPtr<GsfInput> t{gsf_infile_child_by_name(root, one ? "1Table" : "0Table")})
                    table = stream(t.get());
            }
            note(ole2::WordText(fib, table, text));
            others(root, {"WordDocument"}, 0);
        } else if (GPtr<GsfInput> book{FirstChild(root, {"Workbook", "Book", "WORKBOOK", "BOOK"})}) {
            note(ole2::ExcelText(stream(book.get()), text));
            others(root, {gsf_input_name(book.get())}, 0);
        } else if (GPtr<GsfInput> slides{gsf_infile_child_by_name(root, "PowerPoint Document")}) {
            note(ole2::PowerPointText(stream(slides.get()), text));
            others(root, {"PowerPoint Document"}, 0);
        } else if (GPtr<GsfInput> package{gsf_infile_child_by_name(root, "EncryptedPackage")}) {
            // A document of Office 2007 or later saved with a password: its zip is
            // encrypted whole, and only the streams that describe the encryption are plain.
            note("encrypted: needs a password; the document's text was not read");
            others(root, {"EncryptedPackage"}, 0);
        } else if (isMessage(root)) {
            message(root, 0);
        } else {
            others(root, {}, 0);
        }
    }

    // An Outlook message: its properties, its recipients' and its attachments'.
    void message(GsfInfile* storage, int depth) {
        const int codePage = messageCodePage(storage);
        forEachChild(storage, container_, [&](GPtr<GsfInput>& child, std::string_view cn) {
            if (cn.starts_with("__attach_version1.0_") && isStorage(child.get())) {
                attachment(GSF_INFILE(child.get()), codePage, depth);
            } else if (cn.starts_with("__recip_version1.0_") && isStorage(child.get())) {
                properties(GSF_INFILE(child.get()), codePage, nullptr, depth + 1);
            } else if (cn.starts_with("__substg1.0_") || cn == "__properties_version1.0" ||
                       cn == "__nameid_version1.0") {
                if (!isStorage(child.get()))
                    property(child.get(), cn, codePage, nullptr);
                else // the names of named properties: no text, but entries all the same
                    container_.reached += entries(GSF_INFILE(child.get()), depth + 1);
            } else {
                other(child.get(), depth + 1);
            }
        });
    }

private:
    static GsfInput* FirstChild(GsfInfile* root, std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (GsfInput* child = gsf_infile_child_by_name(root, n))
                return child;
        return nullptr;
    }

    static bool isMessage(GsfInfile* root) {
        const int n = gsf_infile_num_children(root);
        for (int i = 0; i < n; ++i) {
            const char* child = gsf_infile_name_by_index(root, i);
            if (child && std::string_view(child).starts_with("__substg1.0_"))
                return true;
        }
        return false;
    }

    void note(const std::string& why) {
        if (fault.empty() && !why.empty())
            fault = why;
    }

    // A stream as far as its sectors go: no stream holds more than the whole file, and
    // what came before a sector that cannot be read is kept.
    std::string stream(GsfInput* input) {
        const gsf_off_t declared = gsf_input_size(input);
        if (declared <= 0)
            return {};
        const std::string name = gsf_input_name(input) ? "the stream " + shownName(gsf_input_name(input))
                                                       : std::string("a stream");
        std::size_t size = container_.bytes.size();
        if (static_cast<std::uint64_t>(declared) > size)
            container_.note(name + " claims " + std::to_string(declared) +
                            " bytes, more than the whole file");
        else
            size = static_cast<std::size_t>(declared);
        std::string bytes;
        bytes.reserve(size);
        while (bytes.size() < size) {
            const std::size_t at = bytes.size();
            const std::size_t n = std::min(container_.sector, size - at);
            bytes.resize(at + n);
            if (!gsf_input_read(input, n, reinterpret_cast<guint8*>(bytes.data() + at))) {
                bytes.resize(at);
                container_.note(name + " ends before its size, at byte " + std::to_string(at));
                break;
            }
        }
        return bytes;
    }

    // Every stream and storage of `storage` but the named ones, read for their runs of text.
    void others(GsfInfile* storage, std::initializer_list<std::string_view> known, int depth) {
        forEachChild(storage, container_, [&](GPtr<GsfInput>& child, std::string_view name) {
            if (std::find(known.begin(), known.end(), name) == known.end())
                other(child.get(), depth + 1);
        });
    }

    void other(GsfInput* child, int depth) {
        if (isStorage(child)) {
            if (depth < kMaxStorageDepth)
                others(GSF_INFILE(child), {}, depth);
            return;
        }
        ole2::TextRuns(stream(child), text);
    }

    // The code page of a message's 8-bit strings, from its fixed-size properties.
    int messageCodePage(GsfInfile* storage) {
        GPtr<GsfInput> fixed{gsf_infile_child_by_name(storage, "__properties_version1.0")};
        return fixed ? ole2::MessageCodePage(stream(fixed.get())) : 1252;
    }

    // A property stream, __substg1.0_IIIITTTT with the property's id and type.
    void property(GsfInput* input, std::string_view streamName, int codePage, Attachment* attachment) {
        if (!streamName.starts_with("__substg1.0_") || streamName.size() < 20) {
            return; // the fixed-size properties and the names of named properties: no text
        }
        const std::string_view id = streamName.substr(12, 4);
        const std::string_view type = streamName.substr(16, 4);
        if (attachment && id == "3701" && type == "0102") {
            attachment->bytes = stream(input);
            return;
        }
        const std::string bytes = stream(input);
        std::string value;
        if (type == "001F" || type == "101F") {
            ole2::AppendUtf16(bytes, value);
        } else if (type == "001E" || type == "101E") {
            ole2::AppendCodePage(bytes, codePage, value);
        } else if (type == "0102" && id == "1009") {
            // The body as compressed RTF: its text in RTF, as Outlook keeps it.
            if (!ole2::DecompressRtf(bytes, reader_.limits().maxMemberSize, value))
                note("the compressed RTF body is damaged");
        } else if (type == "0102" && id == "1013") {
            ole2::AppendCodePage(bytes, codePage, value); // the HTML body
        } else {
            ole2::TextRuns(bytes, text); // entry ids and search keys hold addresses too
            return;
        }
        if (attachment && (id == "3707" || (id == "3704" && attachment->name.empty()) ||
                           (id == "3001" && attachment->name.empty())))
            attachment->name = value.substr(0, value.find('\0'));
        text += value;
        text += '\n';
    }

    void properties(GsfInfile* storage, int codePage, Attachment* attachment, int depth) {
        forEachChild(storage, container_, [&](GPtr<GsfInput>& child, std::string_view cn) {
            if (attachment && cn.starts_with("__substg1.0_3701000D") && isStorage(child.get())) {
                container_.reached += entries(GSF_INFILE(child.get()), depth + 1);
                attachment->message.reset(GSF_INFILE(child.release()));
            } else if (isStorage(child.get())) {
                other(child.get(), depth + 1);
            } else {
                property(child.get(), cn, codePage, attachment);
            }
        });
    }

    // The entries below a storage walked later (a message embedded in a message).
    std::int64_t entries(GsfInfile* storage, int depth) {
        const int n = gsf_infile_num_children(storage);
        std::int64_t count = std::max(n, 0);
        for (int i = 0; i < n && depth < kMaxStorageDepth; ++i)
            if (GPtr<GsfInput> child{gsf_infile_child_by_index(storage, i)}; child && isStorage(child.get()))
                count += entries(GSF_INFILE(child.get()), depth + 1);
        return count;
    }

    void attachment(GsfInfile* storage, int codePage, int depth) {
        Attachment a;
        properties(storage, codePage, &a, depth + 1);
        if (a.name.empty())
            a.name = "attachment";
        if (!a.bytes.empty() || a.message)
            attachments.push_back(std::move(a));
    }

    DocumentReader& reader_;
    Container& container_;
};

void readCompound(DocumentReader& reader, UnitResult& out, const std::string& name, GsfInfile* root,
                  bool message, int depth, Container& container);

// A walk's text under the document's name, its fault named, then its attachments read as
// documents of their own. The first walk to meet the container's damage reads the runs of
// text of the whole file with its own.
void finish(DocumentReader& reader, UnitResult& out, const std::string& name, Ole2Walk& walk, int depth,
            Container& container) {
    if (!std::exchange(container.linksChecked, true) &&
        ole2::DirectoryEntries(container.bytes) > container.reached)
        container.note("entries of its directory are not linked into its tree");
    if (container.damaged() && !container.runsRead) {
        container.runsRead = true;
        ole2::TextRuns(container.bytes, walk.text);
        out.messages.push_back(
            {Reason(name,
                    "damaged compound file: " +
                        (container.damage.empty() ? std::string("its directory or allocation tables do not "
                                                                "hold together")
                                                  : container.damage) +
                        "; the runs of text of the whole file were read as well"),
             true});
    }
    reader.scanText(out, name, walk.text);
    if (!walk.fault.empty())
        out.messages.push_back({Reason(name, walk.fault), true});
    for (Attachment& a : walk.attachments) {
        const std::string member = name + ":" + a.name;
        if (depth + 1 > DocumentReader::kMaxDepth) {
            out.messages.push_back({Reason(member, "attachments nested too deep"), true});
        } else if (a.message) {
            readCompound(reader, out, member, a.message.get(), true, depth + 1, container);
        } else {
            MemorySource source(a.bytes);
            reader.read(out, member, source, depth + 1);
        }
    }
}

void readCompound(DocumentReader& reader, UnitResult& out, const std::string& name, GsfInfile* root,
                  bool message, int depth, Container& container) {
    Ole2Walk walk(reader, container);
    if (message)
        walk.message(root, 0);
    else
        walk.document(root);
    finish(reader, out, name, walk, depth, container);
}

} // namespace

void ReadOle2(DocumentReader& reader, UnitResult& out, const Document& document) {
    const std::string bytes = reader.readAll(document.rest, document.head);
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        glib::CatchLibraryLog();
    });
    const glib::LibraryLog libraryLog;
    GPtr<GsfInput> input{gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                              static_cast<gsf_off_t>(bytes.size()), FALSE)};
    GError* error = nullptr;
    GPtr<GsfInfile> root{input ? gsf_infile_msole_new(input.get(), &error) : nullptr};
    if (error)
        g_error_free(error); // libgsf's words; the tool says it in its own
    if (!root) {
        std::string text;
        ole2::TextRuns(bytes, text);
        reader.scanText(out, document.name, text);
        out.messages.push_back(
            {Reason(document.name,
                    "damaged compound file (its header, allocation tables or directory cannot be "
                    "read); its runs of text were read"),
             true});
        return;
    }
    const std::size_t shift = bytes.size() > 0x1F ? static_cast<unsigned char>(bytes[0x1E]) : 9;
    Container container{bytes, std::size_t{1} << (shift == 12 ? 12 : 9), libraryLog, {}, false};
    readCompound(reader, out, document.name, root.get(), false, document.depth, container);
}

#endif

} // namespace ravelin::documents
