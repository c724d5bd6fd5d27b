/*
 * Turns the operands of the command line into an ordered run of inputs, and matches names against
 * shell patterns. Operands are listed first; a folder becomes a placeholder entry, listed only
 * when the walk reaches it or a caller asks for it. Failures travel as entries too, in the place
 * of what failed. A folder's handle has to outlive the hand-over of its files, which are opened by
 * name through it.
 */
#include "cli/InputWalk.h"

#include "documents/FileAccess.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ravelin::cli {
namespace fs = std::filesystem;
namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

std::string reasonOf(const std::error_code& ec) {
    // The system's words, the same as for a file that cannot be opened.
    return std::strerror(ec.value());
}

// Lists the operands, or one folder, into entries in walk order.
class Lister {
public:
    Lister(const WalkOptions& options, std::vector<WalkEntry>& out) : options_(options), out_(out) {}

    void operand(const std::string& path) {
        // Only a bare "-" is standard input; "./-" names a file.
        if (path == "-") {
            Input in;
            in.shown = "(standard input)";
            in.standardInput = true;
            out_.push_back({std::move(in), nullptr});
            return;
        }
        std::error_code ec;
        const fs::path native = NativePath(path);
        // status() follows links, so an operand that links to a folder is walked even without
        // followLinks.
        const fs::file_status status = fs::status(native, ec);
        if (options_.recursive && !ec && fs::is_directory(status)) {
            // With maxDepth 0 a folder operand leaves no entry at all, not even a message.
            if (options_.maxDepth > 0)
                pending(path, path, {}, 0);
            return;
        }
        // Everything else is opened as a file, and fails there with the system's reason.
        file(native, path);
    }

    // Lists `folder` into the entries; returns the folder, still open.
    std::unique_ptr<FolderHandle> folder(const PendingFolder& folder) {
        const std::string& shown = folder.bytes;
        std::vector<std::string> ancestors;
        // Only followed links can make the walk loop. The real path is compared with those of the
        // folders above, not with every folder seen, so two links side by side to one folder are
        // both walked. When canonical() fails the check is skipped and the open below still has
        // its turn.
        if (options_.followLinks) {
            std::error_code ec;
            const std::string canonical = NameOf(fs::canonical(NativePath(folder.path), ec));
            if (!ec && std::find(folder.ancestors.begin(), folder.ancestors.end(), canonical) !=
                           folder.ancestors.end()) {
                failure(shown, "symbolic link loop: leads back to " + canonical + ", not followed");
                return nullptr;
            }
            ancestors = folder.ancestors;
            ancestors.push_back(canonical);
        }
        // The names in one buffer: a folder of thousands of files costs a few allocations.
        struct Entry {
            // An offset rather than a view, since names may move in memory while it grows.
            std::size_t at;
            std::size_t size;
            FolderHandle::Type type;
        };
        std::vector<Entry> entries;
        std::string names;
        std::error_code ec;
        std::unique_ptr<FolderHandle> handle = FolderHandle::open(folder.path, ec);
        if (!handle) {
            failure(shown, reasonOf(ec));
            return nullptr;
        }
        const bool listed = handle->list(
            [&](std::string_view name, FolderHandle::Type type) {
                // The offset is the buffer's size before the append: "ab" and then "c" give {0, 2}
                // and {2, 1}.
                entries.push_back({names.size(), name.size(), type});
                names.append(name);
            },
            ec);
        if (!listed) {
            // A listing that breaks off midway drops the names collected so far; the failure is
            // then the folder's one entry.
            failure(shown, reasonOf(ec));
            return nullptr;
        }
        const auto nameOf = [&](const Entry& e) { return std::string_view(names).substr(e.at, e.size); };
        out_.reserve(out_.size() + entries.size());
        std::sort(entries.begin(), entries.end(),
                  [&](const Entry& a, const Entry& b) { return nameOf(a) < nameOf(b); });
        const std::string prefix = shown.empty() || shown.back() == '/' ? shown : shown + "/";
        // Paths are joined as strings: a path object would split every one into its parts.
        std::string base = folder.path;
        if (base.empty() || !IsSeparator(base.back()))
            base += '/';
        for (const Entry& e : entries) {
            const std::string_view name = nameOf(e);
            // Comes before links are resolved and applies to folders too: an excluded folder is
            // not listed, and an excluded broken link gives no message.
            if (excluded(name))
                continue;
            std::string childShown;
            childShown.reserve(prefix.size() + name.size());
            childShown.append(prefix).append(name);
            FolderHandle::Type type = e.type;
            if (type == FolderHandle::Type::Link) {
                if (!options_.followLinks)
                    continue;
                std::error_code linkEc;
                const fs::file_type target = fs::status(NativePath(base + std::string(name)), linkEc).type();
                if (linkEc) {
                    // Reported whatever the include patterns say, as the kind of the target is
                    // unknown.
                    failure(childShown, "broken symbolic link: " + reasonOf(linkEc));
                    continue;
                }
                type = target == fs::file_type::directory ? FolderHandle::Type::Folder
                       : target == fs::file_type::regular ? FolderHandle::Type::Regular
                                                          : FolderHandle::Type::Other;
            }
            if (type == FolderHandle::Type::Folder) {
                // The operand counts as the first level: with maxDepth 2 its folders are listed (0
                // + 1 < 2), theirs are not (1 + 1 < 2 fails). Include patterns are not tried on
                // folders, which may hold files that match. ancestors is copied, since the folders
                // beside this one need it too.
                if (folder.depth + 1 < options_.maxDepth)
                    pending(base + std::string(name), std::move(childShown), ancestors, folder.depth + 1);
            } else if (type == FolderHandle::Type::Regular && included(name)) {
                Input in;
                // Holds for either string openPath() may return, because path stays empty only
                // when shown equals base + name. For the folder "src" and the file "a.c", base is
                // "src/", nameAt is 4, and shown "src/a.c" serves for both.
                in.nameAt = base.size();
                in.shown = std::move(childShown);
                // The path to open is kept apart only when it is not the name shown.
                if (in.shown.size() != base.size() + name.size() || !in.shown.starts_with(base) ||
                    !in.shown.ends_with(name)) {
                    in.path.reserve(base.size() + name.size());
                    in.path.append(base).append(name);
                }
                out_.push_back({std::move(in), nullptr});
            }
            // Pipes, sockets and devices in a folder are left alone: reading one may never end.
        }
        return handle;
    }

private:
    // Nothing is asked of a file here: whoever reads it learns its size from the open file.
    void file(const fs::path& path, const std::string& bytes) {
        // nameAt stays 0: an operand comes with no open folder, so it is opened by its full path.
        Input in;
        in.path = NameOf(path);
        in.shown = bytes;
        out_.push_back({std::move(in), nullptr});
    }

    void failure(const std::string& bytes, const std::string& why) {
        // folder stays null in the entry, so the message passes through the walk like any input.
        Input in;
        in.shown = bytes;
        in.error = in.shown + ": " + why;
        out_.push_back({std::move(in), nullptr});
    }

    void pending(std::string path, std::string bytes, std::vector<std::string> ancestors, unsigned depth) {
        // The non-null folder is what tells walk() to list this entry instead of handing on its
        // empty input.
        out_.push_back({{},
                        std::make_unique<PendingFolder>(
                            PendingFolder{std::move(path), std::move(bytes), std::move(ancestors), depth})});
    }

    bool excluded(std::string_view name) const {
        return std::any_of(options_.exclude.begin(), options_.exclude.end(),
                           [&](const std::string& g) { return GlobMatch(g, name); });
    }
    bool included(std::string_view name) const {
        return options_.include.empty() ||
               std::any_of(options_.include.begin(), options_.include.end(),
                           [&](const std::string& g) { return GlobMatch(g, name); });
    }

    // Both are references, so the options and the vector must outlive the Lister.
    const WalkOptions& options_;
    std::vector<WalkEntry>& out_;
};

// Depth first: a folder's entries come where the folder is.
void walk(std::vector<WalkEntry>& entries, const FolderHandle* in, const WalkOptions& options,
          const std::function<void(Input&&, const FolderHandle*)>& sink) {
    for (WalkEntry& e : entries) {
        if (e.folder) {
            // inside stays alive through the recursive call, so the handle given to the sink is
            // valid during each of its calls. One folder per level is open at a time.
            FolderListing inside = ListFolder(*e.folder, options);
            walk(inside.entries, inside.handle.get(), options, sink);
        } else {
            sink(std::move(e.input), in);
        }
    }
}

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
    // A "]" in first place is an ordinary character: "[]a]" matches "]" or "a". The loop runs on
    // after a match, because the closing "]" must still be found.
    for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
        const auto lo = static_cast<unsigned char>(pattern[i]);
        // A "-" makes a range only with a character on both sides: "[a-c]" matches "b", while the
        // one in "[a-]" stands for itself. Bytes compare unsigned, so those from 0x80 up come
        // after ASCII.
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

std::vector<WalkEntry> ListOperands(const std::vector<std::string>& operands, const WalkOptions& options) {
    std::vector<WalkEntry> out;
    Lister lister(options, out);
    for (const std::string& operand : operands)
        lister.operand(operand);
    return out;
}

// Defined here, where FolderHandle is a complete type; the header only declares it, and unique_ptr
// needs the whole type to delete it.
FolderListing::FolderListing() = default;
FolderListing::FolderListing(FolderListing&&) noexcept = default;
FolderListing& FolderListing::operator=(FolderListing&&) noexcept = default;
FolderListing::~FolderListing() = default;

FolderListing ListFolder(const PendingFolder& folder, const WalkOptions& options) {
    FolderListing listing;
    listing.handle = Lister(options, listing.entries).folder(folder);
    return listing;
}

void WalkInputs(const std::vector<std::string>& operands, const WalkOptions& options,
                const std::function<void(Input&&, const FolderHandle*)>& sink) {
    // Operands are all looked up before the first input is handed on, folders only when reached.
    // An exception from the sink ends the walk and closes the open folders.
    std::vector<WalkEntry> top = ListOperands(operands, options);
    walk(top, nullptr, options, sink);
}

bool MemberWanted(const std::vector<std::string>& include, const std::vector<std::string>& exclude,
                  std::string_view path) {
    auto any = [](const std::vector<std::string>& globs, std::string_view name) {
        return std::any_of(globs.begin(), globs.end(),
                           [&](const std::string& g) { return GlobMatch(g, name); });
    };
    std::string_view name = path;
    // Exclude patterns are tried on each folder name, then on the last name: "docs/old/a.txt"
    // tries "docs", "old" and "a.txt". Empty names from a leading or doubled slash are skipped.
    for (std::size_t slash; (slash = name.find('/')) != std::string_view::npos; name.remove_prefix(slash + 1))
        if (slash > 0 && any(exclude, name.substr(0, slash)))
            return false;
    // Include patterns see the last name only, as in a walk of real folders.
    return !any(exclude, name) && (include.empty() || any(include, name));
}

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
                // A star first matches nothing; its place is saved so that a later mismatch can
                // lengthen it. A newer star replaces the older one, which never needs another try.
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
                // A copy, since classMatch moves its position past the "]" even when the character
                // does not match.
                std::size_t q = p;
                if (classMatch(pattern, q, name[n])) {
                    p = q;
                    ++n;
                    continue;
                }
            } else {
                // A backslash at the very end of the pattern quotes nothing and matches itself.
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
        // The last star takes one more character and the rest is tried again. With "*.txt" and
        // "a.b.txt", starN goes from 0 to 3, where ".txt" fits to the end.
        p = starP;
        n = ++starN;
    }
    // The name is used up; only stars, which can match nothing, may remain.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace ravelin::cli
