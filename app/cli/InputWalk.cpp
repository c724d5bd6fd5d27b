/*
 * Turns the operands of a run into a stream of inputs, each handed to the sink as soon as it is
 * found. Walker goes down folders depth first, filters entry names with GlobMatch and makes names
 * printable with ShownName. A folder or link that cannot be followed becomes an input holding only
 * a message, so failures keep their place among the files. The folders now being walked are kept
 * in a stack, which is how link loops are noticed.
 */
#include "InputWalk.h"

#include "FileAccess.h"

#include "TextDecoding.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ravelin::cli {
namespace fs = std::filesystem;
namespace {

std::string reasonOf(const std::error_code& ec) {
    // The system's words, the same as for a file that cannot be opened.
    return std::strerror(ec.value());
}

class Walker {
public:
    Walker(const WalkOptions& options, const std::function<void(Input&&)>& sink)
        : options_(options), sink_(sink) {}

    void operand(const std::string& path) {
        if (path == "-") {
            Input in;
            in.shown = "(standard input)";
            in.standardInput = true;
            sink_(std::move(in));
            return;
        }
        std::error_code ec;
        const fs::path native = NativePath(path);
        // status looks through links, so an operand that links to a folder is walked even without
        // followLinks. The include and exclude patterns are not applied to operands.
        const fs::file_status status = fs::status(native, ec);
        if (options_.recursive && !ec && fs::is_directory(status)) {
            folder(native, path);
            return;
        }
        // Everything else is opened as a file, and fails there with the system's reason.
        file(native, path);
    }

private:
    // Nothing is asked of the file here: whoever reads it learns its size from the open file.
    void file(const fs::path& path, const std::string& bytes) {
        Input in;
        in.path = NameOf(path);
        bool valid = true;
        in.shown = ShownName(bytes, &valid);
        in.badName = !valid;
        sink_(std::move(in));
    }

    void failure(const std::string& bytes, const std::string& why) {
        Input in;
        in.shown = ShownName(bytes);
        in.error = in.shown + ": " + why;
        sink_(std::move(in));
    }

    // Patterns are held against the entry's own name, not its path.
    bool excluded(const std::string& name) const {
        return std::any_of(options_.exclude.begin(), options_.exclude.end(),
                           [&](const std::string& g) { return GlobMatch(g, name); });
    }
    bool included(const std::string& name) const {
        return options_.include.empty() ||
               std::any_of(options_.include.begin(), options_.include.end(),
                           [&](const std::string& g) { return GlobMatch(g, name); });
    }

    // Lists and sorts the whole folder before handing on any entry, then handles the entries in
    // order, calling itself for subfolders.
    void folder(const fs::path& path, const std::string& shown) {
        std::string canonical;
        if (options_.followLinks) {
            std::error_code ec;
            // Comparing resolved paths finds a loop whatever names led there: with /x/a and /x/a/b
            // being walked, a link in b to /x/a resolves to the first of them. Only ancestors
            // count, so a folder reached by two separate links is read twice. If resolving fails,
            // the walk goes on and opening the folder gives the reason.
            canonical = NameOf(fs::canonical(path, ec));
            if (!ec) {
                if (std::find(ancestors_.begin(), ancestors_.end(), canonical) != ancestors_.end()) {
                    failure(shown,
                            "symbolic link loop: leads back to " + ShownName(canonical) + ", not followed");
                    return;
                }
            }
        }
        struct Entry {
            std::string name;
            fs::path path;
            bool link;
            fs::file_type type;
        };
        std::vector<Entry> entries;
        std::error_code ec;
        fs::directory_iterator it(path, ec);
        if (ec) {
            failure(shown, reasonOf(ec));
            return;
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            // The type the folder listing gave, where the system gives one: no call per entry.
            const fs::directory_entry& e = *it;
            std::error_code typeEc;
            const bool link = e.is_symlink(typeEc);
            const fs::file_type type = link                        ? fs::file_type::symlink
                                       : e.is_directory(typeEc)    ? fs::file_type::directory
                                       : e.is_regular_file(typeEc) ? fs::file_type::regular
                                                                   : fs::file_type::unknown;
            entries.push_back({NameOf(e.path().filename()), e.path(), link, type});
        }
        // A failed increment ends the loop by making the iterator equal to the end, so the error
        // has to be checked again here. A listing that breaks off yields one failure and none of
        // its entries.
        if (ec) {
            failure(shown, reasonOf(ec));
            return;
        }
        // The system lists entries in no set order; sorting makes runs repeatable. Bytes are
        // compared, so "Z" comes before "a".
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
        // Pushed only after the last early return, so each push meets the pop at the end.
        ancestors_.push_back(canonical);
        // "docs" becomes "docs/", while "/" stays as it is, giving "/etc" and not "//etc".
        const std::string prefix = shown.empty() || shown.back() == '/' ? shown : shown + "/";
        for (Entry& e : entries) {
            // Tested before the type, so an excluded folder is never entered and an excluded
            // broken link is not reported.
            if (excluded(e.name))
                continue;
            const std::string childShown = prefix + e.name;
            fs::file_type type = e.type;
            if (e.link) {
                if (!options_.followLinks)
                    continue;
                std::error_code linkEc;
                type = fs::status(e.path, linkEc).type();
                if (linkEc) {
                    failure(childShown, "broken symbolic link: " + reasonOf(linkEc));
                    continue;
                }
            }
            // The include patterns choose files only; a folder whose name matches none of them is
            // still searched.
            if (type == fs::file_type::directory)
                folder(e.path, childShown);
            else if (type == fs::file_type::regular && included(e.name))
                file(e.path, childShown);
            // Pipes, sockets and devices in a folder are left alone: reading one may never end.
        }
        ancestors_.pop_back();
    }

    const WalkOptions& options_;
    const std::function<void(Input&&)>& sink_;
    std::vector<std::string> ancestors_;
};

// Tests one byte against a bracket class. For "[!a-c]x" and 'd', the range does not match,
// negation turns that into true, and p moves from 0 to 6, the "x". A well-formed class moves p
// even when the result is false.
bool classMatch(std::string_view pattern, std::size_t& p, char c) {
    // pattern[p] is "["; on success p is past "]".
    std::size_t i = p + 1;
    bool negate = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        negate = true;
        ++i;
    }
    bool matched = false;
    bool first = true;
    // A "]" in first place is an ordinary member, so "[]a]" matches "]" or "a".
    for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
        const auto lo = static_cast<unsigned char>(pattern[i]);
        // A "-" just before the closing "]" makes no range: "[a-]" matches "a" or "-".
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            const auto hi = static_cast<unsigned char>(pattern[i + 2]);
            matched = matched || (static_cast<unsigned char>(c) >= lo && static_cast<unsigned char>(c) <= hi);
            i += 3;
        } else {
            matched = matched || static_cast<unsigned char>(c) == lo;
            ++i;
        }
    }
    if (i >= pattern.size())
        return false; // no closing "]": the pattern cannot match
    p = i + 1;
    return matched != negate;
}

} // namespace

// The sink runs on the calling thread, and an exception it throws ends the walk; the pipeline
// stops a walk this way. An operand given twice is handed over twice.
void WalkInputs(const std::vector<std::string>& operands, const WalkOptions& options,
                const std::function<void(Input&&)>& sink) {
    Walker walker(options, sink);
    for (const std::string& operand : operands)
        walker.operand(operand);
}

// The pattern must cover the whole name. Matching goes by bytes, so a "?" takes one byte of a
// multi-byte character.
bool GlobMatch(std::string_view pattern, std::string_view name) {
    // Iterative with one saved star: linear in practice, never exponential.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char c = pattern[p];
            if (c == '*') {
                // The star takes nothing at first. Only the latest star is remembered, since it
                // can absorb whatever an earlier one might have taken.
                starP = ++p;
                starN = n;
                continue;
            }
            if (c == '?') {
                ++p;
                ++n;
                continue;
            }
            if (c == '[') {
                // classMatch moves its position even on a mismatch, so it works on a copy.
                std::size_t q = p;
                if (classMatch(pattern, q, name[n])) {
                    p = q;
                    ++n;
                    continue;
                }
            } else {
                // A backslash at the very end has nothing to quote and stands for itself.
                const bool quoted = c == '\\' && p + 1 < pattern.size();
                if (pattern[p + quoted] == name[n]) {
                    p += 1 + quoted;
                    ++n;
                    continue;
                }
            }
        }
        if (starP == std::string_view::npos)
            return false;
        // On a mismatch the last star takes one more byte and the rest of the pattern starts over.
        // With "*.txt" and "a.b.txt", the try at the first "." fails on "b", and the one at the
        // second succeeds.
        p = starP;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string ShownName(std::string_view bytes, bool* valid) {
    bool ok = true;
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. Zero marks a
        // byte that cannot start a character.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length check comes first, so the view never reaches past the end of `bytes`.
        if (len > 1 && (i + len > bytes.size() ||
                        !IsValidUtf8(QByteArrayView(bytes.data() + i, static_cast<qsizetype>(len)))))
            len = 0;
        // Only one byte is escaped before trying again, so good text after a bad byte survives:
        // the bytes C3 28 come out as "\xc3(".
        if (len == 0) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ok = false;
            ++i;
            continue;
        }
        out.append(bytes.substr(i, len));
        i += len;
    }
    if (valid)
        *valid = ok;
    return out;
}

} // namespace ravelin::cli
