#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravelin::cli {

// What reading one piece of work found: the addresses with where they are, the
// documents they are in, and what went wrong. Made by a worker, printed in order.
struct UnitResult {
    struct Match {
        std::uint32_t document; // index into documents
        std::uint32_t len;
        std::uint64_t at;     // into `addresses`
        std::uint64_t offset; // byte offset in the document's text
        std::uint64_t line;   // 1-based; 0 when positions are not wanted
    };
    struct Message {
        std::string text;
        bool failure; // an input that could not be read (exit status 2)
    };
    std::string addresses; // the matched bytes, one after another
    std::vector<Match> matches;
    std::vector<std::string> documents;
    std::vector<Message> messages;
    // This piece goes on with the last document of the piece before (one large file
    // read in parts); its line numbers count from its own start.
    bool continues = false;
    std::uint64_t newlines = 0; // line breaks in the piece, for the pieces after it
    std::uint64_t counted = 0;  // addresses counted and not kept (a plain count)
    std::uint64_t bytes = 0;    // read from disk, for the progress display
};

} // namespace ravelin::cli
