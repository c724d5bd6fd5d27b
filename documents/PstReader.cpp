// Outlook's personal folders (.pst) and offline folders (.ost), through libpff: every
// folder's messages, contacts, calendar items, notes and tasks, each with all its
// properties (headers, sender, recipients, subject, bodies, every address field of a
// contact, organizer and attendees), its attachments read as documents of their own.
// libpff undoes the file's obfuscation (a password does not encrypt it), and reads the
// file through a handle of libbfio over the document's own source, so that a large file
// on disk is not read into memory whole.
#include "FormatReader.h"

#ifdef RAVELIN_HAVE_LIBPFF
#include "Ole2Text.h"

#include <libbfio.h>
#include <libpff.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>
#endif

namespace ravelin::documents {

#ifndef RAVELIN_HAVE_LIBPFF

void ReadPst(DocumentReader&, UnitResult&, const Document&) {
    throw ReadError("this build cannot read Outlook data files (.pst, .ost)");
}

#else

namespace {

// libpff's errors are backtraces in its own words: freed unread, the tool says what
// could not be read in its own.
struct PffError {
    libpff_error_t* error = nullptr;
    ~PffError() { clear(); }
    void clear() {
        if (error)
            libpff_error_free(&error);
        error = nullptr;
    }
    libpff_error_t** operator&() {
        clear();
        return &error;
    }
};

struct BfioError {
    libbfio_error_t* error = nullptr;
    ~BfioError() {
        if (error)
            libbfio_error_free(&error);
    }
};

struct ItemPtr {
    libpff_item_t* item = nullptr;
    ItemPtr() = default;
    ItemPtr(const ItemPtr&) = delete;
    ItemPtr& operator=(const ItemPtr&) = delete;
    ItemPtr(ItemPtr&& o) noexcept : item(std::exchange(o.item, nullptr)) {}
    ~ItemPtr() {
        if (item)
            libpff_item_free(&item, nullptr);
    }
    libpff_item_t* get() const { return item; }
    libpff_item_t** operator&() { return &item; }
};

template <class T, int (*Free)(T**, libpff_error_t**)> struct PffPtr {
    T* p = nullptr;
    PffPtr() = default;
    PffPtr(const PffPtr&) = delete;
    PffPtr& operator=(const PffPtr&) = delete;
    ~PffPtr() {
        if (p)
            Free(&p, nullptr);
    }
    T** operator&() { return &p; }
    T* get() const { return p; }
};
using RecordSetPtr = PffPtr<libpff_record_set_t, libpff_record_set_free>;
using RecordEntryPtr = PffPtr<libpff_record_entry_t, libpff_record_entry_free>;
using MultiValuePtr = PffPtr<libpff_multi_value_t, libpff_multi_value_free>;

// The document's bytes as libbfio asks for them: a seekable source directly (a file on
// disk), any other from memory. A failure of the source is kept, to be raised once libpff
// has returned: no exception may unwind through it.
struct SourceHandle {
    ByteSource* source = nullptr;
    std::string_view memory; // when not null, the bytes themselves
    std::uint64_t size = 0;
    std::uint64_t at = 0;
    std::exception_ptr failure;
};

SourceHandle* handleOf(intptr_t* io) {
    return reinterpret_cast<SourceHandle*>(io);
}

int freeHandle(intptr_t** io, libbfio_error_t**) {
    *io = nullptr; // owned by the reader
    return 1;
}
int cloneHandle(intptr_t**, intptr_t*, libbfio_error_t**) {
    return -1;
}
int openHandle(intptr_t*, int flags, libbfio_error_t**) {
    return (flags & LIBBFIO_ACCESS_FLAG_WRITE) ? -1 : 1;
}
int closeHandle(intptr_t*, libbfio_error_t**) {
    return 0;
}
ssize_t readHandle(intptr_t* io, uint8_t* buffer, size_t size, libbfio_error_t**) {
    SourceHandle& h = *handleOf(io);
    if (h.failure)
        return -1;
    const std::uint64_t left = h.at < h.size ? h.size - h.at : 0;
    size = static_cast<size_t>(std::min<std::uint64_t>(size, left));
    if (!h.source) {
        std::memcpy(buffer, h.memory.data() + h.at, size);
        h.at += size;
        return static_cast<ssize_t>(size);
    }
    std::size_t got = 0;
    try {
        while (got < size) {
            const std::size_t n = h.source->read(reinterpret_cast<char*>(buffer) + got, size - got);
            if (n == 0)
                break;
            got += n;
        }
    } catch (...) {
        h.failure = std::current_exception();
        return -1;
    }
    h.at += got;
    return static_cast<ssize_t>(got);
}
ssize_t writeHandle(intptr_t*, const uint8_t*, size_t, libbfio_error_t**) {
    return -1;
}
off64_t seekHandle(intptr_t* io, off64_t offset, int whence, libbfio_error_t**) {
    SourceHandle& h = *handleOf(io);
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? static_cast<std::int64_t>(h.at)
                                                   : static_cast<std::int64_t>(h.size);
    const std::int64_t to = base + offset;
    if (to < 0 || h.failure)
        return -1;
    if (h.source) {
        try {
            if (h.source->seek(to, SEEK_SET) != to)
                return -1;
        } catch (...) {
            h.failure = std::current_exception();
            return -1;
        }
    }
    h.at = static_cast<std::uint64_t>(to);
    return to;
}
int existsHandle(intptr_t*, libbfio_error_t**) {
    return 1;
}
int isOpenHandle(intptr_t*, libbfio_error_t**) {
    return 1;
}
int sizeHandle(intptr_t* io, size64_t* size, libbfio_error_t**) {
    *size = handleOf(io)->size;
    return 1;
}

// An attachment's data as a source, through libpff's handle of it.
class AttachmentSource : public ByteSource {
public:
    AttachmentSource(libbfio_handle_t* handle, std::uint64_t size) : handle_(handle), size_(size) {}
    std::size_t read(char* to, std::size_t n) override {
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - at_));
        if (n == 0)
            return 0;
        BfioError error;
        const ssize_t got =
            libbfio_handle_read_buffer(handle_, reinterpret_cast<uint8_t*>(to), n, &error.error);
        if (got <= 0)
            throw SourceError("its data cannot be read past byte " + std::to_string(at_));
        at_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }

private:
    libbfio_handle_t* handle_;
    std::uint64_t size_;
    std::uint64_t at_ = 0;
};

// A folder or message name as a part of a document's name: no "/" or ":" of its own,
// nor control characters a terminal would act on.
std::string namePart(std::string s) {
    for (char& c : s)
        if ((c >= 0 && c < ' ') || c == '/' || c == ':')
            c = c == '/' || c == ':' ? '_' : '?';
    if (s.size() > 200)
        s.resize(200);
    return s;
}

constexpr int kMaxFolderDepth = 64;

class PstWalk {
public:
    PstWalk(DocumentReader& reader, UnitResult& out, const std::string& name, SourceHandle& handle, int depth)
        : reader_(reader), out_(out), name_(name), handle_(handle), depth_(depth) {}

    std::string fault; // the first thing that could not be read
    int faults = 0;

    // A folder, the `index`th of its parent's (the top folder: -1), and all below it.
    void folder(libpff_item_t* folder, const std::string& parent, int index, int level) {
        reader_.checkTime();
        if (!firstVisit(folder))
            return;
        // The folder's own properties: its name, and whatever else it keeps.
        std::string text;
        Found found;
        properties(folder, text, found);
        std::string path = parent;
        if (index >= 0) {
            const std::string name =
                found.name.empty() ? "folder " + std::to_string(index + 1) : namePart(found.name);
            path = parent.empty() ? name : parent + "/" + name;
        }
        if (!text.empty())
            reader_.scanText(out_, where(path), text);
        if (level > kMaxFolderDepth) {
            note("folders are nested more than " + std::to_string(kMaxFolderDepth) + " deep at " +
                 shown(path));
            return;
        }

        int messages = 0;
        PffError error;
        if (libpff_folder_get_number_of_sub_messages(folder, &messages, &error) != 1) {
            note("the messages of " + shown(path) + " cannot be listed");
            messages = 0;
        }
        for (int i = 0; i < messages; ++i) {
            ItemPtr message;
            if (libpff_folder_get_sub_message(folder, i, &message, &error) != 1) {
                note("message " + std::to_string(i + 1) + " of " + shown(path) + " cannot be read");
                continue;
            }
            item(message.get(), path, i + 1, depth_);
        }
        int associated = 0;
        if (libpff_folder_get_number_of_sub_associated_contents(folder, &associated, &error) != 1)
            associated = 0; // views and rules: nothing lost if the folder has none to list
        for (int i = 0; i < associated; ++i) {
            ItemPtr content;
            if (libpff_folder_get_sub_associated_content(folder, i, &content, &error) == 1)
                item(content.get(), path + "/(hidden)", i + 1, depth_);
        }
        int folders = 0;
        if (libpff_folder_get_number_of_sub_folders(folder, &folders, &error) != 1) {
            note("the subfolders of " + shown(path) + " cannot be listed");
            folders = 0;
        }
        for (int i = 0; i < folders; ++i) {
            ItemPtr sub;
            if (libpff_folder_get_sub_folder(folder, i, &sub, &error) != 1) {
                note("subfolder " + std::to_string(i + 1) + " of " + shown(path) + " cannot be read");
                continue;
            }
            this->folder(sub.get(), path, i, level + 1);
        }
    }

    // A message, contact, appointment, note or task: all its properties, its recipients',
    // then its attachments as documents of their own.
    // Named `path`/<subject or number>, or `path` itself (number 0: a message attached).
    void item(libpff_item_t* item, const std::string& path, int number, int depth) {
        reader_.checkTime();
        reader_.spend(0, 1);
        if (!firstVisit(item))
            return;
        std::string text;
        Found found;
        properties(item, text, found);
        const std::string name = number == 0
                                     ? path
                                     : where(path.empty() ? messageName(found.subject, number)
                                                          : path + "/" + messageName(found.subject, number));
        PffError error;
        {
            ItemPtr recipients;
            const int r = libpff_message_get_recipients(item, &recipients, &error);
            if (r == 1) {
                Found ignored;
                ignored.codePage = found.codePage;
                properties(recipients.get(), text, ignored);
            } else if (r == -1)
                note("the recipients of " + shown(name) + " cannot be read");
        }
        // The attachments' properties (their names, a message attached's own) are part of
        // the message's text; their data and messages are documents of their own.
        int attachments = 0;
        if (libpff_message_get_number_of_attachments(item, &attachments, &error) == -1) {
            note("the attachments of " + shown(name) + " cannot be listed");
            attachments = 0;
        }
        std::vector<std::pair<ItemPtr, std::string>> attached;
        for (int i = 0; i < attachments; ++i) {
            ItemPtr attachment;
            if (libpff_message_get_attachment(item, i, &attachment, &error) != 1) {
                note("attachment " + std::to_string(i + 1) + " of " + shown(name) + " cannot be read");
                continue;
            }
            Found a;
            a.codePage = found.codePage;
            properties(attachment.get(), text, a);
            const std::string fileName = namePart(!a.longFileName.empty()    ? a.longFileName
                                                  : !a.shortFileName.empty() ? a.shortFileName
                                                                             : a.name);
            attached.emplace_back(std::move(attachment),
                                  name + ":" +
                                      (fileName.empty() ? "attachment " + std::to_string(i + 1) : fileName));
        }
        reader_.scanText(out_, name, text);
        if (!found.rtf.empty())
            embedded(name + ":body.rtf", found.rtf, depth + 1);
        for (auto& [attachment, attachmentName] : attached)
            this->attachment(attachment.get(), attachmentName, depth);
    }

    void note(std::string why) {
        ++faults;
        if (fault.empty())
            fault = std::move(why);
    }

private:
    std::string where(const std::string& path) const { return path.empty() ? name_ : name_ + ":" + path; }
    std::string shown(const std::string& path) const {
        return path.empty() ? std::string("the top folder") : "\"" + path + "\"";
    }

    // An item met again through a damaged tree is read once: a loop of folders ends.
    bool firstVisit(libpff_item_t* item) {
        uint32_t id = 0;
        PffError error;
        if (libpff_item_get_identifier(item, &id, &error) != 1)
            return true;
        return visited_.insert(id).second;
    }

    static std::string messageName(const std::string& subject, int number) {
        std::string s = subject.substr(0, subject.find('\n'));
        // A subject's prefix (RE:, FW:) may come before it as two control characters.
        if (s.size() >= 2 && s[0] == '\x01')
            s.erase(0, 2);
        return s.empty() ? std::to_string(number) : namePart(s);
    }

    // What an item's properties tell of it besides their text.
    struct Found {
        std::string subject;
        std::string name; // its display name
        std::string rtf;  // its RTF body
        std::string longFileName, shortFileName;
        int codePage = 0; // of its 8-bit strings; 0: the file's
    };

    template <class Visit> void forEachEntry(libpff_item_t* item, Visit visit) {
        int sets = 0;
        PffError error;
        if (libpff_item_get_number_of_record_sets(item, &sets, &error) != 1) {
            note("the properties of an item cannot be read");
            return;
        }
        for (int s = 0; s < sets; ++s) {
            RecordSetPtr set;
            if (libpff_item_get_record_set_by_index(item, s, &set, &error) != 1) {
                note("a set of properties cannot be read");
                continue;
            }
            int entries = 0;
            if (libpff_record_set_get_number_of_entries(set.get(), &entries, &error) != 1)
                continue;
            for (int e = 0; e < entries; ++e) {
                RecordEntryPtr entry;
                if (libpff_record_set_get_entry_by_index(set.get(), e, &entry, &error) != 1) {
                    note("a property cannot be read");
                    continue;
                }
                uint32_t type = 0;
                uint32_t valueType = 0;
                if (libpff_record_entry_get_entry_type(entry.get(), &type, &error) == 1 &&
                    libpff_record_entry_get_value_type(entry.get(), &valueType, &error) == 1)
                    visit(entry.get(), type, valueType);
            }
        }
    }

    // The Windows code page of the 8-bit strings of a message whose body was sent in the
    // given Internet code page (an item of Outlook 97-2002 often says only that); 0 when
    // it tells nothing of them.
    static int windowsCodePage(std::uint32_t internet) {
        switch (internet) {
        case 50220:
        case 50221:
        case 50222:
        case 51932:
        case 20932:
            return 932; // Japanese
        case 52936:
        case 20936:
        case 54936:
            return 936; // Chinese, simplified
        case 51949:
            return 949; // Korean
        case 20866:
        case 21866:
        case 28595:
            return 1251; // Cyrillic
        case 28592:
            return 1250;
        case 28597:
            return 1253;
        case 28599:
            return 1254;
        case 28598:
        case 38598:
            return 1255;
        case 28596:
            return 1256;
        case 28594:
        case 28603:
            return 1257;
        case 28591:
        case 28605:
            return 1252;
        default:
            return (internet >= 1250 && internet <= 1258) || internet == 874 || internet == 932 ||
                           internet == 936 || internet == 949 || internet == 950
                       ? static_cast<int>(internet)
                       : 0;
        }
    }

    // The code page an item gives its 8-bit strings, if it says: its own, or the one its
    // body's Internet code page stands for.
    int codePageOf(libpff_item_t* item) {
        int own = 0;
        int body = 0;
        forEachEntry(item, [&](libpff_record_entry_t* entry, uint32_t type, uint32_t valueType) {
            uint32_t value = 0;
            PffError error;
            if ((type == LIBPFF_ENTRY_TYPE_MESSAGE_CODEPAGE ||
                 type == LIBPFF_ENTRY_TYPE_MESSAGE_BODY_CODEPAGE) &&
                valueType == LIBPFF_VALUE_TYPE_INTEGER_32BIT_SIGNED &&
                libpff_record_entry_get_data_as_32bit_integer(entry, &value, &error) == 1)
                (type == LIBPFF_ENTRY_TYPE_MESSAGE_CODEPAGE ? own : body) = windowsCodePage(value);
        });
        return own ? own : body;
    }

public:
    // The code page of the 8-bit strings of items that do not say theirs: that of the
    // first that does (a file of Outlook 97-2002 keeps its folders' names in it).
    void guessCodePage(libpff_item_t* folder, int level, int& looked) {
        PffError error;
        int n = 0;
        // A few items, folders counted, whatever the tree: a damaged one may hold a loop.
        if (level > kMaxFolderDepth || looked++ > 64 || fileCodePage_ != 0)
            return;
        if (libpff_folder_get_number_of_sub_messages(folder, &n, &error) == 1)
            for (int i = 0; i < n && looked++ < 64 && fileCodePage_ == 0; ++i) {
                ItemPtr message;
                if (libpff_folder_get_sub_message(folder, i, &message, &error) == 1)
                    fileCodePage_ = codePageOf(message.get());
            }
        if (libpff_folder_get_number_of_sub_folders(folder, &n, &error) == 1)
            for (int i = 0; i < n && fileCodePage_ == 0 && looked < 64; ++i) {
                ItemPtr sub;
                if (libpff_folder_get_sub_folder(folder, i, &sub, &error) == 1)
                    guessCodePage(sub.get(), level + 1, looked);
            }
    }

private:
    // Every property of every record set of an item, its text appended.
    void properties(libpff_item_t* item, std::string& text, Found& found) {
        if (found.codePage == 0)
            found.codePage = codePageOf(item);
        if (found.codePage == 0)
            found.codePage = fileCodePage_ ? fileCodePage_ : 1252;
        forEachEntry(item, [&](libpff_record_entry_t* entry, uint32_t type, uint32_t valueType) {
            value(entry, type, valueType, text, found);
        });
    }

    void value(libpff_record_entry_t* entry, uint32_t type, uint32_t valueType, std::string& text,
               Found& found) {
        if (type == LIBPFF_ENTRY_TYPE_ATTACHMENT_DATA_OBJECT)
            return; // an attachment's bytes, read as a document of its own
        PffError error;
        const std::size_t before = text.size();
        if (valueType == LIBPFF_VALUE_TYPE_STRING_ASCII || valueType == LIBPFF_VALUE_TYPE_STRING_UNICODE) {
            std::string s;
            if (valueType == LIBPFF_VALUE_TYPE_STRING_ASCII) {
                // In the item's code page, which libpff does not know.
                const std::string bytes = data(entry);
                ole2::AppendCodePage(std::string_view(bytes).substr(0, bytes.find('\0')), found.codePage, s);
            } else {
                size_t size = 0;
                if (libpff_record_entry_get_data_as_utf8_string_size(entry, &size, &error) == 1 && size > 1 &&
                    size <= reader_.limits().maxMemberSize) {
                    s.resize(size);
                    if (libpff_record_entry_get_data_as_utf8_string(
                            entry, reinterpret_cast<uint8_t*>(s.data()), size, &error) == 1)
                        s.resize(std::strlen(s.c_str()));
                    else
                        s.clear();
                }
                if (s.empty())
                    ole2::AppendUtf16(data(entry), s); // what libpff could not convert, as it is
            }
            if (type == LIBPFF_ENTRY_TYPE_MESSAGE_SUBJECT)
                found.subject = s;
            else if (type == LIBPFF_ENTRY_TYPE_DISPLAY_NAME)
                found.name = s;
            else if (type == LIBPFF_ENTRY_TYPE_ATTACHMENT_FILENAME_LONG)
                found.longFileName = s;
            else if (type == LIBPFF_ENTRY_TYPE_ATTACHMENT_FILENAME_SHORT)
                found.shortFileName = s;
            text += s;
            text += '\n';
        } else if (valueType == LIBPFF_VALUE_TYPE_BINARY_DATA) {
            std::string bytes = data(entry);
            if (type == LIBPFF_ENTRY_TYPE_MESSAGE_BODY_COMPRESSED_RTF) {
                std::string decompressed;
                if (!ole2::DecompressRtf(bytes, reader_.limits().maxMemberSize, decompressed))
                    note("a compressed RTF body is damaged");
                found.rtf = std::move(decompressed);
            } else if (type == LIBPFF_ENTRY_TYPE_MESSAGE_BODY_HTML) {
                ole2::AppendCodePage(bytes, found.codePage, text);
                text += '\n';
            } else {
                ole2::TextRuns(bytes, text); // entry ids and search keys hold addresses too
            }
        } else if (valueType == LIBPFF_VALUE_TYPE_MULTI_VALUE_STRING_ASCII ||
                   valueType == LIBPFF_VALUE_TYPE_MULTI_VALUE_STRING_UNICODE ||
                   valueType == LIBPFF_VALUE_TYPE_MULTI_VALUE_BINARY_DATA) {
            multiValue(entry, valueType, found.codePage, text);
        }
        reader_.spend(text.size() - before);
    }

    std::string data(libpff_record_entry_t* entry) {
        size_t size = 0;
        PffError error;
        if (libpff_record_entry_get_data_size(entry, &size, &error) != 1 || size == 0)
            return {};
        if (size > reader_.limits().maxMemberSize) {
            note("a property is larger than " + std::to_string(reader_.limits().maxMemberSize) +
                 " bytes, the limit of --max-member-size");
            return {};
        }
        std::string bytes(size, '\0');
        if (libpff_record_entry_get_data(entry, reinterpret_cast<uint8_t*>(bytes.data()), size, &error) !=
            1) {
            note("a property cannot be read");
            return {};
        }
        return bytes;
    }

    void rawData(libpff_record_entry_t* entry, std::string& text) { ole2::TextRuns(data(entry), text); }

    void multiValue(libpff_record_entry_t* entry, uint32_t valueType, int codePage, std::string& text) {
        MultiValuePtr values;
        PffError error;
        int n = 0;
        if (libpff_record_entry_get_multi_value(entry, &values, &error) != 1 ||
            libpff_multi_value_get_number_of_values(values.get(), &n, &error) != 1) {
            rawData(entry, text);
            return;
        }
        for (int i = 0; i < n; ++i) {
            size_t size = 0;
            if (libpff_multi_value_get_value_binary_data_size(values.get(), i, &size, &error) != 1 ||
                size == 0 || size > reader_.limits().maxMemberSize)
                continue;
            std::string bytes(size, '\0');
            if (libpff_multi_value_get_value_binary_data(
                    values.get(), i, reinterpret_cast<uint8_t*>(bytes.data()), size, &error) != 1)
                continue;
            if (valueType == LIBPFF_VALUE_TYPE_MULTI_VALUE_STRING_UNICODE)
                ole2::AppendUtf16(bytes, text);
            else if (valueType == LIBPFF_VALUE_TYPE_MULTI_VALUE_STRING_ASCII)
                ole2::AppendCodePage(bytes, codePage, text);
            else
                ole2::TextRuns(bytes, text);
            text += '\n';
        }
    }

    // Text of the file's own (an RTF body) read as a document of its kind.
    void embedded(const std::string& name, const std::string& bytes, int depth) {
        if (depth > DocumentReader::kMaxDepth) {
            out_.messages.push_back({Reason(name, "attachments nested too deep"), true});
            return;
        }
        MemorySource source(bytes);
        reader_.read(out_, name, source, depth);
    }

    // An attachment's data, or the message attached, as a document of its own.
    void attachment(libpff_item_t* attachment, const std::string& name, int depth) {
        if (depth + 1 > DocumentReader::kMaxDepth) {
            out_.messages.push_back({Reason(name, "attachments nested too deep"), true});
            return;
        }
        int type = 0;
        PffError error;
        if (libpff_attachment_get_type(attachment, &type, &error) != 1) {
            note("the attachment " + shown(name.substr(name_.size() + 1)) + " cannot be read");
            return;
        }
        if (type == LIBPFF_ATTACHMENT_TYPE_ITEM) {
            ItemPtr embeddedMessage;
            if (libpff_attachment_get_item(attachment, &embeddedMessage, &error) != 1) {
                note("the message attached as " + shown(name.substr(name_.size() + 1)) + " cannot be read");
                return;
            }
            // A message inside a message: named as its attachment.
            item(embeddedMessage.get(), name, 0, depth + 1);
            return;
        }
        if (type != LIBPFF_ATTACHMENT_TYPE_DATA)
            return; // a reference to a file elsewhere: its name and path were read above
        size64_t size = 0;
        if (libpff_attachment_get_data_size(attachment, &size, &error) != 1 || size == 0)
            return;
        libbfio_handle_t* handle = nullptr;
        if (libpff_attachment_get_data_file_io_handle(attachment, &handle, &error) != 1 || !handle) {
            note("the data of the attachment " + shown(name.substr(name_.size() + 1)) + " cannot be read");
            return;
        }
        struct Close {
            libbfio_handle_t* h;
            ~Close() {
                libbfio_handle_close(h, nullptr); // when opened; otherwise a no-op that fails
                libbfio_handle_free(&h, nullptr);
            }
        } close{handle};
        {
            BfioError openError;
            if (libbfio_handle_open(handle, LIBBFIO_OPEN_READ, &openError.error) != 1) {
                note("the data of the attachment " + shown(name.substr(name_.size() + 1)) +
                     " cannot be read");
                return;
            }
        }
        reader_.spend(size, 1);
        AttachmentSource source(handle, size);
        try {
            reader_.read(out_, name, source, depth + 1);
        } catch (const SourceError&) {
            if (handle_.failure)
                throw; // the PST's own source failed: the whole input is reported
            out_.messages.push_back(
                {Reason(name, "its data ends before its size; what came before was read"), true});
        }
    }

    DocumentReader& reader_;
    UnitResult& out_;
    const std::string& name_;
    SourceHandle& handle_;
    int depth_;
    int fileCodePage_ = 0;
    std::unordered_set<uint32_t> visited_;
};

struct FileGuard {
    libpff_file_t* file = nullptr;
    bool open = false;
    ~FileGuard() {
        if (open)
            libpff_file_close(file, nullptr);
        if (file)
            libpff_file_free(&file, nullptr);
    }
};

struct HandleGuard {
    libbfio_handle_t* handle = nullptr;
    ~HandleGuard() {
        if (handle)
            libbfio_handle_free(&handle, nullptr);
    }
};

// Whether the source can be read again from its start: seekable, and its first bytes
// those already read.
bool rereadable(ByteSource& rest, std::string_view head, std::uint64_t& size) {
    if (!rest.seekable())
        return false;
    const std::int64_t end = rest.seek(0, SEEK_END);
    if (end < static_cast<std::int64_t>(head.size()) || rest.seek(0, SEEK_SET) != 0)
        return false;
    std::string again(head.size(), '\0');
    std::size_t got = 0;
    while (got < again.size()) {
        const std::size_t n = rest.read(again.data() + got, again.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    if (got != head.size() || again != head)
        return false;
    size = static_cast<std::uint64_t>(end);
    return rest.seek(0, SEEK_SET) == 0;
}

// The runs of text of the whole file, for what a damaged one's structures no longer
// reach (its text where it is not obfuscated).
std::string wholeText(DocumentReader& reader, SourceHandle& handle) {
    std::string text;
    if (!handle.source) {
        ole2::TextRuns(handle.memory, text);
        return text;
    }
    if (handle.source->seek(0, SEEK_SET) != 0)
        throw SourceError("cannot be read again from its start");
    ole2::TextRuns(reader.readAll(*handle.source, {}), text);
    return text;
}

// The file's size by its header, 0 when it does not say: 64-bit offsets from version 23
// on (Unicode), 32-bit before.
std::uint64_t declaredSize(std::string_view head) {
    auto byte = [&](std::size_t i) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(head[i]));
    };
    if (head.size() < 0xC0)
        return 0;
    const std::uint64_t version = byte(10) | byte(11) << 8;
    const std::size_t at = version >= 23 ? 0xB8 : 0xA8;
    const int bytes = version >= 23 ? 8 : 4;
    std::uint64_t size = 0;
    for (int i = bytes - 1; i >= 0; --i)
        size = size << 8 | byte(at + static_cast<std::size_t>(i));
    return size;
}

} // namespace

void ReadPst(DocumentReader& reader, UnitResult& out, const Document& document) {
    SourceHandle source;
    std::string all;
    std::uint64_t size = 0;
    if (rereadable(document.rest, document.head, size)) {
        source.source = &document.rest;
        source.size = size;
    } else {
        all = reader.readAll(document.rest, document.head);
        source.memory = all;
        source.size = all.size();
    }
    HandleGuard handle;
    BfioError bfioError;
    if (libbfio_handle_initialize(&handle.handle, reinterpret_cast<intptr_t*>(&source), freeHandle,
                                  cloneHandle, openHandle, closeHandle, readHandle, writeHandle, seekHandle,
                                  existsHandle, isOpenHandle, sizeHandle, LIBBFIO_FLAG_IO_HANDLE_NON_MANAGED,
                                  &bfioError.error) != 1)
        throw ReadError("cannot set up the reading of an Outlook data file");
    FileGuard file;
    PffError error;
    if (libpff_file_initialize(&file.file, &error) != 1)
        throw ReadError("cannot set up the reading of an Outlook data file");
    if (libpff_file_open_file_io_handle(file.file, handle.handle, LIBPFF_OPEN_READ, &error) != 1) {
        // A file that only begins like one, or whose header or index cannot be read.
        if (source.failure)
            std::rethrow_exception(source.failure);
        reader.scanText(out, document.name, wholeText(reader, source));
        out.messages.push_back(
            {Reason(document.name, "begins as an Outlook data file (.pst, .ost), but its "
                                   "header or index cannot be read; its runs of text were read"),
             true});
        return;
    }
    file.open = true;

    PstWalk walk(reader, out, document.name, source, document.depth);
    if (const std::uint64_t declared = declaredSize(document.head); declared > source.size)
        walk.note("it is cut short, " + std::to_string(source.size) + " bytes of the " +
                  std::to_string(declared) + " its header gives");
    try {
        ItemPtr root;
        const int r = libpff_file_get_root_folder(file.file, &root, &error);
        if (r == 1) {
            int looked = 0;
            walk.guessCodePage(root.get(), 0, looked);
            walk.folder(root.get(), {}, -1, 0);
        } else {
            walk.note("its folders cannot be read");
        }
        // Items the folders do not reach (their folder lost), and, in a damaged file, those
        // found again where its index no longer points.
        int orphans = 0;
        if (libpff_file_get_number_of_orphan_items(file.file, &orphans, &error) == 1)
            for (int i = 0; i < orphans; ++i) {
                ItemPtr orphan;
                if (libpff_file_get_orphan_item_by_index(file.file, i, &orphan, &error) == 1)
                    walk.item(orphan.get(), "(orphan items)", i + 1, document.depth);
            }
        uint8_t corrupted = 0;
        if (libpff_file_is_corrupted(file.file, &error) == 1)
            corrupted = 1;
        if ((corrupted || walk.faults > 0) && libpff_file_recover_items(file.file, 0, &error) == 1) {
            int recovered = 0;
            if (libpff_file_get_number_of_recovered_items(file.file, &recovered, &error) == 1)
                for (int i = 0; i < recovered; ++i) {
                    ItemPtr item;
                    if (libpff_file_get_recovered_item_by_index(file.file, i, &item, &error) == 1)
                        walk.item(item.get(), "(recovered items)", i + 1, document.depth);
                }
        }
        if (corrupted && walk.fault.empty())
            walk.note("its index is damaged; the items found again were read");
    } catch (...) {
        if (source.failure)
            std::rethrow_exception(source.failure);
        throw;
    }
    if (source.failure)
        std::rethrow_exception(source.failure);
    if (walk.fault.empty())
        return;
    // What the walk could not reach may still be there as text.
    reader.scanText(out, document.name, wholeText(reader, source));
    out.messages.push_back(
        {Reason(document.name, "damaged Outlook data file: " + walk.fault +
                                   (walk.faults > 1 ? " (and " + std::to_string(walk.faults - 1) + " more)"
                                                    : std::string()) +
                                   "; the rest was read, and the runs of text of the whole file as well"),
         true});
}

#endif

} // namespace ravelin::documents
