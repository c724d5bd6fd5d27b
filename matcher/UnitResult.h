#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

// What reading one piece of work found: the addresses with where they are, the
// documents they are in, and what went wrong. Made by a worker, printed in order.
struct UnitResult {
    struct Match {
        std::uint32_t document; // its number: document(i)
        std::uint32_t len;
        std::uint64_t at;     // into `addresses`
        std::uint64_t offset; // byte offset in the document's text
        std::uint64_t line;   // 1-based; 0 when positions are not wanted
    };
    struct Message {
        std::string text;
        bool failure; // an input that could not be read (exit status 2)
    };
    std::string addresses; // the matched bytes, one after another (or the text to print)
    std::vector<Match> matches;
    std::string documentNames;             // the documents' names, one after another
    std::vector<std::size_t> documentEnds; // where each name ends in documentNames
    std::vector<Message> messages;
    // This piece goes on with the last document of the piece before (one large file
    // read in parts); its line numbers count from its own start.
    bool continues = false;
    std::uint64_t newlines = 0; // line breaks in the piece, for the pieces after it
    std::uint64_t counted = 0;  // addresses counted without a match each (a count, or text)
    std::uint64_t bytes = 0;    // read from disk, for the progress display

    std::size_t documentCount() const { return documentEnds.size(); }
    std::string_view document(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : documentEnds[i - 1];
        return std::string_view(documentNames).substr(begin, documentEnds[i] - begin);
    }
    void addDocument(std::string_view name) {
        documentNames += name;
        documentEnds.push_back(documentNames.size());
    }
    // Empty again, with the room it had: a result is filled again rather than made anew.
    void clear() {
        addresses.clear();
        matches.clear();
        documentNames.clear();
        documentEnds.clear();
        messages.clear();
        continues = false;
        newlines = counted = bytes = 0;
    }
};

} // namespace ravelin
