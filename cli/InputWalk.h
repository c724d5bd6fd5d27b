#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::cli {

// One input of a run: a file to read, standard input, or a failure met while walking
// folders, kept in its place so that the messages come in the order of the output.
struct Input {
    std::string path;       // to open, when it is not `shown` (most often it is)
    std::size_t nameAt = 0; // where the file's own name begins in openPath()
    std::string shown;      // in reports: the path's bytes as given, UTF-8 or not
    bool standardInput = false;
    std::string error; // when set, the input is only this message

    const std::string& openPath() const { return path.empty() ? shown : path; }
};

struct WalkOptions {
    bool recursive = false;
    bool followLinks = false;
    unsigned maxDepth = ~0u; // folder levels read below an operand
    std::vector<std::string> include;
    std::vector<std::string> exclude;
};

// A folder found by the walk and not yet listed.
struct PendingFolder {
    std::string path;                   // to open, in the system's bytes (UTF-8 on Windows)
    std::string bytes;                  // its name as the walk reached it, for reports
    std::vector<std::string> ancestors; // with followLinks, where the folders it is in really are
    unsigned depth = 0;                 // levels below its operand
};

// One entry of the walk: an input, or a folder whose own entries come in its place.
struct WalkEntry {
    Input input;
    std::unique_ptr<PendingFolder> folder;
};

} // namespace ravelin::cli
namespace ravelin {
class FolderHandle;
} // namespace ravelin
namespace ravelin::cli {

// A listed folder's entries, and the folder still open so that its files can be opened
// by name (null when it could not be opened; the entries then say why).
struct FolderListing {
    std::unique_ptr<FolderHandle> handle;
    std::vector<WalkEntry> entries;
    FolderListing();
    FolderListing(FolderListing&&) noexcept;
    FolderListing& operator=(FolderListing&&) noexcept;
    ~FolderListing();
};

// The operands' entries, and one folder's, in the order of the walk (below). Listing
// one folder needs nothing of the others, so that folders can be listed on several
// threads at once.
std::vector<WalkEntry> ListOperands(const std::vector<std::string>& operands, const WalkOptions& options);
FolderListing ListFolder(const PendingFolder& folder, const WalkOptions& options);

// Hands `sink` the inputs the operands name, one by one as the walk finds them, folders
// walked in name order (byte order of the names), hidden files included; symbolic links
// inside folders are followed only with followLinks, and a link that leads back into a
// folder being walked is a failure.
// An input found in a folder comes with the folder, still open.
void WalkInputs(const std::vector<std::string>& operands, const WalkOptions& options,
                const std::function<void(Input&&, const FolderHandle*)>& sink);

// Shell-style pattern: "*", "?", "[...]" (with "!" or "^" to negate and ranges), "\" quotes.
bool GlobMatch(std::string_view pattern, std::string_view name);
// Whether --include and --exclude let a member of an archive be read, by its path
// inside the archive: as a file in folders of those names.
bool MemberWanted(const std::vector<std::string>& include, const std::vector<std::string>& exclude,
                  std::string_view path);

} // namespace ravelin::cli
