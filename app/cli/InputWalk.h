#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::cli {

// One input of a run: a file to read, standard input, or a failure met while walking
// folders, kept in its place so that the messages come in the order of the output.
struct Input {
    std::string path;  // to open
    std::string shown; // in reports: the path with bytes that are not UTF-8 as \xHH
    bool standardInput = false;
    std::string error;    // when set, the input is only this message
    bool badName = false; // the name is not valid UTF-8: said once, the file still read
};

struct WalkOptions {
    bool recursive = false;
    bool followLinks = false;
    std::vector<std::string> include;
    std::vector<std::string> exclude;
};

// Hands `sink` the inputs the operands name, one by one as the walk finds them, folders
// walked in name order (byte order of the names), hidden files included; symbolic links
// inside folders are followed only with followLinks, and a link that leads back into a
// folder being walked is a failure.
void WalkInputs(const std::vector<std::string>& operands, const WalkOptions& options,
                const std::function<void(Input&&)>& sink);

// Shell-style pattern: "*", "?", "[...]" (with "!" or "^" to negate and ranges), "\" quotes.
bool GlobMatch(std::string_view pattern, std::string_view name);

// `bytes` with every byte that is not part of valid UTF-8 written as \xHH.
std::string ShownName(std::string_view bytes, bool* valid = nullptr);

} // namespace ravelin::cli
